// The Korrix scanner class: the one scanner class the library creates.
//
// It adds to the family layer (CVyrVSLumo) what is particular to this
// scanner family: the calibration results it keeps for every band filter of
// a scan, copies of the settings it sends around the background read, the
// adjustment cache, the buffered panel events and the extended-inquiry
// answer given to the host. Its replacements of the family's operations come
// with the parts that need them; until then every operation keeps the
// family's behaviour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "filterbase/VyrBackgroundAverage.h"
#include "foundation/blocks/VyrWindowData.h"
#include "foundation/buffers/VyrVectorBuffer.h"
#include "foundation/messages/VyrAutoPtr.h"
#include "foundation/results/VyrImageRasterAndInformation.h"
#include "korrix/AdjSensorInfo.h"
#include "scanner/VyrVSLumo.h"

class CVyrVSKorrix : public CVyrVSLumo {
 public:
  static constexpr uint32_t kSideCount = 2;
  static constexpr uint32_t kPanelEventBytes = 8;
  // The light-curve time stamp before any light curve was loaded.
  static constexpr uint32_t kNoLightCurve = 0xFFFFFFFFu;

  CVyrVSKorrix();
  ~CVyrVSKorrix() override;

 protected:
  // Declared in the order they are built (and destroyed the other way).
  CVyrImageRasterAndInformation m_BlackBackGroundData[kSideCount];  // dark background line per side
  CVyrImageRasterAndInformation m_WhiteBackGroundData[kSideCount];  // lit background line per side
  CVyrImageRasterAndInformation m_WhiteShadingData[kSideCount];
  CVyrImageRasterAndInformation m_BlackShadingData[kSideCount];
  VYRBACKGROUNDAVERAGE m_BackGroundAverage[kSideCount];  // zero until calibrated
  CVyrWindowData m_BackupWindowData[kSideCount];         // window 0 of SCANNER, kept around the background read
  CVyrDefineScanModeData m_BackupReadControlData[kSideCount];
  CVyrImageRasterAndInformation m_BackgroundImage[kSideCount];  // 8 bits per sample
  CVyrAutoPtr<CAdjSensorInfo> m_pAdjSensorInfo;                 // null until the first adjustment is saved
  bool m_bFlatbedInformationRead;
  uint32_t m_dwLightCurveTimeStamp;
  uint8_t m_PanelEvents[kPanelEventBytes];  // reported by the scanner, not yet taken
  std::recursive_mutex m_PanelEventsLock;
  bool m_bErrorInPreviousBatch;         // an error since the last successful adjustment
  rst::CVyrVectorBuffer m_InquiryData;  // the extended-inquiry answer given to the host
  CVyrWindowData m_AdjustOnelineWindowData[kSideCount];
};
