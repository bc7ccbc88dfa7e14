// The page steps through the product as a driver asks for them: the host
// double asks a question of every page in its filter settings, the feeder
// holds the sample sheets (text, photo, blank in turn), and each page is
// judged by what a host sees: its pixels, which a question leaves as they
// are, and the answer in its page information.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "endtoend/EndToEndSupport.h"
#include "endtoend/PageComparison.h"
#include "tools/vyrhost/HostBatch.h"

namespace {

using vyrhost::BatchSpec;

// The intensity of the blank-page detection the host asks (the middle of
// the scale a driver offers).
constexpr uint32_t kBlankIntensity = 10;

struct BlankPageCase {
  const char* name;
  bool duplex;
  uint32_t bitsPerPixel;
};

// What the host read for one page.
struct BlankAnswer {
  uint32_t sheet = 0;
  uint32_t side = 0;
  bool answered = false;  // the page information holds a blank-page result
  bool blank = false;
};

struct BlankPageBatches : endtoend::ProductFixture, ::testing::WithParamInterface<BlankPageCase> {};

TEST_P(BlankPageBatches, OnlyTheBlankSheetIsReportedBlankAndNoPageChanges) {
  BatchSpec spec;
  spec.sheets = 3;
  spec.duplex = GetParam().duplex;
  spec.bitsPerPixel = GetParam().bitsPerPixel;
  spec.heightMm = 100;
  spec.blankPageIntensity = kBlankIntensity;
  scansim::ScannerSimulator scanner;
  vyrhost::HostBatch batch(host, scanner);
  ASSERT_EQ(batch.Prepare(spec), "");
  ASSERT_EQ(batch.Feed(spec), "");
  std::vector<BlankAnswer> answers;
  std::vector<std::string> faults;
  const vyrhost::BatchOutcome outcome = batch.Run(spec, [&](const vyrhost::ScannedPage& scanned) {
    const std::string difference =
        endtoend::FirstDifference(vyrhost::ExpectedPage(spec, scanned.sheet, scanned.side), scanned.page);
    if (!difference.empty())
      faults.push_back("sheet " + std::to_string(scanned.sheet) + " side " + std::to_string(scanned.side) + ": " +
                       difference);
    BlankAnswer answer;
    answer.sheet = scanned.sheet;
    answer.side = scanned.side;
    DETECTEDINFORMATION information{};
    information.cbSize = sizeof(information);
    if (host->GetPageInformationA(&information) == 0) {
      if (information.pBlankPageResult != nullptr) {
        answer.answered = true;
        answer.blank = information.pBlankPageResult->bIsBlankPage != 0;
      }
      host->ReleasePageInformationA(&information);
    }
    answers.push_back(answer);
  });
  EXPECT_EQ(outcome.failure, "");
  EXPECT_TRUE(outcome.ended) << "answer after the last page: " << outcome.endCode;
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
  ASSERT_EQ(answers.size(), spec.sheets * (spec.duplex ? 2u : 1u));
  for (const BlankAnswer& answer : answers) {
    const std::string where = "sheet " + std::to_string(answer.sheet) + " side " + std::to_string(answer.side);
    EXPECT_TRUE(answer.answered) << where << ": no blank-page result";
    // The third sheet of the batch is the blank one, on both sides.
    EXPECT_EQ(answer.blank, answer.sheet == 3) << where;
  }
}

const BlankPageCase kBlankPageCases[] = {
    {"SimplexGray", false, 8},
    {"DuplexGray", true, 8},
    {"SimplexBinary", false, 1},
};

INSTANTIATE_TEST_SUITE_P(EndToEnd, BlankPageBatches, ::testing::ValuesIn(kBlankPageCases),
                         [](const ::testing::TestParamInfo<BlankPageCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
