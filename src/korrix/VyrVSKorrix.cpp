#include "korrix/VyrVSKorrix.h"

CVyrVSKorrix::CVyrVSKorrix()
    : m_BackGroundAverage{},
      m_bFlatbedInformationRead(false),
      m_dwLightCurveTimeStamp(kNoLightCurve),
      m_PanelEvents{},
      m_bErrorInPreviousBatch(false) {}

CVyrVSKorrix::~CVyrVSKorrix() = default;
