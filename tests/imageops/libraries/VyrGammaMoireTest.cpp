// The tone tables (CVyrGamma) and the moire-reducing resolution change
// (CVyrReduceMoire): what the library's curves do to a page, channel by
// channel, what the wrappers answer when the library refuses, the record
// and call order of the moire conversion, that no state of the library
// outlives its converter, and that a halftone screen comes out smoother
// than from a box reduction.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/LogCapture.h"
#include "imageops/algorithms/VyrResCon.h"
#include "imageops/libraries/PixTestSupport.h"
#include "imageops/libraries/VyrGamma.h"
#include "imageops/libraries/VyrReduceMoire.h"
#include "tools/scansim/SampleSheets.h"

namespace {

using namespace pixtest;

// A gray page whose every line runs through the 256 levels.
void LoadRamp(CVyrImageRasterAndInformation& page, uint32_t lines = 4) {
  // Column x holds the value x, so after a gray curve has been applied SampleAt(page, x, y) reads
  // the curve's entry x directly.
  scansim::SheetImage sheet = scansim::MakePlainSheet(256, lines, false, 300, scansim::Gray(0));
  for (uint32_t y = 0; y < lines; ++y) {
    for (uint32_t x = 0; x < 256; ++x) sheet.pixels[y * 256 + x] = static_cast<uint8_t>(x);
  }
  LoadImage(page, sheet);
}

// ------------------------------------------------------------ tone tables

TEST(Gamma, LevelFourWithoutBrightnessLeavesThePage) {
  CVyrImageRasterAndInformation page;
  LoadImage(page, scansim::MakeSheet(scansim::SheetKind::Photo, 30, 20, 200, true));
  const std::vector<uint8_t> before = Bytes(page);
  CVyrGamma gamma;
  ASSERT_TRUE(gamma.Init());
  // Brightness 0 adds nothing and the identity level has the factor 1, so each entry maps to
  // itself and the page must come back byte for byte.
  ASSERT_TRUE(gamma.CreateGammaTable(24, kVyrPixGammaKindColor, 0, kVyrPixGammaLevelIdentity));
  EXPECT_TRUE(gamma.IsTablesMade());
  ASSERT_TRUE(gamma.ApplyInPlace(page));
  EXPECT_EQ(Bytes(page), before);
}

TEST(Gamma, BrightnessLiftsTheCurveAndTheLevelTurnsIt) {
  struct Case {
    int32_t brightness, level;
    uint8_t at0, at100, at128, at160, at255;
  };
  // y = clamp(128 + 2^((level - 4) / 2) (x - 128) + brightness).
  const Case cases[] = {{20, 4, 20, 120, 148, 180, 255},
                        {-30, 4, 0, 70, 98, 130, 225},
                        {0, 7, 0, 49, 128, 219, 255},
                        {0, 1, 83, 118, 128, 139, 173}};
  for (const Case& c : cases) {
    CVyrImageRasterAndInformation page;
    LoadRamp(page);
    CVyrGamma gamma;
    ASSERT_TRUE(gamma.Init());
    ASSERT_TRUE(gamma.CreateGammaTable(8, kVyrPixGammaKindGray, c.brightness, c.level));
    ASSERT_TRUE(gamma.ApplyInPlace(page));
    const std::string which = "brightness " + std::to_string(c.brightness) + " level " + std::to_string(c.level);
    for (uint32_t y = 0; y < 4; ++y) {
      EXPECT_EQ(SampleAt(page, 0, y), c.at0) << which;
      EXPECT_EQ(SampleAt(page, 100, y), c.at100) << which;
      EXPECT_EQ(SampleAt(page, 128, y), c.at128) << which;
      EXPECT_EQ(SampleAt(page, 160, y), c.at160) << which;
      EXPECT_EQ(SampleAt(page, 255, y), c.at255) << which;
    }
    // Neither clamping nor rounding may make the curve fall: a lighter input never comes out
    // darker than its left neighbour. Equal neighbours are fine, as in the clamped ends.
    for (uint32_t x = 1; x < 256; ++x) ASSERT_GE(SampleAt(page, x, 0), SampleAt(page, x - 1, 0)) << which << " at " << x;
  }
}

TEST(Gamma, ThreeTablesMapAColourPageChannelByChannelAndLeaveThePadding) {
  CVyrImageRasterAndInformation page;
  VYRIMAGEINFO info;
  info.lWidth = 30;
  info.lHeight = 6;
  info.lSync = 96;  // 90 bytes of pixels and 6 of padding
  info.lBps = 8;
  info.lSpp = 3;
  info.lXResolution = info.lYResolution = 300;
  ASSERT_TRUE(page.CreateImageEx(&info));
  for (uint32_t y = 0; y < 6; ++y) {
    uint8_t* line = page.GetPtr() + y * 96;
    // The largest value is 89 * 2 + 5 = 183, so nothing wraps within a byte. The three samples of
    // a pixel differ, which helps to expose a table applied to the wrong channel.
    for (uint32_t i = 0; i < 90; ++i) line[i] = static_cast<uint8_t>(i * 2 + y);
    // Each of the three tables would change 0x5A (90), to 165, 45 or 99, so a lookup that runs on
    // into the padding shows up whichever table it uses.
    std::fill(line + 90, line + 96, uint8_t{0x5A});
  }
  const std::vector<uint8_t> before = Bytes(page);
  uint8_t invert[256], half[256], plus[256];
  for (uint32_t i = 0; i < 256; ++i) {
    invert[i] = static_cast<uint8_t>(255 - i);
    half[i] = static_cast<uint8_t>(i / 2);
    plus[i] = static_cast<uint8_t>(std::min(255u, i + 9));
  }
  CVyrGamma gamma;
  ASSERT_TRUE(gamma.Init());
  ASSERT_TRUE(gamma.InitTable(24));
  // On 24 bits the numbers 1, 2 and 3 select the tables for the first, second and third sample of
  // a pixel. Number 0 is the one that the 8-bit tests use for gray.
  ASSERT_TRUE(gamma.SetGammaTable(1, invert));
  ASSERT_TRUE(gamma.SetGammaTable(2, half));
  ASSERT_TRUE(gamma.SetGammaTable(3, plus));
  ASSERT_TRUE(gamma.ApplyInPlace(page));
  for (uint32_t y = 0; y < 6; ++y) {
    for (uint32_t x = 0; x < 30; ++x) {
      const size_t at = y * 96 + x * 3;
      EXPECT_EQ(page.GetPtr()[at], invert[before[at]]);
      EXPECT_EQ(page.GetPtr()[at + 1], half[before[at + 1]]);
      EXPECT_EQ(page.GetPtr()[at + 2], plus[before[at + 2]]);
    }
    for (uint32_t i = 90; i < 96; ++i) EXPECT_EQ(page.GetPtr()[y * 96 + i], 0x5A) << "padding of line " << y;
  }
}

// Every sample of a page through its channel's table, looked up one by
// one: what GammaFuncEx must give, whatever shortcut it takes.
std::vector<uint8_t> MappedOneByOne(CVyrImageRaster& page, const uint8_t* const (&tables)[3]) {
  // Starting from a copy of all bytes leaves the padding as it was. The lookup can then replace
  // samples in place, since each position is visited once.
  std::vector<uint8_t> expected = Bytes(page);
  const bool lineOrder = page.GetRGBOrder() == static_cast<uint32_t>(LINE_ORDER);
  const uint32_t channels = page.GetSpp();
  const uint32_t sync = page.GetSync();
  for (uint32_t y = 0; y < page.GetHeight(); ++y) {
    for (uint32_t x = 0; x < page.GetWidth(); ++x) {
      for (uint32_t c = 0; c < channels; ++c) {
        // In line order a page line takes three strides, one for each channel; in pixel order the
        // samples of a pixel lie side by side. For y 1, x 5, c 2 that is (3 + 2) * 40 + 5 = 205
        // with a sync of 40, and 114 + 15 + 2 = 131 with a sync of 114.
        const size_t at = lineOrder ? (size_t{y} * 3 + c) * sync + x : size_t{y} * sync + size_t{x} * channels + c;
        expected[at] = tables[c][expected[at]];
      }
    }
  }
  return expected;
}

// A curve that is the identity but for one entry is still applied, in
// place and into another page, on runs whose length is no multiple of
// eight, in gray, pixel-order and line-order colour; the identity curve
// leaves a page as it is and copies it into another; padding is never
// written.
TEST(Gamma, EveryCurveButTheIdentityIsLookedUpAndTheIdentityCopies) {
  uint8_t identity[256], oneOff[256], invert[256];
  for (uint32_t i = 0; i < 256; ++i) {
    identity[i] = static_cast<uint8_t>(i);
    // One changed entry is the hardest case for a shortcut that skips identity tables: a check
    // that samples just some of the entries could miss entry 200.
    oneOff[i] = static_cast<uint8_t>(i == 200 ? 3 : i);
    invert[i] = static_cast<uint8_t>(255 - i);
  }
  struct Case {
    const char* name;
    int32_t spp;
    int32_t order;
    const uint8_t* tables[3];
  };
  const Case cases[] = {
      {"gray, one entry off", 1, PIXEL_ORDER, {oneOff, nullptr, nullptr}},
      {"gray, identity", 1, PIXEL_ORDER, {identity, nullptr, nullptr}},
      {"pixel colour, one entry off on blue", 3, PIXEL_ORDER, {identity, identity, oneOff}},
      {"pixel colour, a curve of its own each", 3, PIXEL_ORDER, {oneOff, invert, identity}},
      {"pixel colour, identity", 3, PIXEL_ORDER, {identity, identity, identity}},
      {"line colour, identity but green", 3, LINE_ORDER, {identity, invert, identity}},
      {"line colour, one entry off on red", 3, LINE_ORDER, {oneOff, identity, identity}},
      {"line colour, identity", 3, LINE_ORDER, {identity, identity, identity}},
  };
  constexpr int32_t kWidth = 37;  // four runs of eight and five more
  constexpr int32_t kLines = 5;
  for (const Case& c : cases) {
    for (const bool inPlace : {true, false}) {
      const std::string which = std::string(c.name) + (inPlace ? ", in place" : ", into another page");
      VYRIMAGEINFO info;
      info.lWidth = kWidth;
      info.lHeight = kLines;
      // In line order the sync spans one channel's 37 samples, in pixel order all samples of the
      // line, so the strides are 40 for gray and line order and 114 for pixel order.
      info.lSync = kWidth * (c.order == LINE_ORDER ? 1 : c.spp) + 3;  // three bytes of padding
      info.lBps = 8;
      info.lSpp = c.spp;
      info.lRGBOrder = c.spp == 3 ? c.order : PIXEL_ORDER;
      info.lXResolution = info.lYResolution = 300;
      CVyrImageRasterAndInformation read;
      CVyrImageRasterAndInformation written;
      ASSERT_TRUE(read.CreateImageEx(&info)) << which;
      ASSERT_TRUE(written.CreateImageEx(&info)) << which;
      for (uint32_t i = 0; i < read.GetSize(); ++i) {
        // Every seventh byte is 200, the entry that oneOff changes. Seven shares no factor with 3
        // or 8, so those bytes wander through the channels and through the positions within a run
        // of eight.
        read.GetPtr()[i] = static_cast<uint8_t>(i % 7 == 0 ? 200 : i * 53 + 11);
        // A uniform fill in the destination makes both a sample left unwritten and a touched
        // padding byte stand out.
        written.GetPtr()[i] = 0xA5;
      }
      // Into another page: its padding stays as it was, the samples come
      // from the page read.
      std::vector<uint8_t> expected = MappedOneByOne(read, c.tables);
      if (!inPlace) {
        for (size_t i = 0; i < expected.size(); ++i) {
          // The last three bytes of each stride are padding. Taking the index modulo the sync
          // works for both orders, since a stride in line order holds one channel's run.
          const bool padding = i % static_cast<size_t>(info.lSync) >= static_cast<size_t>(info.lSync - 3);
          if (padding) expected[i] = 0xA5;
        }
      }
      CVyrGamma gamma;
      ASSERT_TRUE(gamma.Init()) << which;
      ASSERT_TRUE(gamma.InitTable(c.spp * 8)) << which;
      for (uint32_t t = 0; t < static_cast<uint32_t>(c.spp); ++t) {
        // Gray has the single table 0, while colour counts from 1, so t 0 to 2 goes to the numbers
        // 1 to 3.
        ASSERT_TRUE(gamma.SetGammaTable(c.spp == 1 ? 0 : t + 1, c.tables[t])) << which;
      }
      read.RefreshImageInfo();
      written.RefreshImageInfo();
      // Apply takes the destination first and the source second.
      ASSERT_TRUE(inPlace ? gamma.ApplyInPlace(read) : gamma.Apply(written, read)) << which;
      EXPECT_EQ(Bytes(inPlace ? read : written), expected) << which;
    }
  }
}

TEST(Gamma, TheTablesStartAsRampsAndTheChannelsSelectTheirTables) {
  CVyrGamma gamma;
  ASSERT_TRUE(gamma.Init());
  ASSERT_TRUE(gamma.InitTable(24));
  for (const uint8_t* table : gamma.GetTableRecord().lpTable) {
    ASSERT_NE(table, nullptr);
    for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(table[i], i);
  }
  // A refusal is tested for the depth and for the table number: 16 bits is neither gray nor colour
  // here, and 4 lies past the last channel.
  EXPECT_FALSE(gamma.InitTable(16));
  uint8_t zeros[256] = {};
  EXPECT_FALSE(gamma.SetGammaTable(4, zeros));

  ASSERT_TRUE(gamma.InitTable(8));
  EXPECT_EQ(gamma.GetTableRecord().lpTable[1], nullptr);
  // Setting a table that the depth does not have succeeds without effect. Entry 200 still reads
  // 200 afterwards, so the zeros did not land in the gray table instead.
  EXPECT_TRUE(gamma.SetGammaTable(2, zeros)) << "no green table on 8 bits: nothing copied";
  EXPECT_EQ(gamma.GetTableRecord().lpTable[0][200], 200);
  EXPECT_TRUE(gamma.SetGammaTable(0, zeros));
  EXPECT_EQ(gamma.GetTableRecord().lpTable[0][200], 0);
}

// A curve the library refuses is a failure, and the tables stay ramps;
// applying reports no failure but logs what the library said.
TEST(Gamma, ARefusedCurveFailsAndARefusedApplicationIsLogged) {
  CVyrGamma gamma;
  ASSERT_TRUE(gamma.Init());
  EXPECT_FALSE(gamma.CreateGammaTable(16, kVyrPixGammaKindGray, 0, 4));
  // Each pair has one bad argument: kind 5 comes with a usable level, and level 9 with a usable
  // kind.
  for (const auto& [kind, level] : {std::pair<uint32_t, int32_t>{5, 4}, {kVyrPixGammaKindGray, 9}}) {
    // A new capture for each pair keeps the message of the first refusal from satisfying the check
    // on the second.
    vyrtest::LogCapture log;
    EXPECT_FALSE(gamma.CreateGammaTable(24, kind, 40, level)) << kind << " " << level;
    EXPECT_FALSE(gamma.IsTablesMade());
    char expected[96];
    std::snprintf(expected, sizeof expected, "CVyrGamma::CreateGammaTable, GetGammaData failed (0x%x, kind %u, level %d)",
                  unsigned{VYRPIX_E_PARAMETER}, kind, level);
    EXPECT_TRUE(log.Has(CLogFile::kLevelError, expected));
    // The brightness of 40 would show up in the tables if a refused call had left part of its
    // curve behind.
    for (const uint8_t* table : gamma.GetTableRecord().lpTable) {
      ASSERT_NE(table, nullptr);
      for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(table[i], i) << kind;
    }
  }

  // The curve must be one that changes the page; otherwise the unchanged bytes at the end would
  // not prove that nothing was applied.
  ASSERT_TRUE(gamma.CreateGammaTable(8, kVyrPixGammaKindGray, 50, 4));
  CVyrImageRasterAndInformation wide;
  CVyrImageRasterAndInformation narrow;
  LoadRamp(wide);
  LoadImage(narrow, scansim::MakePlainSheet(100, 4, false, 300, scansim::Gray(7)));
  const std::vector<uint8_t> before = Bytes(wide);
  vyrtest::LogCapture log;
  // The destination is 256 pixels wide and the source 100. The library refuses the pair, yet Apply
  // returns true, so the log line is the sign of the failure that a caller has.
  EXPECT_TRUE(gamma.Apply(wide, narrow));
  char expected[64];
  std::snprintf(expected, sizeof expected, "CVyrGamma::Apply, GammaFuncEx failed (0x%x)", unsigned{VYRPIX_E_GEOMETRY});
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, expected));
  EXPECT_EQ(Bytes(wide), before);
}

// ------------------------------------------------------------ moire: records and states

TEST(ReduceMoire, EqualResolutionsNeedNoLibraryCall) {
  // Declared before the converter, the counting library is destroyed after it and still sees what
  // the converter does in its destructor.
  PixFaultLibrary pix;
  CVyrReduceMoire moire;
  // Init takes the destination first, as width, height and both resolutions, and then the source
  // in the same order. Equal resolutions leave nothing to convert; the second Init, from 300 to
  // 150 dpi, makes the one counted call.
  ASSERT_TRUE(moire.Init(100, 100, 300, 300, 100, 100, 300, 300));
  EXPECT_EQ(pix.Calls("ReduceMoire"), 0u);
  ASSERT_TRUE(moire.Init(50, 50, 150, 150, 100, 100, 300, 300));
  EXPECT_EQ(pix.Calls("ReduceMoire"), 1u);
  EXPECT_EQ(moire.GetInfo().dwMode, uint32_t{kVyrPixMoireInit});
  // A nonzero handle shows that the library made its state and left it in the converter's record,
  // where the later calls find it.
  EXPECT_NE(moire.GetInfo().ullMaskFilterH, 0u);
}

TEST(ReduceMoire, APageDestinationHasFiveLinesOfMarginAndKeepsWhatTheLibraryWrote) {
  PixFaultLibrary pix;
  CVyrImageRasterAndInformation page;
  LoadImage(page, scansim::MakePlainSheet(400, 1000, false, 400, scansim::Gray(90)));
  CVyrReduceMoire moire;
  ASSERT_TRUE(moire.Init(300, 750, 300, 300, 400, 1000, 400, 400));
  ASSERT_TRUE(moire.Page(page));
  VYRPIXIMAGEINFO destination;
  VYRPIXREDUCEMOIRE record;
  // The two calls are the one from Init and the one from Page, and the record and destination read
  // back are those of the second.
  ASSERT_EQ(pix.LastCall("ReduceMoire", &record, &destination), 2u);
  // 1000 lines at 400 dpi are 750 at 300 dpi, and the library is offered 755. The page is then cut
  // to the lines written, so its height and size must show no trace of the five extra ones.
  EXPECT_EQ(destination.lHeight, 755);
  EXPECT_EQ(destination.lWidth, 300);
  EXPECT_EQ(record.dwMode, uint32_t{kVyrPixMoirePage});
  EXPECT_EQ(page.GetHeight(), 750u);
  EXPECT_EQ(page.GetWidth(), 300u);
  EXPECT_EQ(page.GetXResolution(), 300u);
  EXPECT_EQ(page.GetSize(), 750u * 300u);
}

TEST(ReduceMoire, ABandAtAnotherResolutionPassesUnchanged) {
  PixFaultLibrary pix;
  CVyrImageRasterAndInformation band;
  LoadImage(band, scansim::MakePlainSheet(400, 40, false, 400, scansim::Gray(90)));
  CVyrReduceMoire moire;
  ASSERT_TRUE(moire.Init(200, 100, 200, 200, 400, 200, 400, 400));
  const std::vector<uint8_t> before = Bytes(band);
  ASSERT_TRUE(moire.Mid(band));
  EXPECT_EQ(Bytes(band), before);
  EXPECT_EQ(band.GetWidth(), 400u);
  EXPECT_EQ(pix.Calls("ReduceMoire"), 1u) << "only the Init";
}

// Every state the library made goes back to it: a hundred conversions,
// with and without a page, a second Init, and a refused page.
TEST(ReduceMoire, NoStateOutlivesItsConverter) {
  PixFaultLibrary pix;
  // The count is compared with its value at the start, so states that live elsewhere would not
  // disturb the test.
  const int32_t before = pix.LiveStates();
  // The remainder of i picks the path: 0 converts a page after one Init, 1 calls Init twice before
  // the page, and 2 destroys the converter without a page. The second Init has to give back the
  // states of the first, or a third of the rounds would leave some behind.
  for (int i = 0; i < 100; ++i) {
    CVyrReduceMoire moire;
    ASSERT_TRUE(moire.Init(100, 50, 300, 300, 200, 100, 600, 600));
    if (i % 3 == 1) {
      ASSERT_TRUE(moire.Init(50, 25, 150, 150, 200, 100, 600, 600));
    }
    if (i % 3 == 2) continue;
    CVyrImageRasterAndInformation page;
    LoadImage(page, scansim::MakePlainSheet(200, 100, false, 600, scansim::Gray(uint8_t(i))));
    ASSERT_TRUE(moire.Page(page));
    // The second Init decides the result: 100 lines go from 600 to 150 dpi and become 25, instead
    // of the 50 of the first Init.
    EXPECT_EQ(page.GetHeight(), i % 3 == 1 ? 25u : 50u) << i;
  }
  EXPECT_EQ(pix.LiveStates(), before);
  {
    CVyrReduceMoire moire;
    ASSERT_TRUE(moire.Init(100, 50, 300, 300, 200, 100, 600, 600));
    // One converter holds four states, in line with the four handles of the record: the mask
    // filter and the resolution conversion, each with an H and a V.
    EXPECT_EQ(pix.LiveStates(), before + 4);
    CVyrImageRasterAndInformation other;
    LoadImage(other, scansim::MakePlainSheet(150, 100, false, 600, scansim::Gray(1)));
    // A refusal must leave the page as it was and must not lose the states: they go back when the
    // converter is destroyed at the end of the block.
    EXPECT_FALSE(moire.Page(other)) << "a page of another width than the Init's";
    EXPECT_EQ(other.GetWidth(), 150u);
  }
  EXPECT_EQ(pix.LiveStates(), before);
}

// The library refuses records that disagree with the images, and a
// destination too short for the lines the call gives, without writing.
TEST(ReduceMoire, TheLibraryRefusesRecordsThatDisagreeWithTheImages) {
  PixModule pix(ShippedLibrary());
  auto reduce = pix.Bind<PFN_ReduceMoire>("ReduceMoire");
  // Without the wrapper the test itself has to keep this record from the Init call to the Release
  // call, since it carries the handles of the states. Each step changes dwMode and reuses the
  // rest.
  VYRPIXREDUCEMOIRE record;
  record.dwMode = kVyrPixMoireInit;
  record.dwSrcWidth = 60;
  record.dwSrcHeight = 60;
  record.dwSrcXResolution = record.dwSrcYResolution = 600;
  record.dwDstWidth = 20;
  record.dwDstHeight = 20;
  record.dwDstXResolution = record.dwDstYResolution = 200;
  ASSERT_EQ(reduce(nullptr, nullptr, &record), uint32_t{VYRPIX_OK});

  scansim::SheetImage source = scansim::MakePlainSheet(60, 60, false, 600, scansim::Gray(100));
  struct Case {
    const char* what;
    int32_t sourceWidth, destinationWidth, destinationLines;
    uint32_t code;
  };
  // Each row breaks one thing. The first two offer 25 lines, more than the 20 needed, so only the
  // width can be the reason; the third has matching widths and is one line short.
  const Case cases[] = {{"source of another width", 59, 20, 25, VYRPIX_E_GEOMETRY},
                        {"destination of another width", 60, 21, 25, VYRPIX_E_GEOMETRY},
                        {"destination too short", 60, 20, 19, VYRPIX_E_GEOMETRY}};
  for (const Case& c : cases) {
    // The 64 bytes past the size given to the library are filled too, so the count below also
    // notices a write beyond the end of the destination.
    std::vector<uint8_t> out(size_t(c.destinationWidth) * size_t(c.destinationLines) + 64, 0xEE);
    VYRPIXIMAGEINFO from = RecordOf(source);
    from.lWidth = c.sourceWidth;
    // The destination starts as a copy of the source record to take over its format, so the
    // pointer, width, sync, height and data size all have to be replaced.
    VYRPIXIMAGEINFO to = from;
    to.lpData = out.data();
    to.lWidth = c.destinationWidth;
    to.lSync = c.destinationWidth;
    to.lHeight = c.destinationLines;
    to.ullDataSize = size_t(c.destinationWidth) * size_t(c.destinationLines);
    record.dwMode = kVyrPixMoirePage;
    EXPECT_EQ(reduce(&to, &from, &record), c.code) << c.what;
    EXPECT_EQ(std::count(out.begin(), out.end(), 0xEE), std::ptrdiff_t(out.size())) << c.what;
  }
  record.dwMode = kVyrPixMoireRelease;
  EXPECT_EQ(reduce(nullptr, nullptr, &record), uint32_t{VYRPIX_OK});
  // Or-ing the handles gives zero only if all four are zero, so Release has to clear each of them
  // in the record.
  EXPECT_EQ(record.ullMaskFilterH | record.ullMaskFilterV | record.ullResolutionConvertH | record.ullResolutionConvertV,
            0u);
}

// ------------------------------------------------------------ moire: the pixels

// The page after a 4 x 4 box blur (the eye at reading distance), without
// the lines and columns the blur cannot fill.
std::vector<double> Blurred(CVyrImageRaster& page) {
  std::vector<double> out;
  // Writing the bound as y + 4 <= height avoids an unsigned subtraction: a page with fewer than
  // four lines gives no values instead of wrapping. A page of 300 x 300 gives 297 x 297 values.
  for (uint32_t y = 0; y + 4 <= page.GetHeight(); ++y) {
    for (uint32_t x = 0; x + 4 <= page.GetWidth(); ++x) {
      double sum = 0;
      for (uint32_t dy = 0; dy < 4; ++dy) {
        for (uint32_t dx = 0; dx < 4; ++dx) sum += SampleAt(page, x + dx, y + dy);
      }
      out.push_back(sum / 16);
    }
  }
  return out;
}

// The squares are divided by the number of values, not by one less: 2 and 4 have the mean 3 and
// the deviation 1. The list must not be empty, as its size is the divisor.
double StandardDeviation(const std::vector<double>& values) {
  double mean = 0;
  for (double v : values) mean += v;
  mean /= static_cast<double>(values.size());
  double squares = 0;
  for (double v : values) squares += (v - mean) * (v - mean);
  return std::sqrt(squares / static_cast<double>(values.size()));
}

// The same reduction by the box of CVyrResCon.
void BoxReduce(CVyrImageRasterAndInformation& page, uint32_t width, uint32_t lines) {
  // The ratios are given as new size to old size, and the output buffer and its stride are set
  // before the first line goes in. Each source line is then fed once, from the top down; a
  // negative answer means failure.
  CVyrResCon box;
  ASSERT_TRUE(box.SetImageFormat(8, 1));
  ASSERT_TRUE(box.SetXRatio(int32_t(width), int32_t(page.GetWidth())));
  ASSERT_TRUE(box.SetYRatio(int32_t(lines), int32_t(page.GetHeight())));
  CVyrImageRasterAndInformation reduced;
  ASSERT_TRUE(reduced.CreateImage(int32_t(width), int32_t(lines), 8));
  box.SetLine(reduced.GetPtr());
  box.SetLineStride(int32_t(reduced.GetSync()));
  for (uint32_t y = 0; y < page.GetHeight(); ++y) {
    ASSERT_GE(box.WriteReductLine(page.GetPtr() + uint64_t{y} * page.GetSync(), int32_t(page.GetWidth())), 0);
  }
  // The page is the source of the loop above, so it can take over the reduced raster only after
  // the last line has been read. The qualified name calls the base class's Attach.
  page.CVyrImageRaster::Attach(reduced);
}

TEST(ReduceMoire, AHalftoneScreenComesOutSmootherThanFromABox) {
  // 133 lines per inch at 45 degrees, scanned at 600 dpi, to 200 dpi: the
  // screen's harmonics fold into a beat of about 17 pixels that a box
  // keeps. Light and dark tones (at half ink the dots meet and the beat's
  // harmonic vanishes).
  for (const uint8_t level : {uint8_t{64}, uint8_t{192}}) {
    // The two screen directions add up to a harmonic of 133 * 1.414 = 188.1 lines per inch along
    // the axes. Sampled at 200 dpi it folds to 200 - 188.1 = 11.9 per inch, a period of 16.8
    // pixels.
    const scansim::SheetImage sheet = scansim::MakeHalftoneSheet(900, 900, 600, 133, 45, level);
    CVyrImageRasterAndInformation filtered;
    CVyrImageRasterAndInformation boxed;
    LoadImage(filtered, sheet);
    LoadImage(boxed, sheet);
    CVyrReduceMoire moire;
    ASSERT_TRUE(moire.Init(300, 300, 200, 200, 900, 900, 600, 600));
    ASSERT_TRUE(moire.Page(filtered));
    BoxReduce(boxed, 300, 300);
    ASSERT_EQ(filtered.GetHeight(), 300u);
    ASSERT_EQ(filtered.GetWidth(), 300u);
    // The blur evens out detail finer than its four pixels but lets most of a 17-pixel beat
    // through, so the deviation that remains measures the beat more than the dots.
    const double smooth = StandardDeviation(Blurred(filtered));
    const double beating = StandardDeviation(Blurred(boxed));
    EXPECT_LE(smooth, beating / 2) << "level " << int(level) << ": moire-reduced " << smooth << ", box " << beating;
    EXPECT_GT(beating, 2.0) << "level " << int(level) << ": the box must show the beat for the comparison to mean anything";
  }
}

TEST(ReduceMoire, AFlatPageStaysFlatAndTheHeightsAreExact) {
  struct Case {
    uint32_t width, lines, fromDpi, toDpi, colour;
  };
  // Two of the heights do not divide evenly: 1000 * 200 / 600 is 333 and 301 * 150 / 300 is 150,
  // both rounded down. Init is given these counts, and the page must have exactly that many lines.
  for (const Case c : {Case{600, 1000, 600, 200, 0}, Case{300, 301, 300, 150, 1}, Case{200, 100, 600, 300, 0}}) {
    CVyrImageRasterAndInformation page;
    LoadImage(page, scansim::MakePlainSheet(c.width, c.lines, c.colour != 0, c.fromDpi, scansim::Gray(173)));
    const uint32_t width = c.width * c.toDpi / c.fromDpi;
    const uint32_t lines = c.lines * c.toDpi / c.fromDpi;
    CVyrReduceMoire moire;
    ASSERT_TRUE(moire.Init(width, lines, c.toDpi, c.toDpi, c.width, c.lines, c.fromDpi, c.fromDpi));
    ASSERT_TRUE(moire.Page(page));
    EXPECT_EQ(page.GetHeight(), lines) << c.lines << " lines";
    EXPECT_EQ(page.GetWidth(), width);
    EXPECT_EQ(page.GetYResolution(), c.toDpi);
    for (uint32_t y = 0; y < page.GetHeight(); ++y) {
      for (uint32_t i = 0; i < width * page.GetSpp(); ++i) {
        // A flat page should keep its value up to the first and last lines and columns, where the
        // filter reaches past the edge. One level of deviation is allowed for rounding.
        ASSERT_NEAR(page.GetPtr()[uint64_t{y} * page.GetSync() + i], 173, 1) << "line " << y << " byte " << i;
      }
    }
  }
}

// Band by band the page comes out with the lines of a whole-page
// conversion: the bands hold back what the filter still needs.
TEST(ReduceMoire, BandsGiveThePageALineCountOfTheWholePage) {
  const scansim::SheetImage sheet = scansim::MakeHalftoneSheet(300, 600, 600, 133, 45, 100);
  // One converter serves all the bands, because the lines held back from one band are needed for
  // the next.
  CVyrReduceMoire moire;
  ASSERT_TRUE(moire.Init(150, 300, 300, 300, 300, 600, 600, 600));
  uint32_t lines = 0;
  for (uint32_t first = 0; first < 600; first += 150) {
    CVyrImageRasterAndInformation band;
    LoadImage(band, sheet, first, 150);
    const bool last = first + 150 == 600;
    ASSERT_TRUE(first == 0 ? moire.First(band) : last ? moire.Last(band) : moire.Mid(band)) << first;
    // A single band may come out with fewer or more than its share of 75 lines, so only the total
    // of 300 is checked.
    lines += band.GetHeight();
    if (!last) {
      EXPECT_GT(moire.GetInfo().dwSavedLine2, 0u) << "the filter holds lines back";
    }
  }
  EXPECT_EQ(lines, 300u);
}

}  // namespace
