// One table row per type the template can hold; a lookup, no cost to speak
// of.
#include "ui/MessageBoxButtons.h"

namespace vyrui {

namespace {

constexpr MessageBoxButton kOk{kIdOk, "OK", false};
constexpr MessageBoxButton kCancel{kIdCancel, "Cancel", false};
constexpr MessageBoxButton kRetry{kIdRetry, "&Retry", false};
constexpr MessageBoxButton kYes{kIdYes, "&Yes", true};
constexpr MessageBoxButton kNo{kIdNo, "&No", true};

// For a one-button type `second` stays default, with id 0 and empty text, so readers must go by
// `count`.
struct TypeRow {
  uint32_t type;
  uint32_t count;
  MessageBoxButton first;
  MessageBoxButton second;
};

constexpr TypeRow kTypes[] = {
    {kTypeOk, 1, kOk, {}},
    {kTypeOkCancel, 2, kOk, kCancel},
    {kTypeYesNo, 2, kYes, kNo},
    {kTypeRetryCancel, 2, kRetry, kCancel},
};

}  // namespace

MessageBoxPlan PlanMessageBoxButtons(uint32_t style) {
  MessageBoxPlan plan;
  // Icon and default-button bits are masked off: 0x24 becomes 4, the Yes/No row.
  const uint32_t type = style & kMessageBoxTypeMask;
  for (const TypeRow& row : kTypes) {
    if (row.type != type) continue;
    plan.shown = true;
    plan.count = row.count;
    plan.buttons[0] = row.first;
    plan.buttons[1] = row.second;
    // Type 1 holds id 2 and keeps Close; type 4 holds ids 6 and 7 and does not.
    for (uint32_t i = 0; i < row.count; ++i) plan.keepsClose = plan.keepsClose || plan.buttons[i].id == kIdCancel;
    return plan;
  }
  // No row matched, as for type 3: the plan stays at shown false, count 0.
  return plan;
}

}  // namespace vyrui
