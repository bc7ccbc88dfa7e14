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
#include "tools/scansim/PageStepSheets.h"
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
  bool fibres;  // the blank sheet shows paper fibres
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
  spec.fibres = GetParam().fibres;
  if (spec.bitsPerPixel == 8) spec.brightness = endtoend::kGrayPhotoKeepsItsDarks;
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
    {"SimplexGray", false, 8, false},
    {"DuplexGray", true, 8, false},
    {"SimplexBinary", false, 1, false},
    {"SimplexGrayFibres", false, 8, true},
    {"SimplexBinaryFibres", false, 1, true},
    // Colour pages reach the page steps in pixel order.
    {"SimplexColour", false, 24, false},
    {"DuplexColour", true, 24, false},
    {"SimplexColourFibres", false, 24, true},
};

INSTANTIATE_TEST_SUITE_P(EndToEnd, BlankPageBatches, ::testing::ValuesIn(kBlankPageCases),
                         [](const ::testing::TestParamInfo<BlankPageCase>& info) {
                           return std::string(info.param.name);
                         });

// A text sheet fed turned by a quarter (either way) or upright: the host
// asks which way the text runs, and the page arrives upright, as the
// upright sheet's scan to the byte, with the angle its text lay at.
struct TurnedTextRun {
  std::string failure;
  uint32_t pages = 0;
  std::string difference = "no page";  // from the upright sheet's scan
  int32_t angle = -1;                  // the page information's text angle
};

TurnedTextRun ScanTurnedText(vyrhost::Host& host, uint32_t quarterTurns) {
  BatchSpec spec;
  spec.sheets = 1;  // the text sheet
  spec.bitsPerPixel = 8;
  spec.widthMm = 150;
  spec.heightMm = 150;
  spec.textOrientation = true;
  spec.fontText = true;
  spec.quarterTurns = quarterTurns;
  BatchSpec upright = spec;
  upright.quarterTurns = 0;
  TurnedTextRun run;
  scansim::ScannerSimulator scanner;
  vyrhost::HostBatch batch(host, scanner);
  run.failure = batch.Prepare(spec);
  if (run.failure.empty()) run.failure = batch.Feed(spec);
  if (!run.failure.empty()) return run;
  const vyrhost::BatchOutcome outcome = batch.Run(spec, [&](const vyrhost::ScannedPage& scanned) {
    run.difference =
        endtoend::FirstDifference(vyrhost::ExpectedPage(upright, scanned.sheet, scanned.side), scanned.page);
    DETECTEDINFORMATION information{};
    information.cbSize = sizeof(information);
    if (host->GetPageInformationA(&information) == 0) {
      if (information.pTextOrientationResult != nullptr) run.angle = information.pTextOrientationResult->nTextAngle;
      host->ReleasePageInformationA(&information);
    }
  });
  run.failure = outcome.failure;
  run.pages = outcome.pages;
  return run;
}

struct TurnedTextCase {
  const char* name;
  uint32_t quarterTurns;
  int32_t angle;  // -1: 90 or 270
};

struct TurnedTextBatches : endtoend::ProductFixture, ::testing::WithParamInterface<TurnedTextCase> {};

TEST_P(TurnedTextBatches, ATurnedTextSheetArrivesUprightWithItsAngle) {
  const TurnedTextRun run = ScanTurnedText(host, GetParam().quarterTurns);
  EXPECT_EQ(run.failure, "");
  EXPECT_EQ(run.pages, 1u);
  EXPECT_EQ(run.difference, "") << "the page is not the upright sheet's scan";
  if (GetParam().angle >= 0) {
    EXPECT_EQ(run.angle, GetParam().angle);
  } else {
    EXPECT_TRUE(run.angle == 90 || run.angle == 270) << run.angle;
  }
}

// The two quarter turns are opposite ways; which of them the product
// calls 90 is its own convention, so each is checked against the other.
struct TurnedTextSheets : endtoend::ProductFixture {};

TEST_F(TurnedTextSheets, TheTwoQuarterTurnsReportOppositeAngles) {
  const int32_t clockwise = ScanTurnedText(host, 1).angle;
  const int32_t anticlockwise = ScanTurnedText(host, 3).angle;
  EXPECT_EQ(clockwise + anticlockwise, 360) << clockwise << " and " << anticlockwise;
}

const TurnedTextCase kTurnedTextCases[] = {
    {"Upright", 0, 0},
    {"TurnedClockwise", 1, -1},
    {"TurnedAnticlockwise", 3, -1},
};

INSTANTIATE_TEST_SUITE_P(EndToEnd, TurnedTextBatches, ::testing::ValuesIn(kTurnedTextCases),
                         [](const ::testing::TestParamInfo<TurnedTextCase>& info) {
                           return std::string(info.param.name);
                         });

// What the host read of the codes on one page.
struct CodeAnswer {
  uint32_t sheet = 0;
  int32_t patchCode = -1;  // -1: no patch-code result
  std::vector<BARCODEDATA> codes;
  std::vector<std::string> texts;
  int32_t unitX = 0;
  int32_t unitY = 0;
};

std::vector<CodeAnswer> ScanCodeSheets(vyrhost::Host& host, const BatchSpec& spec, std::string& failure) {
  std::vector<CodeAnswer> answers;
  scansim::ScannerSimulator scanner;
  vyrhost::HostBatch batch(host, scanner);
  failure = batch.Prepare(spec);
  if (failure.empty()) failure = batch.Feed(spec);
  if (!failure.empty()) return answers;
  failure = batch
                .Run(spec,
                     [&](const vyrhost::ScannedPage& scanned) {
                       CodeAnswer answer;
                       answer.sheet = scanned.sheet;
                       DETECTEDINFORMATION information{};
                       information.cbSize = sizeof(information);
                       if (host->GetPageInformationA(&information) == 0) {
                         if (information.pPatchcodeResult != nullptr)
                           answer.patchCode = information.pPatchcodeResult->nDetectedPatchcode;
                         if (const BARCODERESULT* codes = information.pBarcodeResult) {
                           answer.unitX = codes->nUnitX;
                           answer.unitY = codes->nUnitY;
                           for (int32_t i = 0; i < codes->nBarcodeCount && codes->lpBarcodeData != nullptr; ++i) {
                             answer.codes.push_back(codes->lpBarcodeData[i]);
                             const char* text = codes->lpBarcodeData[i].lpszText;
                             answer.texts.emplace_back(text != nullptr ? text : "");
                           }
                         }
                         host->ReleasePageInformationA(&information);
                       }
                       answers.push_back(std::move(answer));
                     })
                .failure;
  return answers;
}

struct CodeSheets : endtoend::ProductFixture {};

// A batch of text, photo and blank sheets whose blank one carries patch
// code 2: only that sheet reports it.
TEST_F(CodeSheets, ThePatchCodeSheetReportsItsCode) {
  BatchSpec spec;
  spec.sheets = 3;
  spec.bitsPerPixel = 8;
  spec.heightMm = 150;
  spec.patchCode = 2;
  std::string failure;
  const std::vector<CodeAnswer> answers = ScanCodeSheets(host, spec, failure);
  EXPECT_EQ(failure, "");
  ASSERT_EQ(answers.size(), 3u);
  for (const CodeAnswer& answer : answers)
    EXPECT_EQ(answer.patchCode, answer.sheet == 3 ? 2 : 0) << "sheet " << answer.sheet;
}

// The label's text and its rectangle, within a millimetre, in the unit the
// page information states, at both of the sensor's resolutions.
TEST_F(CodeSheets, TheLabelsTextAndRectangleArrive) {
  for (uint32_t dpi : {300u, 600u}) {
    SCOPED_TRACE(dpi);
    BatchSpec spec;
    spec.sheets = 3;
    spec.bitsPerPixel = 8;
    spec.resolution = dpi;
    spec.heightMm = 150;
    spec.barcode = true;
    std::string failure;
    const std::vector<CodeAnswer> answers = ScanCodeSheets(host, spec, failure);
    EXPECT_EQ(failure, "");
    ASSERT_EQ(answers.size(), 3u);
    const CodeAnswer& label = answers[2];
    ASSERT_EQ(label.texts, std::vector<std::string>{scansim::kLabelCodeText});
    scansim::SheetImage scratch = vyrhost::SourceSheet(spec, 3, 0);
    const scansim::SheetRect drawn = scansim::DrawCodeLabel(scratch);
    ASSERT_GT(label.unitX, 0);
    ASSERT_GT(label.unitY, 0);
    const double mmX = label.unitX / 25.4;
    const double mmY = label.unitY / 25.4;
    const VYRRECT& got = label.codes[0].rcBarcode;
    EXPECT_NEAR(got.left, drawn.x * double(label.unitX) / dpi, mmX);
    EXPECT_NEAR(got.top, drawn.y * double(label.unitY) / dpi, mmY);
    EXPECT_NEAR(got.right, (drawn.x + drawn.width) * double(label.unitX) / dpi, mmX);
    EXPECT_NEAR(got.bottom, (drawn.y + drawn.height) * double(label.unitY) / dpi, mmY);
  }
}

}  // namespace
