/*
 * Turns two band steps into successful no-ops and inherits the rest from CVyrKorrixFilter.
 */
#include "filters/VyrKorrixFilterForResampling.h"

CVyrKorrixFilterForResampling::CVyrKorrixFilterForResampling(CVyrSetting* setting) : CVyrKorrixFilter(setting) {}

CVyrKorrixFilterForResampling::~CVyrKorrixFilterForResampling() = default;

bool CVyrKorrixFilterForResampling::GRC(CVyrImageRasterAndInformation&, uint32_t, uint32_t, uint32_t, uint32_t) {
  // ProcessList_GRC is not marked done here; AdjustPairThresholds skips sides without that mark.
  return true;
}

bool CVyrKorrixFilterForResampling::Edge(CVyrImageRasterAndInformation&, uint32_t, uint32_t, uint32_t, uint32_t) {
  return true;
}
