// The headless continue-scan box: it waits for its poll callback's first
// answer, one poll per 500 ms, and a box nobody can answer says No.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/LogCapture.h"
#include "ui/VyrContinueScanBoxFactory.h"
#include "ui/VyrHeadlessContinueScanBox.h"
#ifdef _WIN32
#include "ui/VsMsgBox.h"
#endif

namespace {

// The virtual time the box waited, and a scripted poll callback.
uint32_t g_waitedMs = 0;
// Given to the box as its wait function, this adds up the requested pauses without sleeping, so a
// run costs no real time. The total is global and outlives a test, which is why each test that
// makes a box sets it to 0 first.
void CountWait(uint32_t milliseconds) { g_waitedMs += milliseconds; }

// Handed to Run as the context pointer of Poll, so it must outlive the run.
struct Script {
  std::vector<int32_t> answers;  // one per poll; 0 after the last
  size_t polls = 0;
  uint32_t waitedAtFirstPoll = 0;
  static int32_t Poll(void* context) {
    auto* self = static_cast<Script*>(context);
    // Stored on the first call only, while polls is still 0; the increment below must come after
    // it.
    if (self->polls == 0) self->waitedAtFirstPoll = g_waitedMs;
    const size_t index = self->polls++;
    // With {0, 0, 6} the third call has index 2 and answers 6. Past the end the answer is 0, which
    // keeps the box waiting, so a script needs a nonzero entry for Run to return.
    return index < self->answers.size() ? self->answers[index] : 0;
  }
};

struct BoxCase {
  const char* name;
  std::vector<int32_t> answers;
  int32_t expected;
  uint32_t polls;
};

class HeadlessBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(HeadlessBox, AnswersThePollCallbacksFirstNonzeroAnswerAfterItsPolls) {
  const BoxCase& row = GetParam();
  g_waitedMs = 0;
  Script script{row.answers};
  CVyrHeadlessContinueScanBox box(CountWait);
  const int32_t answer = box.Run(
      "body", "caption", CVyrContinueScanBox::kStyleYesNo | CVyrContinueScanBox::kStyleTopmost, Script::Poll, &script);
  EXPECT_EQ(answer, row.expected);
  EXPECT_EQ(box.PollCount(), row.polls);
  EXPECT_EQ(script.polls, row.polls);
  // For {0, 0, 6} that is 3 polls and 1500 ms.
  EXPECT_EQ(g_waitedMs, 500u * row.polls) << "one 500 ms pause before every poll";
  // The total alone would not show the order: a box that polled first and paused afterwards could
  // reach the same sum, but would leave 0 here.
  EXPECT_EQ(script.waitedAtFirstPoll, 500u) << "the first poll comes one interval after the box opened";
}

// The last number is the position of the first nonzero answer. In the last row 2 is neither the 6
// of Yes nor the 7 of No, and it is still returned unchanged.
INSTANTIATE_TEST_SUITE_P(Answers, HeadlessBox,
                         ::testing::Values(BoxCase{"YesAtOnce", {6}, 6, 1}, BoxCase{"NoAtOnce", {7}, 7, 1},
                                           BoxCase{"YesAfterTwoSilentPolls", {0, 0, 6}, 6, 3},
                                           BoxCase{"NoAfterFiveSilentPolls", {0, 0, 0, 0, 0, 7}, 7, 6},
                                           BoxCase{"AnyNonzeroAnswerCloses", {0, 2}, 2, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HeadlessBoxWithoutCallback, AnswersNoAtOnceWithoutWaiting) {
  g_waitedMs = 0;
  CVyrHeadlessContinueScanBox box(CountWait);
  EXPECT_EQ(box.Run("body", "caption", CVyrContinueScanBox::kStyleYesNo, nullptr, nullptr),
            CVyrContinueScanBox::kAnswerNo);
  EXPECT_EQ(g_waitedMs, 0u);
  EXPECT_EQ(box.PollCount(), 0u);
}

TEST(HeadlessBoxLog, TellsTheCaptionTheTextAndTheAnswer) {
  g_waitedMs = 0;
  vyrtest::LogCapture log;
  Script script{{7}};
  CVyrHeadlessContinueScanBox box(CountWait);
  // The style is logged as eight hex digits with an h, and the line breaks of the text are kept as
  // they are.
  box.Run("Paper jammed\r\n\r\nGo on?", "Title", 0x40004, Script::Poll, &script);
  EXPECT_TRUE(log.Contains("CVsMsgBox, caption=\"Title\", style=00040004h, text=\"Paper jammed\r\n\r\nGo on?\""));
  EXPECT_TRUE(log.Contains("CVsMsgBox, answered 7"));
}

// The dialog where the library has windows, the headless box elsewhere.
TEST(ContinueScanBoxFactory, MakesTheDialogOnWindowsAndTheHeadlessBoxElsewhere) {
  const vyrapi::DRIVERINFORMATION host{};
  std::unique_ptr<CVyrContinueScanBox> box(CreateContinueScanBox(host));
  ASSERT_NE(box, nullptr);
#ifdef _WIN32
  EXPECT_NE(dynamic_cast<CVsMsgBox*>(box.get()), nullptr);
  EXPECT_EQ(dynamic_cast<CVyrHeadlessContinueScanBox*>(box.get()), nullptr);
#else
  EXPECT_NE(dynamic_cast<CVyrHeadlessContinueScanBox*>(box.get()), nullptr);
#endif
}

}  // namespace
