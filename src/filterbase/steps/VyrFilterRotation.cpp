// The rotation and flip steps: a page turned by a quarter, half or
// three-quarter turn into a new image, mirrored left to right, or turned
// by a half turn in its own buffer, with its detection results (and, for
// the new image, its location) moved so that they still describe it.
//
// Method. The pixels through CRotation and RotateImage180_InImage; sizes
// handed to the result moves are in MUD (64-bit, truncating). Cost: one
// pass over the page; RotationMain holds the page twice while it turns.
#include <utility>

#include "filterbase/VyrFilter.h"
#include "foundation/log/LogFile.h"
#include "imageops/algorithms/Rotation.h"
#include "settings/VyrSetting.h"

namespace {

// A state of entries 40 and 47 that the steps store once they are done.
constexpr uint32_t kCorrectionDone = 2;

int32_t ToMud(uint32_t pixels, uint32_t mud, uint32_t resolution) {
  return resolution == 0 ? 0 : static_cast<int32_t>(int64_t{pixels} * mud / resolution);
}

int32_t NormalisedAngle(int32_t angle) {
  const int32_t a = angle % 360;
  return a < 0 ? a + 360 : a;
}

}  // namespace

bool CVyrFilter::RotationMain(CVyrImageRasterAndInformation& image, int32_t angle, bool wholeByteLines) {
  CLogFile::Printf("CVyrFilter::RotationMain start(angle=%d)", angle);
  // A full turn is no turn.
  const int32_t a = NormalisedAngle(angle);
  if (a == 0) {
    CLogFile::Printf("CVyrFilter::RotationMain exit, since angle=0");
    return true;
  }
  // An empty half of a folio sheet is turned with nothing in it.
  if (image.GetSize() == 0) {
    CLogFile::Printf("CVyrFilter::RotationMain exit, since the image holds no data");
    return true;
  }
  const uint32_t xres = image.GetXResolution();
  const uint32_t yres = image.GetYResolution();
  if (xres == 0 || yres == 0) {
    LogError("CVyrEditPageFilter::RotationFilter, xres == 0 || yres == 0");
    return false;
  }
  const uint32_t width = image.GetWidth();
  const uint32_t length = image.GetHeight();
  uint32_t newWidth = width;
  uint32_t newLength = length;
  if (a != 180) {
    newWidth = length;
    newLength = width;
    if (wholeByteLines && image.GetBps() == 1 && image.GetSpp() == 1) newLength = (width + 7) / 8 * 8;
  }
  image.RefreshImageInfo();
  VYRIMAGEINFO record = image.m_vyrImageInfo;
  const uint64_t bits = image.GetRGBOrder() == static_cast<uint32_t>(PIXEL_ORDER)
                            ? uint64_t{image.GetBps()} * image.GetSpp()
                            : uint64_t{image.GetBps()};
  const uint64_t sync = ((bits * newWidth + 7) & ~uint64_t{7}) / 8;
  if (sync > CVyrImageRaster::kMaxImageBytes) return false;
  record.lWidth = static_cast<int32_t>(newWidth);
  record.lHeight = static_cast<int32_t>(newLength);
  record.lSync = static_cast<int32_t>(sync);
  record.ullDataSize = sync * newLength;
  record.lpData = nullptr;
  // A quarter turn exchanges the directions the resolutions measure.
  if (a != 180) std::swap(record.lXResolution, record.lYResolution);

  CVyrImageRasterAndInformation destination;
  if (!destination.CreateImageEx(&record, CVyrImageRaster::NewBytes::Overwritten)) return false;
  CRotation rotation;
  if (!rotation.Rotate(destination, image, a)) return false;
  destination.TakeInformation(image);
  const uint32_t mud = m_pSetting->GetMUD();
  destination.ChangeDetectedResults_Rotation(a, ToMud(length, mud, yres), ToMud(width, mud, xres));
  destination.RotateImageLocation(a);
  image.Attach(destination);
  CLogFile::Printf("CVyrFilter::RotationMain end");
  return true;
}

bool CVyrFilter::FlipHorizontal(CVyrImageRasterAndInformation& image) {
  CLogFile::Printf("CVyrFilter::FlipHorizontal start");
  // DONE in the query is the mark that the page still needs the mirror.
  if (GetFilterState_FlipHorizontal(image) != FILTERSTATE_DONE) {
    CLogFile::Printf("CVyrFilter::FlipHorizontal exit (state=%s)", GetFilterStateName(FILTERSTATE_NOTYET));
    return true;
  }
  const uint32_t xres = image.GetXResolution();
  if (xres == 0) {
    LogError("CVyrFilter::FlipHorizontal, xres == 0");
    return false;
  }
  CRotation rotation;
  if (!rotation.FlipHorizontal(&image)) {
    LogError("CVyrFilter::FlipHorizontal, cRot.FlipHorizontal(&image) failed");
    return false;
  }
  if (!image.ChangeDetectedResults_FlipHorizontal(ToMud(image.GetWidth(), m_pSetting->GetMUD(), xres))) {
    LogError("CVyrFilter::FlipHorizontal, image.ChangeDetectedResults_FlipHorizontal failed");
    return false;
  }
  image.SetProcessFlag(ProcessList_FlipHorizontal, kCorrectionDone);
  CLogFile::Printf("CVyrFilter::FlipHorizontal end");
  return true;
}

bool CVyrFilter::Rotate180(CVyrImageRasterAndInformation& image) {
  CLogFile::Printf("CVyrFilter::Rotate180 start");
  if (GetFilterState_Rotate180(image) != FILTERSTATE_DONE) {
    CLogFile::Printf("CVyrFilter::Rotate180 exit (state=%s)", GetFilterStateName(FILTERSTATE_NOTYET));
    return true;
  }
  const uint32_t xres = image.GetXResolution();
  const uint32_t yres = image.GetYResolution();
  if (xres == 0 || yres == 0) {
    LogError("CVyrFilter::Rotate180, xres == 0 || yres == 0");
    return false;
  }
  if (image.GetBps() != 8) {
    LogError("CVyrFilter::Rotate180, bps != 8");
    return false;
  }
  if (image.GetSpp() == 3 && image.GetRGBOrder() != static_cast<uint32_t>(PIXEL_ORDER)) {
    LogError("CVyrFilter::Rotate180, RGBOrder != PIXEL_ORDER");
    return false;
  }
  if (!RotateImage180_InImage(image)) {
    LogError("CVyrFilter::Rotate180, image.RotateImage180_InImage failed");
    return false;
  }
  const uint32_t mud = m_pSetting->GetMUD();
  if (!image.ChangeDetectedResults_Rotation(180, ToMud(image.GetHeight(), mud, yres),
                                            ToMud(image.GetWidth(), mud, xres))) {
    LogError("CVyrFilter::Rotate180, image.ChangeDetectedResults_Rotation failed");
    return false;
  }
  image.SetProcessFlag(ProcessList_Rotate180, kCorrectionDone);
  CLogFile::Printf("CVyrFilter::Rotate180 end");
  return true;
}
