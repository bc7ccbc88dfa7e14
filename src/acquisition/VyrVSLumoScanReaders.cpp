// Readers of further per-sheet data: the MICR waveform, the lamp-off image
// and the scanner-error READ of the read results.
//
// The MICR waveform comes in full READs of 64 KiB (86h/80h); the first
// READ that ends short says, with ILI and the residue as information, how
// much of its block belongs to the waveform. The lamp-off image is joined
// from the image blocks the scanner sent with its light off. This family's
// result lists name neither, so a scan of it reads neither; the readers
// behave the same when a list names them.
#include <cstring>
#include <new>
#include <vector>

#include "acquisition/VyrVSLumoScan.h"
#include "foundation/blocks/VyrCommandBlocks.h"
#include "foundation/log/LogFile.h"
#include "foundation/messages/VyrMsg.h"
#include "scanner/VyrResultCodes.h"
#include "settings/VyrBlockFields.h"

using settingfields::FieldOf;

namespace {

constexpr uint32_t kMicrDataType = 0x86;
constexpr uint32_t kMicrQualifier = 0x80;
constexpr uint32_t kScannerErrorDataType = 0xA3;
constexpr uint32_t kScannerErrorLength = 2;

static_assert(sizeof(tagLAMPOFFIMAGERESULT) == sizeof(VYRIMAGEINFO), "the lamp-off record is an image record");

}  // namespace

// ---------------------------------------------------------------- MICR

int32_t CVyrVSLumoScan::ReadMicrWaveformData() {
  CLogFile::Printf("CVyrVSLumo::ReadMicrWaveformData start");
  // Every read is a sheet's own waveform: the sheet before's is gone, or a
  // long batch would hand each page all the waveforms before it.
  m_MicrWaveform.Clear();
  CVyrReadCDB cdb(kMicrDataType, kMicrQualifier);
  if (!cdb.SetTransferLength(kMicrBlockLength)) return kVyrErrorFailed;
  std::vector<uint8_t> block(kMicrBlockLength);
  for (;;) {
    const int32_t code = DriverExecRead(cdb.GetData(), block.data(), kMicrBlockLength);
    if (code == kVyrSuccess) {
      // A full block: the waveform goes on.
      if (!m_MicrWaveform.AppendData(block.data(), kMicrBlockLength)) {
        LogError("CVyrVSLumo::ReadMicrWaveformData, the waveform cannot grow beyond %u bytes",
                 m_MicrWaveform.dwDataLength);
        m_MicrWaveform.Clear();
        return kVyrErrorException;
      }
      continue;
    }
    const CVyrRequestSenseData sense = GetScannerSense();
    if (!sense.IsILISet()) {
      LogError("CVyrVSLumo::ReadMicrWaveformData, ExecRead failed(%d)", code);
      // The sheet's waveform is lost, not delivered in part.
      m_MicrWaveform.Clear();
      return code;
    }
    // The residue is what the block did not fill; one larger than the
    // block adds nothing instead of wrapping into a huge count.
    const uint32_t residue = sense.GetValueOr(CVyrRequestSenseData::Information, 0);
    const uint32_t received = residue < kMicrBlockLength ? kMicrBlockLength - residue : 0;
    if (received != 0 && !m_MicrWaveform.AppendData(block.data(), received)) {
      LogError("CVyrVSLumo::ReadMicrWaveformData, the last %u bytes cannot be kept", received);
      m_MicrWaveform.Clear();
      return kVyrErrorException;
    }
    CLogFile::Printf("CVyrVSLumo::ReadMicrWaveformData end");
    return kVyrSuccess;
  }
}

int32_t CVyrVSLumoScan::PushMicrWaveformResult() {
  CLogFile::Printf("CVyrVSLumo::PushMicrWaveformResult start");
  if (FieldOf(OptionControlAt(CVyrSetting::SCANNER, GetScanSideIndex(), 0), CVyrDefineScanModeData::Micr) == 0) {
    CLogFile::Printf("CVyrVSLumo::PushMicrWaveformResult exit");
    return kVyrSuccess;
  }
  if (m_bReadNow) {
    if (const int32_t code = ReadMicrWaveformData(); code != kVyrSuccess) {
      LogError("CVyrVSLumo::PushMicrWaveformResult, ReadMicrWaveformData failed(%d)", code);
      return code;
    }
  }
  auto* record = new (std::nothrow) tagMICRWAVEFORMRESULT();
  if (record == nullptr) return kVyrErrorException;
  if (m_MicrWaveform.dwDataLength != 0 && !record->AppendData(m_MicrWaveform.lpData, m_MicrWaveform.dwDataLength)) {
    LogError("CVyrVSLumo::PushMicrWaveformResult, Copy failed");
    delete record;
    return kVyrErrorException;
  }
  record->CopyWaveformInfo(m_MicrWaveform.WaveformInfo);
  record->WaveformInfo.cbSize = sizeof(tagMICRWAVEFORMINFO);
  auto* message = new (std::nothrow) CVyrTagPtrMsg<tagMICRWAVEFORMRESULT>(VYR_MICR_WAVEFORM_RESULT, record);
  if (message == nullptr) {
    LogError(
        "CVyrVSLumo::PushMicrWaveformResult, CVyrTagPtrMsg<LPMICRWAVEFORMRESULT>(VYR_MICR_WAVEFORM_RESULT, "
        "lpMicrWaveform) error");
    delete record;
    return kVyrErrorException;
  }
  if (!PushToScanQueue(message)) {
    LogError("CVyrVSLumo::PushMicrWaveformResult m_qScanImage.Push((CVyrMsg *)msg) failed");
    return kVyrErrorFailed;
  }
  return kVyrSuccess;
}

// ---------------------------------------------------------------- the lamp-off image

bool CVyrVSLumoScan::CreateLampOffImageResult(std::vector<CVyrImageRasterAndInformation*>& images) {
  // The list is owned: every image goes, whatever the outcome.
  struct Release {
    std::vector<CVyrImageRasterAndInformation*>& list;
    ~Release() {
      for (CVyrImageRasterAndInformation* image : list) delete image;
      list.clear();
    }
  } release{images};
  if (images.empty() || images.front() == nullptr) return false;

  uint64_t size = 0;
  uint64_t height = 0;
  for (CVyrImageRasterAndInformation* image : images) {
    if (image == nullptr) return false;
    size += image->GetSize();
    height += image->GetHeight();
  }
  CVyrImageRasterAndInformation& first = *images.front();
  if (first.GetBufferTypeID() != rst::LISTBUFFER) first.RefreshImageInfo();
  if (size > CVyrImageRaster::kMaxImageBytes || height > INT32_MAX) {
    LogError("CVyrVSLumo::CreateLampOffImageResult, allocation failed(size=%d)", static_cast<int32_t>(size));
    return false;
  }
  std::vector<uint8_t> joined;
  try {
    joined.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    LogError("CVyrVSLumo::CreateLampOffImageResult, allocation failed(size=%d)", static_cast<int32_t>(size));
    return false;
  }
  size_t offset = 0;
  for (CVyrImageRasterAndInformation* image : images) {
    const uint32_t bytes = image->GetSize();
    if (bytes != 0 && (!image->Seek(0, SEEK_SET) || image->Read(joined.data() + offset, bytes) != bytes)) {
      LogError("CVyrVSLumo::CreateLampOffImageResult, a block cannot be read");
      return false;
    }
    offset += bytes;
  }

  tagLAMPOFFIMAGERESULT result;
  VYRIMAGEINFO record = first.m_vyrImageInfo;
  record.cbSize = sizeof(tagLAMPOFFIMAGERESULT);
  record.lpData = nullptr;
  record.lHeight = static_cast<int32_t>(height);
  record.ullDataSize = size;
  std::memcpy(static_cast<void*>(&result), &record, sizeof(record));
  if (size != 0 && !result.SetImageData(joined.data(), size)) {
    LogError("CVyrVSLumo::CreateLampOffImageResult, allocation failed(size=%d)", static_cast<int32_t>(size));
    return false;
  }
  m_LampOffImage.MoveFrom(result);
  return true;
}

// ---------------------------------------------------------------- the scanner error of the read results

int32_t CVyrVSLumoScan::GetScannerErrorInReadResult() {
  CVyrReadCDB cdb(kScannerErrorDataType, 0);
  if (!cdb.SetTransferLength(kScannerErrorLength)) {
    LogError("CVyrVSLumo::GetScannerErrorInReadResult() SetTransferLength failed!");
    throw kVyrErrorFailed;
  }
  CLogFile::Printf("Transfer Length is %d", static_cast<int32_t>(cdb.GetTransferLength()));
  CVyrReadData data;
  if (!data.SetSize(kScannerErrorLength)) {
    LogError("data.setSize failed!");
    throw kVyrErrorFailed;
  }
  // The two bytes are not interpreted: the READ's own answer is the result.
  const int32_t code = DriverExecRead(cdb.GetData(), data.GetPtr(), data.GetSize());
  if (code != kVyrSuccess) LogError("CVyrVSLumo::GetScannerErrorInReadResult, Check Error(%d)", code);
  return code;
}
