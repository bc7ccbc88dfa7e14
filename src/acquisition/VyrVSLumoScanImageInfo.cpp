// The image information of one READ block, and the abort.
//
// A block holds whole lines of the window last sent to the scanner for the
// side the sheet's data belong to. Its width is the window's at its x
// resolution, doubled for a duplex scan of this family (both sides lie
// side by side in every line). A colour line is three plane lines
// (LINE_ORDER) unless the platen is used, where the samples of a pixel lie
// side by side (PIXEL_ORDER). A block is at most one transfer long: 1 MiB
// for JPEG, otherwise the page size rounded up to whole MiB.
#include <algorithm>
#include <memory>
#include <new>

#include "acquisition/VyrVSLumoScan.h"
#include "foundation/log/LogFile.h"

namespace {

constexpr uint32_t kCompressionJpeg = 0x80;
constexpr uint32_t kCompositionRGB = CVyrWindowData::kCompositionRGB;

int32_t ToRecordValue(uint64_t value) { return static_cast<int32_t>(std::min<uint64_t>(value, INT32_MAX)); }

uint64_t RoundUpToUnit(uint64_t bytes, uint64_t unit) { return (bytes + unit - 1) / unit * unit; }

}  // namespace

CVyrImageRasterAndInformation* CVyrVSLumoScan::CreateImageRasterObject() {
  std::unique_ptr<CVyrImageRasterAndInformation> image(new (std::nothrow) CVyrImageRasterAndInformation());
  if (image == nullptr) return nullptr;
  VYRIMAGEINFO info{};
  if (!CreateImageInfo(&info, static_cast<int32_t>(GetScanSideIndex()))) return nullptr;
  // Not zeroed: the READ writes every byte of the block, and the block of
  // a short READ is cut to the bytes that came.
  if (!image->CreateImageEx(&info, CVyrImageRaster::NewBytes::Overwritten)) {
    LogError("CreateImageEx failed");
    return nullptr;
  }
  CLogFile::Printf("CreateImageSize = %d", static_cast<int32_t>(image->GetSize()));
  return image.release();
}

bool CVyrVSLumoScan::CreateImageInfo(VYRIMAGEINFO* info, int32_t side) {
  if (info == nullptr || side < 0 || side > static_cast<int32_t>(BACK)) return false;
  const int32_t order = IsPlatenSelected() ? PIXEL_ORDER : LINE_ORDER;
  const CVyrWindowData& window = m_lastSetWindow[side];
  if (window.GetSize() == 0) {
    CLogFile::Printf("CVyrVSLumo::CreateImageInfo, m_lastSetWindow[%s].GetSize() == 0", side == 0 ? "Front" : "Back");
    return false;
  }
  const uint64_t mud = GetMUD();
  if (mud == 0) {
    CLogFile::Printf("CVyrVSLumo::CreateImageInfo, mud==0");
    return false;
  }
  const uint64_t xResolution = window.GetValueOr(CVyrWindowData::XResolution, 0);
  const uint64_t yResolution = window.GetValueOr(CVyrWindowData::YResolution, 0);
  // The size the scanner detected replaces the window's, when one was read.
  const bool detected = m_readAutoSizeResult.HasField(CVyrReadData::AutoSizeLength);
  const CVyrCdbData& sizeSource = detected ? static_cast<const CVyrCdbData&>(m_readAutoSizeResult) : window;
  const uint32_t widthField = detected ? uint32_t{CVyrReadData::AutoSizeWidth} : uint32_t{CVyrWindowData::Width};
  const uint32_t lengthField = detected ? uint32_t{CVyrReadData::AutoSizeLength} : uint32_t{CVyrWindowData::Length};
  uint64_t width = sizeSource.GetValueOr(widthField, 0) * xResolution / mud;
  const uint64_t height = sizeSource.GetValueOr(lengthField, 0) * yResolution / mud;
  const uint32_t rotation = m_ImageSetting.GetRotation(static_cast<uint32_t>(side),
                                                       static_cast<uint32_t>(std::min<uint64_t>(height, UINT32_MAX)));
  if (rotation == 90 || rotation == 270) width = height;
  CLogFile::Printf("CVyrVSLumo::CreateImageInfo width = %d", ToRecordValue(width));
  if (IsCombinedDuplex()) width *= 2;

  const uint64_t samples = window.GetValueOr(CVyrWindowData::ImageComposition, 0) == kCompositionRGB ? 3 : 1;
  const uint64_t bits = window.GetValueOr(CVyrWindowData::Bps, 0);
  uint64_t sync = 0;
  uint64_t lineUnit = 0;
  if (order == LINE_ORDER) {
    sync = (bits * width + 7) / 8;
    lineUnit = samples * sync;
  } else {
    sync = (samples * bits * width + 7) / 8;
    lineUnit = sync;
  }
  if (sync == 0 || sync > GetMaxTransferLength()) return false;

  *info = VyrEmptyImageInfo();
  info->lWidth = ToRecordValue(width);
  const uint32_t compression = window.GetValueOr(CVyrWindowData::CompType, 0);
  const uint64_t wanted = compression == kCompressionJpeg ? kBlockUnit : RoundUpToUnit(GetScanSize(), kBlockUnit);
  const uint64_t blockBytes = std::min<uint64_t>(wanted, GetMaxTransferLength());
  uint64_t lines = blockBytes / lineUnit;
  if (IsCombinedDuplex()) lines -= lines % 2;
  if (lines == 0) lines = IsCombinedDuplex() ? 2 : 1;
  info->lHeight = ToRecordValue(lines);
  info->lSync = ToRecordValue(sync);
  info->lBps = ToRecordValue(bits);
  info->lSpp = ToRecordValue(samples);
  info->lRGBOrder = order;
  info->lXResolution = ToRecordValue(xResolution);
  info->lYResolution = ToRecordValue(yResolution);
  info->lCompType = ToRecordValue(compression);
  info->lCompArgument = ToRecordValue(window.GetValueOr(CVyrWindowData::CompressionArgument, 0));
  info->lPixelFlavor = 0;
  return true;
}

bool CVyrVSLumoScan::AbortScan() {
  m_bIsBatchDone = true;
  if (!PushToScanQueue(new (std::nothrow) CVyrMsg(VYR_MSG_ABORT))) {
    LogError("m_qScanImage.Push(new CVyrMsg(VYR_MSG_ABORT)) error");
    return false;
  }
  return true;
}
