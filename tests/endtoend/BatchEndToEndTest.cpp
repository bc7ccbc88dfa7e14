// Whole batches through the product as a driver loads it: the host double
// sets up the windows, the simulator's feeder holds the sample sheets, and
// every page the host fetches is held against the sheet it came from:
// its size and resolution as asked, its pixels exact (uncompressed and G4)
// or at 35 dB or more (JPEG at quality 75), pages in sheet order, front
// before back, and the batch end right after the last page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/TestSupport.h"
#include "endtoend/EndToEndSupport.h"
#include "endtoend/PageComparison.h"
#include "tools/vyrhost/HostBatch.h"

namespace {

using endtoend::BatchCase;
using vyrhost::BatchSpec;
using vyrhost::DeliveredPage;

constexpr double kJpegFloorDb = 35.0;

// The page as it should have arrived, or why it did not.
std::string JudgePage(const BatchSpec& spec, const vyrhost::ScannedPage& scanned) {
  const DeliveredPage expected = vyrhost::ExpectedPage(spec, scanned.sheet, scanned.side);
  const DeliveredPage& page = scanned.page;
  const std::string where = "sheet " + std::to_string(scanned.sheet) + (scanned.side == 0 ? " front: " : " back: ");
  if (page.xResolution != spec.resolution || page.yResolution != spec.resolution)
    return where + "resolution " + std::to_string(page.xResolution) + "x" + std::to_string(page.yResolution);
  if (page.compression != spec.compression) return where + "compression " + std::to_string(page.compression);
  DeliveredPage pixels = page;
  if (spec.compression == vyrhost::kCompressionJpeg) {
    if (!endtoend::DecodeJpegPage(page, pixels)) return where + "the JPEG stream does not decode to its size";
    const double psnr = endtoend::PeakSignalToNoise(expected, pixels);
    return psnr >= kJpegFloorDb ? "" : where + "PSNR " + std::to_string(psnr) + " dB";
  }
  if (spec.compression == vyrhost::kCompressionG4 && !endtoend::DecodeG4Page(page, pixels))
    return where + "the G4 code does not decode to its size";
  const std::string difference = endtoend::FirstDifference(expected, pixels);
  return difference.empty() ? "" : where + difference;
}

struct Batches : endtoend::ProductFixture, ::testing::WithParamInterface<BatchCase> {};

TEST_P(Batches, EveryPageArrivesInOrderAsItsSheetAndTheBatchEndsAfterTheLast) {
  const BatchSpec spec = GetParam().Spec();
  scansim::ScannerSimulator scanner;
  vyrhost::HostBatch batch(host, scanner);
  ASSERT_EQ(batch.Prepare(spec), "");
  ASSERT_EQ(batch.Feed(spec), "");
  std::vector<std::string> faults;
  uint32_t next = 0;
  const uint32_t sides = spec.duplex ? 2 : 1;
  const vyrhost::BatchOutcome outcome = batch.Run(spec, [&](const vyrhost::ScannedPage& scanned) {
    ++next;
    const std::string fault = JudgePage(spec, scanned);
    // Keep the first few: one wrong sheet usually means all of them.
    if (!fault.empty() && faults.size() < 4) faults.push_back("page " + std::to_string(next) + ", " + fault);
  });
  EXPECT_EQ(outcome.failure, "");
  EXPECT_EQ(outcome.pages, spec.sheets * sides);
  EXPECT_TRUE(outcome.ended) << "answer after the last page: " << outcome.endCode;
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, Batches, ::testing::ValuesIn(endtoend::AllBatchCases()), endtoend::BatchCaseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Batches);

// A folio batch: the host asks one window, the scanner reads both sides,
// and each sheet arrives as one page of twice the width, its front on the
// left and its back on the right, each half as the sheet's side.
struct FolioBatches : endtoend::ProductFixture, ::testing::WithParamInterface<uint32_t> {};

// The half of a joined page that starts at pixel `left`, `width` wide.
DeliveredPage HalfOf(const DeliveredPage& page, uint32_t left, uint32_t width) {
  DeliveredPage half = page;
  const uint32_t pixel = page.bitsPerPixel / 8;
  half.width = width;
  half.bytesPerLine = width * pixel;
  half.data.clear();
  for (uint32_t y = 0; y < page.height; ++y) {
    const auto line = page.data.begin() + static_cast<std::ptrdiff_t>(uint64_t{y} * page.bytesPerLine + left * pixel);
    half.data.insert(half.data.end(), line, line + half.bytesPerLine);
  }
  return half;
}

TEST_P(FolioBatches, EachSheetArrivesAsOnePageOfTwiceTheWidth) {
  BatchSpec spec;
  spec.folio = true;
  spec.sheets = 2;
  spec.bitsPerPixel = GetParam();
  spec.widthMm = 100;
  spec.heightMm = 60;
  scansim::ScannerSimulator scanner;
  vyrhost::HostBatch batch(host, scanner);
  ASSERT_EQ(batch.Prepare(spec), "");
  ASSERT_EQ(batch.Feed(spec), "");
  std::vector<std::string> faults;
  const vyrhost::BatchOutcome outcome = batch.Run(spec, [&](const vyrhost::ScannedPage& scanned) {
    const DeliveredPage front = vyrhost::ExpectedPage(spec, scanned.sheet, 0);
    const DeliveredPage back = vyrhost::ExpectedPage(spec, scanned.sheet, 1);
    const DeliveredPage& page = scanned.page;
    const std::string where = "sheet " + std::to_string(scanned.sheet) + ": ";
    if (page.width != front.width + back.width || page.height != front.height) {
      faults.push_back(where + "size " + std::to_string(page.width) + "x" + std::to_string(page.height));
      return;
    }
    for (const auto& [half, expected] :
         {std::pair{HalfOf(page, 0, front.width), front}, std::pair{HalfOf(page, front.width, back.width), back}}) {
      const std::string difference = endtoend::FirstDifference(expected, half);
      if (!difference.empty()) faults.push_back(where + difference);
    }
  });
  EXPECT_EQ(outcome.failure, "");
  EXPECT_EQ(outcome.pages, spec.sheets);
  EXPECT_TRUE(outcome.ended) << "answer after the last page: " << outcome.endCode;
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, FolioBatches, ::testing::Values(8u, 24u),
                         [](const auto& info) { return info.param == 8 ? "Gray" : "Colour"; });

// A 200-sheet duplex batch holds no more memory than a 50-sheet one: the
// page limit paces the scanner by the host's fetching, and the host double
// drops each page once judged. Each batch runs in a fresh process, whose
// peak resident size the host double reports.
const std::vector<std::string> kMemoryBatch = {"duplex", "gray", "jpeg", "quality=75", "size=210x60"};

uint64_t PeakOfBatch(uint32_t sheets) {
  std::vector<std::string> words = kMemoryBatch;
  words.push_back("sheets=" + std::to_string(sheets));
  const endtoend::ScanRun run = endtoend::RunScanProgram(words);
  EXPECT_EQ(run.exitCode, 0) << ::testing::PrintToString(run.report);
  EXPECT_EQ(run.pages, sheets * 2);
  EXPECT_GT(run.peakResidentBytes, 0u);
  return run.peakResidentBytes;
}

// The page limit lets the scanner run ahead of the host by at most its
// page budget (300 MB of scan data); how far it does at a batch's worst
// moment depends on the machine's load, so two batches' peaks may differ by
// up to that much however long they are. What the limit rules out is
// growth with the batch: a leak of one raw page a sheet (a full sensor line
// of 5360 gray pixels, 708 lines) would hold 200 x 3.8 MB more.
constexpr uint64_t kPageBudgetBytes = uint64_t{300} << 20;

TEST(BoundedMemory, TwoHundredSheetsHoldNoMoreThanFiftyDo) {
  const uint64_t fifty = PeakOfBatch(50);
  const uint64_t twoHundred = PeakOfBatch(200);
  const uint64_t allowance = kPageBudgetBytes;
  EXPECT_LE(twoHundred, fifty + allowance) << "50 sheets: " << fifty << " bytes, 200 sheets: " << twoHundred;
}

}  // namespace
