// Per-image settings: folio, duplex and hole-removal questions, margins
// added for detection (with the -4996 throws), delivered resolution, text
// enhancement modes and binarisation in software.
#include "settings/VyrImageSetting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/log/LogFile.h"
#include "settings/VyrDecisionsTestModel.h"

namespace {

using vyrtest::DecisionsModel;
constexpr uint32_t F = CVyrSetting::FRONT;
constexpr uint32_t B = CVyrSetting::BACK;
constexpr uint32_t kFeeder = 0;
constexpr uint32_t kFlatbed = 1;
constexpr uint32_t kBizCard = 2;

// ------------------------------------------------------------------ folio

struct FolioCase {
  const char* name;
  bool folioFlag;
  std::vector<FOLIOSETTING> elements;
  // Size the filter record claims to have. With 320 the folio list is read, with 244 it is not,
  // even though the pointer and count are set.
  uint64_t cbSize;
  bool feederFolio;  // IsFolioMode(feeder)
};

// Builds one list element. With the defaults the front side is not on the right and both angles
// are 0.
FOLIOSETTING Folio(uint32_t feeder, uint8_t bind, uint8_t frontRight = 0, int32_t left = 0, int32_t right = 0) {
  FOLIOSETTING f;
  f.nFeederType = feeder;
  f.bDoBind = bind;
  f.bPutFrontSideInRightSide = frontRight;
  f.nRotateAngleLeftSide = left;
  f.nRotateAngleRightSide = right;
  return f;
}

// With the flag set, folio mode is on unless an element for the asked feeding type says not to
// bind. An empty list, or one with only other feeding types, therefore answers true, even where
// those other elements do not bind.
const FolioCase kFolioCases[] = {
    {"FlagClear", false, {Folio(kFeeder, 1)}, 320, false},
    {"FlagWithoutElements", true, {}, 320, true},
    {"MatchingElementBinds", true, {Folio(kFlatbed, 0), Folio(kFeeder, 1)}, 320, true},
    {"MatchingElementDoesNotBind", true, {Folio(kFeeder, 0)}, 320, false},
    {"OnlyOtherFeedingTypes", true, {Folio(kFlatbed, 0), Folio(kBizCard, 0)}, 320, true},
    // Below the folio version the list is not read.
    {"OldRecordIgnoresElements", true, {Folio(kFeeder, 0)}, 244, true},
};

class FolioModeTable : public ::testing::TestWithParam<FolioCase> {};

TEST_P(FolioModeTable, AnswersFromTheFirstMatchingElement) {
  const FolioCase& c = GetParam();
  DecisionsModel m;
  m.SetWindows(1, 1);
  // The filter keeps a raw pointer into this vector. The case table is const, so a local copy
  // supplies writable elements, and it has to stay alive while the questions are asked.
  std::vector<FOLIOSETTING> elements = c.elements;
  SCANFILTERSETTINGS& f = m.Filter(F, 0);
  if (c.folioFlag) f.dwFlags8 |= kFlag8Folio;
  f.lpFolioSetting = elements.empty() ? nullptr : elements.data();
  f.nFolioSettingCount = static_cast<uint32_t>(elements.size());
  f.cbSize = c.cbSize;
  const CVyrImageSetting image(&m.Model());
  EXPECT_EQ(image.IsFolioMode(kFeeder), c.feederFolio);
  // Folio mode alone switches the duplex filter and duplex reading on.
  EXPECT_EQ(image.IsDuplexFilterOn(kFeeder), c.feederFolio);
  EXPECT_EQ(image.IsFourPointDetectionOrFolio(kFeeder), c.feederFolio);
  f.lpFolioSetting = nullptr;  // the vector dies with the test
  f.nFolioSettingCount = 0;
}

INSTANTIATE_TEST_SUITE_P(Cases, FolioModeTable, ::testing::ValuesIn(kFolioCases),
                         [](const ::testing::TestParamInfo<FolioCase>& info) { return std::string(info.param.name); });

// The flatbed element comes first in the list, so the feeder answers prove that the element is
// chosen by the image's feeding type and not by position.
TEST(FolioImage, ElementOfTheImageWindowGivesSidesAndAngles) {
  DecisionsModel m;
  m.SetWindows(1, 1);
  std::vector<FOLIOSETTING> elements = {Folio(kFlatbed, 1, 0, 90, 90), Folio(kFeeder, 1, 1, 45, 45)};
  for (uint32_t side : {F, B}) {
    SCANFILTERSETTINGS& f = m.Filter(side, 0);
    f.dwFlags8 |= kFlag8Folio;
    f.lpFolioSetting = elements.data();
    f.nFolioSettingCount = 2;
  }
  const CVyrImageSetting image(&m.Model());
  VyrImageFacts front;
  front.nfeedingType = kFeeder;
  // Copied from the front facts, so the two images differ in their side alone.
  VyrImageFacts back = front;
  back.nSide = 1;
  // The feeder element puts the front side on the right. Side 0 therefore answers right and side 1
  // left.
  EXPECT_TRUE(image.IsFolioFrontSideInRight(front));
  EXPECT_TRUE(image.IsImageOnRightSide(front));  // side 0 == !true
  EXPECT_FALSE(image.IsImageOnRightSide(back));
  EXPECT_EQ(image.GetFolioRotateAngleLeftSide(front), 0);    // 45 is no quarter turn
  EXPECT_EQ(image.GetFolioRotateAngleRightSide(front), 45);  // as stored
  // The flatbed element has the front-side flag at 0 and both angles at 90. Unlike 45, 90 is a
  // quarter turn, so the left angle comes back as stored.
  VyrImageFacts flatbed = front;
  flatbed.nfeedingType = kFlatbed;
  EXPECT_FALSE(image.IsFolioFrontSideInRight(flatbed));
  EXPECT_EQ(image.GetFolioRotateAngleLeftSide(flatbed), 90);
  // Folio needs deskew and four-point detection on the image.
  EXPECT_TRUE(image.IsDeskewNeededForImage(front));
  EXPECT_TRUE(image.IsFourPointDetectionNeededForImage(front));
  // State 1 marks the step as done, and a finished step must not be asked for a second time.
  front.stateDeskewAndAutoSizeCut = 1;  // already deskewed
  EXPECT_FALSE(image.IsDeskewNeededForImage(front));
  // Drops the pointers into the local vector. An empty list does not switch folio mode off, as the
  // FlagWithoutElements case shows, so the flag has to be cleared as well.
  for (uint32_t side : {F, B}) {
    m.Filter(side, 0).lpFolioSetting = nullptr;
    m.Filter(side, 0).nFolioSettingCount = 0;
  }
  // Folio off: always on the right side, no angles.
  m.Filter(F, 0).dwFlags8 = 0;
  EXPECT_TRUE(image.IsImageOnRightSide(back));
  EXPECT_EQ(image.GetFolioRotateAngleRightSide(back), 0);
}

// ----------------------------------------------------------------- duplex

TEST(DuplexQuestions, BackOnlyScanNeedsDuplexReadingWithOneWindow) {
  DecisionsModel m;
  m.SetWindows(1, 0);
  ASSERT_TRUE(m.Model().m_ScanData[CVyrSetting::DRIVER].SetSimplex(0));
  const CVyrImageSetting image(&m.Model());
  // The starting point: a simplex scan with a front window only needs neither duplex reading nor a
  // copy of the front settings.
  EXPECT_FALSE(image.IsDuplexReadingNeeded(kFeeder));
  EXPECT_FALSE(image.IsCopyFrontToBackNeeded(kFeeder));
  ASSERT_TRUE(m.Model().SetScanSide(CVyrSetting::DRIVER, F, 0, 1));  // back only
  EXPECT_TRUE(image.IsDuplexReadingNeeded(kFeeder));
  EXPECT_TRUE(image.IsCopyFrontToBackNeeded(kFeeder));
  VyrImageFacts facts;
  // In a back-only scan the sides are swapped for the scanner: image side 0 gives 1 and image side
  // 1 gives 0.
  EXPECT_EQ(image.GetScannerSide(facts), 1);
  facts.nSide = 1;
  EXPECT_EQ(image.GetScannerSide(facts), 0);
}

TEST(DuplexQuestions, DuplexScanDataAndFourPointDetection) {
  DecisionsModel m;
  m.SetWindows(1, 1);
  ASSERT_TRUE(m.Model().m_ScanData[CVyrSetting::DRIVER].SetDuplex(0));
  const CVyrImageSetting image(&m.Model());
  EXPECT_TRUE(image.IsDuplexReadingNeeded(kFeeder));
  EXPECT_FALSE(image.IsCopyFrontToBackNeeded(kFeeder));  // two windows are read already
  // Back to simplex, so that the filter setting below is the only thing left that can switch
  // duplex reading on.
  ASSERT_TRUE(m.Model().m_ScanData[CVyrSetting::DRIVER].SetSimplex(0));
  EXPECT_FALSE(image.IsDuplexFilterOn(kFeeder));
  // Only the back filter is changed, so the answers below show that the back side is examined too
  // and not just the front.
  m.Filter(B, 0).nColorSaturationMode = 1;  // four-point detection on the back
  EXPECT_TRUE(image.IsDuplexFilterOn(kFeeder));
  EXPECT_TRUE(image.IsDuplexReadingNeeded(kFeeder));
  EXPECT_FALSE(image.IsDuplexFilterOn(kFlatbed));  // the flatbed has no duplex filter for it
  EXPECT_TRUE(image.IsFourPointDetectionOrFolio(kBizCard));
  EXPECT_FALSE(image.IsFourPointDetectionOrFolio(kFlatbed));
}

// The filter flag stays set throughout; only the feeding type passed in changes the answer. On the
// feeder, hole removal also switches the duplex filter on.
TEST(DuplexQuestions, HoleRemovalIsOffOnTheFlatbed) {
  DecisionsModel m;
  m.SetWindows(1, 0);
  m.Filter(F, 0).dwFlags8 |= kFlag8HoleRemoval;
  const CVyrImageSetting image(&m.Model());
  EXPECT_TRUE(image.IsHoleRemovalSelected(kFeeder));
  EXPECT_TRUE(image.IsDuplexFilterOn(kFeeder));
  EXPECT_FALSE(image.IsHoleRemovalSelected(kFlatbed));
  EXPECT_FALSE(image.IsDuplexFilterOn(kFlatbed));
  EXPECT_FALSE(image.IsScanSideChangedForScanner(kFeeder));
}

// ---------------------------------------------------------------- margins

class Margins : public ::testing::Test {
 protected:
  // Prepares one front window at 300 dpi, an open gate and a known maximum width. A failed
  // assertion in here keeps the test body from running on a half-built model.
  void SetUp() override {
    m.SetWindows(1, 0);
    m.SetResolution(F, 0, 300, 300);
    // A MICR window needs four-point detection, which opens the gate.
    m.Filter(F, 0).lpDetectMicrInfo = DecisionsModel::MarkerPointer();
    // Scanner maximum width 10200 units at MUD 1200.
    std::vector<uint8_t> inquiry(64, 0);
    // The inquiry data is big-endian: 1200 is 0x04B0, so byte 5 gets 0x04 and byte 6 gets 0xB0.
    inquiry[5] = 1200 >> 8;
    inquiry[6] = 1200 & 0xFF;
    const uint32_t width = 10200;
    // The same order over four bytes: 10200 is 0x27D8, giving 00 00 27 D8. At 1200 units per inch
    // that is 8.5 inches.
    inquiry[20] = static_cast<uint8_t>(width >> 24);
    inquiry[21] = static_cast<uint8_t>(width >> 16);
    inquiry[22] = static_cast<uint8_t>(width >> 8);
    inquiry[23] = static_cast<uint8_t>(width);
    ASSERT_TRUE(m.Model().m_InquiryEx[CVyrSetting::SCANNER].Copy(inquiry.data(), 64));
    // Confirms that the model reads these bytes as intended, because the right margin tests depend
    // on this width.
    ASSERT_EQ(m.Model().GetMaxWidth(CVyrSetting::SCANNER), 10200);
  }
  // Positions and width are in the same 1200 per inch units as the maximum width. Height is left
  // alone.
  void Place(int32_t x, int32_t y, int32_t width) {
    m.SetWindowField(F, 0, CVyrWindowData::UpperLeftX, static_cast<uint32_t>(x));
    m.SetWindowField(F, 0, CVyrWindowData::UpperLeftY, static_cast<uint32_t>(y));
    m.SetWindowField(F, 0, CVyrWindowData::Width, static_cast<uint32_t>(width));
  }
  DecisionsModel m;
};

TEST_F(Margins, TenMillimetreBandOnTheFeederNothingOnTheFlatbed) {
  const CVyrImageSetting image(&m.Model());
  Place(0, 0, 1200);
  // With the gate closed every margin would be 0, and the zeros expected below would prove
  // nothing.
  ASSERT_TRUE(image.IsVSAddingMarginNeeded());
  EXPECT_EQ(image.GetVSAddingTopMargin(F, 0, kFeeder, false), -472);  // 10 / 25.4 x 1200
  EXPECT_EQ(image.GetVSAddingBottomMargin(F, 0, kFeeder), 472);
  EXPECT_EQ(image.GetVSAddingLeftMargin(F, 0, kFeeder, false), 0);  // nothing left of x 0
  // The window ends at 1200, and 1200 + 472 = 1672 is far below the maximum width of 10200, so the
  // band is not shortened.
  EXPECT_EQ(image.GetVSAddingRightMargin(F, 0, kFeeder, false), 472);
  // The flatbed gets no band, whichever way the keep argument is set.
  for (bool keep : {false, true}) {
    EXPECT_EQ(image.GetVSAddingTopMargin(F, 0, kFlatbed, keep), 0);
    EXPECT_EQ(image.GetVSAddingLeftMargin(F, 0, kFlatbed, keep), 0);
    EXPECT_EQ(image.GetVSAddingRightMargin(F, 0, kFlatbed, keep), 0);
  }
  EXPECT_EQ(image.GetVSAddingBottomMargin(F, 0, kFlatbed), 0);
  EXPECT_EQ(CVyrImageSetting::GetVSAddingMarginInMillimetres(kBizCard), 10u);
}

// Host margins reduce the added band, and the window position limits it. The last argument, called
// keep here, changes how the position counts.
TEST_F(Margins, HostMarginsAndWindowPosition) {
  const CVyrImageSetting image(&m.Model());
  Place(300, 100, 1200);
  SCANFILTERSETTINGS& f = m.Filter(F, 0);
  f.nTopMargin = 400;
  f.nBottomMargin = 72;
  f.nLeftMargin = 100;
  // Without keep, the host's top margin counts only beyond the window's own Y position: 400 - 100
  // = 300, which leaves -172. With keep the full 400 counts, which leaves -72.
  EXPECT_EQ(image.GetVSAddingTopMargin(F, 0, kFeeder, false), -472 + (400 - 100));
  EXPECT_EQ(image.GetVSAddingTopMargin(F, 0, kFeeder, true), -472 + 400);
  // The host already asks for 72 at the bottom, so 472 - 72 = 400 remains to be added.
  EXPECT_EQ(image.GetVSAddingBottomMargin(F, 0, kFeeder), 400);
  EXPECT_EQ(image.GetVSAddingLeftMargin(F, 0, kFeeder, false), -200);  // limited by 300 - 100
  EXPECT_EQ(image.GetVSAddingLeftMargin(F, 0, kFeeder, true), 0);
  f.nBottomMargin = -50;  // a negative host margin is not taken off
  EXPECT_EQ(image.GetVSAddingBottomMargin(F, 0, kFeeder), 472);
}

TEST_F(Margins, RightMarginStopsAtTheMaximumWidth) {
  const CVyrImageSetting image(&m.Model());
  Place(0, 0, 10200);  // touches the maximum width
  EXPECT_EQ(image.GetVSAddingRightMargin(F, 0, kFeeder, false), 0);
  // The window now ends 200 units before the maximum width. That is less than the band of 472, so
  // the width sets the limit.
  Place(0, 0, 10000);
  EXPECT_EQ(image.GetVSAddingRightMargin(F, 0, kFeeder, false), 200);
  m.Filter(F, 0).nRightMargin = 100;
  // The host's right margin takes up part of the same space: 10200 - 10000 - 100 = 100.
  EXPECT_EQ(image.GetVSAddingRightMargin(F, 0, kFeeder, false), 100);
  EXPECT_EQ(image.GetVSAddingRightMargin(F, 0, kFeeder, true), 0);  // keep: the end is the maximum width
}

// Top and bottom margins depend on the Y resolution, left and right on the X resolution, and all
// four on the unit. Each value is set to zero separately to show which margins it affects.
TEST_F(Margins, ZeroResolutionOrUnitThrowsMinus4996) {
  const CVyrImageSetting image(&m.Model());
  m.SetResolution(F, 0, 300, 0);
  // These two lines check only that an int is thrown; the value -4996 is checked in the try blocks
  // further down.
  EXPECT_THROW(image.GetVSAddingTopMargin(F, 0, kFeeder, false), int);
  EXPECT_THROW(image.GetVSAddingBottomMargin(F, 0, kFeeder), int);
  EXPECT_EQ(image.GetVSAddingLeftMargin(F, 0, kFeeder, false), 0);  // X resolution is fine
  m.SetResolution(F, 0, 0, 300);
  try {
    image.GetVSAddingRightMargin(F, 0, kFeeder, false);
    // Reached only if the call returns normally; without it a missing throw would go unnoticed.
    ADD_FAILURE() << "no throw for X resolution 0";
  } catch (int code) {
    EXPECT_EQ(code, -4996);
  }
  // Valid resolutions are restored first, so that the throws below can come only from the zero
  // unit.
  m.SetResolution(F, 0, 300, 300);
  m.SetMud(0);
  // Each margin gets its own try block, because a throw ends the block and would skip any calls
  // after it. The number in the message tells which margin failed.
  for (int which = 0; which < 4; ++which) {
    try {
      switch (which) {
        case 0:
          image.GetVSAddingTopMargin(F, 0, kFeeder, false);
          break;
        case 1:
          image.GetVSAddingBottomMargin(F, 0, kFeeder);
          break;
        case 2:
          image.GetVSAddingLeftMargin(F, 0, kFeeder, false);
          break;
        default:
          image.GetVSAddingRightMargin(F, 0, kFeeder, false);
          break;
      }
      ADD_FAILURE() << "no throw for MUD 0, margin " << which;
    } catch (int code) {
      EXPECT_EQ(code, -4996) << which;
    }
  }
}

TEST_F(Margins, ThrowsAfterNamingTheOperationSideAndWindow) {
  struct Sink {
    static void Collect(void* context, uint32_t level, const char* text) {
      // Lines of other levels are dropped, so the count of three below depends on the errors
      // alone.
      if (level == CLogFile::kLevelError) static_cast<std::vector<std::string>*>(context)->push_back(text);
    }
  };
  std::vector<std::string> errors;
  CLogFile::SetLineSinkForTesting(&Sink::Collect, &errors);
  const CVyrImageSetting image(&m.Model());
  m.SetResolution(F, 0, 0, 0);
  EXPECT_THROW(image.GetVSAddingTopMargin(F, 0, kFeeder, false), int);
  EXPECT_THROW(image.GetVSAddingLeftMargin(F, 0, kFeeder, false), int);
  m.SetResolution(F, 0, 300, 300);
  m.SetMud(0);
  EXPECT_THROW(image.GetVSAddingBottomMargin(F, 0, kFeeder), int);
  // Detached before the checks: a failing ASSERT_EQ leaves the test at once, and the sink would
  // then still point to the destroyed vector.
  CLogFile::SetLineSinkForTesting(nullptr, nullptr);
  ASSERT_EQ(errors.size(), 3u);
  // The resolution errors name the axis that belongs to the margin, Y for top and X for left,
  // although both were zero.
  EXPECT_EQ(errors[0], "CVyrImageSetting::GetVSAddingTopMargin, GetYResolution(DRIVER, Front, 0) <= 0");
  EXPECT_EQ(errors[1], "CVyrImageSetting::GetVSAddingLeftMargin, GetXResolution(DRIVER, Front, 0) <= 0");
  EXPECT_EQ(errors[2], "CVyrImageSetting::GetVSAddingBottomMargin, (long)GetMUD(DRIVER, Front, 0) <= 0");
}

// The gate is tested before the unit, so a zero unit does not throw while no margin is wanted.
TEST_F(Margins, WithoutTheGateEveryMarginIsZeroEvenWithZeroUnit) {
  m.Filter(F, 0).lpDetectMicrInfo = nullptr;
  m.SetMud(0);
  const CVyrImageSetting image(&m.Model());
  EXPECT_FALSE(image.IsVSAddingMarginNeeded());
  EXPECT_EQ(image.GetVSAddingTopMargin(F, 0, kFeeder, false), 0);
  EXPECT_EQ(image.GetVSAddingRightMargin(F, 0, kFeeder, false), 0);
  m.Filter(F, 0).dwFlags16 |= kFlag16RemoveShadow;  // shadow removal opens it too
  EXPECT_TRUE(image.IsVSAddingMarginNeeded());
}

// ------------------------------------------------- resolution and modes

TEST(DeliveredResolution, DetectedResolutionOrTheWindows) {
  DecisionsModel m;
  m.SetWindows(1, 0);
  // Different X and Y values show that each method reads its own axis.
  m.SetResolution(F, 0, 300, 200);
  const CVyrImageSetting image(&m.Model());
  VyrImageFacts facts;
  uint32_t x = 0, y = 0;
  ASSERT_TRUE(image.GetXResolutionDeliveringToDriver(facts, F, 0, x));
  ASSERT_TRUE(image.GetYResolutionDeliveringToDriver(facts, F, 0, y));
  EXPECT_EQ(x, 300u);
  EXPECT_EQ(y, 200u);
  // Once detection has run and left a result, its single value replaces both axes, so 300 x 200
  // becomes 150 x 150.
  facts.stateDetectResolution = 1;
  facts.hasResolutionResult = true;
  facts.ResultDPI = 150;
  ASSERT_TRUE(image.GetXResolutionDeliveringToDriver(facts, F, 0, x));
  ASSERT_TRUE(image.GetYResolutionDeliveringToDriver(facts, F, 0, y));
  EXPECT_EQ(x, 150u);
  EXPECT_EQ(y, 150u);
  // A detected resolution of 0 is a failure. The method answers false and does not fall back to
  // the window's 300.
  facts.ResultDPI = 0;
  EXPECT_FALSE(image.GetXResolutionDeliveringToDriver(facts, F, 0, x));
  facts.hasResolutionResult = false;
  EXPECT_FALSE(image.GetYResolutionDeliveringToDriver(facts, F, 0, y));
  // Without a model the question answers false instead of reading through the null pointer.
  const CVyrImageSetting none(nullptr);
  EXPECT_FALSE(none.GetXResolutionDeliveringToDriver(VyrImageFacts{}, F, 0, x));
}

struct TextModeCase {
  const char* name;
  uint32_t windowEnhancement;
  int32_t imageMode;
  uint32_t colorGray, grayBinary;
  uint32_t bps;
  bool mode1, mode2, mode3;
};

// The window's own request gives mode 1 for value 1 and mode 3 for value 3. Otherwise a detected
// image mode of 101 gives mode 1 and 102 gives mode 2, but only once detection is complete:
// gray/binary state 0 after color state 1 is still pending, as is state 2 after color state 2. A
// one-bit image gets no mode, even when both the window and detection ask for one.
const TextModeCase kTextModeCases[] = {
    {"WindowAsksKov1", 1, 0, 0, 0, 8, true, false, false},
    {"WindowAsksFtf", 3, 0, 0, 0, 8, false, false, true},
    {"OneBitImageNever", 1, 101, 1, 1, 1, false, false, false},
    {"DetectedKov2Done", 0, 102, 1, 2, 8, false, true, false},
    {"DetectedKov2GrayBinaryPending", 0, 102, 1, 0, 8, false, false, false},
    {"DetectedKov1ColorNotSelected", 0, 101, 2, 1, 8, true, false, false},
    {"DetectedKov1ColorNotSelectedPending", 0, 101, 2, 2, 8, false, false, false},
    {"DetectionNotRun", 0, 103, 0, 1, 8, false, false, false},
};

class TextEnhancementModes : public ::testing::TestWithParam<TextModeCase> {};

TEST_P(TextEnhancementModes, WindowOrAutomaticDetection) {
  const TextModeCase& c = GetParam();
  DecisionsModel m;
  m.SetWindows(1, 0);
  m.Filter(F, 0).nTextEnhancement = c.windowEnhancement;
  const CVyrImageSetting image(&m.Model());
  VyrImageFacts facts;
  facts.nImageMode = c.imageMode;
  facts.stateDetectColorGray = c.colorGray;
  facts.stateDetectGrayBinary = c.grayBinary;
  facts.bitsPerSample = c.bps;
  // Fixed at 1, so bits per sample is the only part of the format that varies between cases.
  facts.samplesPerPixel = 1;
  EXPECT_EQ(image.IsTextEnhancementMode1(facts), c.mode1);
  EXPECT_EQ(image.IsTextEnhancementMode2(facts), c.mode2);
  EXPECT_EQ(image.IsTextEnhancementMode3(facts), c.mode3);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextEnhancementModes, ::testing::ValuesIn(kTextModeCases),
                         [](const ::testing::TestParamInfo<TextModeCase>& info) {
                           return std::string(info.param.name);
                         });

struct BinarizeCase {
  const char* name;
  uint32_t binarizeMode;
  // An empty value means the switch is not set at all, which the cases keep apart from a switch
  // set to 0.
  vyrtest::SwitchValue kov2;
  vyrtest::SwitchValue abc;
  uint32_t feedingType;
  bool inSoftware;
};

// Mode 4 looks at the kov2 switch and mode 6 at the abc switch. Values 1 and 2 move the work out
// of software; an unset switch, 0 and all ones leave it there. Mode4OnlyAbcSwitch shows that the
// other mode's switch has no influence.
const BinarizeCase kBinarizeCases[] = {
    {"Mode1", 1, std::nullopt, std::nullopt, kFeeder, true},
    {"Mode5", 5, std::nullopt, std::nullopt, kFeeder, true},
    {"Mode4NoSwitch", 4, std::nullopt, std::nullopt, kFeeder, true},
    {"Mode4SwitchAllOnes", 4, 0xFFFFFFFFu, std::nullopt, kFeeder, true},
    {"Mode4SwitchZero", 4, 0u, std::nullopt, kFeeder, true},
    {"Mode4Switch1", 4, 1u, std::nullopt, kFeeder, false},
    {"Mode4Switch2", 4, 2u, std::nullopt, kFeeder, false},
    {"Mode4OnlyAbcSwitch", 4, std::nullopt, 1u, kFeeder, true},
    {"Mode6Switch1", 6, std::nullopt, 1u, kFeeder, false},
    {"Mode6NoSwitch", 6, std::nullopt, std::nullopt, kFeeder, true},
    {"Mode0", 0, std::nullopt, std::nullopt, kFeeder, false},
    {"Mode7", 7, std::nullopt, std::nullopt, kFeeder, false},
    {"FlatbedMode1", 1, std::nullopt, std::nullopt, kFlatbed, false},
};

class BinarizeInSoftware : public ::testing::TestWithParam<BinarizeCase> {};

TEST_P(BinarizeInSoftware, AutomaticBinarizeModeAndSwitches) {
  const BinarizeCase& c = GetParam();
  DecisionsModel m;
  m.SetWindows(1, 0);
  // A colour window: the model's own binarisation test stays false.
  m.SetComposition(F, 0, CVyrWindowData::kCompositionRGB);
  m.Filter(F, 0).nAutoColorBinarizeMode = c.binarizeMode;
  m.SetSwitch("REG_DO_KOV2_IN_SCANNER_FOR_TK-R370", c.kov2);
  m.SetSwitch("REG_DO_ABC_IN_SCANNER_FOR_TK-R370", c.abc);
  // If the model's own test were true it would decide the answer alone, and the mode and switches
  // would not be tested.
  ASSERT_FALSE(m.Model().DoBinarizeInVS());
  const CVyrImageSetting image(&m.Model());
  EXPECT_EQ(image.DoBinarizeInVS(F, c.feedingType), c.inSoftware);
}

INSTANTIATE_TEST_SUITE_P(Cases, BinarizeInSoftware, ::testing::ValuesIn(kBinarizeCases),
                         [](const ::testing::TestParamInfo<BinarizeCase>& info) {
                           return std::string(info.param.name);
                         });

// No automatic binarize mode is set here, so the answers come from the gray bit first and then
// from the model's own test.
TEST(BinarizeInSoftware, GrayBitOrModelTestDecideFirst) {
  DecisionsModel m;
  m.SetWindows(2, 0);
  for (uint32_t w : {0u, 1u}) m.SetComposition(F, w, CVyrWindowData::kCompositionRGB);
  // Set on the second window only, so looking at window 0 alone would miss it.
  m.Filter(F, 1).nAutoColor = 0x80;  // a window that may become gray
  const CVyrImageSetting image(&m.Model());
  EXPECT_TRUE(image.DoBinarizeInVS(F, kFeeder));
  // The gray bit has no effect on the flatbed, whereas the model's own test below decides there as
  // well.
  EXPECT_FALSE(image.DoBinarizeInVS(F, kFlatbed));
  m.SetComposition(F, 0, CVyrWindowData::kCompositionBiLevel);  // the model binarises
  EXPECT_TRUE(image.DoBinarizeInVS(F, kFlatbed));
}

}  // namespace

namespace {

// Side and window numbers come from the image's own records; values that
// address no window answer like an absent window.
TEST(ImageQuestionsGuards, ImageRecordsOutsideTheWindowsReadNothing) {
  DecisionsModel m;
  m.SetWindows(1, 0);
  // These settings make the questions answer true for a valid image, so the later false answers
  // can come only from the bad side or window number.
  m.Filter(F, 0).nDeskew = kDeskewAsked;
  m.Filter(F, 0).nTextEnhancement = 1;
  const CVyrImageSetting image(&m.Model());
  VyrImageFacts facts;
  facts.bitsPerSample = 8;
  facts.samplesPerPixel = 1;
  EXPECT_TRUE(image.IsDeskewNeededForImage(facts));
  EXPECT_TRUE(image.IsTextEnhancementMode1(facts));
  // One below the valid sides 0 and 1, one just above them, and one far outside.
  for (int32_t side : {-1, 2, 1000}) {
    facts.nSide = side;
    EXPECT_FALSE(image.IsDeskewNeededForImage(facts)) << side;
    EXPECT_FALSE(image.IsTextEnhancementMode1(facts)) << side;
    EXPECT_FALSE(image.IsFourPointDetectionNeededForImage(facts)) << side;
    EXPECT_EQ(image.GetFeedingAngle(facts), 0) << side;
  }
  // The side is valid again, so the negative window number alone has to cause the refusal.
  facts.nSide = 0;
  facts.nWindowID = -5;
  EXPECT_FALSE(image.IsDeskewNeededForImage(facts));
  facts.nfeedingType = -1;
  EXPECT_FALSE(image.IsFolioFrontSideInRight(facts));
}

}  // namespace
