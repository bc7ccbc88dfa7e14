/*
 * Holds one process-wide function pointer, loaded once per notification so that the null test and
 * the call agree.
 */
#include "filterbase/VyrFilterErrorNotice.h"

#include <atomic>

namespace {

std::atomic<VyrFilterErrorNotifier> g_notifier{nullptr};

}  // namespace

void SetFilterErrorNotifier(VyrFilterErrorNotifier notifier) { g_notifier.store(notifier); }

void NotifyFilterError(int32_t code) {
  if (const VyrFilterErrorNotifier notifier = g_notifier.load()) notifier(code);
}
