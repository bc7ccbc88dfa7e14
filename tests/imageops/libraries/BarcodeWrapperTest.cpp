// The barcode wrapper: what the library is shown of each kind of page (the
// 1-bit page of its own flavour as it is, the other flavour inverted on a
// copy, gray binarised at the set threshold, a turned page turned back
// with its sizes and resolutions exchanged, a page too wide described at
// the library's limit), the page never changed; one search both ways when
// the library reads them so, two otherwise; results copied with their own
// texts before the library takes its result back; the request's copy and
// reset; binding failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "foundation/system/LibraryTestSupport.h"
#include "imageops/libraries/PixTestSupport.h"
#include "imageops/libraries/VyrBarcode.h"
#include "tools/scansim/CodeSheets.h"

namespace {

using namespace pixtest;

// The sheets are made at this resolution, and the same value is expected back in nUnitX of a
// result.
constexpr uint32_t kDpi = 300;

// A request in the host's record: the types, the orientation, ten codes.
DETECTBARCODEINFO Request(std::vector<BARTYPEITEM>& types, uint32_t orientation) {
  // The request is filled through the library's own record and then copied bytewise into the
  // host's, so the two must share one layout. lpTypes keeps pointing into the caller's vector: it
  // has to outlive the request and must not be resized while the request is in use.
  VYRBARDETECTINFO view;
  view.dwSearchCount = 10;
  view.dwTypeCount = static_cast<uint32_t>(types.size());
  view.lpTypes = types.data();
  view.byFlags = kVyrBarTypeListGiven;
  view.dwSearchOrientation = orientation;
  DETECTBARCODEINFO info;
  std::memcpy(static_cast<void*>(&info), &view, sizeof(info));
  return info;
}

// Code 39 upright at the top, EAN-13 lying below it, on A6 paper.
const scansim::SheetImage& CodeSheet() {
  // Built on the first call and shared by the tests, which therefore load or turn it into pages of
  // their own and leave the sheet as it is. 1240 x 1748 pixels at 300 dpi are 105 x 148 mm.
  static const scansim::SheetImage sheet = [] {
    scansim::SheetImage made = scansim::MakePlainSheet(1240, 1748, false, kDpi, scansim::Gray(255));
    const scansim::BarSymbol code39 = scansim::EncodeBars(scansim::BarKind::Code39, "VYR-40");
    // Twelve digits go in and thirteen are read: the check digit completes them. The weighted sum
    // is 20 + 3 x 23 = 89, so the last digit is 1 and the tests expect 4006381333931.
    const scansim::BarSymbol ean = scansim::EncodeBars(scansim::BarKind::Ean13, "400638133393");
    scansim::DrawBars(made, code39, scansim::PlaceBars(code39, 150, 150, 4, 100, 0));
    scansim::DrawBars(made, ean, scansim::PlaceBars(ean, 500, 700, 4, 100, 90));
    return made;
  }();
  return sheet;
}

std::vector<BARTYPEITEM> CodeTypes() { return {{kVyrBarCode39, 0, 0}, {kVyrBarEan13, 0, 0}}; }

// Keeps the order of the result, so a comparison with a list also checks which code was reported
// first. The strings are copies and stay valid after the result is released.
std::vector<std::string> Texts(const BARCODERESULT& result) {
  std::vector<std::string> texts;
  for (int32_t i = 0; i < result.nBarcodeCount; ++i) texts.emplace_back(result.lpBarcodeData[i].lpszText);
  return texts;
}

// The watched test build of the library, bound beside the wrapper's load.
class WatchedLibrary {
 public:
  // The tests hand this same path to the wrapper's Init, so that the wrapper's searches and the
  // watch functions bound here meet in one loaded library.
  explicit WatchedLibrary(const char* folder) : path(vyrtest::FixtureLibrary(folder, "vyrcodes.dll")), module(path) {}
  std::string path;
  PixModule module;
  // Members are initialised in the order of their declaration: path, then module, then these
  // pointers, which are bound through module. Moving a pointer above module would bind it through
  // an object not yet constructed.
  void (*reset)(uint32_t) = module.Bind<void (*)(uint32_t)>("VyrBarWatchReset");
  uint32_t (*calls)() = module.Bind<uint32_t (*)()>("VyrBarWatchCalls");
  uint32_t (*orientation)(uint32_t) = module.Bind<uint32_t (*)(uint32_t)>("VyrBarWatchOrientation");
  uint64_t (*lastImage)(VYRBARIMAGEINFO*, uint8_t*, uint64_t) =
      module.Bind<uint64_t (*)(VYRBARIMAGEINFO*, uint8_t*, uint64_t)>("VyrBarWatchLastImage");

  // The record and bytes the last search was shown.
  std::vector<uint8_t> Shown(VYRBARIMAGEINFO& record) const {
    // 4 MiB is ample for the pages here: the code sheet at 1 bit takes about 155 x 1748 bytes,
    // some 270 KB. The count the library returns then sets the final length.
    std::vector<uint8_t> bytes(4u << 20);
    bytes.resize(lastImage(&record, bytes.data(), bytes.size()));
    return bytes;
  }
};

// Tells whether the bit is set, with the leftmost pixel in the highest bit: x = 10 is byte 1,
// shifted right by 5. A set bit means black only in flavour 0, so callers with a page of flavour 1
// must turn the answer round.
bool Black(const std::vector<uint8_t>& bytes, uint32_t sync, uint32_t x, uint32_t y) {
  return (bytes[uint64_t{y} * sync + x / 8] >> (7 - x % 8)) & 1;
}

// ------------------------------------------------------------ real library

TEST(BarcodeWrapper, GrayColourAndBothFlavoursReadTheCodesAndThePageStays) {
  struct Form {
    const char* name;
    int32_t flavour;  // -1: gray, -3: colour
  };
  for (const Form form : {Form{"gray", -1}, Form{"colour", -3}, Form{"flavour 0", 0}, Form{"flavour 1", 1}}) {
    SCOPED_TRACE(form.name);
    CVyrImageRasterAndInformation page;
    if (form.flavour >= 0) {
      LoadBilevel(page, CodeSheet(), form.flavour);
    } else if (form.flavour == -1) {
      LoadImage(page, CodeSheet());
    } else {
      // The colour page repeats each gray value in all three channels, so it shows the same bars
      // as the gray form and must give the same texts.
      scansim::SheetImage colour =
          scansim::MakePlainSheet(CodeSheet().width, CodeSheet().height, true, kDpi, scansim::Gray(255));
      for (uint32_t y = 0; y < colour.height; ++y) {
        for (uint32_t x = 0; x < colour.width; ++x) {
          for (uint32_t c = 0; c < 3; ++c)
            colour.pixels[(uint64_t{y} * colour.width + x) * 3 + c] = CodeSheet().Line(y)[x];
        }
      }
      LoadImage(page, colour);
    }
    // Bytes and flavour are both taken before the search, since a page inverted in place could
    // keep its look while both of them changed.
    const std::vector<uint8_t> before = Bytes(page);
    const uint32_t flavour = page.GetPixelFlavor();
    CVyrBarcode reader;
    ASSERT_TRUE(reader.Init(nullptr));
    std::vector<BARTYPEITEM> types = CodeTypes();
    BARCODERESULT found;
    ASSERT_TRUE(reader.DetectPasses(page, Request(types, kVyrBarBothWays), found));
    EXPECT_EQ(Texts(found), (std::vector<std::string>{"VYR-40", "4006381333931"}));
    EXPECT_EQ(found.nUnitX, int32_t(kDpi));
    EXPECT_EQ(Bytes(page), before);
    EXPECT_EQ(page.GetPixelFlavor(), flavour);
  }
}

TEST(BarcodeWrapper, ATurnedPageIsReadTurnedBackAndTheCopiedTextsOutliveTheRelease) {
  for (const int32_t flavour : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "flavour " << flavour);
    CVyrImageRasterAndInformation page;
    LoadBilevel(page, scansim::TurnSheet(CodeSheet(), 1), flavour);
    // Only this setting tells the wrapper that the page was turned. Bars can be read lying as
    // well, so the texts alone would not prove the turning back; the box checked at the end does.
    page.SetImageLocationDegree(90);
    const std::vector<uint8_t> before = Bytes(page);
    CVyrBarcode reader;
    ASSERT_TRUE(reader.Init(nullptr));
    std::vector<BARTYPEITEM> types = CodeTypes();
    ASSERT_TRUE(reader.Detect(page, Request(types, kVyrBarBothWays)));
    EXPECT_EQ(Bytes(page), before) << "the page itself is never turned";
    BARCODERESULT copy;
    // The copy must be made before ReleaseResult, which leaves the reader with no items. The 3
    // passed here is the value expected below in nOrientation.
    ASSERT_TRUE(reader.CopyResult(copy, 3));
    EXPECT_EQ(reader.ReleaseResult(), 0);
    EXPECT_EQ(reader.GetResult().dwCount, 0u);
    EXPECT_EQ(reader.GetResult().lpItems, nullptr);
    // The library freed its texts; the copy's are its own.
    ASSERT_EQ(Texts(copy), (std::vector<std::string>{"VYR-40", "4006381333931"}));
    const BARCODEDATA& code39 = copy.lpBarcodeData[0];
    EXPECT_EQ(code39.bOwner, 1);
    EXPECT_EQ(code39.nBarcodeType, int32_t(kVyrBarCode39));
    EXPECT_EQ(code39.nOrientation, 3);
    // In the sheet as scanned: the code's box starts at (150, 150).
    EXPECT_NEAR(code39.rcBarcode.left, 150, 3);
    EXPECT_NEAR(code39.rcBarcode.top, 150, 3);
    EXPECT_NEAR(code39.rcBarcode.bottom, 250, 3);
  }
}

TEST(BarcodeWrapper, MissingLibraryEntryPointsAndLibraryErrorsGiveFalse) {
  vyrtest::LogCapture log;
  CVyrImageRasterAndInformation page;
  LoadBilevel(page, CodeSheet(), 0);
  std::vector<BARTYPEITEM> types = CodeTypes();
  // A reader that was never initialised has no functions to call: a search gives false, and a
  // release is harmless and returns 0.
  CVyrBarcode unbound;
  EXPECT_FALSE(unbound.Detect(page, Request(types, kVyrBarBothWays)));
  EXPECT_FALSE(unbound.IsOnePassModule());
  EXPECT_EQ(unbound.ReleaseResult(), 0);
  CVyrBarcode missing;
  const std::string nowhere = vyrtest::FixtureLibrary("nowhere", "vyrcodes.dll");
  EXPECT_FALSE(missing.Init(nowhere.c_str()));
  EXPECT_TRUE(log.Contains("Error LoadLibrary(" + nowhere + ")"));
  // Here the file loads but the binding fails, which logs a different message from the missing
  // file above. The failed Init must also leave the reader unusable, as the Detect after it
  // checks.
  CVyrBarcode wrongLibrary;
  EXPECT_FALSE(wrongLibrary.Init(ShippedLibrary().c_str())) << "vyrpix has no barcode entry points";
  EXPECT_TRUE(log.Contains("Error vyrcodes GetProcAddress"));
  EXPECT_FALSE(wrongLibrary.Detect(page, Request(types, kVyrBarBothWays)));
  CVyrBarcode reader;
  ASSERT_TRUE(reader.Init(nullptr));
  EXPECT_TRUE(reader.Init(nullptr)) << "bound already";
  EXPECT_TRUE(reader.IsOnePassModule());
  // Requests the library refuses: an orientation it does not know, a
  // record below its size, a type count without its list.
  DETECTBARCODEINFO shortRecord = Request(types, kVyrBarBothWays);
  // 40 bytes is less than the 72 that a reset request carries in cbSize.
  shortRecord.cbSize = 40;
  DETECTBARCODEINFO noList = Request(types, kVyrBarBothWays);
  noList.lpItems = nullptr;
  for (const DETECTBARCODEINFO& refused : {Request(types, 7), shortRecord, noList}) {
    EXPECT_FALSE(reader.Detect(page, refused));
    // A refused search leaves neither a count nor items, in the reader as in the caller's result,
    // so code that ignores the return value finds an empty list.
    EXPECT_EQ(reader.GetResult().dwCount, 0u);
    BARCODERESULT found;
    EXPECT_FALSE(reader.DetectPasses(page, refused, found));
    EXPECT_EQ(found.nBarcodeCount, 0);
    EXPECT_EQ(found.lpBarcodeData, nullptr);
  }
  // The log gathers the messages of the whole loop, so these lines show that both error codes were
  // reported, but not which request caused which.
  EXPECT_TRUE(log.Contains("VyrBarDetectBarcode error " + std::to_string(VYRBAR_E_PARAMETER)));
  EXPECT_TRUE(log.Contains("VyrBarDetectBarcode error " + std::to_string(VYRBAR_E_RECORD_SIZE)));
}

// ------------------------------------------------------------ watched library

TEST(BarcodeWrapper, TheLibrarySeesItsOwnFlavourAsItIsAndEveryOtherFormAsACopy) {
  WatchedLibrary watch("codeswatch");
  CVyrBarcode reader;
  ASSERT_TRUE(reader.Init(watch.path.c_str()));
  std::vector<BARTYPEITEM> types = CodeTypes();
  VYRBARIMAGEINFO shown;
  for (const int32_t flavour : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "flavour " << flavour);
    CVyrImageRasterAndInformation page;
    LoadBilevel(page, CodeSheet(), flavour);
    const std::vector<uint8_t> before = Bytes(page);
    // With the answer 0 this library reads both ways in one search, so the last image shown is
    // also the only one of this Detect.
    watch.reset(0);
    ASSERT_TRUE(reader.Detect(page, Request(types, kVyrBarBothWays)));
    reader.ReleaseResult();
    const std::vector<uint8_t> bytes = watch.Shown(shown);
    // lpData is compared as an address only and never followed: for flavour 1 it pointed to the
    // wrapper's copy, which need not exist any more. The bytes come from the watch.
    EXPECT_EQ(shown.lpData == page.GetPtr(), flavour == 0) << "only the set-bit-black page goes as it is";
    // The expected bytes are inverted whole, so the unused bits at the end of each line are
    // compared along with the pixels.
    std::vector<uint8_t> blackSet = before;
    if (flavour == 1) {
      for (uint8_t& b : blackSet) b = static_cast<uint8_t>(~b);
    }
    EXPECT_EQ(bytes, blackSet);
    EXPECT_EQ(Bytes(page), before);
    EXPECT_EQ(page.GetPixelFlavor(), uint32_t(flavour));
  }
  // Gray: a set bit below the threshold, 128 unless set otherwise.
  scansim::SheetImage levels = scansim::MakePlainSheet(32, 4, false, kDpi, scansim::Gray(255));
  // Each level fills 8 pixels, exactly one byte of the 1-bit line. At threshold 128 only 127 lies
  // below, giving FF 00 00 00; at 200 the levels 127, 128 and 199 do, giving FF FF FF 00. A level
  // equal to the threshold stays white both times.
  const uint8_t columns[4] = {127, 128, 199, 200};
  for (uint32_t y = 0; y < 4; ++y) {
    for (uint32_t x = 0; x < 32; ++x) levels.pixels[y * 32 + x] = columns[x / 8];
  }
  CVyrImageRasterAndInformation gray;
  LoadImage(gray, levels);
  const std::vector<uint8_t> grayBefore = Bytes(gray);
  ASSERT_TRUE(reader.Detect(gray, Request(types, kVyrBarBothWays)));
  std::vector<uint8_t> bytes = watch.Shown(shown);
  EXPECT_EQ(shown.lBps, 1);
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ((std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4)), (std::vector<uint8_t>{0xFF, 0, 0, 0}));
  reader.SetBinarizeParameter(200, 0);
  ASSERT_TRUE(reader.Detect(gray, Request(types, kVyrBarBothWays)));
  bytes = watch.Shown(shown);
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ((std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4)), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0}));
  EXPECT_EQ(Bytes(gray), grayBefore);
  // The depth is checked too, because binarising the page itself would have left it at 1 bit.
  EXPECT_EQ(gray.GetBpp(), 8u);
}

TEST(BarcodeWrapper, ATurnedPageIsShownTurnedBackAndAWidePageAtTheLibrarysLimit) {
  WatchedLibrary watch("codeswatch");
  CVyrBarcode reader;
  ASSERT_TRUE(reader.Init(watch.path.c_str()));
  std::vector<BARTYPEITEM> types = CodeTypes();
  VYRBARIMAGEINFO shown;
  // 45 x 20 pixels of a seeded pattern, 300 x 200 dpi, scanned turned.
  constexpr uint32_t kWidth = 45, kHeight = 20;
  for (const int32_t flavour : {0, 1}) {
    for (const int32_t degree : {90, 180, 270}) {
      SCOPED_TRACE(testing::Message() << "flavour " << flavour << ", " << degree << " degrees");
      CVyrImageRasterAndInformation page;
      ASSERT_TRUE(page.CreateImage(kWidth, kHeight, 1));
      // Unequal resolutions make the exchange visible; with 300 x 300 a forgotten swap would pass.
      // Likewise neither 45 nor 20 is a multiple of 8, so lines end inside a byte before and after
      // a quarter turn.
      page.SetXResolution(300);
      page.SetYResolution(200);
      page.SetPixelFlavor(flavour);
      // As 151 is odd, any 256 bytes in a row all differ, so a shifted or mirrored line cannot
      // pass for the right one.
      for (uint32_t i = 0; i < page.GetSize(); ++i) page.GetPtr()[i] = static_cast<uint8_t>(i * 151 + 7);
      page.SetImageLocationDegree(degree);
      const std::vector<uint8_t> before = Bytes(page);
      const uint32_t sync = page.GetSync();
      ASSERT_TRUE(reader.Detect(page, Request(types, kVyrBarBothWays)));
      reader.ReleaseResult();
      EXPECT_EQ(Bytes(page), before) << "the page stays byte for byte";
      const std::vector<uint8_t> bytes = watch.Shown(shown);
      const bool quarter = degree != 180;
      ASSERT_EQ(shown.lWidth, int32_t(quarter ? kHeight : kWidth));
      ASSERT_EQ(shown.lHeight, int32_t(quarter ? kWidth : kHeight));
      EXPECT_EQ(shown.lXResolution, quarter ? 200 : 300);
      EXPECT_EQ(shown.lYResolution, quarter ? 300 : 200);
      // Even a page of flavour 0 goes as a copy once it has to be turned.
      EXPECT_NE(shown.lpData, page.GetPtr());
      // A quarter turn changes the line length, so the shown image is read with its own bytes per
      // line, not with the page's.
      const uint32_t shownSync = static_cast<uint32_t>(shown.lSync);
      ASSERT_GE(bytes.size(), uint64_t{shownSync} * uint32_t(shown.lHeight));
      // Turned back: the pixel the page took to (x, y) is at (x', y').
      uint32_t wrong = 0;
      for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
          // The page's corner (0, 0) lands at (0, 44) for 90 degrees, at (44, 19) for 180 and at
          // (19, 0) for 270.
          const uint32_t bx = degree == 90 ? y : degree == 180 ? kWidth - 1 - x : kHeight - 1 - y;
          const uint32_t by = degree == 90 ? kWidth - 1 - x : degree == 180 ? kHeight - 1 - y : x;
          // A page pixel is black when its bit is set in flavour 0 or clear in flavour 1. The
          // shown image always has black as a set bit, so its bit is compared directly.
          const bool pageBlack = Black(before, sync, x, y) == (flavour == 0);
          wrong += Black(bytes, shownSync, bx, by) != pageBlack;
        }
      }
      EXPECT_EQ(wrong, 0u);
    }
  }
  CVyrImageRasterAndInformation wide;
  ASSERT_TRUE(wide.CreateImage(40000, 16, 1));
  wide.SetXResolution(300);
  wide.SetYResolution(300);
  std::memset(wide.GetPtr(), 0, wide.GetSize());
  ASSERT_TRUE(reader.Detect(wide, Request(types, kVyrBarBothWays)));
  reader.ReleaseResult();
  watch.Shown(shown);
  EXPECT_EQ(shown.lWidth, 32767);
  EXPECT_EQ(shown.lHeight, 16);
  // 40000 / 8 = 5000. Bytes per line worked out from the reduced width would be 4096, and every
  // line after the first would then be read from the wrong place.
  EXPECT_EQ(shown.lSync, 5000) << "the real bytes per line";
  EXPECT_EQ(shown.ullDataSize, uint64_t{5000} * 16);
}

// A held page is prepared once for all its searches: a gray page
// binarised before the first shows the library the same bits at every
// search, even after the page itself has turned white; a new threshold
// lets the held page go, and the next search sees the page as it now is.
TEST(BarcodeWrapper, AHeldPageIsPreparedOnceForAllItsSearches) {
  CVyrImageRasterAndInformation page;
  LoadImage(page, CodeSheet());
  WatchedLibrary watch("codesnoonepass");
  watch.reset(0);
  CVyrBarcode reader;
  ASSERT_TRUE(reader.Init(watch.path.c_str()));
  // The page must be held before it is whitened below; the bits made here are the only place where
  // the bars survive.
  ASSERT_TRUE(reader.HoldPreparedPage(page));
  std::memset(page.GetPtr(), 255, page.GetSize());
  std::vector<BARTYPEITEM> types = CodeTypes();
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_TRUE(reader.Detect(page, Request(types, kVyrBarBarsUpright)));
    // Only the upright Code 39 answers an upright search, hence one code and not two. The second
    // pass also shows that releasing a result does not let the held page go.
    EXPECT_EQ(reader.GetResult().dwCount, 1u) << "pass " << pass << " reads the bits held before the page turned white";
    reader.ReleaseResult();
  }
  // The value set is the default already in force, so it is the call itself that drops the held
  // page, not a change of the threshold.
  reader.SetBinarizeParameter(CVyrBarcode::kDefaultThreshold, 0);
  // Finding no code is a success with a count of 0; false is kept for failures.
  ASSERT_TRUE(reader.Detect(page, Request(types, kVyrBarBarsUpright)));
  EXPECT_EQ(reader.GetResult().dwCount, 0u) << "no longer held: the white page as it is";
  reader.ReleaseResult();
}

TEST(BarcodeWrapper, BothWaysIsOneSearchWhenTheLibraryReadsThemSoElseTwo) {
  struct Case {
    const char* folder;
    uint32_t answer;
    uint32_t asked;
    std::vector<uint32_t> searches;
  };
  // For codeswatch the answer 0 means that one search covers both ways, and 1 that it does not;
  // codesnoonepass needs two searches even with 0. A request for a single direction stays one
  // search whatever the library can do.
  const Case cases[] = {
      {"codeswatch", 0, kVyrBarBothWays, {kVyrBarBothWays}},
      {"codeswatch", 1, kVyrBarBothWays, {kVyrBarBarsUpright, kVyrBarBarsLying}},
      {"codesnoonepass", 0, kVyrBarBothWays, {kVyrBarBarsUpright, kVyrBarBarsLying}},
      {"codesnoonepass", 0, kVyrBarBarsLying, {kVyrBarBarsLying}},
      {"codeswatch", 1, kVyrBarBarsUpright, {kVyrBarBarsUpright}},
  };
  CVyrImageRasterAndInformation page;
  LoadBilevel(page, CodeSheet(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.folder << ", answer " << c.answer << ", orientation " << c.asked);
    WatchedLibrary watch(c.folder);
    // The answer is set before Init, so it is in place whenever the wrapper asks for it.
    watch.reset(c.answer);
    CVyrBarcode reader;
    ASSERT_TRUE(reader.Init(watch.path.c_str()));
    // One search alone does not prove a one-pass library: the last two rows have one because only
    // one direction was asked, and there the answer must be false.
    EXPECT_EQ(reader.IsOnePassModule(), c.searches.size() == 1 && c.asked == kVyrBarBothWays);
    EXPECT_EQ(reader.PassOrientations(c.asked), c.searches);
    std::vector<BARTYPEITEM> types = CodeTypes();
    BARCODERESULT found;
    ASSERT_TRUE(reader.DetectPasses(page, Request(types, c.asked), found));
    std::vector<uint32_t> searches;
    for (uint32_t i = 0; i < watch.calls(); ++i) searches.push_back(watch.orientation(i));
    EXPECT_EQ(searches, c.searches);
    // Each code once: the upright one by the upright pass, the lying one by
    // the lying pass.
    std::vector<std::string> wanted;
    std::vector<int32_t> orientations;
    // A search both ways adds both codes with its own orientation value; an upright or a lying one
    // adds just its code. Rows one and two thus expect the same texts but different orientations.
    for (const uint32_t o : c.searches) {
      if (o != kVyrBarBarsLying) wanted.emplace_back("VYR-40");
      if (o != kVyrBarBarsUpright) wanted.emplace_back("4006381333931");
      if (o != kVyrBarBarsLying) orientations.push_back(int32_t(o));
      if (o != kVyrBarBarsUpright) orientations.push_back(int32_t(o));
    }
    EXPECT_EQ(Texts(found), wanted);
    // Bounded by both lengths, because a failed comparison of the texts above does not end the
    // test and the lists may then differ in size.
    for (int32_t i = 0; i < found.nBarcodeCount && i < int32_t(orientations.size()); ++i) {
      EXPECT_EQ(found.lpBarcodeData[i].nOrientation, orientations[size_t(i)]);
    }
  }
}

// ------------------------------------------------------------ the request

TEST(BarcodeWrapper, TheRequestCopyOwnsItsListAndTheResetFreesAndClears) {
  std::vector<BARTYPEITEM> types = CodeTypes();
  DETECTBARCODEINFO source = Request(types, kVyrBarBarsLying);
  char name[] = "vyrcodes.dll";
  source.lpszText = name;
  DETECTBARCODEINFO copy;
  // Starts the copy with null pointers, so it owns nothing before CopyDetectInfo fills it.
  std::memset(static_cast<void*>(&copy), 0, sizeof(copy));
  ASSERT_TRUE(CVyrBarcode::CopyDetectInfo(copy, source));
  // The source is changed after the copying: a copy that shared its pointers would now show UPC-E
  // and a name beginning with X.
  types[0].dwBarType = kVyrBarUpcE;
  name[0] = 'X';
  ASSERT_NE(copy.lpItems, nullptr);
  EXPECT_NE(static_cast<void*>(copy.lpItems), static_cast<void*>(types.data()));
  EXPECT_EQ(copy.nItemCount, 2u);
  // The host's nValue[0] lies over the library's dwBarType, so the type is read here under the
  // host's name.
  EXPECT_EQ(copy.lpItems[0].nValue[0], kVyrBarCode39);
  EXPECT_STREQ(copy.lpszText, "vyrcodes.dll");
  // The plain fields are read back through the library's record, the reverse of what Request does.
  VYRBARDETECTINFO view;
  std::memcpy(static_cast<void*>(&view), &copy, sizeof(view));
  EXPECT_EQ(view.dwSearchCount, 10u);
  EXPECT_EQ(view.dwSearchOrientation, kVyrBarBarsLying);
  CVyrBarcode::ResetDetectInfo(copy);
  EXPECT_EQ(copy.cbSize, 72u);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&copy);
  // Everything behind the 4-byte cbSize must be zero, the list and text pointers included, so that
  // a request already reset holds nothing that could be freed twice.
  EXPECT_EQ(std::vector<uint8_t>(bytes + 4, bytes + sizeof(copy)), std::vector<uint8_t>(sizeof(copy) - 4, 0));
}

}  // namespace
