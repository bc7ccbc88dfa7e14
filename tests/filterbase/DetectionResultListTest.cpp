// Detection results kept for other windows: the list's keys and kinds,
// and the filter's save, load and clean-up around a detection window.
#include "filterbase/steps/DetectionResultList.h"

#include <gtest/gtest.h>

#include "common/LogCapture.h"
#include "filterbase/FilterTestModel.h"

namespace {

using namespace filtertest;

// Sets just two fields. The edge count serves as a fingerprint: a test that saves 7 or 12 and
// reads the same number back knows the result is the one it stored.
BLANKPAGERESULT BlankPage(uint8_t blank, int32_t edgesX) {
  BLANKPAGERESULT result;
  result.bIsBlankPage = blank;
  result.NumberOfChangePointX = edgesX;
  return result;
}

// The tests use a different angle for each save, so the angle on a loaded page tells which save it
// came from.
TEXTORIENTATIONRESULT Text(int32_t angle) {
  TEXTORIENTATIONRESULT result;
  result.nTextAngle = angle;
  return result;
}

// ------------------------------------------------------------ the list

TEST(DetectionResultList, SavedKindTravelsWithItsDoneStatesOnly) {
  CDetectionResultList list;
  CVyrImageRasterAndInformation detection;
  const BLANKPAGERESULT blank = BlankPage(1, 7);
  detection.SetBlankPageResult(&blank);
  detection.SetProcessFlag(ProcessList_BlankPageDetection, VYR_PROCESS_DONE);
  detection.SetProcessFlag(ProcessList_BlankPageDecision, VYR_PROCESS_NOTYET);
  vyrtest::LogCapture log;
  // The key is side, window and kind, here front, window 1, kind 0. Loading must name the same
  // three numbers to find the entry.
  ASSERT_TRUE(list.SetBlankPageDetectionResult({0, 1, 0}, &detection));
  EXPECT_TRUE(log.Contains("set BlankPage result"));

  CVyrImageRasterAndInformation page;
  // The receiver starts at DONE, unlike the stored NOTYET, so a load that copied each state
  // blindly would show up as a change here.
  page.SetProcessFlag(ProcessList_BlankPageDecision, VYR_PROCESS_DONE);
  list.GetDetectionResult(page, {0, 1, 0});
  ASSERT_NE(page.GetBlankPageResult(), nullptr);
  EXPECT_EQ(page.GetBlankPageResult()->NumberOfChangePointX, 7);
  EXPECT_EQ(page.GetProcessFlag(ProcessList_BlankPageDetection), VYR_PROCESS_DONE);
  // A stored state that is not DONE leaves the receiver's own state alone.
  EXPECT_EQ(page.GetProcessFlag(ProcessList_BlankPageDecision), VYR_PROCESS_DONE);
}

// Saving replaces rather than merges, even when the new detection has nothing to give. Otherwise
// the 90 degrees of one sheet would be handed to the next sheet under the same key.
TEST(DetectionResultList, ASaveClearsWhatTheKeyHeldOfThatKind) {
  CDetectionResultList list;
  CVyrImageRasterAndInformation first;
  const TEXTORIENTATIONRESULT text = Text(90);
  first.SetTextOrientationResult(&text);
  first.SetProcessFlag(ProcessList_RecognizeTextOrientation, VYR_PROCESS_DONE);
  ASSERT_TRUE(list.SetTextOrientationDetectionResult({0, 0, 0}, &first));

  CVyrImageRasterAndInformation second;  // the next sheet found no text
  ASSERT_TRUE(list.SetTextOrientationDetectionResult({0, 0, 0}, &second));
  // The second save reuses the entry of its key, so the count stays at one.
  EXPECT_EQ(list.GetCount(), 1u);
  CVyrImageRasterAndInformation page;
  list.GetDetectionResult(page, {0, 0, 0});
  EXPECT_TRUE(page.IsNullTextOrientationResult());
  EXPECT_EQ(page.GetProcessFlag(ProcessList_RecognizeTextOrientation), VYR_PROCESS_NOTSELECTED);
}

// A page is looked up first under its own kind, then under kind 0. Here kind 3 gives angle 180 and
// patch code 3, then kind 0 overwrites the angle with 270. The patch code stays, since the kind 0
// entry holds none and an absent result does not erase what was already loaded.
TEST(DetectionResultList, KindZeroIsCopiedLastAndWins) {
  CDetectionResultList list;
  CVyrImageRasterAndInformation forKind, forAll;
  const TEXTORIENTATIONRESULT kindText = Text(180);
  const TEXTORIENTATIONRESULT allText = Text(270);
  forKind.SetTextOrientationResult(&kindText);
  forAll.SetTextOrientationResult(&allText);
  const DETECTPATCHCODERESULT patch = [] {
    DETECTPATCHCODERESULT r;
    r.nDetectedPatchcode = 3;
    return r;
  }();
  forKind.SetPatchcodeResult(&patch);
  // Two saves under one key put results of different sorts side by side: the patch code save
  // leaves the text angle in place.
  ASSERT_TRUE(list.SetTextOrientationDetectionResult({1, 2, 3}, &forKind));
  ASSERT_TRUE(list.SetPatchcodeDetectionResult({1, 2, 3}, &forKind));
  ASSERT_TRUE(list.SetTextOrientationDetectionResult({1, 2, 0}, &forAll));

  CVyrImageRasterAndInformation page;  // 8-bit gray: kind 3
  MakeImage(page, 4, 4, 8);
  SetKeys(page, 1, 2);
  list.GetDetectionResultForImage(page);
  ASSERT_NE(page.GetTextOrientationResult(), nullptr);
  EXPECT_EQ(page.GetTextOrientationResult()->nTextAngle, 270);
  ASSERT_NE(page.GetPatchcodeResult(), nullptr);
  EXPECT_EQ(page.GetPatchcodeResult()->nDetectedPatchcode, 3);
}

TEST(DetectionResultList, TextEnhancedStreamLooksUpItsBinarizeMode) {
  CDetectionResultList list;
  CVyrImageRasterAndInformation forKov2;
  const BLANKPAGERESULT blank = BlankPage(1, 0);
  forKov2.SetBlankPageResult(&blank);
  ASSERT_TRUE(list.SetBlankPageDetectionResult({0, 0, 102}, &forKov2));
  // An entry without a result under kind 3, the kind an 8-bit gray page otherwise has. If the
  // lookup went by depth it would end here and the page would get no blank-page result.
  ASSERT_TRUE(list.SetBlankPageDetectionResult({0, 0, 3}, nullptr));

  CVyrImageRasterAndInformation page;
  MakeImage(page, 4, 4, 8);
  // A binarize mode of 102 takes the place of the kind derived from the depth, so the key looked
  // up is {0, 0, 102}.
  page.m_AssistantInformation.nBinarizeMode = 102;
  vyrtest::LogCapture log;
  list.GetDetectionResultForImage(page);
  EXPECT_NE(page.GetBlankPageResult(), nullptr);
  EXPECT_TRUE(log.Contains("CVyrEditPageFilter::GetDetectionResult result not found"));  // kind 0
}

TEST(DetectionResultList, ColourPageLooksUpKindFour) {
  CDetectionResultList list;
  CVyrImageRasterAndInformation detection;
  const BLANKPAGERESULT blank = BlankPage(1, 0);
  detection.SetBlankPageResult(&blank);
  ASSERT_TRUE(list.SetBlankPageDetectionResult({0, 0, 4}, &detection));
  CVyrImageRasterAndInformation gray, color;
  MakeImage(gray, 4, 4, 8);
  MakeImage(color, 4, 4, 24);
  // The gray page tries kinds 3 and 0, finds neither and stays without a result; just the 24-bit
  // page reaches the entry under kind 4.
  list.GetDetectionResultForImage(gray);
  list.GetDetectionResultForImage(color);
  EXPECT_TRUE(gray.IsNullBlankPageResult());
  EXPECT_FALSE(color.IsNullBlankPageResult());
}

TEST(DetectionResultList, FailedAllocationFailsTheSave) {
  CDetectionResultList list;
  // The switch is static and so outlasts this list. The check that follows is an EXPECT, since an
  // ASSERT that failed would return with the switch still on and upset later tests.
  CDetectionResultList::SetFailAllocationsForTesting(true);
  vyrtest::LogCapture log;
  EXPECT_FALSE(list.SetPatchcodeDetectionResult({0, 4, 0}, nullptr));
  CDetectionResultList::SetFailAllocationsForTesting(false);
  EXPECT_TRUE(log.Contains("SetBarcodeDetectionResult, addDetectionResult(0, 4, 0) failed"));
  EXPECT_TRUE(log.Contains("SetPatchcodeDetectionResult failed (0, 4, 0)"));
  // A failed save must leave no empty entry behind.
  EXPECT_EQ(list.GetCount(), 0u);
}

TEST(DetectionResultList, BarcodeIsADeepCopy) {
  CDetectionResultList list;
  {
    CVyrImageRasterAndInformation detection;
    BARCODERESULT barcode;
    // The entries are memory the result holds apart from its own fields, so copying the fields
    // alone would share it with the source. The count of 2 read back below comes from this call.
    ASSERT_TRUE(barcode.AllocateEntries(2));
    detection.SetBarcodeResult(&barcode);
    detection.SetProcessFlag(ProcessList_DetectBarcode, VYR_PROCESS_DONE);
    ASSERT_TRUE(list.SetBarcodeDetectionResult({0, 0, 0}, &detection));
  }  // the source is gone; the list keeps its own copy
  CVyrImageRasterAndInformation page;
  list.GetDetectionResult(page, {0, 0, 0});
  ASSERT_NE(page.GetBarcodeResult(), nullptr);
  EXPECT_EQ(page.GetBarcodeResult()->nBarcodeCount, 2);
  EXPECT_EQ(page.GetProcessFlag(ProcessList_DetectBarcode), VYR_PROCESS_DONE);
}

// ------------------------------------------------------------ the filter around a detection window

// Front window 0 is the detection window of host window 1; its image is
// read for blank-page detection.
class DetectionWindow : public ::testing::Test {
 protected:
  // Builds a front side of two windows, of which one is the host's, and no back side. The block
  // offers window 0's image for blank-page detection, and the flag on window 1 asks for that
  // detection.
  DetectionWindow() {
    m.SetWindows(2, 0);
    m.Model().m_HostWindowCount[F] = 1;
    block.bUseForBlankPageDetection = 1;
    m.SetRecordPointer(D, F, 0, 272, &block);
    m.Driver(F, 1).dwFlags16 |= kFlag16DetectBlankPaper;
  }

  FilterModel m;
  // The model is given this block's address, so a test can change the fields after the fixture is
  // built and the filter sees the new values.
  DETECTIONBYSPECIFIEDIMAGE block;
};

TEST_F(DetectionWindow, ResultsOfTheDetectionImageReachTheHostWindow) {
  ASSERT_TRUE(m.Model().GetDetectionWindowInfo(F, 0, nullptr));
  TestFilter filter(&m.Model());
  CVyrImageRasterAndInformation detection;
  MakeImage(detection, 4, 4, 8);
  SetKeys(detection, 0, 0);
  const BLANKPAGERESULT blank = BlankPage(1, 12);
  detection.SetBlankPageResult(&blank);
  detection.SetProcessFlag(ProcessList_BlankPageDetection, VYR_PROCESS_DONE);
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter.SaveDetectedInformation(detection));
  // The message gives the destination as 0, yet the page that receives the result carries window
  // key 1: the two numbers do not count the same way.
  EXPECT_TRUE(log.Contains(
      "CVyrFilter::SaveDetectedInformation, SetBlankPageDetectionResult(side=Front, srcWindow=0, dstWindowNum=0)"));

  CVyrImageRasterAndInformation page;
  MakeImage(page, 4, 4, 8);
  SetKeys(page, 0, 1);
  ASSERT_TRUE(filter.LoadDetectedInformation(page));
  ASSERT_NE(page.GetBlankPageResult(), nullptr);
  EXPECT_EQ(page.GetBlankPageResult()->NumberOfChangePointX, 12);
  EXPECT_EQ(page.GetProcessFlag(ProcessList_BlankPageDetection), VYR_PROCESS_DONE);
  // The page's own blank-page step now skips.
  EXPECT_EQ(filter.GetFilterState_BlankPageDetection(page), FILTERSTATE_DONE);
}

TEST_F(DetectionWindow, LoadingIntoTheDetectionImageItselfDoesNothing) {
  TestFilter filter(&m.Model());
  CVyrImageRasterAndInformation detection;
  SetKeys(detection, 0, 0);
  const BLANKPAGERESULT blank = BlankPage(1, 12);
  detection.SetBlankPageResult(&blank);
  // Saving first makes sure there is something to load, so the missing result below shows that the
  // filter passed over the image and not that the list was empty.
  ASSERT_TRUE(filter.SaveDetectedInformation(detection));
  CVyrImageRasterAndInformation again;
  SetKeys(again, 0, 0);
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter.LoadDetectedInformation(again));
  EXPECT_TRUE(again.IsNullBlankPageResult());
  EXPECT_TRUE(log.Contains("CVyrFilter::LoadDetectedInformation exit"));
}

// Having nothing to save counts as success: the call returns true and still logs its exit.
TEST_F(DetectionWindow, AHostWindowSavesNothing) {
  TestFilter filter(&m.Model());
  CVyrImageRasterAndInformation page;
  SetKeys(page, 0, 1);
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter.SaveDetectedInformation(page));
  EXPECT_TRUE(log.Contains("CVyrFilter::SaveDetectedInformation exit"));
}

TEST_F(DetectionWindow, OnlyTheResultsTheDetectionImageCannotStandForAreRemoved) {
  block.nResolution = 300;
  block.nBpp = 0;
  TestFilter filter(&m.Model());
  CVyrImageRasterAndInformation detection;
  SetKeys(detection, 0, 0);
  detection.SetColorOrGrayImageMode(kImageModeGray);
  // The detected 300 equals the block's own resolution and is removed all the same, so agreement
  // between the two does not keep a result.
  detection.SetResolutionResultDPI(300);
  detection.SetProcessFlag(ProcessList_DetectColorGray, VYR_PROCESS_DONE);
  detection.SetProcessFlag(ProcessList_DetectResolution, VYR_PROCESS_DONE);
  filter.ChageSpecifiedImageResult(detection);
  EXPECT_TRUE(detection.IsNullResolutionResult());
  // The state goes back along with the result; a DONE left behind would claim a resolution that is
  // no longer there.
  EXPECT_EQ(detection.GetProcessFlag(ProcessList_DetectResolution), VYR_PROCESS_NOTSELECTED);
  EXPECT_FALSE(detection.IsNullColorOrGrayResult());
  EXPECT_EQ(detection.GetProcessFlag(ProcessList_DetectColorGray), VYR_PROCESS_DONE);

  // The colour result survived the first call with a depth of 0, so its removal now is due to this
  // change alone.
  block.nBpp = 1;
  filter.ChageSpecifiedImageResult(detection);
  EXPECT_TRUE(detection.IsNullColorOrGrayResult());
  EXPECT_EQ(detection.GetProcessFlag(ProcessList_DetectColorGray), VYR_PROCESS_NOTSELECTED);
  EXPECT_EQ(detection.GetProcessFlag(ProcessList_DetectGrayBinary), VYR_PROCESS_NOTSELECTED);
}

// One window a side and no detection window: both calls must return true and reach their exit
// message, so callers need not check for detection windows first.
TEST(SavedResults, ASideWithoutDetectionWindowsSavesAndLoadsNothing) {
  FilterModel m;
  m.SetWindows(1, 1);
  TestFilter filter(&m.Model());
  CVyrImageRasterAndInformation page;
  vyrtest::LogCapture log;
  EXPECT_TRUE(filter.SaveDetectedInformation(page));
  EXPECT_TRUE(filter.LoadDetectedInformation(page));
  EXPECT_TRUE(log.Contains("CVyrFilter::SaveDetectedInformation exit"));
  EXPECT_TRUE(log.Contains("CVyrFilter::LoadDetectedInformation exit"));
}

}  // namespace
