// Steps whose operations come with later parts of the band filter
// framework. Until a step lands here for real, its entry asks the step's
// state, logs why it did not run and leaves the page and its states as
// they are, so a page still travels through the whole list: a step the
// settings want logs an error line that it is not available. Each step
// moves out of this file when it is built.
#include "filterbase/VyrFilter.h"
#include "foundation/log/LogFile.h"

bool CVyrFilter::RunPendingStep(CVyrImageRasterAndInformation& image, int id, const char* owner, const char* step) {
  // The gamma query leaves its entry to its callers; every other query
  // tests it itself.
  const int32_t state = image.GetProcessFlag(id) == VYR_PROCESS_DONE ? FILTERSTATE_DONE : GetFilterStateOf(id, image);
  if (state == FILTERSTATE_NOTYET) LogError("%s::%s is not available", owner, step);
  CLogFile::Printf("%s::%s exit (state=%s)", owner, step,
                   GetFilterStateName(state == FILTERSTATE_DONE ? FILTERSTATE_DONE : FILTERSTATE_NOTSELECTED));
  return true;
}

#define VYR_PENDING_STEP(Step, Id)                                                                      \
  bool CVyrFilter::Step(CVyrImageRasterAndInformation& image, uint32_t, uint32_t, uint32_t, uint32_t) { \
    return RunPendingStep(image, Id, "CVyrFilter", #Step);                                              \
  }

VYR_PENDING_STEP(DeskewAndAutoSizeCut, ProcessList_DeskewAndAutoSizeCut)

#undef VYR_PENDING_STEP

// A folio pair that is not joined would lose its back half, so the folio
// walk stops here instead of going on.
bool CVyrFilter::Folio(CVyrImageRasterAndInformation& left, CVyrImageRasterAndInformation&, uint32_t) {
  CLogFile::Printf("CVyrFilter::Folio start");
  const int32_t state = GetFilterState_Folio(left);
  if (state == FILTERSTATE_NOTYET) {
    LogError("CVyrFilter::Folio is not available");
    return false;
  }
  CLogFile::Printf("CVyrFilter::Folio exit (state=%s)", GetFilterStateName(state));
  return true;
}
