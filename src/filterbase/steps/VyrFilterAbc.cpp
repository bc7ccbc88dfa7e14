// The ABC step: the filter's record from the page's Y resolution class
// (line and divisor; the registry may override the line and the steps),
// then the image library's ABC filter over the whole page through its
// wrapper.
#include "filterbase/VyrFilter.h"
#include "foundation/log/LogFile.h"
#include "imageops/libraries/ABCFilter.h"
#include "settings/VyrSetting.h"

namespace {

// Line and divisor per class. Classes 5 (400-599 dpi) and 6 (600 dpi)
// carry on the rise of classes 0-4, so the fields at 76 and 80 stay at a
// half and three quarters of the width as at 300 dpi.
constexpr int32_t kLines[] = {1, 2, 3, 4, 6, 8, 12};
constexpr int32_t kDivisors[] = {1, 2, 2, 4, 4, 8, 8};

constexpr uint32_t kAbcMode = 0x80000002u;

}  // namespace

int32_t CVyrFilter::ABCResolutionClass(uint32_t yResolution) {
  if (yResolution < 150) return 0;
  if (yResolution < 200) return 1;
  if (yResolution < 240) return 2;
  if (yResolution < 300) return 3;
  if (yResolution < 400) return 4;
  if (yResolution < 600) return 5;
  if (yResolution == 600) return 6;
  return -1;
}

VYRPIXABCFILTER CVyrFilter::ABCParameter(uint32_t width, int32_t resolutionClass, int32_t line, int32_t stepHigh,
                                         int32_t stepLow) {
  const int32_t divisor = kDivisors[resolutionClass];
  VYRPIXABCFILTER record;
  record.dwMode = kAbcMode;
  record.lLine = line;
  const int32_t settings24[] = {128, 0, 0, 192, 255, 192, 0, divisor, divisor};
  std::copy(std::begin(settings24), std::end(settings24), record.lSettings24);
  record.lBlock = 16;
  // 32-bit products and quotients, truncating toward zero.
  const auto span = static_cast<int32_t>(static_cast<int32_t>(width) * line / divisor / 2);
  const int32_t settings64[] = {1024, -stepHigh, stepLow, span, span, 256};
  std::copy(std::begin(settings64), std::end(settings64), record.lSettings64);
  return record;
}

bool CVyrFilter::ABCFilter(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t, uint32_t, uint32_t) {
  CLogFile::Printf("Start ABCFilter");
  if (imageStatus != COMPLETE_IMAGE) {
    LogError("CVyrFilter::ABCFilter imageStatus is not CompleteImage");
    return false;
  }
  const uint32_t mud = m_pSetting->GetMUD();
  if (mud == 0 || image.GetXResolution() == 0 || image.GetYResolution() == 0) {
    LogError("CVyrFilter::ABCFilter invalid resolution parameter. mud = %d, xres = %d, yres = %d",
             static_cast<int>(mud), static_cast<int>(image.GetXResolution()), static_cast<int>(image.GetYResolution()));
    return false;
  }
  const int32_t resolutionClass = ABCResolutionClass(image.GetYResolution());
  if (resolutionClass < 0) {
    LogError("CVyrFilter::ABCFilter invalid resolution parameter. res = %d", static_cast<int>(image.GetYResolution()));
    return false;
  }
  const auto line = static_cast<int32_t>(GetFilterValue("ABCFILTER_LINE", static_cast<uint32_t>(kLines[resolutionClass])));
  const auto stepHigh = static_cast<int32_t>(GetFilterValue("ABCFILTER_STEP_H", 1));
  const auto stepLow = static_cast<int32_t>(GetFilterValue("ABCFILTER_STEP_L", 1));
  const VYRPIXABCFILTER record = ABCParameter(image.GetWidth(), resolutionClass, line, stepHigh, stepLow);
  CLogFile::Printf("CVyrFilter::ABCFilter, line=%d, divisor=%d, span=%d", record.lLine,
                   static_cast<int>(record.lSettings24[7]), static_cast<int>(record.lSettings64[3]));
  CABCFilter filter;
  if (!filter.Init(&record)) {
    LogError("CVyrFilter::ABCFilter initialize failed!");
    return false;
  }
  if (!filter.Page(image)) {
    LogError("CVyrFilter::ABCFilter page function failed!");
    return false;
  }
  CLogFile::Printf("End ABCFilter");
  return true;
}
