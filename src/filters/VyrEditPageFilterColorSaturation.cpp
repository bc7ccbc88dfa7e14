// The colour-saturation step of the page filter: the colour the host is
// told a colour or gray page carries, measured by the image-processing
// library inside the page's detected corners.
//
// Method: the library's ColorSaturation in its measuring mode, with the
// host's kind (every hue, the fullest hue, or a given hue) and the edge
// threshold of the "Filter" key. Cost: the library's pass over the page.
#include <algorithm>

#include "filterbase/VyrFilterSettingsFields.h"
#include "filters/VyrEditPageFilter.h"
#include "foundation/log/LogFile.h"
#include "imageops/libraries/VyrColorSaturation.h"
#include "settings/VyrSetting.h"

namespace ff = filterfields;

namespace {

constexpr ff::Field kSaturationColour = {40, ff::kColorSaturationMode.version};
constexpr uint32_t kDefaultEdgeThreshold = 16;
constexpr uint32_t kNoEdges = 0xFFFFFFFF;
constexpr uint32_t kMaxEdgeThreshold = 255;

}  // namespace

uint32_t CVyrEditPageFilter::GetColorSaturationEdgeThreshold() const {
  const uint32_t value = GetFilterValue("color_saturation_edge_th", kDefaultEdgeThreshold);
  return value == kNoEdges ? kNoEdges : std::min(value, kMaxEdgeThreshold);
}

bool CVyrEditPageFilter::ColorSaturation(CVyrImageRasterAndInformation& image, uint32_t, uint32_t) {
  CLogFile::Printf("Start ColorSaturation");
  const int32_t state = GetFilterState_ColorSaturation(image);
  if (state != FILTERSTATE_NOTYET) {
    CLogFile::Printf("CVyrEditPageFilter::ColorSaturation exit (state=%s)", GetFilterStateName(state));
    return true;
  }
  if (image.GetBpp() == 1) {
    CLogFile::Printf("No ColorSaturation because of binary image");
    return true;
  }
  VYRPIXCOLORSATURATION block;
  block.dwEdgeThreshold = GetColorSaturationEdgeThreshold();

  const ImageKeys keys = KeysOf(image);
  const SCANFILTERSETTINGS* settings = ff::RecordOf(*m_pSetting, CVyrSetting::DRIVER, keys.Side(), keys.Window());
  switch (ff::Word(settings, ff::kColorSaturationMode)) {
    case 2:
      block.dwKind = kVyrPixSaturationFullestHue;
      break;
    case 3:
      block.dwKind = kVyrPixSaturationGivenHue;
      block.dwLevel = ff::Word(settings, kSaturationColour);
      break;
    default:
      block.dwKind = kVyrPixSaturationAll;
      break;
  }

  const DETECTSLANTRESULT* slant = image.GetDetectSlantResult();
  const int64_t mud = m_pSetting->GetMUD();
  if (slant != nullptr && mud != 0) {
    const VYRPOINT corners[4] = {slant->UpperLeft, slant->UpperRight, slant->LowerLeft, slant->LowerRight};
    for (int i = 0; i < 4; ++i) {
      block.lCorners[2 * i] = static_cast<int32_t>(int64_t{corners[i].x} * image.GetXResolution() / mud);
      block.lCorners[2 * i + 1] = static_cast<int32_t>(int64_t{corners[i].y} * image.GetYResolution() / mud);
    }
  }

  CVyrColorSaturation library;
  if (!library.Init(&block)) {
    LogError("CVyrColorSaturation Init failed");
    return false;
  }
  if (!library.Page(image)) {
    LogError("CVyrColorSaturation error");
    return false;
  }
  if (image.IsNullColorSaturationResult()) {
    const COLORSATURATIONRESULT empty;
    image.SetColorSaturationResult(&empty);
  }
  image.GetColorSaturationResult()->crResult = library.GetResult();
  image.SetProcessFlag(ProcessList_ColorSaturation, VYR_PROCESS_DONE);
  CLogFile::Printf("End ColorSaturation");
  return true;
}
