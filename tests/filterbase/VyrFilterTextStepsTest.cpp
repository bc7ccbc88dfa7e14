// The whole-page steps of text and imprint: the ABC classes and record,
// the composition of imprinted entries from the stored imprinter blocks
// (and the refusal of a head past them), the add-on step's refusals and
// one composer per entry, the OCR step with the host's area, and text
// enhancement by each of its four modes, and the ABC step on its own.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "common/LogCapture.h"
#include "filterbase/FilterTestModel.h"
#include "filterbase/VyrFilterSettingsFields.h"
#include "imageops/libraries/PixTestSupport.h"
#include "tools/scansim/CodeSheets.h"

namespace {

using namespace filtertest;
namespace ff = filterfields;

int32_t At(const VYRPIXABCFILTER& record, size_t offset) {
  int32_t value = 0;
  std::memcpy(&value, reinterpret_cast<const uint8_t*>(&record) + offset, sizeof(value));
  return value;
}

TEST(AbcStep, ResolutionClassesAndTheRecord) {
  const std::pair<uint32_t, int32_t> classes[] = {{99, 0},  {149, 0}, {150, 1}, {199, 1}, {200, 2}, {240, 3},
                                                  {300, 4}, {399, 4}, {400, 5}, {599, 5}, {600, 6}, {601, -1}};
  for (const auto& [dpi, expected] : classes) EXPECT_EQ(CVyrFilter::ABCResolutionClass(dpi), expected) << dpi;
  // 300 dpi, 2000 pixels: line 6, divisor 4, the spans (2000 x 6 / 4) / 2.
  const VYRPIXABCFILTER record = CVyrFilter::ABCParameter(2000, 4, 6, 3, 1);
  EXPECT_EQ(At(record, 16), static_cast<int32_t>(0x80000002u));
  EXPECT_EQ(At(record, 20), 6);
  EXPECT_EQ(At(record, 52), 4);
  EXPECT_EQ(At(record, 56), 4);
  EXPECT_EQ(At(record, 68), -3);
  EXPECT_EQ(At(record, 72), 1);
  EXPECT_EQ(At(record, 76), 1500);
  EXPECT_EQ(At(record, 80), 1500);
  EXPECT_EQ(At(record, 84), 256);
  // Classes 5 and 6 keep the spans at a half and three quarters of the width.
  EXPECT_EQ(At(CVyrFilter::ABCParameter(2000, 5, 8, 1, 1), 76), 1000);
  EXPECT_EQ(At(CVyrFilter::ABCParameter(2000, 6, 12, 1, 1), 76), 1500);
  EXPECT_EQ(At(CVyrFilter::ABCParameter(2000, 0, 1, 1, 1), 76), 1000);
}

class TextSteps : public ::testing::Test {
 protected:
  TextSteps() {
    m.SetWindows(1, 1);
    m.SetOptionControl(D, F, 0, CVyrDefineScanModeData::Addon, 1);  // the imprinter's text is stamped
    filter = std::make_unique<TestFilter>(&m.Model());
    filter->SetWindowCount(1, 1);
    filter->SizeWindowResultVectors();
  }
  // An imprinter text layer: enabled, `units` per inch, the rotation code
  // and format in byte 9, the font-size code in byte 10, the text at (x, y) mm.
  void TextLayer(uint32_t block, uint8_t byte9, uint8_t sizeCode, uint16_t units = 72, uint16_t x = 5,
                 uint16_t y = 5) {
    uint8_t bytes[16] = {1, static_cast<uint8_t>(units >> 8), static_cast<uint8_t>(units), 0, 0,
                         static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(x), static_cast<uint8_t>(y >> 8),
                         static_cast<uint8_t>(y), byte9, sizeCode};
    ASSERT_TRUE(m.Model().m_ImprinterTextLayer[D][block].Copy(bytes, sizeof(bytes)));
  }
  void Imprinted(CVyrImageRasterAndInformation& page, int32_t heads, int32_t layers, const char* text) {
    tagIMPRINTERRESULT result;
    ASSERT_TRUE(result.AllocateAndClearBuffer(heads, layers));
    for (int32_t h = 0; h < heads; ++h) {
      for (int32_t l = 0; l < layers; ++l) {
        ASSERT_TRUE(result.GetEntry(h, l)->SetImprintedData(h, text, static_cast<int32_t>(std::strlen(text))));
      }
    }
    ASSERT_TRUE(page.SetImprinterResult(&result));
  }
  FilterModel m;
  std::unique_ptr<TestFilter> filter;
};

TEST_F(TextSteps, SetAddonParameterReadsTheBlocksAndRefusesWhatTheyCannotHold) {
  CVyrImageRasterAndInformation page;
  MakeImage(page, 64, 64, 8);
  Imprinted(page, 1, 1, "AB");
  struct Case {
    uint8_t byte9;
    uint8_t sizeCode;
    int32_t head, layer;
    bool accepted;
    uint32_t direction, rotation;
  } const cases[] = {
      {0x00, 0, 0, 0, true, 0, 0},  {0x09, 0, 0, 0, true, 1, 1},  {0x0B, 2, 0, 0, true, 1, 3},
      {0x04, 0, 0, 0, false, 0, 0}, {0x30, 0, 0, 0, false, 0, 0}, {0x00, 4, 0, 0, false, 0, 0},
      {0x00, 0, 2, 1, true, 0, 0},  {0x00, 0, 3, 1, false, 0, 0}, {0x00, 0, 5, 0, false, 0, 0},
      {0x00, 0, -1, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    for (uint32_t block = 0; block < CVyrSetting::kImprinterHeadCount; ++block) TextLayer(block, c.byte9, c.sizeCode);
    VYRADDONCOMPOSITION record;
    VYRIMAGEINFO bitmap{};
    EXPECT_EQ(filter->SetAddonParameter(record, page, D, &bitmap, c.head, c.layer, "AB", 2), c.accepted)
        << std::hex << int{c.byte9} << " size " << int{c.sizeCode} << " head " << c.head << " layer " << c.layer;
    if (!c.accepted) continue;
    EXPECT_EQ(record.dwDirection, c.direction);
    EXPECT_EQ(record.dwRotation, c.rotation);
    EXPECT_EQ(record.dwFontSize, 12u);
    EXPECT_EQ(record.dwUnitsPerInch, 72u);
    EXPECT_EQ(record.bEnlargedSize, (c.sizeCode >> 1) & 1);
    EXPECT_STREQ(record.szText, "AB");
  }
  // A text of 120 bytes without a NUL is cut at 99.
  TextLayer(0, 0, 0);
  const std::string longText(120, 'W');
  VYRADDONCOMPOSITION record;
  ASSERT_TRUE(filter->SetAddonParameter(record, page, D, nullptr, 0, 0, longText.data(), longText.size()));
  EXPECT_EQ(std::strlen(record.szText), 99u);
}

TEST_F(TextSteps, AddonStampsEveryEntryAndRefusesTurnedPagesAndBadHeads) {
  CVyrImageRasterAndInformation page;
  pixtest::LoadImage(page, scansim::MakePlainSheet(600, 400, false, 300, scansim::Gray(255)));
  SetKeys(page, 0, 0);
  // Two heads, one layer: head 1's entry at 20 mm down.
  TextLayer(0, 0x08, 0, 72, 5, 5);
  TextLayer(1, 0x08, 0, 72, 5, 20);
  Imprinted(page, 2, 1, "AB");
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter->AddonFilter(page, COMPLETE_IMAGE, S, D, 0));
  EXPECT_EQ(page.GetProcessFlag(ProcessList_AddonFilter), uint32_t{VYR_PROCESS_DONE});
  // Ink in both boxes: rows about 60 and about 237.
  const auto inkIn = [&page](uint32_t top, uint32_t bottom) {
    for (uint32_t y = top; y < bottom; ++y) {
      for (uint32_t x = 0; x < page.GetWidth(); ++x) {
        if (page.GetPtr()[uint64_t{y} * page.GetSync() + x] == 0) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(inkIn(55, 120));
  EXPECT_TRUE(inkIn(230, 300));
  EXPECT_FALSE(inkIn(130, 220));

  // A page turned before: refused, nothing drawn.
  CVyrImageRasterAndInformation turned;
  pixtest::LoadImage(turned, scansim::MakePlainSheet(600, 400, false, 300, scansim::Gray(255)));
  Imprinted(turned, 1, 1, "AB");
  turned.SetProcessFlag(ProcessList_RotationFilter, VYR_PROCESS_DONE);
  const std::vector<uint8_t> before = Bytes(turned);
  EXPECT_FALSE(filter->AddonFilter(turned, COMPLETE_IMAGE, S, D, 0));
  EXPECT_EQ(Bytes(turned), before);
  // An entry naming head 5: refused before any block is read.
  CVyrImageRasterAndInformation bad;
  pixtest::LoadImage(bad, scansim::MakePlainSheet(600, 400, false, 300, scansim::Gray(255)));
  tagIMPRINTERRESULT result;
  ASSERT_TRUE(result.AllocateAndClearBuffer(1, 1));
  ASSERT_TRUE(result.GetEntry(0, 0)->SetImprintedData(5, "AB", 2));
  ASSERT_TRUE(bad.SetImprinterResult(&result));
  vyrtest::LogCapture refusal;
  EXPECT_FALSE(filter->AddonFilter(bad, COMPLETE_IMAGE, S, D, 0));
  EXPECT_TRUE(refusal.Contains("CVyrFilter::AddonFilterInvalid Parameter!!"));
  EXPECT_FALSE(filter->AddonFilter(page, FIRST_BAND, S, D, 0)) << "a band is no page";
}

TEST_F(TextSteps, OcrReadsTheHostsAreaAndAShortRecordReadsThePage) {
  CVyrImageRasterAndInformation page;
  scansim::SheetImage sheet = scansim::MakePlainSheet(1800, 400, false, 300, scansim::Gray(225));
  scansim::DrawText(sheet, vyrrt::FontFace::Text, "INV 2024-0815 TOTAL 1234.50", 60, 40, 40, scansim::Gray(40));
  scansim::DrawText(sheet, vyrrt::FontFace::Text, "0815 1234", 60, 240, 40, scansim::Gray(40));
  pixtest::LoadImage(page, sheet);
  SetKeys(page, 0, 0);
  // The host's area in MUD (1200 an inch): the second line only, digits, no spaces.
  static OCR_DETECTION_PARAM area;
  area.dwOcrCharFilter = 1;
  area.rectOcr = VYRRECT{0, 900, 7200, 1200};
  area.bRemoveSpace = 1;
  m.Driver().cbSize = 320;
  m.SetRecordPointer(D, F, 0, ff::kDetectOcrInfo.offset, &area);
  ASSERT_EQ(filter->GetFilterStateOf(ProcessList_OcrDetection, page), FILTERSTATE_NOTYET);
  ASSERT_TRUE(filter->OcrDetection(page, COMPLETE_IMAGE, S, D, 0));
  ASSERT_FALSE(page.IsNullOcrResult());
  const OCRRESULT& read = *page.GetOcrResult();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.lpFirstCandidate), read.nCharCount), "08151234");
  EXPECT_EQ(page.GetProcessFlag(ProcessList_OcrDetection), uint32_t{VYR_PROCESS_DONE});
  const OCR_DETECTION_PARAM converted = filter->OcrDetectionParam(page, 1200);
  EXPECT_EQ(converted.rectOcr.top, 225);
  EXPECT_EQ(converted.rectOcr.right, 1800);
  EXPECT_EQ(converted.rectOcr.bottom, 300);
  EXPECT_EQ(converted.bRemoveSpace, 1);
  // A host record of 281 bytes carries no block: area and flags all 0.
  m.Driver().cbSize = 281;
  const OCR_DETECTION_PARAM none = filter->OcrDetectionParam(page, 1200);
  EXPECT_EQ(none.dwOcrCharFilter, 0u);
  EXPECT_EQ(none.rectOcr.right, 0);
  EXPECT_EQ(none.rectOcr.bottom, 0);
  EXPECT_EQ(none.bRemoveSpace, 0);
}

TEST_F(TextSteps, TextEnhancementByKov2AndFtfGivesAOneBitPageOfFlavourZero) {
  EXPECT_EQ(CVyrFilter::TextEnhancementSlice(0), 255u);
  EXPECT_EQ(CVyrFilter::TextEnhancementSlice(255), 1u);
  EXPECT_EQ(CVyrFilter::TextEnhancementSlice(100), 155u);
  m.SetWindowField(D, F, 0, CVyrWindowData::Bps, 1);
  for (const uint32_t mode : {2u, 3u}) {
    m.SetRecordWord(D, F, 0, ff::kTextEnhancement.offset, mode);
    CVyrImageRasterAndInformation page;
    pixtest::LoadImage(page, scansim::MakePlainSheet(200, 100, true, 300, scansim::Rgb{200, 210, 190}));
    SetKeys(page, 0, 0);
    ASSERT_TRUE(filter->TextEnhancementFilter(page, COMPLETE_IMAGE, S, D, 0)) << mode;
    EXPECT_EQ(page.GetBpp(), 1u);
    EXPECT_EQ(page.GetPixelFlavor(), 0u);
    EXPECT_EQ(page.m_AssistantInformation.nBinarizeMode, 100 + mode);
    EXPECT_EQ(page.GetProcessFlag(ProcessList_TextEnhancementFilter), uint32_t{VYR_PROCESS_DONE});
  }
  // On text over a shaded ground both keep the text and clear the ground
  // (the window's brightness in the middle of its range).
  m.SetWindowField(D, F, 0, CVyrWindowData::Brightness, 128);
  const scansim::ShadedText shaded = scansim::MakeShadedTextSheet(600, 600, 300, 240, 120, 40, 5);
  for (const uint32_t mode : {2u, 3u}) {
    m.SetRecordWord(D, F, 0, ff::kTextEnhancement.offset, mode);
    CVyrImageRasterAndInformation page;
    pixtest::LoadImage(page, shaded.sheet);
    SetKeys(page, 0, 0);
    ASSERT_TRUE(filter->TextEnhancementFilter(page, COMPLETE_IMAGE, S, D, 0)) << mode;
    ASSERT_EQ(page.GetBpp(), 1u);
    size_t text = 0, textBlack = 0, ground = 0, groundWhite = 0;
    for (uint32_t y = 0; y < 600; ++y) {
      for (uint32_t x = 0; x < 600; ++x) {
        const bool black = (page.GetPtr()[uint64_t{y} * page.GetSync() + x / 8] >> (7 - x % 8)) & 1;
        if (shaded.ink[size_t{y} * 600 + x] != 0) {
          ++text;
          textBlack += black;
        } else {
          ++ground;
          groundWhite += !black;
        }
      }
    }
    EXPECT_GE(double(textBlack), 0.95 * double(text)) << mode;
    EXPECT_GE(double(groundWhite), 0.99 * double(ground)) << mode;
  }
  // Colour stored plane by plane cannot be made gray.
  m.SetRecordWord(D, F, 0, ff::kTextEnhancement.offset, 2);
  CVyrImageRasterAndInformation planes;
  pixtest::LoadImage(planes, scansim::MakePlainSheet(64, 16, true, 300, scansim::Gray(200)));
  planes.SetRGBOrder(LINE_ORDER);
  SetKeys(planes, 0, 0);
  vyrtest::LogCapture log;
  EXPECT_FALSE(filter->TextEnhancementFilter(planes, COMPLETE_IMAGE, S, D, 0));
  EXPECT_TRUE(log.Contains("ColorToGray failed"));
  // A mode outside the four converts nothing, is done and keeps the binarize mode.
  m.SetRecordWord(D, F, 0, ff::kTextEnhancement.offset, 7);
  CVyrImageRasterAndInformation gray;
  pixtest::LoadImage(gray, scansim::MakePlainSheet(64, 16, false, 300, scansim::Gray(200)));
  SetKeys(gray, 0, 0);
  gray.m_AssistantInformation.nBinarizeMode = 2;
  ASSERT_TRUE(filter->TextEnhancementFilter(gray, COMPLETE_IMAGE, S, D, 0));
  EXPECT_EQ(gray.GetBpp(), 8u);
  EXPECT_EQ(gray.m_AssistantInformation.nBinarizeMode, 2u);
  EXPECT_EQ(gray.GetProcessFlag(ProcessList_TextEnhancementFilter), uint32_t{VYR_PROCESS_DONE});
}

// The share of text pixels black and of ground pixels white in a 1-bit
// page of flavour 0 made from a shaded-text sheet.
std::pair<double, double> TextAndGround(CVyrImageRasterAndInformation& page, const scansim::ShadedText& shaded) {
  const uint32_t width = shaded.sheet.width;
  size_t text = 0, textBlack = 0, ground = 0, groundWhite = 0;
  for (uint32_t y = 0; y < shaded.sheet.height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const bool black = (page.GetPtr()[uint64_t{y} * page.GetSync() + x / 8] >> (7 - x % 8)) & 1;
      if (shaded.ink[size_t{y} * width + x] != 0) {
        ++text;
        textBlack += black;
      } else {
        ++ground;
        groundWhite += !black;
      }
    }
  }
  return {double(textBlack) / double(text), double(groundWhite) / double(ground)};
}

TEST_F(TextSteps, TextEnhancementByKov1AndAbcGivesTextBlackOnWhite) {
  m.SetWindowField(D, F, 0, CVyrWindowData::Bps, 1);
  m.SetWindowField(D, F, 0, CVyrWindowData::Brightness, 128);
  // KOV1 weighs each pixel against its neighbourhood and takes steep
  // shading and faint text; ABC flattens the paper over a third of an inch
  // and then cuts at one level, so its page shades gently under dark text.
  const scansim::ShadedText steep = scansim::MakeShadedTextSheet(600, 600, 300, 240, 120, 40, 5);
  const scansim::ShadedText gentle = scansim::MakeShadedTextSheet(600, 600, 300, 235, 200, 150, 5);
  for (const uint32_t mode : {1u, 4u}) {
    m.SetRecordWord(D, F, 0, ff::kTextEnhancement.offset, mode);
    const scansim::ShadedText& shaded = mode == 1 ? steep : gentle;
    for (const bool colour : {false, true}) {
      CVyrImageRasterAndInformation page;
      scansim::SheetImage sheet = shaded.sheet;
      if (colour) {
        // The same levels in every channel: the gray the step makes first.
        sheet = scansim::MakePlainSheet(600, 600, true, 300, scansim::Gray(0));
        for (size_t i = 0; i < shaded.sheet.pixels.size(); ++i) {
          for (size_t c = 0; c < 3; ++c) sheet.pixels[3 * i + c] = shaded.sheet.pixels[i];
        }
      }
      pixtest::LoadImage(page, sheet);
      SetKeys(page, 0, 0);
      ASSERT_EQ(filter->GetFilterStateOf(ProcessList_TextEnhancementFilter, page), FILTERSTATE_NOTYET);
      ASSERT_TRUE(filter->TextEnhancementFilter(page, COMPLETE_IMAGE, S, D, 0)) << mode;
      ASSERT_EQ(page.GetBpp(), 1u) << mode;
      EXPECT_EQ(page.GetPixelFlavor(), 0u);
      EXPECT_EQ(page.GetWidth(), 600u);
      EXPECT_EQ(page.m_AssistantInformation.nBinarizeMode, 100 + mode);
      EXPECT_EQ(page.GetProcessFlag(ProcessList_TextEnhancementFilter), uint32_t{VYR_PROCESS_DONE});
      const auto [text, ground] = TextAndGround(page, shaded);
      EXPECT_GE(text, 0.9) << mode << colour;
      EXPECT_GE(ground, 0.99) << mode << colour;
    }
  }
}

TEST_F(TextSteps, TheAbcStepFlattensAShadedPage) {
  const scansim::ShadedText shaded = scansim::MakeShadedTextSheet(400, 300, 300, 230, 210, 40, 9);
  CVyrImageRasterAndInformation page;
  pixtest::LoadImage(page, shaded.sheet);
  SetKeys(page, 0, 0);
  ASSERT_TRUE(filter->ABCFilter(page, COMPLETE_IMAGE, S, D, 0));
  ASSERT_EQ(page.GetBpp(), 8u);
  size_t ground = 0, flat = 0;
  for (uint32_t y = 0; y < 300; ++y) {
    for (uint32_t x = 0; x < 400; ++x) {
      if (shaded.ink[size_t{y} * 400 + x] != 0) continue;
      ++ground;
      flat += pixtest::SampleAt(page, x, y) >= 250;
    }
  }
  EXPECT_GE(double(flat), 0.99 * double(ground));
  // A page without lines is refused: the step fails.
  CVyrImageRasterAndInformation empty;
  empty.SetXResolution(300);
  empty.SetYResolution(300);
  vyrtest::LogCapture log;
  EXPECT_FALSE(filter->ABCFilter(empty, COMPLETE_IMAGE, S, D, 0));
  EXPECT_TRUE(log.Contains("CVyrFilter::ABCFilter page function failed!"));
}

}  // namespace
