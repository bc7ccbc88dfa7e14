// The user's own pages through the product as a driver loads it: a text
// page rendered at 300 dpi and written as a PNG file is scanned as the
// user's sheet and arrives as it was drawn, through the scanner's tone
// curve: exact in gray, at 38 dB or more as a colour JPEG, and, binarised
// by the scanner and coded as G4, exactly the drawing's pixels below 128
// in black. A duplex pair of files arrives as the front and the back of
// one sheet.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/TestSupport.h"
#include "endtoend/EndToEndSupport.h"
#include "endtoend/PageComparison.h"
#include "tools/scansim/DetectionSheets.h"
#include "tools/scansim/SampleSheets.h"
#include "tools/vyrhost/HostBatch.h"
#include "tools/vyrhost/ImageFileWriters.h"
#include "tools/vyrhost/ScannerToneCurve.h"

namespace {

using vyrhost::BatchSpec;
using vyrhost::DeliveredPage;

constexpr uint32_t kDpi = 300;
constexpr double kJpegFloorDb = 38.0;

// The rendered page as a test image, and as the page a host should get.
vyrtest::TestImage ImageOf(const scansim::SheetImage& sheet) {
  return {sheet.width, sheet.height, sheet.samplesPerPixel, sheet.pixels};
}

DeliveredPage PageOf(const scansim::SheetImage& sheet) {
  DeliveredPage page;
  page.width = sheet.width;
  page.height = sheet.height;
  page.bitsPerPixel = sheet.samplesPerPixel * 8;
  page.bytesPerLine = sheet.BytesPerLine();
  page.xResolution = page.yResolution = kDpi;
  page.data = sheet.pixels;
  return page;
}

// The drawing as the product delivers it: through the scanner's tone curve
// of its kind, at the window's middle brightness.
scansim::SheetImage Delivered(scansim::SheetImage sheet) {
  const vyrhost::ToneKind kind = sheet.samplesPerPixel == 3 ? vyrhost::ToneKind::kColour : vyrhost::ToneKind::kGray;
  vyrhost::MapThroughTone(sheet.pixels, vyrhost::ScannerToneCurve(kind, 128));
  return sheet;
}

// The drawing thresholded at 128 (black 1), lines padded to bytes.
DeliveredPage ThresholdOf(const scansim::SheetImage& gray) {
  DeliveredPage page = PageOf(gray);
  page.bitsPerPixel = 1;
  page.bytesPerLine = (gray.width + 7) / 8;
  page.data.assign(uint64_t{page.bytesPerLine} * gray.height, 0);
  for (uint32_t y = 0; y < gray.height; ++y) {
    for (uint32_t x = 0; x < gray.width; ++x) {
      if (gray.Line(y)[x] < 128)
        page.data[uint64_t{y} * page.bytesPerLine + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  return page;
}

struct OwnSheets : endtoend::ProductFixture {
  vyrtest::TempFolder folder;

  // A text page of 210 x 100 mm at 300 dpi, drawn with `seed`.
  static scansim::SheetImage Drawing(bool colour, uint32_t seed = 7) {
    return scansim::MakeSheet(scansim::SheetKind::Text, 210, 100, kDpi, colour, seed);
  }

  std::string WritePng(const std::string& name, const scansim::SheetImage& sheet) {
    const std::string path = folder.File(name);
    EXPECT_TRUE(vyrtest::WriteFileBytes(path, vyrtest::PngFile(ImageOf(sheet), kDpi)));
    return path;
  }

  // The batch over the files; its pages as they arrived.
  std::vector<vyrhost::ScannedPage> Scan(BatchSpec spec, const std::vector<std::string>& files) {
    spec.sheetFiles = files;
    EXPECT_EQ(vyrhost::ReadOwnSheets(spec), "");
    return endtoend::ScanBatch(host, spec);
  }
};

TEST_F(OwnSheets, AGrayPageArrivesExactlyAsDrawn) {
  const scansim::SheetImage drawing = Drawing(false);
  BatchSpec spec;
  spec.bitsPerPixel = 8;
  const auto pages = Scan(spec, {WritePng("text.png", drawing)});
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].page.xResolution, kDpi);
  EXPECT_EQ(endtoend::FirstDifference(PageOf(Delivered(drawing)), pages[0].page), "");
}

TEST_F(OwnSheets, AColourJpegPageArrivesCloseToTheDrawing) {
  const scansim::SheetImage drawing = Drawing(true);
  BatchSpec spec;
  spec.bitsPerPixel = 24;
  spec.compression = vyrhost::kCompressionJpeg;
  spec.quality = 90;
  const auto pages = Scan(spec, {WritePng("text.png", drawing)});
  ASSERT_EQ(pages.size(), 1u);
  DeliveredPage pixels;
  ASSERT_TRUE(endtoend::DecodeJpegPage(pages[0].page, pixels));
  EXPECT_GE(endtoend::PeakSignalToNoise(PageOf(Delivered(drawing)), pixels), kJpegFloorDb);
}

TEST_F(OwnSheets, AScannerBinarisedG4PageIsTheDrawingThresholdedAt128) {
  const scansim::SheetImage drawing = Drawing(false);
  BatchSpec spec;
  spec.bitsPerPixel = 1;
  spec.binarisedInScanner = true;
  spec.compression = vyrhost::kCompressionG4;
  const auto pages = Scan(spec, {WritePng("text.png", drawing)});
  ASSERT_EQ(pages.size(), 1u);
  DeliveredPage pixels;
  ASSERT_TRUE(endtoend::DecodeG4Page(pages[0].page, pixels));
  EXPECT_EQ(endtoend::FirstDifference(ThresholdOf(drawing), pixels), "");
}

TEST_F(OwnSheets, ADuplexPairOfFilesArrivesAsFrontAndBack) {
  const scansim::SheetImage front = Drawing(false, 1);
  const scansim::SheetImage back = Drawing(false, 2);
  BatchSpec spec;
  spec.duplex = true;
  spec.bitsPerPixel = 8;
  const auto pages = Scan(spec, {WritePng("1-front.png", front), WritePng("1-back.png", back)});
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].sheet, 1u);
  EXPECT_EQ(pages[0].side, 0u);
  EXPECT_EQ(pages[1].side, 1u);
  EXPECT_EQ(endtoend::FirstDifference(PageOf(Delivered(front)), pages[0].page), "");
  EXPECT_EQ(endtoend::FirstDifference(PageOf(Delivered(back)), pages[1].page), "");
}

// Automatic resolution: text of 30-pixel glyphs at 300 dpi needs only 200
// dpi, so the page arrives at 200 dpi, two thirds of its size across and
// down, each pixel the mean of its block of the drawing (then through the
// scanner's curve).
TEST_F(OwnSheets, AutomaticResolutionDeliversTheResolutionTheTextNeeds) {
  scansim::SheetImage drawing = scansim::MakePlainSheet(1200, 900, false, kDpi, scansim::Gray(240));
  scansim::GlyphText text;
  text.glyphHeight = 30;
  text.margin = 40;
  scansim::DrawGlyphText(drawing, text, 11);
  BatchSpec spec;
  spec.bitsPerPixel = 8;
  spec.autoResolution = true;
  const auto pages = Scan(spec, {WritePng("glyphs.png", drawing)});
  ASSERT_EQ(pages.size(), 1u);
  const DeliveredPage& page = pages[0].page;
  EXPECT_EQ(page.xResolution, 200u);
  EXPECT_EQ(page.yResolution, 200u);
  ASSERT_EQ(page.width, 800u);
  ASSERT_EQ(page.height, 600u);
  const vyrhost::ToneTable curve = vyrhost::ScannerToneCurve(vyrhost::ToneKind::kGray, 128);
  // 3 source pixels to 2: blocks of 1 and 2 pixels (the step table 1 0 1).
  const auto block = [](uint32_t o) { return std::pair<uint32_t, uint32_t>{o / 2 * 3 + (o % 2), o % 2 == 0 ? 1 : 2}; };
  uint32_t wrong = 0;
  for (uint32_t y = 0; y < page.height; ++y) {
    const auto [firstLine, lines] = block(y);
    for (uint32_t x = 0; x < page.width; ++x) {
      const auto [firstColumn, columns] = block(x);
      uint32_t sum = 0;
      for (uint32_t dy = 0; dy < lines; ++dy) {
        for (uint32_t dx = 0; dx < columns; ++dx) sum += drawing.Line(firstLine + dy)[firstColumn + dx];
      }
      wrong += page.data[uint64_t{y} * page.bytesPerLine + x] != curve[sum / (lines * columns)];
    }
  }
  EXPECT_EQ(wrong, 0u);
}

// A black-and-white page the product binarises from the gray it reads:
// the scanner sends it gray, as it was asked, so the page is never the
// all-black one of 0/1 bytes read as gray; until the product binarises,
// it is the gray page, after that the binary one.
using BinaryBatches = endtoend::ProductFixture;

TEST_F(BinaryBatches, APageBinarisedByTheProductIsNotAllBlack) {
  BatchSpec spec;
  spec.bitsPerPixel = 1;
  spec.heightMm = 60;
  scansim::ScannerSimulator scanner;
  vyrhost::HostBatch batch(host, scanner);
  ASSERT_EQ(batch.Prepare(spec), "");
  ASSERT_EQ(batch.Feed(spec), "");
  std::vector<DeliveredPage> pages;
  const vyrhost::BatchOutcome outcome =
      batch.Run(spec, [&](const vyrhost::ScannedPage& scanned) { pages.push_back(scanned.page); });
  EXPECT_EQ(outcome.failure, "");
  ASSERT_EQ(pages.size(), 1u);
  const DeliveredPage& page = pages[0];
  if (page.bitsPerPixel == 1) {
    // The product's own binarisation: ink on paper, by its own threshold.
    size_t black = 0;
    for (uint8_t byte : page.data) black += static_cast<size_t>(__builtin_popcount(byte));
    EXPECT_GT(black, 0u);
    EXPECT_LT(black, page.data.size() * 8 / 2);
  } else {
    BatchSpec gray = spec;
    gray.bitsPerPixel = 8;
    EXPECT_EQ(endtoend::FirstDifference(vyrhost::ExpectedPage(gray, 1, 0), page), "");
  }
}

}  // namespace

namespace {

// A window of twice the resolution the sensor reads: the product reads
// at 600 dpi and enlarges the page to the window's 1200 dpi (bicubic, in
// a temporary file the host then receives; a JPEG window codes it enlarged
// line by line). Averaged back over 2 x 2 pixels the page is the 600 dpi
// scan again, within what the cubic interpolation and the coding move
// (about 45.7 dB uncompressed, 45.6 dB as JPEG at quality 90).
using EnlargedBatches = endtoend::ProductFixture;

DeliveredPage HalvedPage(const DeliveredPage& page, uint32_t width, uint32_t height) {
  DeliveredPage halved = page;
  halved.width = width;
  halved.height = height;
  halved.bytesPerLine = width;
  halved.xResolution = halved.yResolution = page.xResolution / 2;
  halved.data.assign(uint64_t{width} * height, 0);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t sum = 0;
      for (uint32_t dy = 0; dy < 2; ++dy) {
        for (uint32_t dx = 0; dx < 2; ++dx) sum += page.data[uint64_t{2 * y + dy} * page.bytesPerLine + 2 * x + dx];
      }
      halved.data[uint64_t{y} * width + x] = static_cast<uint8_t>((sum + 2) / 4);
    }
  }
  return halved;
}

// A 60 x 50 mm sample sheet in a 1200 dpi window of `compression`: the
// page as the host got it (decoded), or an empty page on a failure.
DeliveredPage ScanAt1200(vyrhost::Host& host, uint32_t compression) {
  BatchSpec spec;
  spec.bitsPerPixel = 8;
  spec.compression = compression;
  spec.quality = 90;
  spec.resolution = 1200;
  spec.widthMm = 60;  // room for text inside the sheet's margins
  spec.heightMm = 50;
  spec.sizeNamed = true;
  scansim::ScannerSimulator scanner;
  vyrhost::HostBatch batch(host, scanner);
  EXPECT_EQ(batch.Prepare(spec), "");
  EXPECT_EQ(batch.Feed(spec), "");
  std::vector<DeliveredPage> pages;
  const vyrhost::BatchOutcome outcome =
      batch.Run(spec, [&](const vyrhost::ScannedPage& scanned) { pages.push_back(scanned.page); });
  EXPECT_EQ(outcome.failure, "");
  if (pages.size() != 1) return {};
  DeliveredPage page = pages[0];
  if (compression == vyrhost::kCompressionJpeg && !endtoend::DecodeJpegPage(pages[0], page)) return {};
  return page;
}

TEST_F(EnlargedBatches, APageDeliveredAtTwiceTheReadResolutionArrivesEnlarged) {
  BatchSpec window;
  window.bitsPerPixel = 8;
  window.resolution = 1200;
  window.widthMm = 60;
  window.heightMm = 50;
  window.sizeNamed = true;
  BatchSpec read = window;
  read.resolution = 600;
  const DeliveredPage expected = vyrhost::ExpectedPage(window, 1, 0);
  const DeliveredPage scanned = vyrhost::ExpectedPage(read, 1, 0);
  for (const uint32_t compression : {vyrhost::kCompressionNone, vyrhost::kCompressionJpeg}) {
    SCOPED_TRACE(compression == vyrhost::kCompressionJpeg ? "JPEG" : "uncompressed");
    const DeliveredPage page = ScanAt1200(host, compression);
    EXPECT_EQ(page.xResolution, 1200u);
    EXPECT_EQ(page.yResolution, 1200u);
    ASSERT_EQ(page.width, expected.width);
    ASSERT_EQ(page.height, expected.height);
    ASSERT_LE(2 * scanned.width, page.width);
    ASSERT_LE(2 * scanned.height, page.height);
    const double psnr = endtoend::PeakSignalToNoise(scanned, HalvedPage(page, scanned.width, scanned.height));
    EXPECT_GE(psnr, 40.0);
  }
}

}  // namespace

// On a gray window automatic colour chooses between gray and 1-bit: black
// text on white arrives 1-bit (a 0 bit white) as the plain threshold
// gives it, a gray ramp gray through the scanner's curve.
TEST_F(OwnSheets, AutomaticColourOnAGrayWindowBinarisesTheTextPageOnly) {
  const scansim::SheetImage text = Drawing(false);
  scansim::SheetImage ramp = scansim::MakePlainSheet(text.width, text.height, false, kDpi, scansim::Gray(255));
  for (uint32_t y = 0; y < ramp.height; ++y) {
    uint8_t* line = ramp.pixels.data() + uint64_t{y} * ramp.BytesPerLine();
    for (uint32_t x = 0; x < ramp.width; ++x) line[x] = static_cast<uint8_t>(40 + 200 * x / (ramp.width - 1));
  }
  BatchSpec spec;
  spec.bitsPerPixel = 8;
  spec.autoColor = true;
  const auto pages = Scan(spec, {WritePng("text.png", text), WritePng("ramp.png", ramp)});
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].page.bitsPerPixel, 1u);
  EXPECT_EQ(pages[0].page.pixelFlavor, 0u);
  // The simple binarisation's threshold is the middle, 128.
  EXPECT_EQ(endtoend::FirstDifference(ThresholdOf(text), pages[0].page), "");
  EXPECT_EQ(pages[1].page.bitsPerPixel, 8u);
  EXPECT_EQ(endtoend::FirstDifference(PageOf(Delivered(ramp)), pages[1].page), "");
}
