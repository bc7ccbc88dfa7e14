// The patch-code reader of the image-processing library through its entry
// points: every patch at 200 and 300 dpi in each of the four orientations,
// on 1-bit pages of either flavour and on gray; the wrong reading
// direction, asked types, short bars, barcodes, text and blank paper; the
// search area of each orientation; areas clipped, empty and inverted;
// broken records refused with nothing written.
#include <gtest/gtest.h>

#include "imageops/libraries/DetectorLibrarySupport.h"

namespace {

using detectortest::FormedPage;
using detectortest::PageForm;
using pixtest::PixModule;

class VyrPixPatchCode : public ::testing::Test {
 protected:
  PixModule pix{pixtest::ShippedLibrary()};
  PFN_DetectPatchCode detect = pix.Bind<PFN_DetectPatchCode>("DetectPatchCode");
  PFN_GetPatchSearchArea searchArea = pix.Bind<PFN_GetPatchSearchArea>("GetPatchSearchArea");

  // The code read with the record's kind and types over the whole page
  // (or its own area), the call's code checked.
  uint32_t Read(const VYRPIXIMAGEINFO& image, uint32_t kind, uint32_t types = 0, const VYRPIXRECT* area = nullptr) {
    VYRPIXPATCHCODE record;
    record.dwKind = kind;
    record.dwTypes = types;
    record.rArea = area != nullptr ? *area : VYRPIXRECT{0, 0, image.lWidth, image.lHeight};
    record.dwResult = 99;
    EXPECT_EQ(detect(&image, &record), VYRPIX_OK);
    return record.dwResult;
  }
};

// The sheet's 1-bit form (set bit black unless `flavour` is 1) or its gray.
FormedPage Page(const scansim::SheetImage& sheet, bool bilevel, int32_t flavour = 0) {
  return FormedPage(sheet, !bilevel       ? PageForm::Gray
                           : flavour == 0 ? PageForm::BilevelSetBitBlack
                                          : PageForm::BilevelSetBitWhite);
}

scansim::SheetImage Paper(uint32_t dpi) {
  return scansim::MakePlainSheet(5 * dpi, 6 * dpi, false, dpi, scansim::Gray(245));
}

TEST_F(VyrPixPatchCode, ReadsEveryPatchAtEachResolutionInEachOrientation) {
  for (uint32_t dpi : {200u, 300u}) {
    for (int orientation = 0; orientation < 4; ++orientation) {
      for (int patch = 1; patch <= 6; ++patch) {
        SCOPED_TRACE(testing::Message() << "patch " << patch << " at " << dpi << " dpi, orientation " << orientation);
        scansim::SheetImage sheet = Paper(dpi);
        scansim::DrawPatch(sheet, patch, orientation);
        const auto kind = static_cast<uint32_t>(orientation);
        EXPECT_EQ(Read(Page(sheet, true).record, kind), static_cast<uint32_t>(patch));
        EXPECT_EQ(Read(Page(sheet, true, 1).record, kind), static_cast<uint32_t>(patch));
        if (dpi == 300 && patch % 2 == 0) {
          EXPECT_EQ(Read(Page(sheet, false).record, kind), static_cast<uint32_t>(patch));
        }
        // Within the leading part the library names.
        const FormedPage page = Page(sheet, true);
        VYRPIXPATCHCODE record;
        record.dwKind = kind;
        ASSERT_EQ(searchArea(&page.record, &record), VYRPIX_OK);
        EXPECT_EQ(Read(page.record, kind, 0, &record.rArea), static_cast<uint32_t>(patch));
      }
    }
  }
}

TEST_F(VyrPixPatchCode, ReadingDirectionTypesAndLengthDecide) {
  scansim::SheetImage sheet = Paper(300);
  scansim::DrawPatch(sheet, 1, 0);  // W W N N from the top
  const FormedPage page = Page(sheet, true);
  // From the bottom the bars come the other way round: N N W W.
  EXPECT_EQ(Read(page.record, kVyrPixPatchUp), 6u);
  // Along the rows a line runs inside one bar: nothing.
  EXPECT_EQ(Read(page.record, kVyrPixPatchRight), 0u);
  // Asked types alone.
  EXPECT_EQ(Read(page.record, kVyrPixPatchDown, 1u << 0), 1u);
  EXPECT_EQ(Read(page.record, kVyrPixPatchDown, 1u << 1 | 1u << 5), 0u);
  EXPECT_EQ(Read(page.record, kVyrPixPatchDown, 0x40), 1u);  // no patch bit: all
  // Bars 1.5 inches long are no patch code; 2.2 inches are.
  for (const auto& [inches, expected] : {std::pair{1.5, 0u}, std::pair{2.2, 1u}}) {
    SCOPED_TRACE(inches);
    scansim::SheetImage cut = sheet;
    const auto keep = static_cast<uint32_t>(inches * 300);
    const uint32_t start = (cut.width - 900) / 2;  // the bars' three inches, centred
    scansim::FillRect(cut, {0, 0, start + (900 - keep), cut.height}, scansim::Gray(245));
    EXPECT_EQ(Read(Page(cut, true).record, kVyrPixPatchDown), expected);
  }
}

TEST_F(VyrPixPatchCode, BarcodesTextAndBlankPaperAreNoPatch) {
  scansim::SheetImage code39 = Paper(300);
  const scansim::BarSymbol symbol = scansim::EncodeBars(scansim::BarKind::Code39, "PATCH 2", false, 3.0);
  scansim::DrawBars(code39, symbol, scansim::PlaceBars(symbol, 300, 200, 4, 300, 90));
  scansim::SheetImage text = Paper(300);
  scansim::DrawTextPage(text, 60, 100, 8);
  const scansim::SheetImage blank = Paper(300);
  for (const scansim::SheetImage* sheet : std::initializer_list<const scansim::SheetImage*>{&code39, &text, &blank}) {
    const FormedPage page = Page(*sheet, true);
    for (uint32_t kind = 0; kind < 4; ++kind) EXPECT_EQ(Read(page.record, kind), 0u) << kind;
  }
}

TEST_F(VyrPixPatchCode, AreasAreClippedAndEmptyOrInvertedOnesFindNothing) {
  scansim::SheetImage sheet = Paper(300);
  scansim::DrawPatch(sheet, 4, 1);  // upright bars from 0.4 inch off the left edge
  const FormedPage page = Page(sheet, true);
  struct AreaCase {
    const char* name;
    VYRPIXRECT area;
    uint32_t expected;
  };
  const AreaCase cases[] = {
      {"reaching past the page", {-300, -300, 9000, 9000}, 4},
      {"the left half", {0, 0, 750, 1800}, 4},
      {"the right half", {750, 0, 1500, 1800}, 0},
      {"inverted", {1500, 1800, 0, 0}, 0},
      {"empty", {0, 500, 750, 500}, 0},
  };
  for (const AreaCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Read(page.record, kVyrPixPatchRight, 0, &c.area), c.expected);
  }
}

TEST_F(VyrPixPatchCode, TheSearchAreaIsTheLeadingThreeAndThreeQuarterInches) {
  const FormedPage page = Page(Paper(300), true);  // 1500 x 1800
  const VYRPIXRECT expected[4] = {{0, 0, 1500, 1125}, {0, 0, 1125, 1800}, {0, 675, 1500, 1800}, {375, 0, 1500, 1800}};
  for (uint32_t kind = 0; kind < 4; ++kind) {
    SCOPED_TRACE(kind);
    VYRPIXPATCHCODE record;
    record.dwKind = kind;
    ASSERT_EQ(searchArea(&page.record, &record), VYRPIX_OK);
    EXPECT_EQ(std::memcmp(&record.rArea, &expected[kind], sizeof(VYRPIXRECT)), 0);
    EXPECT_EQ(record.dwResult, 0u);
  }
  // A page shorter than that: all of it.
  const FormedPage small = Page(scansim::MakePlainSheet(600, 900, false, 300, scansim::Gray(245)), true);
  VYRPIXPATCHCODE record;
  ASSERT_EQ(searchArea(&small.record, &record), VYRPIX_OK);
  EXPECT_EQ(record.rArea.bottom, 900);
}

TEST_F(VyrPixPatchCode, BrokenRecordsAreRefusedWithNothingWritten) {
  const FormedPage page = Page(scansim::MakePlainSheet(64, 32, false, 300, scansim::Gray(245)), true);
  struct Broken {
    const char* what;
    uint32_t code;
    void (*breakIt)(VYRPIXIMAGEINFO&, VYRPIXPATCHCODE&);
  };
  const Broken cases[] = {
      {"record of 32 bytes", VYRPIX_E_RECORD_SIZE, [](auto&, auto& r) { r.cbSize = 32; }},
      {"kind 4", VYRPIX_E_PARAMETER, [](auto&, auto& r) { r.dwKind = 4; }},
      {"slice 300", VYRPIX_E_PARAMETER, [](auto&, auto& r) { r.dwSlice = 300; }},
      {"resolution 0", VYRPIX_E_PARAMETER, [](auto& i, auto&) { i.lYResolution = 0; }},
      {"no data", VYRPIX_E_NULL, [](auto& i, auto&) { i.lpData = nullptr; }},
      {"data one byte short", VYRPIX_E_GEOMETRY, [](auto& i, auto&) { i.ullDataSize -= 1; }},
      {"lines shorter than their pixels", VYRPIX_E_GEOMETRY, [](auto& i, auto&) { i.lWidth = 65; }},
      {"16-bit gray", VYRPIX_E_FORMAT, [](auto& i, auto&) { i.lBps = 16; }},
  };
  for (const Broken& c : cases) {
    SCOPED_TRACE(c.what);
    VYRPIXIMAGEINFO image = page.record;
    VYRPIXPATCHCODE record;
    record.rArea = {1, 2, 3, 4};
    record.dwResult = 99;
    c.breakIt(image, record);
    const VYRPIXPATCHCODE before = record;
    EXPECT_EQ(detect(&image, &record), c.code);
    EXPECT_EQ(searchArea(&image, &record), c.code);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
  }
  EXPECT_EQ(detect(&page.record, nullptr), uint32_t{VYRPIX_E_NULL});
  EXPECT_EQ(searchArea(&page.record, nullptr), uint32_t{VYRPIX_E_NULL});
}

}  // namespace
