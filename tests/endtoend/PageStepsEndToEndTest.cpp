// The page steps through the product as a driver asks for them: the host
// double asks a question of every page in its filter settings, the feeder
// holds the sample sheets (text, photo, blank in turn), and each page is
// judged by what a host sees: its pixels, which a question leaves as they
// are, and the answer in its page information.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "endtoend/EndToEndSupport.h"
#include "endtoend/PageComparison.h"
#include "platform/Platform.h"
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
  // From the page the host should receive, "" when it is that page.
  std::string difference;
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
                       answer.difference = endtoend::FirstDifference(
                           vyrhost::ExpectedPage(spec, scanned.sheet, scanned.side), scanned.page);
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

// A gray batch of text, photo and blank sheets whose blank one carries the
// label, the host asking the barcode search.
BatchSpec LabelBatch(uint32_t dpi) {
  BatchSpec spec;
  spec.sheets = 3;
  spec.bitsPerPixel = 8;
  spec.resolution = dpi;
  spec.heightMm = 150;
  spec.barcode = true;
  return spec;
}

// The label's text and its rectangle, within a millimetre, in the unit the
// page information states, at both of the sensor's resolutions.
TEST_F(CodeSheets, TheLabelsTextAndRectangleArrive) {
  for (uint32_t dpi : {300u, 600u}) {
    SCOPED_TRACE(dpi);
    const BatchSpec spec = LabelBatch(dpi);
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

// The codes read at any angle (Code 128, 31; Code 39, 38; EAN/UPC, 40) on
// the blank sheet of a batch: each code's text, type and rectangle (within
// a millimetre: the box of its pixels, or inside it for the code at a
// slant), with the orientation of the pass that found it.
struct CodeWanted {
  int32_t type;
  int32_t orientation;  // of the pass that finds it
};

void ExpectTheCodes(const CodeAnswer& page, const BatchSpec& spec, const std::vector<CodeWanted>& wanted) {
  scansim::SheetImage scratch = vyrhost::SourceSheet(spec, 3, 0);
  const std::vector<scansim::PlacedCode> drawn = scansim::DrawAnyAngleCodes(scratch);
  ASSERT_EQ(drawn.size(), wanted.size());
  ASSERT_GT(page.unitX, 0);
  ASSERT_GT(page.unitY, 0);
  const double dpi = spec.resolution;
  const double mmX = page.unitX / 25.4, mmY = page.unitY / 25.4;
  uint32_t found = 0;
  for (size_t i = 0; i < drawn.size(); ++i) {
    if (wanted[i].type == 0) continue;  // not asked for
    SCOPED_TRACE(drawn[i].text);
    const auto code = std::find(page.texts.begin(), page.texts.end(), drawn[i].text);
    ASSERT_NE(code, page.texts.end()) << ::testing::PrintToString(page.texts);
    ++found;
    const BARCODEDATA& got = page.codes[size_t(code - page.texts.begin())];
    EXPECT_EQ(got.nBarcodeType, wanted[i].type);
    EXPECT_EQ(got.nOrientation, wanted[i].orientation);
    const scansim::SheetRect& box = drawn[i].box;
    const double left = box.x * page.unitX / dpi, right = (box.x + box.width) * page.unitX / dpi;
    const double top = box.y * page.unitY / dpi, bottom = (box.y + box.height) * page.unitY / dpi;
    if (drawn[i].angle % 90 == 0) {
      EXPECT_NEAR(got.rcBarcode.left, left, mmX);
      EXPECT_NEAR(got.rcBarcode.top, top, mmY);
      EXPECT_NEAR(got.rcBarcode.right, right, mmX);
      EXPECT_NEAR(got.rcBarcode.bottom, bottom, mmY);
    } else {
      // The lines that read a code at a slant cross it inside its box.
      EXPECT_GE(got.rcBarcode.left, left - mmX);
      EXPECT_GE(got.rcBarcode.top, top - mmY);
      EXPECT_LE(got.rcBarcode.right, right + mmX);
      EXPECT_LE(got.rcBarcode.bottom, bottom + mmY);
      EXPECT_GT(got.rcBarcode.right - got.rcBarcode.left, (right - left) / 2);
    }
  }
  // Each code once: no pass reports a code another found.
  EXPECT_EQ(page.codes.size(), found) << ::testing::PrintToString(page.texts);
}

// The same batch with the codes read at any angle in place of the label.
BatchSpec AnyAngleBatch(uint32_t dpi, std::vector<uint32_t> types, std::string library = "") {
  BatchSpec spec = LabelBatch(dpi);
  spec.anyAngleCodes = true;
  spec.barcodeTypes = std::move(types);
  spec.barcodeLibrary = std::move(library);
  return spec;
}

// The product's own library searches every orientation in one pass (3):
// all four codes, at both of the sensor's resolutions.
TEST_F(CodeSheets, CodesReadAtAnyAngleArriveWithTheirTextsAndRectangles) {
  for (uint32_t dpi : {300u, 600u}) {
    SCOPED_TRACE(dpi);
    const BatchSpec spec = AnyAngleBatch(dpi, {31, 38, 40});
    std::string failure;
    const std::vector<CodeAnswer> answers = ScanCodeSheets(host, spec, failure);
    EXPECT_EQ(failure, "");
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_TRUE(answers[0].codes.empty());
    EXPECT_TRUE(answers[1].codes.empty());
    ExpectTheCodes(answers[2], spec, {{31, 3}, {38, 3}, {40, 3}, {31, 3}});
  }
}

// A library that cannot search both orientations in one pass (the
// library named in the request lacks the question) gets two: bars upright
// (1), then lying (2). The second pass leaves out the types read at any
// angle, which the first found already, and is skipped when no other
// type is asked.
TEST_F(CodeSheets, TheSecondPassSearchesOnlyTheTypesOfOneOrientation) {
  // Built beside the product, in the test fixtures' folder.
  const std::string product = vyrhost::Host::ProductPath();
  const std::string twoPasses = vyr::platform::JoinPath(
      vyr::platform::JoinPath(vyr::platform::JoinPath(vyr::platform::FolderOf(product), "fixtures"), "codesnoonepass"),
      vyr::platform::NativeLibraryName("vyrcodes.dll"));
  struct PassCase {
    const char* name;
    std::vector<uint32_t> types;
    std::vector<CodeWanted> wanted;
  };
  const PassCase cases[] = {
      // The EAN-13 lies turned: only the pass of lying bars reads it.
      {"Code 128 at any angle and EAN-13", {31, 5}, {{31, 1}, {0, 0}, {5, 2}, {31, 1}}},
      {"Code 39 at any angle alone", {38}, {{0, 0}, {38, 1}, {0, 0}, {0, 0}}},
  };
  for (const PassCase& c : cases) {
    SCOPED_TRACE(c.name);
    const BatchSpec spec = AnyAngleBatch(300, c.types, twoPasses);
    std::string failure;
    const std::vector<CodeAnswer> answers = ScanCodeSheets(host, spec, failure);
    EXPECT_EQ(failure, "");
    ASSERT_EQ(answers.size(), 3u);
    ExpectTheCodes(answers[2], spec, c.wanted);
  }
}

// Codes carrying fine specks at 600 dpi: the search on the page meets a
// speck on every line through each code and finds nothing, so the product
// searches again on a copy at 300 dpi, which averages the specks away; the
// codes found there arrive in the page's unit, their rectangles on the
// 600 dpi page within a millimetre.
TEST_F(CodeSheets, SpeckledCodesAt600DpiArriveByTheRetryAtHalfTheResolution) {
  BatchSpec spec = AnyAngleBatch(600, {31, 38, 40});
  spec.speckledCodes = true;
  std::string failure;
  const std::vector<CodeAnswer> answers = ScanCodeSheets(host, spec, failure);
  EXPECT_EQ(failure, "");
  ASSERT_EQ(answers.size(), 3u);
  ExpectTheCodes(answers[2], spec, {{31, 3}, {38, 3}, {40, 3}, {31, 3}});
}

// A 1-bit batch: the codes are read on the binary page, and the page,
// which the search needs with a set bit black, still arrives as the
// sheet's.
TEST_F(CodeSheets, OnBinaryPagesTheCodesArriveAndThePagesAreTheSheets) {
  BatchSpec spec = AnyAngleBatch(300, {31, 38, 40});
  spec.bitsPerPixel = 1;
  std::string failure;
  const std::vector<CodeAnswer> answers = ScanCodeSheets(host, spec, failure);
  EXPECT_EQ(failure, "");
  ASSERT_EQ(answers.size(), 3u);
  for (const CodeAnswer& answer : answers) EXPECT_EQ(answer.difference, "") << "sheet " << answer.sheet;
  ExpectTheCodes(answers[2], spec, {{31, 3}, {38, 3}, {40, 3}, {31, 3}});
}

}  // namespace
