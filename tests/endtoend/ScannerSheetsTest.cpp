// The sheets the feeder hands the scanner thread, read back by the
// preprocess stage's own separators: each side comes back as the page the
// host should receive. Without this a batch could fail (or pass) for the
// simulator's sake rather than the product's.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/image/VyrImageRaster.h"
#include "pipeline/separators/ArraycorrectPivexType.h"
#include "pipeline/separators/SeparatorPivexType.h"
#include "common/TestSupport.h"
#include "tools/vyrhost/BatchSheets.h"
#include "tools/vyrhost/ImageFileWriters.h"
#include "tools/vyrhost/SheetFiles.h"

namespace {

using Bytes = std::vector<uint8_t>;
using vyrhost::BatchSpec;
using vyrhost::DeliveredPage;

constexpr uint32_t kMud = 1200;

// The scanner's window as the library sends it: `pixels` wide at 300 dpi.
Bytes ScannerWindow(uint8_t id, uint32_t pixels, uint32_t bitsPerPixel) {
  Bytes window(52, 0);
  window[7] = 44;
  window[8] = id;
  window[10] = 300 >> 8;
  window[11] = 300 & 0xFF;
  window[12] = window[10];
  window[13] = window[11];
  const uint32_t units = pixels * kMud / 300;
  for (int i = 0; i < 4; ++i) window[22 + i] = static_cast<uint8_t>(units >> (24 - 8 * i));
  window[33] = bitsPerPixel == 1 ? 0 : bitsPerPixel == 8 ? 2 : 5;
  window[34] = bitsPerPixel == 1 ? 1 : 8;
  return window;
}

BatchSpec Spec(uint32_t bits, bool duplex) {
  BatchSpec spec;
  spec.bitsPerPixel = bits;
  // The simulator's sheets in 1 bit are the scanner's own line art.
  spec.binarisedInScanner = bits == 1;
  spec.duplex = duplex;
  spec.widthMm = 210;
  spec.heightMm = 20;
  return spec;
}

// Line y of a side as the host receives it: the first `width` pixels, for
// colour the three planes' samples interleaved.
Bytes SideLine(const Bytes& planes, uint32_t y, uint32_t planeBytes, uint32_t planeCount, uint32_t width,
               uint32_t bits) {
  if (bits == 1) {
    const uint8_t* line = planes.data() + uint64_t{y} * planeBytes;
    Bytes packed(line, line + (width + 7) / 8);
    if (width % 8 != 0) packed.back() = static_cast<uint8_t>(packed.back() & (0xFF00 >> (width % 8)));
    return packed;
  }
  Bytes line(uint64_t{width} * planeCount);
  for (uint32_t plane = 0; plane < planeCount; ++plane) {
    const uint8_t* row = planes.data() + (uint64_t{y} * planeCount + plane) * planeBytes;
    for (uint32_t x = 0; x < width; ++x) line[uint64_t{x} * planeCount + plane] = row[x];
  }
  return line;
}

Bytes ExpectedLine(const DeliveredPage& page, uint32_t y) {
  Bytes line(page.data.begin() + uint64_t{y} * page.bytesPerLine,
             page.data.begin() + uint64_t{y} * page.bytesPerLine + (page.width * page.bitsPerPixel + 7) / 8);
  if (page.bitsPerPixel == 1 && page.width % 8 != 0)
    line.back() = static_cast<uint8_t>(line.back() & (0xFF00 >> (page.width % 8)));
  return line;
}

struct SheetCase {
  const char* name;
  uint32_t bits;
  // Pixels of a side's window: the scanner's widest (5360 at 300 dpi) or
  // wider; the sensor's line (dummies included) fits in either.
  uint32_t windowPixels;
  // The host scans both sides; else the front only, and the back window is
  // the one the product adds to see the whole sheet (the scanner reads
  // both sides all the same).
  bool hostDuplex = true;
};

class DuplexScannerSheets : public ::testing::TestWithParam<SheetCase> {};

// A duplex sheet's raw lines split by the preprocess stage's separator
// into the two sides' plane lines (sync / 2 bytes each).
void SeparateSides(const Bytes& raw, uint32_t windowPixels, uint32_t depth, uint32_t lines, Bytes& first,
                   Bytes& second) {
  const uint32_t sync = (2 * windowPixels * depth + 7) / 8;
  first.assign(uint64_t{sync / 2} * lines, 0);
  second.assign(first.size(), 0);
  CSeparatorStrandelType separator;
  separator.Start(first.data(), first.size(), second.data(), second.size());
  separator.m_SrcImgInfo = VYRIMAGEINFO{};
  separator.m_SrcImgInfo.lWidth = static_cast<int32_t>(2 * windowPixels);
  separator.m_SrcImgInfo.lHeight = static_cast<int32_t>(lines);
  separator.m_SrcImgInfo.lSync = static_cast<int32_t>(sync);
  separator.m_SrcImgInfo.lBps = static_cast<int32_t>(depth);
  separator.m_SrcImgInfo.lSpp = 1;
  separator.m_SrcImgInfo.lXResolution = separator.m_SrcImgInfo.lYResolution = 300;
  ASSERT_EQ(separator.Separate(raw.data(), raw.size()), kSeparatorOk);
}

TEST_P(DuplexScannerSheets, TheSeparatorGivesBackBothSides) {
  const SheetCase& c = GetParam();
  const BatchSpec spec = Spec(c.bits, c.hostDuplex);
  const std::vector<Bytes> windows = {ScannerWindow(0, c.windowPixels, c.bits),
                                      ScannerWindow(1, c.windowPixels, c.bits)};
  const Bytes raw = vyrhost::ScannerSheet(spec, 2, windows);
  const uint32_t planes = c.bits == 24 ? 3 : 1;
  const uint32_t depth = c.bits == 1 ? 1 : 8;
  const uint32_t sync = (2 * c.windowPixels * depth + 7) / 8;
  const DeliveredPage front = vyrhost::ScannerReadPage(spec, 2, 0);
  const DeliveredPage back = vyrhost::ScannerReadPage(spec, 2, 1);
  const uint32_t lines = front.height * planes;
  ASSERT_EQ(raw.size(), uint64_t{sync} * lines);

  Bytes first, second;
  SeparateSides(raw, c.windowPixels, depth, lines, first, second);
  if (HasFatalFailure()) return;

  for (uint32_t y = 0; y < front.height; ++y) {
    ASSERT_EQ(SideLine(first, y, sync / 2, planes, front.width, c.bits), ExpectedLine(front, y)) << "front line " << y;
    ASSERT_EQ(SideLine(second, y, sync / 2, planes, back.width, c.bits), ExpectedLine(back, y)) << "back line " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, DuplexScannerSheets,
                         ::testing::Values(SheetCase{"gray", 8, 5360}, SheetCase{"gray_wider_window", 8, 6000},
                                           SheetCase{"colour_planes", 24, 5360},
                                           SheetCase{"binary_bit_for_bit", 1, 5360},
                                           SheetCase{"gray_one_sided_host", 8, 5360, false}),
                         [](const ::testing::TestParamInfo<SheetCase>& info) { return std::string(info.param.name); });

// An own image has no back: scanned on one side with the product's back
// window, the scanner reads its front as drawn and the backing behind it.
TEST(SimplexScannerSheets, AnOwnImageReadOnBothSidesShowsTheBackingBehindIt) {
  const BatchSpec drawn = Spec(8, false);
  vyrtest::TempFolder folder;
  const std::string file = folder.File("front.png");
  const DeliveredPage page = vyrhost::ExpectedPage(drawn, 1, 0);
  ASSERT_TRUE(vyrtest::WriteFileBytes(file, vyrtest::PngFile({page.width, page.height, 1, page.data}, 300)));
  BatchSpec spec = drawn;
  spec.sheetFiles = {file};
  ASSERT_EQ(vyrhost::ReadOwnSheets(spec), "");
  const uint32_t pixels = 5360;
  const Bytes raw = vyrhost::ScannerSheet(spec, 1, {ScannerWindow(0, pixels, 8), ScannerWindow(1, pixels, 8)});
  const DeliveredPage front = vyrhost::ScannerReadPage(spec, 1, 0);
  ASSERT_EQ(raw.size(), uint64_t{2 * pixels} * front.height);
  Bytes first, second;
  SeparateSides(raw, pixels, 8, front.height, first, second);
  if (HasFatalFailure()) return;
  for (uint32_t y = 0; y < front.height; ++y) {
    ASSERT_EQ(SideLine(first, y, pixels, 1, front.width, 8), ExpectedLine(front, y)) << "front line " << y;
    ASSERT_EQ(SideLine(second, y, pixels, 1, front.width, 8), Bytes(front.width, vyrhost::kBackingLevel))
        << "back line " << y;
  }
}

TEST(SimplexScannerSheets, TheReorderGivesBackTheSide) {
  const BatchSpec spec = Spec(8, false);
  const uint32_t pixels = 5360;
  const Bytes raw = vyrhost::ScannerSheet(spec, 1, {ScannerWindow(0, pixels, 8)});
  const DeliveredPage front = vyrhost::ScannerReadPage(spec, 1, 0);
  ASSERT_EQ(raw.size(), uint64_t{pixels} * front.height);
  CVyrImageRaster image;
  ASSERT_TRUE(image.CreateImage(static_cast<int32_t>(pixels), static_cast<int32_t>(front.height), 8));
  ASSERT_TRUE(image.SetXResolution(300));
  ASSERT_TRUE(image.SetYResolution(300));
  std::memcpy(image.GetPtr(), raw.data(), raw.size());
  CArraycorrectStrandelType reorder;
  ASSERT_TRUE(reorder.ArrayCollect(image));
  for (uint32_t y = 0; y < front.height; ++y) {
    const Bytes line(image.GetPtr() + uint64_t{y} * image.GetSync(),
                     image.GetPtr() + uint64_t{y} * image.GetSync() + front.width);
    ASSERT_EQ(line, ExpectedLine(front, y)) << "line " << y;
  }
}

TEST(ScannerSheets, AWindowTheSimulatorCannotServeGivesNoSheet) {
  const BatchSpec spec = Spec(8, false);
  Bytes jpeg = ScannerWindow(0, 2552, 8);
  jpeg[40] = 128;
  Bytes twelveBits = ScannerWindow(0, 2552, 8);
  twelveBits[34] = 12;
  Bytes otherResolution = ScannerWindow(0, 2552, 8);
  otherResolution[11] = 200;
  for (const Bytes& window : {jpeg, twelveBits, otherResolution, Bytes(20, 0)})
    EXPECT_TRUE(vyrhost::ScannerSheet(spec, 1, {window}).empty());
  EXPECT_TRUE(vyrhost::ScannerSheet(spec, 1, {}).empty());
}

// The sheet follows the window the scanner was given, whatever the batch
// asked of the product, at every size: narrow, tiny and odd sheets in
// windows narrower or wider than the sensor, of another form than the
// batch's. Each gives whole lines of the window's form and nothing read
// past a sheet's line (the sanitizers watch).
TEST(ScannerSheets, EverySizeAndFormOfWindowGetsWholeLinesOfItsOwnForm) {
  struct Size {
    double widthMm, heightMm;
  };
  const Size sizes[] = {{30, 5}, {1, 1}, {0.3, 2}, {217, 2.5}, {101.3, 4.1}};
  const uint32_t windowWidths[] = {1, 7, 2553, 6001};
  for (const Size& size : sizes) {
    for (uint32_t specBits : {1u, 24u}) {
      for (bool duplex : {false, true}) {
        BatchSpec spec = Spec(specBits, duplex);
        spec.widthMm = size.widthMm;
        spec.heightMm = size.heightMm;
        const uint32_t lines = vyrhost::WindowPixels(size.heightMm, 300);
        for (uint32_t windowBits : {1u, 8u, 24u}) {
          for (uint32_t pixels : windowWidths) {
            std::vector<Bytes> windows = {ScannerWindow(0, pixels, windowBits)};
            if (duplex) windows.push_back(ScannerWindow(1, pixels, windowBits));
            const Bytes raw = vyrhost::ScannerSheet(spec, 1, windows);
            const uint32_t depth = windowBits == 1 ? 1 : 8;
            const uint32_t planes = windowBits == 24 ? 3 : 1;
            const uint64_t sync = (uint64_t{pixels} * (duplex ? 2 : 1) * depth + 7) / 8;
            ASSERT_EQ(raw.size(), sync * planes * lines)
                << size.widthMm << "x" << size.heightMm << " mm, batch " << specBits << "-bit, window " << windowBits
                << "-bit " << pixels << " pixels" << (duplex ? " duplex" : "");
          }
        }
      }
    }
  }
}

TEST(ScannerSheets, AGrayWindowOfABinaryBatchGetsGrayLinesNotBits) {
  // The product binarises a binary batch itself from the gray it reads.
  BatchSpec spec = Spec(1, false);
  spec.heightMm = 10;
  const Bytes raw = vyrhost::ScannerSheet(spec, 1, {ScannerWindow(0, 2552, 8)});
  ASSERT_FALSE(raw.empty());
  size_t levels = 0;
  for (uint8_t byte : raw) levels += byte > 1 ? 1 : 0;
  EXPECT_GT(levels, raw.size() / 2) << "gray paper, not 0/1 bytes in 8-bit samples";
  spec.bitsPerPixel = 8;
  EXPECT_EQ(raw, vyrhost::ScannerSheet(spec, 1, {ScannerWindow(0, 2552, 8)}))
      << "the same sheet as a gray batch's: the form is the window's";
}

TEST(ScannerSheets, AGrayReadOfAFormDropsTheColourOfItsFilterControlPageAlone) {
  // What the scanner was told counts, not what the host wished: a read
  // without the page drops nothing, whatever the batch asked.
  BatchSpec spec = Spec(8, false);
  spec.heightMm = 20;
  spec.forms = true;
  spec.dropOut = 1;
  const std::vector<Bytes> windows = {ScannerWindow(0, 2552, 8)};
  const Bytes told = vyrhost::HostScanModePage(spec, 0x36);
  const Bytes dropped = vyrhost::ScannerSheet(spec, 1, windows, told);
  const Bytes untold = vyrhost::ScannerSheet(spec, 1, windows);
  ASSERT_FALSE(dropped.empty());
  EXPECT_NE(dropped, untold);
  BatchSpec plain = spec;
  plain.dropOut = 0;
  EXPECT_EQ(untold, vyrhost::ScannerSheet(plain, 1, windows));
  EXPECT_EQ(untold, vyrhost::ScannerSheet(plain, 1, windows, vyrhost::HostScanModePage(plain, 0x36)));
}


// With the colour lines read apart, the red plane line of every image line
// at 300 dpi is what the aligned sensor reads half way to the next line
// (the line's bytes are only rearranged, so each byte is the rounded mean
// of the aligned stream's two); green and blue are read where they were,
// and at 600 dpi, where the scanner aligns its lines, nothing changes.
TEST(ScannerSheets, ColourLinesReadApartTakeRedHalfALineAheadAt300Dpi) {
  BatchSpec aligned = Spec(24, false);
  aligned.sheets = 2;  // the photo-like sheet: colour in every line
  BatchSpec apart = aligned;
  apart.colourLinesApart = true;
  const std::vector<Bytes> windows = {ScannerWindow(0, 5360, 24)};
  const Bytes straight = vyrhost::ScannerSheet(aligned, 2, windows);
  const Bytes offset = vyrhost::ScannerSheet(apart, 2, windows);
  ASSERT_FALSE(straight.empty());
  ASSERT_EQ(offset.size(), straight.size());
  const uint64_t planeBytes = (uint64_t{5360} * 8 + 7) / 8;
  const uint64_t lines = straight.size() / (3 * planeBytes);
  uint64_t redChanged = 0;
  for (uint64_t y = 0; y + 1 < lines; ++y) {
    const uint8_t* red = straight.data() + 3 * planeBytes * y;
    const uint8_t* nextRed = red + 3 * planeBytes;
    const uint8_t* readRed = offset.data() + 3 * planeBytes * y;
    for (uint64_t i = 0; i < planeBytes; ++i) {
      ASSERT_EQ(readRed[i], (red[i] + nextRed[i] + 1) / 2) << "line " << y << " byte " << i;
      redChanged += readRed[i] != red[i];
    }
    ASSERT_EQ(std::memcmp(readRed + planeBytes, red + planeBytes, 2 * planeBytes), 0) << "green and blue, line " << y;
  }
  EXPECT_GT(redChanged, 0u);
  BatchSpec at600 = apart;
  at600.resolution = 600;
  Bytes window600 = ScannerWindow(0, 5360, 24);
  window600[10] = window600[12] = 600 >> 8;
  window600[11] = window600[13] = 600 & 0xFF;
  aligned.resolution = 600;
  EXPECT_EQ(vyrhost::ScannerSheet(at600, 2, {window600}), vyrhost::ScannerSheet(aligned, 2, {window600}));
}

}  // namespace

namespace {

// A window whose upper-left Y lies above the sheet (as the product asks 10
// mm ahead to see the backing there) starts with that many lines of
// backing, then the sheet's lines as an unmoved window sends them (the
// 1/1200 inch of -4 is one line at 300 dpi); a
// window at or below the leading edge starts at the sheet.
TEST(ScannerSheets, AWindowAboveTheSheetReadsTheBackingAheadOfIt) {
  const BatchSpec spec = Spec(8, false);
  const Bytes at = ScannerWindow(0, 5360, 8);
  const Bytes plain = vyrhost::ScannerSheet(spec, 1, {at});
  ASSERT_FALSE(plain.empty());
  const uint32_t sync = 5360;
  for (const int32_t upperLeftY : {-472, -4, 0, 400}) {
    Bytes window = at;
    for (int i = 0; i < 4; ++i) window[18 + i] = static_cast<uint8_t>(static_cast<uint32_t>(upperLeftY) >> (24 - 8 * i));
    const uint32_t ahead = upperLeftY < 0 ? static_cast<uint32_t>(-upperLeftY) * 300 / 1200 : 0;
    const Bytes read = vyrhost::ScannerSheet(spec, 1, {window});
    ASSERT_EQ(read.size(), plain.size() + uint64_t{ahead} * sync) << upperLeftY;
    // The backing where the sensor reads, the sensor's white padding beyond.
    uint64_t backing = 0;
    for (uint64_t i = 0; i < uint64_t{ahead} * sync; ++i) {
      ASSERT_TRUE(read[i] == vyrhost::kBackingLevel || read[i] == 0xFF) << upperLeftY << " byte " << i;
      backing += read[i] == vyrhost::kBackingLevel;
    }
    EXPECT_GE(backing, uint64_t{ahead} * vyrhost::WindowPixels(spec.widthMm, 300)) << upperLeftY;
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), read.begin() + uint64_t{ahead} * sync)) << upperLeftY;
  }
}

// The scanner measures an upright sheet in a read its window opens ahead
// of the sheet (the product reading it whole): the paper size holds the
// lines ahead as its top and the sheet's length, in 1/1200 inch. A read of
// the sheet's own window is not measured: the answer stays zeros.
TEST(ScannerSheets, AnUprightSheetIsMeasuredOnlyInAReadOpenedAheadOfIt) {
  const BatchSpec spec = Spec(8, false);
  const uint32_t lengthUnits = vyrhost::WindowPixels(spec.heightMm, 300) * 1200 / 300;
  for (const int32_t upperLeftY : {-472, 0}) {
    SCOPED_TRACE(upperLeftY);
    scansim::ScannerSimulator scanner;
    ASSERT_EQ(vyrhost::FeedSheets(spec, scanner), "");
    Bytes window = ScannerWindow(0, 5360, 8);
    for (int i = 0; i < 4; ++i)
      window[18 + i] = static_cast<uint8_t>(static_cast<uint32_t>(upperLeftY) >> (24 - 8 * i));
    const uint8_t setWindow[10] = {0x24, 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(window.size()), 0};
    ASSERT_EQ(scansim::ScannerSimulator::ExecWrite(setWindow, window.data(), static_cast<uint32_t>(window.size()),
                                                   scanner.Context()),
              0);
    const uint8_t load[10] = {0x31, 0x01, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(scansim::ScannerSimulator::ExecNone(load, sizeof(load), scanner.Context()), 0);
    const uint8_t paperSize[10] = {0x28, 0, 0x80, 0, 0, 0x04, 0, 0, 16, 0};
    Bytes answer(16, 0xEE);
    ASSERT_EQ(scansim::ScannerSimulator::ExecRead(paperSize, answer.data(), 16, scanner.Context()), 0);
    const auto field = [&](size_t at) {
      return uint32_t{answer[at]} << 24 | uint32_t{answer[at + 1]} << 16 | uint32_t{answer[at + 2]} << 8 |
             answer[at + 3];
    };
    if (upperLeftY < 0) {
      EXPECT_EQ(field(4), 472u) << "the sheet's top: the lines read ahead of it";
      EXPECT_EQ(field(12), lengthUnits) << "the sheet's length";
    } else {
      EXPECT_EQ(answer, Bytes(16, 0));
    }
  }
}

}  // namespace
