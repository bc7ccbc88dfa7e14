// The page filter's barcode step: codes and rectangles stored in the unit
// of measure, the host's count, the passes and their code lists, a short
// request, the retry on a reduced copy, and a 1-bit page's flavour.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "foundation/system/LibraryTestSupport.h"
#include "filterbase/VyrFilterSettingsFields.h"
#include "filters/PageFilterTestSupport.h"
#include "imageops/libraries/PixTestSupport.h"
#include "runtime/vyrcodes/VyrCodesApi.h"
#include "tools/scansim/CodeSheets.h"

namespace {

using namespace pagetest;
namespace ff = filterfields;

// Units per inch in which results are stored: pixel p becomes p * 1200 / dpi, so 150 at 300 dpi
// and 300 at 600 dpi are both 600.
constexpr uint32_t kMud = 1200;

// Code 39 upright at the top, EAN-13 lying below it.
struct CodeSheet {
  scansim::SheetImage sheet;
  scansim::SheetRect code39, ean;
  explicit CodeSheet(uint32_t dpi) {
    // Every size and place grows with the resolution, so the codes lie at the same spot on the
    // paper whatever the dpi.
    const double scale = dpi / 300.0;
    sheet = scansim::MakePlainSheet(static_cast<uint32_t>(1240 * scale), static_cast<uint32_t>(1748 * scale), false,
                                    dpi, scansim::Gray(255));
    const scansim::BarSymbol a = scansim::EncodeBars(scansim::BarKind::Code39, "VYR-45");
    // Twelve digits go in; the check digit is added as the thirteenth, so the text read back ends
    // in a further 1.
    const scansim::BarSymbol b = scansim::EncodeBars(scansim::BarKind::Ean13, "400638133393");
    code39 = scansim::DrawBars(sheet, a,
                               scansim::PlaceBars(a, static_cast<uint32_t>(150 * scale),
                                                  static_cast<uint32_t>(150 * scale), 4 * scale, 100 * scale, 0));
    ean = scansim::DrawBars(sheet, b,
                            scansim::PlaceBars(b, static_cast<uint32_t>(500 * scale),
                                               static_cast<uint32_t>(700 * scale), 4 * scale, 100 * scale, 90));
  }
};

// The host's request: its types, orientation and count, in a whole record.
struct Request {
  // The record points into this object: lpItems into types and lpszText into library. A Request
  // therefore has to live until the step has run.
  std::vector<DETECTBARCODEITEM> types;
  DETECTBARCODEINFO info{};
  std::string library;
  Request(std::vector<uint32_t> barTypes, uint32_t orientation, uint32_t count, const char* fixture = nullptr) {
    for (uint32_t type : barTypes) types.push_back(DETECTBARCODEITEM{{type, 0, 0}});
    std::memset(&info, 0, sizeof(info));
    // The size is set after the record is cleared. The step goes by it to tell which fields the
    // host really supplied.
    info.cbSize = sizeof(info);
    info.byFlags = 0x01;  // the type list applies
    info.dwSearchCount = count;
    info.nItemCount = static_cast<uint32_t>(types.size());
    // The address is taken only once the list is complete, because push_back may move the items.
    info.lpItems = types.data();
    info.dwSearchOrientation = orientation;
    if (fixture != nullptr) {
      // With a fixture, lpszText carries the path of a test build of the barcode library, and the
      // step searches with that one.
      library = vyrtest::FixtureLibrary(fixture, "vyrcodes.dll");
      info.lpszText = library.data();
    }
  }
};

struct BarcodeStepTest : ::testing::Test {
  void Prepare(uint32_t dpi) {
    PrepareModel(m);
    // Both records get the page's own resolution, so no difference between them enters the
    // rectangles.
    m.SetResolution(D, F, 0, dpi, dpi);
    m.SetResolution(S, F, 0, dpi, dpi);
  }
  std::unique_ptr<CVyrImageRasterAndInformation> Page(const scansim::SheetImage& sheet, int32_t flavour = -1) {
    auto page = std::make_unique<CVyrImageRasterAndInformation>();
    // A negative flavour loads the sheet as it is; 0 or 1 makes a 1-bit page of that flavour.
    if (flavour < 0) {
      pixtest::LoadImage(*page, sheet);
    } else {
      pixtest::LoadBilevel(*page, sheet, flavour);
    }
    SetKeys(*page, 0, 0);
    return page;
  }
  // The model is handed the address of the record, so the request must stay alive while the filter
  // uses it.
  void Ask(Request& request) { m.SetRecordPointer(D, F, 0, ff::kDetectBarcodeInfo.offset, &request.info); }
  FilterModel m;
};

void ExpectNear(const VYRRECT& got, const scansim::SheetRect& drawn, uint32_t dpi) {
  // 48 units. A left edge drawn at pixel 150 of 300 dpi is expected at 600 and accepted from 552
  // to 648. The sums are done in signed 64 bits, since kMud and the drawn sizes are unsigned.
  const int64_t mm = kMud / 25;  // within about 1 mm
  EXPECT_NEAR(got.left, int64_t{drawn.x} * kMud / dpi, mm);
  EXPECT_NEAR(got.top, int64_t{drawn.y} * kMud / dpi, mm);
  EXPECT_NEAR(got.right, int64_t{drawn.x + drawn.width} * kMud / dpi, mm);
  EXPECT_NEAR(got.bottom, int64_t{drawn.y + drawn.height} * kMud / dpi, mm);
}

TEST_F(BarcodeStepTest, TheCodesArriveWithTheirTextAndRectangleInTheUnitOfMeasure) {
  for (uint32_t dpi : {300u, 600u}) {
    SCOPED_TRACE(dpi);
    Prepare(dpi);
    // Types 1 and 5 are the two codes on the sheet. Orientation 3 is needed because the EAN code
    // lies turned by 90 degrees.
    Request request({1, 5}, 3, 10);
    Ask(request);
    CVyrEditPageFilter filter(&m.Model());
    const CodeSheet sheet(dpi);
    auto page = Page(sheet.sheet);
    ASSERT_TRUE(filter.DetectBarcode(*page, COMPLETE_IMAGE, 0));
    EXPECT_EQ(page->GetProcessFlag(ProcessList_DetectBarcode), VYR_PROCESS_DONE);
    ASSERT_FALSE(page->IsNullBarcodeResult());
    const BARCODERESULT& result = *page->GetBarcodeResult();
    ASSERT_EQ(result.nBarcodeCount, 2);
    EXPECT_EQ(result.nUnitX, static_cast<int32_t>(kMud));
    EXPECT_EQ(result.nUnitY, static_cast<int32_t>(kMud));
    for (int32_t i = 0; i < 2; ++i) {
      const BARCODEDATA& code = result.lpBarcodeData[i];
      // The order of the entries is not promised, so each is matched to its drawing by its type.
      const bool isCode39 = code.nBarcodeType == 1;
      EXPECT_STREQ(code.lpszText, isCode39 ? "VYR-45" : "4006381333931");
      ExpectNear(code.rcBarcode, isCode39 ? sheet.code39 : sheet.ean, dpi);
    }
  }
}

TEST_F(BarcodeStepTest, TheHostsCountBoundsTheEntries) {
  Prepare(300);
  // The sheet holds two codes and the host asks for one. Which of them arrives is left open.
  Request request({1, 5}, 3, 1);
  Ask(request);
  CVyrEditPageFilter filter(&m.Model());
  auto page = Page(CodeSheet(300).sheet);
  ASSERT_TRUE(filter.DetectBarcode(*page, COMPLETE_IMAGE, 0));
  ASSERT_FALSE(page->IsNullBarcodeResult());
  EXPECT_EQ(page->GetBarcodeResult()->nBarcodeCount, 1);
}

// A request that ends before its count asks for no code: nothing is
// read past the host's bytes, nothing found, the step done.
TEST_F(BarcodeStepTest, AShortRequestFindsNothing) {
  Prepare(300);
  Request request({1, 5}, 3, 10);
  // The bytes behind this size still hold a count of 10 and an orientation of 3. The log must show
  // 0 for both, which proves that the size is respected.
  request.info.cbSize = 28;
  Ask(request);
  CVyrEditPageFilter filter(&m.Model());
  auto page = Page(CodeSheet(300).sheet);
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter.DetectBarcode(*page, COMPLETE_IMAGE, 0));
  EXPECT_TRUE(log.Contains("dwSearchCount=0, dwSearchOrientation=0"));
  EXPECT_TRUE(page->IsNullBarcodeResult() || page->GetBarcodeResult()->nBarcodeCount == 0);
  EXPECT_EQ(page->GetProcessFlag(ProcessList_DetectBarcode), VYR_PROCESS_DONE);
}

TEST_F(BarcodeStepTest, ZeroResolutionsFailTheStep) {
  Prepare(300);
  Request request({1}, 1, 10);
  Ask(request);
  CVyrEditPageFilter filter(&m.Model());
  auto page = Page(CodeSheet(300).sheet);
  // The zero is set after loading, when the rest of the page is valid, so the failure comes from
  // the resolution alone. Converting to the unit of measure would divide by it.
  page->SetXResolution(0);
  vyrtest::LogCapture log;
  EXPECT_FALSE(filter.DetectBarcode(*page, COMPLETE_IMAGE, 0));
  EXPECT_TRUE(log.Contains("CVyrEditPageFilter::DetectBarcodeCore, xres==0 || yres==0 || mud==0 || drxXres==0 || "
                           "drxYres==0"));
  EXPECT_NE(page->GetProcessFlag(ProcessList_DetectBarcode), VYR_PROCESS_DONE);
}

// A code below the lines the library can address on a 600 dpi page (it
// sees 32767 a side) is found only on the 300 dpi copy: its text arrives,
// and its rectangle, in the unit of measure, lies where it is on the page.
TEST_F(BarcodeStepTest, ACodeFoundOnlyOnTheReducedCopyArrivesWhereItIsOnThePage) {
  Prepare(600);
  Request request({1, 5}, 3, 10);
  Ask(request);
  CVyrEditPageFilter filter(&m.Model());
  constexpr uint32_t kCodeTop = 32900;
  scansim::SheetImage sheet = scansim::MakePlainSheet(1200, kCodeTop + 600, false, 600, scansim::Gray(255));
  const scansim::BarSymbol symbol = scansim::EncodeBars(scansim::BarKind::Code39, "VYR-45");
  const scansim::SheetRect drawn =
      scansim::DrawBars(sheet, symbol, scansim::PlaceBars(symbol, 200, kCodeTop, 6, 200, 0));
  auto page = Page(sheet);
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter.DetectBarcode(*page, COMPLETE_IMAGE, 0));
  EXPECT_TRUE(log.Contains("CVyrEditPageFilter::DetectBarcode_retry Start"));
  ASSERT_FALSE(page->IsNullBarcodeResult());
  const BARCODERESULT& result = *page->GetBarcodeResult();
  ASSERT_EQ(result.nBarcodeCount, 1);
  EXPECT_STREQ(result.lpBarcodeData[0].lpszText, "VYR-45");
  EXPECT_EQ(result.nUnitX, static_cast<int32_t>(kMud));
  // The top must come out near 32900 * 1200 / 600 = 65800. Copy pixels converted with the page's
  // 600 dpi would give half of that.
  ExpectNear(result.lpBarcodeData[0].rcBarcode, drawn, 600);
  EXPECT_EQ(page->GetXResolution(), 600u) << "the page keeps its resolution";
}

// The searches of a test build of the barcode library, watched.
struct WatchedCodes : BarcodeStepTest {
  // Members are initialised in the order they are declared: path first, then the module loaded
  // from it, then the functions bound from the module. Another order would use a member before it
  // is set. A test's Request must name the same fixture, or the counters watch a library the step
  // does not use.
  explicit WatchedCodes(const char* fixture) : path(vyrtest::FixtureLibrary(fixture, "vyrcodes.dll")) {}
  std::string path;
  pixtest::PixModule module{path};
  void (*reset)(uint32_t) = module.Bind<void (*)(uint32_t)>("VyrBarWatchReset");
  uint32_t (*calls)() = module.Bind<uint32_t (*)()>("VyrBarWatchCalls");
  uint32_t (*orientation)(uint32_t) = module.Bind<uint32_t (*)(uint32_t)>("VyrBarWatchOrientation");
  uint64_t (*lastImage)(VYRBARIMAGEINFO*, uint8_t*, uint64_t) =
      module.Bind<uint64_t (*)(VYRBARIMAGEINFO*, uint8_t*, uint64_t)>("VyrBarWatchLastImage");
  // One entry for each search since the last reset, in the order they were made.
  std::vector<uint32_t> Orientations() {
    std::vector<uint32_t> seen;
    for (uint32_t i = 0; i < calls(); ++i) seen.push_back(orientation(i));
    return seen;
  }
};

// A library without the one-pass answer.
struct WatchedPasses : WatchedCodes {
  WatchedPasses() : WatchedCodes("codesnoonepass") {}
};

TEST_F(WatchedPasses, TheSecondPassLeavesOutTypesReadInAnyOrientation) {
  struct Case {
    std::vector<uint32_t> types;
    std::vector<uint32_t> searches;
    bool removed31;
  };
  // Orientation 3 is split into passes 1 and 2. Type 31 is read in any orientation by the first
  // pass and leaves the list of the second. With type 38 alone that list is empty, so the second
  // pass is not made.
  const Case cases[] = {
      {{1, 5}, {1, 2}, false},
      {{31, 5}, {1, 2}, true},
      {{38}, {1}, false},
  };
  for (const Case& c : cases) {
    Prepare(300);
    Request request(c.types, 3, 10, "codesnoonepass");
    // A blank page keeps the first pass from finding anything, and at 300 dpi no retry adds
    // searches to the count.
    Ask(request);
    CVyrEditPageFilter filter(&m.Model());
    auto page = Page(scansim::MakePlainSheet(600, 600, false, 300, scansim::Gray(255)));
    // The watch outlives each round of the loop, so it is cleared before the step.
    reset(0);
    vyrtest::LogCapture log;
    ASSERT_TRUE(filter.DetectBarcode(*page, COMPLETE_IMAGE, 0));
    EXPECT_EQ(Orientations(), c.searches) << c.types.front();
    EXPECT_EQ(log.Contains("CVyrEditPageFilter::GetOneOrientationDetectableCode, BarType = 31 is removed"),
              c.removed31);
  }
}

// Nothing found at 600 dpi: the passes again on a 300-dpi copy; at 300
// dpi no retry.
TEST_F(WatchedPasses, NothingFoundAbove300DpiIsSearchedAgainOnAReducedCopy) {
  for (uint32_t dpi : {300u, 600u}) {
    Prepare(dpi);
    Request request({1}, 1, 10, "codesnoonepass");
    Ask(request);
    CVyrEditPageFilter filter(&m.Model());
    auto page = Page(scansim::MakePlainSheet(dpi * 2, dpi * 2, false, dpi, scansim::Gray(255)));
    reset(0);
    ASSERT_TRUE(filter.DetectBarcode(*page, COMPLETE_IMAGE, 0));
    // Orientation 1 takes one pass for each image: the page alone at 300 dpi, the page and its
    // copy at 600.
    EXPECT_EQ(calls(), dpi == 300 ? 1u : 2u);
    VYRBARIMAGEINFO shown;
    lastImage(&shown, nullptr, 0);
    // The last image searched has 300 dpi in both rounds, once as the page itself and once as the
    // copy.
    EXPECT_EQ(shown.lXResolution, 300);
    EXPECT_EQ(page->GetProcessFlag(ProcessList_DetectBarcode), VYR_PROCESS_DONE);
    EXPECT_TRUE(page->IsNullBarcodeResult() || page->GetBarcodeResult()->nBarcodeCount == 0);
  }
}

// A library with the one-pass answer: 0 lets one search in every
// orientation (3) do; 1 asks the two passes, as a library without it.
struct WatchedOnePass : WatchedCodes {
  WatchedOnePass() : WatchedCodes("codeswatch") {}
};

TEST_F(WatchedOnePass, TheOnePassAnswerDecidesBetweenOneSearchAndTwoPasses) {
  struct Case {
    uint32_t answer;
    std::vector<uint32_t> searches;
  };
  for (const Case& c : {Case{0, {3}}, Case{1, {1, 2}}}) {
    Prepare(300);
    Request request({1, 5}, 3, 10, "codeswatch");
    Ask(request);
    CVyrEditPageFilter filter(&m.Model());
    auto page = Page(scansim::MakePlainSheet(600, 600, false, 300, scansim::Gray(255)));
    // Besides clearing the watch, reset sets the answer the library will give when it is asked
    // about one pass.
    reset(c.answer);
    ASSERT_TRUE(filter.DetectBarcode(*page, COMPLETE_IMAGE, 0)) << c.answer;
    EXPECT_EQ(Orientations(), c.searches) << "one-pass answer " << c.answer;
    EXPECT_EQ(page->GetProcessFlag(ProcessList_DetectBarcode), VYR_PROCESS_DONE);
  }
}

TEST(BarcodeCodeLists, TypesReadInAnyOrientation) {
  // Types 31, 38 and 40 are read in any orientation, 5 and 4 are not. The 2 and 1 behind type 5
  // show whether an entry is copied whole.
  const DETECTBARCODEITEM list[] = {{{31, 0, 0}}, {{5, 2, 1}}, {{38, 0, 0}}, {{40, 0, 0}}, {{4, 0, 0}}};
  EXPECT_TRUE(CVyrEditPageFilter::ContainsAllOrientationCode(list, 5));
  EXPECT_FALSE(CVyrEditPageFilter::ContainsAllOrientationCode(list + 1, 1));
  // A null list counts as holding no such type, whatever count comes with it.
  EXPECT_FALSE(CVyrEditPageFilter::ContainsAllOrientationCode(nullptr, 3));
  // The entry already there must be gone afterwards: the result replaces the list and is not added
  // to it.
  std::vector<DETECTBARCODEITEM> rest = {{{9, 9, 9}}};
  CVyrEditPageFilter::GetOneOrientationDetectableCode(list, 5, rest);
  ASSERT_EQ(rest.size(), 2u);
  EXPECT_EQ(rest[0].nValue[0], 5u);
  EXPECT_EQ(rest[0].nValue[1], 2u);
  EXPECT_EQ(rest[1].nValue[0], 4u);
}

TEST_F(BarcodeStepTest, ABinaryPageOfFlavourOneLeavesAsFlavourZero) {
  Prepare(300);
  Request request({1, 5}, 3, 10);
  Ask(request);
  CVyrEditPageFilter filter(&m.Model());
  const CodeSheet sheet(300);
  auto page = Page(sheet.sheet, 1);
  // Copied before the step, which changes the page itself.
  const std::vector<uint8_t> before = Bytes(*page);
  ASSERT_TRUE(filter.DetectBarcode(*page, COMPLETE_IMAGE, 0));
  ASSERT_FALSE(page->IsNullBarcodeResult());
  EXPECT_EQ(page->GetBarcodeResult()->nBarcodeCount, 2);
  EXPECT_EQ(page->GetPixelFlavor(), 0u);
  const std::vector<uint8_t> after = Bytes(*page);
  ASSERT_EQ(after.size(), before.size());
  size_t inverted = 0;
  // The flavour goes from 1 to 0 and each byte is inverted with it, so the page keeps its look.
  // The cast is needed because ~ works on int and would set the upper bits too.
  for (size_t i = 0; i < after.size(); ++i) inverted += after[i] == static_cast<uint8_t>(~before[i]);
  EXPECT_EQ(inverted, after.size());
}

}  // namespace
