// Reading a page in blocks: the block geometry from the window last sent,
// the trimmed last block, and the blocks that cannot be made.
#include <gmock/gmock.h>

#include <numeric>

#include "acquisition/AcquisitionTestSupport.h"

namespace acqtest {
namespace {

// Feeds generated sheets from a simulated scanner through whole batches and checks how each page's
// image stream is cut into blocks. A test applies its settings, queues sheets, runs the batch, and
// then judges the recorded messages and the number of image READs. The fixture's helpers filter
// that recording, so they are of use only after RunBatch. Where the geometry alone matters, a
// block record is built straight from the window and no sheet is fed.
const Bytes kImageRead = {0x28, 0x00, 0x00};

class PageReadTest : public ScanFixture {
 protected:
  ScanSettings settings;

  std::vector<Seen> Blocks() {
    std::vector<Seen> blocks;
    for (const Seen& seen : scan->Recorded())
      if (seen.type == VYR_MSG_IMAGE) blocks.push_back(seen);
    return blocks;
  }
  // Turning each sense into text such as 5/55h/00h lets one vector comparison check both how many
  // errors came and which ones.
  std::vector<std::string> Errors() {
    std::vector<std::string> errors;
    for (const Seen& seen : scan->Recorded())
      if (seen.type == VYR_MSG_ERROR) errors.push_back(SenseText(seen.sense));
    return errors;
  }
  int Count(uint32_t type) {
    int count = 0;
    for (const Seen& seen : scan->Recorded()) count += seen.type == type ? 1 : 0;
    return count;
  }
  // SetLastSendData has to come first, because CreateImageInfo works from the window that was last
  // sent. A failed step does not stop the test here; the zeroed record is returned and the
  // caller's checks fail on it.
  VYRIMAGEINFO BlockRecord() {
    VYRIMAGEINFO info{};
    EXPECT_TRUE(scan->SetLastSendData());
    EXPECT_TRUE(scan->CreateImageInfo(&info, 0));
    return info;
  }
};

// A colour duplex window at 300 dpi, 9920 x 14032 of 1/1200 inch: the
// combined line holds both sides, three planes of 4960 bytes.
TEST_F(PageReadTest, ColourDuplexBlocksAreSeventyLinesInLineOrder) {
  settings.duplex = true;
  ApplyScanSettings(*scan, settings);
  // Each side is 9920 * 300 / 1200 = 2480 pixels, so the two sides side by side make 4960. A line
  // takes 3 * 4960 = 14880 bytes, and 70 lines are 1041600 bytes; a 71st would pass one mebibyte
  // (1048576).
  const VYRIMAGEINFO info = BlockRecord();
  EXPECT_EQ(info.lWidth, 4960);
  EXPECT_EQ(info.lSync, 4960);
  EXPECT_EQ(info.lRGBOrder, LINE_ORDER);
  EXPECT_EQ(info.lSpp, 3);
  EXPECT_EQ(info.lBps, 8);
  EXPECT_EQ(info.lHeight, 70);
}

TEST_F(PageReadTest, ThePlatenGivesPixelOrder) {
  settings.platen = true;
  settings.width = 4800;
  ApplyScanSettings(*scan, settings);
  // 4800 units of 1/1200 inch are 1200 pixels at 300 dpi. With the three colour bytes of a pixel
  // next to each other, lSync is the whole line of 3600 bytes, not one plane as in line order.
  const VYRIMAGEINFO info = BlockRecord();
  EXPECT_EQ(info.lRGBOrder, PIXEL_ORDER);
  EXPECT_EQ(info.lWidth, 1200);
  EXPECT_EQ(info.lSync, 3600);
}

TEST_F(PageReadTest, AWholeDuplexPageComesInFiftyFullBlocksAndOneOfEightLines) {
  settings.duplex = true;
  settings.maxDocuments = 1;
  ApplyScanSettings(*scan, settings);
  const uint64_t line = 3 * 4960;
  // The sheet holds exactly the window's 14032 * 300 / 1200 = 3508 lines, which is 50 * 70 + 8.
  scanner.AddSheet(ScannerSimulator::GeneratedSheet(line * 3508));
  RunBatch();
  const std::vector<Seen> blocks = Blocks();
  ASSERT_EQ(blocks.size(), 51u);
  for (size_t i = 0; i < 50; ++i) ASSERT_EQ(blocks[i].record.lHeight, 70) << "block " << i;
  EXPECT_EQ(blocks[50].record.lHeight, 8);
  EXPECT_EQ(blocks[50].bytes, line * 8);
  // One READ for each block: none follows the eight-line block to find the end of the page.
  EXPECT_EQ(CountCommands(kImageRead), 51);
}

TEST_F(PageReadTest, JpegBlocksAreAtMostOneMebibyteAndTheLastKeepsItsExactCount) {
  settings.compression = 0x80;
  settings.maxDocuments = 1;
  ApplyScanSettings(*scan, settings);
  scan->keepData = true;
  // 2397153 bytes need at least three blocks of a mebibyte. The remainder of 300001 is no multiple
  // of the 7440-byte line, so trimming compressed data to whole lines would show in the joined
  // size.
  const uint64_t length = 2 * 1048576 + 300001;
  scanner.AddSheet(ScannerSimulator::GeneratedSheet(length));
  RunBatch();
  const std::vector<Seen> blocks = Blocks();
  ASSERT_GE(blocks.size(), 3u);
  Bytes joined;
  for (const Seen& block : blocks) {
    EXPECT_LE(block.bytes, 1048576u);
    joined.insert(joined.end(), block.data.begin(), block.data.end());
  }
  ASSERT_EQ(joined.size(), length);
  // Every 4099th byte is compared to keep the loop short. Its last step falls 3336 bytes before
  // the final byte, which is why that one is checked separately.
  for (uint64_t i = 0; i < length; i += 4099) ASSERT_EQ(joined[i], ScannerSimulator::ImageByte(i)) << i;
  EXPECT_EQ(joined.back(), ScannerSimulator::ImageByte(length - 1));
}

// A block is as many whole lines as fit in a mebibyte: 422 * 2480 = 1046560 bytes, while 423 lines
// would be 1049040.
struct ShortReadCase {
  const char* name;
  uint64_t sheetBytes;  // with 2480-byte lines, 422 lines a block
  int fullBlocks;
  // Zero differs from -1: a last block is still expected, with a height of 0.
  int lastLines;  // -1: no last block
};

class ShortReadTest : public PageReadTest, public ::testing::WithParamInterface<ShortReadCase> {};

TEST_P(ShortReadTest, TheLastBlockIsTrimmedToWholeLines) {
  settings.composition = CVyrWindowData::kCompositionGray;
  settings.maxDocuments = 1;
  ApplyScanSettings(*scan, settings);
  scanner.AddSheet(ScannerSimulator::GeneratedSheet(GetParam().sheetBytes));
  RunBatch();
  const std::vector<Seen> blocks = Blocks();
  const int expected = GetParam().fullBlocks + (GetParam().lastLines >= 0 ? 1 : 0);
  ASSERT_EQ(static_cast<int>(blocks.size()), expected);
  for (int i = 0; i < GetParam().fullBlocks; ++i) {
    EXPECT_EQ(blocks[i].record.lHeight, 422);
  }
  if (GetParam().lastLines >= 0) {
    EXPECT_EQ(blocks.back().record.lHeight, GetParam().lastLines);
  }
  // The page still opens and closes.
  EXPECT_EQ(Count(VYR_MSG_IMAGE_START), 1);
  EXPECT_EQ(Count(VYR_MSG_IMAGE_DONE), 1);
  EXPECT_EQ(Count(VYR_MSG_IMAGEINFO_END), 1);
}

// Two exact blocks are followed by no empty third one, and a sheet without data gives no block at
// all. With 1240 bytes over, half a line, the extra block does come, but trimmed to 0 lines.
INSTANTIATE_TEST_SUITE_P(Reads, ShortReadTest,
                         ::testing::Values(ShortReadCase{"firstReadShort", 2480 * 100, 0, 100},
                                           ShortReadCase{"exactBlocks", 2480ull * 422 * 2, 2, -1},
                                           ShortReadCase{"nothingCame", 0, 0, -1},
                                           ShortReadCase{"blockAndAHalfLine", 2480ull * 422 + 1240, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PageReadTest, AResidueAboveTheBlockSizeCountsAsAnEmptyBlock) {
  settings.composition = CVyrWindowData::kCompositionGray;
  settings.maxDocuments = 1;
  ApplyScanSettings(*scan, settings);
  scanner.AddSheet(ScannerSimulator::GeneratedSheet(2480ull * 1000));
  // The 1000 lines would make blocks of 422, 422 and 156. The second READ states a residue far
  // larger than the block, so taking it from the block size would give a negative count; the page
  // ends there with one block and no error.
  scanner.ShortenImageRead(2, 0x7FFFFFF0);
  RunBatch();
  const std::vector<Seen> blocks = Blocks();
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].record.lHeight, 422);
  EXPECT_EQ(Count(VYR_MSG_IMAGE_DONE), 1);
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

struct UnreadableCase {
  const char* name;
  uint32_t width;
  uint32_t maxTransfer;
};

class UnreadableBlockTest : public PageReadTest, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableBlockTest, NoBlockImageAndAMemoryError) {
  // Connecting again puts the case's transfer limit in force; it must happen before the batch,
  // which sizes its blocks by it.
  Connect(*scan, scanner, GetParam().maxTransfer);
  settings.composition = CVyrWindowData::kCompositionGray;
  settings.width = GetParam().width;
  settings.maxDocuments = 1;
  ApplyScanSettings(*scan, settings);
  scanner.AddSheet(ScannerSimulator::GeneratedSheet(2480ull * 10));
  RunBatch();
  // The failure comes before any image READ is sent, and the batch still closes with its done
  // message after the single error.
  EXPECT_EQ(CountCommands(kImageRead), 0);
  EXPECT_EQ(Count(VYR_MSG_IMAGE), 0);
  EXPECT_EQ(Errors(), std::vector<std::string>{"5/55h/00h"});
  EXPECT_EQ(scan->Recorded().back().type, VYR_MSG_BATCH_DONE);
}

// A gray line of width 9920 is 2480 bytes, so a limit of 2479 is the largest that cannot carry one
// line.
INSTANTIATE_TEST_SUITE_P(Lines, UnreadableBlockTest,
                         ::testing::Values(UnreadableCase{"lineLongerThanATransfer", 9920, 2479},
                                           UnreadableCase{"tinyTransfer", 9920, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

// A window narrower than a pixel gives lines of no bytes: no block can hold
// them (the batch has already refused such a page size at its start).
TEST_F(PageReadTest, ALineOfNoBytesMakesNoBlock) {
  settings.composition = CVyrWindowData::kCompositionGray;
  ApplyScanSettings(*scan, settings);
  ASSERT_TRUE(scan->SetLastSendData());
  // The width is changed in the kept copy of the sent window, after SetLastSendData has filled it.
  // Two units of 1/1200 inch are half a pixel at 300 dpi, which rounds down to none.
  ASSERT_TRUE(scan->LastSetWindow(0).SetValue(CVyrWindowData::Width, 2));
  VYRIMAGEINFO info{};
  EXPECT_FALSE(scan->CreateImageInfo(&info, 0));
  EXPECT_EQ(scan->CreateImageRasterObject(), nullptr);
  ASSERT_TRUE(scan->LastSetWindow(0).SetValue(CVyrWindowData::Width, 9920));
  // The caller owns the returned raster. Restoring the width is enough to make the same call
  // succeed, so the refusal above leaves nothing behind.
  std::unique_ptr<CVyrImageRasterAndInformation> block(scan->CreateImageRasterObject());
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->GetSize(), 2480u * 422);
}

TEST_F(PageReadTest, EverySheetIsSizedByItsWindowNotByTheSheetBefore) {
  settings.composition = CVyrWindowData::kCompositionGray;
  settings.autoSize = true;
  settings.maxDocuments = 2;
  ApplyScanSettings(*scan, settings);
  for (int i = 0; i < 2; ++i) {
    ScannerSimulator::Sheet sheet = ScannerSimulator::GeneratedSheet(2480ull * 500);
    // The first sheet was found half as wide and a tenth as long.
    if (i == 0) sheet.autoSize.answer = BigEndian32({0, 0, 4960, 1403});
    scanner.AddSheet(sheet);
  }
  RunBatch();
  std::vector<Seen> starts;
  for (const Seen& seen : scan->Recorded())
    if (seen.type == VYR_MSG_PRE_IMAGE_INFORMATION) starts.push_back(seen);
  ASSERT_EQ(starts.size(), 2u);
  // The detected width of 4960 units would be 1240 pixels; the record keeps the window's 2480 even
  // for the sheet that was measured.
  EXPECT_EQ(starts[0].record.lWidth, 2480);
  EXPECT_EQ(starts[1].record.lWidth, 2480);
  EXPECT_EQ(starts[1].record.lHeight, starts[0].record.lHeight);
  // Both sheets in blocks of the window's width: 422 lines and the rest.
  const std::vector<Seen> blocks = Blocks();
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[2].record.lWidth, 2480);
  // Had the second sheet inherited 1240-byte lines, a block would hold 845 of them instead of 422.
  EXPECT_EQ(blocks[2].record.lHeight, 422);
  EXPECT_EQ(blocks[3].record.lHeight, 500 - 422);
}

}  // namespace
}  // namespace acqtest
