// The preprocess stage's page assembly: a combined stream split into both
// pages, single sides reordered and packed, pages that grow while blocks
// arrive and the background colour of the lines they add, and the blocks
// the stage refuses.
#include <gtest/gtest.h>

#include <array>

#include "foundation/buffers/VyrLargeBlockPool.h"
#include "foundation/buffers/VyrVectorBuffer.h"
#include "pipeline/PreprocTestSupport.h"
#include "pipeline/separators/ArraycorrectPivexType.h"
#include "pipeline/separators/SeparatorJpeg.h"
#include "pipeline/separators/SeparatorPivexType.h"

namespace {

using namespace preproctest;

ByteList Join(std::initializer_list<ByteList> parts) {
  ByteList all;
  for (const ByteList& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// SOI, APP0, DQT (an FFh inside its table), SOF0, DHT, SOS.
const ByteList kHeader = {
    0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x06, 'J',  'F',  'I',  'F',  0xFF, 0xDB, 0x00, 0x07, 0x00, 0xFF,
    0xDA, 0x00, 0x02, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x08, 0x00, 0x08, 0x01, 0x01, 0x11, 0x00,
    0xFF, 0xC4, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00,
};
const ByteList kA = {0x11, 0x12, 0xFF, 0x00, 0x13};
const ByteList kB = {0x21, 0x22};
const ByteList kC = {0x31};
const ByteList kD = {0x41, 0x42, 0x43};
ByteList Rst(uint8_t n) { return {0xFF, static_cast<uint8_t>(0xD0 + n)}; }
const ByteList kEoi = {0xFF, 0xD9};

struct AssemblyTest : ::testing::Test {
  FilterModel m;
  PageSetup setup;

  // The page bytes of the image messages, in order.
  static std::vector<ByteList> PageBytes(const std::vector<std::unique_ptr<CVyrMsg>>& out) {
    std::vector<ByteList> pages;
    for (CVyrImageRasterAndInformation* page : PagesOf(out)) pages.push_back(Bytes(*page));
    return pages;
  }

  // A combined JPEG sheet: both page starts, the stream in blocks of
  // `chunk` bytes, image done and both result groups.
  void SendJpegSheet(StageRun& run, const ByteList& stream, size_t chunk) {
    const VYRIMAGEINFO record = BlockRecord(setup, 1, true);
    run.SendPageStart(record, 0);
    run.SendPageStart(record, 1);
    for (size_t at = 0; at < stream.size(); at += chunk) {
      const size_t count = std::min(chunk, stream.size() - at);
      run.Send(BlockMessage(record, ByteList(stream.begin() + at, stream.begin() + at + count)));
    }
    run.Send(PlainMessage(VYR_MSG_IMAGE_DONE));
    for (int group = 0; group < 2; ++group) {
      run.Send(PlainMessage(VYR_MSG_IMAGEINFO_START));
      run.Send(InfoEndMessage());
    }
  }

  // The raw page in blocks of `blocks` lines each, image done and one
  // result group per side.
  void SendRawSheet(StageRun& run, const std::vector<int32_t>& blocks, const ByteList& raw, bool combined) {
    size_t at = 0;
    for (int32_t count : blocks) {
      const VYRIMAGEINFO record = BlockRecord(setup, count, combined);
      const size_t bytes = static_cast<size_t>(count) * record.lSync * record.lSpp;
      run.Send(BlockMessage(record, ByteList(raw.begin() + at, raw.begin() + at + bytes)));
      at += bytes;
    }
    run.Send(PlainMessage(VYR_MSG_IMAGE_DONE));
    for (int group = 0; group < (combined ? 2 : 1); ++group) {
      run.Send(PlainMessage(VYR_MSG_IMAGEINFO_START));
      run.Send(InfoEndMessage());
    }
  }

  void PrepareJpeg(uint32_t pixels) {
    setup.compression = kJpeg;
    setup.pixels = pixels;
    setup.lines = 30;  // a JPEG page starts at a third: 10 lines
    PrepareWindows(m, setup);
    MakeCombinedDuplex(m);
  }
};

// ------------------------------------------------------------------ JPEG

class JpegChunks : public AssemblyTest, public ::testing::WithParamInterface<size_t> {};

// The restart intervals alternate between the sides; each page gets a
// complete stream with its own restart sequence, whatever the blocks, and
// the filter is told what the scanner sent for each side.
TEST_P(JpegChunks, ACombinedStreamSplitsIntoOneStreamPerSide) {
  PrepareJpeg(64);
  StageRun run(m);
  run.Script()->runFilter = false;
  run.SendFilter();
  SendJpegSheet(run, Join({kHeader, kA, Rst(0), kB, Rst(1), kC, Rst(2), kD, kEoi}), GetParam());
  run.Process();

  const auto out = run.Output();
  ASSERT_FALSE(run.Failed());
  const std::vector<ByteList> pages = PageBytes(out);
  ASSERT_EQ(pages.size(), 2u);
  const ByteList first = Join({kHeader, kA, Rst(0), kC, Rst(1), kEoi});
  const ByteList second = Join({kHeader, kB, Rst(0), kD, kEoi});
  EXPECT_EQ(pages[0], first);
  EXPECT_EQ(pages[1], second);
  for (CVyrImageRasterAndInformation* page : PagesOf(out)) {
    EXPECT_EQ(page->GetCompType(), kJpeg);
    EXPECT_EQ(page->GetRealImageHeight(), page->GetHeight()) << "a JPEG page counts its lines once filtered";
  }
  auto* filter = dynamic_cast<CVyrPreprocFilter*>(run.Stage().m_FilterObject.Get());
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->GetSizeForJpegData(0), first.size());
  EXPECT_EQ(filter->GetSizeForJpegData(1), second.size());
  EXPECT_EQ(filter->GetWidthForJpegData(0), 64);
  EXPECT_EQ(filter->GetHeightForJpegData(0), 30);
}

INSTANTIATE_TEST_SUITE_P(Blocks, JpegChunks, ::testing::Values(size_t{1}, size_t{7}, size_t{4096}));

// A block larger than the room left grows each page to at least twice its
// size, or to the whole block after the bytes written when that is more.
TEST_F(AssemblyTest, AJpegBlockLargerThanTheRoomLeftAtLeastDoublesThePage) {
  PrepareJpeg(64);
  StageRun run(m);
  run.SendFilter();
  const VYRIMAGEINFO record = BlockRecord(setup, 1, true);
  run.SendPageStart(record, 0);
  run.SendPageStart(record, 1);
  run.Process();
  const uint32_t initial = run.Stage().m_PageImage[0]->GetSize();
  ASSERT_EQ(initial, 10u * 64u);

  run.Send(BlockMessage(record, Join({kHeader, ByteList(600, 0x11)})));
  run.Process();
  for (int order = 0; order < 2; ++order) {
    EXPECT_EQ(run.Stage().m_PageImage[order]->GetSize(), 2 * initial) << "order " << order;
  }
  run.Send(BlockMessage(record, ByteList(5000, 0x22)));
  run.Process();
  const uint64_t written = run.Stage().m_separatorJpeg.GetFirstLength();
  EXPECT_EQ(written, kHeader.size() + 5600);
  EXPECT_GE(run.Stage().m_PageImage[0]->GetSize(), written + 2) << "the whole block fits, and the end marker";
  EXPECT_EQ(run.Stage().m_PageImage[0]->GetSize() % 64, 0u) << "whole lines";
  EXPECT_FALSE(run.Failed());
}

// A stream cut before its end marker still ends in one: the page keeps two
// bytes for it even where the stream fills the page to the last byte.
TEST_F(AssemblyTest, AStreamCutBeforeItsEndStillEndsInEndOfImage) {
  PrepareJpeg(1);  // one byte per line: the page grows to exactly what is needed
  StageRun run(m);
  run.Script()->runFilter = false;
  run.SendFilter();
  const ByteList cut = Join({kHeader, kA, ByteList(40, 0x55)});
  SendJpegSheet(run, cut, cut.size());
  run.Process();
  const std::vector<ByteList> pages = PageBytes(run.Output());
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0], Join({cut, kEoi}));
  EXPECT_EQ(pages[1], Join({kHeader, kEoi}));
}

// A separator that cannot write what a block holds refuses it; the stage
// reports that, and no page goes on cut short.
TEST_F(AssemblyTest, ASeparatorRefusalIsAnInternalError) {
  PrepareJpeg(64);
  StageRun run(m);
  uint8_t first[8] = {};
  uint8_t second[8] = {};
  run.Stage().m_separatorJpeg.Start(first, sizeof(first), second, sizeof(second));
  CVyrImageRasterAndInformation block;
  const ByteList stream = Join({kHeader, kA});
  ASSERT_TRUE(block.SetSize(static_cast<uint32_t>(stream.size())));
  std::memcpy(block.GetPtr(), stream.data(), stream.size());
  EXPECT_FALSE(run.Stage().SeparateJpeg(block));
  const auto out = run.Output();
  ASSERT_EQ(TypesOf(out), std::vector<uint32_t>{VYR_MSG_ERROR});
  EXPECT_EQ(SenseOf(*out[0]), std::make_pair(7u, 1u));
  EXPECT_TRUE(run.Failed());
}

// ------------------------------------------------------------------ sensor lines

struct SensorCase {
  const char* name;
  uint32_t bits;
  bool combined;
};

// The lines each side gets from the stage equal what the family's decoder
// makes of the whole page at once: block boundaries and growing pages
// neither lose nor move a sample. 300 dpi, sensor layout 0, the sensor's
// full line (5616 samples for both sides, 2808 for one).
class SensorPages : public AssemblyTest, public ::testing::WithParamInterface<SensorCase> {};

TEST_P(SensorPages, TheStagesPagesMatchTheDecoderOverTheWholePage) {
  ScopedSensorVersion version(0);
  const SensorCase& c = GetParam();
  setup.pixels = 2808;
  setup.lines = 6;  // fewer than the page brings: the pages grow
  setup.bitsPerPixel = c.bits;
  PrepareWindows(m, setup);
  if (c.combined) MakeCombinedDuplex(m);
  const std::vector<int32_t> blocks = {5, 4, 7};
  const int32_t lines = 16;

  // The reference: one decoder run over the whole raw page.
  const VYRIMAGEINFO whole = BlockRecord(setup, lines, c.combined);
  const ByteList raw = Counting(static_cast<size_t>(lines) * whole.lSync, 3);
  std::vector<ByteList> expected;
  // A single side's page is laid out in the lines the decoder writes (at
  // 12 bits: 16-bit samples of the sensor's width), or later stages read
  // each line into the next.
  uint32_t expectedWidth = 0, expectedBps = 0, expectedSync = 0;
  if (c.combined) {
    const uint64_t perSide = CSeparatorPivexType::GetOutputBytesPerSide(whole);
    ByteList first(perSide), second(perSide);
    CSeparatorStrandelType separator;
    separator.Start(first.data(), perSide, second.data(), perSide);
    separator.m_SrcImgInfo = whole;
    ASSERT_EQ(separator.Separate(raw.data(), raw.size()), kSeparatorOk);
    expected = {first, second};
  } else {
    CVyrImageRaster image;
    ASSERT_TRUE(image.CreateImageEx(&whole));
    std::memcpy(image.GetPtr(), raw.data(), raw.size());
    CArraycorrectStrandelType corrector;
    ASSERT_TRUE(corrector.ArrayCollect(image));
    expected = {ByteList(image.GetPtr(), image.GetPtr() + image.GetSize())};
    expectedWidth = image.GetWidth(), expectedBps = image.GetBps(), expectedSync = image.GetSync();
  }

  StageRun run(m);
  run.SendFilter();
  run.SendPageStart(BlockRecord(setup, 1, c.combined), 0);
  if (c.combined) run.SendPageStart(BlockRecord(setup, 1, c.combined), 1);
  SendRawSheet(run, blocks, raw, c.combined);
  run.Process();

  const auto out = run.Output();
  ASSERT_FALSE(run.Failed());
  const auto pages = PagesOf(out);
  ASSERT_EQ(pages.size(), expected.size());
  for (size_t side = 0; side < pages.size(); ++side) {
    ASSERT_GE(pages[side]->GetSize(), expected[side].size()) << "side " << side;
    EXPECT_TRUE(std::equal(expected[side].begin(), expected[side].end(), pages[side]->GetPtr())) << "side " << side;
    EXPECT_EQ(pages[side]->GetRealImageHeight(), static_cast<uint32_t>(lines));
    if (!c.combined) {
      EXPECT_EQ(pages[side]->GetWidth(), expectedWidth);
      EXPECT_EQ(pages[side]->GetBps(), expectedBps);
      EXPECT_EQ(pages[side]->GetSync(), expectedSync);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, SensorPages,
                         ::testing::Values(SensorCase{"Duplex8", 8, true}, SensorCase{"Duplex12", 12, true},
                                           SensorCase{"Simplex8", 8, false}, SensorCase{"Simplex12", 12, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// At 12 bits the separator writes two bytes per sample of a side, more than
// half of a block's packed bytes: the pages grow by that.
TEST_F(AssemblyTest, ATwelveBitCombinedPageGrowsByWhatTheSeparatorWrites) {
  setup.pixels = 100;
  setup.lines = 2;
  setup.bitsPerPixel = 12;
  PrepareWindows(m, setup);
  MakeCombinedDuplex(m);
  StageRun run(m);
  run.SendFilter();
  const VYRIMAGEINFO record = BlockRecord(setup, 8, true);
  run.SendPageStart(record, 0);
  run.SendPageStart(record, 1);
  run.Send(BlockMessage(record, Counting(8 * static_cast<size_t>(record.lSync))));
  run.Process();
  EXPECT_FALSE(run.Failed());
  EXPECT_EQ(CSeparatorPivexType::GetOutputBytesPerSide(record), 8u * 200u);
  for (int order = 0; order < 2; ++order) {
    EXPECT_GE(run.Stage().m_PageImage[order]->GetSize(), 8u * 200u) << "order " << order;
  }
}

// ------------------------------------------------------------------ background

struct FillCase {
  const char* name;
  uint32_t composition;
  uint32_t bits;
  VYRBACKGROUNDAVERAGE background;
  uint8_t planes[3];  // the fill byte of each plane (one plane unless colour)
};

class BackgroundFill : public AssemblyTest, public ::testing::WithParamInterface<FillCase> {};

// The lines a page has beyond its data hold the side's background: those
// of its first size and those a block adds.
TEST_P(BackgroundFill, LinesWithoutDataHoldTheBackground) {
  const FillCase& c = GetParam();
  setup.dpi = 200;  // the sensor reorder leaves 200 dpi lines alone
  setup.lines = 4;
  setup.composition = c.composition;
  setup.bitsPerPixel = c.bits;
  PrepareWindows(m, setup);
  StageRun run(m);
  run.SendFilter();
  run.Send(ShadingMessage(c.background, VYRBACKGROUNDAVERAGE{}));
  run.SendPageStart(BlockRecord(setup, 1, false), 0);
  for (int32_t lines : {2, 3}) {
    const VYRIMAGEINFO record = BlockRecord(setup, lines, false);
    run.Send(BlockMessage(record, ByteList(static_cast<size_t>(lines) * record.lSync * record.lSpp, 0x0F)));
  }
  run.Send(PlainMessage(VYR_MSG_IMAGE_DONE));
  run.Send(InfoEndMessage());
  run.Process();

  const auto out = run.Output();
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out[0]->GetType(), VYR_MSG_SHADING_DATA) << "the shading data travel on";
  const auto pages = PagesOf(out);
  ASSERT_EQ(pages.size(), 1u);
  CVyrImageRasterAndInformation& page = *pages[0];
  ASSERT_EQ(page.GetHeight(), 8u) << "the page doubled for the fifth line";
  const uint32_t planeCount = c.composition == CVyrWindowData::kCompositionRGB ? 3 : 1;
  const uint32_t sync = page.GetSync();
  const uint8_t* data = page.GetPtr();
  for (uint32_t line = 5; line < 8; ++line) {
    for (uint32_t plane = 0; plane < planeCount; ++plane) {
      const uint8_t* at = data + (line * planeCount + plane) * sync;
      EXPECT_EQ(ByteList(at, at + sync), ByteList(sync, c.planes[plane])) << "line " << line << " plane " << plane;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Depths, BackgroundFill,
    ::testing::Values(FillCase{"Binary", CVyrWindowData::kCompositionBiLevel, 1, {0, 0, 0, 0, 8}, {0xFF, 0, 0}},
                      FillCase{"GrayOf12Bits", CVyrWindowData::kCompositionGray, 8, {0xABC, 0, 0, 0, 12}, {0xAB, 0, 0}},
                      FillCase{"GrayOf4Bits", CVyrWindowData::kCompositionGray, 8, {0x5, 0, 0, 0, 4}, {0x50, 0, 0}},
                      FillCase{
                          "Colour", CVyrWindowData::kCompositionRGB, 8, {0, 0x12, 0x34, 0x56, 8}, {0x12, 0x34, 0x56}}),
    [](const auto& info) { return std::string(info.param.name); });

// A page is not filled before its lines come: the separator writes the
// background into the places its layout leaves and the rest is filled
// when the page is complete. The pages must be byte for byte what a page
// filled whole at its image start and then written would be, also in
// memory that the large-block pool hands out again (which holds what its
// last page left), and when the pages grow while the lines come.
struct OwedCase {
  const char* name;
  uint32_t composition;
  uint32_t bits;
  uint32_t pageLines;  // of the window: below 40 the pages grow
  bool combined;
};

class OwedBackgroundPages : public AssemblyTest, public ::testing::WithParamInterface<OwedCase> {
 protected:
  // Large blocks of many sizes, written over and given back to the open
  // pool, so that the pages are made of them.
  static void DirtyThePool(size_t least, size_t most) {
    std::vector<std::unique_ptr<rst::CVyrVectorBuffer>> blocks;
    for (size_t bytes = least; bytes <= most; bytes += bytes / 8 + 1) {
      blocks.push_back(std::make_unique<rst::CVyrVectorBuffer>(static_cast<uint32_t>(bytes)));
      std::memset(blocks.back()->GetPtr(), 0xEE, bytes);
    }
  }

  // A page of `bytes` bytes of `sync`-byte plane lines filled with each
  // plane's background, then written by the family's separator.
  static std::vector<ByteList> FilledThenSeparated(const std::vector<uint32_t>& sizes, uint32_t sync, uint32_t planes,
                                                   const std::array<std::array<uint8_t, 3>, 2>& fill,
                                                   const VYRIMAGEINFO& whole, const ByteList& raw) {
    std::vector<ByteList> pages;
    for (size_t side = 0; side < sizes.size(); ++side) {
      ByteList page(sizes[side]);
      for (size_t at = 0; at < page.size(); at += sync) {
        std::memset(page.data() + at, fill[side][(at / sync) % planes], std::min<size_t>(sync, page.size() - at));
      }
      pages.push_back(page);
    }
    CSeparatorStrandelType separator;
    separator.Start(pages[0].data(), pages[0].size(), pages[1].data(), pages[1].size());
    separator.m_SrcImgInfo = whole;
    EXPECT_EQ(separator.Separate(raw.data(), raw.size()), kSeparatorOk);
    return pages;
  }
};

TEST_P(OwedBackgroundPages, EqualPagesFilledWholeBeforeTheirLines) {
  ScopedSensorVersion version(0);
  const OwedCase& c = GetParam();
  rst::CVyrLargeBlockPool::Scope pool;
  setup.pixels = 2808;
  setup.lines = c.pageLines;
  setup.composition = c.composition;
  setup.bitsPerPixel = c.bits;
  PrepareWindows(m, setup);
  if (c.combined) MakeCombinedDuplex(m);
  const uint32_t planes = c.composition == CVyrWindowData::kCompositionRGB ? 3 : 1;
  const uint32_t sync = (c.bits * setup.pixels + 7) / 8;
  DirtyThePool(size_t{sync} * planes * 8, size_t{sync} * planes * 800);
  // Each side its own background; a binary page is white (1 bits).
  const VYRBACKGROUNDAVERAGE front{0x21, 0x12, 0x34, 0x56, 8};
  const VYRBACKGROUNDAVERAGE back{0x43, 0x65, 0x87, 0xA9, 8};
  std::array<std::array<uint8_t, 3>, 2> fill = {{{0x12, 0x34, 0x56}, {0x65, 0x87, 0xA9}}};
  if (planes == 1) fill = {{{0x21, 0, 0}, {0x43, 0, 0}}};
  if (c.bits == 1) fill = {{{0xFF, 0, 0}, {0xFF, 0, 0}}};

  const int32_t lines = 400;
  const std::vector<int32_t> blocks = {150, 97, 153};
  const VYRIMAGEINFO whole = BlockRecord(setup, lines, c.combined);
  const ByteList raw = Counting(static_cast<size_t>(lines) * whole.lSync * whole.lSpp, 5);

  StageRun run(m);
  run.SendFilter();
  run.Send(ShadingMessage(front, back));
  run.SendPageStart(BlockRecord(setup, 1, c.combined), 0);
  if (c.combined) run.SendPageStart(BlockRecord(setup, 1, c.combined), 1);
  SendRawSheet(run, blocks, raw, c.combined);
  run.Process();
  const auto out = run.Output();
  ASSERT_FALSE(run.Failed());
  const auto pages = PagesOf(out);
  ASSERT_EQ(pages.size(), c.combined ? 2u : 1u);

  if (c.combined) {
    const std::vector<ByteList> expected =
        FilledThenSeparated({pages[0]->GetSize(), pages[1]->GetSize()}, sync, planes, fill, whole, raw);
    for (size_t side = 0; side < 2; ++side) EXPECT_EQ(Bytes(*pages[side]), expected[side]) << "side " << side;
  } else {
    // One side: the reordered lines, then the background to the page's end.
    CVyrImageRaster image;
    ASSERT_TRUE(image.CreateImageEx(&whole));
    std::memcpy(image.GetPtr(), raw.data(), raw.size());
    CArraycorrectStrandelType corrector;
    ASSERT_TRUE(corrector.ArrayCollect(image));
    ByteList expected(pages[0]->GetSize());
    for (size_t place = 0; place < expected.size(); place += sync)
      std::memset(expected.data() + place, fill[0][(place / sync) % planes], sync);
    std::memcpy(expected.data(), image.GetPtr(), image.GetSize());
    EXPECT_EQ(Bytes(*pages[0]), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Depths, OwedBackgroundPages,
    ::testing::Values(OwedCase{"CombinedGray", CVyrWindowData::kCompositionGray, 8, 600, true},
                      OwedCase{"CombinedGrayGrowing", CVyrWindowData::kCompositionGray, 8, 100, true},
                      OwedCase{"CombinedColour", CVyrWindowData::kCompositionRGB, 8, 600, true},
                      OwedCase{"CombinedColourGrowing", CVyrWindowData::kCompositionRGB, 8, 130, true},
                      OwedCase{"CombinedBinary", CVyrWindowData::kCompositionBiLevel, 1, 600, true},
                      OwedCase{"CombinedBinaryGrowing", CVyrWindowData::kCompositionBiLevel, 1, 100, true},
                      OwedCase{"OneSideGray", CVyrWindowData::kCompositionGray, 8, 600, false},
                      OwedCase{"OneSideColourGrowing", CVyrWindowData::kCompositionRGB, 8, 130, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A binary page is filled white: 1 in the usual flavour, 0 in flavour 1.
TEST_F(AssemblyTest, BinaryBackgroundFollowsThePixelFlavour) {
  setup.composition = CVyrWindowData::kCompositionBiLevel;
  setup.bitsPerPixel = 1;
  PrepareWindows(m, setup);
  StageRun run(m);
  ASSERT_TRUE(run.Stage().SetMPageImage(0));
  EXPECT_EQ(run.Stage().GetBackgroundFillColor(0), 1u);
  run.Stage().m_PageImage[0]->SetPixelFlavor(1);
  EXPECT_EQ(run.Stage().GetBackgroundFillColor(0), 0u);
}

// ------------------------------------------------------------------ refusals

// A block whose lines need more bytes than it holds is an internal error;
// nothing of it reaches the page.
class ShortBlock : public AssemblyTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ShortBlock, IsAnInternalErrorAndAppendsNothing) {
  PrepareWindows(m, setup);
  if (GetParam()) MakeCombinedDuplex(m);
  StageRun run(m);
  run.SendFilter();
  const VYRIMAGEINFO record = BlockRecord(setup, 4, GetParam());
  run.SendPageStart(record, 0);
  if (GetParam()) run.SendPageStart(record, 1);
  run.Process();
  const ByteList before = Bytes(*run.Stage().m_PageImage[0]);
  run.Send(BlockMessage(record, ByteList(3 * static_cast<size_t>(record.lSync), 0x77)));
  run.Process();

  const auto out = run.Output();
  ASSERT_EQ(TypesOf(out), std::vector<uint32_t>{VYR_MSG_ERROR});
  EXPECT_EQ(SenseOf(*out[0]), std::make_pair(7u, 1u));
  EXPECT_EQ(Bytes(*run.Stage().m_PageImage[0]), before);
  EXPECT_EQ(run.Stage().m_PageImage[0]->GetRealImageHeight(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Streams, ShortBlock, ::testing::Bool());

// Blocks the stage cannot append: an image message without an image, a
// compression type it does not know (one side, and a combined stream).
TEST_F(AssemblyTest, BlocksItCannotAppendAreInternalErrors) {
  struct Case {
    const char* name;
    bool combined;
    uint32_t compression;
    bool withImage;
  };
  for (const Case& c :
       {Case{"no image", false, 0, false}, Case{"one side, G4", false, 3, true}, Case{"combined, G4", true, 3, true}}) {
    SCOPED_TRACE(c.name);
    FilterModel model;
    PageSetup page;
    page.compression = c.compression;
    PrepareWindows(model, page);
    if (c.combined) MakeCombinedDuplex(model);
    StageRun run(model);
    run.SendFilter();
    const VYRIMAGEINFO record = BlockRecord(page, 1, c.combined);
    run.SendPageStart(record, 0);
    if (c.combined) run.SendPageStart(record, 1);
    run.Send(c.withImage ? BlockMessage(record, ByteList(static_cast<size_t>(record.lSync), 1))
                         : new CVyrImgMsg(VYR_MSG_IMAGE));
    run.Process();
    EXPECT_EQ(TypesOf(run.Output()), std::vector<uint32_t>{VYR_MSG_ERROR});
  }
}

}  // namespace
