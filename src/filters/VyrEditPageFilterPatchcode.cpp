// The patch-code step of the page filter: the separator sheet's mark
// looked for in a band along the page's leading edge.
//
// Method: the band is the full width from the page's top margin down,
// 3.75 inches high less what the sheet's lead (a negative top margin) and
// the window's offset from the paper area already took; the
// image-processing library's DetectPatchCode reads it. Cost: the
// library's pass over the band.
#include <algorithm>

#include "filterbase/VyrFilterSettingsFields.h"
#include "filters/VyrEditPageFilter.h"
#include "foundation/log/LogFile.h"
#include "imageops/libraries/VyrPatchcode.h"
#include "settings/VyrSetting.h"

namespace ff = filterfields;

namespace {

constexpr double kSearchInches = 3.75;
constexpr int32_t kFirstPatchcode = 1;
constexpr int32_t kLastPatchcode = 6;

}  // namespace

uint32_t CVyrEditPageFilter::GetPatchcodeKind(uint32_t orientation) {
  return orientation >= 1 && orientation <= 4 ? orientation - 1 : 0;
}

bool CVyrEditPageFilter::GetPatchcodeSearchArea(CVyrImageRasterAndInformation& image, int32_t& width, int32_t& height,
                                                int32_t& x, int32_t& y) {
  const int64_t yres = image.GetYResolution();
  const int64_t mud = m_pSetting->GetMUD();
  if (yres == 0 || mud == 0) {
    LogError("CVyrEditPageFilter::RecognizePatchcode, yres==0 || mud==0");
    return false;
  }
  const MARGINRESULT* margins = image.GetMarginResult();
  const int64_t topMargin = margins != nullptr ? margins->TopMargin : 0;
  const int64_t bottomMargin = margins != nullptr ? margins->BottomMargin : 0;
  const int64_t top = std::max<int64_t>(0, topMargin * yres / mud);
  const int64_t bottom = std::max<int64_t>(0, bottomMargin * yres / mud);
  const int64_t lead = std::max<int64_t>(0, -topMargin * yres / mud);

  const ImageKeys keys = KeysOf(image);
  const CVyrWindowData* window = m_pSetting->WindowDataAt(CVyrSetting::DRIVER, keys.Side(), keys.Window());
  const int64_t windowULY = window != nullptr ? window->GetValue(CVyrWindowData::UpperLeftY) : 0;
  const int64_t paperULY = ff::SignedWord(ff::RecordOf(*m_pSetting, CVyrSetting::DRIVER, keys.Side(), keys.Window()),
                                          ff::kPaperAreaULY);
  const int64_t paper = std::max<int64_t>(0, windowULY * yres / mud - paperULY * yres / mud);

  const int64_t limit = std::max<int64_t>(0, static_cast<int64_t>(yres * kSearchInches) - (lead + paper));
  // Margins larger than the page leave no band, rather than a huge one.
  const int64_t available = std::max<int64_t>(0, int64_t{image.GetHeight()} - bottom - top);
  width = static_cast<int32_t>(image.GetWidth());
  height = static_cast<int32_t>(std::min(limit, available));
  x = 0;
  y = static_cast<int32_t>(std::min<int64_t>(top, image.GetHeight()));
  return true;
}

bool CVyrEditPageFilter::RecognizePatchcode(CVyrImageRasterAndInformation& image, uint32_t, uint32_t) {
  CLogFile::Printf("Start RecognizePatchcode");
  const int32_t state = GetFilterState_PatchcodeDetection(image);
  if (state != FILTERSTATE_NOTYET) {
    CLogFile::Printf("CVyrEditPageFilter::RecognizePatchcode exit (state=%s)", GetFilterStateName(state));
    return true;
  }
  int32_t width = 0;
  int32_t height = 0;
  int32_t x = 0;
  int32_t y = 0;
  if (!GetPatchcodeSearchArea(image, width, height, x, y)) return false;
  if (width < 1 || height < 1) {
    CLogFile::Printf("CVyrEditPageFilter::RecognizePatchcode, no detection area (w=%d, h=%d)", width, height);
    return true;
  }

  const ImageKeys keys = KeysOf(image);
  const SCANFILTERSETTINGS* settings = ff::RecordOf(*m_pSetting, CVyrSetting::DRIVER, keys.Side(), keys.Window());
  VYRPIXPATCHCODE request;
  // The library reads a rectangle: the band runs from its top down by its
  // height.
  request.rArea = VYRPIXRECT{x, y, x + width, y + height};
  request.dwKind = GetPatchcodeKind(ff::Word(settings, ff::kDetectPatchcodeOrientation));
  request.dwTypes = ff::Word(settings, ff::kDetectPatchcodeType);
  request.dwResult = 0;

  CVyrPatchcode reader;
  if (!reader.Init(&request)) {
    LogError("CVyrPatchcode Init failed");
    return false;
  }
  if (!reader.Detect(image)) {
    LogError("RecognizePatchcode error");
    return false;
  }
  const auto found = static_cast<int32_t>(reader.GetResult());
  const int32_t patchcode = found >= kFirstPatchcode && found <= kLastPatchcode ? found : 0;
  if (image.IsNullPatchcodeResult()) {
    const DETECTPATCHCODERESULT empty;
    image.SetPatchcodeResult(&empty);
  }
  image.GetPatchcodeResult()->nDetectedPatchcode = patchcode;
  if (patchcode == 0) {
    CLogFile::Printf("No patchcode is detected");
  } else {
    CLogFile::Printf("Patchcode %d is detected", patchcode);
  }
  image.SetProcessFlag(ProcessList_RecognizePatchcode, VYR_PROCESS_DONE);
  CLogFile::Printf("End RecognizePatchcode");
  return true;
}
