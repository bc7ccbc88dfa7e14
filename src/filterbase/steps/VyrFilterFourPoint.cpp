// The four-point detection step: asks its state and hands the image to the
// scanner family's slant and corner detection (the hook
// DetectSlandAnd4Points), marking the step done when it succeeds.
#include "filterbase/VyrFilter.h"
#include "foundation/log/LogFile.h"

bool CVyrFilter::FourPointDetection(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                                    uint32_t driverSource, uint32_t side) {
  CLogFile::Printf("CVyrFilter::FourPointDetection start");
  const int32_t state = GetFilterState_FourPointDetection(image);
  if (state != FILTERSTATE_NOTYET) {
    CLogFile::Printf("CVyrFilter::FourPointDetection exit (state=%s)", GetFilterStateName(state));
    return true;
  }
  if (!DetectSlandAnd4Points(image, imageStatus, scannerSource, driverSource, side)) {
    LogError("CVyrFilter::FourPointDetection, DetectSlandAnd4Points failed");
    return false;
  }
  image.SetProcessFlag(ProcessList_FourPointDetection, VYR_PROCESS_DONE);
  CLogFile::Printf("CVyrFilter::FourPointDetection end");
  return true;
}

bool CVyrFilter::DetectSlandAnd4Points(CVyrImageRasterAndInformation&, uint32_t, uint32_t, uint32_t, uint32_t) {
  return true;
}
