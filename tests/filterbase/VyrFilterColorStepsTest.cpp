// The colour steps of the filter framework: drop-out and emphasis of the
// primary colours and of the host's custom colour (through the library's
// full-colour drop, and the scanner's lattice filter in software), the
// sRGB conversion of each sensor generation, bleed-through erasing, line
// packing and the backing colour of a side.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "common/LogCapture.h"
#include "filterbase/FilterTestModel.h"
#include "imageops/libraries/PixTestSupport.h"
#include "settings/VyrGammaTable.h"

namespace {

using namespace filtertest;
using pixtest::PixFaultLibrary;

// Opens the store of erasers too, so the tests can see whether a step left one for a side and
// window or none at all.
class ColorFilter : public TestFilter {
 public:
  using CVyrFilter::m_EraseBackPage;
  using TestFilter::TestFilter;
};

// The sensor version for one test, put back after it.
class SensorVersion {
 public:
  // The exchange hands back the version it replaces, and that is what the destructor puts in force
  // again. The restore also happens when a failed ASSERT leaves the test early, so a version can't
  // leak into the next test.
  explicit SensorVersion(uint32_t version) : m_previous(vyr::ExchangeSensorVersion(version)) {}
  ~SensorVersion() { vyr::ExchangeSensorVersion(m_previous); }

 private:
  uint32_t m_previous;
};

// Hue takes the low 16 bits, saturation bits 16 to 23 and value bits 24 to 31, so (0, 255, 255)
// gives 0xFFFF0000. Nothing is masked: a saturation or value above 255 would spill out of its
// byte, while a hue of 400 still fits.
constexpr uint32_t HsvWord(uint32_t hue, uint32_t saturation, uint32_t value) {
  return hue | saturation << 16 | value << 24;
}

// One model, one filter and one page that is reused. A test sets up the model, fills the page
// through Pixels or Form, which both end in Prepare, and then runs a step on it.
class ColorSteps : public ::testing::Test {
 protected:
  // The windows come first, because the host record, filter control page and gamma block that the
  // tests reach through the model belong to window 0 of a side.
  ColorSteps() {
    m.SetWindows(1, 1);
    filter = std::make_unique<ColorFilter>(&m.Model());
    filter->SetWindowCount(1, 1);
    filter->SizeWindowResultVectors();
  }
  // A colour page of one pixel colour per column.
  void Pixels(const std::vector<scansim::Rgb>& colours) {
    // An ASSERT in a helper returns from the helper alone; the test itself goes on.
    ASSERT_TRUE(page.CreateImage(static_cast<int32_t>(colours.size()), 2, 24));
    for (uint32_t y = 0; y < 2; ++y) {
      for (size_t x = 0; x < colours.size(); ++x) {
        // Rows are found through GetSync and not as 3 x width, so padding at the end of a row
        // wouldn't shift the second one.
        uint8_t* pixel = page.GetPtr() + y * page.GetSync() + 3 * x;
        pixel[0] = colours[x].r;
        pixel[1] = colours[x].g;
        pixel[2] = colours[x].b;
      }
    }
    Prepare();
  }
  void Form(const scansim::FormColours& colours = {}) {
    pixtest::LoadImage(page, scansim::MakeFormSheet(200, 100, 300, colours));
    Prepare();
  }
  // Every page starts with no step done (the page object is reused).
  void Prepare() {
    // The fill has to come before the GRC flag is set below, or it would wipe it. That flag and
    // the corner values serve as marks: ExpectInformation looks for them after a step.
    std::fill(std::begin(page.m_nProcessFlag), std::end(page.m_nProcessFlag), uint32_t{VYR_PROCESS_NOTYET});
    SetKeys(page, 0, 0);
    page.SetImageLocationUpperLeft(12, 34);
    page.SetImageLocationLowerRight(560, 780);
    page.SetProcessFlag(ProcessList_GRC, VYR_PROCESS_DONE);
  }
  // A step that turns 24 bits into 8, or fails halfway, must still leave the page its location,
  // its earlier process flags and its additional information. One value from each corner, the GRC
  // mark from Prepare and a non-null information pointer stand for the rest.
  void ExpectInformation(const char* where) {
    EXPECT_EQ(page.GetImageLocationULX(), 12) << where;
    EXPECT_EQ(page.GetImageLocationLRY(), 780) << where;
    EXPECT_EQ(page.GetProcessFlag(ProcessList_GRC), uint32_t{VYR_PROCESS_DONE}) << where;
    ASSERT_NE(page.GetAdditionalImageInformation(), nullptr) << where;
  }
  // Reads the top row and takes 3 bytes per pixel, so it fits a page that is still 24-bit in pixel
  // order.
  scansim::Rgb PixelAt(uint32_t x) {
    const uint8_t* p = page.GetPtr() + 3 * x;
    return scansim::Rgb{p[0], p[1], p[2]};
  }
  // The host's custom drop-out (or emphasis) colour of the front's window.
  void CustomColour(uint32_t word, uint32_t range, bool hsv, bool dropOut = true) {
    // The setters below take an address. Keeping the word in the fixture and not in a local leaves
    // that address valid after this helper returns.
    m_colour = word;
    SCANFILTERSETTINGS& host = m.Driver();
    // The flags are added and not cleared, so a test that asks for drop-out and then emphasis
    // would have both set.
    host.dwFlags104 |= dropOut ? kFlag104CustomColorDropout : kFlag104CustomColorEmphasis;
    // Without this flag the word is a plain RGB colour with red in the low byte: 200 | 40 << 8 |
    // 40 << 16 is (200, 40, 40).
    if (hsv) host.dwFlags104 |= kFlag104HsvForCustomColorEnabled;
    CVyrFilterSettingsElement* element = m.Model().FilterSettingsAt(D, F, 0);
    if (dropOut) {
      element->SetCustomDropoutColor(&m_colour);
      host.nCustomDropoutColorRange = range;
    } else {
      element->SetCustomEmphasisColor(&m_colour);
      host.nCustomEmphasisColorRange = range;
    }
  }
  // Takes the gray levels wanted on the red and the blue rule. Text at 0 and paper at 240 are the
  // same for every caller, which shows that the colour step leaves neutral areas alone.
  void FormSample(uint8_t red, uint8_t blue, const char* where) {
    ASSERT_EQ(page.GetBpp(), 8u) << where;
    // The size must be the one Form gives to MakeFormSheet, or the sample points miss the rules.
    const scansim::FormLayout layout = scansim::FormLayoutOf(200, 100);
    EXPECT_EQ(pixtest::SampleAt(page, layout.redRule.x + 1, layout.redRule.y), red) << where;
    EXPECT_EQ(pixtest::SampleAt(page, layout.blueRule.x + 1, layout.blueRule.y), blue) << where;
    EXPECT_EQ(pixtest::SampleAt(page, layout.text.x + 1, layout.text.y + 1), 0) << where;
    EXPECT_EQ(pixtest::SampleAt(page, 0, 0), 240) << where;
  }
  // The SCANNER full-colour gamma block of the front's window 0.
  void GammaBlock(std::vector<uint8_t> block) {
    // The block is copied at whatever length it has, which lets a test hand over one that is a
    // byte short.
    CVyrSendData* data = m.Model().SendDataAt(CVyrSetting::kSendFullColorGamma, S, F, 0);
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->Copy(block.data(), static_cast<uint32_t>(block.size())));
  }
  // A lattice of 9 x 9 x 9 nodes at 4 bytes each, 2916 bytes in all, with the last index running
  // fastest. Every node holds its own coordinates behind a zero byte, so the lattice by itself
  // changes no colour.
  static std::vector<uint8_t> IdentityBlock() {
    std::vector<uint8_t> block;
    // Nodes lie 32 apart: 0, 32, 64 and so on to 224. The ninth would be 256, which doesn't fit a
    // byte, so it is held at 255.
    const auto level = [](uint32_t n) { return static_cast<uint8_t>(std::min(255u, 32 * n)); };
    for (uint32_t i = 0; i < 9; ++i) {
      for (uint32_t j = 0; j < 9; ++j) {
        for (uint32_t k = 0; k < 9; ++k) block.insert(block.end(), {0, level(k), level(j), level(i)});
      }
    }
    return block;
  }
  // Runs a step that has the common five-argument form on the fixture's page and passes its result
  // on. The source tells the normal chain (0) from the resampling one; just the erasing test gives
  // another value.
  bool Step(bool (CVyrFilter::*step)(CVyrImageRasterAndInformation&, uint32_t, uint32_t, uint32_t, uint32_t),
            uint32_t third = 1, uint32_t source = 0) {
    return (filter.get()->*step)(page, COMPLETE_IMAGE, third, source, 0);
  }

  // Declared before the filter, so it is destroyed after it: the filter was built on a pointer to
  // this model.
  FilterModel m;
  std::unique_ptr<ColorFilter> filter;
  CVyrImageRasterAndInformation page;
  uint32_t m_colour = 0;
};

// ------------------------------------------------------------ primary colours

TEST_F(ColorSteps, PrimaryColoursSpreadOneChannelOrTheMeanOfTheOthersBeforeGray) {
  using P = CVyrDefineScanModeData;
  // For (200, 50, 10), drop-out codes 1 to 3 give the channel itself: 200, 50 or 10. Emphasis
  // gives the mean of the other two: (50 + 10) / 2 = 30, (200 + 10) / 2 = 105 and (200 + 50) / 2 =
  // 125. The unlisted drop-out code 7 still makes a gray page, at level 0.
  const struct {
    uint32_t field;
    uint32_t code;
    uint8_t gray;  // of (200, 50, 10)
  } cases[] = {
      {P::DropOutColorFront, 1, 200}, {P::DropOutColorFront, 2, 50},   {P::DropOutColorFront, 3, 10},
      {P::EmphasisColorFront, 1, 30}, {P::EmphasisColorFront, 2, 105}, {P::EmphasisColorFront, 3, 125},
      {P::DropOutColorFront, 7, 0},
  };
  for (const auto& c : cases) {
    // A new model per case, so that the code set for one case isn't still in its field when the
    // next one runs.
    FilterModel model;
    model.SetWindows(1, 1);
    model.SetFilterControl(D, F, 0, c.field, c.code);
    ColorFilter own(&model.Model());
    own.SetWindowCount(1, 1);
    // Also undoes the last case: the page is 24-bit again and its process flags are cleared.
    Pixels({scansim::Rgb{200, 50, 10}});
    const bool dropOut = c.field == P::DropOutColorFront;
    ASSERT_TRUE(dropOut ? own.DropOutColor(page, COMPLETE_IMAGE, 1, 0, 0)
                        : own.EmphasisColor(page, COMPLETE_IMAGE, 1, 0, 0));
    ASSERT_EQ(page.GetBpp(), 8u) << c.code;
    EXPECT_EQ(page.GetPtr()[0], c.gray) << c.field << " " << c.code;
    EXPECT_EQ(page.GetProcessFlag(dropOut ? ProcessList_DropOutColor : ProcessList_EmphasisColor),
              uint32_t{VYR_PROCESS_DONE});
    ExpectInformation("primary colour");
  }
}

// A page the step can't treat is no failure. The step returns true, leaves the bytes alone and
// doesn't mark itself done.
TEST_F(ColorSteps, GrayAndPlaneOrderPagesPassUnchanged) {
  m.SetFilterControl(D, F, 0, CVyrDefineScanModeData::DropOutColorFront, 1);
  MakeImage(page, 8, 4, 8);
  SetKeys(page, 0, 0);
  std::vector<uint8_t> before = Bytes(page);
  ASSERT_TRUE(Step(&CVyrFilter::DropOutColor));
  EXPECT_EQ(Bytes(page), before);
  EXPECT_NE(page.GetProcessFlag(ProcessList_DropOutColor), uint32_t{VYR_PROCESS_DONE});
  Pixels({scansim::Rgb{200, 50, 10}});
  page.SetRGBOrder(LINE_ORDER);
  before = Bytes(page);
  ASSERT_TRUE(Step(&CVyrFilter::DropOutColor));
  EXPECT_EQ(Bytes(page), before);
  // The depth is checked as well, since a page turned to gray would have lost its colour planes.
  EXPECT_EQ(page.GetBpp(), 24u);
}

// ------------------------------------------------------------ custom colours

TEST_F(ColorSteps, CustomDropOutOfRedFadesTheRedRulesAndWeighsTheRest) {
  Form();
  CustomColour(HsvWord(0, 255, 255), 60, true);
  ASSERT_TRUE(Step(&CVyrFilter::DropOutColor));
  FormSample(200, 57, "drop-out");
  EXPECT_EQ(page.GetProcessFlag(ProcessList_DropOutColor), uint32_t{VYR_PROCESS_DONE});
  ExpectInformation("custom drop-out");
}

TEST_F(ColorSteps, CustomEmphasisOfRedDarkensTheRedRules) {
  Form();
  // The emphasis colour is given as RGB here, so the HSV flag stays off. The red rule must come
  // out at 40 where drop-out gives 200, while the blue one has the same 57 in both.
  CustomColour(200 | 40 << 8 | 40 << 16, 60, false, false);
  ASSERT_TRUE(Step(&CVyrFilter::EmphasisColor));
  FormSample(40, 57, "emphasis");
}

// The hue is held at 360 and not wrapped round to 40, as the logged H shows. 360 is the same red
// as 0, so the samples match those of hue 0.
TEST_F(ColorSteps, AnHsvHueAbove360CountsAsRed) {
  Form();
  CustomColour(HsvWord(400, 255, 255), 60, true);
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter->CustomColorDropOut_Org(page));
  EXPECT_TRUE(log.Contains(
      "CVyrFilter::CustomColorDropOut_Org, HSV case (H=360.000000, S=255.000000, V=255.000000, color=255)"));
  FormSample(200, 57, "hue 400");
}

// A hue range counts below 360: 359 is taken, 360 leaves the host's 60. Saturation is taken up to
// 255, so 256 falls back to the computed 204. A stored 0 is a real override and not a missing
// value, as the saturation case shows.
TEST_F(ColorSteps, TheRegistryOverridesOnlyWithinRange) {
  const struct {
    const char* name;
    uint32_t value;
    uint32_t range;
    uint8_t saturation;
    uint8_t value8;
  } cases[] = {
      {nullptr, 0, 60, 204, 200},  // (200, 40, 40): s = 160 / 200 x 255, v = 200
      {"CUSTOM_COLOR_DROPOUT_RANGE", 360, 60, 204, 200},
      {"CUSTOM_COLOR_DROPOUT_RANGE", 359, 359, 204, 200},
      {"CUSTOM_COLOR_DROPOUT_SATURATION", 256, 60, 204, 200},
      {"CUSTOM_COLOR_DROPOUT_SATURATION", 0, 60, 0, 200},
      {"CUSTOM_COLOR_DROPOUT_VALUE", 255, 60, 204, 255},
  };
  for (const auto& c : cases) {
    FilterModel model;
    model.SetWindows(1, 1);
    if (c.name != nullptr) model.SetFilterValue(c.name, c.value);
    uint32_t colour = 200 | 40 << 8 | 40 << 16;
    model.Driver().dwFlags104 |= kFlag104CustomColorDropout;
    model.Driver().nCustomDropoutColorRange = 60;
    model.Model().FilterSettingsAt(D, F, 0)->SetCustomDropoutColor(&colour);
    ColorFilter own(&model.Model());
    // Made anew for each case, so the call count checked below starts from nothing and must be
    // exactly 1.
    PixFaultLibrary pix;
    Form();
    ASSERT_TRUE(own.CustomColorDropOut_Org(page));
    VYRPIXFULLCOLORDROP record;
    ASSERT_EQ(pix.LastCall("SetFullColorDropInfo", &record), 1u);
    EXPECT_EQ(record.dwHueRange, c.range) << (c.name ? c.name : "host");
    EXPECT_EQ(record.bySaturation, c.saturation) << (c.name ? c.name : "host");
    EXPECT_EQ(record.byValue, c.value8) << (c.name ? c.name : "host");
    EXPECT_EQ(record.bDropOut, 1u);
    EXPECT_EQ(record.dwColorCount, 1u);
  }
}

// With a largest channel of 0, the quotient (max - min) / max has no value. The step must still
// succeed and hand the library 0 for both fields.
TEST_F(ColorSteps, BlackAsTheCustomColourHasNoSaturationOrValue) {
  Form();
  CustomColour(0, 60, false);
  PixFaultLibrary pix;
  ASSERT_TRUE(filter->CustomColorDropOut_Org(page));
  VYRPIXFULLCOLORDROP record;
  ASSERT_EQ(pix.LastCall("SetFullColorDropInfo", &record), 1u);
  EXPECT_EQ(record.bySaturation, 0);
  EXPECT_EQ(record.byValue, 0);
}

// Either library call can fail, the one that sets the colour or the one that filters. Both times
// the inner function logs its own error, DropOutColor adds a second line and returns false, and
// the page keeps its bytes, so a caller still holds the unfiltered colour image.
TEST_F(ColorSteps, AFailingLibraryLeavesThePageItsInformation) {
  const struct {
    const char* entry;
    const char* error;
  } cases[] = {
      {"SetFullColorDropInfo", "CVyrFilter::CustomColorDropOut_Org SetFullColorDrop Error"},
      {"FullColorDropFilterImage", "CVyrFilter::CustomColorDropOut_Org FullColorDrop Error"},
  };
  for (const auto& c : cases) {
    Form();
    CustomColour(HsvWord(0, 255, 255), 60, true);
    const std::vector<uint8_t> before = Bytes(page);
    PixFaultLibrary pix;
    pix.Fail(c.entry, VYRPIX_E_INTERNAL);
    vyrtest::LogCapture log;
    EXPECT_FALSE(Step(&CVyrFilter::DropOutColor)) << c.entry;
    EXPECT_TRUE(log.Contains(c.error)) << c.entry;
    EXPECT_TRUE(log.Contains("CVyrFilter::DropOutColor, CustomColorDropOut is failed")) << c.entry;
    EXPECT_EQ(Bytes(page), before) << c.entry;
    ExpectInformation(c.entry);
    pix.Fail(nullptr, 0);
  }
}

// ------------------------------------------------------------ the scanner's lattice filter

TEST_F(ColorSteps, TheLatticeFilterDropsTheRedRules) {
  Form();
  // With an identity lattice, a change in the red rules can come from the custom colour alone and
  // not from the gamma table. The levels are the same 200 and 57 as in the library's drop-out.
  GammaBlock(IdentityBlock());
  CustomColour(HsvWord(0, 255, 255), 60, true);
  ASSERT_TRUE(filter->CustomColorFilter_EmulateHardware(page, 0, 1));
  FormSample(200, 57, "lattice drop-out");
  ExpectInformation("lattice");
}

// Three refusals in a row on one page: no block, a block of 2915 bytes instead of 2916, and a page
// already marked as converted to sRGB. The page can be reused because a refusal leaves its bytes
// and depth alone.
TEST_F(ColorSteps, TheLatticeFilterRefusesAfterSrgbAndOnABadBlock) {
  Form();
  CustomColour(HsvWord(0, 255, 255), 60, true);
  const std::vector<uint8_t> before = Bytes(page);
  vyrtest::LogCapture log;
  EXPECT_FALSE(filter->CustomColorFilter_EmulateHardware(page, 0, 1)) << "no gamma block";
  std::vector<uint8_t> block = IdentityBlock();
  block.pop_back();
  GammaBlock(block);
  EXPECT_FALSE(filter->CustomColorFilter_EmulateHardware(page, 0, 1));
  EXPECT_TRUE(log.Contains("CVyrFilter::CustomColorFilter_EmulateHardware Invalid FullColorGammaSize!"));
  // A good block again, so that the last refusal can only be due to the sRGB flag.
  GammaBlock(IdentityBlock());
  page.SetProcessFlag(ProcessList_SRGBConversion, VYR_PROCESS_DONE);
  EXPECT_FALSE(filter->CustomColorFilter_EmulateHardware(page, 0, 1));
  EXPECT_TRUE(log.Contains("CVyrFilter::CustomColorFilter_EmulateHardware not support!! SRGBConversion."));
  EXPECT_EQ(Bytes(page), before);
  EXPECT_EQ(page.GetBpp(), 24u);
}

TEST_F(ColorSteps, AFailingLatticeFilterLeavesThePageItsInformation) {
  Form();
  // The block has to be valid here, or the filter would refuse before it gets to the library call
  // that is made to fail.
  GammaBlock(IdentityBlock());
  CustomColour(HsvWord(0, 255, 255), 60, true);
  const std::vector<uint8_t> before = Bytes(page);
  PixFaultLibrary pix;
  pix.Fail("CustomColorProcess", VYRPIX_E_INTERNAL);
  vyrtest::LogCapture log;
  EXPECT_FALSE(filter->CustomColorFilter_EmulateHardware(page, 0, 1));
  EXPECT_TRUE(log.Contains("CVyrFilter::CustomColorFilter_EmulateHardware, FullColorDrop failed"));
  EXPECT_EQ(Bytes(page), before);
  ExpectInformation("failing lattice");
  pix.Fail(nullptr, 0);
}

// Hue is in degrees, saturation and value run from 0 to 1. 360 gives the same red as 0. For (240,
// 0.5, 1) the weaker channels are v x (1 - s) = 0.5, and with a saturation of 0 the hue has no
// effect: (30, 0, 0.25) is plain gray.
TEST(HSVToRGB, ConvertsEverySector) {
  const struct {
    double h, s, v;
    double r, g, b;
  } cases[] = {
      {0, 1, 1, 1, 0, 0},     {360, 1, 1, 1, 0, 0},     {60, 1, 1, 1, 1, 0},   {120, 1, 1, 0, 1, 0},
      {180, 1, 1, 0, 1, 1},   {240, 0.5, 1, 0.5, 0.5, 1}, {300, 1, 0.5, 0.5, 0, 0.5}, {30, 0, 0.25, 0.25, 0.25, 0.25},
  };
  for (const auto& c : cases) {
    // Starts outside the range of results, so an output the function forgot to write would fail
    // the comparison.
    double r = -1;
    double g = -1;
    double b = -1;
    CVyrFilter::HSVToRGB(c.h, c.s, c.v, r, g, b);
    EXPECT_DOUBLE_EQ(r, c.r) << c.h;
    EXPECT_DOUBLE_EQ(g, c.g) << c.h;
    EXPECT_DOUBLE_EQ(b, c.b) << c.h;
  }
}

// ------------------------------------------------------------ sRGB

TEST_F(ColorSteps, EachSensorGenerationHasItsMatrix) {
  // White, black and mid-gray must come through unchanged with either matrix, which needs the
  // weights of a row to add up to 1024, the fixed-point one. The colours after them show where the
  // matrices differ.
  const std::vector<scansim::Rgb> in = {{255, 255, 255}, {0, 0, 0}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},
                                        {200, 50, 10}};
  // Version 1 has no matrix of its own and gives the numbers of version 2. Version 3 differs, for
  // example in pure green, which gains 25 in red.
  const struct {
    uint32_t version;
    std::vector<scansim::Rgb> out;
  } cases[] = {
      {2, {{255, 255, 255}, {0, 0, 0}, {128, 128, 128}, {255, 28, 64}, {0, 255, 0}, {214, 74, 44}}},
      {3, {{255, 255, 255}, {0, 0, 0}, {128, 128, 128}, {255, 30, 74}, {25, 255, 0}, {217, 82, 43}}},
      {1, {{255, 255, 255}, {0, 0, 0}, {128, 128, 128}, {255, 28, 64}, {0, 255, 0}, {214, 74, 44}}},
  };
  for (const auto& c : cases) {
    // Lives for one turn of the loop, so the former version is back before the next case sets its
    // own.
    SensorVersion version(c.version);
    Pixels(in);
    ASSERT_TRUE(Step(&CVyrFilter::SRGBConversion)) << c.version;
    for (size_t x = 0; x < in.size(); ++x) {
      const scansim::Rgb got = PixelAt(static_cast<uint32_t>(x));
      // Compared as int vectors so that a failure prints numbers; uint8_t values would be printed
      // as characters.
      EXPECT_EQ(std::vector<int>({got.r, got.g, got.b}), std::vector<int>({c.out[x].r, c.out[x].g, c.out[x].b}))
          << "version " << c.version << " pixel " << x;
    }
    EXPECT_EQ(page.GetProcessFlag(ProcessList_SRGBConversion), uint32_t{VYR_PROCESS_DONE});
  }
}

// CustomSRGB alone picks the registry's matrix, and entries that aren't stored default to 1024 on
// the diagonal and 0 elsewhere. The bytes stay the same, yet the step counts as done, unlike a
// cancelled one.
TEST_F(ColorSteps, TheRegistryMatrixDefaultsToTheIdentity) {
  m.SetFilterValue("CustomSRGB", 1);
  Pixels({{200, 50, 10}, {0, 255, 0}});
  std::vector<uint8_t> before = Bytes(page);
  ASSERT_TRUE(Step(&CVyrFilter::SRGBConversion));
  EXPECT_EQ(Bytes(page), before);
  EXPECT_EQ(page.GetProcessFlag(ProcessList_SRGBConversion), uint32_t{VYR_PROCESS_DONE});
  // Red and blue exchanged.
  m.SetFilterValue("FeederSRGB00", 0);
  m.SetFilterValue("FeederSRGB02", 1024);
  m.SetFilterValue("FeederSRGB20", 1024);
  m.SetFilterValue("FeederSRGB22", 0);
  // The same filter picks up the new entries without being rebuilt. Red becomes 10 x 1024 / 1024 =
  // 10 and blue 200, while green keeps its default weight and stays 50.
  Pixels({{200, 50, 10}});
  ASSERT_TRUE(Step(&CVyrFilter::SRGBConversion));
  const scansim::Rgb got = PixelAt(0);
  EXPECT_EQ(std::vector<int>({got.r, got.g, got.b}), std::vector<int>({10, 50, 200}));
}

TEST_F(ColorSteps, SrgbSkipsWhatItMustNotConvert) {
  using P = CVyrDefineScanModeData;
  // A skipped conversion returns true and leaves its flag short of done, so the flag and not the
  // result tells it from a real one. The registry's cancel has no log line to look for here, hence
  // the nullptr.
  const struct {
    const char* what;
    std::function<void(FilterModel&, CVyrImageRasterAndInformation&)> setup;
    const char* line;
  } cases[] = {
      {"CancelSRGB", [](FilterModel& model, CVyrImageRasterAndInformation&) { model.SetFilterValue("CancelSRGB", 1); },
       nullptr},
      {"gray page", [](FilterModel&, CVyrImageRasterAndInformation& image) { MakeImage(image, 4, 2, 8); },
       "CVyrFilter::SRGBConversion, SRGBConversion is canceled (image.GetBpp() != 24 || image.GetRGBOrder() != "
       "PIXEL_ORDER)"},
      {"plane order", [](FilterModel&, CVyrImageRasterAndInformation& image) { image.SetRGBOrder(LINE_ORDER); },
       "CVyrFilter::SRGBConversion, SRGBConversion is canceled (image.GetBpp() != 24 || image.GetRGBOrder() != "
       "PIXEL_ORDER)"},
      {"red drop-out with bleed-through prevention",
       [](FilterModel& model, CVyrImageRasterAndInformation&) {
         model.SetFilterControl(D, F, 0, P::DropOutColorFront, 1);
         model.Driver().dwFlags96 |= kFlag96PreventBleedThrough;
       },
       "CVyrFilter::SRGBConversion color != NO_COLOR, canceled"},
  };
  for (const auto& c : cases) {
    FilterModel model;
    model.SetWindows(1, 1);
    ColorFilter own(&model.Model());
    Pixels({{255, 0, 0}, {200, 50, 10}});
    // Runs after the filter and the page exist: the settings must be read when the step runs, and
    // two of the cases alter or replace the page itself.
    c.setup(model, page);
    // MakeImage gives a page no side or window, so the keys are set again for the gray case.
    SetKeys(page, 0, 0);
    const std::vector<uint8_t> before = Bytes(page);
    vyrtest::LogCapture log;
    ASSERT_TRUE(own.SRGBConversion(page, COMPLETE_IMAGE, 1, 0, 0)) << c.what;
    EXPECT_EQ(Bytes(page), before) << c.what;
    EXPECT_NE(page.GetProcessFlag(ProcessList_SRGBConversion), uint32_t{VYR_PROCESS_DONE}) << c.what;
    if (c.line != nullptr) {
      EXPECT_TRUE(log.Contains(c.line)) << c.what;
    }
  }
}

// Unlike the skips above, a picture mode without a matrix is an error: the step returns false, and
// both the wrapper and the step log it. The feedingType=0 in the first line is the default that
// SetKeys put on the page.
TEST_F(ColorSteps, AnUnknownPictureModeFailsTheStep) {
  m.Driver().nPictureMode = 2;
  Pixels({{255, 0, 0}});
  const std::vector<uint8_t> before = Bytes(page);
  SensorVersion version(1);
  vyrtest::LogCapture log;
  EXPECT_FALSE(Step(&CVyrFilter::SRGBConversion));
  EXPECT_TRUE(log.Contains("SRGBConversionWrapper, invalid parameter (dwPicture=2, feedingType=0)"));
  EXPECT_TRUE(log.Contains("CVyrFilter::SRGBConversion, InternalSRGBConversion failed"));
  EXPECT_EQ(Bytes(page), before);
  EXPECT_NE(page.GetProcessFlag(ProcessList_SRGBConversion), uint32_t{VYR_PROCESS_DONE});
}

// ------------------------------------------------------------ erase-back-page, packing, backing colour

TEST_F(ColorSteps, EraseBackPageSkipsGrayPagesWithoutAnEraser) {
  m.Driver().dwFlags96 |= kFlag96PreventBleedThrough;
  MakeImage(page, 8, 4, 8);
  SetKeys(page, 0, 0);
  ASSERT_TRUE(Step(&CVyrFilter::EraseBackPage));
  // The skip comes before an eraser is made, so the slot for this side and window stays empty.
  EXPECT_EQ(filter->m_EraseBackPage.Get(0, 0), nullptr);
}

// With resampling on, the normal chain returns true without erasing or making an eraser. The same
// page then goes through with the resampling source and is marked done, so the work is done once,
// in the later chain.
TEST_F(ColorSteps, WithResamplingTheNormalChainLeavesErasingToTheResampledImage) {
  m.Driver().dwFlags96 |= kFlag96PreventBleedThrough;
  m.SetOptionControl(D, F, 0, CVyrDefineScanModeData::ResamplingOn, 1);
  Pixels({{240, 240, 240}, {200, 200, 200}});
  ASSERT_TRUE(Step(&CVyrFilter::EraseBackPage, 1, 0));
  EXPECT_NE(page.GetProcessFlag(ProcessList_EraseBackPage), uint32_t{VYR_PROCESS_DONE});
  EXPECT_EQ(filter->m_EraseBackPage.Get(0, 0), nullptr);
  ASSERT_TRUE(Step(&CVyrFilter::EraseBackPage, 1, CVyrSetting::RESAMPLING));
  EXPECT_EQ(page.GetProcessFlag(ProcessList_EraseBackPage), uint32_t{VYR_PROCESS_DONE});
}

// The first page makes the eraser for this side and window with level 4, and later pages reuse it.
// The change to 12 in between has no effect on it.
TEST_F(ColorSteps, AnEraserKeepsTheLevelItWasMadeWith) {
  m.Driver().dwFlags96 |= kFlag96PreventBleedThrough;
  m.Driver().nIntensityOfBleedThrough = 4;
  PixFaultLibrary pix;
  Pixels({{240, 240, 240}, {200, 200, 200}});
  ASSERT_TRUE(Step(&CVyrFilter::EraseBackPage));
  m.Driver().nIntensityOfBleedThrough = 12;
  Pixels({{240, 240, 240}, {200, 200, 200}});
  ASSERT_TRUE(Step(&CVyrFilter::EraseBackPage));
  VYRPIXERASEBACKPAGE record;
  // The count of 2 shows that the second page did reach the library, so the level read is from
  // that call and not left over from the first.
  ASSERT_EQ(pix.LastCall("EraseBackPage", &record), 2u);
  EXPECT_EQ(record.dwLevel, 4u);
}

// The colours are stored per side as given, and the folio rule acts on reading: the flag is set
// after both were stored, and the back's answer still changes from 20 to the front's 10. The whole
// record follows, blue (13) included.
TEST_F(ColorSteps, AFolioBackLiesOnTheFrontsBacking) {
  const VYRBACKGROUNDAVERAGE front{10, 11, 12, 13, 8};
  const VYRBACKGROUNDAVERAGE back{20, 21, 22, 23, 8};
  filter->SetBackgroundColor(front, 0);
  filter->SetBackgroundColor(back, 1);
  VYRBACKGROUNDAVERAGE got{};
  filter->GetBackgroundColor(got, 1, 0);
  EXPECT_EQ(got.wGray, 20);
  m.Driver().dwFlags8 |= kFlag8Folio;
  filter->GetBackgroundColor(got, 1, 0);
  EXPECT_EQ(got.wGray, 10);
  EXPECT_EQ(got.wBlue, 13);
}

// Two 24-bit pixels fill 6 bytes a row with nothing to remove, so packing must succeed without
// touching them. Bytes takes in the image size, so a changed length would show too.
TEST_F(ColorSteps, PackingAnUnpaddedPageLeavesIt) {
  Pixels({{1, 2, 3}, {4, 5, 6}});
  const std::vector<uint8_t> before = Bytes(page);
  EXPECT_TRUE(filter->Packing1(page));
  EXPECT_EQ(Bytes(page), before);
  // An image that was never created has nothing to pack, and that counts as success.
  CVyrImageRasterAndInformation empty;
  EXPECT_TRUE(filter->Packing1(empty));
}

}  // namespace
