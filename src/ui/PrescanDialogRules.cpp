/*
 * Works out a dialog's answers, value ranges, scroll positions and layout as plain functions that
 * keep no state between calls. A range should pass through NormaliseRange before PlanTicks or
 * SyncTrackbarFromEdit, which both expect min not above max. SyncTrackbarFromEdit reads its text
 * through ParseEditNumber.
 */
#include "ui/PrescanDialogRules.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <utility>

namespace vyrui {

int32_t ExchangeAnswers(const PrescanAnswers& dialog, PRESCANDIALOGDATA& data, bool valuesChanged) {
  const std::pair<uint32_t, uint32_t*> order[] = {
      {dialog.bStop, &data.bCancel}, {dialog.bContinue, &data.bContinue}, {dialog.bSave, &data.bSave}};
  // With stop and save both set, the first call copies stop, the second save, and the third
  // answers by valuesChanged alone.
  for (const auto& [answer, field] : order) {
    if (answer != *field) {
      *field = answer;
      return 1;
    }
  }
  return valuesChanged ? 1 : 0;
}

bool NormaliseRange(PrescanValueRange& range) {
  if (range.max >= range.min) return false;
  std::swap(range.max, range.min);
  return true;
}

TickPlan PlanTicks(const PrescanValueRange& range) {
  TickPlan plan;
  // Widened first, as the difference of two 32-bit bounds can overflow 32 bits.
  const int64_t span = static_cast<int64_t>(range.max) - range.min;
  if (span <= 0) return plan;
  // For 1..255 the spacing is 254 / 10 = 25.4, giving ticks 1, 26, 51 up to 229 and page size 25.
  // It is never below 1, so the loop ends.
  const double spacing = static_cast<double>(span) / static_cast<double>(std::min<int64_t>(span, 10));
  for (int64_t k = 0;; ++k) {
    const int64_t tick = static_cast<int64_t>(range.min + k * spacing);
    if (tick >= range.max) break;
    plan.ticks.push_back(static_cast<int32_t>(tick));
  }
  plan.pageSize = static_cast<int32_t>(spacing);
  return plan;
}

int32_t ParseEditNumber(const std::string& text) {
  size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  int64_t value = 0;
  // The cap is 2^31, one above the largest int32_t, so that the smallest one can still be reached
  // after negation. It also keeps value * 10 within 64 bits however many digits follow.
  constexpr int64_t kLimit = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
  for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
    value = std::min(value * 10 + (text[at] - '0'), kLimit);
  }
  if (negative) return static_cast<int32_t>(-value);
  return static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

EditSync SyncTrackbarFromEdit(const std::string& text, const PrescanValueRange& range, int32_t trackbarPosition) {
  const int32_t value = ParseEditNumber(text);
  // Empty text parses as 0, so with a range of 1..255 it writes 1 back.
  if (value < range.min) return {EditSync::kWriteEdit, range.min};
  if (value > range.max) return {EditSync::kWriteEdit, range.max};
  if (value == trackbarPosition) return {};
  return {EditSync::kMoveTrackbar, value};
}

int32_t NewScrollPosition(int32_t code, uint16_t thumbPosition, const ScrollBarState& bar) {
  // A range of 1000 steps by 10; one under 100 would divide to 0 and is raised to 1.
  const int32_t line = std::max<int32_t>((bar.max - bar.min) / 100, 1);
  const int32_t page = static_cast<int32_t>(bar.page);
  switch (code) {
    case kLineUp:
      return bar.position - line;
    case kLineDown:
      return bar.position + line;
    case kPageUp:
      return bar.position - page;
    case kPageDown:
      return bar.position + page;
    case kThumbPosition:
    case kThumbTrack:
      return thumbPosition;
    case kTop:
      return bar.min;
    case kBottom:
      return bar.max;
    default:
      return bar.position;
  }
}

LayoutPlan PlanLayout(const LayoutStart& start, const LayoutRect& client, const LayoutRect& reference) {
  LayoutPlan plan;
  // Targets come from the opening layout, so repeated resizes do not drift, while dx is measured
  // from the current position. If the client's right edge goes from 600 to 700, a reference opened
  // at 450 belongs at 550: dx is 100, then 0 once moved.
  const int32_t newReferenceLeft = start.reference.left - start.client.right + client.right;
  plan.dx = newReferenceLeft - reference.left;
  plan.referenceLeft = reference.left;
  plan.pane.left = start.pane.left;
  plan.pane.top = start.pane.top;
  plan.pane.right = newReferenceLeft - (start.reference.left - start.pane.right);
  plan.pane.bottom = start.pane.bottom - start.client.bottom + client.bottom;
  return plan;
}

}  // namespace vyrui
