// The output stage's side of the host's calls: GetImageData, the image
// READ with its residue rule and debug dump, the wait for the next page
// and the abort.
#include <cstdio>
#include <new>
#include <string>

#include "foundation/blocks/VyrRequestSenseData.h"
#include "foundation/log/LogFile.h"
#include "pipeline/VSImageData.h"
#include "pipeline/VyrDriverProcess.h"
#include "platform/Platform.h"
#include "scanner/VyrResultCodes.h"
#include "scanner/VyrScannerObject.h"
#include "scanner/VyrVS.h"
#include "settings/VyrSetting.h"

// ------------------------------------------------------------ pumping

uint32_t CVyrDriverProcess::PumpOne() {
  const uint32_t type = ProcessMessage();
  // ProcessMessage answers batch-done also for a queue that failed, without
  // ending the batch: end it here, or a pump loop would spin.
  if (type == VYR_MSG_BATCH_DONE) m_bBatchEnded = true;
  return type;
}

void CVyrDriverProcess::NotifyHost(int32_t code) {
  // The object that owns this stage; a stage outlives no object, and one
  // that has none (a stage on its own) tells nobody.
  if (VyrScannerRef object = FindVirtualScan()) object->NotifyError(code);
}

void CVyrDriverProcess::NoteLastPageTime() {
  if (VyrScannerRef object = FindVirtualScan()) object->SetLastPageTime();
}

// ------------------------------------------------------------ GetImageData

int32_t CVyrDriverProcess::ChoosePixelFlavor(const CVyrStoreImage& page) const {
  const ADDITIONALIMAGEINFORMATION* info = page.GetAdditionalImageInformation();
  const int32_t side = info != nullptr ? info->nSide : 0;
  const int32_t window = info != nullptr ? info->nWindowID : 0;
  if (m_ScanSetting == nullptr || side < 0 || window < 0) return 0;
  // A side or window the model lacks has no record, hence flavour 0.
  return m_ScanSetting->IsBinaryPixelFlavor1(static_cast<uint32_t>(side), static_cast<uint32_t>(window)) ? 1 : 0;
}

int32_t CVyrDriverProcess::GetImageData(IVSImageData** imageData) {
  if (imageData == nullptr) {
    LogError("CVyrDriverProcess::GetImageData, NULL pointer is given");
    return kVyrErrorNullRecord;
  }
  BeginPage("CVyrDriverProcess::OnImageStart");
  while (!IsPumpStopped()) {
    if (PumpOne() == VYR_MSG_IMAGEINFO_END) break;
  }
  if (m_bErrorSeen) return kVyrErrorCheckCondition;
  if (m_bBatchEnded) {
    LogError("CVyrDriverProcess::GetImageData ---> IsEnd() error");
    if (m_SenseData != nullptr) m_SenseData->SetErrorCommandSequence();
    return kVyrErrorCheckCondition;
  }
  if (m_pImageRaster.IsNull()) {
    LogError("CVyrDriverProcess::GetImageData, m_pImageRaster == NULL");
    return kVyrErrorFailed;
  }
  // A host that READ part of the page first gets the rest, as whole lines.
  if (!m_pImageRaster->KeepWholeLinesLeftByReads()) {
    LogError("CVyrDriverProcess::GetImageData, what the READs left of the page cannot be cut to whole lines");
    return kVyrErrorFailed;
  }
  if (m_pImageRaster->GetSize() == 0) {
    LogError("CVyrDriverProcess::GetImageData, m_pImageRaster->GetSize() == 0");
    return kVyrErrorFailed;
  }
  // A page in file mode has its image in the file, already in the host's
  // form; its buffer holds no pixels to turn or pack.
  if (!m_pImageRaster->IsFileMode() && !m_pImageRaster->MakeProperImage(ChoosePixelFlavor(*m_pImageRaster))) {
    LogError("CVyrDriverProcess::GetImageData, m_pImageRaster->MakeProperImage() is failed");
    return kVyrErrorFailed;
  }
  auto* object = new (std::nothrow) CVSImageData();
  if (object == nullptr) {
    LogError("CVyrDriverProcess::GetImageData, new CVSImageData is failed");
    return kVyrErrorException;
  }
  object->SetImage(m_pImageRaster.Detach());
  m_pImageRaster.Clear();
  m_bPageClosed = false;
  *imageData = object;
  return kVyrSuccess;
}

// ------------------------------------------------------------ READ

int32_t CVyrDriverProcess::ReadImage(uint8_t* buffer, uint32_t length) {
  if (IsResamplingMode() && !IsRebuiltPageReady()) {
    // Only a page a RESCAN rebuilt is read in this mode.
    if (m_SenseData != nullptr) m_SenseData->SetErrorCommandSequence();
    return kVyrErrorCheckCondition;
  }
  return raw_ReadImage(buffer, length);
}

int32_t CVyrDriverProcess::raw_ReadImage(uint8_t* buffer, uint32_t length) {
  if (buffer == nullptr && length != 0) return kVyrErrorNullPointer;
  if (m_pImageRaster.IsNull()) CreateCurrentImage("CVyrDriverProcess::OnImageStart");
  while (m_pImageRaster.IsValid() && length > m_pImageRaster->GetSize()) {
    if (IsPumpStopped() || m_pImageRaster->IsStored()) break;
    PumpOne();
  }
  if (m_bErrorSeen) return kVyrErrorCheckCondition;
  if (m_bBatchEnded) {
    LogError("CVyrDriverProcess::raw_ReadImage ---> IsEnd() error");
    if (m_SenseData != nullptr) m_SenseData->SetErrorCommandSequence();
    return kVyrErrorCheckCondition;
  }
  if (m_pImageRaster.IsNull()) return kVyrErrorFailed;

  const uint32_t read = length != 0 ? m_pImageRaster->ReadAndConsume(buffer, length) : 0;
  CLogFile::Printf("CVyrDriverProcess::raw_ReadImage, ReadSize : %d, DataLen : %d", static_cast<int32_t>(read),
                   static_cast<int32_t>(length));
  DumpReadData(buffer, read);
  if (read == length) return kVyrSuccess;

  const uint32_t residue = length - read;
  if (m_SenseData == nullptr || !m_SenseData->SetInformationBytes(residue)) {
    LogError("CVyrDriverProcess::raw_ReadImage !m_SenseData.SetInformationBytes(dwDataLen - dwReadSize)");
    return kVyrErrorFailed;
  }
  CLogFile::Printf("Information Bytes is %d", static_cast<int32_t>(residue));
  NoteLastPageTime();
  NotifyHost(kVyrErrorCheckCondition);
  return kVyrErrorCheckCondition;
}

void CVyrDriverProcess::ReadDebugSwitches() { m_bDumpReads = m_FilterKey.QueryDWORDValue("DebugVSRawBinary", 0) != 0; }

void CVyrDriverProcess::DumpReadData(const uint8_t* data, uint32_t length) const {
  if (!m_bDumpReads) return;
  const std::string folder = vyr::platform::TempFolder();
  std::string path;
  for (uint32_t n = 0; n <= kLastDumpNumber; ++n) {
    path = folder + "DebugVSRawBinary" + std::to_string(n) + ".qelo";
    if (!vyr::platform::FileExists(path)) break;
  }
  // With every number taken the last one is written afresh.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    LogError("CVyrDriverProcess::raw_ReadImage, %s cannot be created", path.c_str());
    return;
  }
  if (length != 0 && std::fwrite(data, 1, length, file) != length) {
    LogError("CVyrDriverProcess::raw_ReadImage, %s cannot be written", path.c_str());
  }
  std::fclose(file);
}

// ------------------------------------------------------------ next page

int32_t CVyrDriverProcess::WaitForImageStart() {
  if (m_pImageRaster.IsValid() && m_pImageRaster->IsStored()) return kVyrSuccess;
  while (!IsPumpStopped()) {
    const uint32_t type = PumpOne();
    if (type == VYR_MSG_IMAGE_START) return kVyrSuccess;
    if (m_pImageRaster.IsValid() && m_pImageRaster->GetSize() != 0) return kVyrSuccess;
    for (const CVyrStoreImage& kept : m_ResamplingImageRaster) {
      if (kept.GetSize() != 0) return kVyrSuccess;
    }
  }
  if (m_bErrorSeen) {
    NotifyHost(kVyrErrorCheckCondition);
    return kVyrErrorCheckCondition;
  }
  NotifyHost(kVyrErrorNoMoreImages);
  return kVyrErrorNoMoreImages;
}

// ------------------------------------------------------------ abort

void CVyrDriverProcess::AbortProcess() {
  CLogFile::Printf("--abort start--");
  if (!m_bBatchEnded) PopUntilBatchDone();
  for (uint32_t side = 0; side < kSideCount; ++side) {
    m_AutoSizeResult[side].Clear();
    m_ColorOrGrayResult[side].Clear();
  }
  m_MarginResult.Clear();
  m_nSide = 0;
  ClearKeptPages();
  m_pImageRaster.Clear();
  m_bPageClosed = false;
  m_ScanningResult.Clear();
  CLogFile::Printf("--abort end--");
}
