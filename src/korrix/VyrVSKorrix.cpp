/*
 * Builds the scanner object in its uncalibrated state: zero averages, no light curve, no pending
 * panel events, no earlier error.
 */
#include "korrix/VyrVSKorrix.h"

CVyrVSKorrix::CVyrVSKorrix() : CVyrVSKorrix(VyrScanThreadParts{}) {}

CVyrVSKorrix::CVyrVSKorrix(const VyrScanThreadParts& parts)
    : CVyrVSLumoScan(parts),
      m_BackGroundAverage{},
      m_bFlatbedInformationRead(false),
      m_dwLightCurveTimeStamp(kNoLightCurve),
      m_PanelEvents{},
      m_bErrorInPreviousBatch(false) {}

CVyrVSKorrix::~CVyrVSKorrix() = default;
