// Colour drop-out and emphasis: a colour page becomes gray with one ink
// colour made to vanish into the paper or to stand out. The three primary
// colours are done here, sample by sample (drop-out spreads the chosen
// channel over the pixel, emphasis the mean of the two others, so the gray
// conversion that follows sees the ink as light or dark); a host-defined
// colour goes to the custom-colour steps. Cost: one pass over the page
// before the gray conversion's own.
#include "filterbase/VyrFilter.h"
#include "foundation/log/LogFile.h"
#include "imageops/libraries/VyrColorToGray.h"
#include "settings/VyrSetting.h"

namespace {

constexpr uint32_t kNoColor = 0;
constexpr uint32_t kRed = 1;
constexpr uint32_t kGreen = 2;
constexpr uint32_t kBlue = 3;
constexpr uint32_t kCustomColor = 4;

// The sample every channel of a pixel takes. A code outside the primaries
// is not expected; it leaves the pixel black.
uint8_t DropOutSample(const uint8_t* pixel, uint32_t code) {
  return code >= kRed && code <= kBlue ? pixel[code - kRed] : 0;
}

uint8_t EmphasisSample(const uint8_t* pixel, uint32_t code) {
  switch (code) {
    case kRed:
      return static_cast<uint8_t>((pixel[1] + pixel[2]) / 2);
    case kGreen:
      return static_cast<uint8_t>((pixel[2] + pixel[0]) / 2);
    case kBlue:
      return static_cast<uint8_t>((pixel[1] + pixel[0]) / 2);
    default:
      return 0;
  }
}

template <class Sample>
void SpreadOverPixels(CVyrImageRasterAndInformation& image, uint32_t code, Sample sample) {
  const uint64_t width = image.GetWidth();
  const uint64_t stride = image.GetSync();
  uint8_t* data = image.GetPtr();
  for (uint64_t y = 0; y < image.GetHeight(); ++y) {
    uint8_t* pixel = data + y * stride;
    for (uint64_t x = 0; x < width; ++x, pixel += 3) pixel[0] = pixel[1] = pixel[2] = sample(pixel, code);
  }
}

bool IsPixelOrderColour(const CVyrImageRasterAndInformation& image) {
  return image.GetSize() != 0 && image.GetBpp() == 24 && image.GetRGBOrder() == PIXEL_ORDER;
}

}  // namespace

bool CVyrFilter::RunPrimaryColor(CVyrImageRasterAndInformation& image, uint32_t source, uint32_t side,
                                 bool dropOut) {
  const char* const name = dropOut ? "CVyrFilter::DropOutColor" : "CVyrFilter::EmphasisColor";
  if (!IsPixelOrderColour(image)) return true;
  const uint32_t settingsSide = GetFolioSide(image);
  const uint32_t window = KeysOf(image).Window();
  const uint32_t code = dropOut ? m_pSetting->GetDropOutColor(source, settingsSide, window)
                                : m_pSetting->GetEmphasisColor(source, settingsSide, window);
  if (code == kNoColor) return true;
  if (code == kCustomColor) {
    if (!(dropOut ? CustomColorDropOut(image, side) : CustomColorEmphasis(image, side))) {
      LogError("%s, %s is failed", name, dropOut ? "CustomColorDropOut" : "CustomColorEmphasis");
      return false;
    }
  } else {
    if (dropOut) {
      SpreadOverPixels(image, code, DropOutSample);
    } else {
      SpreadOverPixels(image, code, EmphasisSample);
    }
  }
  if (image.GetSpp() == 3 && !CVyrColorToGray::ColorToGray(image)) {
    LogError("%s, ColorToGray(image) is failed", name);
    return false;
  }
  image.SetProcessFlag(dropOut ? ProcessList_DropOutColor : ProcessList_EmphasisColor, VYR_PROCESS_DONE);
  CLogFile::Printf("%s End", name);
  return true;
}

bool CVyrFilter::DropOutColor(CVyrImageRasterAndInformation& image, uint32_t, uint32_t, uint32_t source,
                              uint32_t side) {
  CLogFile::Printf("CVyrFilter::DropOutColor Start");
  const int32_t state = GetFilterState_DropOutColor(image);
  if (state != FILTERSTATE_NOTYET) {
    CLogFile::Printf("CVyrFilter::DropOutColor exit (state=%s)", GetFilterStateName(state));
    return true;
  }
  return RunPrimaryColor(image, source, side, true);
}

bool CVyrFilter::EmphasisColor(CVyrImageRasterAndInformation& image, uint32_t, uint32_t, uint32_t source,
                               uint32_t side) {
  CLogFile::Printf("CVyrFilter::EmphasisColor Start");
  const int32_t state = GetFilterState_EmphasisColor(image);
  if (state != FILTERSTATE_NOTYET) {
    CLogFile::Printf("CVyrFilter::EmphasisColor exit (state=%s)", GetFilterStateName(state));
    return true;
  }
  return RunPrimaryColor(image, source, side, false);
}
