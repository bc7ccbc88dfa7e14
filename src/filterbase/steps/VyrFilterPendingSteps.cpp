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

#undef VYR_PENDING_STEP
