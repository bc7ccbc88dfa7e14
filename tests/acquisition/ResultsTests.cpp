// The detection results and the readiness test after a page, on the
// virtual clock: how often they are read, how far apart, and what goes on
// when the scanner never decides.
#include <gmock/gmock.h>

#include "acquisition/AcquisitionTestSupport.h"

namespace acqtest {
namespace {

// The commands are compared by their first bytes only. These three reads share 28 00 80, so the
// list must run to the sixth byte, which tells them apart: 00, 01 or 04.
const Bytes kAutoSizeRead = {0x28, 0x00, 0x80, 0x00, 0x00, 0x00};
const Bytes kMarginRead = {0x28, 0x00, 0x80, 0x00, 0x00, 0x01};
const Bytes kPaperSizeRead = {0x28, 0x00, 0x80, 0x00, 0x00, 0x04};
// All ten bytes are given, so bytes 6 to 8, the transfer length 00 00 02, must match too for a
// read to be counted.
const Bytes kReadinessRead = {0x28, 0x00, 0xA1, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00};
const Bytes kPanelRead = {0x28, 0x00, 0x84};

class ResultsTest : public ScanFixture {
 protected:
  // A test changes these before RunOneSheet, which is where they reach the scan.
  ScanSettings settings;

  void SetUp() override {
    ScanFixture::SetUp();
    settings.composition = CVyrWindowData::kCompositionGray;
    // With a maximum of one the batch ends after its sheet. With 0 it would go on to the empty
    // feeder, and that error would show up in Errors().
    settings.maxDocuments = 1;
  }
  void RunOneSheet(const ScannerSimulator::Sheet& sheet) {
    ApplyScanSettings(*scan, settings);
    scanner.AddSheet(sheet);
    RunBatch();
  }
  // Ten gray lines of 2480 bytes, small enough that the image takes little part in these tests.
  static ScannerSimulator::Sheet Sheet() { return ScannerSimulator::GeneratedSheet(2480 * 10); }
  // Gives the virtual time of each matching command in log order. The size test comes first
  // because std::equal would otherwise read past the end of a command shorter than the prefix.
  std::vector<uint32_t> TicksOf(const Bytes& prefix) const {
    std::vector<uint32_t> ticks;
    for (const scansim::Command& command : scanner.Log())
      if (command.cdb.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), command.cdb.begin()))
        ticks.push_back(command.tick);
    return ticks;
  }
  // The first message with the tag wins. If there is none, the test is marked failed but goes on
  // with an empty Seen, so later comparisons fail too and nothing is dereferenced.
  Seen ResultOf(uint32_t tag) {
    for (const Seen& seen : scan->Recorded())
      if (seen.type == VYR_MSG_TAG_POINTER && seen.tag == tag) return seen;
    ADD_FAILURE() << "no result of tag " << tag;
    return {};
  }
  // Each error becomes text of sense key, code and qualifier, such as 3/81h/01h, in the order of
  // arrival.
  std::vector<std::string> Errors() {
    std::vector<std::string> errors;
    for (const Seen& seen : scan->Recorded())
      if (seen.type == VYR_MSG_ERROR) errors.push_back(SenseText(seen.sense));
    return errors;
  }
  int Count(uint32_t type) {
    int count = 0;
    for (const Seen& seen : scan->Recorded()) count += seen.type == type ? 1 : 0;
    return count;
  }
};

TEST_F(ResultsTest, ANeverDecidedAutoSizeIsReadElevenTimesHalfASecondApart) {
  settings.autoSize = true;
  ScannerSimulator::Sheet sheet = Sheet();
  // Here -1 means the scanner never decides, so the driver's own limit has to stop the reading.
  sheet.autoSize.undecidedReads = -1;
  RunOneSheet(sheet);
  const std::vector<uint32_t> ticks = TicksOf(kAutoSizeRead);
  ASSERT_EQ(ticks.size(), 11u);
  // Eleven reads have ten gaps, so the driver gives up 10 x 500 = 5000 ms after the first one.
  for (size_t i = 1; i < ticks.size(); ++i) EXPECT_EQ(ticks[i] - ticks[i - 1], 500u) << i;
  EXPECT_EQ(ResultOf(VYR_AUTO_SIZE_RESULT).result, Bytes(16, 0xFF));
  // The page still ends normally.
  EXPECT_EQ(Count(VYR_MSG_IMAGEINFO_END), 1);
}

TEST_F(ResultsTest, AnAutoSizeDecidedOnTheThirdReadStopsThere) {
  settings.autoSize = true;
  ScannerSimulator::Sheet sheet = Sheet();
  // Two undecided answers and then the real one make three reads.
  sheet.autoSize.undecidedReads = 2;
  sheet.autoSize.answer = BigEndian32({10, 20, 9000, 12000});
  RunOneSheet(sheet);
  EXPECT_EQ(TicksOf(kAutoSizeRead).size(), 3u);
  EXPECT_EQ(ResultOf(VYR_AUTO_SIZE_RESULT).result, BigEndian32({10, 20, 9000, 12000}));
}

TEST_F(ResultsTest, AnUndecidedPaperLengthArrivesAsTheLargestLength) {
  settings.autoSize = true;
  ScannerSimulator::Sheet sheet = Sheet();
  sheet.paperSize.undecidedReads = -1;
  RunOneSheet(sheet);
  const Bytes result = ResultOf(VYR_DETECT_PAPER_SIZE_RESULT).result;
  ASSERT_EQ(result.size(), 16u);
  // Only the last four of the 16 bytes are compared. 7FFFFFFF is the largest signed 32-bit value,
  // so the length stays positive where FFFFFFFF would read as -1.
  EXPECT_EQ(Bytes(result.begin() + 12, result.end()), BigEndian32({0x7FFFFFFF}));
}

TEST_F(ResultsTest, MarginsAreReadOnceEvenWhenUndecided) {
  ScannerSimulator::Sheet sheet = Sheet();
  // The same setting that costs the auto size eleven reads costs the margins one, because they are
  // not retried.
  sheet.margins.undecidedReads = -1;
  RunOneSheet(sheet);
  EXPECT_EQ(TicksOf(kMarginRead).size(), 1u);
  EXPECT_EQ(ResultOf(VYR_MARGIN_RESULT).result.size(), 16u);
}

TEST_F(ResultsTest, WithoutAutoSizeNeitherSizeIsRead) {
  RunOneSheet(Sheet());
  EXPECT_EQ(CountCommands(kAutoSizeRead), 0);
  EXPECT_EQ(CountCommands(kPaperSizeRead), 0);
  // The margins do not depend on the auto size setting.
  EXPECT_EQ(CountCommands(kMarginRead), 1);
}

// ---------------------------------------------------------------- readiness

TEST_F(ResultsTest, TheReadinessPollSleepsBetweenItsReads) {
  ScannerSimulator::Sheet sheet = Sheet();
  // Five answers of not ready and a sixth of ready give the six reads below.
  sheet.readyAfterPolls = 5;
  RunOneSheet(sheet);
  const std::vector<uint32_t> ticks = TicksOf(kReadinessRead);
  ASSERT_EQ(ticks.size(), 6u);
  for (size_t i = 1; i < ticks.size(); ++i) EXPECT_GE(ticks[i] - ticks[i - 1], 100u) << i;
  EXPECT_EQ(Count(VYR_MSG_IMAGEINFO_END), 1);
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(ResultsTest, ATimeOutAfterAShortReadIsADoubleFeedAndLeavesThePageOpen) {
  ScannerSimulator::Sheet sheet = Sheet();
  sheet.readyAfterPolls = -1;
  const uint32_t start = VirtualClock::Tick();
  RunOneSheet(sheet);
  const std::vector<uint32_t> ticks = TicksOf(kReadinessRead);
  // Calling front() or back() on an empty vector is undefined, so the test must stop here if
  // nothing was read.
  ASSERT_FALSE(ticks.empty());
  // 120 s at one READ per 100 ms.
  EXPECT_GE(ticks.back() - ticks.front(), 119900u);
  // Reads at 0, 100 and so on to 120000 ms are 1201, which leaves room for one more.
  EXPECT_LE(ticks.size(), 1202u);
  EXPECT_GE(VirtualClock::Tick() - start, 120000u);
  EXPECT_EQ(Errors(), std::vector<std::string>{"3/81h/01h"});
  // The missing end message is what leaves the page open, yet the batch still closes with its last
  // message.
  EXPECT_EQ(Count(VYR_MSG_IMAGEINFO_END), 0);
  EXPECT_EQ(scan->Recorded().back().type, VYR_MSG_BATCH_DONE);
}

struct ReadinessSwitchCase {
  const char* name;
  const char* value;
  uint32_t setting;
  // Picks both expectations: the page ends without an error, or it stays open with the double feed
  // error.
  bool pageEnds;
};

class ReadinessSwitchTest : public ResultsTest, public ::testing::WithParamInterface<ReadinessSwitchCase> {};

TEST_P(ReadinessSwitchTest, NoReadinessReadAtAll) {
  SetGeneral(GetParam().value, GetParam().setting);
  ScannerSimulator::Sheet sheet = Sheet();
  // The sheet would never become ready, so a page that ends shows that the check was skipped, not
  // passed.
  sheet.readyAfterPolls = -1;
  RunOneSheet(sheet);
  EXPECT_EQ(CountCommands(kReadinessRead), 0);
  EXPECT_EQ(Count(VYR_MSG_IMAGEINFO_END), GetParam().pageEnds ? 1 : 0);
  EXPECT_EQ(Errors(), GetParam().pageEnds ? std::vector<std::string>{} : std::vector<std::string>{"3/81h/01h"});
}

// A limit of 0 times out before the first read and reports the double feed. Cancelling the check
// lets the page end as usual.
INSTANTIATE_TEST_SUITE_P(Switches, ReadinessSwitchTest,
                         ::testing::Values(ReadinessSwitchCase{"noTimeLimit", "ScannerNextReadyTimeLimit", 0, false},
                                           ReadinessSwitchCase{"cancelled", "CancelCheckNextRead", 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResultsTest, AShortTimeLimitIsKeptToTheMillisecond) {
  SetGeneral("ScannerNextReadyTimeLimit", 250);
  ScannerSimulator::Sheet sheet = Sheet();
  sheet.readyAfterPolls = -1;
  RunOneSheet(sheet);
  const std::vector<uint32_t> ticks = TicksOf(kReadinessRead);
  ASSERT_EQ(ticks.size(), 4u);
  // Four reads over exactly 250 ms fit the times 0, 100, 200 and 250: the last wait is cut to the
  // 50 ms that remain.
  EXPECT_EQ(ticks.back() - ticks.front(), 250u);
}

// ---------------------------------------------------------------- bad answers

struct FailedReadCase {
  const char* name;
  Bytes prefix;
  Bytes sense;
  // Must be true for a row that fails the auto size read, since that command is not sent otherwise
  // and the failure would never occur.
  bool autoSize;
};

class FailedResultReadTest : public ResultsTest, public ::testing::WithParamInterface<FailedReadCase> {};

// The page is closed, its error follows and ends the batch.
TEST_P(FailedResultReadTest, GoesToTheScannerError) {
  settings.autoSize = GetParam().autoSize;
  // No maximum and a second sheet in the feeder, so only the error can explain a batch that stops
  // after one sheet.
  settings.maxDocuments = 0;
  scanner.AddSheet(Sheet());
  scanner.Fail(GetParam().prefix, ScannerSimulator::kCheckCondition, GetParam().sense);
  RunOneSheet(Sheet());
  EXPECT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Count(VYR_MSG_IMAGEINFO_END), 1);
  EXPECT_EQ(Count(VYR_MSG_IMAGE_DONE), 1);
  const std::vector<uint32_t> types = TypesOf(scan->Recorded());
  const auto end = std::find(types.begin(), types.end(), VYR_MSG_IMAGEINFO_END);
  const auto error = std::find(types.begin(), types.end(), VYR_MSG_ERROR);
  // The counts above show that both messages exist. Without them a missing error would give
  // types.end() and this comparison would still pass.
  EXPECT_LT(end, error);
  EXPECT_EQ(types.back(), VYR_MSG_BATCH_DONE);
  EXPECT_EQ(scanner.SheetsTaken(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, FailedResultReadTest,
    ::testing::Values(FailedReadCase{"shortAutoSize", kAutoSizeRead, scansim::ShortReadSense(8), true},
                      FailedReadCase{"failedAutoSize", kAutoSizeRead, ScannerSimulator::SenseOf(3, 0x80, 0x03), true},
                      FailedReadCase{"shortMargins", kMarginRead, scansim::ShortReadSense(12), false},
                      FailedReadCase{"failedEventStatus", kPanelRead, ScannerSimulator::SenseOf(4, 0x44, 0), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResultsTest, AShortReadinessAnswerGoesToTheScannerError) {
  scanner.Fail(kReadinessRead, ScannerSimulator::kCheckCondition, ScannerSimulator::SenseOf(4, 0x44, 0));
  RunOneSheet(Sheet());
  // A failed read is not polled again, unlike an answer of not ready. The page also stays open
  // here, whereas a failed result read still closes it.
  EXPECT_EQ(CountCommands(kReadinessRead), 1);
  EXPECT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Count(VYR_MSG_IMAGEINFO_END), 0);
}

}  // namespace
}  // namespace acqtest
