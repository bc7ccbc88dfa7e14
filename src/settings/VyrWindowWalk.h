// The walk over the host's windows that every any-window and every-window
// question of the settings shares: DRIVER windows, front side first,
// windows in order, stopping at the first window that decides the answer.
#pragma once

#include <cstdint>

#include "settings/VyrSetting.h"

// True at the first window of either side for which `visit(side, window)`
// holds.
template <class Visit>
bool AnyDriverWindow(const CVyrSetting& settings, Visit visit) {
  for (uint32_t side : {uint32_t{CVyrSetting::FRONT}, uint32_t{CVyrSetting::BACK}}) {
    const uint32_t count = settings.GetWindowCount(CVyrSetting::DRIVER, side);
    for (uint32_t window = 0; window < count; ++window) {
      if (visit(side, window)) return true;
    }
  }
  return false;
}

// True at the first window of the side for which `asks(settings, side,
// window)` holds.
template <class Predicate>
bool AnyDriverWindowOfSide(const CVyrSetting& settings, uint32_t side, Predicate asks) {
  const uint32_t count = settings.GetWindowCount(CVyrSetting::DRIVER, side);
  for (uint32_t window = 0; window < count; ++window) {
    if (asks(settings, side, window)) return true;
  }
  return false;
}

// True when `asks` holds for every window of the side (a side without
// windows passes).
template <class Predicate>
bool EveryDriverWindowOfSide(const CVyrSetting& settings, uint32_t side, Predicate asks) {
  const uint32_t count = settings.GetWindowCount(CVyrSetting::DRIVER, side);
  for (uint32_t window = 0; window < count; ++window) {
    if (!asks(settings, side, window)) return false;
  }
  return true;
}
