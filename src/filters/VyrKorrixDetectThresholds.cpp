// The levels the slant-and-size detector separates sheet from backing by:
// the shadow and edge thresholds, and for a carrier sheet its black level
// and its own thresholds. The levels are meant for bands no tone curve has
// touched; a band that has passed the tone step (GRC) has each level taken
// through the same curve first.
//
// Cost: one table look-up per level; the tone table is built once a call.
#include <algorithm>

#include "filters/VyrKorrixFilter.h"
#include "foundation/log/LogFile.h"
#include "imageops/libraries/VyrDetectSlantAndSize.h"
#include "settings/VyrSetting.h"

namespace {

constexpr int32_t kTooBrightShadow = 235;
constexpr uint32_t kCarrierSheetRecords = 2;
constexpr uint32_t kCarrierSheetBit = 0x01;
constexpr uint32_t kCarrierSheetFeedSettingsSize = 84;

// A stored background value brought to 8 bits from its depth.
uint32_t To8BitLevel(uint32_t value, uint32_t depth) {
  // No scanner stores more than 16 bits a sample: a larger depth is not
  // one, and the value is taken as it is.
  if (depth > 16) return value & 0xFF;
  const uint32_t scaled = depth < 9 ? value << (8 - depth) : value >> (depth - 8);
  return scaled & 0xFF;
}

}  // namespace

uint32_t CVyrKorrixFilter::ConvertThresholdByGamma(uint32_t source, uint32_t side, uint32_t window, uint32_t level) {
  if (level > 255) return level;
  uint8_t table[256] = {};
  if (!GetGammaTableForImageProc(source, side, window, table)) return level;
  return std::max<uint32_t>(table[level], 1);
}

bool CVyrKorrixFilter::AdjustDetectSlantThresholds(uint32_t side, uint32_t window, uint32_t source,
                                                   uint32_t feedingType, uint32_t bitsPerPixel, int32_t& shadow,
                                                   int32_t& edge) {
  const int32_t mapped =
      static_cast<int32_t>(ConvertThresholdByGamma(source, side, window, static_cast<uint32_t>(shadow)));
  if (mapped >= kTooBrightShadow) return false;
  shadow = mapped;
  VYRBACKGROUNDAVERAGE background{};
  GetBackgroundColor(background, side, feedingType);
  if (bitsPerPixel == 24 || bitsPerPixel == 8) {
    const uint32_t value = bitsPerPixel == 24 ? background.wGreen : background.wGray;
    edge = To8BitLevel(value, background.wBitCount) < 253 ? 30 : 20;
  } else {
    edge = 30;
  }
  return true;
}

bool CVyrKorrixFilter::PrepareDetectSlandAnd4PointsCarrierSheetMode(CVyrImageRasterAndInformation& front,
                                                                    CVyrImageRasterAndInformation& back, uint32_t,
                                                                    uint32_t, uint32_t) {
  if (m_DetectSlantAndSize == nullptr) return false;
  const SCANFEEDSETTINGS feed = m_pSetting->GetScanFeedSettings(0);
  const bool carrier = feed.cbSize >= kCarrierSheetFeedSettingsSize && (feed.nCarrierSheet & kCarrierSheetBit) != 0;
  if (!carrier) {
    CLogFile::Printf("CVyrKorrixFilter::PrepareDetectSlandAnd4PointsCarrierSheetMode not carrier sheet mode.");
    return m_DetectSlantAndSize->SetCarrierSheetMode(false);
  }
  const int32_t shadow = static_cast<int32_t>(GetFilterValue("DetectSlant_CSShadowTh", 110));
  const int32_t edge = static_cast<int32_t>(GetFilterValue("DetectSlant_CSEdgeTh", 30));
  CLogFile::Printf("CVyrKorrixFilter::PrepareDetectSlandAnd4PointsCarrierSheetMode default cs edge th = %d", edge);
  CLogFile::Printf("CVyrKorrixFilter::PrepareDetectSlandAnd4PointsCarrierSheetMode default cs shadow th = %d", shadow);
  int32_t shadows[2] = {shadow, shadow};
  int32_t edges[2] = {edge, edge};
  AdjustPairThresholds(front, back, shadows, edges, false);  // a level the curve cannot map stays as it is

  m_DetectSlantAndSize->AllocateCarrierSheetSettings(kCarrierSheetRecords);
  // An 8-bit level: a setting or a mapped level above 255 is white.
  const uint32_t black = std::min(GetFilterValue("DetectSlant_CSBlackTh", 40), 255u);
  const auto blackOf = [&](CVyrImageRasterAndInformation& image) {
    if (image.GetProcessFlag(ProcessList_GRC) != VYR_PROCESS_DONE) return static_cast<uint8_t>(black);
    const ImageKeys keys = KeysOf(image);
    return static_cast<uint8_t>(
        std::min(ConvertThresholdByGamma(kScannerSource, keys.Side(), keys.Window(), black), 255u));
  };
  const uint8_t frontBlack = blackOf(front);
  const uint8_t backBlack = blackOf(back);
  const uint32_t extra[4] = {11000, 400, 400, 5000};
  if (!m_DetectSlantAndSize->SetCarrierSheetA4SizeMode(frontBlack, backBlack, extra) ||
      !m_DetectSlantAndSize->SetCarrierSheetLegalSizeMode(frontBlack, backBlack, extra)) {
    LogError("Cannot allocate carrier sheet setting.");
    return false;
  }
  m_DetectSlantAndSize->SetCarrierSheetEdgeThreshold(edges[0], edges[1]);
  m_DetectSlantAndSize->SetCarrierSheetShadowThreshold(shadows[0], shadows[1]);
  return m_DetectSlantAndSize->SetCarrierSheetMode(true);
}
