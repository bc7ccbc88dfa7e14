// The SET WINDOW the scanner is told, and the transfer format in it: golden
// traffic of the settings made for SCAN.
#include <gtest/gtest.h>

#include "ScanSettingsTestSupport.h"

namespace {

using namespace vyrtest::scansettings;

// Line art read by the scanner's own text enhancement mode 2.
void LineArtTextMode2(HostWindow& w) {
  // Asking for mode 2 is not enough by itself: the cases that expect the scanner to do the
  // enhancement also set kKov2 to 1 and give the mode to every window of the scan.
  w.window.Composition(0).Bps(1);
  w.Filter().nTextEnhancement = 2;
}

// A scan starts with one front window, so this call is what makes front[1] exist; a case has to
// call it before touching that index.
void TwoFrontWindows(HostScan& scan) { scan.front.emplace_back(); }

void Registry(HostScan& scan, const char* name, uint32_t value) { scan.registry.emplace_back(name, value); }

constexpr const char* kTransferType = "TRANSFER_TYPE_BETWEEN_VS_AND_SCANNER";
constexpr const char* kJpegArgument = "TRANSFER_JPEG_ARGUMENT_BETWEEN_VS_AND_SCANNER";
constexpr const char* kTwelveBits = "Is12BitTransfer";
constexpr const char* kKov2 = "REG_DO_KOV2_IN_SCANNER_FOR_TK-R370";
constexpr const char* kAbc = "REG_DO_ABC_IN_SCANNER_FOR_TK-R370";

// GRC on; HighSpeed (80h) and the AE mode as the case has them.
constexpr uint8_t kGrc = 0x08;
// Expected flags bytes are these two bits joined with a low number: 80h | 08h | 3 = 8Bh for text
// mode 2, 80h | 08h | 1 = 89h for text mode 4, and plain 08h once high speed is off.
constexpr uint8_t kHighSpeed = 0x80;

// A row holds its name, whether the scan is duplex, an edit of the host's scan and an edit of the
// expected traffic. Both edits start from defaults, so a row states only what differs, and a null
// expectation means the default traffic has to come out unchanged.
const GoldenCase kWindowCases[] = {
    {"TheDefaultWindow"},
    {"TwoWindowsOfASideAreJoinedVertically", false,
     [](HostScan& s) {
       TwoFrontWindows(s);
       // The joined range runs from the smallest top to the largest end: 100 + 500 = 600 and 50 +
       // 200 = 250, so the read starts at 50 and is 600 - 50 = 550 long.
       s.front[0].window.Uly(100).Length(500);
       s.front[1].window.Uly(50).Length(200);
     },
     [](ExpectedScan& e) { e.front->Ulx(0).Uly(50).Length(550).Width(21440); }},
    {"ColourOnTheFrontAndGrayOnTheBackReadColourOnBothSides", true,
     [](HostScan& s) { s.front[0].window.Composition(5); },
     [](ExpectedScan& e) { e.EachWindow([](WindowBytes& w) { w.Composition(5); }); }},
    {"ReadResolutionsOf300And600AskThePairFor600OnBothSides", true,
     [](HostScan& s) { s.back[0].window.Resolution(600, 600); },
     [](ExpectedScan& e) { e.EachWindow([](WindowBytes& w) { w.Resolution(600, 600); }); }},
    {"ResolutionsBetweenTheStepsAskTheSmallestPairCoveringThem", false,
     [](HostScan& s) { s.front[0].window.Resolution(250, 180); },
     [](ExpectedScan& e) { e.front->Resolution(300, 200); }},
    {"AResolutionAboveTheTableAsksItsLargestPair", false, [](HostScan& s) { s.front[0].window.Resolution(1200, 1200); },
     [](ExpectedScan& e) { e.front->Resolution(600, 600); }},
    {"ATurnedWindowIsReadFromTheTopOfTheSheet", false,
     [](HostScan& s) {
       TwoFrontWindows(s);
       s.front[0].window.Uly(0).Length(1000);
       s.front[0].Filter();
       // Taken as it stands, this window would end at 1500 and stretch the read to 0..1500. Its
       // 180 degree angle makes it count from the top instead, so both windows cover 0..1000.
       s.front[1].window.Uly(500).Length(1000);
       s.front[1].Filter().nFeedingAngle = 180;
     },
     [](ExpectedScan& e) { e.front->Uly(0).Length(1000); }},
    {"TheHostsMarginsWidenTheRangeAndNegativeOnesCountZero", false,
     [](HostScan& s) {
       // The top margin moves the start to 200 - 100 = 100 while the end stays at 1200, which
       // gives the length 1100. Had the -50 been applied, the length would be 1050.
       s.front[0].window.Uly(200).Length(1000);
       s.front[0].Filter().nTopMargin = 100;
       s.front[0].Filter().nBottomMargin = -50;
     },
     [](ExpectedScan& e) { e.front->Uly(100).Length(1100); }},
    {"TextEnhancementMode1ReadsANeutralTone", false,
     [](HostScan& s) {
       // Three different values, none of them 128, show that each tone field is replaced and not
       // just one of them.
       s.front[0].window.Tone(100, 90, 80);
       s.front[0].Filter().nTextEnhancement = 1;
     },
     [](ExpectedScan& e) { e.front->Tone(128, 128, 128); }},
    {"EveryWindowInTextMode2UnderItsSwitchIsReadAsLineArtByTheScanner", true,
     [](HostScan& s) {
       Registry(s, kKov2, 1);
       // The second window has to be added before EachWindow runs, or it would be left without
       // mode 2 and the whole read would fall back to the software, as in the next case.
       TwoFrontWindows(s);
       s.EachWindow(LineArtTextMode2);
     },
     [](ExpectedScan& e) {
       // No resolution pair for line art: the resolutions as asked.
       e.EachWindow([](WindowBytes& w) { w.Composition(0).Bps(1).Flags(kHighSpeed | kGrc | 3); });
     }},
    {"OneWindowWithoutTextMode2LeavesTheEnhancementToTheSoftware", false,
     [](HostScan& s) {
       Registry(s, kKov2, 1);
       TwoFrontWindows(s);
       // Only the first window asks for mode 2. The second is line art too, but without the mode,
       // and that one window is enough to keep the default read for the joined window.
       LineArtTextMode2(s.front[0]);
       s.front[1].window.Composition(0).Bps(1);
     },
     nullptr},
    {"TextMode4UnderAnAbcSwitchOfAllOnesIsTheSoftwares", false,
     [](HostScan& s) {
       // All ones does not count as switched on, although it is not zero; the next case differs
       // only in the value 1 and does hand the work to the scanner.
       Registry(s, kAbc, 0xFFFFFFFFu);
       s.front[0].window.Composition(0).Bps(1);
       s.front[0].Filter().nTextEnhancement = 4;
     },
     nullptr},
    {"TextMode4UnderTheAbcSwitchIsTheScanners", false,
     [](HostScan& s) {
       Registry(s, kAbc, 1);
       s.front[0].window.Composition(0).Bps(1);
       s.front[0].Filter().nTextEnhancement = 4;
     },
     [](ExpectedScan& e) { e.front->Composition(0).Bps(1).Flags(kHighSpeed | kGrc | 1); }},
    {"AWindowWithHighSpeedOffTurnsItOff", false,
     [](HostScan& s) {
       TwoFrontWindows(s);
       // High speed survives the joining only when every window has it, so clearing it in the
       // second window alone takes 80h out of the one window that is sent.
       s.front[1].window.Flags(0);
     },
     [](ExpectedScan& e) { e.front->Flags(kGrc); }},
    // The second window ends before its HighSpeed byte: read as 0, off.
    {"AFieldBeyondAShortHostWindowCountsZero", false,
     [](HostScan& s) {
       TwoFrontWindows(s);
       // Offsets 0 to 47 remain. The expectation changes nothing but the flags, so the fields in
       // front of the cut still count as usual.
       s.front[1].window.bytes.resize(48);
     },
     [](ExpectedScan& e) { e.front->Flags(kGrc); }},
    {"OnTheFlatbedTheResolutionsStayAsAsked", false,
     [](HostScan& s) {
       s.feedingType = 1;
       s.front[0].readControl.Bits(10, bits::kPlaten);
     },
     [](ExpectedScan& e) { e.readControl.Bits(10, bits::kPlaten); }},
    {"AnAutoSizeWindowReadsTheWholePageWithTheDetectionMargins", false,
     [](HostScan& s) { s.front[0].readControl.Bits(10, bits::kAutoSize); },
     [](ExpectedScan& e) { ExpectWholePage(e, true); }},
    {"FieldsBeyondAShortFilterRecordCountZero", false,
     [](HostScan& s) {
       HostWindow& w = s.front[0];
       w.window.Tone(100, 90, 80);
       // The four fields set below lie beyond these 200 bytes and must have no effect. Text
       // enhancement 1 would otherwise turn the tone into 128, 128, 128, so the tone arriving as
       // 100, 90, 80 proves that it was not read.
       w.filterSize = 200;
       w.Filter().nTextEnhancement = 1;
       w.Filter().nTopMargin = 100;
       w.Filter().nFeedingAngle = 90;
       w.Filter().nDeskew = 1;
     },
     [](ExpectedScan& e) { e.front->Tone(100, 90, 80); }},
    {"AWindowLongerThanTheScannersIsAnnouncedWithItsLength", false,
     [](HostScan& s) { s.front[0].window.bytes.resize(56, 0x5A); },
     [](ExpectedScan& e) { e.front->bytes.resize(56, 0x5A); }},
};

struct SetWindowGolden : GoldenFixture {};
TEST_P(SetWindowGolden, Traffic) { RunGolden(); }
// GoldenName supplies the last part of each test's name; GoogleTest wants those unique within the
// suite and made of letters, digits and underscores, which limits how a new row can be named.
INSTANTIATE_TEST_SUITE_P(Window, SetWindowGolden, ::testing::ValuesIn(kWindowCases), GoldenName);

// Transfer type 2 asks for JPEG, 0 lets the windows decide, and a missing or unknown value means
// uncompressed. In the expectations Compression(128, n) is JPEG with argument n. The list that
// closes some rows holds the log lines the case must produce.
const GoldenCase kTransferCases[] = {
    {"AGrayJpegWindowIsReadUncompressedWithoutRegistryValues", false,
     [](HostScan& s) { s.front[0].window.Compression(128, 80); }, nullptr},
    {"JpegTransferTakesTheLargestArgument", false,
     [](HostScan& s) {
       Registry(s, kTransferType, 2);
       TwoFrontWindows(s);
       s.front[0].window.Compression(128, 75);
       // The larger argument sits in the second window, so code that merely took the first
       // window's 75 would fail here.
       s.front[1].window.Compression(128, 95);
     },
     [](ExpectedScan& e) { e.front->Compression(128, 95); }},
    {"JpegTransferOfArgumentsAt50Asks90", true,
     [](HostScan& s) {
       Registry(s, kTransferType, 2);
       // An argument of 50 is not passed on but replaced by 90, the same value that windows
       // without any compression get in the next case.
       s.EachWindow([](HostWindow& w) { w.window.Compression(128, 50); });
     },
     [](ExpectedScan& e) { e.EachWindow([](WindowBytes& w) { w.Compression(128, 90); }); }},
    {"JpegTransferOfUncompressedWindowsAsks90", false, [](HostScan& s) { Registry(s, kTransferType, 2); },
     [](ExpectedScan& e) { e.front->Compression(128, 90); }},
    {"AJpegArgumentAbove100IsIgnored", false,
     [](HostScan& s) {
       Registry(s, kTransferType, 2);
       // 101 is just past the accepted range, so the argument comes from the windows again: the
       // larger of 75 and 95.
       Registry(s, kJpegArgument, 101);
       TwoFrontWindows(s);
       s.front[0].window.Compression(128, 75);
       s.front[1].window.Compression(128, 95);
     },
     [](ExpectedScan& e) { e.front->Compression(128, 95); }},
    {"AJpegArgumentUpTo100IsTaken", false,
     [](HostScan& s) {
       Registry(s, kTransferType, 2);
       // A valid registry argument replaces the window's own even when it is smaller: 60 is sent
       // although the window asks for 95.
       Registry(s, kJpegArgument, 60);
       s.front[0].window.Compression(128, 95);
     },
     [](ExpectedScan& e) { e.front->Compression(128, 60); }},
    {"AnUnknownTransferTypeIsUncompressed",
     false,
     [](HostScan& s) {
       Registry(s, kTransferType, 7);
       s.front[0].window.Compression(128, 80);
     },
     nullptr,
     nullptr,
     {"CVyrVSKorrix::GetReadCompressionType, unknown compression type"}},
    {"AutomaticTransferFollowsWindowsThatAgree", false,
     [](HostScan& s) {
       Registry(s, kTransferType, 0);
       // In automatic mode the window decides only whether JPEG is used. Its argument 80 is not
       // carried over; 90 is sent.
       s.front[0].window.Compression(128, 80);
     },
     [](ExpectedScan& e) { e.front->Compression(128, 90); }},
    {"AutomaticTransferOfAJpegFrontAndAnUncompressedBackIsUncompressed", true,
     [](HostScan& s) {
       Registry(s, kTransferType, 0);
       // The back keeps its uncompressed default, so the two sides disagree and the pair is read
       // uncompressed.
       s.front[0].window.Compression(128, 80);
     },
     nullptr},
    {"AutomaticTransferOfBinaryOutputReadAsGrayIsJpeg", false,
     [](HostScan& s) {
       Registry(s, kTransferType, 0);
       s.front[0].window.Composition(0).Bps(1);
       // The output is 1 bit, but mode 1 is not handed to the scanner, so the page is read as gray
       // and can be sent as JPEG even though the window asks for no compression.
       s.front[0].Filter().nTextEnhancement = 1;
     },
     [](ExpectedScan& e) { e.front->Compression(128, 90); }},
    {"ABinaryReadIsNeverCompressed", false,
     [](HostScan& s) {
       // Type 2 alone would give JPEG with argument 90. The kKov2 switch makes the scanner deliver
       // 1-bit data, and that overrules the registry.
       Registry(s, kTransferType, 2);
       Registry(s, kKov2, 1);
       LineArtTextMode2(s.front[0]);
     },
     [](ExpectedScan& e) { e.front->Composition(0).Bps(1).Flags(kHighSpeed | kGrc | 3); }},
    {"TwelveBitTransferReadsGrayWith12Bits", false, [](HostScan& s) { Registry(s, kTwelveBits, 1); },
     [](ExpectedScan& e) { e.front->Bps(12); }},
    {"TwelveBitTransferOfLineArtReads12BitsAndKeepsTheRegistrysCompression",
     false,
     [](HostScan& s) {
       // The case above plus the 12-bit switch: the depth becomes 12 instead of 1, so JPEG 90
       // applies again, while composition 0 and the mode's flags stay. The contradiction is
       // logged.
       Registry(s, kTwelveBits, 1);
       Registry(s, kTransferType, 2);
       Registry(s, kKov2, 1);
       LineArtTextMode2(s.front[0]);
     },
     [](ExpectedScan& e) { e.front->Composition(0).Bps(12).Compression(128, 90).Flags(kHighSpeed | kGrc | 3); },
     nullptr,
     {"CVyrVSKorrix::GetReadBps, Registry Key \"Is12BitTransfer\" is ON nevertheless binary scan"}},
    // Both sides share one sample depth, and a duplex scan is read at 8 bits.
    {"ADuplexScanIsReadAt8BitsUnderTwelveBitTransfer", true, [](HostScan& s) { Registry(s, kTwelveBits, 1); }, nullptr},
};

struct TransferGolden : GoldenFixture {};
TEST_P(TransferGolden, Traffic) { RunGolden(); }
INSTANTIATE_TEST_SUITE_P(Transfer, TransferGolden, ::testing::ValuesIn(kTransferCases), GoldenName);

}  // namespace
