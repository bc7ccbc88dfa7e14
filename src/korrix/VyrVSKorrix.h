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
#include "korrix/VyrVSKorrixFactories.h"
#include "scanner/VyrVSLumo.h"

class CVyrVSKorrix : public CVyrVSLumo {
 public:
  static constexpr uint32_t kSideCount = 2;
  static constexpr uint32_t kPanelEventBytes = 8;
  // The light-curve time stamp before any light curve was loaded.
  static constexpr uint32_t kNoLightCurve = 0xFFFFFFFFu;

  CVyrVSKorrix();
  ~CVyrVSKorrix() override;

  // ---- filter factories (VyrVSKorrixFactories.cpp) ----
  // Each makes a new object that the caller owns, or answers null. The
  // scanner thread asks them for the filters of a batch.
  // The band filter of a scan, with the calibration's shading lines (or
  // those of the developer's files under "ShadingFromFile"), the background
  // averages and, with warp correction, the background images.
  virtual CVyrKorrixFilter* CreateFilterObject();
  // A plain band filter, for the output stage.
  virtual CVyrKorrixFilter* CreateDriverFilterObject();
  // The preprocess and page filters, with the background averages.
  virtual CVyrPreprocFilter* CreatePreprocFilterObject();
  virtual CVyrEditPageFilter* CreatePageFilterObject();
  // The page filter of a prescan; null while the resampling filter is not
  // built.
  virtual CVyrEditPageFilter* CreateResamplingFilterObject();

  // ---- the output stage (VyrVSKorrixStage.cpp) ----
  // Deletes the output stage and makes a CVyrKorrixDriverProcess on the
  // page-to-output queue, owning a new band filter (CreateDriverFilterObject)
  // and pointed at the shared error word. -4996 when no band filter can be
  // made (the old stage kept), -4997 when the stage cannot be made (no stage
  // then).
  int32_t ReplaceDriverProcess() override;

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

 private:
  // 1 when the scanner is told one window id, else 2.
  uint32_t GetScanSideCount() const;
  void CopyBackGroundAverages(CVyrFilter& filter) const;
  // Loads a side's black or white line from a file the user picks and
  // hands it to the filter; false only when the filter refuses it.
  bool LoadShadingFile(CVyrKorrixFilter& filter, uint32_t side, bool white);
  // The most samples a shading line can hold: one colour line of the
  // widest scan the scanner reads.
  uint32_t GetMaxShadingSamples() const;
};
