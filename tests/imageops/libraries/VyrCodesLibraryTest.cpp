// The barcode library through its entry points: every type read from the
// simulator's encoders at 200, 300 and 600 dpi, both orientations and
// upside down, among clutter, with its text and rectangle (and, natively,
// the same text as an independent reader finds on the code's crop); codes
// at an angle; checks, lengths, counts and areas; broken requests refused
// without a byte read or written outside; the result handed out and taken
// back; and the library's exports.
#define ZX_USE_UTF8
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "imageops/codecs/ExportTable.h"
#include "imageops/libraries/DetectorLibrarySupport.h"
#include "runtime/vyrcodes/VyrCodesApi.h"

#ifdef VYR_TEST_HAVE_ZXING
#include <ZXing/ReadBarcode.h>
#endif

namespace {

using detectortest::BilevelPage;
using scansim::BarKind;

// One code copied out of the library's result. The text is a string of its own, so it stays valid
// after Search has released the list it came from.
struct Found {
  uint32_t type = 0;
  std::string text;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Loads vyrcodes.dll and binds detection and release for each test; library comes first because
// the two Bind calls need it. Most tests draw codes on a sheet, turn it into a BilevelPage,
// describe that with RecordOf and call Search. The tests for broken requests and for the release
// call detect and release directly, because Search fills in the request itself and hides the
// result record.
class VyrCodesLibrary : public ::testing::Test {
 protected:
  pixtest::PixModule library{detectortest::RuntimeLibrary("vyrcodes.dll")};
  PFN_VyrBarDetectBarcodeA detect = library.Bind<PFN_VyrBarDetectBarcodeA>("VyrBarDetectBarcodeA");
  PFN_VyrBarReleaseInfoA release = library.Bind<PFN_VyrBarReleaseInfoA>("VyrBarReleaseInfoA");

  // The record borrows the page's bits and copies nothing, so the page must outlive each search
  // made with the record. Taking a non-const reference also keeps a temporary page from being
  // passed.
  static VYRBARIMAGEINFO RecordOf(BilevelPage& page) {
    VYRBARIMAGEINFO image;
    image.lpData = page.bits.data();
    image.lWidth = static_cast<int32_t>(page.width);
    image.lHeight = static_cast<int32_t>(page.height);
    image.lSync = static_cast<int32_t>(page.stride);
    image.ullDataSize = page.bits.size();
    image.lBps = 1;
    image.lSpp = 1;
    image.lXResolution = image.lYResolution = static_cast<int32_t>(page.resolution);
    image.lPixelFlavor = 1;
    return image;
  }

  // A search of `types` (check and least length per entry), its code and
  // what it found, the result released.
  uint32_t Search(const VYRBARIMAGEINFO& image, std::vector<VYRBARTYPEITEM> types, std::vector<Found>& found,
                  uint32_t orientation = kVyrBarBothWays, uint32_t count = 10,
                  const VYRBARDETECTINFO* shape = nullptr) {
    // shape is a starting point for fields this function has no parameter for, such as the area.
    // The image, count, type list and orientation set below replace whatever shape held for them.
    VYRBARDETECTINFO request = shape != nullptr ? *shape : VYRBARDETECTINFO{};
    request.lpImage = &image;
    request.dwSearchCount = count;
    request.dwTypeCount = static_cast<uint32_t>(types.size());
    // An empty list goes in as a null pointer with count 0, which the text page test uses to
    // search without naming a type.
    request.lpTypes = types.empty() ? nullptr : types.data();
    // Added with |= so that a kVyrBarAreaGiven flag from shape survives.
    request.byFlags |= kVyrBarTypeListGiven;
    request.dwSearchOrientation = orientation;
    VYRBARDETECTRESULT result;
    const uint32_t code = detect(&request, &result);
    found.clear();
    // The code is tested in the loop condition so that the result's count and items are not read
    // after a refused request.
    for (uint32_t i = 0; code == VYRBAR_OK && i < result.dwCount; ++i) {
      const VYRBARDETECTITEM& item = result.lpItems[i];
      found.push_back(Found{item.dwBarType, item.lpszText, item.lLeft, item.lTop, item.lRight, item.lBottom});
    }
    // Only a successful search hands out a list to give back. The release comes after the loop
    // because item.lpszText points into the result until then.
    if (code == VYRBAR_OK) {
      EXPECT_EQ(release(&result), VYRBAR_OK);
    }
    return code;
  }
};

// ------------------------------------------------------------ every type

struct TypeCase {
  // The rows of kTypes fill these fields by position, so a new field or a changed order means
  // changing each row. format has to stay last, because the ZX macro adds it at the end of a row
  // or leaves it out.
  const char* name;
  BarKind kind;
  uint32_t type;
  const char* data;
  bool withCheck;
#ifdef VYR_TEST_HAVE_ZXING
  ZXing::BarcodeFormat format;
#endif
};

#ifdef VYR_TEST_HAVE_ZXING
// The comma belongs to the macro, so that a row is complete with or without the reader: "true
// ZX(Code39)" becomes "true, ZXing::BarcodeFormat::Code39" here and plain "true" in the other
// branch.
#define ZX(format) , ZXing::BarcodeFormat::format
#else
#define ZX(format)
#endif

// EAN and UPC data is given without its check digit, which the encoder adds: 400638133393 has 12
// digits, its weighted sum is 20 + 3 x 23 = 89, and the 13th digit is therefore 1. That is why the
// test compares with symbol.text and not with data.
const TypeCase kTypes[] = {
    {"Code 39", BarKind::Code39, kVyrBarCode39, "VYR-40 A.7", true ZX(Code39)},
    {"Code 39 full ASCII", BarKind::Code39FullAscii, kVyrBarCode39FullAscii, "Page 7/b", false ZX(Code39)},
    {"ITF", BarKind::Interleaved2of5, kVyrBarInterleaved2of5, "0123456789", false ZX(ITF)},
    {"Code 128", BarKind::Code128, kVyrBarCode128, "Batch 40/x7", false ZX(Code128)},
    {"Code 128 digits", BarKind::Code128, kVyrBarCode128, "20261228", false ZX(Code128)},
    {"EAN-13", BarKind::Ean13, kVyrBarEan13, "400638133393", false ZX(EAN13)},
    {"EAN-8", BarKind::Ean8, kVyrBarEan8, "9638507", false ZX(EAN8)},
    {"UPC-A", BarKind::UpcA, kVyrBarUpcA, "03600029145", false ZX(UPCA)},
    {"UPC-E", BarKind::UpcE, kVyrBarUpcE, "0425261", false ZX(UPCE)},
};

// The module and bar height of the simulator's codes at a resolution: 13
// thousandths of an inch, bars a third of an inch.
double ModuleAt(uint32_t dpi) { return std::max(2.0, std::round(dpi * 0.013)); }

#ifdef VYR_TEST_HAVE_ZXING
std::string ZxingText(const scansim::SheetImage& crop, ZXing::BarcodeFormat format) {
  ZXing::DecodeHints hints;
  hints.setFormats(format);
  hints.setTryHarder(true);
  hints.setTryRotate(true);
  // Both Code 39 rows name the same ZXing format, so the format alone cannot ask for full ASCII.
  // Extended mode turns the shift pairs of "Page 7/b" back into lower case letters.
  hints.setTryCode39ExtendedMode(format == ZXing::BarcodeFormat::Code39);
  const ZXing::Result result = ZXing::ReadBarcode(
      ZXing::ImageView(crop.pixels.data(), static_cast<int>(crop.width), static_cast<int>(crop.height),
                       ZXing::ImageFormat::Lum),
      hints);
  // A failed read gives a visible marker instead of an empty string, so the failing comparison
  // says that nothing was read.
  return result.isValid() ? result.text() : std::string("(nothing)");
}
#endif

// Nine types at three resolutions and four angles make 108 sheets, each with a single code. The
// sheet is sized from the symbol, so a longer text makes a larger sheet and still fits.
TEST_F(VyrCodesLibrary, ReadsEveryTypeAtEachResolutionBothWaysAndUpsideDown) {
  for (const TypeCase& c : kTypes) {
    const scansim::BarSymbol symbol = scansim::EncodeBars(c.kind, c.data, c.withCheck);
    for (uint32_t dpi : {200u, 300u, 600u}) {
      for (int angle : {0, 90, 180, 270}) {
        SCOPED_TRACE(testing::Message() << c.name << " at " << dpi << " dpi, " << angle << " degrees");
        // Whole pixels per module: 2.6, 3.9 and 7.8 round to 3, 4 and 8 at 200, 300 and 600 dpi.
        const double module = ModuleAt(dpi);
        const double length = scansim::SymbolLength(symbol) * module;
        const double bars = dpi / 3.0;
        // At 90 and 270 degrees the code's length runs down the page, so width and height of the
        // sheet change places below.
        const bool lying = angle % 180 != 0;
        const uint32_t quiet = dpi / 2;
        // Half an inch of margin lies on either side in both directions. At 300 dpi the bars are
        // 100 pixels high, so along is 100 + 2 x 150 = 400.
        const auto across = static_cast<uint32_t>(length) + 2 * quiet, along = static_cast<uint32_t>(bars) + 2 * quiet;
        // The height gets one more inch in either layout, which leaves space below the code for
        // clutter: an upright code at 300 dpi stands on a sheet 400 + 300 = 700 pixels high.
        scansim::SheetImage sheet = scansim::MakePlainSheet(lying ? along : across, lying ? across + dpi : along + dpi,
                                                            false, dpi, scansim::Gray(255));
        const scansim::SheetRect truth =
            scansim::DrawBars(sheet, symbol, scansim::PlaceBars(symbol, quiet, quiet, module, bars, angle));
        // The last argument is different for each pair of resolution and angle, from 200 + 0 to
        // 600 + 270 = 870, and does not depend on the type. The code's own rectangle is passed in
        // to be kept clear.
        scansim::AddClutter(sheet, {truth}, quiet / 2, dpi + static_cast<uint32_t>(angle));
        BilevelPage page(sheet);
        const VYRBARIMAGEINFO image = RecordOf(page);
        std::vector<Found> found;
        // With no check asked for, a check character stays in the text. The first Code 39 row
        // carries one, and symbol.text includes it.
        ASSERT_EQ(Search(image, {{c.type, 0, kVyrBarCheckNone}}, found), VYRBAR_OK);
        // An ASSERT, because the lines below index found[0]. The exact count also catches clutter
        // that is read as a second code.
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].type, c.type);
        EXPECT_EQ(found[0].text, symbol.text);
        // The tolerance is 3 pixels at each resolution, so it is strictest in real size at 600
        // dpi.
        EXPECT_NEAR(found[0].left, static_cast<int32_t>(truth.x), 3);
        EXPECT_NEAR(found[0].top, static_cast<int32_t>(truth.y), 3);
        EXPECT_NEAR(found[0].right, static_cast<int32_t>(truth.x + truth.width), 3);
        EXPECT_NEAR(found[0].bottom, static_cast<int32_t>(truth.y + truth.height), 3);
#ifdef VYR_TEST_HAVE_ZXING
        // Widened by a quarter inch on each side, half of the margin drawn: at 300 dpi quiet is
        // 150, so the crop starts 75 pixels before the code and is 150 wider. The reader needs
        // some blank margin, and the narrower crop keeps most of the clutter out.
        const scansim::SheetRect crop{truth.x - quiet / 2, truth.y - quiet / 2, truth.width + quiet,
                                      truth.height + quiet};
        EXPECT_EQ(ZxingText(scansim::CropSheet(sheet, crop), c.format), found[0].text);
#endif
      }
    }
  }
}

// A sheet of `width` x `height` inches at 300 dpi with codes at the given
// places (left, top in inches, angle).
struct Placed {
  // Rows are written as braced lists, so the order symbol, left, top, angle matters. left and top
  // are inches and become pixels in SheetWith, where 0.4 at 300 dpi gives 120.
  scansim::BarSymbol symbol;
  double left;
  double top;
  int angle;
};
scansim::SheetImage SheetWith(const std::vector<Placed>& codes, std::vector<scansim::SheetRect>& truths,
                              double width = 6, double height = 4, uint32_t dpi = 300) {
  // The default of 6 x 4 inches at 300 dpi gives 1800 x 1200 pixels; the areas tested further down
  // are chosen for that size.
  scansim::SheetImage sheet = scansim::MakePlainSheet(static_cast<uint32_t>(width * dpi),
                                                      static_cast<uint32_t>(height * dpi), false, dpi,
                                                      scansim::Gray(255));
  // Rectangles are pushed in the order of codes, so truths[i] belongs to codes[i]. Clearing first
  // lets a caller pass the same vector again.
  truths.clear();
  for (const Placed& p : codes) {
    truths.push_back(scansim::DrawBars(
        sheet, p.symbol,
        scansim::PlaceBars(p.symbol, static_cast<uint32_t>(p.left * dpi), static_cast<uint32_t>(p.top * dpi),
                           ModuleAt(dpi), dpi / 3.0, p.angle)));
  }
  return sheet;
}

TEST_F(VyrCodesLibrary, Code39AtThirtyDegreesIsFoundAsTheAnyAngleType) {
  const scansim::BarSymbol symbol = scansim::EncodeBars(BarKind::Code39, "ANGLE30", false);
  scansim::SheetImage sheet = scansim::MakePlainSheet(1500, 1200, false, 300, scansim::Gray(255));
  scansim::BarPlacement placement;
  // The middle of the 1500 x 1200 sheet, so that the turned code keeps white around it on all
  // sides.
  placement.centreX = 750;
  placement.centreY = 600;
  placement.module = 4;
  placement.barHeight = 120;
  placement.angle = 30;
  const scansim::SheetRect truth = scansim::DrawBars(sheet, symbol, placement);
  BilevelPage page(sheet);
  const VYRBARIMAGEINFO image = RecordOf(page);
  std::vector<Found> found;
  // Both types are asked for, yet one result is expected: the plain type must not report the
  // slanted code a second time.
  ASSERT_EQ(Search(image, {{kVyrBarCode39, 0, 0}, {kVyrBarCode39AnyAngle, 0, 0}}, found), VYRBAR_OK);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].type, kVyrBarCode39AnyAngle);
  EXPECT_EQ(found[0].text, "ANGLE30");
  // Inside the code's box, most of it covered.
  EXPECT_GE(found[0].left, static_cast<int32_t>(truth.x) - 3);
  EXPECT_LE(found[0].right, static_cast<int32_t>(truth.x + truth.width) + 3);
  // The box found may be smaller than the drawn one, but it has to span more than two thirds of
  // its width.
  EXPECT_GT(found[0].right - found[0].left, static_cast<int32_t>(truth.width) * 2 / 3);
  // Asked for the type of one orientation alone, nothing reads it.
  ASSERT_EQ(Search(image, {{kVyrBarCode39, 0, 0}}, found), VYRBAR_OK);
  EXPECT_TRUE(found.empty());
}

TEST_F(VyrCodesLibrary, AnyAngleTypesReadCodesTurnedEveryFifteenDegreesAndBetween) {
  struct AngleCase {
    BarKind kind;
    uint32_t type;
    const char* data;
    double angle;
  };
  // 45 and 120 are multiples of 15, the step between the angles the library reads. 52 lies 7
  // degrees from 45 and 8 from 60, and 200 is 20 degrees past upside down, so those two have to be
  // read along a line that is not quite square to the bars.
  const AngleCase cases[] = {
      {BarKind::Code128, kVyrBarCode128AnyAngle, "ANY 45", 45},
      {BarKind::Ean13, kVyrBarEanUpcAnyAngle, "590123412345", 120},
      {BarKind::Code39, kVyrBarCode39AnyAngle, "TILT", 200},
      {BarKind::Code128, kVyrBarCode128AnyAngle, "BETWEEN", 52},
  };
  for (const AngleCase& c : cases) {
    SCOPED_TRACE(c.angle);
    const scansim::BarSymbol symbol = scansim::EncodeBars(c.kind, c.data, false);
    scansim::SheetImage sheet = scansim::MakePlainSheet(1400, 1400, false, 300, scansim::Gray(255));
    // Filled by position: centre x and y, module, bar height, angle, the fields the test before
    // sets by name.
    scansim::BarPlacement placement{700, 700, 4, 160, c.angle};
    scansim::DrawBars(sheet, symbol, placement);
    BilevelPage page(sheet);
    std::vector<Found> found;
    // The temporary record lives until the whole statement ends, which is long enough because
    // Search keeps its address only in a local request.
    ASSERT_EQ(Search(RecordOf(page), {{c.type, 0, 0}}, found), VYRBAR_OK);
    ASSERT_EQ(found.size(), 1u);
    // The type reported is the any-angle one that was asked for, even for an EAN-13 symbol.
    EXPECT_EQ(found[0].type, c.type);
    EXPECT_EQ(found[0].text, symbol.text);
  }
}

// ------------------------------------------------------------ checks, lengths, counts, areas

TEST_F(VyrCodesLibrary, CheckDigitModesVerifyAndStrip) {
  // Mode 0 returns the check character as read, 1 verifies it and keeps it, and 2 returns the text
  // without it. corrupt makes the encoder write a wrong check character.
  struct CheckCase {
    const char* name;
    BarKind kind;
    uint32_t type;
    const char* data;
    bool withCheck;
    bool corrupt;
    uint32_t mode;
    const char* expected;  // null: nothing found
  };
  // For ABC123 the Code 39 values 10 + 11 + 12 + 1 + 2 + 3 add up to 39, which modulo 43 is the
  // character $. The corrupted symbol carries /, value 40, and mode 0 returns it unquestioned.
  // EAN-13 and UPC-E with a wrong digit are dropped even in mode 0, as the check is part of those
  // codes.
  const CheckCase cases[] = {
      {"Code 39 good, verify", BarKind::Code39, kVyrBarCode39, "ABC123", true, false, 1, "ABC123$"},
      {"Code 39 good, strip", BarKind::Code39, kVyrBarCode39, "ABC123", true, false, 2, "ABC123"},
      {"Code 39 bad, verify", BarKind::Code39, kVyrBarCode39, "ABC123", true, true, 1, nullptr},
      {"Code 39 bad, no check", BarKind::Code39, kVyrBarCode39, "ABC123", true, true, 0, "ABC123/"},
      {"ITF good, strip", BarKind::Interleaved2of5, kVyrBarInterleaved2of5, "1234567", true, false, 2, "1234567"},
      {"ITF bad, verify", BarKind::Interleaved2of5, kVyrBarInterleaved2of5, "1234567", true, true, 1, nullptr},
      {"EAN-13 good, strip", BarKind::Ean13, kVyrBarEan13, "400638133393", false, false, 2, "400638133393"},
      {"EAN-13 bad check", BarKind::Ean13, kVyrBarEan13, "400638133393", false, true, 0, nullptr},
      {"UPC-E bad check", BarKind::UpcE, kVyrBarUpcE, "0425261", false, true, 0, nullptr},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<scansim::SheetRect> truths;
    scansim::SheetImage sheet =
        SheetWith({{scansim::EncodeBars(c.kind, c.data, c.withCheck, 3.0, c.corrupt), 0.5, 0.5, 0}}, truths);
    BilevelPage page(sheet);
    std::vector<Found> found;
    ASSERT_EQ(Search(RecordOf(page), {{c.type, 0, c.mode}}, found), VYRBAR_OK);
    if (c.expected == nullptr) {
      EXPECT_TRUE(found.empty());
    } else {
      ASSERT_EQ(found.size(), 1u);
      EXPECT_EQ(found[0].text, c.expected);
    }
  }
}

TEST_F(VyrCodesLibrary, LeastLengthCountAndReadingOrder) {
  std::vector<scansim::SheetRect> truths;
  // Drawn in a different order from the one expected, and with SECOND furthest to the left, so
  // neither drawing order nor sorting by left edge would pass. The tops at 0.4, 1.5 and 2.5 inches
  // give the expected order.
  scansim::SheetImage sheet = SheetWith({{scansim::EncodeBars(BarKind::Code128, "THIRD"), 3.2, 2.5, 0},
                                         {scansim::EncodeBars(BarKind::Code128, "FIRST"), 3.2, 0.4, 0},
                                         {scansim::EncodeBars(BarKind::Code128, "SECOND"), 0.4, 1.5, 90}},
                                        truths);
  BilevelPage page(sheet);
  const VYRBARIMAGEINFO image = RecordOf(page);
  std::vector<Found> found;
  ASSERT_EQ(Search(image, {{kVyrBarCode128, 0, 0}}, found), VYRBAR_OK);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].text, "FIRST");
  EXPECT_EQ(found[1].text, "SECOND");
  EXPECT_EQ(found[2].text, "THIRD");
  // SECOND is the only lying code. A search that stopped after two upright hits would return FIRST
  // and THIRD, so the limit has to apply to the reading order of both orientations together.
  ASSERT_EQ(Search(image, {{kVyrBarCode128, 0, 0}}, found, kVyrBarBothWays, 2), VYRBAR_OK);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[1].text, "SECOND");
  // A count of 0 is a valid request that finds nothing, not an error.
  ASSERT_EQ(Search(image, {{kVyrBarCode128, 0, 0}}, found, kVyrBarBothWays, 0), VYRBAR_OK);
  EXPECT_TRUE(found.empty());
  // Six characters at least: FIRST and THIRD are too short.
  ASSERT_EQ(Search(image, {{kVyrBarCode128, 6, 0}}, found), VYRBAR_OK);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].text, "SECOND");
  // One orientation a pass: upright bars alone, then lying alone.
  ASSERT_EQ(Search(image, {{kVyrBarCode128, 0, 0}}, found, kVyrBarBarsUpright), VYRBAR_OK);
  EXPECT_EQ(found.size(), 2u);
  ASSERT_EQ(Search(image, {{kVyrBarCode128, 0, 0}}, found, kVyrBarBarsLying), VYRBAR_OK);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].text, "SECOND");
}

TEST_F(VyrCodesLibrary, AreasAreClippedAndAnEmptyOrInvertedOneFindsNothing) {
  std::vector<scansim::SheetRect> truths;
  scansim::SheetImage sheet = SheetWith({{scansim::EncodeBars(BarKind::Code39, "LEFT"), 0.3, 0.5, 0},
                                         {scansim::EncodeBars(BarKind::Code39, "RIGHT"), 3.3, 0.5, 0}},
                                        truths);
  BilevelPage page(sheet);
  const VYRBARIMAGEINFO image = RecordOf(page);
  struct AreaCase {
    const char* name;
    int32_t left, top, right, bottom;
    std::vector<std::string> texts;
  };
  // The sheet is 1800 x 1200, so 900 is its middle; LEFT starts at 90 and RIGHT at 990. Inverted
  // corners must not be swapped, because the swapped area would be the whole page and give both
  // codes. Each of these areas is accepted with VYRBAR_OK, whether or not anything is found.
  const AreaCase cases[] = {
      {"the right half, reaching past the page", 900, -500, 90000, 90000, {"RIGHT"}},
      {"the left half", -20, 0, 900, 1200, {"LEFT"}},
      {"inverted", 1800, 1200, 0, 0, {}},
      {"empty", 400, 400, 400, 900, {}},
      {"wholly outside", 5000, 5000, 6000, 6000, {}},
  };
  for (const AreaCase& c : cases) {
    SCOPED_TRACE(c.name);
    VYRBARDETECTINFO shape;
    shape.byFlags = kVyrBarAreaGiven;
    shape.lAreaLeft = c.left;
    shape.lAreaTop = c.top;
    shape.lAreaRight = c.right;
    shape.lAreaBottom = c.bottom;
    std::vector<Found> found;
    ASSERT_EQ(Search(image, {{kVyrBarCode39, 0, 0}}, found, kVyrBarBothWays, 10, &shape), VYRBAR_OK);
    // Whole lists are compared, so an extra code fails a case just as a missing one does.
    std::vector<std::string> texts;
    for (const Found& f : found) texts.push_back(f.text);
    EXPECT_EQ(texts, c.texts);
  }
  // Without the flag the area is not read: both codes.
  VYRBARDETECTINFO shape;
  // An area of one pixel, which would give no code at all if it were applied.
  shape.lAreaRight = 1;
  shape.lAreaBottom = 1;
  std::vector<Found> found;
  ASSERT_EQ(Search(image, {{kVyrBarCode39, 0, 0}}, found, kVyrBarBothWays, 10, &shape), VYRBAR_OK);
  EXPECT_EQ(found.size(), 2u);
}

TEST_F(VyrCodesLibrary, BlankPagesTextAndNoListFindWhatIsThere) {
  // An A4 page at 300 dpi.
  scansim::SheetImage blank = scansim::MakePlainSheet(2480, 3508, false, 300, scansim::Gray(255));
  BilevelPage blankPage(blank);
  std::vector<Found> found;
  ASSERT_EQ(Search(RecordOf(blankPage), {{kVyrBarCode39, 0, 0}, {kVyrBarCode128AnyAngle, 0, 0}}, found),
            VYRBAR_OK);
  EXPECT_TRUE(found.empty());
  // A text page with one EAN-8 and no type list: every type of one orientation.
  scansim::SheetImage text = scansim::MakePlainSheet(2480, 1800, false, 300, scansim::Gray(255));
  scansim::DrawTextPage(text, 42, 150, 9);
  const scansim::BarSymbol ean = scansim::EncodeBars(BarKind::Ean8, "5512345");
  // Clears the text beneath the code and around it. The code starts at 1600, 100 pixels or 25
  // modules inside the white patch, and its 67 modules of 4 pixels end near 1868, well before the
  // patch ends at 2200.
  scansim::FillRect(text, {1500, 1300, 700, 300}, scansim::Gray(255));
  scansim::DrawBars(text, ean, scansim::PlaceBars(ean, 1600, 1350, 4, 100, 0));
  BilevelPage textPage(text);
  ASSERT_EQ(Search(RecordOf(textPage), {}, found), VYRBAR_OK);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].type, kVyrBarEan8);
  EXPECT_EQ(found[0].text, ean.text);
}

TEST_F(VyrCodesLibrary, GrayPagesAreReadBlackBelowHalf) {
  std::vector<scansim::SheetRect> truths;
  scansim::SheetImage sheet = SheetWith({{scansim::EncodeBars(BarKind::Interleaved2of5, "4711"), 1, 1, 0}}, truths);
  VYRBARIMAGEINFO image;
  // The sheet's own samples are passed, one byte per pixel and without padding, so lSync equals
  // the width and no BilevelPage is needed.
  image.lpData = sheet.pixels.data();
  image.lWidth = static_cast<int32_t>(sheet.width);
  image.lHeight = static_cast<int32_t>(sheet.height);
  image.lSync = static_cast<int32_t>(sheet.width);
  image.ullDataSize = sheet.pixels.size();
  image.lBps = 8;
  image.lSpp = 1;
  image.lXResolution = image.lYResolution = 300;
  std::vector<Found> found;
  ASSERT_EQ(Search(image, {{kVyrBarInterleaved2of5, 0, 0}}, found), VYRBAR_OK);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].text, "4711");
}

// ------------------------------------------------------------ broken requests

TEST_F(VyrCodesLibrary, BrokenRequestsAreRefusedWithoutTouchingTheResult) {
  std::vector<scansim::SheetRect> truths;
  scansim::SheetImage sheet = SheetWith({{scansim::EncodeBars(BarKind::Code39, "X1"), 0.5, 0.5, 0}}, truths, 3, 2);
  BilevelPage page(sheet);
  VYRBARTYPEITEM item{kVyrBarCode39, 0, 0};
  // breakIt gets all three records, already valid, and spoils one thing, so the code returned can
  // be put down to that change alone.
  struct Broken {
    const char* what;
    uint32_t code;
    std::function<void(VYRBARDETECTINFO&, VYRBARIMAGEINFO&, VYRBARDETECTRESULT&)> breakIt;
  };
  // The cases for lSync, ullDataSize and lHeight move by a single step from the valid record, so
  // they test the limit itself and not just gross errors.
  const Broken cases[] = {
      {"request below its size", VYRBAR_E_RECORD_SIZE, [](auto& r, auto&, auto&) { r.cbSize = 64; }},
      {"result below its size", VYRBAR_E_RECORD_SIZE, [](auto&, auto&, auto& o) { o.cbSize = 8; }},
      {"no image", VYRBAR_E_NULL, [](auto& r, auto&, auto&) { r.lpImage = nullptr; }},
      {"image record of 120", VYRBAR_E_RECORD_SIZE, [](auto&, auto& i, auto&) { i.cbSize = 120; }},
      {"image without data", VYRBAR_E_NULL, [](auto&, auto& i, auto&) { i.lpData = nullptr; }},
      {"width 0", VYRBAR_E_GEOMETRY, [](auto&, auto& i, auto&) { i.lWidth = 0; }},
      {"height -3", VYRBAR_E_GEOMETRY, [](auto&, auto& i, auto&) { i.lHeight = -3; }},
      {"lines shorter than the pixels", VYRBAR_E_GEOMETRY, [](auto&, auto& i, auto&) { i.lSync -= 1; }},
      {"data one byte short", VYRBAR_E_GEOMETRY, [](auto&, auto& i, auto&) { i.ullDataSize -= 1; }},
      {"a line more than the data", VYRBAR_E_GEOMETRY, [](auto&, auto& i, auto&) { i.lHeight += 1; }},
      {"resolution 0", VYRBAR_E_GEOMETRY, [](auto&, auto& i, auto&) { i.lYResolution = 0; }},
      {"24-bit colour", VYRBAR_E_FORMAT, [](auto&, auto& i, auto&) { i.lBps = 8, i.lSpp = 3; }},
      {"16-bit gray", VYRBAR_E_FORMAT, [](auto&, auto& i, auto&) { i.lBps = 16; }},
      {"orientation 0", VYRBAR_E_PARAMETER, [](auto& r, auto&, auto&) { r.dwSearchOrientation = 0; }},
      {"orientation 4", VYRBAR_E_PARAMETER, [](auto& r, auto&, auto&) { r.dwSearchOrientation = 4; }},
      {"a type count without its list", VYRBAR_E_PARAMETER, [](auto& r, auto&, auto&) { r.lpTypes = nullptr; }},
      {"check-digit mode 3", VYRBAR_E_PARAMETER,
       [](auto& r, auto&, auto&) { const_cast<VYRBARTYPEITEM*>(r.lpTypes)->dwCheckDigit = 3; }},
  };
  for (const Broken& c : cases) {
    SCOPED_TRACE(c.what);
    // The check-digit case writes through the request into this shared item, so it is put back
    // before each case.
    item.dwCheckDigit = 0;
    VYRBARIMAGEINFO image = RecordOf(page);
    VYRBARDETECTINFO request;
    request.lpImage = &image;
    request.dwSearchCount = 4;
    request.dwTypeCount = 1;
    request.lpTypes = &item;
    VYRBARDETECTRESULT result;
    // An unlikely count, so that a library which cleared the result before refusing would be
    // noticed.
    result.dwCount = 77;
    c.breakIt(request, image, result);
    // Copied after breakIt, since one case changes the result's own cbSize.
    const VYRBARDETECTRESULT before = result;
    EXPECT_EQ(detect(&request, &result), c.code);
    EXPECT_EQ(std::memcmp(&before, &result, sizeof result), 0);
  }
  VYRBARDETECTRESULT result;
  EXPECT_EQ(detect(nullptr, &result), VYRBAR_E_NULL);
  VYRBARIMAGEINFO image = RecordOf(page);
  VYRBARDETECTINFO request;
  request.lpImage = &image;
  EXPECT_EQ(detect(&request, nullptr), VYRBAR_E_NULL);
  // A type of a richer library is not searched, and is no error.
  VYRBARTYPEITEM unknown{77, 0, 0};
  request.dwSearchCount = 1;
  request.dwTypeCount = 1;
  request.lpTypes = &unknown;
  ASSERT_EQ(detect(&request, &result), VYRBAR_OK);
  EXPECT_EQ(result.dwCount, 0u);
  // A search that found nothing still gives a result that can be released.
  EXPECT_EQ(release(&result), VYRBAR_OK);
}

TEST_F(VyrCodesLibrary, TheReleaseFreesOnlyWhatTheLibraryHandedOut) {
  std::vector<scansim::SheetRect> truths;
  scansim::SheetImage sheet = SheetWith({{scansim::EncodeBars(BarKind::Code39, "OWN"), 0.5, 0.5, 0}}, truths, 3, 2);
  BilevelPage page(sheet);
  const VYRBARIMAGEINFO image = RecordOf(page);
  VYRBARTYPEITEM item{kVyrBarCode39, 0, 0};
  VYRBARDETECTINFO request;
  request.lpImage = &image;
  request.dwSearchCount = 4;
  request.dwTypeCount = 1;
  request.lpTypes = &item;
  VYRBARDETECTRESULT result;
  ASSERT_EQ(detect(&request, &result), VYRBAR_OK);
  ASSERT_EQ(result.dwCount, 1u);
  // Keeps the list's address past the release, to stand for a caller who copied the record.
  const VYRBARDETECTRESULT stale = result;
  // A count the caller changed does not change what is freed.
  result.dwCount = 1000;
  EXPECT_EQ(release(&result), VYRBAR_OK);
  EXPECT_EQ(result.dwCount, 0u);
  EXPECT_EQ(result.lpItems, nullptr);
  // A stale copy and a caller's own list are left alone.
  VYRBARDETECTRESULT copy = stale;
  // The list is already freed here, so the library has to refuse the address without freeing it
  // again, and must leave the record as it was.
  EXPECT_EQ(release(&copy), VYRBAR_E_PARAMETER);
  EXPECT_EQ(std::memcmp(&copy, &stale, sizeof copy), 0);
  VYRBARDETECTITEM own[1];
  VYRBARDETECTRESULT foreign;
  foreign.dwCount = 1;
  // An array on the stack, which no heap could take back; a count of 1 makes the record look like
  // a real result.
  foreign.lpItems = own;
  EXPECT_EQ(release(&foreign), VYRBAR_E_PARAMETER);
  EXPECT_EQ(foreign.lpItems, own);
  VYRBARDETECTRESULT empty;
  // A record that never held a list is released without an error, so a caller may release
  // unconditionally.
  EXPECT_EQ(release(&empty), VYRBAR_OK);
  EXPECT_EQ(release(nullptr), VYRBAR_E_NULL);
  VYRBARDETECTRESULT small;
  small.cbSize = 12;
  EXPECT_EQ(release(&small), VYRBAR_E_RECORD_SIZE);
}

TEST_F(VyrCodesLibrary, ExportsExactlyItsThreeEntryPointsAndReadsBothWaysInOnePass) {
  std::set<std::string> names;
  ASSERT_TRUE(codectest::ListExports(detectortest::RuntimeLibrary("vyrcodes.dll"), names));
  EXPECT_EQ(names, (std::set<std::string>{"VyrBarDetectBarcodeA", "VyrBarReleaseInfoA", "VyrBarIsOnePassModule"}));
  // The answer is 0, although the searches above with kVyrBarBothWays return upright and lying
  // codes from a single call.
  EXPECT_EQ(library.Bind<PFN_VyrBarIsOnePassModule>("VyrBarIsOnePassModule")(), 0u);
}

}  // namespace
