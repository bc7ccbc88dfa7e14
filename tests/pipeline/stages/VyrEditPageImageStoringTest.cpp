// The page stage sending pages downstream: one set at once, or the whole
// sheet after its last window with batch separation by blank page, and the
// windows added for detection.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "pipeline/VyrEditPageImageProcess.h"
#include "pipeline/stages/StageDoubles.h"
#include "pipeline/stages/StageTestSupport.h"

namespace {

using namespace stagetest;

// The blank-page result an image may bring from its page steps.
enum class Blank { None, Yes, No };

// Prepare has to run before the stage is first used, because Stage() reads the model that Prepare
// makes. A test then adjusts the model, feeds window sets through Process, may look at the queues
// midway, and calls Finish for everything the stage sent.
class StoringTest : public ::testing::Test {
 protected:
  // The first two arguments are window counts for front and back. Host and scanner duplex are
  // separate because a duplex scan can serve a host that wants one side, as in Prepare(1, 1,
  // false, true).
  void Prepare(uint32_t front, uint32_t back, bool hostDuplex, bool scannerDuplex) {
    model = std::make_unique<StageModel>(front, back, hostDuplex, scannerDuplex);
  }
  CVyrEditPageImageProcess& Stage() {
    // Built on first use, so a test can still change the model between Prepare and its first
    // Process call. Later calls return the same stage with its stored sheets intact.
    if (!stage) {
      stage = std::make_unique<CVyrEditPageImageProcess>(&queues.input, &queues.output);
      stage->SetSetting(&model->Model());
      stage->SetVirtualScan(&scanner);
      stage->SetPageFilterFactory([this](CVyrSetting* setting) { return new RecordingPageAdapter(setting, calls); });
      stage->SetPrescanControllerFactory([this](CVyrVS*) { return new ScriptedController(script, calls); });
      // The sleeper does nothing, so a wait inside the stage costs the test no time.
      stage->SetSleeper([](uint32_t) {});
    }
    return *stage;
  }
  // A window set as the band stage sends it.
  std::vector<CVyrMsg*> WindowSet(uint32_t side, uint32_t window, Blank blank = Blank::None) {
    // The last argument differs by side and window: side 0, window 1 gives 0x11, and side 1,
    // window 0 gives 0x20.
    std::vector<CVyrMsg*> set = SideSet(side, window, static_cast<uint8_t>(0x10 * (side + 1) + window));
    // None attaches no result at all, which is a different case from a result that says the page
    // is not blank.
    if (blank != Blank::None) {
      BLANKPAGERESULT result;
      result.bIsBlankPage = blank == Blank::Yes ? 1 : 0;
      // The image is the fourth message of a set, after the pre, start and side messages; Set()
      // lists the same order.
      ImageIn(set[3])->SetBlankPageResult(&result);
    }
    return set;
  }
  // Feeds the messages and lets the stage handle exactly these.
  void Process(const std::vector<CVyrMsg*>& messages) {
    queues.Feed(messages);
    // One ProcessMessage call per message fed, so the stage stops right after the last one and its
    // queues can be checked before the batch ends.
    for (size_t i = 0; i < messages.size(); ++i) Stage().ProcessMessage();
  }
  // Runs the stage to the end of the batch and hands over the output, which is why the expected
  // lists close with "batchdone". Checks on a half-finished sheet belong before this call.
  Messages Finish() {
    queues.RunToEnd(Stage());
    return queues.Take();
  }
  // The seven descriptions one window's set yields downstream, in order. A change in this number
  // also affects the output count of 7 and the index out[3] used in tests below.
  static std::vector<std::string> Set(const std::string& keys, uint32_t side) {
    return {"pre " + keys, "start", "side " + std::to_string(side), "image " + keys, "done", "istart", "iend"};
  }
  static std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  }
  // The batch-separator mark of a delivered image; -1 without a
  // patch-code result.
  static int32_t MarkOf(const CVyrMsg* msg) {
    const DETECTPATCHCODERESULT* result = ImageIn(msg)->GetPatchcodeResult();
    if (result == nullptr) return -1;
    int32_t mark = 0;
    // The mark is read as four bytes at offset 16 of the result, so this helper depends on the
    // layout of that structure. A result without a mark would give the number stored there, and -1
    // stays reserved for no result.
    std::memcpy(&mark, reinterpret_cast<const uint8_t*>(result) + 16, sizeof(mark));
    return mark;
  }

  vyrtest::LogCapture log;
  std::unique_ptr<StageModel> model;
  scansim::ScannerSimulator simulator;
  // Built from the simulator, which therefore has to be declared ahead of it.
  PanelScanner scanner{simulator};
  StageQueues queues;
  CallLog calls;
  ControllerScript script;
  // Declared last so that it is destroyed first, while the queues, scanner, script and call log it
  // was given still exist.
  std::unique_ptr<CVyrEditPageImageProcess> stage;
};

// With separation on, the stage keeps the sets of a sheet until the last window of its last side
// is in, then sends them front first and by window within a side.
TEST_F(StoringTest, ADuplexSheetOfTwoWindowsPerSideLeavesAfterTheBacksLastWindowInWindowOrder) {
  Prepare(2, 2, true, true);
  model->SetBlankPageBatchSeparation(1);
  Process(WindowSet(F, 0));
  Process(WindowSet(F, 1));
  Process(WindowSet(B, 0));
  EXPECT_TRUE(queues.output.IsEmpty()) << "nothing leaves before the back's last window";
  // One image per held set: two front windows and one back window make 3.
  EXPECT_EQ(Stage().GetImageQueueCount(), 3u);
  Process(WindowSet(B, 1));
  const Messages out = Finish();

  EXPECT_EQ(Describe(out), Join({Set("F0", 0), Set("F1", 0), Set("B0", 1), Set("B1", 1), {"batchdone"}}));
  for (const CVyrMsg* image : Find(out, "image F0")) EXPECT_EQ(MarkOf(image), -1) << "a sheet without results";
  // Once the sheet is out, neither side's store nor the image queue may keep anything.
  EXPECT_EQ(Stage().GetStoredCount(0) + Stage().GetStoredCount(1) + Stage().GetImageQueueCount(), 0u);
}

// One sheet of two windows per side: the blank result each image brings, and whether the sheet as
// a whole should count as blank.
struct BlankCase {
  const char* name;
  Blank front0, front1, back0, back1;
  bool blankSheet;
};

class BlankSheetTest : public StoringTest, public ::testing::WithParamInterface<BlankCase> {};

// Runs a full duplex sheet through the stage and checks both the logged verdict and the marks. A
// sheet that is not blank leaves its images without any patch-code result, so -1 is expected there
// and not 0.
TEST_P(BlankSheetTest, ABlankSheetMarksItsFrontImagesOnly) {
  const BlankCase& c = GetParam();
  Prepare(2, 2, true, true);
  model->SetBlankPageBatchSeparation(1);
  Process(WindowSet(F, 0, c.front0));
  Process(WindowSet(F, 1, c.front1));
  Process(WindowSet(B, 0, c.back0));
  Process(WindowSet(B, 1, c.back1));
  const Messages out = Finish();

  EXPECT_TRUE(log.Contains(std::string("CVyrEditPageImageProcess::IsAllImageBlank, result=") +
                           (c.blankSheet ? "TRUE" : "FALSE")));
  for (const char* keys : {"F0", "F1"}) {
    const auto images = Find(out, std::string("image ") + keys);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(MarkOf(images[0]), c.blankSheet ? 1 : -1) << keys;
  }
  for (const char* keys : {"B0", "B1"}) {
    const auto images = Find(out, std::string("image ") + keys);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(MarkOf(images[0]), -1) << keys << ": back images are never marked";
  }
}

// The four cases fix the rule for a blank sheet. An image without a result does not stand in the
// way as long as others say blank, a sheet with no results at all is not blank, and a single "not
// blank" among three blank images decides against it.
INSTANTIATE_TEST_SUITE_P(
    Sheets, BlankSheetTest,
    ::testing::Values(BlankCase{"all_blank", Blank::Yes, Blank::Yes, Blank::Yes, Blank::Yes, true},
                      BlankCase{"one_without_result", Blank::Yes, Blank::None, Blank::Yes, Blank::Yes, true},
                      BlankCase{"none_with_result", Blank::None, Blank::None, Blank::None, Blank::None, false},
                      BlankCase{"one_not_blank", Blank::Yes, Blank::Yes, Blank::No, Blank::Yes, false}),
    [](const ::testing::TestParamInfo<BlankCase>& info) { return std::string(info.param.name); });

// When the image already carries a patch-code result, the mark is written into that one. Replacing
// it would lose the detected code 3 set here.
TEST_F(StoringTest, AMarkGoesIntoAPatchCodeResultTheImageAlreadyHas) {
  Prepare(1, 0, false, false);
  model->SetBlankPageBatchSeparation(1);
  std::vector<CVyrMsg*> set = WindowSet(F, 0, Blank::Yes);
  DETECTPATCHCODERESULT patch;
  patch.nDetectedPatchcode = 3;
  ImageIn(set[3])->SetPatchcodeResult(&patch);
  Process(set);
  const Messages out = Finish();
  const auto images = Find(out, "image F0");
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(MarkOf(images[0]), 1);
  EXPECT_EQ(ImageIn(images[0])->GetPatchcodeResult()->nDetectedPatchcode, 3) << "the patch code stays";
}

// A separation setting that must count as off, either through its value or through the size of the
// settings record that carries it.
struct SeparationOffCase {
  const char* name;
  uint32_t value;
  uint64_t recordSize;
};

class SeparationOffTest : public StoringTest, public ::testing::WithParamInterface<SeparationOffCase> {};

// Both images are blank, so a sheet would be marked if separation were on. With it off, a set is
// not held back for the rest of its sheet.
TEST_P(SeparationOffTest, EverySetLeavesAtOnceAndNoSheetIsMarked) {
  Prepare(2, 0, false, false);
  model->SetBlankPageBatchSeparation(GetParam().value, GetParam().recordSize);
  Process(WindowSet(F, 0, Blank::Yes));
  // Seven messages are one complete set, see Set().
  EXPECT_EQ(queues.output.GetCount(), 7) << "the first window's set is out before the second arrives";
  Process(WindowSet(F, 1, Blank::Yes));
  const Messages out = Finish();
  EXPECT_EQ(Describe(out), Join({Set("F0", 0), Set("F1", 0), {"batchdone"}}));
  for (const char* keys : {"image F0", "image F1"}) EXPECT_EQ(MarkOf(Find(out, keys)[0]), -1);
}

// Only the value 1 among those tried here and above turns separation on: 0 and 2 leave it off. The
// last case has the value 1 too, but its record of 68 bytes is too short for it to count.
INSTANTIATE_TEST_SUITE_P(Settings, SeparationOffTest,
                         ::testing::Values(SeparationOffCase{"off", 0, kFeedSettingsSize},
                                           SeparationOffCase{"two", 2, kFeedSettingsSize},
                                           SeparationOffCase{"short_record", 1, 68}),
                         [](const ::testing::TestParamInfo<SeparationOffCase>& info) {
                           return std::string(info.param.name);
                         });

// The scanner delivers both sides while the output is simplex. The back's set must vanish even
// with separation on, leaving neither a stored message nor a queued image that could be paired
// with a later sheet.
TEST_F(StoringTest, WithASimplexOutputTheBacksSetIsDroppedWithoutAWord) {
  Prepare(1, 1, false, true);
  model->SetBlankPageBatchSeparation(1);
  Process(WindowSet(F, 0));
  Process(WindowSet(B, 0));
  const Messages out = Finish();
  EXPECT_EQ(Describe(out), Join({Set("F0", 0), {"batchdone"}}));
  EXPECT_TRUE(log.Contains("CVyrEditPageImageProcess::StoringProcess, prescan - simplex"));
  EXPECT_EQ(Stage().GetStoredCount(1), 0u);
  EXPECT_EQ(Stage().GetImageQueueCount(), 0u) << "the back's image goes with its set";
}

// ---------------------------------------------------------------- detection windows

TEST_F(StoringTest, ADetectionWindowIsDroppedWithItsImage) {
  Prepare(2, 0, false, false);
  // The detection window comes first on its side, so F0 is the set that disappears and the host's
  // own window keeps its number as F1.
  model->AddBarcodeDetectionWindow(F);
  Process(WindowSet(F, 0));
  Process(WindowSet(F, 1));
  EXPECT_EQ(Describe(Finish()), Join({Set("F1", 0), {"batchdone"}}));
}

TEST_F(StoringTest, ADetectionWindowIsDroppedFromAStoredSheetToo) {
  Prepare(2, 0, false, false);
  model->AddBarcodeDetectionWindow(F);
  model->SetBlankPageBatchSeparation(1);
  // If this result counted, the sheet would not be blank, as in the one_not_blank case. The mark
  // of 1 checked below shows that window 1 alone decides.
  Process(WindowSet(F, 0, Blank::No));  // a detection image has no say on blankness
  Process(WindowSet(F, 1, Blank::Yes));
  const Messages out = Finish();
  ASSERT_EQ(Describe(out), Join({Set("F1", 0), {"batchdone"}}));
  // Index 3 is the image in the one set that is left.
  EXPECT_EQ(MarkOf(out[3].get()), 1);
}

// The same windows as in the two tests above, but in a prescan both sets go out, the detection
// window's included.
TEST_F(StoringTest, InAPrescanADetectionWindowReachesTheHost) {
  Prepare(2, 0, false, false);
  model->AddBarcodeDetectionWindow(F);
  model->SetPrescan(F);
  // Two scripted button answers, as many as there are windows fed.
  script.answers = {ScriptedAnswer::Button(true, false, false), ScriptedAnswer::Button(true, false, false)};
  Process(WindowSet(F, 0));
  Process(WindowSet(F, 1));
  EXPECT_EQ(Describe(Finish()), Join({Set("F0", 0), Set("F1", 0), {"batchdone"}}));
}

}  // namespace
