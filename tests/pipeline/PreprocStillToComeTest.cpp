// What the preprocess stage's tests wait for.
//
// The stage's own tests feed it the messages the scanner thread's read
// loop and result readers push, built in PreprocTestSupport.h; whole
// batches through the scanner thread run in the end-to-end tests. What is
// still to come is a set of streams recorded from the scanner thread over
// the simulator, for the checks below to run on as well, with the
// simulator's own combined stream split into its side streams byte for
// byte; the list names them so that it follows when they are renamed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::vector<std::string> kChecksWaitingForRecordedStreams = {
    "BlockCounts/SimplexBlocks.APageLeavesAsItsSevenMessagesWithOneImage/",
    "Orders/JointDuplex.BothSidesLeaveAtTheSecondImageInfoEndFrontFirst/",
    "FlowTest.ASheetWithoutJointProcessingLeavesSideBySide",
    "FlowTest.AOneWindowHostScanReadDuplexDropsTheFirstOrder",
    "Blocks/JpegChunks.ACombinedStreamSplitsIntoOneStreamPerSide/",
    "Depths/SensorPages.TheStagesPagesMatchTheDecoderOverTheWholePage/",
    "ResultsTest.ColourOrGrayIsReadPerOrderAndAGrayAnswerTakesTheHostsMode",
};

// A name ending in '/' stands for every instance of a parameterised check.
bool IsRegistered(const std::string& name) {
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  for (int i = 0; i < unit.total_test_suite_count(); ++i) {
    const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
    for (int j = 0; j < suite.total_test_count(); ++j) {
      const std::string full = std::string(suite.name()) + "." + suite.GetTestInfo(j)->name();
      if (name.back() == '/' ? full.rfind(name, 0) == 0 : full == name) return true;
    }
  }
  return false;
}

TEST(PreprocStageStillToCome, TheseChecksWaitForStreamsRecordedFromTheScannerThread) {
  for (const std::string& name : kChecksWaitingForRecordedStreams) {
    EXPECT_TRUE(IsRegistered(name)) << name << " is no check of this program";
  }
}

}  // namespace
