// The Korrix band filter's step lists and walks: which ids the lists hold
// and which operation serves each, the steps not built yet, the common and
// individual walks in their order with their debug dumps, the folio walk
// and its reconciliation, and the resampling filter's own steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "filters/KorrixTestSupport.h"
#include "filters/VyrKorrixFilterForResampling.h"
#include "foundation/image/ImageTempFolder.h"
#include "platform/Platform.h"

namespace {

using namespace filtertest;
using namespace korrixtest;

// The order counts as well as the members: TheTwoFixedLists compares these ids place by place with
// GetFilterFuncPtr. Entry i here is the step that kCommonSteps names at i.
const std::vector<int> kCommonIds = {0, 1, 2, 3, 4};
// The walk does not follow the numbers: 25 runs between 9 and 10, and 7 only after 20. The last
// id, 27, has no name in kIndividualSteps, which is why that list has 19 entries for these 20 ids.
const std::vector<int> kIndividualIds = {5, 8, 9, 25, 10, 12, 13, 14, 15, 16, 17, 18, 19, 20, 7, 21, 22, 23, 24, 27};

// The steps whose operations come with later work: until then each asks its
// state and leaves the page alone. Remove an id here when its step lands.
const std::set<int> kNotBuiltYet = {};

// The step names the walks log, in the order of the ids they serve.
std::string StepOfLine(const std::string& text) {
  // The gamma step names itself as it starts, whether it then runs or not.
  if (text == "CVyrFilter::GRC") return text;
  // Has to stand before the general exit rule below. That rule would read "CVyrFilter::GRC exit
  // (state=DONE)" as a second run of a step already counted at its start line.
  if (text.rfind("CVyrFilter::GRC exit", 0) == 0) return "";
  // The colour gap and the resolution matching name themselves as they
  // start, whether they then run or not.
  if (text == "CVyrKorrixFilter::ColorGapCorrect called") return "CVyrKorrixFilter::ColorGapCorrect";
  // Dropped for the same reason as the gamma step's exit: the start line has already counted the
  // step.
  if (text.rfind("CVyrKorrixFilter::ColorGapCorrect exit", 0) == 0) return "";
  if (text == "CVyrKorrixFilter::XYResolutionsMatching Start") return "CVyrKorrixFilter::XYResolutionsMatching";
  // The exit line carries the prefix CVyrFilter where the start line has CVyrKorrixFilter. Left to
  // the general rule, it would add a step under a name that no expected list holds.
  if (text.rfind("CVyrFilter::XYResolutionsMatching exit", 0) == 0) return "";
  // The general case: the step's name is the text before the marker, so
  // "CVyrKorrixFilter::RemoveShadow exit (state=DONE)" gives "CVyrKorrixFilter::RemoveShadow". The
  // state itself is ignored, so a step counts as run even when it decided to do nothing.
  const size_t exit = text.find(" exit (state=");
  if (exit != std::string::npos) return text.substr(0, exit);
  if (text == "CVyrFilter::End start") return "CVyrFilter::End";
  // The shading names itself as it starts.
  if (text == "CVyrKorrixFilter::Shading called") return "CVyrKorrixFilter::Shading";
  // The duplex walk logs this one name for the whole sheet, in place of the FourPointDetection
  // line of a simplex walk.
  if (text == "CVyrKorrixFilter::DetectSlandAnd4PointsWidthDuplex called") {
    return "CVyrKorrixFilter::DetectSlandAnd4PointsWidthDuplex";
  }
  // The deskew names itself when it has run (a folio half is always deskewed).
  if (text == "CVyrFilter::DeskewAndAutoSizeCut end") return "CVyrFilter::DeskewAndAutoSizeCut";
  // The sRGB step names itself when it declines a page that is not colour.
  if (text.rfind("CVyrFilter::SRGBConversion, SRGBConversion is canceled", 0) == 0) return "CVyrFilter::SRGBConversion";
  // An empty name means that the line marks no step; StepsRun leaves such lines out.
  return "";
}

// Keeps the log's order and its repeats. The folio and duplex tests rely on the repeats to tell a
// step run once for the sheet from one run for each side.
std::vector<std::string> StepsRun(const vyrtest::LogCapture& log) {
  std::vector<std::string> steps;
  for (const std::string& text : log.Texts()) {
    const std::string step = StepOfLine(text);
    if (!step.empty()) steps.push_back(step);
  }
  return steps;
}

// What StepsRun gives for a simplex common walk, one name for each entry of kCommonIds. The prefix
// is the class that writes the log line, so the first step appears under CVyrLumoFilter.
const std::vector<std::string> kCommonSteps = {"CVyrLumoFilter::CutOffset", "CVyrKorrixFilter::ImageExtend12To16",
                                               "CVyrFilter::FourPointDetection", "CVyrKorrixFilter::Shading",
                                               "CVyrKorrixFilter::CorrectUnusualScanningDirection"};

// Follows kIndividualIds entry by entry, leaving out the closing folio id: 5 is the colour gap, 8
// the resolution matching, 25 the deskew, 7 the sRGB step. A change to the order of one list needs
// the same change in the other.
const std::vector<std::string> kIndividualSteps = {"CVyrKorrixFilter::ColorGapCorrect",
                                                   "CVyrKorrixFilter::XYResolutionsMatching",
                                                   "CVyrKorrixFilter::RemoveShadow",
                                                   "CVyrFilter::DeskewAndAutoSizeCut",
                                                   "CVyrFilter::CutOut_Normal",
                                                   "CVyrFilter::DetectColorGray",
                                                   "CVyrFilter::DetectGrayBinary",
                                                   "CVyrFilter::DetectResolution",
                                                   "CVyrFilter::ResolutionConvert",
                                                   "CVyrFilter::EraseBackPage",
                                                   "CVyrFilter::DropOutColor",
                                                   "CVyrFilter::EmphasisColor",
                                                   "CVyrFilter::ColorToGray",
                                                   "CVyrFilter::GRC",
                                                   "CVyrFilter::SRGBConversion",
                                                   "CVyrFilter::Edge",
                                                   "CVyrFilter::GrayToBinary",
                                                   "CVyrFilter::IsolateNotchComplement",
                                                   "CVyrFilter::End"};

// ------------------------------------------------------------ the lists

TEST(StepLists, TheTwoFixedLists) {
  std::vector<int> common, individual;
  for (uint32_t i = 0; i < CVyrKorrixFilter::kCommonListLength; ++i) {
    common.push_back(CVyrKorrixFilter::GetFilterFuncPtr(0, i));
  }
  for (uint32_t i = 0; i < CVyrKorrixFilter::kIndividualListLength; ++i) {
    individual.push_back(CVyrKorrixFilter::GetFilterFuncPtr(1, i));
  }
  EXPECT_EQ(common, kCommonIds);
  EXPECT_EQ(individual, kIndividualIds);
  // Indexes 5 and 20 are the first ones past the end of their lists, and 2 is no list at all. All
  // three answer -1, which is no step's id.
  EXPECT_EQ(CVyrKorrixFilter::GetFilterFuncPtr(0, 5), -1);
  EXPECT_EQ(CVyrKorrixFilter::GetFilterFuncPtr(1, 20), -1);
  EXPECT_EQ(CVyrKorrixFilter::GetFilterFuncPtr(2, 0), -1);
}

TEST(StepLists, OnlyTheListedIdsHaveAnOperation) {
  FilterModel m;
  m.SetWindows(1, 1);
  CVyrKorrixFilter filter(&m.Model());
  std::set<int> listed(kCommonIds.begin(), kCommonIds.end());
  listed.insert(kIndividualIds.begin(), kIndividualIds.end());
  listed.erase(ProcessList_Folio);  // joined by the folio walk itself
  // The range goes one past the valid ids at both ends, so -1 and ProcessList_Count are tried as
  // unknown ids too.
  for (int id = -1; id <= ProcessList_Count; ++id) {
    // A fresh capture for each id, so that a complaint about one id cannot be taken for a
    // complaint about the next.
    vyrtest::LogCapture log;
    const bool served = filter.ChangeListToFuncPtr(id) != nullptr;
    EXPECT_EQ(served, listed.count(id) == 1) << id;
    // The complaint and the missing operation must go together: an unserved id has to be logged,
    // and a served one must not be.
    EXPECT_EQ(log.Contains("CVyrFilter::ChangeListToFuncPtr, unknown ProcessList"), !served) << id;
  }
}

TEST(StepLists, BandNames) {
  char name[CVyrKorrixFilter::kProcessNameLength];
  ASSERT_TRUE(CVyrKorrixFilter::GetProcessListName(ProcessList_ResolutionConvert, name, sizeof(name)));
  EXPECT_STREQ(name, "NormalResolutionConvert");
  ASSERT_TRUE(CVyrKorrixFilter::GetProcessListName(ProcessList_TextEnhancementFilter, name, sizeof(name)));
  EXPECT_STREQ(name, "TextEnhancementFilter_Band");
  // A known id without a band name answers true with an empty name, whereas an id outside the
  // range, as below, answers false. Callers have to look at the result to tell the two apart.
  ASSERT_TRUE(CVyrKorrixFilter::GetProcessListName(ProcessList_ColorSaturation, name, sizeof(name)));
  EXPECT_STREQ(name, "");  // a page step
  EXPECT_FALSE(CVyrKorrixFilter::GetProcessListName(ProcessList_Count, name, sizeof(name)));
  EXPECT_STREQ(name, "");
}

// ------------------------------------------------------------ steps not built yet

// Settings under which the step of an id is wanted (its query answers
// NOTYET), so a step that is built changes the page and one that is not
// says it is not available.
struct Wanted {
  int id;
  // Runs after the test has made its 16 x 20 gray page and set its keys, so it may change that
  // page or replace it with another MakeImage.
  std::function<void(FilterModel&, CVyrImageRasterAndInformation&)> setup;
};

// One entry for each id that has an operation; the folio id is absent because ChangeListToFuncPtr
// does not serve it. The entries' order does not matter, as each gets a model and a page of its
// own.
const Wanted kWanted[] = {
    {0,
     [](FilterModel& m, CVyrImageRasterAndInformation&) {
       m.SetScanData(S, true);
       m.SetTopOffset(-254);
       m.SetResolution(S, F, 0, 600, 600);
     }},
    {1, [](FilterModel& m, CVyrImageRasterAndInformation&) { m.SetWindowField(S, F, 0, CVyrWindowData::Bps, 12); }},
    {2,
     [](FilterModel& m, CVyrImageRasterAndInformation&) {
       m.Driver().nColorSaturationMode = 1;
       m.SetResolution(S, F, 0, 300, 300);
     }},
    // Without shading lines a 16-bit band only comes down to 8 bits.
    {3, [](FilterModel&, CVyrImageRasterAndInformation& page) { MakeImage(page, 16, 20, 16); }},
    {4,
     [](FilterModel& m, CVyrImageRasterAndInformation& page) {
       // A sheet fed upside down, its paper as long as the page.
       m.Driver().nFeedingAngle = 180;
       m.SetResolution(D, F, 0, 300, 300);
       m.SetReadControl(D, F, 0, CVyrDefineScanModeData::AutoSize, 1);
       PAPERSIZERESULT paper;
       // Lengths count 1200 to the inch, so a line at 300 dpi is 4 units and the page's 20 lines
       // make 80.
       paper.Length = 80;
       page.SetPaperSizeResult(&paper);
     }},
    {5,
     [](FilterModel& m, CVyrImageRasterAndInformation& page) {
       m.SetResolution(S, F, 0, 300, 300);
       MakeImage(page, 16, 20, 24);  // colour in pixel order, the one kind with fringes
     }},
    {7, [](FilterModel&, CVyrImageRasterAndInformation& page) { MakeImage(page, 16, 20, 24); }},
    {8,
     [](FilterModel& m, CVyrImageRasterAndInformation&) {
       m.SetResolution(D, F, 0, 200, 200);
       m.SetResolution(S, F, 0, 300, 300);
     }},
    {9,
     [](FilterModel& m, CVyrImageRasterAndInformation& page) {
       // The sheet's edge is known: paper of 16 lines at 300 dpi, MUD 1200.
       m.Driver().dwFlags16 |= kFlag16RemoveShadow;
       PAPERSIZERESULT paper;
       // 64 units are 16 lines of the page's 20, so four lines are left over beyond the paper.
       paper.Length = 64;
       page.SetPaperSizeResult(&paper);
       MARGINRESULT margin;
       page.SetMarginResult(&margin);
     }},
    {10,
     [](FilterModel& m, CVyrImageRasterAndInformation& page) {
       MakeImage(page, 100, 100, 8, 75, 75);
       m.SetResolution(S, F, 0, 75, 75);
       // At 75 dpi a pixel is 1200 / 75 = 16 units, so 320 is 20 pixels and 960 is 60. The area is
       // thus smaller than the 100 x 100 page and there is something to cut away.
       m.SetArea(D, F, 0, 320, 320, 960, 960);
     }},
    {12, [](FilterModel& m, CVyrImageRasterAndInformation&) { m.Driver().nAutoColor = 0x800001; }},
    {13, [](FilterModel& m, CVyrImageRasterAndInformation&) { m.Driver().nAutoColor = 0x81; }},
    {14, [](FilterModel& m, CVyrImageRasterAndInformation&) { m.Driver().dwFlags8 |= kFlag8AutoResolutionDetection; }},
    {15,
     [](FilterModel& m, CVyrImageRasterAndInformation&) {
       m.Driver().dwFlags8 |= kFlag8AutoResolutionDetection;
       m.SetResolution(D, F, 0, 150, 150);
     }},
    {16,
     [](FilterModel& m, CVyrImageRasterAndInformation& page) {
       m.Driver().dwFlags96 |= kFlag96PreventBleedThrough;
       m.Driver().nIntensityOfBleedThrough = 4;
       // Paper with a patch of the other side showing through it.
       MakeImage(page, 16, 20, 24);
       // The whole page is filled first and its top four lines are darkened afterwards; the other
       // way round the fill would wipe out the patch.
       std::fill(page.GetPtr(), page.GetPtr() + page.GetSize(), uint8_t{240});
       std::fill(page.GetPtr(), page.GetPtr() + page.GetSync() * 4, uint8_t{200});
     }},
    {17,
     [](FilterModel& m, CVyrImageRasterAndInformation& page) {
       m.SetFilterControl(D, F, 0, CVyrDefineScanModeData::DropOutColorFront, 1);
       MakeImage(page, 16, 20, 24);
     }},
    {18,
     [](FilterModel& m, CVyrImageRasterAndInformation& page) {
       m.SetFilterControl(D, F, 0, CVyrDefineScanModeData::EmphasisColorFront, 1);
       MakeImage(page, 16, 20, 24);
     }},
    {19, [](FilterModel&, CVyrImageRasterAndInformation& page) { MakeImage(page, 8, 8, 24); }},
    {20, [](FilterModel&, CVyrImageRasterAndInformation&) {}},
    {21,
     [](FilterModel& m, CVyrImageRasterAndInformation&) {
       m.SetFilterControl(D, F, 0, CVyrDefineScanModeData::IntensityOfEdgeEmphasis, 3);
     }},
    {22, [](FilterModel& m, CVyrImageRasterAndInformation&) { m.SetWindowField(S, F, 0, CVyrWindowData::Bps, 8); }},
    {23,
     [](FilterModel& m, CVyrImageRasterAndInformation& page) {
       m.Driver().nNotchIsolateComplement = 0x10;
       MakeImage(page, 16, 20, 1);  // the dot erasers clean 1-bit pages
     }},
    {24, [](FilterModel&, CVyrImageRasterAndInformation&) {}},
    {25,
     [](FilterModel& m, CVyrImageRasterAndInformation& page) {
       // A level page with its corners (MUD 1200 at 300 dpi), turned by
       // nothing and kept at its paper's size.
       m.Driver().nDeskew = kDeskewAsked;
       m.SetReadControl(D, F, 0, CVyrDefineScanModeData::AutoSize, 1);
       DETECTSLANTRESULT slant;
       // At 4 units to the pixel, 64 and 80 are the page's own 16 x 20 pixels, so the corners
       // found are exactly those of the page.
       slant.UpperLeft = {0, 0}, slant.UpperRight = {64, 0}, slant.LowerLeft = {0, 80}, slant.LowerRight = {64, 80};
       // The vector has no vertical part, so the sheet lies level and the step has no angle to
       // correct.
       slant.SlantVector = {1200, 0};
       page.SetDetectSlantResult(&slant);
       AUTOSIZERESULT autoSize;
       page.SetAutoSizeResult(&autoSize);
     }},
};

TEST(StepsStillToCome, ExactlyTheseIdsAskTheirStateAndLeaveThePage) {
  std::set<int> pending;
  for (const Wanted& wanted : kWanted) {
    FilterModel m;
    m.SetWindows(1, 1);
    CVyrImageRasterAndInformation page;
    MakeImage(page, 16, 20, 8);
    SetKeys(page, 0, 0);
    // Comes after the default page and its keys, because several setups replace that page or
    // attach results to it.
    wanted.setup(m, page);
    CVyrKorrixFilter filter(&m.Model());
    filter.SetWindowCount(1, 1);  // as the band stage does at every image
    // Guards the table itself. If a setup no longer made its step wanted, the step would rightly
    // leave the page alone, and the comparison below would then say nothing about whether it is
    // built.
    ASSERT_EQ(filter.GetFilterStateOf(wanted.id, page), FILTERSTATE_NOTYET) << wanted.id;
    // The copies of the pixels and of the process flags are taken after the setup and the state
    // query, so any difference found later comes from RunStep alone.
    const std::vector<uint8_t> bytes = Bytes(page);
    uint32_t states[CVyrImageRasterAndInformation::kProcessCount];
    std::memcpy(states, page.m_nProcessFlag, sizeof(states));

    vyrtest::LogCapture log;
    ASSERT_TRUE(filter.RunStep(wanted.id, page, 0)) << wanted.id;
    bool unavailable = false;
    for (const auto& line : log.Lines()) {
      // Only lines at error level count, so the same words in an ordinary message do not mark a
      // step as pending.
      unavailable |= line.level == CLogFile::kLevelError && line.text.find(" is not available") != std::string::npos;
    }
    // The flags are compared along with the pixels. A step that runs but finds no pixel to change,
    // such as the closing one, still shows that it ran by its flag.
    const bool untouched = Bytes(page) == bytes && std::memcmp(states, page.m_nProcessFlag, sizeof(states)) == 0;
    // Holds in both directions: a step that calls itself unavailable must not touch the page, and
    // one that leaves the page untouched must say so.
    EXPECT_EQ(unavailable, untouched) << wanted.id;
    if (unavailable) pending.insert(wanted.id);
  }
  // With kNotBuiltYet empty, every id of the table must leave its mark on the page. An id that is
  // pending but not listed there fails here, and so does one that is listed but already built.
  EXPECT_EQ(pending, kNotBuiltYet);
}

// Every step of the band filter is built; the framework's entry for a step
// still to come is tried on one of them.
struct PendingKorrix : CVyrKorrixFilter {
  using CVyrKorrixFilter::CVyrKorrixFilter;
  // The class and the step are handed over as two separate names; the log shows them joined as
  // "CVyrKorrixFilter::RemoveShadow".
  bool RunAsPending(CVyrImageRasterAndInformation& page) {
    return RunPendingStep(page, ProcessList_RemoveShadow, "CVyrKorrixFilter", "RemoveShadow");
  }
};

TEST(StepsStillToCome, APendingStepNamesItselfWhenItIsWanted) {
  FilterModel m;
  m.SetWindows(1, 1);
  // Without this switch the step would not be wanted and the message looked for below would not be
  // due.
  m.Driver().dwFlags16 |= kFlag16RemoveShadow;
  PendingKorrix filter(&m.Model());
  CVyrImageRasterAndInformation page;
  MakeImage(page, 8, 8, 8);
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter.RunAsPending(page));
  EXPECT_TRUE(log.Contains("CVyrKorrixFilter::RemoveShadow is not available"));
  // The pending entry only reports: the page's state is still NOTSELECTED afterwards, so nothing
  // later can take the step for done.
  EXPECT_TRUE(log.Contains("CVyrKorrixFilter::RemoveShadow exit (state=NOTSELECTED)"));
  // The message of the first run must go, or the check that the second run stays silent would find
  // it.
  log.Clear();
  // A page already marked DONE no longer wants the step, so the second run reports no missing step
  // and its exit line shows the state it found.
  page.SetProcessFlag(ProcessList_RemoveShadow, VYR_PROCESS_DONE);
  ASSERT_TRUE(filter.RunAsPending(page));
  EXPECT_FALSE(log.Contains("CVyrKorrixFilter::RemoveShadow is not available"));
  EXPECT_TRUE(log.Contains("CVyrKorrixFilter::RemoveShadow exit (state=DONE)"));
}

// ------------------------------------------------------------ the resampling filter

TEST(ResamplingFilter, ItsOwnGrcAndEdgeAreReached) {
  FilterModel m;
  m.SetWindows(1, 1);
  // A page that automatic colour decided but left without a result: the
  // band filter's gamma step cannot decide what the page needs.
  m.Driver().nAutoColor = 0x800001;
  CVyrImageRasterAndInformation page;
  MakeImage(page, 8, 8, 8);
  page.SetProcessFlag(ProcessList_DetectColorGray, VYR_PROCESS_DONE);
  page.SetProcessFlag(ProcessList_DetectGrayBinary, VYR_PROCESS_DONE);
  // The same setting makes the edge step wanted in kWanted. The empty log below therefore cannot
  // be put down to an edge step that had nothing to do.
  m.SetFilterControl(D, F, 0, CVyrDefineScanModeData::IntensityOfEdgeEmphasis, 3);

  CVyrKorrixFilter band(&m.Model());
  // Shows first that this page makes the band filter's gamma step throw. The success on the same
  // page below can then only come from the resampling filter's own step.
  EXPECT_THROW(band.RunStep(ProcessList_GRC, page, 0), int);

  CVyrKorrixFilterForResampling resampling(&m.Model());
  vyrtest::LogCapture log;
  EXPECT_TRUE(resampling.RunStep(ProcessList_GRC, page, 0));
  EXPECT_TRUE(resampling.RunStep(ProcessList_Edge, page, 0));
  EXPECT_TRUE(log.Lines().empty());  // neither asked its state
  // Every other step is the band filter's.
  EXPECT_TRUE(resampling.RunStep(ProcessList_End, page, 0));
  // The closing step marks the page, which shows that a step the resampling filter does not
  // replace still does its work.
  EXPECT_EQ(page.GetProcessFlag(ProcessList_End), VYR_PROCESS_DONE);
}

// ------------------------------------------------------------ walks

// The band filter with its working images open to the tests.
class TestKorrix : public CVyrKorrixFilter {
 public:
  using CVyrFilter::m_ImageForMultiStream;
  using CVyrKorrixFilter::CVyrKorrixFilter;
};

class Walks : public ::testing::Test {
 protected:
  // A gray window at the middle brightness and contrast: the walks' pages
  // keep their size and, through the family's identity curve, their pixels.
  Walks() {
    m.SetWindows(1, 1);
    // Both sides get the same settings, because the duplex and folio tests load the back as well.
    for (uint32_t side : {F, B}) {
      m.SetWindowField(D, side, 0, CVyrWindowData::ImageComposition, CVyrWindowData::kCompositionGray);
      m.SetWindowField(D, side, 0, CVyrWindowData::Brightness, 128);
      m.SetWindowField(D, side, 0, CVyrWindowData::Contrast, 128);
    }
  }

  // Puts a 16 x 8 page at 8 bits, 128 bytes, into the filter for one side; the size checks below
  // rest on that number. A failed ASSERT here ends only this helper and not the test that called
  // it.
  void Load(CVyrFilter& filter, uint32_t side) {
    CVyrImageRasterAndInformation band;
    MakeImage(band, 16, 8, 8);
    SetKeys(band, static_cast<int32_t>(side), 0);
    ASSERT_TRUE(filter.SetImageToEditImageFilter(band, side));
  }
  // A folio half is always deskewed: it comes with the corners its band
  // corrections found (the whole 16 x 8 page at 300 dpi, too close to turn)
  // and a window of its own size, to which it is cut.
  void LoadFolioHalf(CVyrFilter& filter, uint32_t side) {
    m.SetResolution(D, side, 0, 300, 300);
    // At 300 dpi a pixel is 4 units, so 64 x 32 is the half's full 16 x 8 pixels and the cut takes
    // nothing off. The folio test needs this to get a joined page exactly twice as wide.
    m.SetArea(D, side, 0, 0, 0, 64, 32);
    CVyrImageRasterAndInformation band;
    MakeImage(band, 16, 8, 8);
    SetKeys(band, static_cast<int32_t>(side), 0);
    DETECTSLANTRESULT slant;
    // The upper left corner keeps the record's default; the other three span the same 64 x 32
    // units as the window's area.
    slant.UpperRight = {64, 0}, slant.LowerLeft = {0, 32}, slant.LowerRight = {64, 32};
    slant.SlantVector = {1200, 0};
    band.SetDetectSlantResult(&slant);
    ASSERT_TRUE(filter.SetImageToEditImageFilter(band, side));
  }
  bool Exists(const std::string& name) const { return vyr::platform::FileExists(temp.File(name)); }
  // The bitmaps in the temporary folder (the registry sandbox lives there too).
  size_t FileCount() const {
    const std::vector<std::string> files = temp.Files();
    return static_cast<size_t>(std::count_if(files.begin(), files.end(), [](const std::string& name) {
      // The length test comes first because size() - 4 is unsigned: for a shorter name it would
      // wrap round and compare would throw.
      return name.size() > 4 && name.compare(name.size() - 4, 4, ".bmp") == 0;
    }));
  }

  // Declared before the model, so the folder is there before the model is built and goes only
  // after the model is gone.
  vyrtest::ImageTempFolder temp;
  FilterModel m;
};

TEST_F(Walks, CommonPartRunsTheFiveIdsInOrder) {
  TestKorrix filter(&m.Model());
  Load(filter, 0);
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter.EditImageFilter_CommonPart_Simplex(FIRST_BAND, 0));
  // Compares whole lists, so a step that is missing, repeated or out of place fails the test.
  EXPECT_EQ(StepsRun(log), kCommonSteps);
}

TEST_F(Walks, CommonPartDumpsItsInputAndEveryStep) {
  // The value becomes the number in the dumps' names, as in CutOffset10.bmp, and the walk leaves
  // it one higher for the next.
  m.SetFilterValue("DebugCommonFilteringImage", 10);
  TestKorrix filter(&m.Model());
  Load(filter, 0);
  tagLAMPOFFIMAGERESULT lampOff;
  lampOff.lWidth = 4;
  lampOff.lHeight = 4;
  lampOff.lSync = 4;
  lampOff.lBps = 8;
  lampOff.lSpp = 1;
  // Four lines of 4 bytes: the 16 bytes match the height and line length set above.
  const uint8_t dark[16] = {};
  ASSERT_TRUE(lampOff.SetImageData(dark, sizeof(dark)));
  ASSERT_TRUE(filter.m_ImageForMultiStream[0].SetLampOffImageResultCopy(&lampOff));
  ASSERT_TRUE(filter.EditImageFilter_CommonPart_Simplex(FIRST_BAND, 0));
  for (const char* name : {"CommonPartInput10.bmp", "LampOffImage10.bmp", "CutOffset10.bmp", "ImageExtend12To1610.bmp",
                           "FourPointDetection10.bmp", "Shading10.bmp", "CorrectUnusualScanningDirection10.bmp"}) {
    EXPECT_TRUE(Exists(name)) << name;
  }
  // The input, the lamp-off image and the five steps make 7; a dump too many would show up here
  // even under an unexpected name.
  EXPECT_EQ(FileCount(), 7u);
  EXPECT_FALSE(Exists("CutOffset11.bmp"));
  EXPECT_EQ(m.GetFilterValue("DebugCommonFilteringImage", 0), 11u);
}

TEST_F(Walks, DuplexCommonPartNumbersTheBackOneHigher) {
  m.SetFilterValue("DebugCommonFilteringImage", 10);
  TestKorrix filter(&m.Model());
  Load(filter, 0);
  Load(filter, 1);
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter.EditImageFilter_CommonPart_Duplex(COMPLETE_IMAGE, 0));
  for (const char* step : {"CommonPartInput", "CutOffset", "ImageExtend12To16", "FourPointDetection", "Shading",
                           "CorrectUnusualScanningDirection"}) {
    EXPECT_TRUE(Exists(std::string(step) + "10.bmp")) << step;
    EXPECT_TRUE(Exists(std::string(step) + "11.bmp")) << step;
  }
  // The input and five steps for each of two sides, 6 x 2 = 12. No lamp-off image was attached
  // this time, so none is dumped.
  EXPECT_EQ(FileCount(), 12u);
  // Each side uses up one number, 10 for the front and 11 for the back, so the next walk starts at
  // 12.
  EXPECT_EQ(m.GetFilterValue("DebugCommonFilteringImage", 0), 12u);
  // The four-point detection runs once for the sheet, the others per side.
  const std::vector<std::string> steps = StepsRun(log);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "CVyrKorrixFilter::Shading"), 2);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "CVyrKorrixFilter::DetectSlandAnd4PointsWidthDuplex"), 1);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "CVyrFilter::FourPointDetection"), 0);
}

TEST_F(Walks, DuplexCommonPartNeedsBothSides) {
  m.SetFilterValue("DebugCommonFilteringImage", 10);
  TestKorrix filter(&m.Model());
  Load(filter, 0);
  vyrtest::LogCapture log;
  EXPECT_FALSE(filter.EditImageFilter_CommonPart_Duplex(COMPLETE_IMAGE, 0));
  EXPECT_TRUE(
      log.Contains("CVyrKorrixFilter::EditImageFilter_CommonPart_Duplex, m_ImageForMultiStream[BACK].GetSize() "
                   "== 0"));
  // The missing back is found before anything is written: even the front's input is not dumped,
  // although dumping is switched on.
  EXPECT_EQ(FileCount(), 0u);
}

TEST_F(Walks, CancelledFilteringStillDumpsTheInput) {
  m.SetFilterValue("FILTER_CANCEL_ALL", 1);
  m.SetFilterValue("DebugCommonFilteringImage", 3);
  m.SetFilterValue("DebugWriteInputImage", 7);
  TestKorrix filter(&m.Model());
  Load(filter, 0);
  const std::vector<uint8_t> before = Bytes(filter.m_ImageForMultiStream[0]);
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter.EditImageFilter_CommonPart_Simplex(FIRST_BAND, 0));
  EXPECT_TRUE(log.Contains("CVyrKorrixFilter::EditImageFilter_CommonPart_Simplex, exit"));
  EXPECT_TRUE(StepsRun(log).empty());
  EXPECT_TRUE(Exists("CommonPartInput3.bmp"));
  EXPECT_TRUE(Exists("DriverInputImage7.bmp"));
  EXPECT_EQ(FileCount(), 2u);
  EXPECT_EQ(m.GetFilterValue("DebugWriteInputImage", 0), 8u);
  // Unlike the driver input's number, which moves from 7 to 8, this one stays where it was.
  // Another cancelled walk would write CommonPartInput3.bmp again.
  EXPECT_EQ(m.GetFilterValue("DebugCommonFilteringImage", 0), 3u);
  EXPECT_EQ(Bytes(filter.m_ImageForMultiStream[0]), before);
}

TEST_F(Walks, CommonPartOfAnEmptySideFails) {
  TestKorrix filter(&m.Model());
  vyrtest::LogCapture log;
  EXPECT_FALSE(filter.EditImageFilter_CommonPart_Simplex(FIRST_BAND, 1));
  // Side 1 is a valid side that was never loaded; side 2 does not exist. Both have to answer
  // false.
  EXPECT_FALSE(filter.EditImageFilter_CommonPart_Simplex(FIRST_BAND, 2));
  EXPECT_TRUE(
      log.Contains("CVyrKorrixFilter::EditImageFilter_CommonPart_Simplex, m_ImageForMultiStream[side].GetSize() == 0"));
}

TEST_F(Walks, IndividualPartRunsTheListWithoutFolio) {
  m.SetFilterValue("DebugIndividualFilteringImage", 4);
  TestKorrix filter(&m.Model());
  Load(filter, 0);
  CVyrImageRasterAndInformation out;
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter.EditImageFilter_IndividualPart(out, FIRST_BAND, 0, true));
  EXPECT_EQ(StepsRun(log), kIndividualSteps);
  EXPECT_TRUE(log.Contains("EditImageFilter_IndividualPart NOT Folio mode"));
  EXPECT_TRUE(log.Contains("CVyrFilter::SaveDetectedInformation start"));
  EXPECT_EQ(filter.m_ImageForMultiStream[0].GetSize(), 0u);  // moved out
  EXPECT_EQ(out.GetSize(), 128u);
  EXPECT_EQ(out.GetProcessFlag(ProcessList_End), VYR_PROCESS_DONE);
  EXPECT_TRUE(Exists("IndividualPartInput4.bmp"));
  // The dumps are named by GetProcessListName, so the resolution step appears under its band name
  // and not under that of its method.
  EXPECT_TRUE(Exists("NormalResolutionConvert4.bmp"));
  EXPECT_TRUE(Exists("End4.bmp"));
  EXPECT_FALSE(Exists("Folio4.bmp"));
  // The input and the 19 steps of kIndividualSteps make 20; the folio step writes nothing outside
  // the folio walk.
  EXPECT_EQ(FileCount(), 20u);
  EXPECT_EQ(m.GetFilterValue("DebugIndividualFilteringImage", 0), 5u);
}

TEST_F(Walks, IndividualPartCopiesWhenNotAllowedToMove) {
  TestKorrix filter(&m.Model());
  Load(filter, 0);
  CVyrImageRasterAndInformation out;
  ASSERT_TRUE(filter.EditImageFilter_IndividualPart(out, COMPLETE_IMAGE, 0, false));
  // With moving not allowed the walk works on a copy. The stored side keeps its 128 bytes and, as
  // the flag below shows, none of the closing step's marks.
  EXPECT_EQ(filter.m_ImageForMultiStream[0].GetSize(), 128u);
  EXPECT_EQ(out.GetSize(), 128u);
  EXPECT_EQ(filter.m_ImageForMultiStream[0].GetProcessFlag(ProcessList_End), VYR_PROCESS_NOTSELECTED);
}

TEST_F(Walks, CancelledIndividualPartHandsTheSideOverUnprocessed) {
  m.SetFilterValue("FILTER_CANCEL_ALL", 1);
  TestKorrix filter(&m.Model());
  Load(filter, 0);
  const std::vector<uint8_t> before = Bytes(filter.m_ImageForMultiStream[0]);
  CVyrImageRasterAndInformation out;
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter.EditImageFilter_IndividualPart(out, COMPLETE_IMAGE, 0, false));
  EXPECT_EQ(Bytes(out), before);
  // The side is emptied although the call did not allow a move, so after a cancelled walk the
  // caller cannot ask for the same side again.
  EXPECT_EQ(filter.m_ImageForMultiStream[0].GetSize(), 0u);
  EXPECT_TRUE(StepsRun(log).empty());
  EXPECT_FALSE(log.Contains("CVyrFilter::SaveDetectedInformation start"));
}

TEST_F(Walks, IndividualPartOfAnEmptySideFails) {
  TestKorrix filter(&m.Model());
  CVyrImageRasterAndInformation out;
  vyrtest::LogCapture log;
  EXPECT_FALSE(filter.EditImageFilter_IndividualPart(out, COMPLETE_IMAGE, 0, true));
  EXPECT_TRUE(log.Contains("CVyrFilter::EditImageFilter_IndividualPart, m_ImageForMultiStream[side].GetSize() == 0"));
  EXPECT_FALSE(filter.EditImageFilter_IndividualPart(out, COMPLETE_IMAGE, 2, true));
}

TEST_F(Walks, FolioWalkJoinsBothHalvesIntoOnePage) {
  m.Driver().dwFlags8 |= kFlag8Folio;
  m.SetFilterValue("DebugIndividualFilteringImage", 4);
  TestKorrix filter(&m.Model());
  LoadFolioHalf(filter, 0);
  LoadFolioHalf(filter, 1);
  CVyrImageRasterAndInformation out;
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter.EditImageFilter_IndividualPart(out, COMPLETE_IMAGE, 0, true));
  EXPECT_TRUE(log.Contains("EditImageFilter_IndividualPart Folio mode"));
  EXPECT_TRUE(log.Contains("CVyrFilter::Folio end"));
  // The two 16 x 8 halves side by side, each line the front's then the back's.
  ASSERT_EQ(out.GetWidth(), 32u);
  ASSERT_EQ(out.GetHeight(), 8u);
  EXPECT_EQ(out.GetProcessFlag(ProcessList_Folio), VYR_PROCESS_DONE);
  // Every other step ran on both halves, in the list's order, before the join.
  std::vector<std::string> expected;
  // Each name is expected twice in a row: a step finishes on both halves before the next one
  // starts. The join does not appear because StepOfLine has no rule for its line.
  for (const std::string& step : kIndividualSteps) {
    expected.push_back(step);
    expected.push_back(step);
  }
  EXPECT_EQ(StepsRun(log), expected);
  // The two halves take a number each, 4 and 5, so the value moves on by two.
  EXPECT_EQ(m.GetFilterValue("DebugIndividualFilteringImage", 0), 6u);
}

// A filter whose detections and join the test decides.
class FolioFilter : public TestKorrix {
 public:
  using TestKorrix::TestKorrix;
  bool DetectColorGray(CVyrImageRasterAndInformation& image, uint32_t, uint32_t, uint32_t, uint32_t side) override {
    // A mode of 0 leaves the page without any result, which is how a test plays a detection that
    // found nothing.
    if (modes[side] != 0) image.SetColorOrGrayImageMode(modes[side]);
    return true;
  }
  bool DetectResolution(CVyrImageRasterAndInformation& image, uint32_t, uint32_t, uint32_t, uint32_t side) override {
    if (dpi[side] != 0) image.SetResolutionResultDPI(dpi[side]);
    return true;
  }
  bool Folio(CVyrImageRasterAndInformation& left, CVyrImageRasterAndInformation& right, uint32_t) override {
    // Notes what each half holds at the moment of the join, after the walk has brought them into
    // agreement. No pixels are joined, so these tests look at the values and not at the page.
    joinedModes = {left.GetColorOrGrayImageMode(), right.GetColorOrGrayImageMode()};
    joinedDpi = {left.GetResolutionResultDPI(), right.GetResolutionResultDPI()};
    return true;
  }
  // Indexed by side, front first. The resolutions below follow the same rule: 0 means that no
  // result is set.
  int32_t modes[2] = {};
  int32_t dpi[2] = {};
  std::pair<int32_t, int32_t> joinedModes;
  std::pair<int32_t, int32_t> joinedDpi;
};

struct FolioCase {
  int32_t front;
  int32_t back;
  int32_t joint;
};

TEST_F(Walks, FolioHalvesAgreeOnModeAndResolution) {
  m.Driver().dwFlags8 |= kFlag8Folio;
  m.SetFilterValue("DebugIndividualFilteringImage", 4);
  // The joint mode is not simply the larger or the smaller one: 4 wins over 2, but 102 wins over
  // 103. It can come from either half, as 101 does from the back in the first case and 3 from the
  // front in the second.
  for (const FolioCase& c : {FolioCase{2, 101, 101}, FolioCase{3, 104, 3}, FolioCase{1, 1, 1}, FolioCase{102, 103, 102},
                             FolioCase{4, 2, 4}}) {
    // Set again for every case because each walk moves it on by two; without this the second case
    // would end at 8 and fail the check below.
    m.SetFilterValue("DebugIndividualFilteringImage", 4);
    FolioFilter filter(&m.Model());
    filter.modes[0] = c.front;
    filter.modes[1] = c.back;
    filter.dpi[0] = 300;
    filter.dpi[1] = 600;
    LoadFolioHalf(filter, 0);
    LoadFolioHalf(filter, 1);
    CVyrImageRasterAndInformation out;
    ASSERT_TRUE(filter.EditImageFilter_IndividualPart(out, COMPLETE_IMAGE, 0, true));
    EXPECT_EQ(filter.joinedModes, std::make_pair(c.joint, c.joint)) << c.front << " " << c.back;
    // The halves were given 300 and 600; both must go into the join with the higher value.
    EXPECT_EQ(filter.joinedDpi, std::make_pair(600, 600));
    EXPECT_EQ(m.GetFilterValue("DebugIndividualFilteringImage", 0), 6u);
  }
  // The join is dumped under the front's number, 4, while the back's own dumps carry 5.
  EXPECT_TRUE(Exists("Folio4.bmp"));
  EXPECT_TRUE(Exists("IndividualPartInput5.bmp"));
}

TEST_F(Walks, FolioHalvesThatDisagreeOnDetectionFail) {
  m.Driver().dwFlags8 |= kFlag8Folio;
  FolioFilter filter(&m.Model());
  // Only the front's mode is set and both resolutions stay unset, so the failure can only come
  // from the modes. One result against none is not settled in favour of the half that has one.
  filter.modes[0] = 3;  // the back has no result
  LoadFolioHalf(filter, 0);
  LoadFolioHalf(filter, 1);
  CVyrImageRasterAndInformation out;
  vyrtest::LogCapture log;
  EXPECT_FALSE(filter.EditImageFilter_IndividualPart(out, COMPLETE_IMAGE, 0, true));
  EXPECT_TRUE(
      log.Contains("CVyrFilter::NormalFilter_Folio, imageLeft.IsNullColorOrGrayResult()=FALSE, "
                   "imageRight.IsNullColorOrGrayResult()=TRUE"));
}

TEST_F(Walks, FolioSideWithoutItsOtherHalfFailsBeforeAnyStep) {
  m.Driver().dwFlags8 |= kFlag8Folio;
  FolioFilter filter(&m.Model());
  // The plain loader is enough: the walk has to stop before the deskew, so the half needs no
  // corners.
  Load(filter, 0);
  CVyrImageRasterAndInformation out;
  vyrtest::LogCapture log;
  EXPECT_FALSE(filter.EditImageFilter_IndividualPart(out, COMPLETE_IMAGE, 0, true));
  EXPECT_TRUE(log.Contains("CVyrFilter::EditImageFilter_IndividualPart, m_ImageForMultiStream[BACK].GetSize() == 0"));
  EXPECT_TRUE(StepsRun(log).empty());
}

// ------------------------------------------------------------ through the entry point

TEST_F(Walks, ABandThroughTheSimplexEntryComesBackFinished) {
  TestKorrix filter(&m.Model());
  CVyrImageRasterAndInformation band;
  MakeImage(band, 12, 3, 1);
  ASSERT_TRUE(band.SetPack4());
  band.SetPixelFlavor(1);
  SetKeys(band, 0, 0);
  ASSERT_TRUE(filter.Filter(band, FIRST_BAND, 0, 0));
  EXPECT_EQ(band.GetPixelFlavor(), 0u);
  // Twelve pixels at 1 bit need 12 / 8 rounded up, 2 bytes, so the lines come back at their
  // shortest length. The pixel flavour set to 1 above has likewise gone back to 0.
  EXPECT_EQ(band.GetSync(), 2u);
  EXPECT_EQ(band.GetProcessFlag(ProcessList_End), VYR_PROCESS_DONE);
}

}  // namespace
