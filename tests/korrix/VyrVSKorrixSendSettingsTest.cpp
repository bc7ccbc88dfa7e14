// Making and sending the scan settings: what is refused and what then
// reaches the scanner, the duplex merge as the scanner receives it, the
// windows of a rescan, the panel events that the translation reads, the
// steps around the sending, and the feeding type.
#include <gtest/gtest.h>

#include "ScanSettingsTestSupport.h"
#include "korrix/VyrVSKorrixMerge.h"

namespace {

using namespace vyrtest;
using namespace vyrtest::scansettings;

using S = CVyrSetting;

// The same command as kPanelRead below in binary form, for a host that reads the panel itself. Its
// length of 8 must match the buffer passed with it.
constexpr uint8_t kReadPanelCdb[] = {0x28, 0x00, 0x84, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00};
const std::string kPanelRead = "R 28 00 84 00 00 00 00 00 08 00";
// Bit in panel byte 0, unlike the new-file event, so both can be reported by one read.
constexpr uint8_t kStopButton = 0x40;
constexpr uint8_t kNewFileEvent = 0x01;  // panel byte 1

// Window 0 of the SCANNER copy of a side: the window and its three pages.
struct ScannerSide {
  // Order matters, as the tests index it: 0 window, 1 read control, 2 filter control, 3 option
  // control.
  std::vector<Bytes> blocks;
  // Compares every byte of the four blocks, so one EXPECT_EQ shows that a whole side was left
  // untouched.
  bool operator==(const ScannerSide&) const = default;
};

// Takes copies of the bytes, so a snapshot keeps its values when a later translation or send
// changes the korrix object's blocks. The side must have blocks at index 0, since the pointers are
// dereferenced; an empty block gives empty bytes.
ScannerSide SnapshotOf(KorrixUnderTest& korrix, uint32_t side) {
  return {{BytesOf(*korrix.WindowDataAt(S::SCANNER, side, 0)), BytesOf(*korrix.ReadControlAt(S::SCANNER, side, 0)),
           BytesOf(*korrix.FilterControlAt(S::SCANNER, side, 0)),
           BytesOf(*korrix.OptionControlAt(S::SCANNER, side, 0))}};
}

// The scanner's GET SCAN MODE answer for filter control names page 35h.
void FilterControlAnsweredAs35h(scansim::ScannerSimulator& scanner) {
  // Starts from the regular answer for page 36h and changes only the page code, so length and
  // layout stay valid and the translation fails on the code alone.
  Bytes answer = scansim::ScannerSimulator::ScanModeAnswer(0x36);
  answer[4] = 0x35;
  scanner.Answer(Hex("D5 00 36"), answer);
}

// ---------------------------------------------------------------- refusals

struct RefusalCase {
  // One refusal: the host edit that causes it, the error line of the field setter that fails
  // first, and an optional change to the scanner's answers for causes the host cannot produce.
  const char* name;
  std::function<void(HostScan&)> host;
  std::string errorLine;
  std::function<void(scansim::ScannerSimulator&)> scanner = {};
};

// Each fails the translation with the line of the field it could not
// write; nothing is sent.
TEST(SendSettingsRefusal, AHostBlockTooShortForAFieldFailsItsStepAndNothingIsSent) {
  // The lengths are chosen to end just before a field. A read-control page of 10 bytes has bytes 0
  // to 9 and auto-size is in byte 10; an option-control page of 9 bytes has 0 to 8 and
  // continue-scan is in byte 9. The 40-byte window still takes its identifier and fails at the
  // compression type.
  const RefusalCase cases[] = {
      {"read-control page of 10 bytes", [](HostScan& s) { s.front[0].readControl.bytes.resize(10); },
       "CVyrVSKorrix::SetScannerSettings_ReadControl, SetAutoSize(FALSE) is failed"},
      {"no SET WINDOW", [](HostScan& s) { s.front[0].sendWindow = false; },
       "CVyrVSKorrix::SetScannerSettings_SetWindow, SetWindowIdentifiler(0) is failed"},
      {"window of 40 bytes", [](HostScan& s) { s.front[0].window.bytes.resize(40); },
       "CVyrVSKorrix::SetScannerSettings_SetWindow, SetCompType(0) is failed"},
      {"filter-control page of code 35h", [](HostScan&) {},
       "CVyrVSKorrix::SetScannerSettings_FilterControl, SetDropOutColorSide(Front, 0) is failed",
       FilterControlAnsweredAs35h},
      {"option-control page of 9 bytes", [](HostScan& s) { s.front[0].optionControl.bytes.resize(9); },
       "CVyrVSKorrix::SetScannerSettings_OptionControl, SetContinueScan(FALSE) is failed"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Everything is built anew for each row, so an altered scanner answer cannot reach the next
    // one. The sandbox and the guard are declared before the session and therefore outlive it.
    RegistrySandbox sandbox{{"HKCU\\" + RegistrySandbox::ProgramKeyPath()}};
    vyrtest::SensorVersionGuard version;
    ScanSession session;
    // Has to come before Open, because the scanner's own pages are fetched then; a later change of
    // the answer would not be seen by the translation.
    if (c.scanner) c.scanner(session.scanner);
    session.Open();
    HostScan scan;
    c.host(scan);
    LogCapture log;
    EXPECT_FALSE(session.MakeAndSend(scan));
    EXPECT_TRUE(log.Has(CLogFile::kLevelError, c.errorLine)) << c.errorLine;
    // The outer line tells a failed translation from a failed sending, which logs SendScanSettings
    // instead.
    EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrVSKorrix::MakeAndSendScanSettings, SetScannerSettings is failed"));
    EXPECT_EQ(session.scanner.CommandCount(), 0u);
  }
}

// A failure in the third page step: the front window and read control are
// translated, the front's option control and the whole back are not.
TEST(SendSettingsRefusal, AFailedFilterControlStepStopsTheTranslationWhereItIs) {
  RegistrySandbox sandbox{{"HKCU\\" + RegistrySandbox::ProgramKeyPath()}};
  vyrtest::SensorVersionGuard version;
  ScanSession session;
  FilterControlAnsweredAs35h(session.scanner);
  session.Open();
  KorrixUnderTest& korrix = session.korrix;
  // Configure hands over the host's windows without translating them, so the snapshots below show
  // the state just before the translation.
  session.Configure(DuplexHost());
  session.scanner.ClearLog();
  const ScannerSide frontBefore = SnapshotOf(korrix, S::FRONT);
  const ScannerSide backBefore = SnapshotOf(korrix, S::BACK);
  LogCapture log;

  EXPECT_FALSE(korrix.MakeAndSendScanSettings());

  // The front window and read control must equal what a successful duplex scan would send, which
  // shows that steps done before the failure are not rolled back. Block 2 is the step that failed,
  // and nothing is claimed about it.
  const ExpectedScan translated = Duplex();
  const ScannerSide front = SnapshotOf(korrix, S::FRONT);
  EXPECT_EQ(front.blocks[0], translated.front->bytes);
  EXPECT_EQ(front.blocks[1], translated.readControl.bytes);
  EXPECT_EQ(front.blocks[3], frontBefore.blocks[3]);
  EXPECT_EQ(SnapshotOf(korrix, S::BACK), backBefore);
  EXPECT_EQ(session.scanner.CommandCount(), 0u);
  for (const char* line :
       {"CVyrVSKorrix::SetScannerSettingsSide, SetScannerSettings_FilterControl([Front], Front) is failed",
        "CVyrVSKorrix::SetScannerSettings, SetScannerSettingsSide(FRONT) is failed"})
    EXPECT_TRUE(log.Has(CLogFile::kLevelError, line)) << line;
  // The missing start lines show that the later steps were not entered at all, which unchanged
  // bytes alone would not prove.
  EXPECT_FALSE(log.Contains("CVyrVSKorrix::SetScannerSettings_OptionControl(Front, Front) start"));
  EXPECT_FALSE(log.Contains("CVyrVSKorrix::SetScannerSettingsSide(Back) start"));
}

struct SendSettings : ScanSettingsFixture {};

// The margins that software steps need are measured in lines of the
// window: without a unit or a Y resolution the question throws, before
// anything reaches the scanner.
TEST_F(SendSettings, MarginsWithoutAUnitOrAYResolutionThrowBeforeAnythingIsSent) {
  struct Case {
    const char* name;
    std::function<void(HostScan&)> host;
    std::string errorLine;
  };
  const Case cases[] = {
      {"MUD 0", [](HostScan& s) { s.mud = 0; },
       "CVyrImageSetting::GetVSAddingTopMargin, (long)GetMUD(DRIVER, Front, 0) <= 0"},
      {"Y resolution 0", [](HostScan& s) { s.front[0].window.Resolution(300, 0); },
       "CVyrImageSetting::GetVSAddingTopMargin, GetYResolution(DRIVER, Front, 0) <= 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostScan scan;
    // A scan without a software step does not ask for the margins, and then neither a zero unit
    // nor a zero resolution would throw.
    scan.front[0].Filter().nDeskew = 1;  // deskewed in software: margins needed
    c.host(scan);
    LogCapture log;
    // Stays 0 if nothing is thrown, so the comparison below fails in that case too. The handler
    // takes only int32_t; an exception of another type ends the test as a failure.
    int32_t thrown = 0;
    try {
      MakeAndSend(scan);
    } catch (int32_t code) {
      thrown = code;
    }
    EXPECT_EQ(thrown, -4996);
    EXPECT_TRUE(log.Has(CLogFile::kLevelError, c.errorLine)) << c.errorLine;
    EXPECT_EQ(scanner.CommandCount(), 0u);
  }
}

// With no windows the translation has nothing to do and succeeds; it is the sending that refuses,
// as the second log line shows. The step after the sending reports failure as well.
TEST_F(SendSettings, NoScannerWindowOnEitherSideSendsNothing) {
  HostScan scan;
  scan.front.clear();
  LogCapture log;
  EXPECT_FALSE(MakeAndSend(scan));
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrVSKorrix::SendScanSettings, !bIsFrontExisting && !bIsBackExisting"));
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrVSKorrix::MakeAndSendScanSettings, SendScanSettings is failed"));
  EXPECT_EQ(scanner.CommandCount(), 0u);
  EXPECT_FALSE(korrix.SendScanSettings_After());
}

// The scanner refuses a command: what was sent stays sent, nothing follows.
TEST_F(SendSettings, ARefusedCommandEndsTheSending) {
  struct Case {
    const char* name;
    Bytes refused;
    // Includes the refused command itself, since it did reach the scanner. For the read-control
    // page that is 3: front window, back window, then the page.
    size_t sent;  // commands of the golden duplex traffic that reach the scanner
    std::string errorLine;
  };
  const Case cases[] = {
      {"front SET WINDOW", Hex("24"), 1,
       "CVyrVSKorrix::SendScanSettings, ExecWrite(cdb_SetWindow.GetPtr(), m_WindowData[SCANNER][FRONT][0]) is failed"},
      {"read-control page", Hex("D6"), 3, "CVyrVSKorrix::SendScanSettings, ExecWrite (m_ReadControlData) is failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Matches by the first command byte. The second row needs SET WINDOW to succeed again, so the
    // first refusal must not outlast its round. The sense values are the SCSI illegal request,
    // invalid field in parameter list.
    scanner.Fail(c.refused, scansim::ScannerSimulator::kCheckCondition,
                 scansim::ScannerSimulator::SenseOf(0x05, 0x26, 0x00));
    LogCapture log;
    EXPECT_FALSE(MakeAndSend(DuplexHost()));
    std::vector<std::string> expected = Duplex().Traffic();
    // Cuts the full golden traffic down to its beginning, so the comparison checks both what was
    // sent and that nothing followed.
    expected.resize(c.sent);
    EXPECT_EQ(Traffic(scanner), expected);
    EXPECT_TRUE(log.Has(CLogFile::kLevelError, c.errorLine)) << c.errorLine;
    EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrVSKorrix::MakeAndSendScanSettings, SendScanSettings is failed"));
  }
}

// ---------------------------------------------------------------- the duplex merge as sent

// The SCANNER blocks of both sides as the translation left them, changed
// by a case before they are sent.
struct ScannerBlocks {
  // Working copies: a case edits these and the test writes them back into the korrix object. The
  // member order is also the order of the initialiser in the test.
  WindowBytes front, back;
  PageBytes readFront, readBack, filterFront, filterBack, optionFront, optionBack;
};

// The first function edits the blocks of both sides before the merge, the second the expected
// traffic after it. A nullptr for the second means the merge must give the plain duplex traffic.
struct MergeCase {
  const char* name;
  std::function<void(ScannerBlocks&)> given;
  std::function<void(ExpectedScan&)> sent;
};

// Found by gtest through argument-dependent lookup. Without it a failing case would be printed as
// the raw bytes of the struct.
void PrintTo(const MergeCase& c, std::ostream* out) { *out << c.name; }

struct SendMerged : SendSettings, ::testing::WithParamInterface<MergeCase> {
  // ASSERT_TRUE needs a function returning void, hence the helper. A failed assertion leaves only
  // Put: the test is marked as failed but goes on.
  static void Put(CVyrCdbData& block, const Bytes& bytes) { ASSERT_TRUE(block.Copy(bytes.data(), bytes.size())); }
};

TEST_P(SendMerged, Traffic) {
  const MergeCase& c = GetParam();
  // A complete pass first, so that the SCANNER blocks hold a real translation for the cases to
  // edit.
  ASSERT_TRUE(MakeAndSend(DuplexHost()));
  ScannerBlocks blocks{WindowBytes{BytesOf(*korrix.WindowDataAt(S::SCANNER, S::FRONT, 0))},
                       WindowBytes{BytesOf(*korrix.WindowDataAt(S::SCANNER, S::BACK, 0))},
                       PageBytes{BytesOf(*korrix.ReadControlAt(S::SCANNER, S::FRONT, 0))},
                       PageBytes{BytesOf(*korrix.ReadControlAt(S::SCANNER, S::BACK, 0))},
                       PageBytes{BytesOf(*korrix.FilterControlAt(S::SCANNER, S::FRONT, 0))},
                       PageBytes{BytesOf(*korrix.FilterControlAt(S::SCANNER, S::BACK, 0))},
                       PageBytes{BytesOf(*korrix.OptionControlAt(S::SCANNER, S::FRONT, 0))},
                       PageBytes{BytesOf(*korrix.OptionControlAt(S::SCANNER, S::BACK, 0))}};
  // The edits go in after the translation, and SendScanSettings below does not translate again, so
  // they reach the merge as written.
  c.given(blocks);
  Put(*korrix.WindowDataAt(S::SCANNER, S::FRONT, 0), blocks.front.bytes);
  Put(*korrix.WindowDataAt(S::SCANNER, S::BACK, 0), blocks.back.bytes);
  Put(*korrix.ReadControlAt(S::SCANNER, S::FRONT, 0), blocks.readFront.bytes);
  Put(*korrix.ReadControlAt(S::SCANNER, S::BACK, 0), blocks.readBack.bytes);
  Put(*korrix.FilterControlAt(S::SCANNER, S::FRONT, 0), blocks.filterFront.bytes);
  Put(*korrix.FilterControlAt(S::SCANNER, S::BACK, 0), blocks.filterBack.bytes);
  Put(*korrix.OptionControlAt(S::SCANNER, S::FRONT, 0), blocks.optionFront.bytes);
  Put(*korrix.OptionControlAt(S::SCANNER, S::BACK, 0), blocks.optionBack.bytes);
  // Drops the traffic of the first pass; only the second sending is compared.
  scanner.ClearLog();

  ASSERT_TRUE(korrix.SendScanSettings());

  ExpectedScan expected = Duplex();
  if (c.sent) c.sent(expected);
  EXPECT_EQ(Traffic(scanner), expected.Traffic());
  // The merged windows stay in the SCANNER copy; the pages are merged
  // only for sending.
  EXPECT_EQ(BytesOf(*korrix.WindowDataAt(S::SCANNER, S::FRONT, 0)), expected.front->bytes);
  EXPECT_EQ(BytesOf(*korrix.WindowDataAt(S::SCANNER, S::BACK, 0)), expected.back->bytes);
  EXPECT_EQ(BytesOf(*korrix.ReadControlAt(S::SCANNER, S::BACK, 0)), blocks.readBack.bytes);
  EXPECT_EQ(BytesOf(*korrix.FilterControlAt(S::SCANNER, S::BACK, 0)), blocks.filterBack.bytes);
}

const MergeCase kMergeCases[] = {
    {"TheTranslatedWindowsAsTheyAre", [](ScannerBlocks&) {}, nullptr},
    {"TheAreaReachesFromTheHigherTopToTheLowerBottom",
     [](ScannerBlocks& b) {
       // Down the page the front covers 0 to 1000 and the back -100 to 900, together -100 to 1000,
       // a length of 1100. Across, 100 to 1100 and 0 to 500 join to 0 to 1100. Taking the larger
       // length and width would give only 1000 each.
       b.front.Uly(0).Length(1000).Ulx(100).Width(1000);
       b.back.Uly(-100).Length(1000).Ulx(0).Width(500);
     },
     [](ExpectedScan& e) { e.EachWindow([](WindowBytes& w) { w.Uly(-100).Length(1100).Ulx(0).Width(1100); }); }},
    {"TheLargerResolutionOfEachDirection",
     [](ScannerBlocks& b) {
       // The directions are decided separately: 600 comes from the front and 400 from the back, a
       // pair that neither side asked for.
       b.front.Resolution(600, 200);
       b.back.Resolution(300, 400);
     },
     [](ExpectedScan& e) { e.EachWindow([](WindowBytes& w) { w.Resolution(600, 400); }); }},
    {"TwelveBitSidesAreReadAt8Bits",
     [](ScannerBlocks& b) {
       // The expected traffic is the baseline with its 8 bits, although both sides agree on 12.
       b.front.Bps(12);
       b.back.Bps(12);
     },
     nullptr},
    {"BinarySidesStayBinary",
     [](ScannerBlocks& b) {
       // Equal compositions are kept, so two binary sides are not raised to gray.
       b.front.Composition(0).Bps(1);
       b.back.Composition(0).Bps(1);
     },
     [](ExpectedScan& e) { e.EachWindow([](WindowBytes& w) { w.Composition(0).Bps(1); }); }},
    {"ColourAndGrayReadColour", [](ScannerBlocks& b) { b.front.Composition(5); },
     [](ExpectedScan& e) {
       // Compositions that differ leave no shared brightness or contrast;
       // each side's own tone is put back all the same.
       e.EachWindow([](WindowBytes& w) { w.Composition(5); });
     }},
    {"LineArtAndHalftoneReadGray",
     [](ScannerBlocks& b) {
       // Compositions 0 and 1 differ and become 2, while the bit depth both sides share stays 1.
       b.front.Composition(0).Bps(1);
       b.back.Composition(1).Bps(1);
     },
     [](ExpectedScan& e) { e.EachWindow([](WindowBytes& w) { w.Composition(2).Bps(1); }); }},
    {"JpegAndUncompressedAreSentUncompressedWithTheLargerArgument",
     [](ScannerBlocks& b) {
       // The types 128 and 0 differ, so the type becomes 0, yet the argument is still the larger
       // of 90 and 0.
       b.front.Compression(128, 90);
       b.back.Compression(0, 0);
     },
     [](ExpectedScan& e) { e.EachWindow([](WindowBytes& w) { w.Compression(0, 90); }); }},
    {"TextEnhancementAndHighSpeedOnlyWhereBothSidesAgree",
     [](ScannerBlocks& b) {
       // The front has 0x8B and the back 0x08. Only the 0x08 they share survives; 0x80 and the low
       // value 3 are lost.
       b.front.Flags(0x88 | 3);
       b.back.Flags(0x08);
     },
     [](ExpectedScan& e) { e.EachWindow([](WindowBytes& w) { w.Flags(0x08); }); }},
    {"EachSideKeepsItsIdentifierToneSelectiveAndRotation",
     [](ScannerBlocks& b) {
       // These fields are not merged. All the values differ between the sides, so one copied
       // across or combined would show.
       b.front.Tone(10, 11, 12).Rotation(0x8123);
       b.back.Tone(20, 21, 22).Rotation(0x005A);
     },
     [](ExpectedScan& e) {
       e.front->Tone(10, 11, 12).Rotation(0x8123);
       e.back->Tone(20, 21, 22).Rotation(0x005A);
     }},
    {"AutoSizeFromEitherPageAndScanSideFromTheBack",
     [](ScannerBlocks& b) {
       // The flags of byte 10 are joined, auto-size from the front and business card from the
       // back, while byte 6 is the back's 1 and not the front's 3.
       b.readFront.Bits(10, bits::kAutoSize).Byte(6, 3);
       b.readBack.Bits(10, bits::kBizCard).Byte(6, 1);
     },
     [](ExpectedScan& e) { e.readControl.Bits(10, bits::kAutoSize | bits::kBizCard).Byte(6, 1); }},
    {"FilterControlValuesThatDifferAreTheSoftwares",
     [](ScannerBlocks& b) {
       // A byte passes only where both sides agree, even if one of them is zero: byte 14 has 0 and
       // 3 and is sent as 0. Byte 17 is the exception: 0x00 and 0x80 give 0x80.
       b.filterFront.Byte(7, 4).Byte(11, 1).Byte(14, 0).Byte(15, 2).Byte(17, 0x00);
       b.filterBack.Byte(7, 5).Byte(11, 1).Byte(14, 3).Byte(15, 2).Byte(17, 0x80);
     },
     [](ExpectedScan& e) {
       // Drop-out and filter mode agree; edge emphasis and emphasis colour
       // do not, and the colour gamma mode that differs becomes 1.
       e.filterControl.Byte(11, 1).Byte(15, 2).Byte(17, 0x80);
     }},
    {"TheFrontsOptionControlPage",
     [](ScannerBlocks& b) {
       // The back's continue-scan bit must vanish; unlike the read-control flags, the two option
       // pages are not joined.
       b.optionFront.Bits(7, bits::kDeskew);
       b.optionBack.Bits(9, bits::kContinueScan);
     },
     [](ExpectedScan& e) { e.optionControl.Bits(7, bits::kDeskew); }},
};

// The names become part of the gtest test names, so each must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Duplex, SendMerged, ::testing::ValuesIn(kMergeCases),
                         [](const ::testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

// With one side empty every merge is a copy of the other side.
TEST(DuplexMerges, AnEmptySideGivesACopyOfTheOther) {
  CVyrWindowData window, noWindow, merged;
  const Bytes windowBytes = SentWindowBytes();
  ASSERT_TRUE(window.Copy(windowBytes.data(), static_cast<uint32_t>(windowBytes.size())));
  // A size of 0 is how an absent side is expressed. Both argument orders are tried, because either
  // side may be the missing one.
  ASSERT_TRUE(noWindow.SetSize(0));
  ASSERT_TRUE(MergeWindowDataForDuplex(window, noWindow, merged));
  EXPECT_EQ(BytesOf(merged), windowBytes);
  ASSERT_TRUE(MergeWindowDataForDuplex(noWindow, window, merged));
  EXPECT_EQ(BytesOf(merged), windowBytes);

  using Merge = bool (*)(const CVyrDefineScanModeData&, const CVyrDefineScanModeData&, CVyrDefineScanModeData&);
  // The four functions share one signature, so one loop can check them all, including the one that
  // selects for a background image.
  const std::pair<const char*, Merge> merges[] = {
      {"read control", &MergeReadControlDataForDuplex},
      {"filter control", &MergeFilterControlDataForDuplex},
      {"option control", &MergeOptionControlDataForDuplex},
      {"background read control", &SelectReadControlDataForBackgroundImage},
  };
  for (const auto& [name, merge] : merges) {
    SCOPED_TRACE(name);
    CVyrDefineScanModeData page, noPage, out;
    // Bytes 6, 10 and 17 are set because merges give them special treatment, as the cases above
    // show for scan side, flags and gamma mode. With one side empty they must come through as they
    // are. The same page of code 36h goes to every merge.
    Bytes pageBytes = HostPageBytes(0x36);
    pageBytes[6] = 3;
    pageBytes[10] = 0x20;
    pageBytes[17] = 0x80;
    ASSERT_TRUE(page.Copy(pageBytes.data(), static_cast<uint32_t>(pageBytes.size())));
    ASSERT_TRUE(noPage.SetSize(0));
    ASSERT_TRUE(merge(page, noPage, out));
    EXPECT_EQ(BytesOf(out), pageBytes);
    ASSERT_TRUE(merge(noPage, page, out));
    EXPECT_EQ(BytesOf(out), pageBytes);
  }
}

// A page step for a scanner side without a SCANNER window writes nothing
// and succeeds.
TEST_F(SendSettings, AScannerSideWithoutAWindowIsLeftAlone) {
  // A front-only host, so the scanner's back has no window. The steps are called directly with
  // scanner side Back and host side Front, and must return true without touching the blocks.
  session.Configure(HostScan{});
  scanner.ClearLog();
  const ScannerSide back = SnapshotOf(korrix, S::BACK);
  LogCapture log;
  EXPECT_TRUE(korrix.SetScannerSettings_SetWindow(*korrix.WindowDataAt(S::SCANNER, S::BACK, 0), S::BACK, S::FRONT));
  EXPECT_TRUE(korrix.SetScannerSettings_ReadControl(*korrix.ReadControlAt(S::SCANNER, S::BACK, 0), S::BACK, S::FRONT));
  EXPECT_TRUE(
      korrix.SetScannerSettings_FilterControl(*korrix.FilterControlAt(S::SCANNER, S::BACK, 0), S::BACK, S::FRONT));
  EXPECT_TRUE(
      korrix.SetScannerSettings_OptionControl(*korrix.OptionControlAt(S::SCANNER, S::BACK, 0), S::BACK, S::FRONT));
  EXPECT_EQ(SnapshotOf(korrix, S::BACK), back);
  // The whole log is compared: each step may write its start line and its early exit and nothing
  // between them.
  std::vector<std::string> expected;
  for (const char* step : {"SetScannerSettings_SetWindow", "SetScannerSettings_ReadControl",
                           "SetScannerSettings_FilterControl", "SetScannerSettings_OptionControl"}) {
    expected.push_back(std::string("CVyrVSKorrix::") + step + "(Back, Front) start");
    expected.push_back(std::string("CVyrVSKorrix::") + step + " exit since WindowCount=0");
  }
  EXPECT_EQ(log.Texts(), expected);
  EXPECT_EQ(scanner.CommandCount(), 0u);
}

// A rescan's window (identifier 2 or 3) is never sent; the pages are.
TEST_F(SendSettings, RescanWindowsAreNotSent) {
  struct Case {
    const char* name;
    bool duplex;
    uint8_t frontId, backId;
  };
  const Case cases[] = {{"front 2", false, 2, 0}, {"front 3", false, 3, 0}, {"duplex 2 and 3", true, 2, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(MakeAndSend(c.duplex ? DuplexHost() : HostScan{}));
    // Changed directly in the SCANNER copy after the translation, which writes the identifier
    // itself; SendScanSettings then works on the changed value.
    ASSERT_TRUE(korrix.WindowDataAt(S::SCANNER, S::FRONT, 0)->SetValue(CVyrWindowData::WindowIdentifier, c.frontId));
    if (c.duplex) {
      ASSERT_TRUE(korrix.WindowDataAt(S::SCANNER, S::BACK, 0)->SetValue(CVyrWindowData::WindowIdentifier, c.backId));
    }
    scanner.ClearLog();
    ASSERT_TRUE(korrix.SendScanSettings());
    ExpectedScan expected = c.duplex ? Duplex() : FrontOnly();
    // Removing both windows leaves only the pages in the expected traffic.
    expected.front.reset();
    expected.back.reset();
    EXPECT_EQ(Traffic(scanner), expected.Traffic());
  }
}

// The SCAN handling's flag: set while its guard lives, put back on every
// way out; a guard inside another leaves it set for the outer one.
TEST_F(SendSettings, TheScanCommandFlagLastsAsLongAsItsGuard) {
  EXPECT_FALSE(korrix.IsInScanCommand());
  korrix.InScanCommand([this] {
    EXPECT_TRUE(korrix.IsInScanCommand());
    // The inner guard must restore the value it found, not plain false; otherwise the rest of the
    // outer scan handling would run with the flag cleared.
    korrix.InScanCommand([this] { EXPECT_TRUE(korrix.IsInScanCommand()); });
    EXPECT_TRUE(korrix.IsInScanCommand());
  });
  EXPECT_FALSE(korrix.IsInScanCommand());
  // The guard also has to work while an exception unwinds, as the margin failure throws such an
  // int. A flag left set would make later settings look like those of SCAN, where separation on
  // every sheet is turned off.
  EXPECT_THROW(korrix.InScanCommand([]() -> bool { throw -4996; }), int);
  EXPECT_FALSE(korrix.IsInScanCommand());
}

// ---------------------------------------------------------------- panel events

// With nAutoNewFile 2 the translation looks at the scanner's new-file
// event in the pending events and takes nothing: a stop press pending
// before, or read on the way, stays for its reader (here the host's READ).
TEST_F(SendSettings, TheNewFileEventIsLookedAtAndEveryPressStaysPending) {
  struct Case {
    const char* name;
    // The two fields are separate reads of the panel: the first is taken in before the scan
    // starts, the second is found by the translation's own read.
    Bytes pendingBefore;  // read into the pending events before the scan
    Bytes pressed;        // read by the translation
  };
  const Case cases[] = {
      {"a stop press pending before", {kStopButton}, {0x00, kNewFileEvent}},
      {"a stop press read with the event", {}, {kStopButton, kNewFileEvent}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.pendingBefore.empty()) {
      // ReadScannerEventStatus takes the press from the scanner into the pending events, so the
      // later press arrives in a different read and has to be added to it.
      scanner.PressPanel(c.pendingBefore);
      ASSERT_EQ(korrix.ReadScannerEventStatus(), 0);
    }
    scanner.PressPanel(c.pressed);
    HostScan scan;
    scan.front[0].readControl.Bits(14, bits::kSeparation);
    scan.feedSize = 88;
    scan.autoNewFile = 2;
    scan.insideScan = true;
    ASSERT_TRUE(MakeAndSend(scan));
    ExpectedScan expected = FrontOnly();
    // Exactly one panel read, even with an event already pending, and the separation bit proves
    // that the event was seen.
    expected.before = {kPanelRead};
    expected.readControl.Bits(14, bits::kSeparation);
    EXPECT_EQ(Traffic(scanner), expected.Traffic());

    scanner.ClearLog();
    uint8_t panel[8] = {};
    // The host's read must return both presses. In the first row 40 00 was pending and 00 01 was
    // read later, together 40 01; in the second row both came at once.
    ASSERT_EQ(korrix.ExecRead(kReadPanelCdb, panel, sizeof(panel)), 0);
    EXPECT_EQ(Bytes(panel, panel + 8), (Bytes{kStopButton, kNewFileEvent, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(scanner.CommandCount(), 0u) << "answered from the pending events";
  }
}

// ---------------------------------------------------------------- around the sending

TEST_F(SendSettings, TheAfterStepsChangeNothing) {
  HostScan scan = DuplexHost();
  // Makes the sides change places, which is why the log below pairs the scanner's Back with the
  // host's Front and the other way round.
  scan.EachWindow([](HostWindow& w) { w.readControl.Byte(6, 3); });
  ASSERT_TRUE(MakeAndSend(scan));
  const ScannerSide front = SnapshotOf(korrix, S::FRONT);
  const ScannerSide back = SnapshotOf(korrix, S::BACK);
  scanner.ClearLog();
  LogCapture log;
  EXPECT_TRUE(korrix.SetScannerSettings_After());
  EXPECT_TRUE(korrix.SendScanSettings_After());
  EXPECT_EQ(SnapshotOf(korrix, S::FRONT), front);
  EXPECT_EQ(SnapshotOf(korrix, S::BACK), back);
  EXPECT_EQ(scanner.CommandCount(), 0u);
  const std::vector<std::string> lines = log.Texts();
  // Comparing the full list fixes the order too: the front side before the back, and the settings
  // step before the sending step.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "CVyrVSKorrix::SetScannerSettings_After start",
                       "CVyrVSKorrix::SetScannerSettingsSide_After(Front) start",
                       "CVyrVSKorrix::SetScannerSettingsSide, scannerSide=Back, driverSide=Front",
                       "CVyrVSKorrix::SetScannerSettingsSide_After end",
                       "CVyrVSKorrix::SetScannerSettingsSide_After(Back) start",
                       "CVyrVSKorrix::SetScannerSettingsSide, scannerSide=Front, driverSide=Back",
                       "CVyrVSKorrix::SetScannerSettingsSide_After end",
                       "CVyrVSKorrix::SetScannerSettings_After end",
                       "CVyrVSKorrix::SendScanSettings_After start",
                       "CVyrVSKorrix::SendScanSettings_After end",
                   }));
}

TEST_F(SendSettings, PreparingTheScanChecksTheSettingsAndReadsNoGamma) {
  scanner.ClearLog();
  LogCapture log;
  EXPECT_EQ(korrix.PrepareScanSettings(), 0);
  // Checking the settings may ask the scanner things, but no command may write to it.
  for (const scansim::Command& command : scanner.Log())
    EXPECT_EQ(command.direction, scansim::Direction::Read) << scansim::Describe(command);
  const int start = log.IndexOf("CVyrVSKorrix::ReadScannerGammaData() start");
  EXPECT_GE(start, 0);
  // The line at start + 1 shows that nothing was logged between the start of the gamma reading and
  // the end of the gamma check.
  EXPECT_EQ(log.IndexOf("CVyrVSKorrix::CheckAndChangeGamma() end"), start + 1);
  EXPECT_GT(log.IndexOf("CVyrVSKorrix::PrepareScanSettings end with iErr = 0"), start);
}

TEST(SendSettingsPrepare, AFailedCheckIsReturnedBeforeTheGammaStep) {
  RegistrySandbox sandbox{{"HKCU\\" + RegistrySandbox::ProgramKeyPath()}};
  vyrtest::SensorVersionGuard version;
  ScanSession session;
  session.Open();
  // A fresh object has not read the service data yet: the check asks.
  session.scanner.Fail(Hex("28 00 8C"), -27, scansim::ScannerSimulator::SenseOf(0x04, 0, 0));
  LogCapture log;
  EXPECT_EQ(session.korrix.PrepareScanSettings(), -27);
  EXPECT_FALSE(log.Contains("CVyrVSKorrix::ReadScannerGammaData() start"));
}

// ---------------------------------------------------------------- the feeding type

TEST_F(SendSettings, AllWindowFinishedTakesTheBusinessCardFromTheFirstPresentSide) {
  struct Case {
    const char* name;
    // Numbers of host windows per side; 0 leaves that side out, and the card flags may be set only
    // for a side that has a window.
    size_t front, back;
    bool frontCard, backCard;
    uint32_t feedingType;
  };
  const Case cases[] = {
      {"back only, card", 0, 1, false, true, 2},
      {"front only, card", 1, 0, true, false, 2},
      {"front without card, back with", 1, 1, false, true, 0},
      {"no card", 1, 1, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Neither 0 nor 2, so every row proves that the type was really written and not left over from
    // the row before.
    korrix.SetFeedingType(1);
    HostScan scan;
    scan.front.assign(c.front, HostWindow{});
    scan.back.assign(c.back, HostWindow{});
    if (c.frontCard) scan.front[0].readControl.Bits(10, bits::kBizCard);
    if (c.backCard) scan.back[0].readControl.Bits(10, bits::kBizCard);
    // Configure alone settles the feeding type; no settings are sent. In the third row the front
    // is present without the card, so it decides and the back's card is ignored, giving 0.
    session.Configure(scan);
    EXPECT_EQ(korrix.FeedingType(), c.feedingType);
  }
}

}  // namespace
