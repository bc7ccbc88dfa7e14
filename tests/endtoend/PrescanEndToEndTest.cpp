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

// One sheet's batch with a prescan, the button held at the panel: each
// delivered page's first difference from the batch's page without it.
struct PrescanRun {
  std::string failure;
  bool ended = false;
  std::vector<std::string> differences;
};

struct PrescanBatches : endtoend::ProductFixture, ::testing::WithParamInterface<PrescanCase> {
  PrescanRun Scan(const scansim::Bytes& button) {
    BatchSpec spec;
    spec.sheets = 1;
    spec.bitsPerPixel = GetParam().bitsPerPixel;
    spec.heightMm = 100;
    spec.prescan = true;
    scansim::ScannerSimulator scanner;
    vyrhost::HostBatch batch(host, scanner);
    PrescanRun run;
    run.failure = batch.Prepare(spec);
    if (run.failure.empty()) run.failure = batch.Feed(spec);
    if (!run.failure.empty()) return run;
    scanner.HoldPanel(button);
    const vyrhost::BatchOutcome outcome = batch.Run(spec, [&](const vyrhost::ScannedPage& scanned) {
      run.differences.push_back(
          endtoend::FirstDifference(vyrhost::ExpectedPage(spec, scanned.sheet, scanned.side), scanned.page));
    });
    run.failure = outcome.failure;
    run.ended = outcome.ended;
    return run;
  }
};

TEST_P(PrescanBatches, APageAcceptedAtThePanelArrivesAsWithoutThePrescan) {
  const PrescanRun run = Scan(kStartButton);
  EXPECT_EQ(run.failure, "");
  EXPECT_TRUE(run.ended);
  EXPECT_EQ(run.differences, std::vector<std::string>{""});
}

TEST_P(PrescanBatches, APageStoppedAtThePanelIsNotDelivered) {
  const PrescanRun run = Scan(kStopButton);
  EXPECT_TRUE(run.differences.empty());
  EXPECT_NE(run.failure, "") << "the cancel reaches the host";
}

const PrescanCase kPrescanCases[] = {{"Gray", 8}, {"Colour", 24}};

INSTANTIATE_TEST_SUITE_P(EndToEnd, PrescanBatches, ::testing::ValuesIn(kPrescanCases),
                         [](const ::testing::TestParamInfo<PrescanCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
