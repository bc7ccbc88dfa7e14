// The yardsticks of the end-to-end batches: the page comparisons, the page
// a host should receive for a sheet, the host's copy of a page object and
// the batch words of the scan command. A fault here would let a wrong page
// pass, so each is shown to catch the fault it is there for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "endtoend/PageComparison.h"
#include "tools/vyrhost/HostBatch.h"

namespace {

using endtoend::DeliveredPage;
using Bytes = std::vector<uint8_t>;

// The line length is passed apart from the width so that a test can build padded lines. A length
// of 0 leaves the data empty, for the compressed pages that bring their own bytes.
DeliveredPage Page(uint32_t width, uint32_t height, uint32_t bits, uint32_t bytesPerLine, uint8_t fill = 0) {
  DeliveredPage page;
  page.width = width;
  page.height = height;
  page.bitsPerPixel = bits;
  page.bytesPerLine = bytesPerLine;
  page.xResolution = 300;
  page.yResolution = 300;
  page.data.assign(uint64_t{bytesPerLine} * height, fill);
  return page;
}

// ---------------------------------------------------------------- exact pixels

TEST(PageComparison, FindsTheFirstChangedSampleAndIgnoresLinePadding) {
  DeliveredPage expected = Page(5, 3, 8, 5);
  for (size_t i = 0; i < expected.data.size(); ++i) expected.data[i] = static_cast<uint8_t>(i);
  // The padding holds 0xEE, a value no expected sample has (they run from 0 to 14), so a
  // comparison that strayed past the fifth byte of a line would report it.
  DeliveredPage padded = Page(5, 3, 8, 8, 0xEE);
  for (uint32_t y = 0; y < 3; ++y) std::memcpy(&padded.data[y * 8], &expected.data[y * 5], 5);
  EXPECT_EQ(endtoend::FirstDifference(expected, padded), "");

  padded.data[2 * 8 + 4] ^= 1;
  EXPECT_EQ(endtoend::FirstDifference(expected, padded), "line 2 byte 4: 15, expected 14");
}

TEST(PageComparison, OneBitLinesCountTheirPixelsOnlyUpToTheWidth) {
  // Ten pixels fill one byte and the top two bits of the next, so the last byte of a line counts
  // under the mask 0xC0.
  DeliveredPage expected = Page(10, 2, 1, 2);
  expected.data = {0xA5, 0x80, 0x00, 0x40};
  DeliveredPage delivered = expected;
  // 0xBF and 0x80 both begin with the bits 10, so they agree under the mask although the six bits
  // after them differ.
  delivered.data[1] = 0xBF;  // bits past pixel 9
  EXPECT_EQ(endtoend::FirstDifference(expected, delivered), "");
  // 0x40 is the second bit from the top, the last pixel inside the width. Clearing it must show,
  // which proves that the mask does not drop a real pixel.
  delivered.data[3] = 0x00;  // pixel 9 of line 1
  EXPECT_EQ(endtoend::FirstDifference(expected, delivered), "line 1 last byte: 0, expected 64");
}

TEST(PageComparison, PagesOfAnotherSizeOrDepthOrShortOfLinesDiffer) {
  const DeliveredPage expected = Page(4, 4, 8, 4);
  EXPECT_EQ(endtoend::FirstDifference(expected, Page(4, 3, 8, 4)), "size 4x3 8-bit, expected 4x4 8-bit");
  EXPECT_EQ(endtoend::FirstDifference(expected, Page(4, 4, 24, 12)), "size 4x4 24-bit, expected 4x4 8-bit");
  DeliveredPage shortPage = Page(4, 4, 8, 4);
  // The stated size still matches and one byte of 16 is gone, so the data length has to be checked
  // apart from the size, before the last line is read.
  shortPage.data.resize(15);
  EXPECT_EQ(endtoend::FirstDifference(expected, shortPage), "a page holds fewer bytes than its lines");
}

// ---------------------------------------------------------------- PSNR

TEST(PageComparison, PeakSignalToNoiseOfAKnownError) {
  const DeliveredPage expected = Page(8, 8, 24, 24, 100);
  // An error of 1 in every sample makes the mean square error 1, which leaves 10 log10(255 x 255),
  // about 48.13 dB. Counting the six padding bytes of a line as samples would shift the lines
  // against each other.
  DeliveredPage delivered = Page(8, 8, 24, 30, 101);  // every sample off by one, lines padded
  EXPECT_NEAR(endtoend::PeakSignalToNoise(expected, delivered), 10 * std::log10(255.0 * 255.0), 1e-9);
  // Equal pages have a mean square error of 0, for which the ratio has no finite value; 99 stands
  // in for it. Pages of different size give 0, which fails a floor such as the 35 dB of the batch
  // tests.
  EXPECT_EQ(endtoend::PeakSignalToNoise(expected, expected), 99);
  EXPECT_EQ(endtoend::PeakSignalToNoise(expected, Page(8, 7, 24, 24)), 0);
}

// ---------------------------------------------------------------- decoders

// Two white lines of 8 pixels in T.6: a vertical-0 code ("1") per line,
// then EOFB (two EOLs, 000000000001 each), most significant bit first.
const Bytes kTwoWhiteLines = {0xC0, 0x04, 0x00, 0x40};

TEST(PageComparison, AG4PageDecodesToItsLinesAndACutOneDoesNot) {
  DeliveredPage g4 = Page(8, 2, 1, 0);
  g4.compression = vyrhost::kCompressionG4;
  // The bits run 1, 1, then twice eleven zeros and a one, then six zeros to fill the fourth byte.
  // White pixels decode to 0 bits, so each line of 8 pixels becomes one zero byte.
  g4.data = kTwoWhiteLines;
  DeliveredPage pixels;
  ASSERT_TRUE(endtoend::DecodeG4Page(g4, pixels));
  EXPECT_EQ(pixels.bytesPerLine, 1u);
  EXPECT_EQ(pixels.data, Bytes({0x00, 0x00}));

  // The two bytes left still hold both line codes and the first EOL, so the refusal comes from the
  // incomplete end code and not from a missing line.
  g4.data.resize(2);  // EOFB cut off
  EXPECT_FALSE(endtoend::DecodeG4Page(g4, pixels));
  g4.data = kTwoWhiteLines;
  // The end code now stands where the third line should begin.
  g4.height = 3;  // a line more than the code holds
  EXPECT_FALSE(endtoend::DecodeG4Page(g4, pixels));
}

TEST(PageComparison, AJpegPageOfAnotherSizeThanStatedIsRefused) {
  DeliveredPage jpeg = Page(16, 16, 8, 0);
  jpeg.compression = vyrhost::kCompressionJpeg;
  // A start marker followed at once by an end marker: the stream has no frame header, so nothing
  // in it can confirm the stated 16x16.
  jpeg.data = {0xFF, 0xD8, 0xFF, 0xD9};
  DeliveredPage pixels;
  EXPECT_FALSE(endtoend::DecodeJpegPage(jpeg, pixels));
}

// ---------------------------------------------------------------- the expected pages

TEST(ExpectedPages, ABinaryPageHasTheTextsInkAsOnesAndTheBlankSheetAsZeros) {
  vyrhost::BatchSpec spec;
  spec.bitsPerPixel = 1;
  spec.widthMm = 100;
  spec.heightMm = 60;
  const DeliveredPage text = vyrhost::ExpectedPage(spec, 1, 0);
  EXPECT_EQ(text.width, 1181u);
  EXPECT_EQ(text.height, 708u) << "as long as the window: 2835 units of 1/1200 inch are 708.75 lines";
  // 1181 pixels need 147.6 bytes, rounded up to 148, which leaves three unused bits at the end of
  // each line.
  EXPECT_EQ(text.bytesPerLine, 148u);
  // The count takes in the unused bits too. They come to at most 3 x 708 = 2124, so they could not
  // reach the lower bound of 5000 without real ink.
  size_t ones = 0;
  for (uint8_t byte : text.data) ones += static_cast<size_t>(__builtin_popcount(byte));
  // Strokes of ink on white paper: some, and far from most, pixels black.
  EXPECT_GT(ones, 5000u);
  EXPECT_LT(ones, text.data.size() * 8 / 10);
  const DeliveredPage blank = vyrhost::ExpectedPage(spec, 3, 0);
  EXPECT_EQ(blank.data, Bytes(blank.data.size(), 0));
}

TEST(ExpectedPages, EachSideOfEachSheetHasItsOwnContent) {
  vyrhost::BatchSpec spec;
  spec.bitsPerPixel = 8;
  spec.widthMm = 100;
  spec.heightMm = 60;
  const DeliveredPage front = vyrhost::ExpectedPage(spec, 1, 0);
  EXPECT_EQ(front.bytesPerLine, front.width);
  EXPECT_NE(front.data, vyrhost::ExpectedPage(spec, 1, 1).data);
  EXPECT_NE(front.data, vyrhost::ExpectedPage(spec, 4, 0).data) << "sheet 4 is text again, with other strokes";
  // Asking again for the same sheet and side must give the same bytes, since the batch tests build
  // the expected page anew for each page they judge.
  EXPECT_EQ(front.data, vyrhost::ExpectedPage(spec, 1, 0).data);
  spec.bitsPerPixel = 24;
  EXPECT_EQ(vyrhost::ExpectedPage(spec, 2, 0).bytesPerLine, front.width * 3);
}

// ---------------------------------------------------------------- the host's copy of a page

// A page object as the product hands one out.
class FakePage : public IVSImageData {
 public:
  // Each test fills these fields to describe the page it needs; the getters just report them. With
  // file type 1 GetBuffer hands out the characters of the path instead of pixels, while GetSize
  // still reports the size of this buffer.
  Bytes buffer;
  std::string path;
  int32_t width = 0, height = 0, sync = 0, bps = 8, spp = 1, rgbOrder = 0, fileType = 0, compType = 0;
  uint8_t* GetBuffer() override { return fileType == 1 ? reinterpret_cast<uint8_t*>(path.data()) : buffer.data(); }
  int32_t GetInfoWord16() override { return 0; }
  int32_t GetInfoWord20() override { return 0; }
  int32_t GetWidth() override { return width; }
  int32_t GetHeight() override { return height; }
  int32_t GetSync() override { return sync; }
  int32_t GetSize() override { return static_cast<int32_t>(buffer.size()); }
  int32_t GetBps() override { return bps; }
  int32_t GetSpp() override { return spp; }
  int32_t GetRGBOrder() override { return rgbOrder; }
  int32_t GetXResolution() override { return 300; }
  // Differs from the horizontal 300, so a copy that took one resolution for both would be noticed.
  int32_t GetYResolution() override { return 200; }
  int32_t GetFileType() override { return fileType; }
  int32_t GetCompType() override { return compType; }
  int32_t GetCompArgument() override { return 0; }
  int32_t Release() override { return 0; }
};

TEST(HostCopy, ColourPlanesLineByLineBecomeRgbPixels) {
  FakePage image;
  image.width = 2;
  image.height = 2;
  image.sync = 4;  // planes padded to 4 bytes
  image.spp = 3;
  image.rgbOrder = 1;
  image.buffer = {1, 2, 0, 0, 3, 4, 0, 0, 5, 6, 0, 0, 7, 8, 0, 0, 9, 10, 0, 0, 11, 12, 0, 0};
  DeliveredPage page;
  ASSERT_TRUE(vyrhost::HostBatch::CopyPage(image, page));
  EXPECT_EQ(page.bitsPerPixel, 24u);
  EXPECT_EQ(page.bytesPerLine, 6u);
  EXPECT_EQ(page.data, Bytes({1, 3, 5, 2, 4, 6, 7, 9, 11, 8, 10, 12}));
  EXPECT_EQ(page.yResolution, 200u);

  // Two lines of three 4-byte planes need 24 bytes; with 20 the last blue plane is missing, and
  // the copy must refuse rather than read past the buffer.
  image.buffer.resize(20);  // planes shorter than the lines they state
  EXPECT_FALSE(vyrhost::HostBatch::CopyPage(image, page));
}

TEST(HostCopy, APageKeptInAFileIsReadFromIt) {
  vyrtest::TempFolder folder;
  FakePage image;
  image.fileType = 1;
  image.compType = vyrhost::kCompressionJpeg;
  image.width = image.height = 8;
  image.path = folder.File("page.jpg");
  const Bytes code = {0xFF, 0xD8, 1, 2, 3, 0xFF, 0xD9};
  // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
  // before CopyPage opens it.
  std::ofstream(image.path, std::ios::binary).write(reinterpret_cast<const char*>(code.data()), code.size());
  // Gives GetSize the length of the path with its terminating zero; the path itself comes from
  // GetBuffer.
  image.buffer.assign(image.path.size() + 1, 0);
  DeliveredPage page;
  ASSERT_TRUE(vyrhost::HostBatch::CopyPage(image, page));
  EXPECT_EQ(page.data, code);
  EXPECT_EQ(page.compression, vyrhost::kCompressionJpeg);
}

// ---------------------------------------------------------------- batch words

TEST(BatchWords, TheScanCommandsWordsAndTheSpecsThatCannotBeScanned) {
  vyrhost::BatchSpec spec;
  std::string error;
  // The words add up in one spec, which the checks further down go on using: the blue drop-out is
  // accepted because this spec is already gray.
  for (const char* word : {"duplex", "gray", "jpeg", "sheets=50", "quality=60", "size=210x100", "dpi=300"})
    ASSERT_TRUE(vyrhost::ParseBatchWord(word, spec, error)) << word << ": " << error;
  EXPECT_TRUE(spec.duplex);
  EXPECT_EQ(spec.bitsPerPixel, 8u);
  EXPECT_EQ(spec.compression, vyrhost::kCompressionJpeg);
  EXPECT_EQ(spec.sheets, 50u);
  EXPECT_EQ(spec.quality, 60u);
  EXPECT_EQ(spec.heightMm, 100u);
  EXPECT_EQ(vyrhost::CheckBatchSpec(spec), "");

  ASSERT_TRUE(vyrhost::ParseBatchWord("dropout=blue", spec, error)) << error;
  ASSERT_TRUE(vyrhost::ParseBatchWord("form", spec, error)) << error;
  EXPECT_EQ(spec.dropOut, 3u);
  EXPECT_TRUE(spec.forms);
  EXPECT_EQ(vyrhost::CheckBatchSpec(spec), "") << "blue dropped from gray forms";

  // Each word fails in its own way: a sign, a missing height, an unknown word, a letter after the
  // number, an unknown colour, an empty value and a zero resolution.
  for (const char* word : {"sheets=-1", "size=210", "triplex", "dpi=3x", "dropout=cyan", "dropout=", "second-window=0"})
    EXPECT_FALSE(vyrhost::ParseBatchWord(word, spec, error)) << word;

  struct Case {
    const char* words;
    const char* reason;
  };
  // Each of these words parses by itself; it is the finished spec that is refused. So
  // second-window=1300 belongs here, while second-window=0 already fails as a word.
  const Case cases[] = {
      {"bw jpeg", "JPEG codes gray and colour pages only"},
      {"color g4", "G4 codes 1-bit pages only"},
      {"sheets=0", "a batch needs at least one sheet"},
      {"jpeg quality=101", "the JPEG quality is 0 to 100"},
      {"size=500x297", "the sheet is at most"},
      {"color dropout=red", "a colour is dropped from gray or black-and-white pages"},
      {"second-window=1300", "the second window's resolution is 1 to 1200 dpi"},
  };
  for (const Case& c : cases) {
    vyrhost::BatchSpec bad;
    std::string words = c.words;
    for (size_t start = 0; start < words.size();) {
      // For the last word find gives npos, and the huge count makes substr take the rest. "bw
      // jpeg" yields "bw" with the next start at 3, then "jpeg" with the start at 7, the end.
      const size_t space = words.find(' ', start);
      ASSERT_TRUE(vyrhost::ParseBatchWord(words.substr(start, space - start), bad, error)) << error;
      start = space == std::string::npos ? words.size() : space + 1;
    }
    // Matches the reason as a prefix, so a message may go on after it, as the sheet size one can
    // with its limits.
    EXPECT_EQ(vyrhost::CheckBatchSpec(bad).rfind(c.reason, 0), 0u) << c.words;
  }
}

}  // namespace
