// A prescan the scanner does not do, through the product as a driver asks
// for it: the host's filter settings ask a prescan, so the product puts
// the resampling filter before the page stage; each page is shown and
// waits for the user, who answers with the scanner's start button, and
// then arrives as the same batch's page without a prescan, pixel for
// pixel. The stop button given instead cancels the page: the batch
// delivers nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "endtoend/EndToEndSupport.h"
#include "endtoend/PageComparison.h"
#include "tools/vyrhost/HostBatch.h"

namespace {

using vyrhost::BatchSpec;

// The panel's start and stop buttons (byte 0, bits 7 and 6).
const scansim::Bytes kStartButton = {0x80, 0, 0, 0, 0, 0, 0, 0};
const scansim::Bytes kStopButton = {0x40, 0, 0, 0, 0, 0, 0, 0};

struct PrescanCase {
  const char* name;
  uint32_t bitsPerPixel;
};

struct PrescanBatches : endtoend::ProductFixture, ::testing::WithParamInterface<PrescanCase> {};

TEST_P(PrescanBatches, APageAcceptedAtThePanelArrivesAsWithoutThePrescan) {
  BatchSpec spec;
  spec.sheets = 1;
  spec.bitsPerPixel = GetParam().bitsPerPixel;
  spec.heightMm = 100;
  spec.prescan = true;
  scansim::ScannerSimulator scanner;
  vyrhost::HostBatch batch(host, scanner);
  ASSERT_EQ(batch.Prepare(spec), "");
  ASSERT_EQ(batch.Feed(spec), "");
  scanner.HoldPanel(kStartButton);
  std::vector<std::string> differences;
  const vyrhost::BatchOutcome outcome = batch.Run(spec, [&](const vyrhost::ScannedPage& scanned) {
    differences.push_back(
        endtoend::FirstDifference(vyrhost::ExpectedPage(spec, scanned.sheet, scanned.side), scanned.page));
  });
  EXPECT_EQ(outcome.failure, "");
  EXPECT_TRUE(outcome.ended) << "answer after the last page: " << outcome.endCode;
  EXPECT_EQ(differences, std::vector<std::string>{""});
  EXPECT_GT(scanner.PanelReadCount(), 0) << "the answer came from the panel";
}

TEST_P(PrescanBatches, APageStoppedAtThePanelIsNotDelivered) {
  BatchSpec spec;
  spec.sheets = 1;
  spec.bitsPerPixel = GetParam().bitsPerPixel;
  spec.heightMm = 100;
  spec.prescan = true;
  scansim::ScannerSimulator scanner;
  vyrhost::HostBatch batch(host, scanner);
  ASSERT_EQ(batch.Prepare(spec), "");
  ASSERT_EQ(batch.Feed(spec), "");
  scanner.HoldPanel(kStopButton);
  uint32_t pages = 0;
  const vyrhost::BatchOutcome outcome = batch.Run(spec, [&](const vyrhost::ScannedPage&) { ++pages; });
  EXPECT_EQ(pages, 0u);
  EXPECT_NE(outcome.failure, "") << "the cancel reaches the host";
}

const PrescanCase kPrescanCases[] = {{"Gray", 8}, {"Colour", 24}};

INSTANTIATE_TEST_SUITE_P(EndToEnd, PrescanBatches, ::testing::ValuesIn(kPrescanCases),
                         [](const ::testing::TestParamInfo<PrescanCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
