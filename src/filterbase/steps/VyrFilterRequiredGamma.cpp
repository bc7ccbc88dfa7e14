// The gamma kind a page's output needs: the one automatic colour decided,
// else the one text enhancement needs, else the one of the window's
// composition. The GRC step compares it with the kind the scanner applied.
#include "filterbase/VyrFilter.h"
#include "filterbase/VyrFilterSettingsFields.h"
#include "foundation/log/LogFile.h"
#include "settings/VyrBlockFields.h"
#include "settings/VyrSetting.h"

using settingfields::FieldOf;
namespace ff = filterfields;

namespace {

// Reduces the window's settings and the page's detection results to one value, which
// RequiredKindOf then turns into a gamma kind. The sources are tried in strict order, and the
// first one switched on decides alone, even when it has no answer yet. A value that no case names
// gives this constant, so an unsettled page still returns true.
constexpr uint32_t kNoOtherGamma = 5;

// The image mode or composition value as a required gamma kind.
uint32_t RequiredKindOf(int32_t value) {
  // 1 to 4 pass through unchanged, so the numbers ValueOfComposition hands out must agree with the
  // gamma kinds: RGB gives 4 and stays 4.
  switch (value) {
    case 1:
    case 2:
    case 3:
    case 4:
      return static_cast<uint32_t>(value);
    case kImageModeKov1:
      return GRAY_GAMMA_PROCESSED;
    case kImageModeKov2:
    case kImageModeFtf:
    case kImageModeAbc:
      return NO_GAMMA_PROCESSED;
    default:
      return kNoOtherGamma;
  }
}

int32_t ValueOfComposition(uint32_t composition) {
  switch (composition) {
    case CVyrWindowData::kCompositionBiLevel:
      return 1;
    case CVyrWindowData::kCompositionDithered:
      return 2;
    case CVyrWindowData::kCompositionGray:
      return 3;
    case CVyrWindowData::kCompositionRGB:
      return 4;
    default:
      return 0;
  }
}

}  // namespace

bool CVyrFilter::GetRequiredGamma(CVyrImageRasterAndInformation& image, uint32_t& required) {
  // Set ahead of the work so that the failing return below also leaves a defined kind.
  required = NO_GAMMA_PROCESSED;
  const uint32_t side = GetFolioSide(image);
  const uint32_t window = KeysOf(image).Window();
  const SCANFILTERSETTINGS* record = ff::RecordOf(*m_pSetting, CVyrSetting::DRIVER, side, window);
  int32_t value = 0;
  if (ff::Word(record, ff::kAutoColor) != 0) {
    const uint32_t colorGray = image.GetProcessFlag(ProcessList_DetectColorGray);
    const uint32_t grayBinary = image.GetProcessFlag(ProcessList_DetectGrayBinary);
    // Decided means that no pending detection can still change the mode. A page found gray with
    // gray/binary still to come is undecided, as it may yet turn binary; one found colour is
    // settled at once.
    const bool decided = (colorGray == VYR_PROCESS_DONE && grayBinary != VYR_PROCESS_NOTYET) ||
                         (colorGray == VYR_PROCESS_DONE && grayBinary == VYR_PROCESS_NOTYET &&
                          image.GetColorOrGrayImageMode() == kImageModeColor) ||
                         (colorGray == VYR_PROCESS_NOTSELECTED && grayBinary == VYR_PROCESS_DONE);
    if (decided) {
      if (image.IsNullColorOrGrayResult()) {
        LogError("CVyrFilter::GetRequiredGamma, ColorOrGrayResult is null nevertheless DetectColorGrayBinary has done");
        return false;
      }
      value = image.GetColorOrGrayImageMode();
    } else {
      // The value stays 0 here; text enhancement and composition are not consulted instead.
      CLogFile::Printf("CVyrFilter::GetRequiredGamma, AutoColor has not done");
    }
  } else if (const uint32_t enhancement = ff::Word(record, ff::kTextEnhancement); enhancement != 0) {
    // Settings 1 to 4 become 101 to 104, so 2 gives 102, which keeps them apart from the
    // composition values 1 to 4; anything above 4 gives 0.
    value = enhancement <= 4 ? static_cast<int32_t>(100 + enhancement) : 0;
  } else {
    value = ValueOfComposition(
        FieldOf(m_pSetting->WindowDataAt(CVyrSetting::DRIVER, side, window), CVyrWindowData::ImageComposition));
  }
  required = RequiredKindOf(value);
  CLogFile::Printf("CVyrFilter::GetRequiredGamma, required = %d", static_cast<int32_t>(required));
  return true;
}
