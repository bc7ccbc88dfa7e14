// Two steps that fit a side's whole page to what the host asked for: the
// page brought to the resolutions delivered to the host (the plain or the
// moire-reducing conversion, as the window's moire bits and the target say),
// and the shadow the sheet's edge throws on the backing removed within the
// paper's lines.
//
// Method. Resolution: one conversion of the page. Shadow: the library walks
// from the sheet's edge line away from the paper and lifts lines darker
// than the ones before them; the range stops a little past the paper so the
// backing below a page without bottom margin is reached. Cost: one pass
// over the page (resolution) or over the lines past the edge (shadow).
#include <algorithm>

#include "filters/VyrKorrixFilter.h"
#include "foundation/log/LogFile.h"
#include "settings/VyrBlockFields.h"
#include "settings/VyrSetting.h"

using settingfields::FieldOf;

namespace {

// Below this many dpi the moire bit for 600 dpi scans (bit 6) asks the
// moire-reducing conversion; bit 7 (300 dpi scans) below the second.
constexpr uint32_t kMoireBelow600 = 400;
constexpr uint32_t kMoireBelow300 = 300;
constexpr uint32_t kLowResolution = 150;
// A bottom margin below a tenth of an inch (100 / 254) leaves the shadow
// past the paper's end: the range reaches that much further.
constexpr int64_t kShadowReachNumerator = 100;
constexpr int64_t kShadowReachDenominator = 254;

}  // namespace

// ------------------------------------------------------------ resolution

bool CVyrKorrixFilter::IsMoireReductionWanted(CVyrImageRasterAndInformation& image, uint32_t source,
                                              uint32_t xResolution, uint32_t yResolution) const {
  const ImageKeys keys = KeysOf(image);
  const CVyrDefineScanModeData* option = m_pSetting->OptionControlAt(source, keys.Side(), keys.Window());
  const bool for600 = FieldOf(option, CVyrDefineScanModeData::ReduceMoire600) != 0;
  const bool for300 = FieldOf(option, CVyrDefineScanModeData::ReduceMoire300) != 0;
  const uint32_t smaller = std::min(xResolution, yResolution);
  return for600 ? smaller < kMoireBelow600 : for300 && smaller < kMoireBelow300;
}

bool CVyrKorrixFilter::XYResolutionsMatching(CVyrImageRasterAndInformation& image, uint32_t, uint32_t, uint32_t source,
                                             uint32_t) {
  CLogFile::Printf("CVyrKorrixFilter::XYResolutionsMatching Start");
  uint32_t xResolution = 0;
  uint32_t yResolution = 0;
  const int32_t state = GetFilterState_XYResolutionsMatching(image, xResolution, yResolution);
  if (state != FILTERSTATE_NOTYET) {
    CLogFile::Printf("CVyrFilter::XYResolutionsMatching exit (state=%s)", GetFilterStateName(state));
    return true;
  }
  const bool converted = IsMoireReductionWanted(image, source, xResolution, yResolution)
                             ? ResolutionConvertForReduceMoire(image, xResolution, yResolution)
                             : NormalResolutionConvert(image, xResolution, yResolution);
  image.SetProcessFlag(ProcessList_XYResolutionsMatching, VYR_PROCESS_DONE);
  CLogFile::Printf("CVyrKorrixFilter::XYResolutionsMatching End");
  return converted;
}

// ------------------------------------------------------------ shadow

std::unique_ptr<CVyrRemoveShadow> CVyrKorrixFilter::CreateRemoveShadow() {
  return std::make_unique<CVyrRemoveShadow>();
}

bool CVyrKorrixFilter::RemoveShadow(CVyrImageRasterAndInformation& image, uint32_t, uint32_t, uint32_t, uint32_t) {
  if (GetFilterValue("CancelRemoveShadow", 0) != 0) return true;
  CLogFile::Printf("CVyrKorrixFilter::RemoveShadow Start");
  const int32_t state = GetFilterState_RemoveShadow(image);
  if (state != FILTERSTATE_NOTYET) {
    CLogFile::Printf("CVyrKorrixFilter::RemoveShadow exit (state=%s)", GetFilterStateName(state));
    return true;
  }
  if (image.GetRGBOrder() != PIXEL_ORDER) return true;
  const PAPERSIZERESULT* paper = image.GetPaperSizeResult();
  const MARGINRESULT* margin = image.GetMarginResult();
  const int64_t yResolution = image.GetYResolution();
  // Without the paper's findings the edge is not known: the page goes on.
  if (paper == nullptr) {
    CLogFile::Printf("CVyrKorrixFilter::RemoveShadow PaperSizeResult is NULL");
    return true;
  }
  if (margin == nullptr) {
    CLogFile::Printf("CVyrKorrixFilter::RemoveShadow MarginResult is NULL");
    return true;
  }
  if (yResolution <= 0) {
    CLogFile::Printf("CVyrKorrixFilter::RemoveShadow Invalid Resolution.");
    return true;
  }
  const int64_t mud = m_pSetting->GetMUD();
  if (mud == 0) {
    LogError("CVyrKorrixFilter::RemoveShadow, m_setting.GetMUD() == 0");
    return false;
  }
  const uint32_t scannerSide = GetScannerSide(image);
  const int32_t windowTop = static_cast<int32_t>(
      FieldOf(m_pSetting->WindowDataAt(CVyrSetting::SCANNER, scannerSide, 0), CVyrWindowData::UpperLeftY));
  // The paper's top relative to the page: a window starting below the
  // scanner's first line moves it up by that much.
  const int64_t uly = windowTop > 0 ? -int64_t{windowTop} : int64_t{margin->TopMargin};
  const int64_t length = paper->Length;
  const int64_t bottom = margin->BottomMargin;
  if (length + bottom + uly < 0) {
    CLogFile::Printf("CVyrKorrixFilter::RemoveShadow exit, no shadow image (lUly=%d, PaperLength=%d, BottomMargin=%d)",
                     static_cast<int32_t>(uly), static_cast<int32_t>(length), static_cast<int32_t>(bottom));
    return true;
  }
  const bool front = scannerSide == CVyrSetting::FRONT;
  const bool upward = (m_ImageSetting.GetFeedingAngle(FactsOf(image)) != 180) == front;
  VYRPIXREMOVESHADOW block;
  block.dwLowResolution = m_pSetting->GetYResolution(CVyrSetting::SCANNER, scannerSide, 0) <= kLowResolution ? 1 : 0;
  block.dwThreshold = m_pSetting->GetDebugShadowThreshold();
  block.dwUpward = upward ? 1 : 0;
  const int64_t startLine = (upward ? uly : length + uly) * yResolution / mud;
  block.dwStartLine = static_cast<uint32_t>(std::max<int64_t>(startLine, 0));

  std::unique_ptr<CVyrRemoveShadow> shadow = CreateRemoveShadow();
  const bool loaded = shadow->Init(&block);
  const uint64_t height = image.GetHeight();
  const uint64_t end =
      std::min<uint64_t>(ShadowRangeEnd(image, upward, yResolution, mud, length + uly, bottom), height);
  if (end != 0) shadow->SetRange(0, static_cast<uint32_t>(end));
  bool removed = false;
  if (loaded) {
    removed = shadow->Page(image);
  } else {
    LogError("CVyrKorrixFilter::RemoveShadow, the shadow-removal library could not be loaded");
  }
  image.SetProcessFlag(ProcessList_RemoveShadow, VYR_PROCESS_DONE);
  CLogFile::Printf("CVyrKorrixFilter::RemoveShadow End");
  return removed;
}

uint64_t CVyrKorrixFilter::ShadowRangeEnd(const CVyrImageRasterAndInformation& image, bool upward, int64_t yResolution,
                                          int64_t mud, int64_t paperEnd, int64_t bottom) {
  const int64_t lines = (bottom + paperEnd) * yResolution / mud;
  uint64_t end = lines > 0 ? static_cast<uint64_t>(lines) : 0;
  const uint64_t realHeight = image.GetRealImageHeight();
  if (!upward && bottom * kShadowReachDenominator < mud * kShadowReachNumerator && realHeight > end) {
    const int64_t reach = yResolution * kShadowReachNumerator / kShadowReachDenominator - bottom * yResolution / mud;
    if (reach > 0) end += std::min<uint64_t>(static_cast<uint64_t>(reach), realHeight - end);
  }
  return end;
}
