// The wrappers the text-enhancement and image-mask steps stand on: table
// binarisation through lutbin (the level's brightness, text kept black on
// shaded paper in the system's flavour, refusals that leave the page
// gray with its information), the ABC filter (the record copied no
// further than its stated size, shaded paper flattened, a refused call
// leaving the page), and the image mask (outlines scaled between
// resolutions, kept in the settings' unit, the backing whitened on gray
// and 1-bit pages, no outline kept when no paper is found), and the patch
// code read from a page it leaves as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/LogCapture.h"
#include "imageops/libraries/ABCFilter.h"
#include "imageops/libraries/PixTestSupport.h"
#include "imageops/libraries/VyrImageMask.h"
#include "imageops/libraries/VyrPatchcode.h"
#include "imageops/libraries/VyrTableOut.h"
#include "tools/scansim/CodeSheets.h"

namespace {

using namespace pixtest;

bool BlackAt(CVyrImageRaster& page, uint32_t x, uint32_t y) {
  const bool set = (page.GetPtr()[uint64_t{y} * page.GetSync() + x / 8] >> (7 - x % 8)) & 1;
  return page.GetPixelFlavor() == 0 ? set : !set;
}

// ------------------------------------------------------------ table binarisation

TEST(TableOut, TheLevelGivesTheLibrarysBrightness) {
  const std::pair<uint32_t, int32_t> cases[] = {{128, 0}, {1, 50}, {255, -50}, {4, 49}, {0, 50}, {200, -28}};
  for (const auto& [level, brightness] : cases) EXPECT_EQ(CVyrTableOut::BrightnessOf(level), brightness) << level;
}

TEST(TableOut, TextOnShadedPaperComesOutBlackOnWhiteInFlavourZero) {
  // 601 wide: the result's lines are padded while the library runs and
  // given back without padding.
  const scansim::ShadedText shaded = scansim::MakeShadedTextSheet(601, 400, 300, 230, 120, 40, 7);
  CVyrImageRasterAndInformation page;
  LoadImage(page, shaded.sheet);
  page.SetProcessFlag(CVyrImageRasterAndInformation::kProcessGrc, VYR_PROCESS_DONE);
  page.m_AssistantInformation.nBinarizeMode = 7;
  CVyrTableOut table;
  ASSERT_TRUE(table.Init());
  EXPECT_EQ(table.GetLevel(), CVyrTableOut::kDefaultLevel);
  ASSERT_TRUE(table.IpFunc(page));
  ASSERT_EQ(page.GetBpp(), 1u);
  EXPECT_EQ(page.GetPixelFlavor(), 0u);
  EXPECT_EQ(page.GetWidth(), 601u);
  EXPECT_EQ(page.GetHeight(), 400u);
  EXPECT_EQ(page.GetSync(), 76u) << "no line padding";
  EXPECT_EQ(page.GetXResolution(), 300u);
  EXPECT_EQ(page.GetProcessFlag(CVyrImageRasterAndInformation::kProcessGrc), uint32_t{VYR_PROCESS_DONE});
  EXPECT_EQ(page.m_AssistantInformation.nBinarizeMode, 7u);
  size_t text = 0, textBlack = 0, ground = 0, groundWhite = 0;
  for (uint32_t y = 0; y < 400; ++y) {
    for (uint32_t x = 0; x < 601; ++x) {
      const bool black = BlackAt(page, x, y);
      if (shaded.ink[size_t{y} * 601 + x] != 0) {
        ++text;
        textBlack += black;
      } else {
        ++ground;
        groundWhite += !black;
      }
    }
  }
  ASSERT_GT(text, 1000u);
  EXPECT_GE(double(textBlack), 0.97 * double(text));
  EXPECT_GE(double(groundWhite), 0.99 * double(ground));
}

TEST(TableOut, TheDarkestLevelBlackensFlatPaperAndTheLightestKeepsItWhite) {
  const scansim::SheetImage flat = scansim::MakePlainSheet(64, 32, false, 300, scansim::Gray(200));
  for (const auto& [level, black] : {std::pair{1u, true}, std::pair{255u, false}}) {
    CVyrImageRasterAndInformation page;
    LoadImage(page, flat);
    CVyrTableOut table;
    ASSERT_TRUE(table.Init());
    table.SetLevel(level);
    ASSERT_TRUE(table.IpFunc(page));
    EXPECT_EQ(BlackAt(page, 30, 15), black) << level;
  }
}

TEST(TableOut, ARefusedPageStaysAsItWasWithItsInformation) {
  // Without Init nothing is called.
  CVyrImageRasterAndInformation gray;
  LoadImage(gray, scansim::MakePlainSheet(64, 16, false, 300, scansim::Gray(200)));
  const std::vector<uint8_t> before = Bytes(gray);
  EXPECT_FALSE(CVyrTableOut().IpFunc(gray));
  EXPECT_EQ(Bytes(gray), before);
  // Colour and 1-bit pages are not the library's.
  CVyrTableOut table;
  ASSERT_TRUE(table.Init());
  for (const int32_t bits : {24, 1}) {
    CVyrImageRasterAndInformation page;
    ASSERT_TRUE(page.CreateImage(40, 10, bits));
    page.SetProcessFlag(CVyrImageRasterAndInformation::kProcessGrc, VYR_PROCESS_DONE);
    page.m_AssistantInformation.nBinarizeMode = 3;
    vyrtest::LogCapture log;
    EXPECT_FALSE(table.IpFunc(page)) << bits;
    EXPECT_TRUE(log.Contains("CVyrTableOut::IpFunc, the page is no 8-bit gray page in memory (bpp=" +
                             std::to_string(bits) + ")"));
    EXPECT_EQ(page.GetBpp(), uint32_t(bits));
    EXPECT_EQ(page.GetProcessFlag(CVyrImageRasterAndInformation::kProcessGrc), uint32_t{VYR_PROCESS_DONE});
    EXPECT_EQ(page.m_AssistantInformation.nBinarizeMode, 3u);
  }
}

// ------------------------------------------------------------ ABC

TEST(AbcFilter, InitCopiesNoMoreThanTheStatedSizeNorMoreThanItsOwn) {
  // A record stating 200 bytes: 88 are taken, the rest of the caller's
  // bytes are not read.
  alignas(8) uint8_t large[200];
  std::memset(large, 0x5A, sizeof(large));
  VYRPIXABCFILTER stated;
  stated.cbSize = 200;
  stated.lLine = 3;
  stated.lBlock = 9;
  std::memcpy(large, &stated, sizeof(stated));
  CABCFilter filter;
  ASSERT_TRUE(filter.Init(reinterpret_cast<const VYRPIXABCFILTER*>(large)));
  EXPECT_EQ(std::memcmp(&filter.GetRecord(), large, sizeof(VYRPIXABCFILTER)), 0);
  // A record stating 24 bytes keeps the defaults past them.
  VYRPIXABCFILTER shortRecord;
  shortRecord.cbSize = 24;
  shortRecord.lLine = 5;  // offset 20: copied
  shortRecord.lBlock = 40;  // offset 60: not copied
  CABCFilter short24;
  ASSERT_TRUE(short24.Init(&shortRecord));
  EXPECT_EQ(short24.GetRecord().lLine, 5);
  EXPECT_EQ(short24.GetRecord().lBlock, VYRPIXABCFILTER{}.lBlock);
  EXPECT_FALSE(CABCFilter().Init(nullptr));
}

TEST(AbcFilter, AShadedPageFlattensToWhiteAndARefusedCallLeavesIt) {
  // Paper shading from 230 to 190 down the page; the filter's square is
  // line x block = 96 pixels.
  const scansim::ShadedText shaded = scansim::MakeShadedTextSheet(400, 600, 300, 230, 190, 40, 3);
  CVyrImageRasterAndInformation page;
  LoadImage(page, shaded.sheet);
  page.SetProcessFlag(CVyrImageRasterAndInformation::kProcessGrc, VYR_PROCESS_DONE);
  VYRPIXABCFILTER record;
  record.lLine = 6;  // the ABC step's at 300 dpi
  CABCFilter filter;
  ASSERT_TRUE(filter.Init(&record));
  ASSERT_TRUE(filter.Page(page));
  ASSERT_EQ(page.GetBpp(), 8u);
  EXPECT_EQ(page.GetProcessFlag(CVyrImageRasterAndInformation::kProcessGrc), uint32_t{VYR_PROCESS_DONE});
  size_t ground = 0, flat = 0;
  for (uint32_t y = 0; y < 600; ++y) {
    for (uint32_t x = 0; x < 400; ++x) {
      if (shaded.ink[size_t{y} * 400 + x] != 0) continue;
      ++ground;
      flat += SampleAt(page, x, y) >= 250;
    }
  }
  EXPECT_GE(double(flat), 0.99 * double(ground));
  // A side beyond the library's largest is refused: the page stays.
  record.lLine = kVyrPixAbcLargestSide + 1;
  CVyrImageRasterAndInformation kept;
  LoadImage(kept, shaded.sheet);
  const std::vector<uint8_t> before = Bytes(kept);
  CABCFilter refused;
  ASSERT_TRUE(refused.Init(&record));
  vyrtest::LogCapture log;
  EXPECT_FALSE(refused.Page(kept));
  EXPECT_TRUE(log.Contains("CABCFilter::Page function error!! error code = " + std::to_string(VYRPIX_E_PARAMETER)));
  EXPECT_EQ(Bytes(kept), before);
  // Without Init nothing is called.
  EXPECT_FALSE(CABCFilter().Page(kept));
}

// ------------------------------------------------------------ image mask

TEST(ImageMask, ChangeOutlineResolutionScalesBothArraysTruncating) {
  VYRPOINT first[] = {{150, 75}, {-3, 7}};
  VYRPOINT second[] = {{601, 301}};
  tagOUTLINEINFORMATION outline;
  outline.lpPoints1 = first;
  outline.nPointCount1 = 2;
  outline.lpPoints2 = second;
  outline.nPointCount2 = 1;
  ASSERT_TRUE(CVyrImageMask::ChangeOutlineResolution(1200, 1200, 300, 300, &outline));
  EXPECT_EQ(first[0].x, 600);
  EXPECT_EQ(first[0].y, 300);
  EXPECT_EQ(first[1].x, -12);
  EXPECT_EQ(second[0].x, 2404);
  second[0] = {601, 301};
  ASSERT_TRUE(CVyrImageMask::ChangeOutlineResolution(300, 300, 1200, 1200, &outline));
  EXPECT_EQ(second[0].x, 150);
  EXPECT_EQ(second[0].y, 75);
  // Large coordinates scale in 64 bits.
  first[0] = {2000000, 1000000};
  ASSERT_TRUE(CVyrImageMask::ChangeOutlineResolution(1200, 1200, 1000, 1000, &outline));
  EXPECT_EQ(first[0].x, 2400000);
  vyrtest::LogCapture log;
  EXPECT_FALSE(CVyrImageMask::ChangeOutlineResolution(1200, 1200, 0, 300, &outline));
  EXPECT_FALSE(CVyrImageMask::ChangeOutlineResolution(1200, 1200, 300, 0, &outline));
  EXPECT_FALSE(CVyrImageMask::ChangeOutlineResolution(1200, 1200, 300, 300, nullptr));
  EXPECT_TRUE(log.Contains("CVyrImageMask::ChangeOutlineResolution, invalid param"));
  EXPECT_EQ(first[1].x, -3) << "a refused call scales nothing";
}

constexpr uint32_t kMud = 1200;
constexpr uint32_t kTop = 40, kBottom = 260;  // PaperSheet's paper: columns 40 to 439

bool Detect(CVyrImageRasterAndInformation& page) {
  CVyrImageMask mask;
  if (!mask.Init()) return false;
  mask.SetOutlineResolution(kMud);
  mask.SetLevel(kBackingLevel);
  const bool found = mask.Detect(page);
  EXPECT_EQ(mask.GetOutline().dwHeld, 0u) << "the library's arrays are handed back";
  return found;
}

bool Mask(CVyrImageRasterAndInformation& page) {
  CVyrImageMask mask;
  if (!mask.Init()) return false;
  mask.SetOutlineResolution(kMud);
  return mask.Mask(page);
}

TEST(ImageMask, TheOutlineIsKeptInTheSettingsUnitAndTheBackingWhitened) {
  CVyrImageRasterAndInformation page;
  LoadImage(page, PaperSheet(300, kTop, kBottom));
  ASSERT_TRUE(Detect(page));
  const tagOUTLINEINFORMATION& kept = page.m_AssistantInformation.OutlineInfo;
  ASSERT_GT(kept.nPointCount1, 2);
  ASSERT_EQ(kept.nPointCount1, kept.nPointCount2);
  // 300 dpi points in 1200ths of an inch.
  EXPECT_EQ(kept.lpPoints1[0].x, 40 * 4);
  EXPECT_EQ(kept.lpPoints1[0].y, int32_t{kTop} * 4);
  EXPECT_EQ(kept.lpPoints2[0].x, 439 * 4);
  EXPECT_EQ(kept.lpPoints2[kept.nPointCount2 - 1].y, int32_t{kBottom - 1} * 4);
  ASSERT_TRUE(Mask(page));
  for (const auto& [x, y] : {std::pair{10u, 100u}, std::pair{470u, 150u}, std::pair{200u, 10u}, std::pair{200u, 290u}}) {
    EXPECT_EQ(SampleAt(page, x, y), 255) << x << "," << y;
  }
  for (const auto& [x, y] : {std::pair{40u, 100u}, std::pair{439u, 150u}, std::pair{200u, kTop}, std::pair{200u, 200u}}) {
    EXPECT_EQ(SampleAt(page, x, y), kPaperLevel) << x << "," << y;
  }
}

TEST(ImageMask, OneBitPagesAreReadAndWhitenedInTheSystemsFlavour) {
  // Flavour 0: the mask clears the backing's set bits.
  CVyrImageRasterAndInformation page;
  LoadBilevel(page, PaperSheet(300, kTop, kBottom));
  ASSERT_TRUE(Detect(page));
  EXPECT_EQ(page.GetPixelFlavor(), 0u);
  ASSERT_GT(page.m_AssistantInformation.OutlineInfo.nPointCount1, 2);
  EXPECT_EQ(page.m_AssistantInformation.OutlineInfo.lpPoints1[0].x, 40 * 4);
  ASSERT_TRUE(Mask(page));
  EXPECT_EQ(page.GetPixelFlavor(), 0u);
  EXPECT_FALSE(BlackAt(page, 10, 100));
  EXPECT_FALSE(BlackAt(page, 200, 10));
  EXPECT_FALSE(BlackAt(page, 200, 100));
  // Flavour 1 comes back as flavour 0, every byte inverted: the same picture.
  CVyrImageRasterAndInformation one;
  LoadBilevel(one, PaperSheet(300, kTop, kBottom));
  one.InvertImage();
  one.SetPixelFlavor(1);
  const std::vector<uint8_t> before = Bytes(one);
  ASSERT_TRUE(Detect(one));
  EXPECT_EQ(one.GetPixelFlavor(), 0u);
  const std::vector<uint8_t> after = Bytes(one);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) ASSERT_EQ(after[i], uint8_t(~before[i])) << i;
  EXPECT_EQ(one.m_AssistantInformation.OutlineInfo.lpPoints2[0].x, 439 * 4);
}

TEST(ImageMask, APageWithoutPaperKeepsNoOutlineAndTheMaskLeavesIt) {
  CVyrImageRasterAndInformation page;
  LoadImage(page, PaperSheet(300, kTop, kBottom));
  ASSERT_TRUE(Detect(page));
  ASSERT_NE(page.m_AssistantInformation.OutlineInfo.lpPoints1, nullptr);
  // The same page made all backing: the earlier outline is not kept.
  std::memset(page.GetPtr(), kBackingLevel, page.GetSize());
  vyrtest::LogCapture log;
  EXPECT_TRUE(Detect(page)) << "a failed detection does not stop the step";
  EXPECT_TRUE(log.Contains("GetProcAddress Error in CVyrImageMask::Detect() result = " +
                           std::to_string(VYRPIX_E_NOT_FOUND)));
  EXPECT_EQ(page.m_AssistantInformation.OutlineInfo.lpPoints1, nullptr);
  EXPECT_EQ(page.m_AssistantInformation.OutlineInfo.nPointCount1, 0);
  const std::vector<uint8_t> before = Bytes(page);
  ASSERT_TRUE(Mask(page));
  EXPECT_EQ(Bytes(page), before);
  // A page without data fails before the library.
  CVyrImageRasterAndInformation empty;
  CVyrImageMask mask;
  ASSERT_TRUE(mask.Init());
  EXPECT_FALSE(mask.Detect(empty));
  EXPECT_FALSE(mask.Mask(empty));
  EXPECT_TRUE(log.Contains("GetProcAddress Error in CVyrImageMask::IsFilterEnable() GetPtr is NULL"));
  // Without Init nothing is called.
  EXPECT_FALSE(CVyrImageMask().Detect(page));
}

// ------------------------------------------------------------ patch code

uint32_t ReadPatch(CVyrImageRasterAndInformation& page, uint32_t kind) {
  VYRPIXPATCHCODE record;
  record.dwKind = kind;
  record.rArea = VYRPIXRECT{0, 0, static_cast<int32_t>(page.GetWidth()), static_cast<int32_t>(page.GetHeight())};
  record.dwResult = 99;
  CVyrPatchcode reader;
  if (!reader.Init(&record) || !reader.Detect(page)) return 99;
  return reader.GetResult();
}

TEST(Patchcode, EveryPatchIsReadAndAFlavourZeroPageStaysAsItWas) {
  for (const uint32_t kind : {0u, 2u}) {
    for (int patch = 1; patch <= 6; ++patch) {
      scansim::SheetImage sheet = scansim::MakePlainSheet(1200, 1500, false, 300, scansim::Gray(245));
      scansim::DrawPatch(sheet, patch, static_cast<int>(kind));
      CVyrImageRasterAndInformation gray;
      LoadImage(gray, sheet);
      EXPECT_EQ(ReadPatch(gray, kind), uint32_t(patch)) << patch << " kind " << kind;
      CVyrImageRasterAndInformation bilevel;
      LoadBilevel(bilevel, sheet);
      const std::vector<uint8_t> before = Bytes(bilevel);
      EXPECT_EQ(ReadPatch(bilevel, kind), uint32_t(patch)) << patch << " kind " << kind;
      EXPECT_EQ(bilevel.GetPixelFlavor(), 0u);
      EXPECT_EQ(Bytes(bilevel), before);
    }
  }
}

TEST(Patchcode, TextIsNoPatchTheSearchAreaAndRefusals) {
  scansim::SheetImage sheet = scansim::MakePlainSheet(1200, 1500, false, 300, scansim::Gray(245));
  scansim::DrawText(sheet, vyrrt::FontFace::Text, "NO PATCH HERE", 100, 200, 60);
  CVyrImageRasterAndInformation text;
  LoadImage(text, sheet);
  EXPECT_EQ(ReadPatch(text, 0), 0u);
  // The leading 3.75 inches at 300 dpi: 1125 lines.
  CVyrPatchcode reader;
  VYRPIXPATCHCODE record;
  ASSERT_TRUE(reader.Init(&record));
  ASSERT_TRUE(reader.SearchArea(text));
  EXPECT_EQ(reader.GetRecord().rArea.bottom - reader.GetRecord().rArea.top, 1125);
  EXPECT_FALSE(CVyrPatchcode().Init(nullptr));
  EXPECT_FALSE(CVyrPatchcode().Detect(text)) << "nothing is called without Init";
}

}  // namespace
