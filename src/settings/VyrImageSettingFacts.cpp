// The facts that the per-image questions read of an image. Kept apart from
// the questions so that the image types and the settings model need not
// meet in one translation unit.
#include "foundation/results/VyrImageRasterAndInformation.h"
#include "settings/VyrImageSetting.h"

VyrImageFacts CVyrImageSetting::FactsOf(const CVyrImageRasterAndInformation& image, const VyrImageStepIds& steps) {
  VyrImageFacts facts;
  if (const ADDITIONALIMAGEINFORMATION* info = image.GetAdditionalImageInformation()) {
    facts.nSide = info->nSide;
    facts.nWindowID = info->nWindowID;
    facts.nfeedingType = info->nfeedingType;
  }
  if (const COLORORGRAYRESULT* colorOrGray = image.GetColorOrGrayResult()) facts.nImageMode = colorOrGray->nImageMode;
  if (const RESOLUTIONRESULT* resolution = image.GetResolutionResult()) {
    facts.hasResolutionResult = true;
    facts.ResultDPI = resolution->ResultDPI;
  }
  facts.bitsPerSample = image.GetBps();
  facts.samplesPerPixel = image.GetSpp();
  facts.stateDetectColorGray = image.GetProcessFlag(steps.detectColorGray);
  facts.stateDetectGrayBinary = image.GetProcessFlag(steps.detectGrayBinary);
  facts.stateDetectResolution = image.GetProcessFlag(steps.detectResolution);
  facts.stateDeskewAndAutoSizeCut = image.GetProcessFlag(steps.deskewAndAutoSizeCut);
  return facts;
}
