/*
 * Gives filter states and page sides a fixed literal name, whatever the number passed in.
 */
#include "filterbase/ProcessList.h"

const char* GetFilterStateName(int32_t state) {
  switch (state) {
    case FILTERSTATE_DONE:
      return "DONE";
    case FILTERSTATE_NOTYET:
      return "NOTYET";
    default:
      return "NOTSELECTED";
  }
}

const char* GetSideName(uint32_t side) { return side == 0 ? "Front" : "Back"; }
