// Rescan and discard around a sheet: neither without the colour-or-gray
// detection in the scanner; with it the combined stream refuses the
// rescan, the discard names its side; the rescan's image kind from the
// decision, and the status operations.
#include <gmock/gmock.h>

#include "acquisition/AcquisitionTestSupport.h"
#include "common/LogCapture.h"

namespace acqtest {
namespace {

// Calls the steps for re-reading or dropping a sheet one by one and checks the commands sent, the
// messages queued and the lines logged. Tests apply the settings first, then place the scanner's
// colour-or-gray result and the host's binarisation on the scan object; the filter mode is worked
// out from those two. The rescan window and gamma tests build on the same state. The closing tests
// use the fixture for the cancel check and the status query.
class RescanDiscardTest : public ScanFixture {
 protected:
  void Settings(bool colorOrGray, bool duplex = false) {
    ScanSettings settings;
    settings.colorOrGrayInScanner = colorOrGray;
    settings.duplex = duplex;
    ApplyScanSettings(*scan, settings);
  }
  // The colour-or-gray result: front at byte 0, back at byte 4.
  void Decision(uint8_t front, uint8_t back) {
    Bytes result(8, 0);
    result[0] = front;
    result[4] = back;
    ASSERT_TRUE(scan->ColorOrGrayBlock().Copy(result.data(), 8));
  }
  void HostBinarizeMode(uint32_t mode) {
    SCANFILTERSETTINGS* record = scan->FilterSettingsAt(CVyrSetting::DRIVER, 0, 0)->Record();
    record->nAutoColorBinarizeMode = mode;
  }
};

TEST_F(RescanDiscardTest, WithoutTheDetectionBitNeitherIsSent) {
  Settings(false);
  vyrtest::LogCapture log;
  // Both calls return true without sending anything, so true means only that the sheet may go on,
  // not that a rescan or discard took place.
  EXPECT_TRUE(scan->RescanProcess());
  EXPECT_TRUE(scan->DiscardProcess());
  EXPECT_TRUE(Traffic().empty());
  EXPECT_TRUE(log.Contains("SCVyrVSLumo::RescanProcess, not rescan case"));
  EXPECT_TRUE(log.Contains("SCVyrVSLumo::DiscardProcess, not rescan case"));
}

TEST_F(RescanDiscardTest, WithItTheCombinedStreamRefusesTheRescanAfterLoadingTheSheet) {
  Settings(true);
  vyrtest::LogCapture log;
  EXPECT_FALSE(scan->RescanProcess());
  EXPECT_TRUE(log.Contains("CVyrVSLumo::RescanProcess, rescan for complexed duplex image scanner is not implemented"));
  // The sheet load is the only command: the refusal comes after it, and no rescan command (C3h)
  // follows.
  EXPECT_EQ(Traffic(), std::vector<std::string>{"N 31 01 00 00 00 00 00 00 00 00"});
  EXPECT_TRUE(scanner.RescannedSides().empty());
}

TEST_F(RescanDiscardTest, WithoutASheetTheRescanCaseEndsTheBatchAsAnError) {
  Settings(true);
  scanner.Fail({0x31, 0x01}, ScannerSimulator::kCheckCondition, ScannerSimulator::SenseOf(3, 0x80, 0x00));
  // The return value is true although the batch has ended with an error, so a caller has to look
  // at IsBatchDone as well.
  EXPECT_TRUE(scan->RescanProcess());
  EXPECT_TRUE(scan->IsBatchDone());
  const std::vector<Seen> seen = DrainQueue(scan->ScanQueue());
  ASSERT_EQ(TypesOf(seen), std::vector<uint32_t>{VYR_MSG_ERROR});
  EXPECT_EQ(SenseText(seen[0].sense), "3/80h/00h");
}

struct SideCase {
  const char* name;
  bool backFirst;
  const char* data;
};

class DiscardSide : public RescanDiscardTest, public ::testing::WithParamInterface<SideCase> {};

TEST_P(DiscardSide, NamesTheSideInItsDataByte) {
  Settings(true, true);
  // The detection bit is set for side 1 explicitly, ahead of the case that discards side 01.
  ASSERT_TRUE(scan->OptionControlAt(CVyrSetting::SCANNER, 1, 0)->SetValue(CVyrDefineScanModeData::AutoColor, 1));
  scan->SetBackSideFirst(GetParam().backFirst);
  EXPECT_TRUE(scan->DiscardProcess());
  // The command announces one data byte, and that byte alone names the side: 00 for the front, 01
  // for the back.
  EXPECT_EQ(Traffic(), std::vector<std::string>{std::string("W C4 00 00 00 01 00 | ") + GetParam().data});
}

INSTANTIATE_TEST_SUITE_P(Sides, DiscardSide,
                         ::testing::Values(SideCase{"Front", false, "00"}, SideCase{"BackFirst", true, "01"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RescanDiscardTest, TheCommandsCarryTheirSideAndAFailureIsFalse) {
  // The two commands get different sides, so a side fixed in the code or shared between them would
  // show.
  EXPECT_TRUE(scan->SendRescanCommand(1));
  EXPECT_TRUE(scan->SendDiscardCommand(0));
  EXPECT_EQ(Traffic(), (std::vector<std::string>{"W C3 00 00 00 01 00 | 01", "W C4 00 00 00 01 00 | 00"}));
  EXPECT_EQ(scanner.RescannedSides(), Bytes{1});
  EXPECT_EQ(scanner.DiscardedSides(), Bytes{0});
  // Only the first command byte is given, so the scripted failure applies to the discard command
  // whatever follows it.
  scanner.Fail({0xC4}, ScannerSimulator::kCheckCondition, ScannerSimulator::SenseOf(5, 0x2C, 0));
  vyrtest::LogCapture log;
  EXPECT_FALSE(scan->SendDiscardCommand(1));
  EXPECT_TRUE(log.Contains("CVyrVSLumo::SendDiscardCommand, CVyrVSBase::ExecWrite failed (iErr=2)"));
}

// ---------------------------------------------------------------- the image kind

struct ModeCase {
  const char* name;
  uint8_t front;
  uint8_t back;
  uint32_t binarize;
  // When false, the call itself must return false and the row's mode is not compared.
  bool decided;
  uint32_t mode;
};

class FilterMode : public RescanDiscardTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(FilterMode, FollowsTheDecisionAndTheHostsBinarisation) {
  const ModeCase& row = GetParam();
  ScanSettings settings;
  settings.composition = CVyrWindowData::kCompositionGray;
  settings.colorOrGrayInScanner = true;
  ApplyScanSettings(*scan, settings);
  // The text enhancements the scanner can do are left to it.
  SetGeneral("REG_DO_KOV2_IN_SCANNER_FOR_TK-R370", 1);
  SetGeneral("REG_DO_ABC_IN_SCANNER_FOR_TK-R370", 1);
  Decision(row.front, row.back);
  HostBinarizeMode(row.binarize);
  uint32_t mode = 0;
  // Side 0 is asked for, so only the first byte of the decision counts; the back's byte must not
  // change the answer.
  EXPECT_EQ(scan->CreateAndSendRescanSetting_GetFilterMode(0, mode), row.decided);
  if (row.decided) {
    EXPECT_EQ(mode, row.mode);
  }
}

// A front byte of 1 gives colour, mode 4. A front byte of 0 leaves it to the binarisation: 1 and 5
// read gray (3), while 4 gives 102 and 6 gives 104. Binarisation 7, or a front byte such as 2 or
// FFh, leaves the mode undecided.
INSTANTIATE_TEST_SUITE_P(Decisions, FilterMode,
                         // Binarisations 1, 2, 3 and 5 are done in software from a gray read.
                         ::testing::Values(ModeCase{"ColourDecided", 1, 0, 1, true, 4},
                                           ModeCase{"BackDecidesNotTheFront", 0, 1, 1, true, 3},
                                           ModeCase{"GrayDecidedBinarize1InSoftware", 0, 0, 1, true, 3},
                                           ModeCase{"GrayDecidedBinarize5InSoftware", 0, 0, 5, true, 3},
                                           ModeCase{"GrayDecidedBinarize4", 0, 0, 4, true, 102},
                                           ModeCase{"GrayDecidedBinarize6", 0, 0, 6, true, 104},
                                           ModeCase{"BinarizeOutsideTheTable", 0, 0, 7, false, 0},
                                           ModeCase{"DecisionOtherThanZeroOrOne", 2, 0, 1, false, 0},
                                           ModeCase{"UndecidedFF", 0xFF, 0, 1, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RescanDiscardTest, NoDecisionNoFilterMode) {
  Settings(true);
  uint32_t mode = 0;
  vyrtest::LogCapture log;
  // The detection is switched on but no result has been stored, which is not the same as a stored
  // result of 0 (gray).
  EXPECT_FALSE(scan->CreateAndSendRescanSetting_GetFilterMode(0, mode));
  EXPECT_TRUE(log.Contains("CVyrVSLumo::CreateAndSendRescanSetting_GetFilterMode, no result"));
}

TEST_F(RescanDiscardTest, AFilterModeThatCannotBeDecidedSendsNothing) {
  ScanSettings settings;
  settings.composition = CVyrWindowData::kCompositionBiLevel;
  settings.bits = 1;
  settings.colorOrGrayInScanner = true;
  ApplyScanSettings(*scan, settings);
  // 3 is neither colour nor gray, so the mode stays open. It is settled before anything goes out,
  // which keeps the scanner and the later stages from getting half a rescan setting.
  Decision(3, 0);
  EXPECT_FALSE(scan->CreateAndSendRescanSetting(0));
  EXPECT_TRUE(Traffic().empty());
  EXPECT_TRUE(DrainQueue(scan->ScanQueue()).empty());
}

TEST_F(RescanDiscardTest, TheRescanWindowTakesTheKindAndTellsThePreprocessStage) {
  ScanSettings settings;
  settings.colorOrGrayInScanner = true;
  ApplyScanSettings(*scan, settings);
  Decision(0, 0);
  HostBinarizeMode(4);
  // A host window that needs colour makes the rescan colour, whatever the decision.
  scan->FilterSettingsAt(CVyrSetting::DRIVER, 0, 0)->Record()->dwFlags96 |= kFlag96PreventBleedThrough;
  ASSERT_TRUE(scan->CreateAndSendRescanSetting_SetWindow(0));
  const std::vector<scansim::Command> log = scanner.Log();
  ASSERT_EQ(log.size(), 1u);
  // 38h is 56 bytes, the 8-byte header and the window descriptor after it. The offsets below count
  // the header too, so byte 8 is the window number, 33 the composition and 34 the bits per pixel.
  EXPECT_EQ(scansim::HexOf(log[0].cdb), "24 00 00 00 00 00 00 00 38 00") << "the CDB states the window's length";
  ASSERT_GE(log[0].dataOut.size(), 52u);
  EXPECT_EQ(log[0].dataOut[8], 2) << "window 2 is the front's rescan";
  // Composition 5 is RGB colour. The front was decided gray, so this does not come from the
  // decision but from the host window's need for colour.
  EXPECT_EQ(log[0].dataOut[33], 5);
  EXPECT_EQ(log[0].dataOut[34], 8);
  EXPECT_EQ(log[0].dataOut[50] & 0x08, 0x08) << "primary gamma";
  // The kept copy has to follow what was sent, because the block geometry is worked out from it.
  EXPECT_EQ(scan->LastSetWindow(0).GetData()[8], 2);
  const std::vector<Seen> seen = DrainQueue(scan->ScanQueue());
  ASSERT_EQ(seen.size(), 1u);
  // This single message is how the preprocess stage learns that the window has changed.
  EXPECT_EQ(seen[0].tag, VYR_RESCAN_SET_WINDOW);
}

TEST_F(RescanDiscardTest, TheRescanGammaIsLinearForTheKind) {
  ScanSettings settings;
  settings.colorOrGrayInScanner = true;
  ApplyScanSettings(*scan, settings);
  Decision(1, 0);
  ASSERT_TRUE(scan->CreateAndSendRescanSetting_Gamma(0));
  const std::vector<scansim::Command> log = scanner.Log();
  ASSERT_EQ(log.size(), 4u);
  // Four tables are sent in this order, and the last qualifier, 1Ch, is the other three combined
  // (10h + 08h + 04h).
  const char* qualifiers[] = {"10", "08", "04", "1C"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(scansim::HexOf(log[i].cdb), std::string("2A 00 03 00 00 ") + qualifiers[i] + " 00 01 00 00");
    ASSERT_EQ(log[i].dataOut.size(), 256u);
    // In a linear table each entry equals its index, so entry 200 holds 200. The command's length
    // field, 00 01 00, states the same 256 bytes.
    EXPECT_EQ(log[i].dataOut[200], 200);
  }
}

// With detection windows the image kind serves them too.
class DetectionUnderTest : public ScanUnderTest {
 public:
  std::vector<uint32_t> depths;
  // Replaces the windows that the settings would give by one for each listed depth, on side 0
  // only. The list is cleared before the side is tested, so other sides get an empty list and not
  // the caller's old entries.
  void GetDetectionWindows(uint32_t side, DetectionWindowList& list) const override {
    list.clear();
    if (side != 0) return;
    for (uint32_t depth : depths) {
      DetectionWindowRecord record;
      record.DetectionBySpecifiedImage.nBpp = depth;
      list.push_back(record);
    }
  }
};

struct MergeCase {
  const char* name;
  uint32_t binarize;  // the side's own kind through the host's binarisation
  std::vector<uint32_t> depths;
  uint32_t mode;
};

class MergedFilterMode : public RescanDiscardTest, public ::testing::WithParamInterface<MergeCase> {
 protected:
  // The replacement must be in place before the base set-up runs, so that whatever it does to scan
  // is done to this object.
  void SetUp() override {
    scan = std::make_unique<DetectionUnderTest>();
    RescanDiscardTest::SetUp();
  }
};

TEST_P(MergedFilterMode, ServesEveryDetectionWindow) {
  const MergeCase& row = GetParam();
  ScanSettings settings;
  settings.composition = CVyrWindowData::kCompositionGray;
  settings.colorOrGrayInScanner = true;
  ApplyScanSettings(*scan, settings);
  SetGeneral("REG_DO_KOV2_IN_SCANNER_FOR_TK-R370", 1);
  SetGeneral("REG_DO_ABC_IN_SCANNER_FOR_TK-R370", 1);
  // The cast is valid only because this fixture's SetUp made scan a DetectionUnderTest.
  static_cast<DetectionUnderTest&>(*scan).depths = row.depths;
  Decision(0, 0);
  HostBinarizeMode(row.binarize);
  uint32_t mode = 0;
  ASSERT_TRUE(scan->CreateAndSendRescanSetting_GetFilterMode(0, mode));
  EXPECT_EQ(mode, row.mode);
}

// Alone, the side asks for 102. A 1-bit window of another kind or an 8-bit window raises the
// common read to gray (3), and a 24-bit window raises it to colour (4), even next to a 1-bit one.
// Depths 4 and 16 change nothing.
INSTANTIATE_TEST_SUITE_P(Windows, MergedFilterMode,
                         ::testing::Values(MergeCase{"None", 4, {}, 102},
                                           MergeCase{"ABinaryOneOfAnotherKind", 4, {1}, 3},
                                           MergeCase{"AGrayOne", 4, {8}, 3}, MergeCase{"AColourOne", 4, {1, 24}, 4},
                                           MergeCase{"OtherDepthsAddNothing", 4, {4, 16}, 102}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- status

struct CancelCase {
  const char* name;
  // The first byte of the panel state; 0 means that the test leaves the panel alone.
  uint8_t panel0;
  bool abort;
  uint32_t errorWord;
  bool stopBatch;
  // An empty text skips the log check.
  const char* line;
};

class Cancel : public RescanDiscardTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(Cancel, StopsTheBatchForEachReason) {
  const CancelCase& row = GetParam();
  Settings(false);
  if (row.panel0 != 0) scanner.PressPanel({row.panel0, 0, 0, 0, 0, 0, 0, 0});
  scan->SetAbort(row.abort);
  scan->SetErrorWord(row.errorWord);
  vyrtest::LogCapture log;
  // The return value is 0 in every row, also when the batch is stopped. What tells the cases apart
  // is the stop command D8h, sent once for each reason and not at all without one.
  EXPECT_EQ(scan->CheckCancel(), 0);
  EXPECT_EQ(CountCommands({0xD8}), row.stopBatch ? 1 : 0);
  if (row.line[0] != 0) {
    EXPECT_TRUE(log.Contains(row.line));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, Cancel,
    ::testing::Values(CancelCase{"Nothing", 0, false, 0, false, ""},
                      CancelCase{"StopButton", 0x40, false, 0, true, "CVyrVSLumo::CheckCancel, stop button"},
                      CancelCase{"Abort", 0, true, 0, true, "CVyrVSLumo::CheckCancel, abort scan"},
                      CancelCase{"StageError", 0, false, 7, true, "CVyrVSLumo::CheckCancel, error occur"}),
    [](const auto& info) { return std::string(info.param.name); });

// A return value other than 0 from the yield callback is the host's request to stop.
int32_t StopYield(int32_t, void*) { return 1; }

TEST_F(RescanDiscardTest, TheHostsYieldCallbackCancelsToo) {
  vyrapi::SCANFEEDSETTINGS feed{};
  feed.cbSize = sizeof(feed);
  feed.lpfnManualFeedYieldProc = StopYield;
  // The record is filled in as the vyrapi type and passed as the global type of the same name, so
  // the two must agree in layout.
  ASSERT_EQ(scan->SetScanFeedSettings(reinterpret_cast<const SCANFEEDSETTINGS*>(&feed)), 0);
  EXPECT_EQ(scan->CheckCancel(), 0);
  EXPECT_EQ(CountCommands({0xD8}), 1);
}

TEST_F(RescanDiscardTest, DataAndErrorBitComeFromTheStatus) {
  // 40h in byte 0 and 01h in byte 1 together raise both flags.
  scanner.SetStatus({0x40, 0x01, 0, 0, 0, 0, 0, 0});
  bool data = false;
  bool error = false;
  EXPECT_EQ(scan->IsDataExist(data, error), 0);
  EXPECT_TRUE(data);
  EXPECT_TRUE(error);
  scanner.SetStatus({0, 0, 0, 0, 0, 0, 0, 0});
  // Only error is cleared here. data still holds true from the first call, so the second call has
  // to write false to it for the check below to pass.
  error = false;
  EXPECT_EQ(scan->IsDataExist(data, error), 0);
  EXPECT_FALSE(data);
  EXPECT_FALSE(error);
}

}  // namespace
}  // namespace acqtest
