// The last step of every step list: the page is made deliverable (1-bit
// data in pixel flavour 0, no line padding).
#include "filterbase/VyrFilter.h"
#include "foundation/log/LogFile.h"

bool CVyrFilter::End(CVyrImageRasterAndInformation& image, uint32_t, uint32_t, uint32_t, uint32_t) {
  CLogFile::Printf("CVyrFilter::End start");
  if (image.GetProcessFlag(ProcessList_End) == VYR_PROCESS_DONE) {
    CLogFile::Printf("CVyrFilter::GetFilterState_End, DONE");
    CLogFile::Printf("CVyrFilter::End exit (state=%s)", "DONE");
    return true;
  }
  CLogFile::Printf("CVyrFilter::GetFilterState_End, NOTYET");
  CLogFile::Printf("CVyrFilter::End, Do MakeProperImage");
  if (!image.MakeProperImage(0)) {
    LogError("CVyrFilter::End, image.MakeProperImage() is failed");
    return false;
  }
  image.SetProcessFlag(ProcessList_End, VYR_PROCESS_DONE);
  CLogFile::Printf("CVyrFilter::End end");
  return true;
}
