// The Korrix scanner object's filter factories: what the band filter of a
// scan carries (shading lines, background averages, background images), the
// shading-line files a developer loads through the open-file dialog, and
// the preprocess, page and resampling factories.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "common/TestSupport.h"
#include "filters/KorrixTestSupport.h"
#include "foundation/image/ImageTempFolder.h"
#include "filters/VyrResamplingFilter.h"
#include "foundation/messages/VyrMsg.h"
#include "foundation/system/RegistryKey.h"
#include "korrix/VyrVSKorrix.h"
#include "platform/Platform.h"
#include "tools/scansim/SensorResponse.h"

namespace {

namespace plat = vyr::platform;

// The protected members the factories read, through member pointers of a
// derived class (which may name them).
struct Members : CVyrVSKorrix {
  // The address of an inherited member taken through Members is a pointer to a member of the class
  // that declares it, so it applies to a plain CVyrVSKorrix without a cast. The reference returned
  // lets a test write straight into the object's own data.
  static auto& BlackBackGround(CVyrVSKorrix& k) { return k.*(&Members::m_BlackBackGroundData); }
  static auto& WhiteBackGround(CVyrVSKorrix& k) { return k.*(&Members::m_WhiteBackGroundData); }
  static auto& WhiteShading(CVyrVSKorrix& k) { return k.*(&Members::m_WhiteShadingData); }
  static auto& BlackShading(CVyrVSKorrix& k) { return k.*(&Members::m_BlackShadingData); }
  static auto& Averages(CVyrVSKorrix& k) { return k.*(&Members::m_BackGroundAverage); }
  static auto& BackgroundImage(CVyrVSKorrix& k) { return k.*(&Members::m_BackgroundImage); }
};

// Answers the dialog from a script (an empty path: the user cancelled) and
// keeps what was asked and shown.
class ScriptedChooser : public plat::FileChooser {
 public:
  // The chooser registers itself for as long as it lives, and the destructor clears the
  // registration whichever chooser set it. Two must therefore not overlap in lifetime; the test
  // that loops over cases makes a new one in each pass.
  explicit ScriptedChooser(std::vector<std::string> answers) : m_answers(std::move(answers)) {
    plat::SetFileChooserForTesting(this);
  }
  ~ScriptedChooser() override { plat::SetFileChooserForTesting(nullptr); }
  // Answers go out by position, one per request, and a cancelled request uses up its answer too,
  // so script and requests stay in step. Requests past the end of the script count as cancelled. A
  // cancel leaves the error code at 0, which is the code whose system text the tests expect to be
  // shown.
  bool ChooseFileToOpen(const plat::OpenFileRequest& request, std::string& path, uint32_t& errorCode) override {
    requests.push_back(request);
    const std::string answer = m_next < m_answers.size() ? m_answers[m_next] : "";
    ++m_next;
    errorCode = 0;
    if (answer.empty()) return false;
    path = answer;
    return true;
  }
  void ShowMessageBox(const std::string& text) override { messages.push_back(text); }

  std::vector<plat::OpenFileRequest> requests;
  std::vector<std::string> messages;

 private:
  std::vector<std::string> m_answers;
  size_t m_next = 0;
};

// A one-line 16-bit gray image of the samples.
void MakeLine(CVyrImageRasterAndInformation& image, const std::vector<uint16_t>& samples) {
  // Width is the sample count and each sample takes two bytes, so three samples make the 6 bytes
  // that later size checks expect. The assertion ends only this helper, which is why it returns
  // void.
  ASSERT_TRUE(image.CreateImage(static_cast<int32_t>(samples.size()), 1, 16));
  std::memcpy(image.GetPtr(), samples.data(), samples.size() * 2);
}

std::vector<uint16_t> SamplesOf(CVyrImageRasterAndInformation& image) {
  // GetSize counts bytes, hence the halving. An image without data gives an empty vector, which
  // the tests read as "this side was handed nothing", and the copy is skipped for it.
  std::vector<uint16_t> samples(image.GetSize() / 2);
  if (!samples.empty()) std::memcpy(samples.data(), image.GetPtr(), samples.size() * 2);
  return samples;
}

struct FactoriesTest : ::testing::Test {
  FactoriesTest() {
    // The scanner reads lines of at most 10 pixels: 30 samples in colour.
    std::vector<uint8_t> inquiry(CVyrInquiryExData::kRequestedLength, 0);
    // Byte 23 is the low byte of the big-endian width at offset 20. Ten pixels in three colours
    // make the 30 samples that bound a shading file in WhatAShadingFileGives.
    inquiry[23] = 10;
    EXPECT_TRUE(k.m_InquiryEx[CVyrSetting::SCANNER].Copy(inquiry.data(), static_cast<uint32_t>(inquiry.size())));
    // The two sides get different values, so handing one side's average to the other would fail
    // the comparisons.
    Members::Averages(k)[0] = {100, 101, 102, 103, 12};
    Members::Averages(k)[1] = {200, 201, 202, 203, 12};
  }
  // The number of windows and the duplex setting are separate inputs: a back window may exist in a
  // simplex scan, and the tests use that to show which of the two decides.
  void SetSides(uint32_t front, uint32_t back, bool duplex) {
    for (uint32_t side : {0u, 1u}) {
      ASSERT_TRUE(k.SetWindowCountAndCreateSettingClasses(side, side == 0 ? front : back, 0));
    }
    ASSERT_TRUE(duplex ? k.m_ScanData[CVyrSetting::SCANNER].SetDuplex(0)
                       : k.m_ScanData[CVyrSetting::SCANNER].SetSimplex(0));
  }
  // With black at 0 and white at 4096 the filter arrives at a gain of 4607 for each sample, the
  // value the tests look for as the sign that calibrated shading was handed on.
  void SetCalibratedLines(uint32_t side) {
    MakeLine(Members::BlackShading(k)[side], {0, 0});
    MakeLine(Members::WhiteShading(k)[side], {4096, 4096});
  }
  // The factories read this value when a filter is made, so it has to be set before the Create
  // call it should affect.
  static void SetShadingFromFile(uint32_t value) {
    CRegistryKey key;
    ASSERT_EQ(key.CreateCurrentUser(CVyrSetting::GetGeneralKeyPath().c_str()), 0);
    ASSERT_EQ(key.SetDWORDValue(value, "ShadingFromFile"), 0);
  }
  static void SetFilterValue(const char* name, uint32_t value) {
    CRegistryKey key;
    ASSERT_EQ(key.CreateCurrentUser((vyrtest::RegistrySandbox::ProgramKeyPath() + "\\Filter").c_str()), 0);
    ASSERT_EQ(key.SetDWORDValue(value, name), 0);
  }
  std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = folder.File(name);
    // Binary mode keeps the line ends as given. The temporary stream closes at the end of this
    // statement, so the file is complete before its path is handed to a chooser.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // The call is expected to succeed for a side without shading as well; the emptiness of the
  // result, not the return value, tells whether a line is there. Gains reads the other half of the
  // same pair.
  static std::vector<uint16_t> Black(CVyrKorrixFilter& filter, uint32_t side) {
    CVyrImageRasterAndInformation black, gains;
    EXPECT_TRUE(filter.GetShadingData(black, gains, side));
    return SamplesOf(black);
  }
  static std::vector<uint16_t> Gains(CVyrKorrixFilter& filter, uint32_t side) {
    CVyrImageRasterAndInformation black, gains;
    EXPECT_TRUE(filter.GetShadingData(black, gains, side));
    return SamplesOf(gains);
  }

  // Declared before the folder and the scanner object, so the registry sandbox is set up before
  // either is built and goes away after both.
  vyrtest::RegistrySandbox sandbox{{"HKCU\\" + vyrtest::RegistrySandbox::ProgramKeyPath()}};
  vyrtest::TempFolder folder;
  CVyrVSKorrix k;
};

bool SameAverage(const VYRBACKGROUNDAVERAGE& a, const VYRBACKGROUNDAVERAGE& b) {
  // Comparing the bytes covers the whole record without naming its fields, so a zeroed record
  // matches only a side that was given no average.
  return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// Both sides have calibrated lines, an average and a window, so the empty back side can only come
// from the scan being simplex.
TEST_F(FactoriesTest, ASimplexScanHandsOnlyTheFrontAverageAndShading) {
  SetSides(1, 1, false);
  SetCalibratedLines(0);
  SetCalibratedLines(1);
  std::unique_ptr<CVyrKorrixFilter> filter(k.CreateFilterObject());
  ASSERT_NE(filter, nullptr);
  EXPECT_TRUE(SameAverage(filter->GetBackGroundAverage(0), Members::Averages(k)[0]));
  EXPECT_TRUE(SameAverage(filter->GetBackGroundAverage(1), VYRBACKGROUNDAVERAGE{}));
  EXPECT_EQ(Gains(*filter, 0), (std::vector<uint16_t>{4607, 4607}));
  EXPECT_TRUE(Gains(*filter, 1).empty());

  // Only the duplex setting changes here. The factory reads the object's state at each call, so a
  // new filter picks up the back side while one made earlier would keep what it was given.
  SetSides(1, 1, true);
  filter.reset(k.CreateFilterObject());
  ASSERT_NE(filter, nullptr);
  EXPECT_TRUE(SameAverage(filter->GetBackGroundAverage(1), Members::Averages(k)[1]));
  EXPECT_EQ(Gains(*filter, 1), (std::vector<uint16_t>{4607, 4607}));
}

TEST_F(FactoriesTest, TheResamplingBitMakesTheResamplingBandFilter) {
  SetSides(1, 0, false);
  std::unique_ptr<CVyrKorrixFilter> plain(k.CreateFilterObject());
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(dynamic_cast<CVyrKorrixFilterForResampling*>(plain.get()), nullptr);

  // The driver's front window first gets an option page, zero but for the page constant in byte 4,
  // and then the resampling bit is switched on. The plain filter above was made from the same
  // object before that, so the bit alone accounts for the other type.
  std::vector<uint8_t> page(CVyrDefineScanModeData::kScannerPageLength, 0);
  page[4] = CVyrDefineScanModeData::kPageOptionControl;
  ASSERT_TRUE(k.OptionControlAt(CVyrSetting::DRIVER, 0, 0)->Copy(page.data(), static_cast<uint32_t>(page.size())));
  ASSERT_TRUE(k.SetResamplingOnToAllWindows(CVyrSetting::DRIVER, true));
  std::unique_ptr<CVyrKorrixFilter> resampling(k.CreateFilterObject());
  EXPECT_NE(dynamic_cast<CVyrKorrixFilterForResampling*>(resampling.get()), nullptr);
}

TEST_F(FactoriesTest, WithoutCalibrationNorFilesTheFilterGetsNothing) {
  SetSides(1, 1, true);
  // The fixture's averages have to be cleared, or they would be handed on even without any
  // shading.
  Members::Averages(k)[0] = {};
  Members::Averages(k)[1] = {};
  ScriptedChooser chooser({});
  std::unique_ptr<CVyrKorrixFilter> filter(k.CreateFilterObject());
  ASSERT_NE(filter, nullptr);
  // With "ShadingFromFile" not set, missing calibration must not bring up a dialog; an empty
  // script would hide that as a cancel, so the requests themselves are checked.
  EXPECT_TRUE(chooser.requests.empty());
  for (uint32_t side : {0u, 1u}) {
    EXPECT_TRUE(Gains(*filter, side).empty());
    EXPECT_TRUE(Black(*filter, side).empty());
    EXPECT_TRUE(SameAverage(filter->GetBackGroundAverage(side), VYRBACKGROUNDAVERAGE{}));
  }
}

TEST_F(FactoriesTest, ShadingFilesAreAskedForBlackThenWhite) {
  SetShadingFromFile(1);
  SetSides(1, 0, false);
  // A shading file starts with its sample count, then has one value a line. The black values 10,
  // 300 and 20 are divided by 16 with the remainder dropped, which gives 0, 18 and 1. The empty
  // second answer cancels the white file, and with no back window no further request follows.
  ScriptedChooser chooser({WriteFile("black.log", "3\n10\n300\n20\n"), ""});
  std::unique_ptr<CVyrKorrixFilter> filter(k.CreateFilterObject());
  ASSERT_NE(filter, nullptr);
  ASSERT_EQ(chooser.requests.size(), 2u);
  EXPECT_EQ(chooser.requests[0].title, "Select ShadingBlack data");
  EXPECT_EQ(chooser.requests[0].proposedName, "ShadingBlackData.log");
  ASSERT_EQ(chooser.requests[0].filters.size(), 2u);
  EXPECT_EQ(chooser.requests[0].filters[0].description, "log files");
  EXPECT_EQ(chooser.requests[0].filters[0].pattern, "*.log");
  EXPECT_EQ(chooser.requests[0].filters[1].description, "All files");
  EXPECT_EQ(chooser.requests[0].filters[1].pattern, "*.*");
  EXPECT_EQ(chooser.requests[1].title, "Select ShadingWhite data");
  EXPECT_EQ(chooser.requests[1].proposedName, "ShadingWhiteData.log");
  // The cancelled white file only shows the dialog's message.
  EXPECT_EQ(chooser.messages, std::vector<std::string>{plat::SystemMessageText(0)});

  // The file holds dark levels as the debug dump writes them; the filter
  // keeps them at a sixteenth, as it does a calibrated line.
  EXPECT_EQ(Black(*filter, 0), (std::vector<uint16_t>{0, 18, 1}));
  // Three 16-bit samples make 6 bytes.
  EXPECT_EQ(Members::BlackBackGround(k)[0].GetSize(), 6u) << "the loaded line replaces the background line";
  EXPECT_TRUE(Gains(*filter, 0).empty());
}

TEST_F(FactoriesTest, ADumpedBlackLineLoadsBackAsItWas) {
  // The debug dump writes the calibrated black line before the filter
  // brings it to a sixteenth; loading that file must give the same line.
  SetSides(1, 0, false);
  // The values show how often the division by 16 is applied: 1600 gives 100, 80 gives 5 and 4095
  // gives 255. Dividing on both the dump and the load would leave 1600 at 6, and dividing on
  // neither would leave it at 1600.
  MakeLine(Members::BlackShading(k)[0], {1600, 80, 4095});
  MakeLine(Members::WhiteShading(k)[0], {3000, 3000, 4095});
  // The dump lands in this folder, so it must outlive the second filter, which reads the file from
  // it.
  vyrtest::ImageTempFolder temp;
  // The dump is switched on only while the first filter is made; left on, making the second filter
  // could write to the very file it is meant to load.
  SetFilterValue("ShadingDebug", 1);
  std::unique_ptr<CVyrKorrixFilter> calibrated(k.CreateFilterObject());
  SetFilterValue("ShadingDebug", 0);
  ASSERT_NE(calibrated, nullptr);
  const std::vector<uint16_t> kept = Black(*calibrated, 0);
  EXPECT_EQ(kept, (std::vector<uint16_t>{100, 5, 255}));

  // Emptying both calibrated lines leaves the file as the source for the second filter's black
  // line. The qualified call selects the base raster's SetSize, whatever the derived image class
  // declares.
  Members::BlackShading(k)[0].CVyrImageRaster::SetSize(0);
  Members::WhiteShading(k)[0].CVyrImageRaster::SetSize(0);
  SetShadingFromFile(1);
  ScriptedChooser chooser({temp.File("ShadingBlackData.log"), ""});
  std::unique_ptr<CVyrKorrixFilter> loaded(k.CreateFilterObject());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(Black(*loaded, 0), kept);
}

TEST_F(FactoriesTest, WhatAShadingFileGives) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<uint16_t> samples;
    size_t messages;
  };
  // Values keep their low 16 bits: 70000 - 65536 is 4464, and -1 becomes 65535. A count larger
  // than the values present is filled up with zeros. The limit is 3 * 10 = 30 samples, so 30 is
  // accepted and 31 is refused with a message and no line. A count of 0 or an empty file gives no
  // line and no message.
  const Case cases[] = {
      {"low 16 bits", "2\n70000\n-1\n", {4464, 65535}, 0},
      {"short: the rest 0", "5\n7\n8\n", {7, 8, 0, 0, 0}, 0},
      {"no samples", "0\n", {}, 0},
      {"an empty file", "", {}, 0},
      {"above one colour line of the widest scan", "31\n1\n", {}, 1},
      {"exactly one colour line", "30\n", std::vector<uint16_t>(30, 0), 0},
  };
  SetShadingFromFile(1);
  SetSides(1, 0, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The empty first answer cancels the black file, so the text under test arrives as the white
    // one. White values are kept unscaled, unlike black ones.
    ScriptedChooser chooser({"", WriteFile("white.log", c.text)});
    vyrtest::LogCapture log;
    std::unique_ptr<CVyrKorrixFilter> filter(k.CreateFilterObject());
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(Gains(*filter, 0), c.samples) << "stored as they came";
    // The 1 is the message for the cancelled black file, which comes up in every case.
    EXPECT_EQ(chooser.messages.size(), 1 + c.messages);
  }
}

TEST_F(FactoriesTest, AFileThatCannotBeReadOnlyShowsAMessage) {
  SetShadingFromFile(1);
  SetSides(1, 0, false);
  // Black and white are asked for separately and fail separately, hence two messages. A failed
  // load does not stop the filter from being made.
  ScriptedChooser chooser({folder.File("missing.log"), folder.File("missing.log")});
  std::unique_ptr<CVyrKorrixFilter> filter(k.CreateFilterObject());
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(chooser.messages.size(), 2u);
  EXPECT_TRUE(Gains(*filter, 0).empty());
}

TEST_F(FactoriesTest, WarpCorrectionWithOnlyAFrontWindowHandsOnlyTheFrontImage) {
  SetSides(1, 0, false);
  k.FilterSettingsAt(CVyrSetting::DRIVER, 0, 0)->Record()->nCorrectWarp = 1;
  // Both sides hold an image, so the empty back image in the filter follows from the missing back
  // window and not from missing data.
  MakeLine(Members::BackgroundImage(k)[0], {1, 2, 3});
  MakeLine(Members::BackgroundImage(k)[1], {4, 5, 6});
  std::unique_ptr<CVyrKorrixFilter> filter(k.CreateFilterObject());
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->GetBackgroundImageData(0).GetSize(), 6u);
  EXPECT_EQ(filter->GetBackgroundImageData(1).GetSize(), 0u);

  // With the images still in place, switching the correction off is enough to keep the front one
  // out of a new filter.
  k.FilterSettingsAt(CVyrSetting::DRIVER, 0, 0)->Record()->nCorrectWarp = 0;
  filter.reset(k.CreateFilterObject());
  EXPECT_EQ(filter->GetBackgroundImageData(0).GetSize(), 0u);
}

TEST_F(FactoriesTest, ThePreprocessAndPageFiltersCarryTheAverages) {
  SetSides(1, 1, false);
  std::unique_ptr<CVyrPreprocFilter> preproc(k.CreatePreprocFilterObject());
  std::unique_ptr<CVyrEditPageFilter> page(k.CreatePageFilterObject());
  ASSERT_NE(preproc, nullptr);
  ASSERT_NE(page, nullptr);
  // The two factories return different types, so both are cast to the common base that carries the
  // averages.
  for (CVyrFilter* filter : {static_cast<CVyrFilter*>(preproc.get()), static_cast<CVyrFilter*>(page.get())}) {
    EXPECT_TRUE(SameAverage(filter->GetBackGroundAverage(0), Members::Averages(k)[0]));
    EXPECT_TRUE(SameAverage(filter->GetBackGroundAverage(1), VYRBACKGROUNDAVERAGE{}));
  }
  SetSides(1, 1, true);
  page.reset(k.CreatePageFilterObject());
  EXPECT_TRUE(SameAverage(page->GetBackGroundAverage(1), Members::Averages(k)[1]));

  // The driver's filter gets no average even though the object holds one for the front and the
  // scan is duplex by now.
  std::unique_ptr<CVyrKorrixFilter> driver(k.CreateDriverFilterObject());
  ASSERT_NE(driver, nullptr);
  EXPECT_TRUE(SameAverage(driver->GetBackGroundAverage(0), VYRBACKGROUNDAVERAGE{})) << "a plain band filter";
}

TEST_F(FactoriesTest, TheResamplingFilterOwnsABandFilterWithTheScansDataAndCarriesTheAverages) {
  SetSides(1, 1, true);
  SetCalibratedLines(0);
  // The factory returns the page filter's type, so the casts check what is really inside. The band
  // pointer is only borrowed from the resampling filter and may be used only while that filter
  // lives.
  std::unique_ptr<CVyrEditPageFilter> page(k.CreateResamplingFilterObject());
  auto* resampling = dynamic_cast<CVyrResamplingFilter*>(page.get());
  ASSERT_NE(resampling, nullptr);
  auto* band = dynamic_cast<CVyrKorrixFilter*>(resampling->GetImageFilter());
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(Gains(*band, 0), (std::vector<uint16_t>{4607, 4607})) << "the band filter of CreateFilterObject";
  EXPECT_TRUE(SameAverage(resampling->GetBackGroundAverage(0), Members::Averages(k)[0]));
  EXPECT_TRUE(SameAverage(resampling->GetBackGroundAverage(1), Members::Averages(k)[1]));
}

// A family whose band filter cannot be made.
struct WithoutBandFilter : CVyrVSKorrix {
  // Returning null here reaches CreateResamplingFilterObject through the virtual call, which makes
  // the failure path testable without any scanner data.
  CVyrKorrixFilter* CreateFilterObject() override { return nullptr; }
};

TEST_F(FactoriesTest, WithoutItsBandFilterThereIsNoResamplingFilterNorAPageFilterMessage) {
  // A fresh object is used instead of the fixture's, since the override has to be part of the
  // object's type.
  WithoutBandFilter family;
  vyrtest::LogCapture log;
  EXPECT_EQ(family.CreateResamplingFilterObject(), nullptr);
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrVSKorrix::CreateResamplingFilterObject, CreateFilterObject failed"));
  // No message that carries no filter: the scanner thread fails the batch.
  EXPECT_EQ(family.CreatePageFilterObjectMsg(true), nullptr);
  // The argument chooses between the resampling and the plain page filter. The caller owns the
  // message, hence the smart pointer.
  std::unique_ptr<CVyrMsg> normal(family.CreatePageFilterObjectMsg(false));
  EXPECT_NE(normal, nullptr) << "the plain page filter needs no band filter";
}

}  // namespace

// ------------------------------------------------------------ an uneven sensor's sheet comes out flat

namespace bandshading {

// A sheet of white and six gray steps, one step a line pair, as 8-bit
// levels.
const std::vector<uint8_t> kSteps = {240, 200, 160, 120, 80, 50, 30};
constexpr uint32_t kPixels = 600;
constexpr uint32_t kLinesPerStep = 2;
constexpr uint32_t kResolution = 200;  // the sensor has no dummy pixels here

uint32_t StepOf(uint32_t line) { return kSteps[line / kLinesPerStep]; }

// The spread of a line's samples from its step, and its widest swing.
void ExpectFlat(CVyrImageRasterAndInformation& band, uint32_t spp, const char* what) {
  // Whatever depth and plane order went in, shading must leave 8-bit samples in order 0. Only then
  // does a line hold kPixels * spp bytes that can be compared one by one.
  ASSERT_EQ(band.GetBps(), 8u) << what;
  ASSERT_EQ(band.GetRGBOrder(), 0u) << what;
  for (uint32_t y = 0; y < band.GetHeight(); ++y) {
    const uint8_t* line = band.GetPtr() + uint64_t{y} * band.GetSync();
    int worst = 0;
    // The sheet is gray, so each channel of a pixel should read the same step and the channel
    // order does not matter. Only the worst sample is reported, to keep a failure to one message a
    // line.
    for (uint32_t i = 0; i < kPixels * spp; ++i) worst = std::max(worst, std::abs(int(line[i]) - int(StepOf(y))));
    EXPECT_LE(worst, 3) << what << ", line " << y << " (step " << StepOf(y) << ")";
  }
}

// Both the 12-bit and the 8-bit reads get their side through this, whatever the name suggests.
void SetKeys12(CVyrImageRasterAndInformation& band, uint32_t side) {
  ADDITIONALIMAGEINFORMATION keys;
  keys.nSide = static_cast<int32_t>(side);
  band.SetAdditionalImageInformation(&keys);
}

// The shift drops low bits before comparing: with 4, 12-bit samples become 8-bit levels and the
// result can be read in the same unit as kSteps. An empty input would give a negative result.
int Swing(const std::vector<uint16_t>& raw, uint32_t shift) {
  int low = 65535, high = 0;
  for (uint16_t v : raw) low = std::min(low, v >> shift), high = std::max(high, v >> shift);
  return high - low;
}

}  // namespace bandshading

namespace bandshading {

// The sheet as the sensor reads it: 12-bit packed lines (every plane of a
// line in turn) and 8-bit lines (planes as well), with the keys of `side`;
// `whiteRaw` the first plane of the white step before shading.
struct SheetReads {
  CVyrImageRasterAndInformation twelve;
  CVyrImageRasterAndInformation eight;
  std::vector<uint16_t> whiteRaw;
};

void ReadSheet(const scansim::SensorResponse& sensor, const scansim::SensorGeometry& geometry, uint32_t spp,
               uint32_t side, SheetReads& reads) {
  const uint32_t lines = static_cast<uint32_t>(kSteps.size()) * kLinesPerStep;
  VYRIMAGEINFO info = VyrEmptyImageInfo();
  info.lWidth = kPixels;
  info.lHeight = static_cast<int32_t>(lines);
  info.lBps = 12;
  info.lSpp = static_cast<int32_t>(spp);
  info.lRGBOrder = spp == 3 ? 1 : 0;
  // The sync is the byte length of one plane of a line, not of all three, which fits the copies
  // below that address each plane as a row of its own.
  info.lSync = static_cast<int32_t>(sensorline::PackedBytes(kPixels));
  info.lXResolution = info.lYResolution = kResolution;
  ASSERT_TRUE(reads.twelve.CreateImageEx(&info));
  // The same description is reused for the 8-bit image; only depth and row length differ, one byte
  // a sample making 600 bytes a row.
  info.lBps = 8;
  info.lSync = kPixels;
  ASSERT_TRUE(reads.eight.CreateImageEx(&info));
  for (uint32_t y = 0; y < lines; ++y) {
    for (uint32_t c = 0; c < spp; ++c) {
      // A step is given in 8-bit levels, so times 16 makes it a 12-bit one: 240 becomes 3840. Each
      // channel has its own response, so the planes of a gray line come out different before
      // shading.
      const std::vector<uint16_t> raw =
          scansim::ApplySensor12(sensor, std::vector<uint16_t>(kPixels, uint16_t(StepOf(y) * 16)), c);
      if (y == 0 && c == 0) reads.whiteRaw = raw;
      const std::vector<uint8_t> packed = scansim::EncodeSensorLine(geometry, raw);
      // The encoded plane must fill its row exactly, as the copy below uses the encoded size while
      // the row offset uses the image's sync.
      ASSERT_EQ(packed.size(), reads.twelve.GetSync());
      std::memcpy(reads.twelve.GetPtr() + (uint64_t{y} * spp + c) * reads.twelve.GetSync(), packed.data(),
                  packed.size());
      const std::vector<uint8_t> raw8 =
          scansim::ApplySensor8(sensor, std::vector<uint8_t>(kPixels, uint8_t(StepOf(y))), c);
      std::memcpy(reads.eight.GetPtr() + (uint64_t{y} * spp + c) * kPixels, raw8.data(), kPixels);
    }
  }
  SetKeys12(reads.twelve, side);
  SetKeys12(reads.eight, side);
}

// The error lines a capture holds, one text.
std::string ErrorsOf(const vyrtest::LogCapture& log) {
  std::string errors;
  // Only error lines are kept, so a failed assertion shows the filter's own reason without the
  // rest of the log.
  for (const auto& line : log.Lines())
    if (line.level == CLogFile::kLevelError) errors += line.text + "\n";
  return errors;
}

// The largest difference of two reads of one sheet.
int WorstApart(CVyrImageRasterAndInformation& a, CVyrImageRasterAndInformation& b) {
  int worst = 0;
  // Bytes are compared over the shorter of the two sizes, so this makes sense only once shading
  // has brought both reads to the same 8-bit layout.
  for (uint32_t i = 0; i < a.GetSize() && i < b.GetSize(); ++i) worst = std::max(worst, std::abs(a.GetPtr()[i] - b.GetPtr()[i]));
  return worst;
}

}  // namespace bandshading

// The scanner object's filter made with "ShadingFromFile" and the
// simulator's files: the front read in colour (planes), the back in gray.
struct UnevenSensorTest : FactoriesTest {
  void SetUp() override {
    // Lines of up to 4106 pixels.
    std::vector<uint8_t> inquiry(CVyrInquiryExData::kRequestedLength, 0);
    // This replaces the base fixture's 10-pixel limit, under which these files would be refused:
    // the front file has 3 * 600 = 1800 samples. Bytes 0x10 and 10 give 4096 + 10 = 4106 pixels.
    inquiry[22] = 0x10;
    inquiry[23] = 10;
    ASSERT_TRUE(k.m_InquiryEx[CVyrSetting::SCANNER].Copy(inquiry.data(), static_cast<uint32_t>(inquiry.size())));
    SetShadingFromFile(1);
    SetSides(1, 1, true);
    // The answers follow the order of the dialogs: front black, front white, back black, back
    // white. Swapping any two would give a side the wrong line. The chooser may go at the end of
    // SetUp, since the filter already holds its lines by then.
    ScriptedChooser chooser({WriteFile("fb.log", scansim::ShadingBlackFile(front)),
                             WriteFile("fw.log", scansim::ShadingGainFile(front)),
                             WriteFile("bb.log", scansim::ShadingBlackFile(back)),
                             WriteFile("bw.log", scansim::ShadingGainFile(back))});
    filter.reset(k.CreateFilterObject());
    ASSERT_NE(filter, nullptr);
    // The sizes confirm that each side got its own file before any test relies on it: 1800 samples
    // in front, 600 on the back.
    ASSERT_EQ(Gains(*filter, 0).size(), 3 * bandshading::kPixels);
    ASSERT_EQ(Gains(*filter, 1).size(), bandshading::kPixels);
  }
  const scansim::SensorResponse front = scansim::MakeSensorResponse(bandshading::kPixels, 3, 11);
  const scansim::SensorResponse back = scansim::MakeSensorResponse(bandshading::kPixels, 1, 12);
  std::unique_ptr<CVyrKorrixFilter> filter;
  // Members are initialised in order, so the sensor kind is in force before the geometry below is
  // worked out, and before SetUp makes the filter.
  korrixtest::SensorKindScope kind{0};
  const scansim::SensorGeometry geometry = korrixtest::Geometry(0, bandshading::kResolution);
};

TEST_F(UnevenSensorTest, AnUnevenSensorsSheetComesOutFlat) {
  using namespace bandshading;
  for (uint32_t spp : {1u, 3u}) {
    SCOPED_TRACE(spp);
    // The sensor, the side and the channel count belong together: colour goes with the front's
    // lines and gray with the back's, as SetUp loaded them.
    const scansim::SensorResponse& sensor = spp == 3 ? front : back;
    const uint32_t side = spp == 3 ? 0 : 1;
    SheetReads reads;
    ReadSheet(sensor, geometry, spp, side, reads);
    // This guards the test itself: if the simulated sensor were even, a filter that did nothing
    // would pass the flatness check.
    EXPECT_GT(Swing(reads.whiteRaw, 4), 40) << "unshaded, the white step is far from flat";
    // Only the packed 12-bit read has to be extended first; the 8-bit read goes into shading as it
    // is.
    ASSERT_TRUE(filter->CreateExtended12To16Image(reads.twelve));
    ASSERT_TRUE(filter->RunStep(ProcessList_Shading, reads.twelve, side));
    ASSERT_TRUE(filter->RunStep(ProcessList_Shading, reads.eight, side));
    ExpectFlat(reads.twelve, spp, "12 bits");
    ExpectFlat(reads.eight, spp, "8 bits");
    // This is stricter than the two flatness checks, which would allow one read to be 3 above the
    // step and the other 3 below, 6 apart.
    EXPECT_LE(WorstApart(reads.twelve, reads.eight), 3) << "8- and 12-bit reads agree";
  }
}

// Both sides of the sheet through the band stage's duplex walk, as the
// pipeline runs it: the two working images, the common part of the pair,
// each side handed out by its individual part.
TEST_F(UnevenSensorTest, TheDuplexWalkShadesBothSidesOfTheSheet) {
  using namespace bandshading;
  SheetReads frontReads, backReads;
  ReadSheet(front, geometry, 3, 0, frontReads);
  ReadSheet(back, geometry, 1, 1, backReads);
  for (bool twelve : {true, false}) {
    SCOPED_TRACE(twelve ? "12 bits" : "8 bits");
    // The scanner's windows say the depth it reads: the walk extends
    // 12-bit lines to 16 bits before the shading.
    for (uint32_t side : {0u, 1u}) {
      CVyrWindowData* window = k.WindowDataAt(CVyrSetting::SCANNER, side, 0);
      ASSERT_NE(window, nullptr);
      const std::vector<uint8_t> descriptor(64, 0);
      // A window without data gets an empty descriptor first so that the depth can be set in it.
      // In the second pass it is already there, and only the depth changes from 12 to 8.
      if (window->GetSize() == 0) {
        ASSERT_TRUE(window->Copy(descriptor.data(), static_cast<uint32_t>(descriptor.size())));
      }
      ASSERT_TRUE(window->SetValue(CVyrWindowData::Bps, twelve ? 12 : 8));
    }
    CVyrImageRasterAndInformation frontBand, backBand;
    // The walk works on copies, so the original reads stay as the sensor delivered them.
    ASSERT_TRUE(frontBand.Duplicate(twelve ? frontReads.twelve : frontReads.eight));
    ASSERT_TRUE(backBand.Duplicate(twelve ? backReads.twelve : backReads.eight));
    // Both sides must be handed in before the common part, which handles the pair in one call.
    ASSERT_TRUE(filter->SetImageToEditImageFilter(frontBand, 0));
    ASSERT_TRUE(filter->SetImageToEditImageFilter(backBand, 1));
    ASSERT_TRUE(filter->EditImageFilter_CommonPart_Duplex(COMPLETE_IMAGE, 1));
    // The individual part hands each side out as the common part left it
    // when its steps are cancelled (they need the host's windows).
    SetFilterValue("FILTER_CANCEL_ALL", 1);
    CVyrImageRasterAndInformation frontPage, backPage;
    vyrtest::LogCapture log;
    // Both results are collected before anything is asserted, so the cancel value is reset even
    // when a side fails, and the next pass runs its common part without it.
    const bool frontOut = filter->EditImageFilter_IndividualPart(frontPage, COMPLETE_IMAGE, 0, true);
    const bool backOut = filter->EditImageFilter_IndividualPart(backPage, COMPLETE_IMAGE, 1, true);
    SetFilterValue("FILTER_CANCEL_ALL", 0);
    ASSERT_TRUE(frontOut && backOut) << ErrorsOf(log);
    ExpectFlat(frontPage, 3, "front");
    ExpectFlat(backPage, 1, "back");
  }
}
