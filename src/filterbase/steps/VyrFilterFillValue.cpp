// The background fill value: what a step paints into new image area, from
// the stored background colour of the side (the front's for a folio
// sheet), each sample brought to 8 bits.
//
// Method. A sample of depth d is shifted left by 8 - d (and cut to a byte)
// when d is at most 8, else right by d - 8. Cost: constant.
#include "filterbase/VyrFilter.h"

namespace {

uint32_t To8Bits(uint32_t sample, uint32_t depth) {
  if (depth <= 8) return (sample << (8 - depth)) & 0xFFU;
  return (sample >> (depth - 8)) & 0xFFU;
}

}  // namespace

uint32_t CVyrFilter::GetFillValueBinary(const CVyrImageRasterAndInformation& image) {
  // Flavour 1 means that a set bit is black.
  return image.GetPixelFlavor() == 1 ? 0x00 : 0xFF;
}

uint32_t CVyrFilter::GetFillValueGray(const CVyrImageRasterAndInformation& image, uint32_t side, uint32_t) const {
  VYRBACKGROUNDAVERAGE background{};
  GetBackgroundColor(background, side, KeysOf(image).FeedingType());
  return To8Bits(background.wGray, background.wBitCount);
}

uint32_t CVyrFilter::GetFillValueColor(const CVyrImageRasterAndInformation& image, uint32_t side, uint32_t) const {
  VYRBACKGROUNDAVERAGE background{};
  GetBackgroundColor(background, side, KeysOf(image).FeedingType());
  const uint32_t depth = background.wBitCount;
  return To8Bits(background.wRed, depth) | To8Bits(background.wGreen, depth) << 8 |
         To8Bits(background.wBlue, depth) << 16;
}

uint32_t CVyrFilter::GetFillValue(const CVyrImageRasterAndInformation& image, uint32_t side, uint32_t window) const {
  switch (image.GetBpp()) {
    case 1:
      return GetFillValueBinary(image);
    case 8:
      return GetFillValueGray(image, side, window);
    case 24:
      return GetFillValueColor(image, side, window);
    default:
      return 0;
  }
}
