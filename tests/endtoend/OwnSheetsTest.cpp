// The user's own pages through the product as a driver loads it: a text
// page rendered at 300 dpi and written as a PNG file is scanned as the
// user's sheet and arrives as it was drawn: exact in gray, at 38 dB or
// more as a colour JPEG, and, binarised by the scanner and coded as G4,
// exactly the drawing's pixels below 128 in black. A duplex pair of
// files arrives as the front and the back of one sheet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "endtoend/EndToEndSupport.h"
#include "endtoend/PageComparison.h"
#include "tools/scansim/SampleSheets.h"
#include "tools/vyrhost/HostBatch.h"
#include "tools/vyrhost/ImageFileWriters.h"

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
    scansim::ScannerSimulator scanner;
    vyrhost::HostBatch batch(host, scanner);
    EXPECT_EQ(batch.Prepare(spec), "");
    EXPECT_EQ(batch.Feed(spec), "");
    std::vector<vyrhost::ScannedPage> pages;
    const vyrhost::BatchOutcome outcome =
        batch.Run(spec, [&](const vyrhost::ScannedPage& scanned) { pages.push_back(scanned); });
    EXPECT_EQ(outcome.failure, "");
    EXPECT_TRUE(outcome.ended);
    return pages;
  }
};

TEST_F(OwnSheets, AGrayPageArrivesExactlyAsDrawn) {
  const scansim::SheetImage drawing = Drawing(false);
  BatchSpec spec;
  spec.bitsPerPixel = 8;
  const auto pages = Scan(spec, {WritePng("text.png", drawing)});
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].page.xResolution, kDpi);
  EXPECT_EQ(endtoend::FirstDifference(PageOf(drawing), pages[0].page), "");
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
  EXPECT_GE(endtoend::PeakSignalToNoise(PageOf(drawing), pixels), kJpegFloorDb);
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
  EXPECT_EQ(endtoend::FirstDifference(PageOf(front), pages[0].page), "");
  EXPECT_EQ(endtoend::FirstDifference(PageOf(back), pages[1].page), "");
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
