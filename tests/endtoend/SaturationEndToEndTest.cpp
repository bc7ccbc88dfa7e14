// The colour-saturation question through the product as a driver asks it:
// the host asks the colour of each page's saturated pixels, the band
// stage finds the page's corners for it, and the colour arrives in the
// page information. A colour batch of the sample sheets (simplex and
// duplex) runs to its end with an answer on every page; a red photo of
// the user's own reports red, in each of the three modes.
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

constexpr uint32_t kDpi = 300;
constexpr uint32_t kRed = 0x0000FF;  // 0x00BBGGRR

struct SaturationAnswer {
  uint32_t sheet = 0;
  uint32_t side = 0;
  bool answered = false;
  uint32_t colour = 0;
  // From the page the host's window holds, "" when it is that page.
  std::string difference;
};

uint32_t Channel(uint32_t colour, int index) { return (colour >> (8 * index)) & 0xFF; }

struct SaturationBatches : endtoend::ProductFixture {
  vyrtest::TempFolder folder;

  std::vector<SaturationAnswer> Scan(const BatchSpec& spec) {
    scansim::ScannerSimulator scanner;
    vyrhost::HostBatch batch(host, scanner);
    EXPECT_EQ(batch.Prepare(spec), "");
    EXPECT_EQ(batch.Feed(spec), "");
    std::vector<SaturationAnswer> answers;
    const vyrhost::BatchOutcome outcome = batch.Run(spec, [&](const vyrhost::ScannedPage& scanned) {
      SaturationAnswer answer;
      answer.sheet = scanned.sheet;
      answer.side = scanned.side;
      answer.difference =
          endtoend::FirstDifference(vyrhost::ExpectedPage(spec, scanned.sheet, scanned.side), scanned.page);
      DETECTEDINFORMATION information{};
      information.cbSize = sizeof(information);
      if (host->GetPageInformationA(&information) == 0) {
        if (information.pColorSaturationResult != nullptr) {
          answer.answered = true;
          answer.colour = information.pColorSaturationResult->crResult;
        }
        host->ReleasePageInformationA(&information);
      }
      answers.push_back(answer);
    });
    EXPECT_EQ(outcome.failure, "");
    EXPECT_TRUE(outcome.ended) << "answer after the last page: " << outcome.endCode;
    return answers;
  }

  // A photo of red things on white paper: a red field shaded from light
  // to deep, and a darker red disc in it, 150 x 100 mm at 300 dpi.
  std::string WriteRedPhoto() {
    scansim::SheetImage photo;
    photo.width = 1772;
    photo.height = 1181;
    photo.samplesPerPixel = 3;
    photo.pixels.assign(uint64_t{photo.width} * photo.height * 3, 240);
    for (uint32_t y = 200; y < 1000; ++y) {
      for (uint32_t x = 250; x < 1500; ++x) {
        const bool disc = (x - 900.0) * (x - 900.0) + (y - 600.0) * (y - 600.0) < 250.0 * 250.0;
        uint8_t* rgb = photo.pixels.data() + (uint64_t{y} * photo.width + x) * 3;
        rgb[0] = static_cast<uint8_t>(disc ? 170 : 230 - (x - 250) / 25);
        rgb[1] = static_cast<uint8_t>(disc ? 20 : 40 + (y - 200) / 40);
        rgb[2] = static_cast<uint8_t>(disc ? 30 : 50);
      }
    }
    const std::string path = folder.File("red-photo.png");
    EXPECT_TRUE(vyrtest::WriteFileBytes(
        path, vyrtest::PngFile({photo.width, photo.height, photo.samplesPerPixel, photo.pixels}, kDpi)));
    return path;
  }
};

// The fullest hue on each page of the sample sheets (text, photo, blank),
// both sides: the band stage's corner detection runs for the question on
// both sides, and every page answers.
TEST_F(SaturationBatches, EveryPageOfAColourBatchAnswersSimplexAndDuplex) {
  for (const bool duplex : {false, true}) {
    SCOPED_TRACE(duplex ? "duplex" : "simplex");
    BatchSpec spec;
    spec.sheets = 3;
    spec.duplex = duplex;
    spec.bitsPerPixel = 24;
    spec.heightMm = 100;
    spec.colourSaturationMode = 2;
    const std::vector<SaturationAnswer> answers = Scan(spec);
    ASSERT_EQ(answers.size(), spec.sheets * (duplex ? 2u : 1u));
    for (const SaturationAnswer& answer : answers) {
      const std::string where = "sheet " + std::to_string(answer.sheet) + " side " + std::to_string(answer.side);
      EXPECT_TRUE(answer.answered) << where;
      // The question reads the whole window the scanner sees (to find the
      // page's corners); the host still receives its own window's page.
      EXPECT_EQ(answer.difference, "") << where;
      // The blank sheet has no saturated pixel; the photo has many.
      if (answer.sheet == 3) {
        EXPECT_EQ(answer.colour, 0u) << where;
      }
      if (answer.sheet == 2) {
        EXPECT_NE(answer.colour, 0u) << where;
      }
    }
  }
}

// The red photo, in each mode (1 all colours, 2 the fullest hue, 3 red's
// hue), simplex and duplex (the same photo on both sides): red, its red
// well above its green and blue.
TEST_F(SaturationBatches, ARedPhotoReportsRedInEveryMode) {
  const std::string photo = WriteRedPhoto();
  for (const bool duplex : {false, true}) {
    for (const uint32_t mode : {1u, 2u, 3u}) {
      SCOPED_TRACE(std::string(duplex ? "duplex" : "simplex") + " mode " + std::to_string(mode));
      BatchSpec spec;
      spec.duplex = duplex;
      spec.bitsPerPixel = 24;
      spec.colourSaturationMode = mode;
      spec.saturationColour = kRed;
      spec.sheetFiles = duplex ? std::vector<std::string>{photo, photo} : std::vector<std::string>{photo};
      ASSERT_EQ(vyrhost::ReadOwnSheets(spec), "");
      const std::vector<SaturationAnswer> answers = Scan(spec);
      ASSERT_EQ(answers.size(), duplex ? 2u : 1u);
      for (const SaturationAnswer& answer : answers) {
        ASSERT_TRUE(answer.answered) << "side " << answer.side;
        EXPECT_EQ(answer.difference, "") << "side " << answer.side;
        const uint32_t red = Channel(answer.colour, 0), green = Channel(answer.colour, 1),
                       blue = Channel(answer.colour, 2);
        EXPECT_GE(red, 150u) << std::hex << answer.colour;
        EXPECT_LT(2 * green, red) << std::hex << answer.colour;
        EXPECT_LT(2 * blue, red) << std::hex << answer.colour;
      }
    }
  }
}

}  // namespace
