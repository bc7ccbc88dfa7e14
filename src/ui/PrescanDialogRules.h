// The prescan dialog's decisions, apart from its windows: the order in
// which the user's answers are handed over, the value controls' ticks and
// bounds, the number typed into an edit, the scroll steps and the layout on
// resize. The Windows dialog (CPrescanDlg) applies what these answer; the
// tests check them on every build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pipeline/VyrPrescanController.h"

namespace vyrui {

// ---------------------------------------------------------------- answers
// What the user's buttons set in the dialog: each goes from 0 to 1 only.
struct PrescanAnswers {
  uint32_t bContinue = 0;
  uint32_t bStop = 0;
  uint32_t bSave = 0;
};

// One exchange: copies into the record the first answer that differs from
// it, stop before continue before save, so the next exchange hands over the
// next one. Answers 1 when an answer was copied or `valuesChanged`, else 0.
int32_t ExchangeAnswers(const PrescanAnswers& dialog, PRESCANDIALOGDATA& data, bool valuesChanged);

// ---------------------------------------------------------------- values
struct PrescanValueRange {
  int32_t max = 255;
  int32_t min = 1;
};

// A host range with its bounds the wrong way round is turned: true when it
// was (the caller logs it).
bool NormaliseRange(PrescanValueRange& range);
// Both bounds nonzero: the dialog shows the host's value in the controls.
inline bool ShowsValue(const PrescanValueRange& range) { return range.max != 0 && range.min != 0; }
// 0..0: the edit shows the text for "Auto".
inline bool IsAuto(const PrescanValueRange& range) { return range.max == 0 && range.min == 0; }

// The trackbar's tick marks and page size for a range: ticks every
// span / min(span, 10) from min while below max (a span under 10 gives one
// per value); an empty span has no ticks and page size 1.
struct TickPlan {
  std::vector<int32_t> ticks;
  int32_t pageSize = 1;
};
TickPlan PlanTicks(const PrescanValueRange& range);

// The number an edit holds: optional blanks, an optional sign and the
// digits up to the first other character (0 without digits), saturated at
// the 32-bit bounds.
int32_t ParseEditNumber(const std::string& text);

// What an edit's number does to its trackbar: inside the range it moves
// the trackbar there (unless it is there already); outside it the bound it
// passed is written back into the edit (whose change then moves the
// trackbar).
struct EditSync {
  enum Action { kNothing, kMoveTrackbar, kWriteEdit } action = kNothing;
  int32_t value = 0;
};
EditSync SyncTrackbarFromEdit(const std::string& text, const PrescanValueRange& range, int32_t trackbarPosition);

// ---------------------------------------------------------------- scrolling
// The scroll codes of the system (SB_LINEUP ... SB_ENDSCROLL).
enum ScrollCode : int32_t {
  kLineUp = 0,
  kLineDown = 1,
  kPageUp = 2,
  kPageDown = 3,
  kThumbPosition = 4,
  kThumbTrack = 5,
  kTop = 6,
  kBottom = 7,
  kEndScroll = 8,
};
struct ScrollBarState {
  int32_t min = 0;
  int32_t max = 0;
  uint32_t page = 0;
  int32_t position = 0;
};
// The new position for a scroll code: a line is a hundredth of the range
// (at least 1), a page the bar's page; the thumb codes take the message's
// 16-bit position. Not clamped: the system keeps the bar inside its range.
int32_t NewScrollPosition(int32_t code, uint16_t thumbPosition, const ScrollBarState& bar);

// ---------------------------------------------------------------- layout
struct LayoutRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool operator==(const LayoutRect&) const = default;
};
// The rectangles taken when the dialog opened (client coordinates but the
// first), and now.
struct LayoutStart {
  LayoutRect client;     // the client area
  LayoutRect pane;       // the image pane
  LayoutRect reference;  // the brightness label, or START once it is gone
};
struct LayoutPlan {
  LayoutRect pane;             // where the pane goes
  int32_t dx = 0;              // how far the right column moves
  int32_t referenceLeft = 0;   // children from this left edge on move by dx
};
// The right column keeps its distance from the client's right edge, the
// pane stretches up to it and down to the client's bottom less the
// initial margin.
LayoutPlan PlanLayout(const LayoutStart& start, const LayoutRect& client, const LayoutRect& reference);

}  // namespace vyrui
