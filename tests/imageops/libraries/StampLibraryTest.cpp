// The imprinter's stamp through its entry point: text stamped in each of
// the four directions read back by the text reader, every raster
// operation checked pixel by pixel against the font's own layout, the
// clipping at the destination and the page, bitmaps scaled to the page's
// resolution, the font sizes, refusals that draw nothing, and the export.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "imageops/codecs/ExportTable.h"
#include "imageops/libraries/DetectorLibrarySupport.h"
#include "runtime/support/BitmapFont.h"
#include "runtime/vyrstamp/VyrStampApi.h"
#include "runtime/vyrtextread/VyrTextReadApi.h"
#include "tools/scansim/CodeSheets.h"

namespace {

// Mid gray, neither the 0 of ink nor the 255 of painted paper, so a gray pixel that still holds it
// was not painted.
constexpr uint8_t kUntouched = 128;

// A page of exactly its bytes (a write past them trips the sanitizer).
struct Page {
  std::vector<uint8_t> bytes;
  // The record points into bytes, so a copied Page would still describe the first one's buffer;
  // the tests make a new one instead.
  VYRSTAMPIMAGEINFO record;
  Page(uint32_t width, uint32_t height, uint32_t bits, uint32_t dpi = 300, uint8_t fill = kUntouched) {
    const uint32_t channels = bits == 24 ? 3 : 1;
    // Lines are packed with no padding after the last byte: 130 pixels take 17 bytes at 1 bit and
    // 130 at 8 bits.
    const uint32_t stride = bits == 1 ? (width + 7) / 8 : width * channels;
    bytes.assign(uint64_t{stride} * height, fill);
    record.lpData = bytes.data();
    record.lWidth = static_cast<int32_t>(width);
    record.lHeight = static_cast<int32_t>(height);
    record.lSync = static_cast<int32_t>(stride);
    record.ullDataSize = bytes.size();
    record.lBps = bits == 1 ? 1 : 8;
    record.lSpp = static_cast<int32_t>(channels);
    record.lXResolution = record.lYResolution = static_cast<int32_t>(dpi);
    record.lPixelFlavor = 0;  // a set bit black
  }
  // On a 24-bit page this is the first of the pixel's three samples.
  uint8_t Gray(uint32_t x, uint32_t y) const { return bytes[uint64_t{y} * record.lSync + x * record.lSpp]; }
  // The leftmost pixel sits in the highest bit: x = 10 is in byte 1, shifted down by 5.
  bool Bit(uint32_t x, uint32_t y) const { return (bytes[uint64_t{y} * record.lSync + x / 8] >> (7 - x % 8)) & 1; }
};

// One complete call with the records it points to. They refer to each other by address (text to
// font, call to destination and items), so a Stamp has to stay where it was built, and its page
// has to outlive it. Tests change the members after construction and the call sees the change.
struct Stamp {
  VYRSTAMPFONT font;
  VYRSTAMPTEXT text;
  VYRSTAMPBITMAP bitmap;
  std::vector<VYRSTAMPITEM> items;
  VYRSTAMPDESTINATION destination;
  VYRSTAMPCALL call;

  Stamp(const Page& page, const char* string, int32_t x, int32_t y, uint32_t angleA = 0, uint32_t angleB = 0) {
    font.dwSize = font.dwSize2 = 12;
    font.dwUnitsPerInch = 72;  // cells of 50 pixels at 300 dpi
    font.dwAngleA = angleA;
    font.dwAngleB = angleB;
    text.lpszText = string;
    text.lX = x;
    text.lY = y;
    text.lpFont = &font;
    // The rectangle reaches to the page's right and bottom edges; the other fields keep the
    // record's initial values unless a test sets them.
    destination.lRight = page.record.lWidth;
    destination.lBottom = page.record.lHeight;
    // A null string leaves the list empty, for a stamp that carries a bitmap alone.
    if (string != nullptr) AddItem(kVyrStampText, &text, kVyrStampCopy);
    call.lpImage = &page.record;
    call.lpDestination = &destination;
  }
  void AddItem(uint32_t kind, const void* data, uint32_t rop) {
    VYRSTAMPITEM item;
    item.dwKind = kind;
    item.lpData = data;
    item.dwRop = rop;
    // Bitmaps go in front of what is there and texts behind it, so a bitmap added after the
    // constructor's text still lies under that text. Two bitmaps would end up in the reverse of
    // the order they were added.
    items.insert(kind == kVyrStampBitmap ? items.begin() : items.end(), item);
    // Both fields are set again after the insert, because a growing vector may move its items and
    // leave the old pointer dangling.
    call.dwItems = static_cast<uint32_t>(items.size());
    call.lpItems = items.data();
  }
};

// The font's own ink of a text laid upright with its top left at (x, y).
std::vector<uint8_t> ExpectedInk(const char* text, uint32_t cell, int32_t x, int32_t y, uint32_t width, uint32_t height) {
  // One byte a pixel, 1 for ink, in lines of the page's width, whatever the depth of the page it
  // is compared with.
  std::vector<uint8_t> ink(uint64_t{width} * height, 0);
  // A span is a run of ink on one row, its right end exclusive.
  for (const vyrrt::InkSpan& span : vyrrt::LayOutText(vyrrt::FontFace::Text, text, cell)) {
    for (int32_t column = span.left; column < span.right; ++column) {
      // Signed 64-bit positions keep a column left of the page negative, so the test below drops
      // it instead of letting it wrap to a large index.
      const int64_t px = x + column, py = y + span.y;
      if (px >= 0 && py >= 0 && px < width && py < height) ink[py * width + px] = 1;
    }
  }
  return ink;
}

// Binds the entry point and reads pages back. The test framework builds a new fixture for each
// test, so the libraries are opened through new members each time.
class StampLibrary : public ::testing::Test {
 protected:
  pixtest::PixModule library{detectortest::RuntimeLibrary("vyrstamp.dll")};
  // Has to stay below library: members are initialised in the order of their declaration, and this
  // one is looked up in that module.
  PFN_ComposeTextAndBitmap compose = library.Bind<PFN_ComposeTextAndBitmap>("ComposeTextAndBitmap");
  pixtest::PixModule reader{detectortest::RuntimeLibrary("vyrtextread.dll")};

  // The text the reader finds on a gray page turned clockwise by `turns`.
  std::string ReadBack(const Page& page, int turns) const {
    scansim::SheetImage sheet;
    sheet.width = static_cast<uint32_t>(page.record.lWidth);
    sheet.height = static_cast<uint32_t>(page.record.lHeight);
    sheet.resolution = 300;
    // A gray page has no padding between its lines, so its bytes are already the sheet's width
    // times height pixels.
    sheet.pixels = page.bytes;
    // The reader takes 1-bit lines, so the turned sheet is reduced first. This object lives until
    // after the close below, which keeps the pointer given to the reader valid as long as the
    // handle is open.
    const detectortest::BilevelPage bits(scansim::TurnSheet(sheet, turns));
    const auto create = reader.Bind<PFN_VyrCreateOCRHandle>("VyrCreateOCRHandle");
    const auto result = reader.Bind<PFN_VyrGetOcrResult>("VyrGetOcrResult");
    const auto close = reader.Bind<PFN_VyrCloseOCRHandle>("VyrCloseOCRHandle");
    const VYROCRHANDLE handle = create(bits.bits.data(), static_cast<int32_t>(bits.width),
                                       static_cast<int32_t>(bits.height), static_cast<int32_t>(bits.stride), 300);
    VYROCRANSWER answer;
    std::string text;
    // The text is copied by its length before the handle is closed. A failed reading leaves it
    // empty, which the caller then sees as a mismatch.
    if (result(handle, 0, &answer, 0) == 0) text.assign(answer.lpszString, answer.wLength);
    close(handle);
    return text;
  }
};

TEST_F(StampLibrary, TextStampedInEachDirectionReadsBack) {
  // The four directions of the imprinter (angles A, B) and the quarter
  // turns that bring each upright again.
  struct Case {
    uint32_t a, b;
    // Clockwise quarter turns that complete the circle: 90 degrees and 3 turns make 360, as do 180
    // and 2, and 270 and 1.
    int turnBack;
  } const cases[] = {{0, 0, 0}, {90, 90, 3}, {180, 180, 2}, {270, 270, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "A " << c.a << " B " << c.b);
    Page page(600, 600, 8, 300, 255);
    Stamp stamp(page, "ABC 123", 100, 120, c.a, c.b);
    ASSERT_EQ(compose(&stamp.call), VYRSTAMP_OK);
    EXPECT_EQ(ReadBack(page, c.turnBack), "ABC 123");
    // The text's box starts at the item's position: ink on its first row or column.
    uint32_t firstX = UINT32_MAX, firstY = UINT32_MAX;
    // Looks for the smallest column and the smallest row with ink separately; they need not belong
    // to the same pixel.
    for (uint32_t y = 0; y < 600; ++y) {
      for (uint32_t x = 0; x < 600; ++x) {
        if (page.Gray(x, y) == 0) firstX = std::min(firstX, x), firstY = std::min(firstY, y);
      }
    }
    // The position is the top left of the box in all four directions. A glyph does not fill its
    // cell, so the first ink may lie up to 15 of the cell's 50 pixels further in, but ink before
    // 100 or 120 would mean the box was turned about another corner.
    EXPECT_GE(firstX, 100u);
    EXPECT_LE(firstX, 115u);
    EXPECT_GE(firstY, 120u);
    EXPECT_LE(firstY, 135u);
  }
}

TEST_F(StampLibrary, EveryOperationPaintsTheFontsInkPixelByPixel) {
  // A page operation, the depth of the page and its pixel flavour. In flavour 0 a set bit is
  // black, in flavour 1 a set bit is white; gray and colour pages use 0 for black here.
  struct Case {
    uint32_t rop;
    uint32_t bits;
    int32_t flavour;
  } const cases[] = {{kVyrStampCopy, 8, 1},         {kVyrStampInvertedCopy, 8, 1}, {kVyrStampOr, 8, 1},
                     {kVyrStampCopy, 24, 1},        {kVyrStampOr, 1, 0},           {kVyrStampOr, 1, 1},
                     {kVyrStampInvertedCopy, 1, 0}, {kVyrStampCopy, 1, 1}};
  // Fields in order: size, a second field left 0, the operation (filled in per case), then left,
  // top, right and bottom. The text's cells cover rows 20 to 69, so the top edge at 30 cuts their
  // first ten rows, while the left edge at 40 leaves ten columns of the rectangle without text.
  const VYRSTAMPDESTINATION rect{28, 0, 0, 40, 30, 330, 90};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.rop << std::dec << " bits " << c.bits << " flavour " << c.flavour);
    // The 1-bit pages start as a mix of set and clear bits, so a pixel that was wrongly set and
    // one that was wrongly cleared both show.
    Page page(400, 120, c.bits, 300, c.bits == 1 ? 0x5A : kUntouched);
    page.record.lPixelFlavor = c.flavour;
    const std::vector<uint8_t> before = page.bytes;
    Stamp stamp(page, "HIX", 50, 20);
    stamp.destination = rect;
    stamp.destination.dwRop = c.rop;
    ASSERT_EQ(compose(&stamp.call), VYRSTAMP_OK);
    const std::vector<uint8_t> ink = ExpectedInk("HIX", 50, 50, 20, 400, 120);
    // Only its bytes matter: it lends the bit accessor to the page as it was before the stamp.
    Page original(400, 120, c.bits);
    original.bytes = before;
    for (uint32_t y = 0; y < 120; ++y) {
      for (uint32_t x = 0; x < 400; ++x) {
        const bool inside = x >= 40 && x < 330 && y >= 30 && y < 90;
        const bool inked = ink[y * 400 + x] != 0;
        bool black = inked;
        if (c.rop == kVyrStampInvertedCopy) black = !inked;
        // The copies paint the whole rectangle, ink and ground alike, while OR paints the ink
        // alone and leaves the ground as it was. Nothing outside the rectangle changes under any
        // of the three.
        const bool painted = inside && (c.rop != kVyrStampOr || inked);
        if (c.bits == 1) {
          // A black pixel is a set bit in flavour 0 and a clear one in flavour 1, which the
          // comparison covers in both directions.
          const bool expected = painted ? black == (c.flavour == 0) : original.Bit(x, y);
          ASSERT_EQ(page.Bit(x, y), expected) << x << "," << y;
        } else {
          const uint8_t expected = painted ? (black ? 0 : 255) : kUntouched;
          for (uint32_t s = 0; s < (c.bits == 24 ? 3u : 1u); ++s) {
            // The assertion ends the test at the first wrong sample; otherwise a bad stamp could
            // report 48,000 pixels.
            ASSERT_EQ(page.bytes[y * page.record.lSync + x * page.record.lSpp + s], expected) << x << "," << y;
          }
        }
      }
    }
  }
}

// Two operations work at two levels here: the text item is copied over the bitmap, which clears
// its box to paper, and the result then goes to the page with OR, which leaves that paper at the
// page's own gray.
TEST_F(StampLibrary, TextCopiedOverABitmapClearsItsOwnBoxOnly) {
  Page page(300, 200, 8);
  std::vector<uint8_t> solid(25 * 100, 0xFF);  // 200 x 100 at 300 dpi, all ink
  VYRSTAMPIMAGEINFO bitmap;
  bitmap.lpData = solid.data();
  bitmap.lWidth = 200;
  bitmap.lHeight = 100;
  bitmap.ullDataSize = solid.size();
  bitmap.lBps = bitmap.lSpp = 1;
  bitmap.lXResolution = bitmap.lYResolution = 300;
  Stamp stamp(page, "I", 60, 40);
  stamp.destination.dwRop = kVyrStampOr;
  stamp.bitmap.lpBitmap = &bitmap;
  stamp.bitmap.lX = 20;
  stamp.bitmap.lY = 20;
  // Added after the text but placed before it by AddItem, so the text is laid over the bitmap and
  // not the other way round.
  stamp.AddItem(kVyrStampBitmap, &stamp.bitmap, kVyrStampOr);
  ASSERT_EQ(compose(&stamp.call), VYRSTAMP_OK);
  const std::vector<uint8_t> ink = ExpectedInk("I", 50, 60, 40, 300, 200);
  const uint32_t cellWidth = vyrrt::CellWidth(50);
  for (uint32_t y = 0; y < 200; ++y) {
    for (uint32_t x = 0; x < 300; ++x) {
      const bool inTextBox = x >= 60 && x < 60 + cellWidth && y >= 40 && y < 90;
      const bool inBitmap = x >= 20 && x < 220 && y >= 20 && y < 120;
      // Within the text's box only the glyph's ink counts, even where the bitmap was solid; the
      // box is one cell wide and covers rows 40 to 89.
      const bool black = inTextBox ? ink[y * 300 + x] != 0 : inBitmap;
      ASSERT_EQ(page.Gray(x, y), black ? 0 : kUntouched) << x << "," << y;
    }
  }
}

TEST_F(StampLibrary, ABitmapLandsScaledToThePagesResolution) {
  // 200 x 100 at 200 dpi, squares of 10 pixels; on a 300 dpi page, 15.
  std::vector<uint8_t> checker(25 * 100, 0);
  for (uint32_t y = 0; y < 100; ++y) {
    for (uint32_t x = 0; x < 200; ++x) {
      // A set bit is ink, so the square at the top left corner is black.
      if ((x / 10 + y / 10) % 2 == 0) checker[y * 25 + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  VYRSTAMPIMAGEINFO bitmap;
  bitmap.lpData = checker.data();
  bitmap.lWidth = 200;
  bitmap.lHeight = 100;
  bitmap.ullDataSize = checker.size();
  bitmap.lBps = bitmap.lSpp = 1;
  bitmap.lXResolution = bitmap.lYResolution = 200;
  Page page(400, 200, 8);
  Stamp stamp(page, nullptr, 0, 0);
  stamp.bitmap.lpBitmap = &bitmap;
  // The position is in page pixels and is not scaled; only the size is, by 300 / 200. The bitmap's
  // 200 x 100 become 300 x 150, covering columns 10 to 309 and rows 5 to 154.
  stamp.bitmap.lX = 10;
  stamp.bitmap.lY = 5;
  stamp.AddItem(kVyrStampBitmap, &stamp.bitmap, kVyrStampOr);
  stamp.destination.dwRop = kVyrStampOr;
  ASSERT_EQ(compose(&stamp.call), VYRSTAMP_OK);
  for (uint32_t y = 0; y < 200; ++y) {
    for (uint32_t x = 0; x < 400; ++x) {
      const bool inside = x >= 10 && x < 310 && y >= 5 && y < 155;
      // The check of inside has to come first: left of 10 or above 5 the unsigned subtraction
      // would wrap.
      const bool black = inside && ((x - 10) / 15 + (y - 5) / 15) % 2 == 0;
      ASSERT_EQ(page.Gray(x, y), black ? 0 : kUntouched) << x << "," << y;
    }
  }
}

TEST_F(StampLibrary, ClippedAtTheRectangleAndThePage) {
  // Text running off the right and the bottom edge of a page of exact size.
  Page page(130, 70, 1);
  // The cells cover rows 30 to 79 and the page ends after row 69, so the lower part of the text
  // has no pixels to go to.
  Stamp stamp(page, "WWWW", 40, 30);
  stamp.destination.dwRop = kVyrStampOr;
  // The rectangle reaches far beyond the page, so the page's own edges have to do the clipping.
  stamp.destination.lRight = 100000;
  stamp.destination.lBottom = 100000;
  ASSERT_EQ(compose(&stamp.call), VYRSTAMP_OK);
  const std::vector<uint8_t> ink = ExpectedInk("WWWW", 50, 40, 30, 130, 70);
  Page original(130, 70, 1);
  for (uint32_t y = 0; y < 70; ++y) {
    // With OR a bit ends up set if the text inks it or if it was set before.
    for (uint32_t x = 0; x < 130; ++x) ASSERT_EQ(page.Bit(x, y), ink[y * 130 + x] != 0 || original.Bit(x, y));
  }
  // A rectangle off the page: nothing drawn.
  Page untouched(130, 70, 8);
  Stamp off(untouched, "WWWW", 0, 0);
  // The rectangle starts at column 200 and the page is 130 wide. The empty overlap counts as
  // success, not as a bad destination.
  off.destination = VYRSTAMPDESTINATION{28, 0, kVyrStampCopy, 200, 0, 300, 70};
  EXPECT_EQ(compose(&off.call), VYRSTAMP_OK);
  EXPECT_EQ(untouched.bytes, std::vector<uint8_t>(130 * 70, kUntouched));
}

TEST_F(StampLibrary, SmallEnlargedAndLargeFontsHaveTheirSizes) {
  // "H" inks rows 0-8 of the twelve and columns 0-4 of the six: at cells
  // of 50, 33 (small) and 62 (enlarged) pixels, 38 x 20, 25 x 14 and 47 x
  // 25 pixels; large adds a pixel to each run.
  struct Case {
    uint32_t flags;
    uint32_t rows;
    uint32_t columns;
  } const cases[] = {
      {kVyrStampFontBase, 38, 20},
      {kVyrStampFontBase | kVyrStampFontSmall, 25, 14},
      {kVyrStampFontBase | kVyrStampFontEnlarged, 47, 25},
      {kVyrStampFontBase | kVyrStampFontLarge, 38, 21},
  };
  for (const Case& c : cases) {
    Page page(200, 200, 8);
    Stamp stamp(page, "H", 10, 10);
    stamp.font.dwFlags = c.flags;
    stamp.destination.dwRop = kVyrStampOr;
    ASSERT_EQ(compose(&stamp.call), VYRSTAMP_OK);
    // The box of the ink grows from inverted limits. If nothing were drawn, 0 - UINT32_MAX + 1
    // would wrap to 2, which matches none of the sizes.
    uint32_t top = UINT32_MAX, bottom = 0, left = UINT32_MAX, right = 0;
    for (uint32_t y = 0; y < 200; ++y) {
      for (uint32_t x = 0; x < 200; ++x) {
        if (page.Gray(x, y) != 0) continue;
        top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x), right = std::max(right, x);
      }
    }
    EXPECT_EQ(bottom - top + 1, c.rows) << std::hex << c.flags;
    EXPECT_EQ(right - left + 1, c.columns) << std::hex << c.flags;
  }
}

TEST_F(StampLibrary, BrokenCallsDrawNothing) {
  // 200 x 10 pixels at 1 bit take exactly 250 bytes, so the case that declares 249 is one byte
  // short.
  std::vector<uint8_t> bits(25 * 10, 0xFF);
  struct Case {
    const char* what;
    uint32_t code;
    // Spoils one thing in a call that is otherwise valid. In the item cases items.back() is the
    // text, because AddItem puts the bitmap first; an unchanged page therefore also shows that the
    // good bitmap was not drawn before the bad text was refused.
    void (*spoil)(Stamp&, Page&, VYRSTAMPIMAGEINFO&);
  } const cases[] = {
      {"call size", VYRSTAMP_E_CALL, [](Stamp& s, Page&, VYRSTAMPIMAGEINFO&) { s.call.cbSize = 39; }},
      {"no image", VYRSTAMP_E_IMAGE, [](Stamp& s, Page&, VYRSTAMPIMAGEINFO&) { s.call.lpImage = nullptr; }},
      {"resolution 0", VYRSTAMP_E_IMAGE, [](Stamp&, Page& p, VYRSTAMPIMAGEINFO&) { p.record.lXResolution = 0; }},
      {"short data", VYRSTAMP_E_IMAGE, [](Stamp&, Page& p, VYRSTAMPIMAGEINFO&) { p.record.ullDataSize -= 1; }},
      {"no destination", VYRSTAMP_E_DESTINATION,
       [](Stamp& s, Page&, VYRSTAMPIMAGEINFO&) { s.call.lpDestination = nullptr; }},
      {"unknown page operation", VYRSTAMP_E_DESTINATION,
       [](Stamp& s, Page&, VYRSTAMPIMAGEINFO&) { s.destination.dwRop = 0x00660046; }},
      {"no items", VYRSTAMP_E_NO_ITEMS, [](Stamp& s, Page&, VYRSTAMPIMAGEINFO&) { s.call.dwItems = 0; }},
      {"null items", VYRSTAMP_E_ITEM, [](Stamp& s, Page&, VYRSTAMPIMAGEINFO&) { s.call.lpItems = nullptr; }},
      {"item kind", VYRSTAMP_E_ITEM, [](Stamp& s, Page&, VYRSTAMPIMAGEINFO&) { s.items.back().dwKind = 3; }},
      {"item operation", VYRSTAMP_E_ITEM, [](Stamp& s, Page&, VYRSTAMPIMAGEINFO&) { s.items.back().dwRop = 1; }},
      {"units per inch 0", VYRSTAMP_E_ITEM, [](Stamp& s, Page&, VYRSTAMPIMAGEINFO&) { s.font.dwUnitsPerInch = 0; }},
      {"no text", VYRSTAMP_E_ITEM, [](Stamp& s, Page&, VYRSTAMPIMAGEINFO&) { s.text.lpszText = nullptr; }},
      {"bitmap resolution 0", VYRSTAMP_E_ITEM, [](Stamp&, Page&, VYRSTAMPIMAGEINFO& b) { b.lYResolution = 0; }},
      {"bitmap data short", VYRSTAMP_E_ITEM, [](Stamp&, Page&, VYRSTAMPIMAGEINFO& b) { b.ullDataSize = 249; }},
      {"bitmap depth", VYRSTAMP_E_ITEM, [](Stamp&, Page&, VYRSTAMPIMAGEINFO& b) { b.lBps = 8; }},
  };
  for (const Case& c : cases) {
    // Page, bitmap and stamp are built anew for each case, so one case's damage does not reach the
    // next.
    Page page(300, 100, 8);
    VYRSTAMPIMAGEINFO bitmap;
    bitmap.lpData = bits.data();
    bitmap.lWidth = 200;
    bitmap.lHeight = 10;
    bitmap.ullDataSize = bits.size();
    bitmap.lBps = bitmap.lSpp = 1;
    bitmap.lXResolution = bitmap.lYResolution = 300;
    Stamp stamp(page, "AB", 10, 10);
    stamp.bitmap.lpBitmap = &bitmap;
    stamp.AddItem(kVyrStampBitmap, &stamp.bitmap, kVyrStampOr);
    // Runs last, when the records are linked; the call sees the change through its pointers.
    c.spoil(stamp, page, bitmap);
    EXPECT_EQ(compose(&stamp.call), c.code) << c.what;
    EXPECT_EQ(page.bytes, std::vector<uint8_t>(300 * 100, kUntouched)) << c.what;
  }
  EXPECT_EQ(compose(nullptr), VYRSTAMP_E_CALL);
  // A text without its NUL is read to the limit and no further.
  Page page(300, 100, 8);
  // Holds exactly the limit's number of characters, so reading one more would leave the buffer.
  std::vector<char> unterminated(kVyrStampTextLimit, 'I');
  Stamp stamp(page, unterminated.data(), 0, 0);
  stamp.font.dwUnitsPerInch = 720;  // 5-pixel cells
  EXPECT_EQ(compose(&stamp.call), VYRSTAMP_OK);
}

TEST_F(StampLibrary, ExportsExactlyItsEntryPoint) {
  std::set<std::string> names;
  ASSERT_TRUE(codectest::ListExports(detectortest::RuntimeLibrary("vyrstamp.dll"), names));
  // Comparing whole sets fails on an extra export as well as on a missing one.
  EXPECT_EQ(names, (std::set<std::string>{"ComposeTextAndBitmap"}));
}

}  // namespace
