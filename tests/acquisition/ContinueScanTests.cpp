// The continue-scan decision of a paper error: given at once as an error,
// held back while its page is completed, or asked in the continue-scan box
// that the scanner's buttons and the host's abort answer too.
#include <gmock/gmock.h>

#include <functional>
#include <string>

#include "acquisition/AcquisitionTestSupport.h"
#include "ui/VyrHeadlessContinueScanBox.h"

namespace acqtest {
namespace {

// Failures are scripted and commands counted by these leading command bytes. Two bytes are enough
// for the load, while the two READs differ only in their third byte, so a failure scripted for the
// panel doesn't hit an image read.
const Bytes kObjectPositionLoad = {0x31, 0x01};
const Bytes kPanelRead = {0x28, 0x00, 0x84};
const Bytes kImageRead = {0x28, 0x00, 0x00};
// Sheets are sized as a multiple of this: kGrayLine * 10 asks for 24800 bytes of generated data.
constexpr uint32_t kGrayLine = 2480;

// What one question showed, and the panel's waiting bit while it was open.
struct Asked {
  std::string body;
  std::string caption;
  uint32_t style;
  // Taken while Run is still executing, before any answer is chosen, so it shows the panel as the
  // operator sees it during the question.
  bool panelWaiting;
};

// The object with a box that records each question and answers either
// from a script or, without one, as the headless box does (polling the
// scanner's panel on the virtual clock).
class ContinueUnderTest : public ScanUnderTest {
 public:
  // The n-th question takes the n-th entry. Questions beyond the end of the list go to the
  // headless box, so an empty list means that the buttons or the abort must answer.
  std::vector<int32_t> scriptedAnswers;
  // Grows by one for each Run and is kept here rather than in the box, so the count carries on
  // when a second box is created for the same error.
  std::vector<Asked> asked;
  // When unset, Run works with eight zero bytes, and panelWaiting is then recorded as false.
  std::function<Bytes()> panelData;

  // Returns a newly allocated box that holds only a reference back to this object. The object must
  // therefore outlive the box, and the recorded questions outlive it too.
  CVyrContinueScanBox* CreateContinueScanBox() override { return new RecordingBox(*this); }
  using CVyrVSLumoScan::CanContinueScan;
  using CVyrVSLumoScan::GetContinueScanAnswerFromScanner;

 private:
  // Stands in for the box and writes what it sees into its owner. It keeps no state of its own, so
  // it doesn't matter whether one box or several ask the questions.
  class RecordingBox : public CVyrContinueScanBox {
   public:
    explicit RecordingBox(ContinueUnderTest& owner) : m_owner(owner) {}
    int32_t Run(const std::string& body, const std::string& caption, uint32_t style, PollProc poll,
                void* context) override {
      // Read before the answer is given: once Run returns, the object may clear the waiting bit,
      // and the record would miss it.
      const Bytes panel = m_owner.panelData ? m_owner.panelData() : Bytes(8, 0);
      m_owner.asked.push_back({body, caption, style, (panel[2] & 0x01) != 0});
      // The question was pushed just above, so the size is its number counted from one. With
      // answers {6, 7} the second question sees size 2 and takes index 1, which is 7; a third
      // would fall through to the headless box.
      if (m_owner.asked.size() <= m_owner.scriptedAnswers.size())
        return m_owner.scriptedAnswers[m_owner.asked.size() - 1];
      CVyrHeadlessContinueScanBox headless;
      // Passing on poll and context unchanged lets the object's own poll function decide, which is
      // how the button and abort tests reach it.
      return headless.Run(body, caption, style, poll, context);
    }

   private:
    ContinueUnderTest& m_owner;
  };
};

// A text in brackets (built by appending: GCC 12's optimiser warns wrongly
// about "[" + std::string).
std::string Bracketed(const std::string& text) {
  std::string bracketed(1, '[');
  bracketed.append(text).append(1, ']');
  return bracketed;
}

// The host's texts: each key answered as itself, in brackets.
int32_t BracketText(const char* key, char* buffer, uint32_t size, void*) {
  const std::string text = Bracketed(key);
  // A null buffer asks for the length only. It doesn't count the terminator, while snprintf needs
  // a byte for it: "[Tarvolan]" gives 10 and needs a size of at least 11 to come out whole.
  if (buffer == nullptr) return static_cast<int32_t>(text.size());
  std::snprintf(buffer, size, "%s", text.c_str());
  return static_cast<int32_t>(text.size());
}

// A host whose second answer is longer than the length it gave first.
int32_t GrowingText(const char* key, char* buffer, uint32_t size, void*) {
  // Claims three characters for whatever key is asked, so that the second call has more to say
  // than the caller made room for.
  if (buffer == nullptr) return 3;
  const std::string text = std::string(key) + "-and-more";
  // Copies no more than size bytes and writes no terminator, then returns the full length. For
  // "Tarvolan" that is 17 after a first answer of 3, so a caller that believed the second number
  // would read past its buffer.
  std::memcpy(buffer, text.data(), std::min<size_t>(size, text.size()));
  return static_cast<int32_t>(text.size());
}

// Puts a ContinueUnderTest into the fixture and offers the steps shared by the tests: switching
// continue-scan on, installing a text callback, and raising one error and collecting its messages.
class ContinueScanTest : public ScanFixture {
 protected:
  void SetUp() override {
    // Filled before the base SetUp runs. Object() casts scan without a check, so whatever replaces
    // it must still be a ContinueUnderTest.
    scan = std::make_unique<ContinueUnderTest>();
    ScanFixture::SetUp();
    // Asks the simulator anew at each question instead of keeping a copy, so the record shows the
    // panel bytes of that moment.
    Object().panelData = [this] { return scanner.PanelData(); };
  }
  ContinueUnderTest& Object() { return static_cast<ContinueUnderTest&>(*scan); }

  void SetContinueScan(uint32_t on) {
    // Zero-initialised, so each feed setting not named here goes in as zero. A failed ASSERT below
    // leaves only this helper, and the calling test runs on.
    vyrapi::SCANFEEDSETTINGS feed{};
    feed.cbSize = sizeof(feed);
    feed.nContinueScan = static_cast<int32_t>(on);
    ASSERT_EQ(scan->SetScanFeedSettings(reinterpret_cast<const SCANFEEDSETTINGS*>(&feed)), 0);
  }
  void SetText(vyrapi::VYRVS_GET_STRING_PROC proc) {
    // Starts from the object's current record so that only the text callback changes.
    vyrapi::DRIVERINFORMATION record = scan->GetDriverInformation();
    record.lpfnGetString = proc;
    ASSERT_TRUE(scan->SetDriverInformation(&record));
  }
  // The scanner reports the sense code; ScannerError turns it into messages.
  std::vector<Seen> ErrorOf(uint32_t key, uint32_t code) {
    // The code packs ASC in the high byte and ASCQ in the low one: 0x8101 is 81h/01h. The checks
    // here are EXPECTs because an ASSERT can't be used in a function that returns a value.
    CVyrRequestSenseData sense;
    EXPECT_TRUE(sense.SetSenseCode(key, code));
    scan->SetScannerSense(sense);
    EXPECT_TRUE(scan->ScannerError());
    EXPECT_TRUE(scan->IsBatchDone()) << "every scanner error ends the batch";
    // Emptying the queue keeps the messages of one error apart from those of the next when a test
    // calls this in a loop.
    return DrainQueue(scan->ScanQueue());
  }
};

// ---------------------------------------------------------------- the decision

enum class Outcome { Error, Held, Asked };

// One paper error under one setting of continue-scan and of its keep switch, with the outcome
// expected. The text is compared only when the outcome is Asked, so the other rows may leave it
// empty.
struct KindCase {
  const char* name;
  uint32_t code;
  uint32_t continueScan;
  int32_t keepSwitch;  // -1: the value is missing
  const char* switchName;
  Outcome outcome;
  const char* text;  // shown in the box
};

class PaperErrorKinds : public ContinueScanTest, public ::testing::WithParamInterface<KindCase> {};

// Raises one error and checks the one outcome its row names, including that the other two did not
// happen: an error given at once is neither asked nor held, and a held one sends no message.
TEST_P(PaperErrorKinds, GoOutAtOnceAreHeldOrAreAsked) {
  const KindCase& row = GetParam();
  SetContinueScan(row.continueScan);
  // With -1 the value isn't written at all, which leaves the choice to the object's default for
  // that kind of error.
  if (row.keepSwitch >= 0) SetGeneral(row.switchName, static_cast<uint32_t>(row.keepSwitch));
  SetText(BracketText);
  // One No is enough, since No ends the questions. Rows that expect an error at once or a held one
  // leave it unused.
  Object().scriptedAnswers = {7};
  const std::vector<Seen> seen = ErrorOf(3, row.code);
  char sense[16];
  // For 0x8101 this gives "3/81h/01h", the form that SenseText produces.
  std::snprintf(sense, sizeof(sense), "3/%02Xh/%02Xh", row.code >> 8, row.code & 0xFF);
  switch (row.outcome) {
    case Outcome::Error:
      ASSERT_EQ(TypesOf(seen), std::vector<uint32_t>{VYR_MSG_ERROR});
      EXPECT_EQ(SenseText(seen[0].sense), sense);
      EXPECT_TRUE(Object().asked.empty());
      EXPECT_EQ(scan->HeldError(), nullptr);
      break;
    case Outcome::Held:
      EXPECT_TRUE(seen.empty()) << "nothing goes out before the page is completed";
      // An ASSERT, because the next lines read through this pointer.
      ASSERT_NE(scan->HeldError(), nullptr);
      // In fixed-format sense data ASC and ASCQ are bytes 12 and 13, so 14 bytes are the shortest
      // copy that holds both.
      EXPECT_EQ(SenseText(Bytes(scan->HeldError()->GetSenseData().GetData(),
                                scan->HeldError()->GetSenseData().GetData() + 14)),
                sense);
      EXPECT_TRUE(scan->IsPushImageThenError());
      EXPECT_TRUE(Object().asked.empty());
      break;
    case Outcome::Asked:
      // The order matters as much as the content: the host gets the answer first and then the
      // error it belongs to.
      ASSERT_EQ(TypesOf(seen), (std::vector<uint32_t>{VYR_MSG_SCANNING_RESULT, VYR_MSG_ERROR}));
      EXPECT_EQ(seen[0].value, 1u) << "No cancels";
      EXPECT_EQ(SenseText(seen[1].sense), sense);
      ASSERT_EQ(Object().asked.size(), 1u);
      // The error's text and the question are fetched separately, hence two pairs of brackets with
      // a blank line between them.
      EXPECT_EQ(Object().asked[0].body, Bracketed(row.text) + "\r\n\r\n[Will you continue scanning?]");
      EXPECT_EQ(Object().asked[0].caption, "[Tarvolan]");
      EXPECT_EQ(Object().asked[0].style, 0x40004u);
      EXPECT_TRUE(Object().asked[0].panelWaiting) << "the panel shows the wait while the box is open";
      EXPECT_EQ(scanner.PanelData()[2] & 0x01, 0) << "and no longer after it";
      break;
  }
}

constexpr const char* kJamText = "Paper jammed in scanner.~ZELVARIN";
constexpr const char* kDoubleText = "A double paper-feed has occured.";

// Without continue-scan the keep switch has no say: a double feed with the switch at 1 still goes
// out at once. With it, a missing switch holds a double feed but asks for the other kinds, 0 asks
// even for a double feed, and a non-zero value holds, shown by 1 and 5. Code 0x8103 lies among the
// paper errors yet goes out as a plain error.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PaperErrorKinds,
    ::testing::Values(
        KindCase{"JamWithoutContinueScan", 0x8000, 0, -1, "SAVE_IMAGE_JAM_ERROR", Outcome::Error, ""},
        KindCase{"DoubleFeedWithoutContinueScan", 0x8101, 0, 1, "SAVE_IMAGE_DOUBLE_FEED_DETECT", Outcome::Error, ""},
        KindCase{"CoverOpen", 0x8001, 1, -1, "SAVE_IMAGE_COVER_OPEN_ERROR", Outcome::Asked,
                 "Scanner cover is open.~ZELVARIN"},
        KindCase{"Jam", 0x8000, 1, -1, "SAVE_IMAGE_JAM_ERROR", Outcome::Asked, kJamText},
        KindCase{"Skew", 0x8102, 1, -1, "SAVE_IMAGE_SKEW_DETECT", Outcome::Asked, "A document was skewed."},
        KindCase{"DoubleFeed", 0x8101, 1, -1, "SAVE_IMAGE_DOUBLE_FEED_DETECT", Outcome::Held, kDoubleText},
        KindCase{"Staple", 0x8104, 1, -1, "SAVE_IMAGE_STAPLE_DETECT", Outcome::Asked, "Staple detected."},
        KindCase{"FeedError", 0x8107, 1, -1, "SAVE_IMAGE_FEED_ERROR_DETECT", Outcome::Asked,
                 "Paper feed error detected."},
        KindCase{"JamKept", 0x8000, 1, 1, "SAVE_IMAGE_JAM_ERROR", Outcome::Held, kJamText},
        KindCase{"CoverOpenKept", 0x8001, 1, 5, "SAVE_IMAGE_COVER_OPEN_ERROR", Outcome::Held, ""},
        KindCase{"SkewKept", 0x8102, 1, 1, "SAVE_IMAGE_SKEW_DETECT", Outcome::Held, ""},
        KindCase{"StapleKept", 0x8104, 1, 1, "SAVE_IMAGE_STAPLE_DETECT", Outcome::Held, ""},
        KindCase{"FeedErrorKept", 0x8107, 1, 1, "SAVE_IMAGE_FEED_ERROR_DETECT", Outcome::Held, ""},
        KindCase{"DoubleFeedAsked", 0x8101, 1, 0, "SAVE_IMAGE_DOUBLE_FEED_DETECT", Outcome::Asked, kDoubleText},
        KindCase{"NoPaperErrorAt8103", 0x8103, 1, 1, "SAVE_IMAGE_DOUBLE_FEED_DETECT", Outcome::Error, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Continue-scan is on, so only the sense decides. Keys 4 and 5 come with codes that would be paper
// errors under key 3, and 3/3Ah/00h has the right key but another code; each gives a lone error
// message.
TEST_F(ContinueScanTest, ANonPaperErrorOrAnotherKeyIsNoPaperError) {
  SetContinueScan(1);
  for (auto [key, code] : {std::pair<uint32_t, uint32_t>{4, 0x8000}, {5, 0x8101}, {3, 0x3A00}}) {
    const std::vector<Seen> seen = ErrorOf(key, code);
    ASSERT_EQ(TypesOf(seen), std::vector<uint32_t>{VYR_MSG_ERROR});
  }
  EXPECT_TRUE(Object().asked.empty());
}

// ---------------------------------------------------------------- the answers

struct AnswerCase {
  const char* name;
  std::vector<int32_t> answers;
  std::vector<Bytes> loadFailures;  // the sense of each failing OBJECT POSITION 1
  uint32_t expectedAnswer;
  size_t questions;
  const char* errorSense;  // of the error message that follows
};

// Runs scripted answers against a jam, with loads that may fail after a Yes.
class Answers : public ContinueScanTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(Answers, BecomeTheScanningResultBeforeTheError) {
  const AnswerCase& row = GetParam();
  SetContinueScan(1);
  SetText(BracketText);
  Object().scriptedAnswers = row.answers;
  // Each entry is used up by one load, in order, so a later Yes finds the feeder working again
  // once the list is spent.
  for (const Bytes& sense : row.loadFailures)
    scanner.Fail(kObjectPositionLoad, ScannerSimulator::kCheckCondition, sense);
  const std::vector<Seen> seen = ErrorOf(3, 0x8000);
  ASSERT_EQ(TypesOf(seen), (std::vector<uint32_t>{VYR_MSG_SCANNING_RESULT, VYR_MSG_ERROR}));
  EXPECT_EQ(seen[0].value, row.expectedAnswer);
  // The error that follows the result is the latest one: a new failure during the load replaces
  // the jam that started the question.
  EXPECT_EQ(SenseText(seen[1].sense), row.errorSense);
  EXPECT_EQ(Object().asked.size(), row.questions);
}

// Yes (6) is reported as 4 and No (7) as 1. An empty feeder after Yes still counts as Yes and
// keeps the jam's sense. A new paper error asks again: {6, 7} with 3/81h/02h gives two questions,
// result 1 and the new sense. An error of another kind, 4/44h/00h, asks nothing more and turns the
// Yes into 1.
INSTANTIATE_TEST_SUITE_P(
    Box, Answers,
    ::testing::Values(
        AnswerCase{"YesAndTheSheetLoads", {6}, {}, 4, 1, "3/80h/00h"},
        AnswerCase{"YesAndTheFeederIsEmpty", {6}, {ScannerSimulator::SenseOf(3, 0x3A, 0)}, 4, 1, "3/80h/00h"},
        AnswerCase{"No", {7}, {}, 1, 1, "3/80h/00h"},
        AnswerCase{
            "YesThenANewPaperErrorThenNo", {6, 7}, {ScannerSimulator::SenseOf(3, 0x81, 0x02)}, 1, 2, "3/81h/02h"},
        AnswerCase{
            "YesThenANewPaperErrorThenYes", {6, 6}, {ScannerSimulator::SenseOf(3, 0x81, 0x02)}, 4, 2, "3/81h/02h"},
        AnswerCase{
            "YesThenAnErrorThatIsNoPaperError", {6}, {ScannerSimulator::SenseOf(4, 0x44, 0)}, 1, 1, "4/44h/00h"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContinueScanTest, ANewPaperErrorIsAskedAgainWithItsOwnText) {
  SetContinueScan(1);
  SetText(BracketText);
  Object().scriptedAnswers = {6, 7};
  // The first Yes runs into this staple error, which must bring its own text into the second box
  // instead of repeating the jam's.
  scanner.Fail(kObjectPositionLoad, ScannerSimulator::kCheckCondition, ScannerSimulator::SenseOf(3, 0x81, 0x04));
  ErrorOf(3, 0x8000);
  ASSERT_EQ(Object().asked.size(), 2u);
  EXPECT_EQ(Object().asked[0].body, "[Paper jammed in scanner.~ZELVARIN]\r\n\r\n[Will you continue scanning?]");
  EXPECT_EQ(Object().asked[1].body, "[Staple detected.]\r\n\r\n[Will you continue scanning?]");
}

// The scanner's buttons answer the headless box.
struct ButtonCase {
  const char* name;
  uint8_t byte0;
  uint32_t expectedAnswer;
};

// Leaves scriptedAnswers empty, so the question is decided by polling the simulated panel.
class Buttons : public ContinueScanTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(Buttons, AnswerTheBox) {
  SetContinueScan(1);
  // Pressed a few polls after the box opened.
  scanner.PressPanelAt(6, {GetParam().byte0, 0, 0, 0, 0, 0, 0, 0});
  // Time is measured on the virtual clock; the unsigned difference below stays right even if the
  // tick wraps.
  const uint32_t before = VirtualClock::Tick();
  const std::vector<Seen> seen = ErrorOf(3, 0x8001);
  ASSERT_EQ(TypesOf(seen), (std::vector<uint32_t>{VYR_MSG_SCANNING_RESULT, VYR_MSG_ERROR}));
  EXPECT_EQ(seen[0].value, GetParam().expectedAnswer);
  EXPECT_GE(VirtualClock::Tick() - before, 500u) << "the box polls on the clock";
}

// 0xC0 is 0x80 and 0x40 together, both buttons in one reading; the expected 4 shows that start is
// looked at first.
INSTANTIATE_TEST_SUITE_P(Panel, Buttons,
                         ::testing::Values(ButtonCase{"StartIsYes", 0x80, 4}, ButtonCase{"StopIsNo", 0x40, 1},
                                           ButtonCase{"StartWinsOverStop", 0xC0, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContinueScanTest, TheHostsAbortAnswersNo) {
  SetContinueScan(1);
  // Set before the error is raised and with no scripted answer, so the box's poll has to find the
  // abort.
  scan->SetAbort(true);
  const std::vector<Seen> seen = ErrorOf(3, 0x8000);
  ASSERT_EQ(TypesOf(seen), (std::vector<uint32_t>{VYR_MSG_SCANNING_RESULT, VYR_MSG_ERROR}));
  EXPECT_EQ(seen[0].value, 1u);
  EXPECT_EQ(CountCommands(kObjectPositionLoad), 0) << "No loads nothing";
}

TEST_F(ContinueScanTest, ThePollWithoutAnObjectOrAPanelAnswersNothingYet) {
  EXPECT_EQ(ContinueUnderTest::GetContinueScanAnswerFromScanner(nullptr), 0);
  // Used up by the first poll below. The second poll reads the panel successfully and finds no
  // button, and both come back as 0, which keeps the box waiting.
  scanner.Fail(kPanelRead, ScannerSimulator::kCheckCondition, ScannerSimulator::SenseOf(4, 0x44, 0));
  EXPECT_EQ(ContinueUnderTest::GetContinueScanAnswerFromScanner(scan.get()), 0);
  EXPECT_EQ(ContinueUnderTest::GetContinueScanAnswerFromScanner(scan.get()), 0) << "nothing pressed";
}

// The panel read fails before a box is opened, so no question is recorded. ErrorOf isn't used here
// because it expects ScannerError to succeed.
TEST_F(ContinueScanTest, APanelThatCannotBeClearedEndsTheDecisionAsAFailure) {
  SetContinueScan(1);
  scanner.Fail(kPanelRead, ScannerSimulator::kCheckCondition, ScannerSimulator::SenseOf(4, 0x44, 0));
  CVyrRequestSenseData sense;
  ASSERT_TRUE(sense.SetSenseCode(3, 0x8000));
  scan->SetScannerSense(sense);
  EXPECT_FALSE(scan->ScannerError()) << "its caller throws and the batch ends with the internal error";
  EXPECT_TRUE(Object().asked.empty());
}

// ---------------------------------------------------------------- texts

TEST_F(ContinueScanTest, AHostWithoutATextCallbackSeesEmptyTexts) {
  SetContinueScan(1);
  Object().scriptedAnswers = {7};
  ErrorOf(3, 0x8000);
  ASSERT_EQ(Object().asked.size(), 1u);
  // Both texts are empty, and what remains is the separator that the object itself puts between
  // them.
  EXPECT_EQ(Object().asked[0].body, "\r\n\r\n");
  EXPECT_EQ(Object().asked[0].caption, "");
}

TEST_F(ContinueScanTest, ASecondAnswerLongerThanTheFirstIsCutToItsLength) {
  SetContinueScan(1);
  SetText(GrowingText);
  Object().scriptedAnswers = {7};
  ErrorOf(3, 0x8000);
  ASSERT_EQ(Object().asked.size(), 1u);
  // Each text is fetched on its own and cut to its first three characters: "Paper jammed..." to
  // "Pap", "Will you..." to "Wil", and the caption to "Tar".
  EXPECT_EQ(Object().asked[0].body, "Pap\r\n\r\nWil");
  EXPECT_EQ(Object().asked[0].caption, "Tar");
}

// ---------------------------------------------------------------- in a batch

TEST_F(ContinueScanTest, AKeptDoubleFeedCompletesItsPageAndEndsTheBatchWithTheError) {
  // No keep switch is set, so the double feed is held by default.
  SetContinueScan(1);
  ScanSettings settings;
  settings.composition = CVyrWindowData::kCompositionGray;
  settings.maxDocuments = 3;
  ApplyScanSettings(*scan, settings);
  // More sheets than should be scanned: if the batch went on after the error, further page ends
  // would show up in the list below.
  for (int i = 0; i < 3; ++i) scanner.AddSheet(ScannerSimulator::GeneratedSheet(kGrayLine * 10));
  // The first sheet's first READ reports the double feed.
  scanner.Fail(kImageRead, ScannerSimulator::kCheckCondition, ScannerSimulator::SenseOf(3, 0x81, 0x01));
  RunBatch();
  const std::vector<Seen> seen = scan->Recorded();
  std::vector<uint32_t> ends;
  int errorsAfterLastEnd = 0;
  for (const Seen& message : seen) {
    if (message.type == VYR_MSG_IMAGEINFO_END) {
      ends.push_back(message.endCarriesError ? 1 : 0);
      // Starting again at each page end leaves only the errors that come after the last page; one
      // sent earlier wouldn't count.
      errorsAfterLastEnd = 0;
    }
    if (message.type == VYR_MSG_ERROR) ++errorsAfterLastEnd;
  }
  EXPECT_EQ(ends, std::vector<uint32_t>{1}) << "the page in error ends with a copy of its error";
  EXPECT_EQ(errorsAfterLastEnd, 1) << "the held error follows the last page";
  ASSERT_GE(seen.size(), 2u);
  // The tail of the messages is fixed: the held error second to last, the end of the batch last.
  EXPECT_EQ(seen[seen.size() - 2].type, VYR_MSG_ERROR);
  EXPECT_EQ(SenseText(seen[seen.size() - 2].sense), "3/81h/01h");
  EXPECT_EQ(seen.back().type, VYR_MSG_BATCH_DONE);
  EXPECT_TRUE(Object().asked.empty());
}

}  // namespace
}  // namespace acqtest
