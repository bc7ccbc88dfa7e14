// Reading one page from the scanner.
//
// The sheet is read in blocks, each a READ of image data into a fresh block
// image (CreateImageRasterObject). The scanner ends a page by answering a
// READ short: ILI set and the bytes that did not come as the residue. Full
// blocks go out as they are, the last one trimmed to what came: to its
// exact byte count for JPEG, to whole lines uncompressed. A scanner of this
// family sends both sides of a duplex sheet in one combined stream, so a
// duplex page opens with the start messages of both sides.
//
// The host's abort (OBJECT POSITION 0 while the scan runs) is looked at
// before every READ and after every full block, so it takes effect within
// one block.
#include <new>

#include "acquisition/VyrVSLumoScan.h"
#include "foundation/diagnostics/LogDump.h"
#include "foundation/log/LogFile.h"
#include "foundation/messages/VyrImgMsg.h"
#include "scanner/VyrResultCodes.h"

namespace {

constexpr uint32_t kCompressionJpeg = 0x80;
constexpr uint32_t kCompressionNone = 0;

bool IsMarkedNewFile(const CVyrImageRasterAndInformation& block) {
  const DETECTPATCHCODERESULT* patch = block.GetPatchcodeResult();
  return patch != nullptr && patch->nDetectedAutoNewFile == 1;
}

}  // namespace

void CVyrVSLumoScan::PushAbortFromRead() {
  m_bIsBatchDone = true;
  if (!PushToScanQueue(new (std::nothrow) CVyrMsg(VYR_MSG_ABORT))) {
    LogError("m_qScanImage.Push(new CVyrMsg(VYR_MSG_ABORT)) error");
    FailScan("CVyrVSLumo::ReadImageProcess, AbortScan() error");
  }
}

void CVyrVSLumoScan::ReadImageProcess() {
  CLogFile::Printf("CVyrVSLumo::ReadImageProcess start");
  m_bDumpScannerRaw = m_GeneralKey.QueryDWORDValue("DebugScannerRawBinary", 0) != 0;
  m_bDumpRawScanImage = m_GeneralKey.QueryDWORDValue("RawScanImage", 0) != 0;
  bool imageStart = true;
  uint32_t total = 0;
  CVyrAutoPtr<CVyrImageRasterAndInformation> block;
  for (;;) {
    if (m_bAbortScan) {
      PushAbortFromRead();
      break;
    }
    block.reset(CreateImageRasterObject());
    if (block.IsNull() || block->GetSize() == 0) {
      LogError("CVyrVSLumo::ReadImageProcess, CreateImageRasterObject()==NULL error");
      SendMemoryError();
      break;
    }
    const int32_t code = ExecReadImage(*block);
    if (m_bDumpScannerRaw) DumpRawScannerData(*block);

    if (code == kVyrSuccess) {
      total += block->GetSize();
      if (!ImageData(block, imageStart))
        FailScan("CVyrVSLumo::ReadImageProcess, ImageData(ImageRaster, isImageStart) error");
      if (m_bAbortScan) {
        PushAbortFromRead();
        break;
      }
      continue;
    }

    if (!GetScannerSense().IsILISet()) {
      // A real error of the scanner: it ends the batch as an error message.
      if (!ScannerError()) FailScan("CVyrVSLumo::ScannerError() error");
      break;
    }

    // The short READ ends the page.
    if (m_bNewFile) {
      m_bNewFile = false;
      DETECTPATCHCODERESULT patch;
      if (const DETECTPATCHCODERESULT* kept = block->GetPatchcodeResult()) patch = *kept;
      patch.nDetectedAutoNewFile = 1;
      block->SetPatchcodeResult(&patch);
      CLogFile::Printf("CVyrVSLumo::ReadImageProcess, set new file flag");
    }
    if (imageStart) {
      block->RefreshImageInfo();
      const VYRIMAGEINFO record = block->m_vyrImageInfo;
      if (!ImageDataStart(record)) FailScan("CVyrVSLumo::ReadImageProcess, ImageDataStart() error");
      CLogFile::Printf("CVyrVSLumo::ReadImageProcess, ImageDataStart in IsILISet");
    }
    if (!ImageDataEnd(block, total)) FailScan("CVyrVSLumo::ReadImageProcess, ImageDataEnd(ImageRaster) error");
    break;
  }
  CloseRawDumpFile();
}

bool CVyrVSLumoScan::ImageData(CVyrAutoPtr<CVyrImageRasterAndInformation>& block, bool& imageStart) {
  if (imageStart) {
    block->RefreshImageInfo();
    const VYRIMAGEINFO record = block->m_vyrImageInfo;
    if (!ImageDataStart(record)) return false;
    imageStart = false;
  }
  if (m_bDumpRawScanImage) AppendRawImage(*block);
  auto* message = new (std::nothrow) CVyrImgMsg(VYR_MSG_IMAGE);
  if (message == nullptr) {
    LogError("CVyrVSLumo::ImageData, CVyrAutoPtr<CVyrImgMsg> ImgMsg(new CVyrImgMsg(VYR_MSG_IMAGE)) error");
    return false;
  }
  message->reset(block.Detach());
  block.Clear();
  if (!PushToScanQueue(message)) {
    LogError("CVyrVSLumo::ImageData, m_qScanImage.Push((CVyrMsg *)ImgMsg.Detach()) error");
    return false;
  }
  return true;
}

bool CVyrVSLumoScan::ImageDataStart(const VYRIMAGEINFO& record) {
  if (!ImageDataStartEx(record, VYR_SIDE_FRONT)) return false;
  if (IsDuplexScan() && !ImageDataStartEx(record, VYR_SIDE_BACK)) return false;
  if (m_bDumpRawScanImage) NameRawImageFile();
  return true;
}

bool CVyrVSLumoScan::ImageDataStartEx(const VYRIMAGEINFO& record, uint32_t scanSide) {
  CLogFile::Printf("CVyrVSLumo::ImageDataStartEx, m_qScanImage.Push(new CVyrImgMsg(VYR_MSG_PRE_IMAGE_INFORMATION)");
  auto* information = new (std::nothrow) CVyrImgMsg(VYR_MSG_PRE_IMAGE_INFORMATION);
  auto* image = new (std::nothrow) CVyrImageRasterAndInformation();
  if (information == nullptr || image == nullptr) {
    delete information;
    delete image;
    LogError("CVyrVSLumo::ImageDataStartEx, m_qScanImage.Push(new CVyrImgMsg(VYR_MSG_PRE_IMAGE_INFORMATION) error");
    return false;
  }
  information->reset(image);
  // The page's geometry and sample format; the buffer stays empty, as the
  // size is set before the format.
  image->SetWidth(record.lWidth);
  image->SetHeight(record.lHeight);
  image->SetBps(record.lBps);
  image->SetSpp(record.lSpp);
  image->SetCompType(record.lCompType);
  image->m_vyrImageInfo.lCompArgument = record.lCompArgument;
  ADDITIONALIMAGEINFORMATION additional;
  if (const ADDITIONALIMAGEINFORMATION* kept = image->GetAdditionalImageInformation()) additional = *kept;
  additional.nfeedingType = static_cast<int32_t>(m_nFeedingType.load());
  image->SetAdditionalImageInformation(&additional);
  if (!PushToScanQueue(information)) {
    LogError("CVyrVSLumo::ImageDataStartEx, m_qScanImage.Push(new CVyrImgMsg(VYR_MSG_PRE_IMAGE_INFORMATION) error");
    return false;
  }

  CLogFile::Printf("CVyrVSLumo::ImageDataStartEx, m_qScanImage.Push(new CVyrImgMsg(VYR_MSG_IMAGE_START)");
  if (!PushToScanQueue(new (std::nothrow) CVyrImgMsg(VYR_MSG_IMAGE_START))) {
    LogError("CVyrVSLumo::ImageDataStartEx, m_qScanImage.Push(new CVyrImgMsg(VYR_MSG_IMAGE_START) error");
    return false;
  }
  if (!PushToScanQueue(new (std::nothrow) CVyrTagLongMsg(VYR_SCANSIDE, scanSide))) {
    LogError("CVyrVSLumo::ImageDataStartEx, m_qScanImage.Push(new CVyrTagLongMsg(VYR_SCANSIDE, ScanSideType)) error");
    return false;
  }
  return true;
}

bool CVyrVSLumoScan::ImageDataEnd(CVyrAutoPtr<CVyrImageRasterAndInformation>& block, uint32_t total) {
  uint32_t residue = GetScannerSense().GetValueOr(CVyrRequestSenseData::Information, 0);
  const uint32_t size = block->GetSize();
  if (residue > size) {
    // More missing than the block holds cannot be trimmed off it.
    LogError("CVyrVSLumo::ImageDataEnd, a residue of %u bytes exceeds the block of %u bytes; the block counts as empty",
             residue, size);
    residue = size;
  }
  // A last READ that brought nothing adds no block, unless it carries the
  // mark of a new file.
  if (size != residue || IsMarkedNewFile(*block)) {
    const uint32_t received = size - residue;
    const uint32_t compression = m_lastSetWindow[GetScanSideIndex()].GetValueOr(CVyrWindowData::CompType, 0);
    bool trimmed = true;
    if (compression == kCompressionJpeg) {
      trimmed = block->SetSize(received);
    } else if (compression == kCompressionNone) {
      trimmed = block->ResizeHeight(received);
    }
    if (!trimmed) {
      LogError("CVyrVSLumo::ImageDataEnd error (imageSize=%d, IncompleteBytes=%d)", static_cast<int32_t>(size),
               static_cast<int32_t>(residue));
      return false;
    }
    if (m_bDumpRawScanImage) AppendRawImage(*block);
    total += block->GetSize();
    auto* message = new (std::nothrow) CVyrImgMsg(VYR_MSG_IMAGE);
    if (message == nullptr) return false;
    message->reset(block.Detach());
    block.Clear();
    if (!PushToScanQueue(message)) {
      LogError("CVyrVSLumo::ImageDataEnd !m_qScanImage.Push((CVyrMsg *)ImgMsg.Detach())");
      return false;
    }
  }
  AddBlankSpace(total);
  if (m_bOnePageQelo) {
    m_bRawDumpPage = false;
    m_hRawDumpFile.Close();
  }
  CLogFile::Printf("m_qScanImage.Push(new CVyrMsg(VYR_MSG_IMAGE_DONE))");
  if (!PushToScanQueue(new (std::nothrow) CVyrMsg(VYR_MSG_IMAGE_DONE))) {
    LogError("CVyrVSLumo::ImageDataEnd !m_qScanImage.Push(new CVyrMsg(VYR_MSG_IMAGE_DONE))");
    return false;
  }
  CLogFile::Printf("ImageDataEnd() end");
  return true;
}

bool CVyrVSLumoScan::AddBlankSpace(uint32_t /*total*/) { return false; }
