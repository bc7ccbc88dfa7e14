/*
 * Converts one image to sRGB through a filter and a settings object that live only for the call.
 */
#include "filters/VyrImageApiFilter.h"

#include "filters/VyrKorrixFilter.h"
#include "settings/VyrSetting.h"

bool RunImageApiSrgbStep(CVyrImageRasterAndInformation& image) {
  CDummySetting setting;
  CVyrKorrixFilter filter(&setting);
  return filter.SRGBConversion(image, COMPLETE_IMAGE, CVyrFilter::kScannerSource, CVyrFilter::kDriverSource, 0);
}
