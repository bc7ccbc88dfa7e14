// The prescan dialog's decisions without its windows.
#include "ui/PrescanDialogRules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace vyrui;

// The progress is kept in data: an answer already set there is passed over, so repeating the call
// with the same buttons hands out the next one. The return value is 1 when there is something to
// tell the host, and a changed value counts even when no answer is new.
TEST(PrescanAnswers, StopGoesBeforeContinueBeforeSaveOnePerExchange) {
  PRESCANDIALOGDATA data{};
  const PrescanAnswers pressed{1, 1, 1};
  EXPECT_EQ(ExchangeAnswers(pressed, data, false), 1);
  EXPECT_EQ(data.bCancel, 1u);
  EXPECT_EQ(data.bContinue, 0u);
  EXPECT_EQ(ExchangeAnswers(pressed, data, false), 1);
  EXPECT_EQ(data.bContinue, 1u);
  EXPECT_EQ(data.bSave, 0u);
  EXPECT_EQ(ExchangeAnswers(pressed, data, false), 1);
  EXPECT_EQ(data.bSave, 1u);
  EXPECT_EQ(ExchangeAnswers(pressed, data, false), 0) << "nothing new";
  EXPECT_EQ(ExchangeAnswers(pressed, data, true), 1) << "a changed value alone";
}

// The first field, continue, is 0 here, so the save follows the stop directly at the second
// exchange.
TEST(PrescanAnswers, StopAndSaveReportTheStopFirst) {
  PRESCANDIALOGDATA data{};
  const PrescanAnswers pressed{0, 1, 1};
  ExchangeAnswers(pressed, data, false);
  EXPECT_EQ(data.bCancel, 1u);
  EXPECT_EQ(data.bSave, 0u);
  ExchangeAnswers(pressed, data, false);
  EXPECT_EQ(data.bSave, 1u);
}

struct TickCase {
  const char* name;
  // Initialised with the upper bound first: {255, 1} is 1 to 255.
  PrescanValueRange range;
  std::vector<int32_t> ticks;
  int32_t pageSize;
};

class Ticks : public ::testing::TestWithParam<TickCase> {};

// The page size is checked along with the ticks since both come from the same spacing.
TEST_P(Ticks, FollowTheSpacingOfTheSpan) {
  const TickPlan plan = PlanTicks(GetParam().range);
  EXPECT_EQ(plan.ticks, GetParam().ticks);
  EXPECT_EQ(plan.pageSize, GetParam().pageSize);
}

// A tick stands at each tenth of the span, worked out from the lower bound and cut to a whole
// number. For 1 to 255 the step is 25.4: 26.4 gives 26, 51.8 gives 51, 77.2 gives 77. Adding a
// rounded 25 each time would drift to 76. The upper bound gets no tick, and the page size is never
// below 1 in these rows, even for an empty span.
INSTANTIATE_TEST_SUITE_P(
    Ranges, Ticks,
    ::testing::Values(TickCase{"Default", {255, 1}, {1, 26, 51, 77, 102, 128, 153, 178, 204, 229}, 25},
                      TickCase{"SmallSpanOnePerValue", {5, 1}, {1, 2, 3, 4}, 1},
                      TickCase{"Negative", {100, -100}, {-100, -80, -60, -40, -20, 0, 20, 40, 60, 80}, 20},
                      TickCase{"AutoHasNone", {0, 0}, {}, 1},
                      TickCase{"EmptySpanHasNone", {7, 7}, {}, 1}),
    [](const ::testing::TestParamInfo<TickCase>& info) { return std::string(info.param.name); });

// {10, 200} has its upper bound below its lower one. The first call swaps them and returns true,
// the second finds them in order and returns false. Equal bounds do not count as reversed.
TEST(PrescanValues, AReversedHostRangeIsTurnedAndTold) {
  PrescanValueRange range{10, 200};
  EXPECT_TRUE(NormaliseRange(range));
  EXPECT_EQ(range.min, 10);
  EXPECT_EQ(range.max, 200);
  EXPECT_FALSE(NormaliseRange(range));
  PrescanValueRange same{0, 0};
  EXPECT_FALSE(NormaliseRange(same));
  EXPECT_TRUE(IsAuto(same));
  // This range has a real span and still shows no value, so a difference between the bounds is not
  // enough to decide it.
  EXPECT_FALSE(ShowsValue(PrescanValueRange{255, 0}));
}

struct EditCase {
  const char* text;
  EditSync::Action action;
  int32_t value;
};

class EditNumbers : public ::testing::TestWithParam<EditCase> {};

// The trackbar stands at 128 in a range of 1 to 255. A number inside the range moves it, its own
// position asks for nothing, and a number outside leads to the nearer bound being written into the
// edit field.
TEST_P(EditNumbers, MoveTheTrackbarOrWriteTheBoundBack) {
  const EditCase& c = GetParam();
  const EditSync sync = SyncTrackbarFromEdit(c.text, PrescanValueRange{255, 1}, 128);
  EXPECT_EQ(sync.action, c.action) << c.text;
  // With kNothing the value has no meaning, and the 0 in the table is only a filler.
  if (c.action != EditSync::kNothing) {
    EXPECT_EQ(sync.value, c.value) << c.text;
  }
}

// Text without a number reads as 0, which is below the lower bound, so "Auto" and an empty field
// both write 1. Reading skips leading blanks and stops at the first character that is no digit,
// hence 42 from "  42x".
INSTANTIATE_TEST_SUITE_P(Texts, EditNumbers,
                         ::testing::Values(EditCase{"300", EditSync::kWriteEdit, 255},
                                           EditCase{"0", EditSync::kWriteEdit, 1},
                                           EditCase{"-5", EditSync::kWriteEdit, 1},
                                           EditCase{"200", EditSync::kMoveTrackbar, 200},
                                           EditCase{"128", EditSync::kNothing, 0},
                                           EditCase{"  42x", EditSync::kMoveTrackbar, 42},
                                           EditCase{"Auto", EditSync::kWriteEdit, 1},
                                           EditCase{"", EditSync::kWriteEdit, 1},
                                           EditCase{"99999999999999", EditSync::kWriteEdit, 255},
                                           EditCase{"-99999999999999", EditSync::kWriteEdit, 1}));

// Saturating matters for the range check that follows: a number that wrapped round could land
// inside the range or at the wrong bound.
TEST(PrescanValues, EditNumbersSaturateAtTheirBounds) {
  EXPECT_EQ(ParseEditNumber("2147483647"), 2147483647);
  EXPECT_EQ(ParseEditNumber("2147483648"), 2147483647);
  // Written as a subtraction because 2147483648 does not fit an int, so the negative literal would
  // have a wider type.
  EXPECT_EQ(ParseEditNumber("-2147483648"), -2147483647 - 1);
  EXPECT_EQ(ParseEditNumber("-99999999999999999999"), -2147483647 - 1);
  EXPECT_EQ(ParseEditNumber("+17"), 17);
  EXPECT_EQ(ParseEditNumber("x1"), 0);
}

// The record is lower bound, upper bound, page and current position; the second argument counts
// only for the two thumb codes. A range of 99 gives a step of 0, raised to 1, so 5 becomes 6; a
// range of 1000 steps by 10.
TEST(PrescanScrolling, ALineIsAHundredthOfTheRangeAtLeastOne) {
  EXPECT_EQ(NewScrollPosition(kLineDown, 0, {0, 99, 10, 5}), 6);
  EXPECT_EQ(NewScrollPosition(kLineDown, 0, {0, 1000, 10, 5}), 15);
  EXPECT_EQ(NewScrollPosition(kLineUp, 0, {0, 1000, 10, 5}), -5) << "not clamped";
  EXPECT_EQ(NewScrollPosition(kPageDown, 0, {0, 1000, 70, 5}), 75);
  EXPECT_EQ(NewScrollPosition(kPageUp, 0, {0, 1000, 70, 100}), 30);
  EXPECT_EQ(NewScrollPosition(kThumbTrack, 321, {0, 1000, 70, 100}), 321);
  // Even a thumb position far past the upper bound comes back unchanged, so keeping it in range is
  // left to the caller.
  EXPECT_EQ(NewScrollPosition(kThumbPosition, 65535, {0, 1000, 70, 100}), 65535);
  EXPECT_EQ(NewScrollPosition(kTop, 0, {3, 1000, 70, 100}), 3);
  EXPECT_EQ(NewScrollPosition(kBottom, 0, {3, 1000, 70, 100}), 1000);
  EXPECT_EQ(NewScrollPosition(kEndScroll, 0, {3, 1000, 70, 100}), 100);
}

// The shift is measured from where the column is now, the pane from the starting layout. Repeated
// sizing therefore adds up no error.
TEST(PrescanLayout, TheRightColumnFollowsTheEdgeAndThePaneStretches) {
  const LayoutStart start{{0, 0, 600, 400}, {10, 40, 300, 390}, {320, 40, 590, 60}};
  // Wider by 100 and taller by 50; the column has not moved yet.
  const LayoutPlan plan = PlanLayout(start, {0, 0, 700, 450}, {320, 40, 590, 60});
  // The column belongs at 320 + (700 - 600) = 420 and stands at 320.
  EXPECT_EQ(plan.dx, 100);
  EXPECT_EQ(plan.referenceLeft, 320);
  EXPECT_EQ(plan.pane, (LayoutRect{10, 40, 400, 440}));
  // Back to the first size after the move: the column comes back.
  const LayoutPlan back = PlanLayout(start, {0, 0, 600, 400}, {420, 40, 690, 60});
  // The column belongs at 320 again but stands at 420, so it moves by -100.
  EXPECT_EQ(back.dx, -100);
  EXPECT_EQ(back.pane, (LayoutRect{10, 40, 300, 390}));
}

}  // namespace
