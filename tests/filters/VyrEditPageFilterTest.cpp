// The page filter: its step table and the steps not built yet, the walk
// with its dumps and switches, the host's pixel flavour, and the delivery
// of a page as it is, G4-coded or JPEG-coded, with the expansion rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "filterbase/VyrFilterSettingsFields.h"
#include "filters/PageFilterTestSupport.h"
#include "foundation/image/ImageTempFolder.h"
#include "imageops/codecs/CodecTestSupport.h"
#include "imageops/codecs/JpegResult.h"
#include "imageops/codecs/JpegTestSupport.h"
#include "platform/Platform.h"

namespace {

using namespace pagetest;
namespace ff = filterfields;

// The ids stand in walk order, not in ascending order: 38 comes before 33, and 33 before 32. The
// list is compared as a vector, so swapping two steps fails the test even when the same ids are
// there.
const std::vector<int> kPageList = {28, 29, 31, 38, 33, 32, 34, 35, 36};
// These run parallel to kPageList, so the first name belongs to id 28 and the fourth to id 38.
// They are the stems of the step dump files, which is why a renamed step also changes the files
// expected on disk.
const std::vector<std::string> kDebugNames = {
    "ColorSaturation",    "BlankPageDetection",         "DetectBarcode", "MocrDetection", "RecognizeTextOrientation",
    "RecognizePatchcode", "TextEnhancementFilter_Page", "EmberyFilter",  "RotationFilter"};

// The page steps whose work comes later: until then each asks its state
// and leaves the page alone. Every step has landed.
const std::set<int> kPageStepsNotBuiltYet = {};

// GoogleTest builds a new fixture for every test, so settings and delivered pages do not carry
// over between tests. Within one test the model is shared, and a loop over cases sees what the
// earlier rounds set.
struct PageFilterTest : ::testing::Test {
  void SetUp() override { PrepareModel(m); }
  std::unique_ptr<CVyrEditPageFilter> MakeFilter() {
    // The filter works on a pointer into the fixture's model. Settings changed through m after
    // this call therefore still reach the filter, and m has to outlive it.
    auto filter = std::make_unique<CVyrEditPageFilter>(&m.Model());
    // This queue is where finished pages go. A filter given a null queue leaves the page with its
    // caller instead, as the preview test shows.
    filter->SetOutputQueue(delivered.Queue());
    return filter;
  }
  FilterModel m;
  Delivered delivered;
};

// ------------------------------------------------------------ the step table

TEST_F(PageFilterTest, TheListAndItsEnd) {
  std::vector<int> list;
  // The list has nine entries, so index 9 is the first past the end. From there on the answer is
  // 56, which the second check repeats far outside the table.
  for (uint32_t i = 0; i < CVyrEditPageFilter::kPageListLength; ++i)
    list.push_back(CVyrEditPageFilter::GetPageFilterList(i));
  EXPECT_EQ(list, kPageList);
  EXPECT_EQ(CVyrEditPageFilter::GetPageFilterList(9), 56);
  EXPECT_EQ(CVyrEditPageFilter::GetPageFilterList(1000), 56);
}

TEST_F(PageFilterTest, OnlyTheTableIdsHaveAStepAndAName) {
  auto filter = MakeFilter();
  // This set is wider than the walk: 23, 43, 44, 53 and 55 have a step and a name but are not in
  // kPageList. A new step needs its id here and an entry in kWanted.
  const std::set<int> mapped = {23, 28, 29, 31, 32, 33, 34, 35, 36, 38, 43, 44, 53, 55};
  // The range starts one below zero and runs past the highest mapped id, so the gaps inside the
  // table and both of its outer edges are asked.
  for (int id = -1; id <= 57; ++id) {
    vyrtest::LogCapture log;
    const bool served = filter->ChangeListToFuncPtr(id) != nullptr;
    EXPECT_EQ(served, mapped.count(id) == 1) << id;
    // The lookup has to log exactly when it refuses, so the message is compared with the negated
    // answer. That catches a silent refusal as well as a complaint about a valid id.
    EXPECT_EQ(log.Contains("CVyrEditPageFilter::ChangeListToFuncPtr, unknown ProcessList"), !served) << id;
    char name[CVyrEditPageFilter::kFuncNameLength];
    // Clearing here keeps the two lookups apart, so a line from the pointer lookup cannot be taken
    // for one from the name lookup.
    log.Clear();
    EXPECT_EQ(CVyrEditPageFilter::GetFuncNameFromList(name, id), served) << id;
    EXPECT_EQ(log.Contains("CVyrEditPageFilter::GetFuncNameFromList, unknown ProcessList"), !served) << id;
  }
  char name[CVyrEditPageFilter::kFuncNameLength];
  ASSERT_TRUE(CVyrEditPageFilter::GetFuncNameFromList(name, 38));
  EXPECT_STREQ(name, "MocrDetection");
  ASSERT_TRUE(CVyrEditPageFilter::GetFuncNameFromList(name, 23));
  EXPECT_STREQ(name, "IsolateNotchComplement_Page");
}

// Settings under which an id's step is wanted (its state query answers
// NOTYET), so a built step changes the page and one not built yet says it
// is not available.
struct Wanted {
  int id;
  // Runs on a freshly prepared model before the filter is made, and should set no more than the
  // step needs to be wanted.
  std::function<void(FilterModel&)> setup;
  // The hole steps are never wanted on this system's white background.
  bool wantable = true;
  // What the page must carry for the step to work on it.
  std::function<void(CVyrImageRasterAndInformation&)> pageSetup = nullptr;
};

// Corners of the whole 16 x 20 page at 300 dpi (in 1/1200 inch).
void GiveCorners(CVyrImageRasterAndInformation& page) {
  // The corner units are 1/1200 inch, so a pixel at 300 dpi counts 1200 / 300 = 4 of them. Sixteen
  // pixels across give 64 and twenty down give 80.
  DETECTSLANTRESULT corners;
  corners.UpperLeft = {0, 0};
  corners.UpperRight = {64, 0};
  corners.LowerLeft = {0, 80};
  corners.LowerRight = {64, 80};
  page.SetDetectSlantResult(&corners);
}

// The settings record is handed the address of this object, not its value. At namespace scope it
// outlives every model and filter that may still hold the pointer.
int kBarcodeRequest = 1;
// The host's OCR area block: the whole page, every class.
OCR_DETECTION_PARAM kOcrRequest;

// One entry for each of the fourteen ids that have a step. The setups are plain lambdas run on a
// separate model, so no entry can lean on the settings of another.
const Wanted kWanted[] = {
    {23, [](FilterModel& m) { m.Driver().nNotchIsolateComplement = 0x10; }},
    {28, [](FilterModel& m) { m.SetRecordWord(D, F, 0, ff::kColorSaturationMode.offset, 1); }},
    {29, [](FilterModel& m) { m.SetRecordWord(D, F, 0, ff::kFlags16.offset, ff::kDetectBlankPaperBit); }},
    {31, [](FilterModel& m) { m.SetRecordPointer(D, F, 0, ff::kDetectBarcodeInfo.offset, &kBarcodeRequest); }},
    {32, [](FilterModel& m) { m.SetRecordWord(D, F, 0, ff::kDetectPatchcodeType.offset, 1); }},
    {33, [](FilterModel& m) { m.SetRecordWord(D, F, 0, ff::kFlags8.offset, ff::kTextOrientationRecognitionBit); }},
    {34,
     [](FilterModel& m) {
       // Step 34 takes two settings to be wanted: the window's Bps of 1 and its own field in the
       // record. The page itself stays 8-bit in this test.
       m.SetWindowField(D, F, 0, CVyrWindowData::Bps, 1);
       m.SetRecordWord(D, F, 0, ff::kTextEnhancement.offset, 1);
     }},
    {35, [](FilterModel& m) { m.SetRecordWord(D, F, 0, ff::kEmberyFilter.offset, 1); }},
    {36, [](FilterModel& m) { m.SetWindowField(D, F, 0, CVyrWindowData::Rotation, 90); }},
    {38, [](FilterModel&) {}},
    {43, [](FilterModel& m) { m.SetRecordWord(D, F, 0, ff::kFlags8.offset, ff::kHoleRemovalBit); }, false},
    {44, [](FilterModel& m) { m.SetRecordWord(D, F, 0, ff::kFlags8.offset, ff::kHoleRemovalBit); }, false},
    {53, [](FilterModel& m) { m.SetRecordPointer(D, F, 0, ff::kDetectOcrInfo.offset, &kOcrRequest); }},
    {55, [](FilterModel&) {}, true, GiveCorners},
};

// Runs each step under settings that want it, then collects the ids whose log says the work was
// not done. The collected set must equal the declared one, so both a step that stops working and a
// finished step still listed as pending fail here.
TEST(PageStepsStillToCome, ExactlyTheseIdsAskTheirStateAndLeaveThePage) {
  std::set<int> pending;
  for (const Wanted& wanted : kWanted) {
    // A new model for each entry, because the setups only switch things on and nothing switches
    // them off again.
    FilterModel m;
    PrepareModel(m);
    wanted.setup(m);
    CVyrEditPageFilter filter(&m.Model());
    std::unique_ptr<CVyrImageRasterAndInformation> page(NewPage(16, 20, 8));
    if (wanted.pageSetup) wanted.pageSetup(*page);
    // Two kinds of entry are left out of this check: the hole steps, which cannot be wanted, and
    // id 38, whose setup asks for nothing. For the others NOTYET proves that the setup took
    // effect, without which the log check below would mean little.
    if (wanted.wantable && wanted.id != ProcessList_MocrDetection) {
      ASSERT_EQ(filter.GetFilterStateOf(wanted.id, *page), FILTERSTATE_NOTYET) << wanted.id;
    }

    // Pixels and process flags are copied before the step runs, since the step works on the page
    // in place and there would be nothing to compare with afterwards.
    const std::vector<uint8_t> bytes = Bytes(*page);
    uint32_t states[CVyrImageRasterAndInformation::kProcessCount];
    std::copy(std::begin(page->m_nProcessFlag), std::end(page->m_nProcessFlag), states);

    vyrtest::LogCapture log;
    // The table answers with a pointer to a member function, so it needs a filter object to be
    // called on, hence the .* form below.
    const CVyrEditPageFilter::PageStep step = filter.ChangeListToFuncPtr(wanted.id);
    ASSERT_NE(step, nullptr);
    ASSERT_TRUE((filter.*step)(*page, COMPLETE_IMAGE, 0)) << wanted.id;
    // A step still to come leaves the page alone; a built one may work on it.
    if (kPageStepsNotBuiltYet.count(wanted.id) != 0) {
      EXPECT_EQ(Bytes(*page), bytes) << wanted.id;
      EXPECT_TRUE(std::equal(std::begin(states), std::end(states), page->m_nProcessFlag)) << wanted.id;
    }
    // A wanted step counts as pending only through an error line saying it is not available. A
    // lower level with the same words is ignored.
    bool unavailable = false;
    bool exitOnly = false;  // a step that cannot be wanted: it only said it did not run
    for (const auto& line : log.Lines()) {
      unavailable |= line.level == CLogFile::kLevelError && line.text.find(" is not available") != std::string::npos;
      // rfind with position 0 tests for a prefix. An exit line written by the page filter itself
      // marks a step that merely reported its state, and this counts only for the entries that are
      // not wantable.
      exitOnly |=
          line.text.rfind("CVyrEditPageFilter::", 0) == 0 && line.text.find(" exit (state=") != std::string::npos;
    }
    if (unavailable || (!wanted.wantable && exitOnly)) pending.insert(wanted.id);
  }
  EXPECT_EQ(pending, kPageStepsNotBuiltYet);
}

TEST_F(PageFilterTest, TheMicrLineStepOnlyReportsItsState) {
  auto filter = MakeFilter();
  std::unique_ptr<CVyrImageRasterAndInformation> page(NewPage(8, 8, 8));
  vyrtest::LogCapture log;
  EXPECT_TRUE(filter->DetectMocr(*page, COMPLETE_IMAGE, 0));
  // The whole log is compared, so the step may ask its state once and say nothing else. Returning
  // true with NOTSELECTED means that a step which does not run is no failure of the page.
  EXPECT_EQ(log.Texts(),
            (std::vector<std::string>{"Start DetectMocr", "CVyrFilter::GetFilterState_MocrDetection, NOTSELECTED",
                                      "CVyrEditPageFilter::DetectMocr exit (state=NOTSELECTED)"}));
  // The flag is set by hand, because the step did not run and left no DONE state behind. The
  // second call shows that the state is read from the page on each call.
  page->SetProcessFlag(ProcessList_MocrDetection, VYR_PROCESS_DONE);
  log.Clear();
  EXPECT_TRUE(filter->DetectMocr(*page, COMPLETE_IMAGE, 0));
  EXPECT_TRUE(log.Contains("CVyrEditPageFilter::DetectMocr exit (state=DONE)"));
}

// ------------------------------------------------------------ the walk

std::vector<std::string> StepExits(const vyrtest::LogCapture& log) {
  // Turns the log into the names of the steps that reported a state, in the order they were
  // logged. Lines without the state part, such as the one from CountEdge, are passed over.
  std::vector<std::string> steps;
  for (const std::string& text : log.Texts()) {
    const size_t exit = text.find(" exit (state=");
    if (text.rfind("CVyrEditPageFilter::", 0) == 0 && exit != std::string::npos) {
      // The prefix is 20 characters long. In "CVyrEditPageFilter::DetectMocr exit (state=DONE)"
      // the exit text begins at 30, so ten characters are taken from 20 on and give "DetectMocr".
      // The shorter prefix below is 12 characters long.
      steps.push_back(text.substr(20, exit - 20));
    }
    // The band filter's own steps the page filter runs name themselves.
    if (text.rfind("CVyrFilter::", 0) == 0 && exit != std::string::npos) steps.push_back(text.substr(12, exit - 12));
  }
  return steps;
}

TEST_F(PageFilterTest, APageWalksTheNineStepsAndIsPushedAsItIs) {
  auto filter = MakeFilter();
  CVyrImageRasterAndInformation* page = NewPage(64, 40, 8);
  const std::vector<uint8_t> bytes = Bytes(*page);
  // PageFilter takes the pointer by reference and clears it once the page is handed on. The
  // address is kept here so that the end of the test can show that the very same object arrived,
  // not a copy.
  const CVyrImageRasterAndInformation* sent = page;
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter->PageFilter(page, 0));
  EXPECT_EQ(page, nullptr) << "the page was handed on";
  // The blank-page step says so through its counting half.
  EXPECT_EQ(StepExits(log), (std::vector<std::string>{"ColorSaturation", "DetectBarcode", "DetectMocr",
                                                      "RecognizeTextOrientation", "RecognizePatchcode",
                                                      "TextEnhancementFilter", "EmberyFilter", "RotationFilter"}));
  EXPECT_TRUE(log.Contains("CVyrEditPageFilter::CountEdge exit"));
  EXPECT_TRUE(log.Contains("CVyrEditPageFilter::PageFilter start"));
  EXPECT_TRUE(log.Contains("CVyrEditPageFilter::PageFilter end"));
  auto images = delivered.Take();
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].get(), sent);
  EXPECT_EQ(Bytes(*images[0]), bytes);
}

TEST_F(PageFilterTest, DumpNumberFiveWritesTheInputAndNineStepDumpsAndLeavesSix) {
  vyrtest::ImageTempFolder temp;
  // The value is both the switch and the running number: 5 goes into every file name of this page,
  // and the filter writes 6 back for the next one.
  m.SetFilterValue("DebugPageFilteringImage", 5);
  auto filter = MakeFilter();
  CVyrImageRasterAndInformation* page = NewPage(32, 16, 8);
  ASSERT_TRUE(filter->PageFilter(page, 0));
  // Ten files are expected, the input and one for each of the nine steps. The steps are not wanted
  // in this test, so a dump is written whether or not its step changed the page.
  std::vector<std::string> expected = {"PageFilterInput5.bmp"};
  for (const std::string& name : kDebugNames) expected.push_back(name + "5.bmp");
  std::vector<std::string> files = temp.Files();
  // Both lists are sorted, so the comparison does not depend on the order in which the folder
  // lists its files.
  std::sort(files.begin(), files.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files, expected);
  EXPECT_EQ(m.GetFilterValue("DebugPageFilteringImage", 0), 6u);
}

TEST_F(PageFilterTest, CancelAllSkipsTheStepsButStillDeliversCompressed) {
  m.SetFilterValue("FILTER_CANCEL_ALL", 1);
  // With G4 asked for and a 1-bit page, the compression type of the delivered page tells whether
  // the delivery stage still ran after the steps were skipped.
  SetCompression(m, kG4);
  auto filter = MakeFilter();
  CVyrImageRasterAndInformation* page = NewPage(40, 10, 1);
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter->PageFilter(page, 0));
  EXPECT_TRUE(log.Contains("CVyrEditPageFilter::PageFilter, skip"));
  EXPECT_TRUE(StepExits(log).empty());
  EXPECT_EQ(page, nullptr);
  auto images = delivered.Take();
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0]->GetCompType(), kG4);
}

TEST_F(PageFilterTest, APageWithoutImageIsRefused) {
  auto filter = MakeFilter();
  // The argument is a reference to a pointer, so the null has to sit in a variable of its own.
  CVyrImageRasterAndInformation* none = nullptr;
  EXPECT_FALSE(filter->PageFilter(none, 0));
  EXPECT_TRUE(delivered.Take().empty());
}

TEST_F(PageFilterTest, TheFlavourByteCountsOnlyInARecordOf282Bytes) {
  struct Case {
    uint32_t cbSize;
    bool expectedInverted;
  };
  // Offset 281 is the 282nd byte. A record of 281 bytes ends at offset 280 and does not contain
  // it, 282 is the smallest size that does, and 320 stands for any longer record.
  for (const Case c : {Case{281, false}, Case{282, true}, Case{320, true}}) {
    SCOPED_TRACE(c.cbSize);
    m.Driver().cbSize = c.cbSize;
    // The byte is written in every round, also where the size excludes it. Only cbSize then
    // decides whether the filter may take it into account.
    reinterpret_cast<uint8_t*>(&m.Driver())[281] = 1;
    auto filter = MakeFilter();
    CVyrImageRasterAndInformation* page = NewPage(16, 4, 1);
    // The page starts with flavour 0 while the host's byte says 1. When the byte counts, the
    // difference makes the filter invert the pixels and record the new flavour.
    page->SetPixelFlavor(0);
    const std::vector<uint8_t> bytes = Bytes(*page);
    ASSERT_TRUE(filter->PageFilter(page, 0));
    auto images = delivered.Take();
    ASSERT_EQ(images.size(), 1u);
    const std::vector<uint8_t> out = Bytes(*images[0]);
    ASSERT_EQ(out.size(), bytes.size());
    EXPECT_EQ(images[0]->GetPixelFlavor(), c.expectedInverted ? 1u : 0u);
    // The complement is computed as an int, so it is cut back to a byte before comparing: ~0x0F is
    // 0xFFFFFFF0, and the cast leaves 0xF0.
    EXPECT_EQ(out[0], c.expectedInverted ? uint8_t(~bytes[0]) : bytes[0]);
  }
}

// ------------------------------------------------------------ delivery

TEST_F(PageFilterTest, WhatEachWindowGetsDelivered) {
  struct Case {
    const char* name;
    uint32_t windowType;
    int32_t bitsPerPixel;
    uint32_t pageCompression;
    bool delivered;
    uint32_t deliveredType;
    const char* error;
  };
  // A colour depth that does not fit the window is treated in two ways: a gray page fails for G4,
  // whereas a 1-bit page of a JPEG window goes out uncompressed. A page that already carries a
  // compression type passes through with it.
  const Case cases[] = {
      {"1-bit, G4 window", kG4, 1, 0, true, kG4, nullptr},
      {"gray, G4 window", kG4, 8, 0, false, 0, "CVyrEditPageFilter::CompressAndPush, CompressionFilter failed"},
      {"1-bit, JPEG window", kJpeg, 1, 0, true, 0, nullptr},
      {"gray, no compression", 0, 8, 0, true, 0, nullptr},
      {"already JPEG, G4 window", kG4, 24, kJpeg, true, kJpeg, nullptr},
      {"gray, unknown type", 5, 8, 0, false, 0, "unknown compression type 5"},
      {"1-bit, unknown type", 5, 1, 0, true, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetCompression(m, c.windowType);
    auto filter = MakeFilter();
    CVyrImageRasterAndInformation* page = NewPage(48, 12, c.bitsPerPixel);
    // Only the type is set here and the pixels stay raw. That is enough, since a page marked as
    // compressed is not coded again.
    page->SetCompType(static_cast<int32_t>(c.pageCompression));
    vyrtest::LogCapture log;
    // Delivery is called directly, without the nine steps, so the outcome depends on the window
    // and the page type alone.
    EXPECT_EQ(filter->CompressAndPush(page, COMPLETE_IMAGE, 0), c.delivered);
    auto images = delivered.Take();
    if (c.delivered) {
      EXPECT_EQ(page, nullptr);
      ASSERT_FALSE(images.empty());
      EXPECT_EQ(images[0]->GetCompType(), c.deliveredType);
    } else {
      EXPECT_NE(page, nullptr) << "a page that failed stays with the caller";
      EXPECT_TRUE(images.empty());
      EXPECT_TRUE(log.Contains(c.error));
    }
    // On success the pointer is null and this does nothing. On failure the page still belongs to
    // the caller and is freed here.
    delete page;
  }
}

TEST_F(PageFilterTest, AOneBitPageOfAG4WindowArrivesAsG4ThatDecodesToIt) {
  SetCompression(m, kG4);
  // Window and page both have 200 dpi, which makes the rate 1. Any other rate would enlarge the
  // page and the decoded bits could not equal the source.
  m.SetResolution(D, F, 0, 200, 200);
  auto filter = MakeFilter();
  const codectest::BitPage source = codectest::RandomPage(1728, 300, 7, 20);
  CVyrImageRasterAndInformation* page = codectest::MakeImage(source);
  ASSERT_NE(page, nullptr);
  page->SetXResolution(200);
  page->SetYResolution(200);
  SetKeys(*page, 0, 0);
  ASSERT_TRUE(filter->PageFilter(page, 0));
  auto images = delivered.Take();
  ASSERT_FALSE(images.empty());
  std::vector<uint8_t> stream;
  // The code may arrive in several blocks, and only their bytes joined in order of delivery form
  // the stream that can be decoded.
  for (auto& block : images) {
    EXPECT_EQ(block->GetCompType(), kG4);
    EXPECT_EQ(block->GetWidth(), 1728u);
    EXPECT_EQ(block->GetXResolution(), 200u);
    stream.insert(stream.end(), block->GetPtr(), block->GetPtr() + block->GetSize());
  }
  codectest::BitPage decoded;
  ASSERT_TRUE(codectest::DecodeG4(stream, source.width, source.height, decoded));
  EXPECT_EQ(decoded.bytes, source.bytes);
}

TEST_F(PageFilterTest, ExpansionRates) {
  struct Case {
    const char* name;
    uint32_t windowX, windowY;
    int32_t imageX, imageY;
    const char* error;
  };
  // The rate is the window's resolution divided by the image's: 600 / 400 = 1.5 is not supported,
  // and 600 / 300 = 2 against 300 / 300 = 1 differs between the axes. A resolution of 0 gives no
  // rate at all.
  const Case cases[] = {
      {"rate 1.5", 600, 600, 400, 400, "CVyrEditPageFilter::UncompressionFilter, unsupported rate(1.500000)"},
      {"600 x 300 from 300 x 300", 600, 300, 300, 300,
       "CVyrEditPageFilter::GetExpansionRate, dblXRate(2.000000) != dblYRate(1.000000)"},
      {"an image without resolution", 300, 300, 0, 300,
       "CVyrEditPageFilter::UncompressionFilter, GetExpansionRate failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m.SetResolution(D, F, 0, c.windowX, c.windowY);
    auto filter = MakeFilter();
    CVyrImageRasterAndInformation* page = NewPage(24, 24, 8, c.imageX, c.imageY);
    vyrtest::LogCapture log;
    EXPECT_FALSE(filter->PageFilter(page, 0));
    EXPECT_TRUE(log.Contains(c.error));
    EXPECT_NE(page, nullptr);
    EXPECT_TRUE(delivered.Take().empty());
    delete page;
  }
}

// A G4 window's page is enlarged by the rate first, exactly as on the
// uncompressed path, never coded at the wrong resolution.
TEST_F(PageFilterTest, TheExpansionRateOfAG4PageIsHonouredBeforeItIsCoded) {
  struct Case {
    const char* name;
    uint32_t window;
    int32_t image;
    const char* error;  // null: delivered as G4 at the window's resolution
  };
  const Case cases[] = {
      {"rate 2", 600, 300, nullptr},
      {"rate 4", 1200, 300, nullptr},
      {"rate 1.5", 600, 400, "CVyrEditPageFilter::CompressionFilter, unsupported rate(1.500000)"},
      {"rate 1", 300, 300, nullptr},
  };
  SetCompression(m, kG4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vyrtest::ImageTempFolder temp;  // an enlarged page may live in a file
    m.SetResolution(D, F, 0, c.window, c.window);
    auto filter = MakeFilter();
    CVyrImageRasterAndInformation* page = NewPage(64, 24, 1, c.image, c.image);
    vyrtest::LogCapture log;
    const bool filtered = filter->PageFilter(page, 0);
    // The queue is emptied before the outcome is looked at, so blocks from one case cannot turn up
    // in the next.
    auto images = delivered.Take();
    if (c.error == nullptr) {
      EXPECT_TRUE(filtered);
      ASSERT_FALSE(images.empty());
      EXPECT_EQ(images[0]->GetCompType(), kG4);
      EXPECT_EQ(images[0]->GetXResolution(), c.window);
      EXPECT_EQ(images[0]->GetYResolution(), c.window);
      // The code covers every line of the enlarged page, read back from the
      // file the enlargement wrote.
      const int32_t width = static_cast<int32_t>(images[0]->GetWidth());
      const int32_t height = static_cast<int32_t>(images[0]->GetHeight());
      // A lower bound only, 64 * 600 / 300 = 128 for rate 2 and 256 for rate 4. The enlarged page
      // takes its size from the window and may be wider than its own pixels.
      EXPECT_GE(width, 64 * static_cast<int32_t>(c.window) / c.image);
      std::vector<uint8_t> stream;
      for (auto& block : images) stream.insert(stream.end(), block->GetPtr(), block->GetPtr() + block->GetSize());
      codectest::BitPage decoded;
      EXPECT_TRUE(codectest::DecodeG4(stream, width, height, decoded)) << width << " x " << height;
      // The page was handed on in this case, so the checks and the delete below are only for a
      // refused one.
      continue;
    }
    EXPECT_FALSE(filtered);
    EXPECT_TRUE(log.Contains(c.error));
    EXPECT_TRUE(images.empty()) << "no code of the page at its own resolution";
    delete page;
  }
}

// The size an enlarged page must have, as the enlargement is told it and
// as the host gets it (1-bit pages, so the A4 window's size is cheap).
TEST_F(PageFilterTest, TheRequiredSizeOfAnEnlargedPage) {
  struct Case {
    const char* name;
    std::function<void(FilterModel&, CVyrImageRasterAndInformation&)> setup;
    uint32_t width, height;
  };
  const Case cases[] = {
      {"the window", [](FilterModel&, CVyrImageRasterAndInformation&) {}, 4960, 7015},
      // The host asks the turn the scanner made: the rotation step adds none.
      {"turned by 90",
       [](FilterModel& m, CVyrImageRasterAndInformation& p) {
         m.SetWindowField(D, F, 0, CVyrWindowData::Rotation, 90);
         p.SetImageLocationDegree(90);
       },
       7015, 4960},
      {"auto size: the page's own size",
       [](FilterModel& m, CVyrImageRasterAndInformation&) {
         // With auto size the window no longer counts: the page of 24 x 20 at 300 dpi becomes 48 x
         // 40 at 600 dpi.
         m.SetReadControl(D, F, 0, CVyrDefineScanModeData::AutoSize, 1);
       },
       48, 40},
      {"margins added to the window",
       [](FilterModel& m, CVyrImageRasterAndInformation& p) {
         m.Driver().nLeftMargin = -120;
         // Margins are in 1/1200 inch. Left and right make 240, which is 120 pixels at 600 dpi, so
         // 4960 becomes 5080. Top and bottom make 720, or 360 lines, so 7015 becomes 7375.
         MARGINRESULT margins;
         margins.LeftMargin = 120;
         margins.TopMargin = 240;
         margins.RightMargin = 120;
         margins.BottomMargin = 480;
         p.SetMarginResult(&margins);
       },
       5080, 7375},
      {"host margins: the page's own width",
       [](FilterModel& m, CVyrImageRasterAndInformation&) { m.Driver().nRightMargin = 10; }, 48, 7015},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vyrtest::ImageTempFolder temp;
    FilterModel model;
    PrepareModel(model);
    model.SetResolution(D, F, 0, 600, 600);
    CVyrImageRasterAndInformation* page = NewPage(24, 20, 1);
    c.setup(model, *page);
    CVyrEditPageFilter filter(&model.Model());
    filter.SetOutputQueue(delivered.Queue());
    vyrtest::LogCapture log;
    ASSERT_TRUE(filter.PageFilter(page, 0));
    // The size is checked twice, as the enlargement was told it and on the delivered page, so a
    // right request with a wrong result is noticed too.
    EXPECT_TRUE(log.Contains("CImageExpansion::SetRequiredSize, width=" + std::to_string(c.width) +
                             ", height=" + std::to_string(c.height)));
    auto images = delivered.Take();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0]->GetWidth(), c.width);
    EXPECT_EQ(images[0]->GetHeight(), c.height);
    EXPECT_EQ(images[0]->GetXResolution(), 600u);
  }
}

// The lines of the temporary file a delivered page lives in.
std::vector<uint8_t> FileBytes(CVyrImageRasterAndInformation& page) {
  // Binary mode and the buffer iterators keep the pixel bytes untouched, with no line end
  // translated and no white space skipped. A file that cannot be opened gives an empty vector,
  // which the caller's size check catches.
  std::ifstream file(page.m_AssistantInformation.FileInfo.szFilePath, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A page delivered at two or four times its read resolution reaches the
// host enlarged, in a temporary file: 1-bit pixels repeated exactly, a
// flat gray page flat.
TEST_F(PageFilterTest, APageDeliveredAtTwiceOrFourTimesItsResolutionIsEnlarged) {
  struct Case {
    uint32_t dpi, factor;
    int32_t bits;
  };
  for (const Case c : {Case{600, 2, 1}, Case{1200, 4, 1}, Case{600, 2, 8}, Case{1200, 4, 8}}) {
    SCOPED_TRACE(std::to_string(c.factor) + " times, " + std::to_string(c.bits) + " bits");
    vyrtest::ImageTempFolder temp;
    FilterModel model;
    PrepareModel(model);
    model.SetResolution(D, F, 0, c.dpi, c.dpi);
    // The area is 96 x 80 in 1/1200 inch. At 600 dpi that is 48 x 40 pixels, exactly twice the
    // page, so the enlarged page gets no border that the pixel loop would have to allow for.
    model.SetArea(D, F, 0, 0, 0, 24 * 1200 / 300, 20 * 1200 / 300);  // the page's own area
    CVyrImageRasterAndInformation* page = NewPage(24, 20, c.bits);
    // On a flat page neighbouring pixels are equal, so the expected result is 77 everywhere,
    // however the enlargement derives its new gray pixels.
    if (c.bits == 8) std::fill(page->GetPtr(), page->GetPtr() + page->GetSize(), uint8_t{77});
    // Copied now, because the page is given away by PageFilter and its pixels cannot be read
    // through this pointer afterwards.
    const std::vector<uint8_t> source(page->GetPtr(), page->GetPtr() + page->GetSize());
    CVyrEditPageFilter filter(&model.Model());
    filter.SetOutputQueue(delivered.Queue());
    ASSERT_TRUE(filter.PageFilter(page, 0));
    auto images = delivered.Take();
    ASSERT_EQ(images.size(), 1u);
    CVyrImageRasterAndInformation& enlarged = *images[0];
    const uint32_t width = 24 * c.factor;
    const uint32_t height = 20 * c.factor;
    ASSERT_TRUE(enlarged.IsFileMode());
    EXPECT_EQ(enlarged.GetWidth(), width);
    EXPECT_EQ(enlarged.GetHeight(), height);
    EXPECT_EQ(enlarged.GetXResolution(), c.dpi);
    const std::vector<uint8_t> bytes = FileBytes(enlarged);
    // Bytes per line in the file, without padding to four bytes: a 1-bit line of 48 pixels takes
    // (48 + 7) / 8 = 6, an 8-bit line one byte for each pixel.
    const uint32_t sync = c.bits == 1 ? (width + 7) / 8 : width;
    ASSERT_EQ(bytes.size(), size_t{sync} * height);
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        const size_t at = size_t{y} * sync;
        if (c.bits == 8) {
          ASSERT_EQ(bytes[at + x], 77) << x << ", " << y;
          continue;
        }
        const uint32_t sx = x / c.factor;
        const size_t from = size_t{y / c.factor} * 3;
        const bool expected = (source[from + sx / 8] >> (7 - sx % 8)) & 1;
        ASSERT_EQ(((bytes[at + x / 8] >> (7 - x % 8)) & 1) != 0, expected) << x << ", " << y;
      }
    }
  }
}

TEST_F(PageFilterTest, TheRateFollowsADetectedResolution) {
  auto filter = MakeFilter();
  std::unique_ptr<CVyrImageRasterAndInformation> page(NewPage(8, 8, 8, 150, 150));
  // The flag alone says that a resolution was detected while the result is still 0. The filter
  // must then fail rather than fall back on the window's resolution.
  page->SetProcessFlag(ProcessList_DetectResolution, VYR_PROCESS_DONE);
  vyrtest::LogCapture log;
  double rate = 0;
  EXPECT_FALSE(filter->GetExpansionRate(*page, rate)) << "detected, but no result";
  EXPECT_TRUE(log.Contains("CVyrImageSetting::GetXResolutionDeliveringToDriver is failed, detected resolution = 0"));
  EXPECT_TRUE(log.Contains(
      "CVyrEditPageFilter::GetExpansionRate, GetXResolutionDeliveringToDriver is failed, could not get XResolution"));
  page->SetResolutionResultDPI(600);
  ASSERT_TRUE(filter->GetExpansionRate(*page, rate));
  // The detected 600 dpi over the image's 150 dpi gives 4.
  EXPECT_EQ(rate, 4.0);
  // Overrides the same page and result that just gave 4, so the answer of 1 can come only from
  // this switch.
  filter->SetNoExpansion(true);
  ASSERT_TRUE(filter->GetExpansionRate(*page, rate));
  EXPECT_EQ(rate, 1.0);
}

TEST_F(PageFilterTest, APreviewIsNeitherEnlargedCompressedNorPushed) {
  SetCompression(m, kG4);
  // The window asks for G4 and twice the page's resolution, so without the switches below the page
  // would be enlarged and coded.
  m.SetResolution(D, F, 0, 600, 600);
  CVyrEditPageFilter filter(&m.Model());
  filter.SetNoCompression(true);
  filter.SetNoExpansion(true);
  filter.SetOutputQueue(nullptr);
  CVyrImageRasterAndInformation* page = NewPage(32, 8, 1);
  CVyrImageRasterAndInformation* kept = page;
  ASSERT_TRUE(filter.PageFilter(page, 0));
  EXPECT_EQ(page, kept) << "the page stays with the page stage";
  EXPECT_EQ(page->GetCompType(), 0u);
  EXPECT_EQ(page->GetWidth(), 32u);
  delete page;
}

// ------------------------------------------------------------ JPEG

TEST_F(PageFilterTest, AGrayPageOfAJpegWindowArrivesAsJpegAtTheWindowQuality) {
  SetCompression(m, kJpeg, 90);
  auto filter = MakeFilter();
  CVyrImageRasterAndInformation* page = NewPage(64, 48, 8, 300, 300);
  ASSERT_TRUE(filter->PageFilter(page, 0));
  auto chunks = delivered.Take();
  ASSERT_FALSE(chunks.empty());
  EXPECT_EQ(chunks[0]->GetCompType(), kJpeg);
  EXPECT_EQ(chunks[0]->GetCompArgument(), 90u);
  ASSERT_GE(chunks[0]->GetSize(), 2u);
  // FF D8 is the marker that opens every JPEG stream, so the first chunk must hold the beginning
  // of the image.
  EXPECT_EQ(chunks[0]->GetPtr()[0], 0xFF);
  EXPECT_EQ(chunks[0]->GetPtr()[1], 0xD8);

  // An argument above 100 keeps the quality of the page before.
  SetCompression(m, kJpeg, 101);
  page = NewPage(64, 48, 8, 300, 300);
  ASSERT_TRUE(filter->PageFilter(page, 0));
  chunks = delivered.Take();
  ASSERT_FALSE(chunks.empty());
  EXPECT_EQ(chunks[0]->GetCompArgument(), 90u);

  // Before any argument of at most 100, the quality is 75.
  auto fresh = MakeFilter();
  page = NewPage(64, 48, 8, 300, 300);
  ASSERT_TRUE(fresh->PageFilter(page, 0));
  chunks = delivered.Take();
  ASSERT_FALSE(chunks.empty());
  EXPECT_EQ(chunks[0]->GetCompArgument(), 75u);
}

// A JPEG page delivered at twice its read resolution is coded enlarged,
// line by line (the codec's own tests compare the pixels).
TEST_F(PageFilterTest, AJpegPageAtTwiceItsResolutionIsCodedEnlarged) {
  SetCompression(m, kJpeg, 80);
  m.SetResolution(D, F, 0, 600, 600);
  // 32 pixels at 300 dpi are 128 units of 1/1200 inch, which make 64 pixels at 600 dpi. The
  // window's size is thereby exactly twice the page.
  m.SetArea(D, F, 0, 0, 0, 32 * 1200 / 300, 32 * 1200 / 300);  // the page's own area
  auto filter = MakeFilter();
  CVyrImageRasterAndInformation* page = NewPage(32, 32, 24, 300, 300);
  ASSERT_TRUE(filter->PageFilter(page, 0));
  auto chunks = delivered.Take();
  ASSERT_FALSE(chunks.empty());
  // Each chunk must carry the size and resolution of the whole enlarged page, not of the part of
  // the code it holds.
  for (auto& chunk : chunks) {
    EXPECT_EQ(chunk->GetCompType(), kJpeg);
    EXPECT_EQ(chunk->GetWidth(), 64u);
    EXPECT_EQ(chunk->GetHeight(), 64u);
    EXPECT_EQ(chunk->GetXResolution(), 600u);
  }
  ASSERT_GE(chunks[0]->GetSize(), 2u);
  EXPECT_EQ(chunks[0]->GetPtr()[0], 0xFF);
  EXPECT_EQ(chunks[0]->GetPtr()[1], 0xD8);
}

TEST_F(PageFilterTest, AnEmptyJpegFailsThePage) {
  // The fake has to be in place before MakeFilter, because the filter initialises its JPEG
  // compressor while it is being constructed.
  codectest::FakeCodecLibrary fake;
  // The scripted run produces no data. A page without a single byte of code has to count as
  // failed, otherwise it would be deleted as if it had been delivered.
  fake.ScriptRun({});
  SetCompression(m, kJpeg, 80);
  auto filter = MakeFilter();
  CVyrImageRasterAndInformation* page = NewPage(32, 32, 8);
  vyrtest::LogCapture log;
  EXPECT_FALSE(filter->PageFilter(page, 0));
  EXPECT_TRUE(log.Contains("CVyrEditPageFilter::CompressAndPush, CompressionFilter failed"));
  EXPECT_NE(page, nullptr) << "the page was not deleted as delivered";
  EXPECT_TRUE(delivered.Take().empty());
  delete page;
}

TEST_F(PageFilterTest, WithoutTheCodecLibraryOnlyJpegPagesFail) {
  vyrtest::ScopedEnvironment half(
      "VYRVS_LIBRARY_PATH", vyr::platform::FolderOf(codectest::FixtureLibrary("halfjcodec", "vyrjcodec.dll")).c_str());
  // Capturing starts before the filter is made, since the failed start of the codec is logged
  // during construction. The construction itself still succeeds.
  vyrtest::LogCapture log;
  auto filter = MakeFilter();
  EXPECT_TRUE(HasLineStarting(log, "(m_CompJpeg.init() error "));
  SetCompression(m, kJpeg, 80);
  CVyrImageRasterAndInformation* page = NewPage(16, 16, 8);
  EXPECT_FALSE(filter->PageFilter(page, 0));
  // 0x80070057 is the Windows code E_INVALIDARG. It appears only when a page is to be coded, after
  // the failed start had merely been logged.
  EXPECT_TRUE(log.Contains("CVyrEditPageFilter::CompressionFilter, the compressor answered 0x80070057"));
  delete page;

  // The same filter is kept, which shows that the missing codec does not stop it from delivering
  // pages that need no JPEG.
  SetCompression(m, 0);
  page = NewPage(16, 16, 8);
  EXPECT_TRUE(filter->PageFilter(page, 0));
  EXPECT_EQ(delivered.Take().size(), 1u);
}

TEST_F(PageFilterTest, PageFilterDuplexChangesNothing) {
  auto filter = MakeFilter();
  std::unique_ptr<CVyrImageRasterAndInformation> front(NewPage(8, 8, 8));
  std::unique_ptr<CVyrImageRasterAndInformation> back(NewPage(8, 8, 8));
  // The front page's bytes serve for both comparisons, which relies on NewPage filling two pages
  // of the same size and depth alike.
  const std::vector<uint8_t> bytes = Bytes(*front);
  EXPECT_TRUE(filter->PageFilter_Duplex(*front, *back, true, true));
  EXPECT_EQ(Bytes(*front), bytes);
  EXPECT_EQ(Bytes(*back), bytes);
  EXPECT_TRUE(delivered.Take().empty());
}

}  // namespace
