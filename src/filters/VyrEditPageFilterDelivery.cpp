// Page delivery: the finished page goes into the page stage's output queue,
// as it is or coded by one of the filter's compressors, which push the code
// themselves.
//
// The window's compression type decides: G4 (3) codes every page that is
// not compressed yet (the coder refuses pages of more than one bit), JPEG
// (128) codes uncompressed pages of more than one bit, and every other page
// is pushed as it is. On the way a page may be enlarged: when the host gets
// a higher resolution than the page has, the ratio of the two (the same in
// x and y) says by how much. An uncompressed page and a G4 page are
// enlarged the same way before they are pushed or coded; the JPEG coder
// enlarges while it codes.
#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

#include "filters/VyrEditPageFilter.h"
#include "foundation/base/VyrTimeout.h"
#include "foundation/log/LogFile.h"
#include "foundation/messages/VyrImgMsg.h"
#include "imageops/algorithms/ImageExpansion.h"
#include "settings/VyrSetting.h"

namespace {

constexpr uint32_t D = CVyrSetting::DRIVER;
constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionG4 = 3;
constexpr uint32_t kCompressionJpeg = 128;
constexpr uint32_t kMaxJpegQuality = 100;

uint32_t ToUnsigned(int64_t value) {
  if (value < 0) return 0;
  return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}

}  // namespace

// ------------------------------------------------------------ the window's settings

uint32_t CVyrEditPageFilter::GetWindowCompressionType(const CVyrImageRasterAndInformation& image) const {
  const ImageKeys keys = KeysOf(image);
  const uint32_t source = m_pSetting->IsResamplingOn() ? CVyrSetting::RESAMPLING : D;
  return m_pSetting->GetCompType(source, keys.Side(), keys.Window());
}

uint32_t CVyrEditPageFilter::GetWindowCompressionArgument(const CVyrImageRasterAndInformation& image) const {
  const ImageKeys keys = KeysOf(image);
  const uint32_t source = m_pSetting->IsResamplingOn() ? CVyrSetting::RESAMPLING : D;
  return m_pSetting->GetCompressionArgument(source, keys.Side(), keys.Window());
}

bool CVyrEditPageFilter::GetDeliveredResolution(CVyrImageRasterAndInformation& image, bool x,
                                                uint32_t& resolution) const {
  const ImageKeys keys = KeysOf(image);
  if (image.GetProcessFlag(ProcessList_DetectResolution) != VYR_PROCESS_DONE) {
    resolution = x ? m_pSetting->GetXResolution(D, keys.Side(), keys.Window())
                   : m_pSetting->GetYResolution(D, keys.Side(), keys.Window());
    return true;
  }
  const int32_t detected = image.GetResolutionResultDPI();
  if (detected <= 0) {
    LogError("CVyrImageSetting::Get%sResolutionDeliveringToDriver is failed, detected resolution = 0", x ? "X" : "Y");
    return false;
  }
  resolution = static_cast<uint32_t>(detected);
  return true;
}

bool CVyrEditPageFilter::GetExpansionRate(CVyrImageRasterAndInformation& image, double& rate) {
  if (m_bNoExpansion) {
    CLogFile::Printf("CVyrEditPageFilter::GetExpansionRate, exit(m_bNoExpansion)");
    rate = 1.0;
    return true;
  }
  uint32_t deliveredX = 0;
  uint32_t deliveredY = 0;
  if (!GetDeliveredResolution(image, true, deliveredX)) {
    LogError(
        "CVyrEditPageFilter::GetExpansionRate, GetXResolutionDeliveringToDriver is failed, could not get XResolution");
    return false;
  }
  if (!GetDeliveredResolution(image, false, deliveredY)) {
    LogError(
        "CVyrEditPageFilter::GetExpansionRate, GetYResolutionDeliveringToDriver is failed, could not get YResolution");
    return false;
  }
  const uint32_t imageX = image.GetXResolution();
  const uint32_t imageY = image.GetYResolution();
  if (imageX == 0 || imageY == 0) {
    LogError("CVyrEditPageFilter::GetExpansionRate, the image has no resolution (x=%u, y=%u)", imageX, imageY);
    return false;
  }
  const double xRate = static_cast<double>(deliveredX) / imageX;
  const double yRate = static_cast<double>(deliveredY) / imageY;
  if (xRate != yRate) {
    LogError("CVyrEditPageFilter::GetExpansionRate, dblXRate(%f) != dblYRate(%f)", xRate, yRate);
    return false;
  }
  rate = xRate;
  CLogFile::Printf("CVyrEditPageFilter::GetExpansionRate, rate = %f", rate);
  return true;
}

bool CVyrEditPageFilter::GetRequiredSize(CVyrImageRasterAndInformation& image, bool modelBase, uint32_t& width,
                                         uint32_t& height) const {
  const ImageKeys keys = KeysOf(image);
  const uint32_t side = keys.Side();
  const uint32_t window = keys.Window();
  const uint32_t windowX = m_pSetting->GetXResolution(D, side, window);
  const uint32_t windowY = m_pSetting->GetYResolution(D, side, window);
  const uint32_t imageX = image.GetXResolution();
  const uint32_t imageY = image.GetYResolution();
  const uint32_t mud = m_pSetting->GetMUD();
  const bool autoSize = m_pSetting->IsAutoSize(D, side, window);
  if (imageX == 0 || imageY == 0 || (!autoSize && mud == 0)) {
    LogError("CVyrEditPageFilter::GetRequiredSize, a resolution or the unit is 0 (image %u x %u, MUD %u)", imageX,
             imageY, mud);
    return false;
  }
  // The page's own size at the window's resolution.
  const uint32_t scaledWidth = ToUnsigned(int64_t{windowX} * image.GetWidth() / imageX);
  const uint32_t scaledHeight = ToUnsigned(int64_t{windowY} * image.GetHeight() / imageY);
  if (autoSize) {
    width = scaledWidth;
    height = scaledHeight;
    return true;
  }

  uint32_t baseWidth = 0;
  uint32_t baseHeight = 0;
  if (modelBase) {
    baseWidth = m_pSetting->GetWidthInPixels(D, side, window);
    baseHeight = m_pSetting->GetLengthInPixels(D, side, window);
  } else {
    const CVyrWindowData* record = m_pSetting->WindowDataAt(D, side, window);
    const uint32_t windowWidth = record != nullptr ? record->GetValue(CVyrWindowData::Width) : 0;
    const uint32_t windowLength = record != nullptr ? record->GetValue(CVyrWindowData::Length) : 0;
    baseWidth = windowWidth * windowX / mud;
    baseHeight = windowLength * windowY / mud;
  }
  const int32_t degree = image.GetImageLocationDegree();
  if (degree == 90 || degree == 270) std::swap(baseWidth, baseHeight);

  MARGINRESULT margins{};
  if (const MARGINRESULT* found = image.GetMarginResult(); found != nullptr && found->cbSize >= sizeof(MARGINRESULT)) {
    margins = *found;
  }
  const SCANFILTERSETTINGS* host = m_pSetting->GetDriverFilterFieldsV1(side, window);
  const int32_t hostLeft = host != nullptr ? host->nLeftMargin : 0;
  const int32_t hostRight = host != nullptr ? host->nRightMargin : 0;
  if (hostLeft < 0 || hostRight < 0) {
    const int64_t added = (int64_t{margins.RightMargin} + margins.LeftMargin) * windowX / mud;
    width = ToUnsigned(int64_t{baseWidth} + added);
  } else if (hostLeft != 0 || hostRight != 0) {
    width = scaledWidth;
  } else {
    width = baseWidth;
  }
  const int64_t addedLines = (int64_t{margins.BottomMargin} + margins.TopMargin) * windowY / mud;
  height = ToUnsigned(int64_t{baseHeight} + addedLines);
  return true;
}

// ------------------------------------------------------------ delivery

bool CVyrEditPageFilter::CompressAndPush(CVyrImageRasterAndInformation*& image, uint32_t imageStatus, uint32_t side) {
  if (image == nullptr) return false;
  if (!m_bNoCompression) {
    const uint32_t type = GetWindowCompressionType(*image);
    const bool uncompressed = image->GetCompType() == kCompressionNone;
    // A G4 window codes every page that is not coded yet; a JPEG window
    // leaves binary pages as they are.
    const bool code =
        type == kCompressionG4 ? uncompressed : type != kCompressionNone && image->GetBpp() != 1 && uncompressed;
    if (code) {
      if (!CompressionFilter(*image, imageStatus, side)) {
        LogError("CVyrEditPageFilter::CompressAndPush, CompressionFilter failed");
        return false;
      }
      delete image;  // its code has been pushed
      image = nullptr;
      return true;
    }
  }
  if (!UncompressionFilter(image, imageStatus, side)) {
    LogError("CVyrEditPageFilter::CompressAndPush, UncompressionFilter failed");
    return false;
  }
  return true;
}

bool CVyrEditPageFilter::UncompressionFilter(CVyrImageRasterAndInformation*& image, uint32_t, uint32_t) {
  CLogFile::Printf("Start UncompressionFilter");
  if (image == nullptr) return false;
  double rate = 1.0;
  if (!GetExpansionRate(*image, rate)) {
    LogError("CVyrEditPageFilter::UncompressionFilter, GetExpansionRate failed");
    return false;
  }
  if (!ExpandByRate(*image, rate, "UncompressionFilter")) return false;
  if (m_pOutputQueue != nullptr && !PushImage(image)) return false;
  CLogFile::Printf("End UncompressionFilter");
  return true;
}

bool CVyrEditPageFilter::ExpandByRate(CVyrImageRasterAndInformation& image, double rate, const char* caller) {
  if (rate <= 1.0) {
    CLogFile::Printf("CVyrEditPageFilter::%s, skip expansion (rate(%f) <= 1.0)", caller, rate);
    return true;
  }
  uint32_t width = 0;
  uint32_t height = 0;
  if (!GetRequiredSize(image, false, width, height)) return false;
  if (rate == 2.0) {
    if (EnlargeImage(image, 2, width, height)) return true;
    LogError("CVyrEditPageFilter::%s, Double failed", caller);
    return false;
  }
  if (rate == 4.0) {
    if (EnlargeImage(image, 4, width, height)) return true;
    LogError("CVyrEditPageFilter::%s, Quadruple failed", caller);
    return false;
  }
  LogError("CVyrEditPageFilter::%s, unsupported rate(%f)", caller, rate);
  return false;
}

bool CVyrEditPageFilter::PushImage(CVyrImageRasterAndInformation*& image) {
  auto* message = new (std::nothrow) CVyrImgMsg(VYR_MSG_IMAGE);
  if (message == nullptr) {
    LogError("CVyrEditPageFilter::UncompressionFilter, no memory for the image message");
    return false;
  }
  message->reset(image);
  if (!m_pOutputQueue->Push(message, VYR_INFINITE)) {
    LogError("CVyrEditPageFilter::UncompressionFilter, the output queue took no page");
    message->Detach();  // the page stays with the caller
    delete message;
    return false;
  }
  image = nullptr;
  return true;
}

// The page goes into a temporary file at the required size (bicubic for
// gray and colour, repeated pixels for 1 bit); the output stage hands the
// file to the host.
bool CVyrEditPageFilter::EnlargeImage(CVyrImageRasterAndInformation& image, uint32_t factor, uint32_t width,
                                      uint32_t height) {
  CImageExpansion expansion;
  expansion.SetRequiredSize(static_cast<int32_t>(std::min<uint32_t>(width, INT32_MAX)),
                            static_cast<int32_t>(std::min<uint32_t>(height, INT32_MAX)));
  if (factor == 2) return expansion.Double(image);
  if (factor == 4) return expansion.Quadruple(image);
  return false;
}

bool CVyrEditPageFilter::CompressionFilter(CVyrImageRasterAndInformation& image, uint32_t, uint32_t) {
  CLogFile::Printf("Start CompressionFilter");
  double rate = 1.0;
  if (!GetExpansionRate(image, rate)) {
    LogError("CVyrEditPageFilter::CompressionFilter, GetExpansionRate failed");
    return false;
  }
  const uint32_t type = GetWindowCompressionType(image);
  CLogFile::Printf("compression type = %d", static_cast<int32_t>(type));
  int32_t code = 0;
  if (type == kCompressionG4) {
    // The coder takes the page as it is: it is enlarged first, exactly as
    // an uncompressed page is.
    if (!ExpandByRate(image, rate, "CompressionFilter")) return false;
    code = m_CompG4.Compress(image);
  } else if (type == kCompressionJpeg) {
    const uint32_t argument = GetWindowCompressionArgument(image);
    CLogFile::Printf("compression argument = %d", static_cast<int32_t>(argument));
    if (argument <= kMaxJpegQuality) m_CompJpeg.SetQuality(argument);
    m_CompJpeg.SetLineMode(rate != 1.0);
    m_CompJpeg.SetZoom(rate);
    uint32_t width = 0;
    uint32_t height = 0;
    if (!GetRequiredSize(image, true, width, height)) return false;
    m_CompJpeg.SetEnlargedSize(width, height);
    code = m_CompJpeg.Process(image);
  } else {
    LogError("unknown compression type %d", static_cast<int32_t>(type));
    return false;
  }
  if (code < 0) {
    LogError("CVyrEditPageFilter::CompressionFilter, the compressor answered 0x%08x", static_cast<uint32_t>(code));
    return false;
  }
  CLogFile::Printf("End CompressionFilter");
  return true;
}
