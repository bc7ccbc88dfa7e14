// Colour-gap correction: the colour sensor reads red, green and blue
// through lines a little apart along the paper path, so the colours of one
// image line are taken at slightly different moments and edges across the
// feed get colour fringes. The step hands a whole 24-bit pixel-order page
// to the colour-gap library through the side's wrapper, telling it the
// sensor's line positions at the page's Y resolution and which tone curve,
// colour matrix and half turn the page already went through, and limits it
// to the paper's lines.
//
// Method. The wrapper of a side is made and set up at the side's first
// colour page and kept; a set-up that fails drops it, so the next page
// tries again rather than running a wrapper without library or block.
// Each page sets its own line range. Cost: the library's one pass over the
// page's lines.
#include <algorithm>
#include <cstring>

#include "filters/VyrKorrixFilter.h"
#include "foundation/log/LogFile.h"
#include "settings/VyrSetting.h"

namespace {

constexpr uint32_t kBlockValues = 13;

struct ColorGapBlock {
  uint32_t resolutions[3];
  uint32_t values[kBlockValues];
};

// The sensor's line positions by the Y resolutions they serve (0 ends a
// list of resolutions).
constexpr ColorGapBlock kColorGapBlocks[] = {
    {{100, 150, 400}, {104, 144, 152, 88, 64, 144, 152, 80, 56, 144, 160, 64, 96}},
    {{200, 0, 0}, {96, 136, 144, 88, 64, 136, 144, 80, 56, 144, 160, 64, 96}},
    {{240, 300, 0}, {84, 116, 116, 88, 64, 100, 116, 80, 56, 128, 160, 72, 92}},
    {{600, 0, 0}, {84, 116, 116, 88, 64, 100, 108, 80, 48, 128, 160, 72, 92}},
};

bool IsWholeColourPage(const CVyrImageRasterAndInformation& image) {
  return image.GetSpp() * image.GetBps() == 24 && image.GetHeight() > 0;
}

}  // namespace

const int32_t CVyrKorrixFilter::kColorGapSrgbMatrix[9] = {1101, 0, -79, 113, 1092, -182, 259, -372, 1136};

bool CVyrKorrixFilter::GetColorGapParameter(uint32_t yResolution, VYRPIXCOLORGAPPARAM& block) {
  if (yResolution == 0) return false;  // 0 only ends a list of resolutions
  for (const ColorGapBlock& entry : kColorGapBlocks) {
    if (std::find(std::begin(entry.resolutions), std::end(entry.resolutions), yResolution) ==
        std::end(entry.resolutions)) {
      continue;
    }
    static_assert(sizeof(VYRPIXCOLORGAPPARAM) == sizeof(uint32_t) * (kBlockValues + 1));
    uint32_t words[kBlockValues + 1] = {sizeof(VYRPIXCOLORGAPPARAM)};
    std::copy(std::begin(entry.values), std::end(entry.values), words + 1);
    std::memcpy(&block, words, sizeof block);
    return true;
  }
  return false;
}

bool CVyrKorrixFilter::ColorGapCorrect(CVyrImageRasterAndInformation& image, uint32_t, uint32_t scannerSource, uint32_t,
                                       uint32_t) {
  CLogFile::Printf("CVyrKorrixFilter::ColorGapCorrect called");
  const int32_t state = GetFilterState_ColorGapCorrect(image);
  if (state != FILTERSTATE_NOTYET) {
    CLogFile::Printf("CVyrKorrixFilter::ColorGapCorrect exit (state=%s)", GetFilterStateName(state));
    return true;
  }
  if (GetFilterValue("CancelColorGap", 0) != 0) return true;
  // Plane-order data and pages of other depths have no fringes the
  // library could take out.
  if (image.GetRGBOrder() != PIXEL_ORDER || !IsWholeColourPage(image)) return true;
  CLogFile::Printf("CVyrKorrixFilter::ColorGapCorrect Start");
  const ImageKeys keys = KeysOf(image);
  const uint32_t side = keys.Side();
  if (side >= kSideCount) {
    LogError("CVyrKorrixFilter::ColorGapCorrect, side %d is neither front nor back", keys.side);
    return false;
  }
  std::unique_ptr<CVyrColorGapCorrect>& wrapper = m_ColorGapCorrect[side];
  if (wrapper == nullptr) {
    auto made = std::make_unique<CVyrColorGapCorrect>();
    if (!SetUpColorGapCorrect(*made, image, scannerSource, side, keys.Window())) return false;
    wrapper = std::move(made);
    CLogFile::Printf("CVyrKorrixFilter::VyrColorGap class is Inited.");
  }
  if (!SetColorGapRange(*wrapper, image, side)) return false;
  wrapper->SetFinal(true);
  const bool corrected = wrapper->First(image);
  image.SetProcessFlag(ProcessList_ColorGapCorrect, VYR_PROCESS_DONE);
  CLogFile::Printf("CVyrKorrixFilter::ColorGapCorrect End");
  return corrected;
}

bool CVyrKorrixFilter::SetUpColorGapCorrect(CVyrColorGapCorrect& wrapper, CVyrImageRasterAndInformation& image,
                                            uint32_t source, uint32_t side, uint32_t window) {
  if (!wrapper.Init()) {
    LogError("CVyrKorrixFilter::ColorGapCorrect, the colour-gap library could not be loaded");
    return false;
  }
  const uint32_t yResolution = m_pSetting->GetYResolution(CVyrSetting::SCANNER, side, 0);
  VYRPIXCOLORGAPPARAM block;
  if (!GetColorGapParameter(yResolution, block)) {
    LogError("CVyrKorrixFilter::ColorGapCorrect, no sensor lines for %u dpi", yResolution);
    return false;
  }
  if (image.GetProcessFlag(ProcessList_GRC) == VYR_PROCESS_DONE) {
    uint8_t table[CVyrColorGapCorrect::kGammaLength];
    if (!GetGammaTableForImageProc(source, side, window, table)) {
      LogError("CVyrKorrixFilter::ColorGapCorrect, GetGammaTableForImageProc failed");
      return false;
    }
    wrapper.SetGammaTable(table, CVyrColorGapCorrect::kGammaLength);
  }
  wrapper.SetParameter(&block);
  const bool srgb = image.GetProcessFlag(ProcessList_SRGBConversion) == VYR_PROCESS_DONE;
  wrapper.SetColorMatrix(srgb ? kColorGapSrgbMatrix : nullptr, srgb);
  wrapper.SetUpsideDown(m_ImageSetting.GetFeedingAngle(FactsOf(image)) == 180 &&
                        image.GetProcessFlag(ProcessList_CorrectUnusualScanningDirection) == VYR_PROCESS_DONE);
  return true;
}

bool CVyrKorrixFilter::SetColorGapRange(CVyrColorGapCorrect& wrapper, CVyrImageRasterAndInformation& image,
                                        uint32_t side) {
  const uint32_t height = image.GetHeight();
  uint32_t end = height;
  const MARGINRESULT* margin = image.GetMarginResult();
  const PAPERSIZERESULT* paper = image.GetPaperSizeResult();
  if (margin != nullptr && paper != nullptr) {
    const uint64_t mud = m_pSetting->GetMUD();
    if (mud == 0) {
      LogError("CVyrKorrixFilter::VyrColorGap, m_setting.GetMUD() == 0");
      return false;
    }
    // The paper's extent in lines; negative findings count as none.
    const int64_t extent = int64_t{margin->BottomMargin} + margin->TopMargin + paper->Length;
    // The page's own lines; the scanner's window when the page names none.
    const uint64_t yResolution =
        image.GetYResolution() > 0 ? image.GetYResolution() : m_pSetting->GetYResolution(CVyrSetting::SCANNER, side, 0);
    const uint64_t lines = extent > 0 ? yResolution * static_cast<uint64_t>(extent) / mud : 0;
    // No lines of paper means no limit: the whole page is corrected.
    if (lines != 0) end = static_cast<uint32_t>(std::min<uint64_t>(lines, height));
  }
  // Every page sets its range: one left from an earlier page would cut
  // this one short, or refuse it when it is shorter.
  return wrapper.SetRange(0, end);
}
