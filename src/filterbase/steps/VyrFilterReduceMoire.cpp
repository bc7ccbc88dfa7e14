// The moire-reducing resolution conversion of a window that reads at a
// fixed resolution: the [side][window] CVyrReduceMoire (made and
// initialised for the image unless one was prepared) converts the whole
// image. When it refuses the image's resolution, the image is first
// brought to the fixed read resolution by the normal conversion and the
// converter initialised again.
#include <memory>

#include "filterbase/VyrFilter.h"
#include "foundation/log/LogFile.h"
#include "settings/VyrSetting.h"

namespace {

// Scales one page to a target resolution with a converter held in the m_ReduceMoire slot of the
// page's side and window. The target size is worked out first, from the page as it arrives, and
// stays the same even if the retry shrinks the page in between. The slot has to be filled before
// Init runs, because the retry looks the converter up there instead of taking it as an argument. A
// page converted with success empties the slot.
constexpr uint32_t kFixedRead600 = CVyrDefineScanModeData::kReduceMoire600;
constexpr uint32_t kFixedRead300 = CVyrDefineScanModeData::kReduceMoire300;
// Used for a mode that is neither of the two above: no real resolution exceeds it, so the retry's
// test refuses such a window.
constexpr uint32_t kNoFixedResolution = 2147483647;

}  // namespace

bool CVyrFilter::ResolutionConvertForReduceMoire(CVyrImageRasterAndInformation& image, uint32_t xResolution,
                                                 uint32_t yResolution) {
  CLogFile::Printf("CVyrFilter::ResolutionConvertForReduceMoire Start");
  const ImageKeys keys = KeysOf(image);
  // Mode 0 counts as success with the page left at its old resolution; ResolutionConvert sends
  // such windows to the normal conversion.
  if (m_pSetting->GetFixedReadResolutionMode(kDriverSource, keys.Side(), keys.Window()) == 0) return true;
  uint32_t width = 0;
  uint32_t length = 0;
  if (!ScaledSize(image, xResolution, yResolution, "CVyrFilter::ResolutionConvertForReduceMoire", width, length))
    return false;
  uint32_t side = 0;
  uint32_t window = 0;
  if (!GetWindowTableIndex(image, m_ReduceMoire, "CVyrFilter::ResolutionConvertForReduceMoire", side, window))
    return false;

  CVyrReduceMoire* converter = m_ReduceMoire.Get(side, window);
  const bool madeHere = converter == nullptr;
  if (madeHere) {
    auto made = std::unique_ptr<CVyrReduceMoire>(new (std::nothrow) CVyrReduceMoire);
    if (made == nullptr) return false;
    converter = made.get();
    // The table now owns the converter; the raw pointer taken before the move stays good until the
    // slot is reset, so nothing may use it after that.
    m_ReduceMoire.Reset(side, window, std::move(made));
    uint32_t sourceWidth = image.GetWidth();
    uint32_t sourceLength = image.GetHeight();
    // The retry runs only if this first Init refuses, and it may replace the image's pixels and
    // size, so sourceWidth and sourceLength come back updated.
    if (!converter->Init(width, length, xResolution, yResolution, sourceWidth, sourceLength, image.GetXResolution(),
                         image.GetYResolution()) &&
        !RetryReduceMoireInitialize(image, width, length, xResolution, yResolution, sourceWidth, sourceLength)) {
      LogError("CVyrFilter::ResolutionConvertForReduceMoire, initialize failed");
      m_ReduceMoire.Reset(side, window, nullptr);
      return false;
    }
    CLogFile::Printf(
        "CVyrFilter::ResolutionConvertForReduceMoire dstWidth = %d, dwLength = %d, xres = %d, yres = %d, srcWidth = "
        "%d, srcLength = %d",
        width, length, xResolution, yResolution, sourceWidth, sourceLength);
  }
  // Must run before Page, while the image still has its source geometry; after a retry that is the
  // already reduced one. With a MUD of 1200, 5101 pixels at 600 dpi are 10202 units, the 1700
  // pixels they become at 200 dpi are 10200, and 2 units are trimmed at the right.
  TrimConvertedLocation(image, image.GetWidth(), image.GetHeight(), image.GetXResolution(), image.GetYResolution(),
                        width, length, xResolution, yResolution);
  if (!converter->Page(image)) {
    LogError("CVyrFilter::ResolutionConvertForReduceMoire, Page failed");
    // A converter made for this image's geometry would refuse the next one.
    if (madeHere) m_ReduceMoire.Reset(side, window, nullptr);
    return false;
  }
  // A prepared converter is dropped here too, though after a failed Page it stays in its slot.
  m_ReduceMoire.Reset(side, window, nullptr);
  CLogFile::Printf("CVyrFilter::ResolutionConvertForReduceMoire End");
  return true;
}

bool CVyrFilter::RetryReduceMoireInitialize(CVyrImageRasterAndInformation& image, uint32_t dstWidth,
                                            uint32_t dstLength, uint32_t xResolution, uint32_t yResolution,
                                            uint32_t& srcWidth, uint32_t& srcLength) {
  CLogFile::Printf("CVyrFilter::RetryReduceMoireInitialize start");
  const uint32_t x = image.GetXResolution();
  const uint32_t y = image.GetYResolution();
  const uint32_t width = image.GetWidth();
  const uint32_t length = image.GetHeight();
  const ImageKeys keys = KeysOf(image);
  const uint32_t mode = m_pSetting->GetFixedReadResolutionMode(kDriverSource, keys.Side(), keys.Window());
  const uint32_t fixed = mode == kFixedRead600 ? 600 : mode == kFixedRead300 ? 300 : kNoFixedResolution;
  // Both axes must lie above the fixed resolution, as the retry only ever reduces. With 600 fixed,
  // a 1200 x 1200 page goes on, while 600 x 600 or 1200 x 600 is refused.
  if (!(x > fixed && y > fixed)) {
    LogError("CVyrFilter::RetryReduceMoireInitialize, unable to retry");
    return false;
  }
  if (!NormalResolutionConvert(image, fixed, fixed)) {
    LogError("CVyrFilter::RetryReduceMoireInitialize, NormalResolutionConvert failed");
    return false;
  }
  // Read back from the image, as its size has changed: 10200 pixels at 1200 dpi are 5100 at 600.
  srcWidth = image.GetWidth();
  srcLength = image.GetHeight();
  CLogFile::Printf("CVyrFilter::RetryReduceMoireInitialize, xres:%d --> %d, yres:%d --> %d, width: %d --> %d, "
                   "length: %d --> %d",
                   x, image.GetXResolution(), y, image.GetYResolution(), width, srcWidth, length, srcLength);
  CVyrReduceMoire* converter = nullptr;
  uint32_t side = 0;
  uint32_t window = 0;
  if (GetWindowTableIndex(image, m_ReduceMoire, "CVyrFilter::RetryReduceMoireInitialize", side, window))
    converter = m_ReduceMoire.Get(side, window);
  // A failed lookup leaves the pointer null and ends in the same error. The target size is still
  // the caller's; only the source side of Init is new.
  if (converter == nullptr ||
      !converter->Init(dstWidth, dstLength, xResolution, yResolution, srcWidth, srcLength, image.GetXResolution(),
                       image.GetYResolution())) {
    LogError("CVyrFilter::RetryReduceMoireInitialize, Init failed");
    return false;
  }
  CLogFile::Printf("CVyrFilter::RetryReduceMoireInitialize end");
  return true;
}
