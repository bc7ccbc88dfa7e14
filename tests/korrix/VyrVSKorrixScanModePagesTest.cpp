// The read-control, filter-control and option-control pages the scanner is
// told, and how the host's sides map onto the scanner's: golden traffic of
// the settings made for SCAN.
#include <gtest/gtest.h>

#include "ScanSettingsTestSupport.h"

namespace {

using namespace vyrtest::scansettings;

// Appends instead of replacing, so a case can set several values; the two deskew parameters of a
// case, this one and nDeskew, stay independent.
void Registry(HostScan& scan, const char* name, uint32_t value) { scan.registry.emplace_back(name, value); }

// Fills the host's feed record. The size decides which settings count: at 88 bytes both are
// honoured, at 56 the new-file setting is ignored, and at 60 the continue-scan setting is.
void Feed(HostScan& scan, uint32_t size, uint32_t autoNewFile, uint32_t continueScan = 0) {
  scan.feedSize = size;
  scan.autoNewFile = autoNewFile;
  scan.continueScan = continueScan;
}

// Only asks for separation. Whether the bit reaches the scanner depends on the new-file setting
// given by Feed, on insideScan and, for setting 2, on the panel.
void Separation(HostScan& scan) { scan.front[0].readControl.Bits(14, bits::kSeparation); }

// Only the value 1 hands the deskew to the scanner; the cases below show that 2 leaves it to the
// software.
constexpr const char* kDeskewSwitch = "REG_DO_DESKEW_IN_SCANNER_FOR_TK-R370";
// Ten command bytes, the last of them before the control byte giving a transfer length of 8. Cases
// put this line in ExpectedScan::before, because the panel is read ahead of the first setting
// sent.
const std::string kPanelRead = "R 28 00 84 00 00 00 00 00 08 00";

// A case names itself, says whether the scan is duplex, edits the host's settings, then edits the
// expected traffic. A nullptr in place of the last edit means the unedited baseline must be sent,
// so the host's change has no effect on the scanner. An optional further function prepares the
// simulated scanner.
const GoldenCase kSideCases[] = {
    // The host's back is the scanner's first side: each host side is
    // translated into the other scanner side, and the scanner is told only
    // that both are scanned.
    {"BothSidesWithTheBackFirstChangePlaces", true,
     [](HostScan& s) {
       // The 3 in byte 6 is what makes the sides change places. It is not expected in the
       // scanner's page, whose byte 6 stays at the baseline.
       s.EachWindow([](HostWindow& w) { w.readControl.Byte(6, 3); });
       s.front[0].window.Tone(100, 101, 102);
       s.back[0].window.Tone(110, 111, 112);
       // Byte 11 belongs to the front and byte 12 to the back, so the swap must move the values
       // between the bytes: 1 and 2 here arrive as 2 and 1.
       s.front[0].filterControl.Byte(11, 1);
       s.back[0].filterControl.Byte(12, 2);
     },
     [](ExpectedScan& e) {
       e.front->Tone(110, 111, 112);
       e.back->Tone(100, 101, 102);
       e.filterControl.Byte(11, 2).Byte(12, 1);
     }},
    {"ADuplexScanKeepsEachSidesToneInItsWindow", true, [](HostScan& s) { s.back[0].window.Tone(90, 91, 92); },
     [](ExpectedScan& e) { e.back->Tone(90, 91, 92); }},
    {"ABackOnlyScanSendsTheBack", false,
     [](HostScan& s) {
       // The copy has to come before the clear. It carries the front's identifier, so that is
       // changed to 1 to make it a back window.
       s.back = s.front;
       s.back[0].window.Id(1);
       s.front.clear();
     },
     [](ExpectedScan& e) { e = BackOnly(); }},
};

// A fixture type of its own gives each table its own suite name in gtest; a shared type would put
// all the tables into one suite.
struct SideGolden : GoldenFixture {};
TEST_P(SideGolden, Traffic) { RunGolden(); }
INSTANTIATE_TEST_SUITE_P(Sides, SideGolden, ::testing::ValuesIn(kSideCases), GoldenName);

const GoldenCase kReadControlCases[] = {
    {"PlatenAndBatchSendThePlatenOnly", false,
     [](HostScan& s) { s.front[0].readControl.Bits(10, bits::kPlaten | bits::kBatch); },
     [](ExpectedScan& e) { e.readControl.Bits(10, bits::kPlaten); }},
    {"NsfBatchMixtureAndBatchSizeArePassed", false,
     [](HostScan& s) {
       // 0x0123 has two different bytes, 01 for byte 12 and 23 for byte 13, so a swapped byte
       // order would show.
       s.front[0].readControl.Bits(10, bits::kNsf | bits::kBatch).BE16(12, 0x0123).Bits(14, bits::kMixture);
     },
     [](ExpectedScan& e) {
       e.readControl.Bits(10, bits::kNsf | bits::kBatch).BE16(12, 0x0123).Bits(14, bits::kMixture);
     }},
    {"SeparationOnEverySheetIsOffInTheSettingsOfScanItself", false,
     [](HostScan& s) {
       // Same host settings as in the next case; insideScan alone turns the separation off.
       Separation(s);
       Feed(s, 88, 1);
       s.insideScan = true;
     },
     nullptr},
    {"SeparationOnEverySheetIsOnForAManuallyFedSheet", false,
     [](HostScan& s) {
       Separation(s);
       Feed(s, 88, 1);
     },
     [](ExpectedScan& e) { e.readControl.Bits(14, bits::kSeparation); }},
    {"SeparationOnTheScannersNewFileEvent", false,
     [](HostScan& s) {
       // With setting 2 the decision needs the panel, so a panel read precedes the settings, and
       // separation follows from the event found there even inside SCAN.
       Separation(s);
       Feed(s, 88, 2);
       s.insideScan = true;
     },
     [](ExpectedScan& e) {
       e.before = {kPanelRead};
       e.readControl.Bits(14, bits::kSeparation);
     },
     [](scansim::ScannerSimulator& scanner) {
       // The event is bit 0 of the second panel byte; the first byte, where the buttons are, stays
       // zero.
       scanner.PressPanel({0x00, 0x01});
     }},
    {"NoNewFileEventNoSeparation", false,
     [](HostScan& s) {
       // The panel is still asked, but no press is waiting, so the read is the only difference
       // from the baseline.
       Separation(s);
       Feed(s, 88, 2);
     },
     [](ExpectedScan& e) { e.before = {kPanelRead}; }},
    {"AFeedRecordOf56BytesHasNoNewFileSetting", false,
     [](HostScan& s) {
       // Differs from the manually fed case only in the size, 56 for 88, so the missing separation
       // is due to the record's length.
       Separation(s);
       Feed(s, 56, 1);
     },
     nullptr},
    {"AnAutoSizeWindowReadsTheWholePageOnBothSides", true,
     [](HostScan& s) { s.back[0].readControl.Bits(10, bits::kAutoSize); },
     [](ExpectedScan& e) { ExpectWholePage(e, true); }},
    {"ADeskewInSoftwareReadsTheWholePageOnBothSides", true, [](HostScan& s) { s.front[0].Filter().nDeskew = 1; },
     [](ExpectedScan& e) { ExpectWholePage(e, true); }},
    // A turned sheet needs no detection margins of its own.
    {"ATurnedFeedReadsTheWholePageOnBothSides", true, [](HostScan& s) { s.front[0].Filter().nFeedingAngle = 90; },
     [](ExpectedScan& e) { ExpectWholePage(e, false); }},
    {"ABackwardFeedReadsTheWholePage", false,
     [](HostScan& s) { s.front[0].Filter().reserved164 = 1; },  // bFeedingBackward
     [](ExpectedScan& e) { ExpectWholePage(e, false); }},
    {"ABusinessCardScan", false, [](HostScan& s) { s.front[0].readControl.Bits(10, bits::kBizCard); },
     [](ExpectedScan& e) { e.readControl.Bits(10, bits::kBizCard); }},
};

struct ReadControlGolden : GoldenFixture {};
TEST_P(ReadControlGolden, Traffic) { RunGolden(); }
INSTANTIATE_TEST_SUITE_P(ReadControl, ReadControlGolden, ::testing::ValuesIn(kReadControlCases), GoldenName);

const GoldenCase kFilterControlCases[] = {
    // Each scanner side's page holds both sides of the sheet.
    {"TheFrontsDropOutColourOnBothPages", true, [](HostScan& s) { s.front[0].filterControl.Byte(11, 1); },
     [](ExpectedScan& e) { e.filterControl.Byte(11, 1); }},
    {"TheBacksEmphasisColourOnBothPages", true, [](HostScan& s) { s.back[0].filterControl.Byte(14, 3); },
     [](ExpectedScan& e) { e.filterControl.Byte(14, 3); }},
    {"AColourReadDropsAndEmphasisesInSoftware", false,
     [](HostScan& s) {
       // Composition 5 is colour. Neither byte 11 nor byte 13 is expected in the page, only the
       // changed window.
       s.front[0].window.Composition(5);
       s.front[0].filterControl.Byte(11, 1).Byte(13, 2);
     },
     [](ExpectedScan& e) { e.front->Composition(5); }},
    {"WindowsOfASideWithDifferentFilterModesLeaveItToTheSoftware", true,
     [](HostScan& s) {
       // The two front windows ask for modes 1 and 2, so byte 15 keeps its baseline value. The
       // back has one window and no conflict, and its 3 passes in byte 16.
       s.front.emplace_back();
       s.front[0].filterControl.Byte(15, 1);
       s.front[1].filterControl.Byte(15, 2);
       s.back[0].filterControl.Byte(16, 3);
     },
     [](ExpectedScan& e) { e.filterControl.Byte(16, 3); }},
    // Custom colours need colour input and are dropped in software.
    {"ACustomDropOutListIsDroppedInSoftware", false,
     [](HostScan& s) {
       // The flag does two things: the window is raised to colour, and the plain drop-out in byte
       // 11 is held back.
       s.front[0].Filter().dwFlags104 = kFlag104CustomColorDropout;
       s.front[0].filterControl.Byte(11, 1);
     },
     [](ExpectedScan& e) { e.front->Composition(5); }},
    {"EdgeEmphasisIsTheSoftwares", false,
     [](HostScan& s) {
       // A page of its own size is taken whole: the step's zero shows.
       s.front[0].filterControl.bytes.resize(24, 0);
       s.front[0].filterControl.Byte(5, 0x12).Byte(7, 5);
     },
     [](ExpectedScan& e) {
       e.filterControl.bytes = HostPageBytes(0x36);
       e.filterControl.bytes.resize(24, 0);
       e.filterControl.Byte(5, 0x12);
     }},
};

struct FilterControlGolden : GoldenFixture {};
TEST_P(FilterControlGolden, Traffic) { RunGolden(); }
INSTANTIATE_TEST_SUITE_P(FilterControl, FilterControlGolden, ::testing::ValuesIn(kFilterControlCases), GoldenName);

const GoldenCase kOptionControlCases[] = {
    {"AScannerDeskewSwitchOf2IsNoSwitch", false,
     [](HostScan& s) {
       // The request for a deskew is present, so the expected whole-page read proves that the
       // software does it.
       Registry(s, kDeskewSwitch, 2);
       s.front[0].Filter().nDeskew = 1;
     },
     [](ExpectedScan& e) { ExpectWholePage(e, true); }},
    {"TheScannerDeskewsWhenEveryWindowAsks", false,
     [](HostScan& s) {
       // Here the scanner gets the deskew bit and the window keeps its size, since no software
       // step needs the margins.
       Registry(s, kDeskewSwitch, 1);
       s.front[0].Filter().nDeskew = 1;
     },
     [](ExpectedScan& e) { e.optionControl.Bits(7, bits::kDeskew); }},
    {"TheScannerDoesNotDeskewWhenOnlyTheFrontAsks", true,
     [](HostScan& s) {
       Registry(s, kDeskewSwitch, 1);
       s.front[0].Filter().nDeskew = 1;
     },
     [](ExpectedScan& e) { ExpectWholePage(e, true); }},
    {"TheScannerDoesNotDeskewWhenAWindowAsksTheSoftwaresVariant", true,
     [](HostScan& s) {
       Registry(s, kDeskewSwitch, 1);
       s.front[0].Filter().nDeskew = 1;
       // The low word of 0x10001 is 1, the value the front asks with, so the whole value has to be
       // compared to tell the two apart.
       s.back[0].Filter().nDeskew = 0x10001;
     },
     [](ExpectedScan& e) { ExpectWholePage(e, true); }},
    {"DoubleFeedDetectionByUltrasoundAndByLength", false,
     [](HostScan& s) { s.front[0].optionControl.Bits(7, bits::kDFDbyUSS | bits::kDFDbyLength); },
     [](ExpectedScan& e) { e.optionControl.Bits(7, bits::kDFDbyUSS | bits::kDFDbyLength); }},
    {"NoDoubleFeedDetectionOnThePlaten", false,
     [](HostScan& s) {
       // The platen bit drops both detections, although the host asked for them.
       s.front[0].readControl.Bits(10, bits::kPlaten);
       s.front[0].optionControl.Bits(7, bits::kDFDbyUSS | bits::kDFDbyLength);
     },
     [](ExpectedScan& e) { e.readControl.Bits(10, bits::kPlaten); }},
    // A host page of its own size is taken whole, so every option the
    // scanner must not do shows as cleared.
    {"EveryOptionTheSystemDoesItselfIsOff", false,
     [](HostScan& s) {
       PageBytes& page = s.front[0].optionControl;
       // Resize fills only the bytes it adds, so 0x5A marks the tail, which must arrive unchanged.
       page.bytes.resize(24, 0x5A);
       page.Byte(6, 0x17).Byte(7, 0xFF).Byte(8, 0x07).Byte(9, 0x3F);
     },
     [](ExpectedScan& e) {
       e.optionControl.bytes = HostPageBytes(0x30);
       e.optionControl.bytes.resize(24, 0x5A);
       // Byte 6 keeps its bit 4, byte 7 its bits 7 and 3 and the two
       // double-feed detections the host asked, byte 9 its bit 5.
       e.optionControl.Byte(6, 0x10).Byte(7, 0x8D).Byte(8, 0x00).Byte(9, 0x20);
     }},
    {"ContinueScanFromTheFeedSettings", false, [](HostScan& s) { Feed(s, 88, 0, 1); },
     [](ExpectedScan& e) { e.optionControl.Bits(9, bits::kContinueScan); }},
    {"NoContinueScanFromAFeedRecordBelow64Bytes", false, [](HostScan& s) { Feed(s, 60, 0, 1); }, nullptr},
};

struct OptionControlGolden : GoldenFixture {};
TEST_P(OptionControlGolden, Traffic) { RunGolden(); }
INSTANTIATE_TEST_SUITE_P(OptionControl, OptionControlGolden, ::testing::ValuesIn(kOptionControlCases), GoldenName);

// Equal sizes mean the host's marks 0x77, 0x5A and 0xA5 must not appear in the traffic; a
// different size means the host's page is the base.
const GoldenCase kBlockCases[] = {
    // The scanner's page (of the host's size) keeps the scanner's own bytes
    // from the open wherever the translation writes nothing.
    {"APageOfTheScannersSizeKeepsTheScannersBytes", false,
     [](HostScan& s) { s.front[0].readControl.Byte(0, 0x77).Byte(8, 0x5A).Byte(19, 0xA5); }, nullptr},
    {"APageOfAnotherSizeIsTakenFromTheHost", false,
     [](HostScan& s) {
       s.front[0].readControl.bytes.resize(24, 0x66);
       s.front[0].readControl.Byte(0, 0x77).Byte(8, 0x5A);
     },
     [](ExpectedScan& e) {
       e.readControl.bytes = HostPageBytes(0x32);
       e.readControl.bytes.resize(24, 0x66);
       // Bytes 0 and 8 are the host's marks. The 1 in byte 7 is not among the case's edits to the
       // host page, yet the scanner must receive it.
       e.readControl.Byte(0, 0x77).Byte(8, 0x5A).Byte(7, 1);
     }},
};

struct BlockGolden : GoldenFixture {};
TEST_P(BlockGolden, Traffic) { RunGolden(); }
INSTANTIATE_TEST_SUITE_P(Blocks, BlockGolden, ::testing::ValuesIn(kBlockCases), GoldenName);

}  // namespace
