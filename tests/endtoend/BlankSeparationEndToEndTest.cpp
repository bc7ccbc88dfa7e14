// Batches separated by blank sheets, through the product as a driver asks
// for them: the host's feed settings ask the separation, the feeder holds
// the sample sheets (text, photo, blank in turn), and the front of each
// blank sheet, and only it, arrives marked as the start of a new batch
// (the separator mark in its patch-code result); the pages themselves are
// as without the separation. The decision takes the intensity of the
// host's blank-page question: asked, the blank sheet's pages also report
// blank; without an intensity nothing is judged and no sheet separates.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "endtoend/EndToEndSupport.h"
#include "endtoend/PageComparison.h"
#include "tools/vyrhost/HostBatch.h"

namespace {

using vyrhost::BatchSpec;

// Where the product marks a batch separator in a page's patch-code result.
constexpr size_t kSeparatorMarkOffset = 16;

struct SeparationCase {
  const char* name;
  bool duplex;
  uint32_t bitsPerPixel;
  uint32_t blankPageIntensity;  // of the blank-page question (0: not asked)
};

struct SeparatedPage {
  uint32_t sheet = 0;
  uint32_t side = 0;
  int32_t mark = -1;  // the separator mark, -1 without a patch-code result
  bool answered = false;
  bool blank = false;
};

struct BlankSeparationBatches : endtoend::ProductFixture, ::testing::WithParamInterface<SeparationCase> {};

TEST_P(BlankSeparationBatches, TheBlankSheetsFrontAloneStartsANewBatch) {
  BatchSpec spec;
  spec.sheets = 4;  // text, photo, blank, text
  spec.duplex = GetParam().duplex;
  spec.bitsPerPixel = GetParam().bitsPerPixel;
  spec.heightMm = 100;
  spec.blankPageSeparation = true;
  spec.blankPageIntensity = GetParam().blankPageIntensity;
  if (spec.bitsPerPixel == 8) spec.brightness = endtoend::kGrayPhotoKeepsItsDarks;
  scansim::ScannerSimulator scanner;
  vyrhost::HostBatch batch(host, scanner);
  ASSERT_EQ(batch.Prepare(spec), "");
  ASSERT_EQ(batch.Feed(spec), "");
  std::vector<SeparatedPage> pages;
  std::vector<std::string> faults;
  const vyrhost::BatchOutcome outcome = batch.Run(spec, [&](const vyrhost::ScannedPage& scanned) {
    const std::string where = "sheet " + std::to_string(scanned.sheet) + " side " + std::to_string(scanned.side);
    const std::string difference =
        endtoend::FirstDifference(vyrhost::ExpectedPage(spec, scanned.sheet, scanned.side), scanned.page);
    if (!difference.empty()) faults.push_back(where + ": " + difference);
    SeparatedPage page;
    page.sheet = scanned.sheet;
    page.side = scanned.side;
    DETECTEDINFORMATION information{};
    information.cbSize = sizeof(information);
    if (host->GetPageInformationA(&information) == 0) {
      if (information.pPatchcodeResult != nullptr) {
        std::memcpy(&page.mark, reinterpret_cast<const uint8_t*>(information.pPatchcodeResult) + kSeparatorMarkOffset,
                    sizeof(page.mark));
      }
      if (information.pBlankPageResult != nullptr) {
        page.answered = true;
        page.blank = information.pBlankPageResult->bIsBlankPage != 0;
      }
      host->ReleasePageInformationA(&information);
    }
    pages.push_back(page);
  });
  EXPECT_EQ(outcome.failure, "");
  EXPECT_TRUE(outcome.ended) << "answer after the last page: " << outcome.endCode;
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
  ASSERT_EQ(pages.size(), spec.sheets * (spec.duplex ? 2u : 1u));
  for (const SeparatedPage& page : pages) {
    const std::string where = "sheet " + std::to_string(page.sheet) + " side " + std::to_string(page.side);
    const bool separator = GetParam().blankPageIntensity != 0 && page.sheet == 3 && page.side == 0;
    EXPECT_EQ(page.mark == 1, separator) << where << ": mark " << page.mark;
    if (GetParam().blankPageIntensity != 0) {
      EXPECT_TRUE(page.answered) << where;
      EXPECT_EQ(page.blank, page.sheet == 3) << where;
    }
  }
}

const SeparationCase kSeparationCases[] = {
    {"SimplexGray", false, 8, 10},          {"DuplexGray", true, 8, 10},
    {"SimplexBinary", false, 1, 10},        {"DuplexColour", true, 24, 10},
    {"NoIntensityNoSeparator", true, 8, 0},
};

INSTANTIATE_TEST_SUITE_P(EndToEnd, BlankSeparationBatches, ::testing::ValuesIn(kSeparationCases),
                         [](const ::testing::TestParamInfo<SeparationCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
