// The image-processing library on its own: what it exports, how it refuses
// broken records (a refused call writes nothing and reads nothing it was not
// promised), the thread-local last code, and that it leaves the process when
// it is freed.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <thread>

#include "imageops/codecs/ExportTable.h"
#include "imageops/libraries/PixTestSupport.h"

namespace {

using namespace pixtest;

class VyrPixLibrary : public ::testing::Test {
 protected:
  PixModule pix{ShippedLibrary()};
  PFN_IpGetLastError lastError = pix.Bind<PFN_IpGetLastError>("IpGetLastError");
};

TEST_F(VyrPixLibrary, ExportsExactlyItsEntryPoints) {
  std::set<std::string> names;
  ASSERT_TRUE(codectest::ListExports(ShippedLibrary(), names));
  EXPECT_EQ(names, (std::set<std::string>{"IpGetLastError", "DetectWidth", "DetectColorMode", "IsColorImage",
                                          "DetectResolution", "EraseBackPage", "RemoveShadow", "ColorSaturation",
                                          "GetGammaData", "GammaFuncEx", "ReduceMoire", "MaskFilterH", "MaskFilterV",
                                          "ResolutionConvertH", "ResolutionConvertV",
                                          "ColorGapCorrect", "ReleaseColorGapHandle", "InitializeWarpGammaInfo",
                                          "CreateGammaForWarpCorrection", "ReleaseGammaForWarpCorrection",
                                          "InitializeWarpContourInfo", "DetectContour", "ReleaseWarpCorrectionHandle",
                                          "CorrectWarp", "CountEdge", "IsBlankPageEx2", "ABCFilter", "DetectPatchCode",
                                          "GetPatchSearchArea", "DetectOutline", "ImageMask", "ReleaseOutline",
                                          "BinalizeRectEx", "CreateBinalizeHandle", "ReleaseBinalizeHandle",
                                          "EdgeFuncStartEx", "EdgeFuncContEx", "EdgeFuncFinishEx", "EdgeFuncEx",
                                          "CreateEdgeFuncHandle", "ReleaseEdgeFuncHandle", "BinFilterStart",
                                          "BinFilterCont", "BinFilterEnd", "BinFilter", "ReleaseBinFilterHandle",
                                          "EraseDotStart", "EraseDotCont", "EraseDotEnd", "EraseDot",
                                          "ReleaseEraseDotHandle", "CreateFullColorDropHandle",
                                          "SetFullColorDropInfo", "FullColorDropFilterImage",
                                          "ReleaseFullColorDropHandle", "CreateCustomColorHandle",
                                          "CustomColorProcess", "ReleaseCustomColorHandle"}));
}

// The test builds short of the corrections, and of one handle entry of the
// tone and cleaning steps, for their wrappers' tests of a library without
// them: each lacks exactly those entries, so its export bits are its own.
TEST(VyrPixFixtures, TheShortBuildsLackExactlyTheirEntryPoints) {
  const std::set<std::string> colourGap = {"ColorGapCorrect", "ReleaseColorGapHandle"};
  const std::set<std::string> warp = {"InitializeWarpGammaInfo",     "CreateGammaForWarpCorrection",
                                      "ReleaseGammaForWarpCorrection", "InitializeWarpContourInfo",
                                      "DetectContour",               "ReleaseWarpCorrectionHandle",
                                      "CorrectWarp"};
  const std::set<std::string> createBinalize = {"CreateBinalizeHandle"};
  const std::set<std::string> createEdge = {"CreateEdgeFuncHandle"};
  const std::set<std::string> releaseBinFilter = {"ReleaseBinFilterHandle"};
  const std::set<std::string> releaseEraseDot = {"ReleaseEraseDotHandle"};
  std::set<std::string> shipped;
  ASSERT_TRUE(codectest::ListExports(ShippedLibrary(), shipped));
  const struct {
    const char* fixture;
    const std::set<std::string>& missing;
  } cases[] = {{"pixnocolorgap", colourGap},
               {"pixnowarp", warp},
               {"pixnocreatebinalizehandle", createBinalize},
               {"pixnocreateedgehandle", createEdge},
               {"pixnoreleasebinfilterhandle", releaseBinFilter},
               {"pixnoreleaseerasedothandle", releaseEraseDot}};
  for (const auto& test : cases) {
    std::set<std::string> names;
    ASSERT_TRUE(codectest::ListExports(vyrtest::FixtureLibrary(test.fixture, "vyrpix.dll"), names)) << test.fixture;
    std::set<std::string> expected = shipped;
    for (const std::string& name : test.missing) EXPECT_EQ(expected.erase(name), 1u) << name;
    EXPECT_EQ(names, expected) << test.fixture;
  }
}

// ------------------------------------------------------------ broken image records

// An 8 x 4 gray page whose bytes are exactly what its record promises, so
// a read past them trips the address sanitizer.
struct GoodPage {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(8 * 4, 200);
  VYRPIXIMAGEINFO Record() {
    VYRPIXIMAGEINFO record;
    record.lpData = bytes.data();
    record.lWidth = 8;
    record.lHeight = 4;
    record.lSync = 8;
    record.ullDataSize = bytes.size();
    record.lBps = 8;
    record.lSpp = 1;
    record.lXResolution = 300;
    record.lYResolution = 300;
    return record;
  }
};

struct BrokenImage {
  const char* what;
  uint32_t code;
  std::function<void(VYRPIXIMAGEINFO&)> breakIt;
};

const BrokenImage kBrokenImages[] = {
    {"cbSize 120", VYRPIX_E_RECORD_SIZE, [](VYRPIXIMAGEINFO& r) { r.cbSize = 120; }},
    {"no data", VYRPIX_E_NULL, [](VYRPIXIMAGEINFO& r) { r.lpData = nullptr; }},
    {"width 0", VYRPIX_E_GEOMETRY, [](VYRPIXIMAGEINFO& r) { r.lWidth = 0; }},
    {"height -1", VYRPIX_E_GEOMETRY, [](VYRPIXIMAGEINFO& r) { r.lHeight = -1; }},
    {"line shorter than its pixels", VYRPIX_E_GEOMETRY, [](VYRPIXIMAGEINFO& r) { r.lSync = 7; }},
    {"data size one byte short", VYRPIX_E_GEOMETRY, [](VYRPIXIMAGEINFO& r) { r.ullDataSize = 31; }},
    {"height past the data", VYRPIX_E_GEOMETRY, [](VYRPIXIMAGEINFO& r) { r.lHeight = 5; }},
    {"16-bit samples", VYRPIX_E_FORMAT, [](VYRPIXIMAGEINFO& r) { r.lBps = 16; }},
    {"plane-ordered colour", VYRPIX_E_FORMAT,
     [](VYRPIXIMAGEINFO& r) {
       r.lSpp = 3;
       r.lWidth = 2;
       r.lRGBOrder = kVyrPixLineOrder;
     }},
    {"1-bit samples", VYRPIX_E_FORMAT, [](VYRPIXIMAGEINFO& r) { r.lBps = 1; }},
};

// One entry point called with a page and a fresh, valid parameter record:
// its answer, its last code, and whether the record came back as it went in.
struct Answer {
  uint32_t answer = 0;
  uint32_t code = 0;
  bool untouched = false;
};
struct EntryCall {
  const char* name;
  bool answersFlag;  // nonzero for success
  std::function<Answer(const PixModule&, VYRPIXIMAGEINFO*)> call;
};

template <class Record>
bool Untouched(const Record& before, const Record& after) {
  return std::memcmp(&before, &after, sizeof(Record)) == 0;
}

const EntryCall kEntries[] = {
    {"DetectWidth", true,
     [](const PixModule& pix, VYRPIXIMAGEINFO* image) {
       Answer out;
       const auto lastError = pix.Bind<PFN_IpGetLastError>("IpGetLastError");
       VYRPIXDETECTWIDTH record;
       record.dwX = record.dwY = record.dwWidth = record.dwLength = 77;
       const VYRPIXDETECTWIDTH before = record;
       out.answer = pix.Bind<PFN_DetectWidth>("DetectWidth")(image, &record);
       out.code = lastError();
       out.untouched = Untouched(before, record);
       return out;
     }},
    {"DetectColorMode", false,
     [](const PixModule& pix, VYRPIXIMAGEINFO* image) {
       Answer out;
       const auto lastError = pix.Bind<PFN_IpGetLastError>("IpGetLastError");
       VYRPIXCOLORMODEPARAM color;
       VYRPIXBINARYPARAM binary;
       VYRPIXCOLORMODE record;
       record.pColor = &color;
       record.pBinary = &binary;
       record.dwSetting = kVyrPixModeColor | kVyrPixModeGray | kVyrPixModeBinary;
       record.dwResult = 77;
       color.dwMode = kVyrPixColorModePage;
       color.dwThresholdKind = kVyrPixThresholdExplicit;
       color.dwColorLines = 77;
       binary.dwBlock = 77;
       const VYRPIXCOLORMODEPARAM colorBefore = color;
       const VYRPIXBINARYPARAM binaryBefore = binary;
       out.answer = pix.Bind<PFN_DetectColorMode>("DetectColorMode")(image, &record);
       out.code = lastError();
       out.untouched = record.dwResult == 77 && Untouched(colorBefore, color) && Untouched(binaryBefore, binary);
       return out;
     }},
    {"IsColorImage", false,
     [](const PixModule& pix, VYRPIXIMAGEINFO* image) {
       Answer out;
       const auto lastError = pix.Bind<PFN_IpGetLastError>("IpGetLastError");
       auto isColor = pix.Bind<PFN_IsColorImage>("IsColorImage");
       VYRPIXCOLORORGRAY record;
       record.dwThresholdKind = kVyrPixThresholdExplicit;
       EXPECT_EQ(isColor(nullptr, &record), VYRPIX_OK);  // init
       record.dwMode = kVyrPixColorOrGrayPage;
       record.dwResult = 77;
       const VYRPIXCOLORORGRAY before = record;
       out.answer = isColor(image, &record);
       out.code = lastError();
       out.untouched = Untouched(before, record);
       record.dwMode = kVyrPixColorOrGrayRelease;
       EXPECT_EQ(isColor(nullptr, &record), VYRPIX_OK);
       return out;
     }},
    {"DetectResolution", false,
     [](const PixModule& pix, VYRPIXIMAGEINFO* image) {
       Answer out;
       const auto lastError = pix.Bind<PFN_IpGetLastError>("IpGetLastError");
       VYRPIXRESOLUTION record;
       record.dwMode = kVyrPixResolutionDetect;
       record.dwResult = record.dwMain = record.dwSub = 77;
       const VYRPIXRESOLUTION before = record;
       out.answer = pix.Bind<PFN_DetectResolution>("DetectResolution")(image, &record);
       out.code = lastError();
       out.untouched = Untouched(before, record);
       return out;
     }},
    {"EraseBackPage", true,
     [](const PixModule& pix, VYRPIXIMAGEINFO* image) {
       Answer out;
       const auto lastError = pix.Bind<PFN_IpGetLastError>("IpGetLastError");
       VYRPIXERASEBACKPAGE record;
       const VYRPIXERASEBACKPAGE before = record;
       out.answer = pix.Bind<PFN_EraseBackPage>("EraseBackPage")(image, image, &record);
       out.code = lastError();
       out.untouched = Untouched(before, record);
       return out;
     }},
    {"RemoveShadow", false,
     [](const PixModule& pix, VYRPIXIMAGEINFO* image) {
       Answer out;
       const auto lastError = pix.Bind<PFN_IpGetLastError>("IpGetLastError");
       VYRPIXREMOVESHADOW record;
       const VYRPIXREMOVESHADOW before = record;
       out.answer = pix.Bind<PFN_RemoveShadow>("RemoveShadow")(image, &record);
       out.code = lastError();
       out.untouched = Untouched(before, record);
       return out;
     }},
    {"ReduceMoire", false,
     [](const PixModule& pix, VYRPIXIMAGEINFO* image) {
       Answer out;
       const auto lastError = pix.Bind<PFN_IpGetLastError>("IpGetLastError");
       auto reduce = pix.Bind<PFN_ReduceMoire>("ReduceMoire");
       VYRPIXREDUCEMOIRE record;
       record.dwDstWidth = 4;
       record.dwDstHeight = 2;
       record.dwSrcWidth = 8;
       record.dwSrcHeight = 4;
       record.dwDstXResolution = record.dwDstYResolution = 150;
       record.dwSrcXResolution = record.dwSrcYResolution = 300;
       EXPECT_EQ(reduce(nullptr, nullptr, &record), VYRPIX_OK);  // init
       std::vector<uint8_t> half(4 * 2, 77);
       VYRPIXIMAGEINFO destination;
       destination.lpData = half.data();
       destination.lWidth = 4;
       destination.lHeight = 2;
       destination.lSync = 4;
       destination.ullDataSize = half.size();
       destination.lBps = 8;
       destination.lSpp = 1;
       record.dwMode = kVyrPixMoirePage;
       const VYRPIXREDUCEMOIRE before = record;
       out.answer = reduce(&destination, image, &record);
       out.code = lastError();
       out.untouched = Untouched(before, record) && (out.answer == VYRPIX_OK || half == std::vector<uint8_t>(8, 77));
       record.dwMode = kVyrPixMoireRelease;
       EXPECT_EQ(reduce(nullptr, nullptr, &record), VYRPIX_OK);
       return out;
     }},
    {"BinalizeRectEx", false,
     [](const PixModule& pix, VYRPIXIMAGEINFO* image) {
       Answer out;
       const auto lastError = pix.Bind<PFN_IpGetLastError>("IpGetLastError");
       std::vector<uint8_t> bits(4, 0x77);
       VYRPIXIMAGEINFO destination;
       destination.lpData = bits.data();
       destination.lWidth = 8;
       destination.lHeight = 4;
       destination.lSync = 1;
       destination.ullDataSize = bits.size();
       destination.lBps = 1;
       destination.lSpp = 1;
       VYRPIXBINALIZE record;
       record.dwMethod = kVyrPixBinalizeDiffusion;
       record.dwThreshold1 = 128;
       const VYRPIXBINALIZE before = record;
       out.answer = pix.Bind<PFN_BinalizeRectEx>("BinalizeRectEx")(&destination, image, &record);
       out.code = lastError();
       out.untouched = (out.answer == VYRPIX_OK || (Untouched(before, record) && bits == std::vector<uint8_t>(4, 0x77)));
       EXPECT_EQ(pix.Bind<PFN_BinalizeHandle>("ReleaseBinalizeHandle")(&record), uint32_t{VYRPIX_OK});
       return out;
     }},
    {"EdgeFuncEx", false,
     [](const PixModule& pix, VYRPIXIMAGEINFO* image) {
       Answer out;
       const auto lastError = pix.Bind<PFN_IpGetLastError>("IpGetLastError");
       VYRPIXEDGE record;
       record.dwLevel = 3;
       const VYRPIXEDGE before = record;
       out.answer = pix.Bind<PFN_EdgeFunc>("EdgeFuncEx")(image, image, &record);
       out.code = lastError();
       out.untouched = Untouched(before, record);
       return out;
     }},
    {"ColorSaturation", false,
     [](const PixModule& pix, VYRPIXIMAGEINFO* image) {
       Answer out;
       const auto lastError = pix.Bind<PFN_IpGetLastError>("IpGetLastError");
       VYRPIXCOLORSATURATION record;
       record.dwMode = kVyrPixSaturationMeasure;
       record.dwResult = 77;
       const VYRPIXCOLORSATURATION before = record;
       out.answer = pix.Bind<PFN_ColorSaturation>("ColorSaturation")(image, &record);
       out.code = lastError();
       out.untouched = Untouched(before, record);
       return out;
     }},
};

TEST_F(VyrPixLibrary, EveryEntryPointRefusesEveryBrokenImageAndWritesNothing) {
  for (const EntryCall& entry : kEntries) {
    for (const BrokenImage& broken : kBrokenImages) {
      GoodPage page;
      VYRPIXIMAGEINFO record = page.Record();
      broken.breakIt(record);
      const std::vector<uint8_t> pixels = page.bytes;
      const Answer answer = entry.call(pix, &record);
      EXPECT_EQ(answer.answer, entry.answersFlag ? 0u : broken.code) << entry.name << ", " << broken.what;
      EXPECT_EQ(answer.code, broken.code) << entry.name << ", " << broken.what;
      EXPECT_TRUE(answer.untouched) << entry.name << ", " << broken.what;
      EXPECT_EQ(page.bytes, pixels) << entry.name << ", " << broken.what;
    }
    EXPECT_EQ(entry.call(pix, nullptr).code, uint32_t{VYRPIX_E_NULL}) << entry.name << ", null image";
  }
}

TEST_F(VyrPixLibrary, TheSamePageGoesThroughEveryEntryPoint) {
  for (const EntryCall& entry : kEntries) {
    GoodPage page;
    VYRPIXIMAGEINFO record = page.Record();
    const Answer answer = entry.call(pix, &record);
    EXPECT_EQ(answer.answer, entry.answersFlag ? 1u : uint32_t{VYRPIX_OK}) << entry.name;
    EXPECT_EQ(answer.code, uint32_t{VYRPIX_OK}) << entry.name;
  }
}

// ------------------------------------------------------------ broken parameter records

TEST_F(VyrPixLibrary, AParameterRecordOfAnotherSizeOrNoneIsRefused) {
  GoodPage page;
  VYRPIXIMAGEINFO image = page.Record();
  auto detectWidth = pix.Bind<PFN_DetectWidth>("DetectWidth");
  VYRPIXDETECTWIDTH width;
  width.cbSize = 44;
  EXPECT_EQ(detectWidth(&image, &width), 0u);
  EXPECT_EQ(lastError(), uint32_t{VYRPIX_E_RECORD_SIZE});
  EXPECT_EQ(detectWidth(&image, nullptr), 0u);
  EXPECT_EQ(lastError(), uint32_t{VYRPIX_E_NULL});
  width.cbSize = sizeof width;
  width.dwSlice = 256;
  EXPECT_EQ(detectWidth(&image, &width), 0u);
  EXPECT_EQ(lastError(), uint32_t{VYRPIX_E_PARAMETER});

  // The colour decision checks its two linked records as well.
  VYRPIXCOLORMODEPARAM color;
  color.dwMode = kVyrPixColorModePage;
  color.dwThresholdKind = kVyrPixThresholdExplicit;
  VYRPIXBINARYPARAM binary;
  VYRPIXCOLORMODE mode;
  mode.dwSetting = kVyrPixModeGray;
  mode.pColor = &color;
  mode.pBinary = nullptr;
  auto detectColorMode = pix.Bind<PFN_DetectColorMode>("DetectColorMode");
  EXPECT_EQ(detectColorMode(&image, &mode), uint32_t{VYRPIX_E_NULL});
  mode.pBinary = &binary;
  binary.cbSize = 68;
  EXPECT_EQ(detectColorMode(&image, &mode), uint32_t{VYRPIX_E_RECORD_SIZE});
  binary.cbSize = sizeof binary;
  color.dwThresholdKind = 1;
  EXPECT_EQ(detectColorMode(&image, &mode), uint32_t{VYRPIX_E_PARAMETER});
  color.dwThresholdKind = kVyrPixThresholdExplicit;
  color.dwMode = 0;
  EXPECT_EQ(detectColorMode(&image, &mode), uint32_t{VYRPIX_E_MODE});
  color.dwMode = kVyrPixColorModePage;
  mode.dwSetting = 0x100;  // no candidate
  EXPECT_EQ(detectColorMode(&image, &mode), uint32_t{VYRPIX_E_PARAMETER});
  EXPECT_EQ(mode.dwResult, 0u);
}

TEST_F(VyrPixLibrary, IsColorImageKeepsItsHandleToItself) {
  auto isColor = pix.Bind<PFN_IsColorImage>("IsColorImage");
  GoodPage page;
  VYRPIXIMAGEINFO image = page.Record();
  VYRPIXCOLORORGRAY record;
  record.dwThresholdKind = kVyrPixThresholdExplicit;
  record.dwMode = kVyrPixColorOrGrayBand;
  EXPECT_EQ(isColor(&image, &record), uint32_t{VYRPIX_E_HANDLE});  // no init yet
  record.dwMode = kVyrPixColorOrGrayRelease;
  EXPECT_EQ(isColor(nullptr, &record), uint32_t{VYRPIX_E_HANDLE});
  record.dwMode = kVyrPixColorOrGrayInit;
  ASSERT_EQ(isColor(nullptr, &record), uint32_t{VYRPIX_OK});
  EXPECT_NE(record.ullHandle, 0u);
  EXPECT_EQ(record.dwStarted, 1u);
  EXPECT_EQ(isColor(nullptr, &record), uint32_t{VYRPIX_E_HANDLE});  // a second init would lose the first handle
  // A copy of the record at another address does not own the handle.
  VYRPIXCOLORORGRAY copy = record;
  copy.dwMode = kVyrPixColorOrGrayBand;
  EXPECT_EQ(isColor(&image, &copy), uint32_t{VYRPIX_E_HANDLE});
  record.dwMode = 2;
  EXPECT_EQ(isColor(&image, &record), uint32_t{VYRPIX_E_MODE});
  record.dwMode = kVyrPixColorOrGrayRelease;
  EXPECT_EQ(isColor(nullptr, &record), uint32_t{VYRPIX_OK});
  EXPECT_EQ(record.ullHandle, 0u);
}

// ------------------------------------------------------------ destinations

// A colour page in a buffer that ends where its record says, with a second
// page right behind it that must stay as it is.
TEST_F(VyrPixLibrary, InPlaceOperationsWriteOnlyTheLinesTheyAreGiven) {
  scansim::SheetImage sheet = ShowThroughPage(true);
  const size_t pageBytes = sheet.pixels.size();
  const size_t lineBytes = sheet.BytesPerLine();
  std::vector<uint8_t> buffer(pageBytes + pageBytes, 0);
  std::memcpy(buffer.data(), sheet.pixels.data(), pageBytes);
  std::fill(buffer.begin() + static_cast<long>(pageBytes), buffer.end(), uint8_t{210});  // lighter than its white
  VYRPIXIMAGEINFO image = RecordOf(sheet);
  image.lpData = buffer.data();
  image.lHeight = 30;
  image.ullDataSize = lineBytes * 30;
  const std::vector<uint8_t> behind(buffer.begin() + static_cast<long>(lineBytes * 30), buffer.end());

  VYRPIXERASEBACKPAGE erase;
  erase.dwLevel = 3;
  EXPECT_EQ(pix.Bind<PFN_EraseBackPage>("EraseBackPage")(&image, &image, &erase), 1u);
  VYRPIXREMOVESHADOW shadow;
  shadow.dwStartLine = 1;
  EXPECT_EQ(pix.Bind<PFN_RemoveShadow>("RemoveShadow")(&image, &shadow), uint32_t{VYRPIX_OK});
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + static_cast<long>(lineBytes * 30), buffer.end()), behind);
  EXPECT_EQ(buffer[lineBytes * 25 + 3 * (kShowThroughAt + 1)], scansim::kShowThroughPaper);  // the lines given changed
}

TEST_F(VyrPixLibrary, EraseBackPageFillsAnotherDestinationOfTheSameShape) {
  scansim::SheetImage sheet = ShowThroughPage(true);
  scansim::SheetImage copy = scansim::MakePlainSheet(sheet.width, sheet.height, true, 300, scansim::Gray(0));
  scansim::SheetImage narrow = scansim::MakePlainSheet(sheet.width - 1, sheet.height, true, 300, scansim::Gray(0));
  VYRPIXIMAGEINFO source = RecordOf(sheet);
  VYRPIXIMAGEINFO destination = RecordOf(copy);
  VYRPIXIMAGEINFO other = RecordOf(narrow);
  const std::vector<uint8_t> original = sheet.pixels;
  VYRPIXERASEBACKPAGE erase;
  erase.dwLevel = 3;
  auto eraseBackPage = pix.Bind<PFN_EraseBackPage>("EraseBackPage");
  EXPECT_EQ(eraseBackPage(&other, &source, &erase), 0u);
  EXPECT_EQ(lastError(), uint32_t{VYRPIX_E_GEOMETRY});
  EXPECT_EQ(narrow.pixels, std::vector<uint8_t>(narrow.pixels.size(), 0));
  ASSERT_EQ(eraseBackPage(&destination, &source, &erase), 1u);
  EXPECT_EQ(sheet.pixels, original);  // the source stays
  EXPECT_NE(copy.pixels, original);   // the show-through went
  VYRPIXIMAGEINFO inPlace = RecordOf(sheet);
  ASSERT_EQ(eraseBackPage(&inPlace, &inPlace, &erase), 1u);
  EXPECT_EQ(copy.pixels, sheet.pixels);
  erase.dwLevel = 16;
  EXPECT_EQ(eraseBackPage(&inPlace, &inPlace, &erase), 0u);
  EXPECT_EQ(lastError(), uint32_t{VYRPIX_E_PARAMETER});
}

// ------------------------------------------------------------ the last code

TEST_F(VyrPixLibrary, TheLastCodeBelongsToTheCallingThreadAndClearsOnSuccess) {
  GoodPage page;
  VYRPIXIMAGEINFO image = page.Record();
  auto detectResolution = pix.Bind<PFN_DetectResolution>("DetectResolution");
  VYRPIXRESOLUTION record;
  record.dwMode = 9;
  ASSERT_EQ(detectResolution(&image, &record), uint32_t{VYRPIX_E_MODE});
  uint32_t seenElsewhere = 1;
  std::thread other([&] { seenElsewhere = lastError(); });
  other.join();
  EXPECT_EQ(seenElsewhere, 0u);
  EXPECT_EQ(lastError(), uint32_t{VYRPIX_E_MODE});
  record.dwMode = kVyrPixResolutionDetect;
  ASSERT_EQ(detectResolution(&image, &record), uint32_t{VYRPIX_OK});
  EXPECT_EQ(lastError(), 0u);
}

// ------------------------------------------------------------ unloading

// The wrappers load and free the library for every page; a library that
// stayed mapped would pile up over a long batch.
TEST(VyrPixUnload, TenThousandLoadsAndFreesInAFreshProcessLeaveNothing) {
  vyrtest::TempFolder folder;
  const std::string result = folder.File("result.txt");
  vyrtest::RunProgram(vyrtest::HelperProgram("unload_probe"), {ShippedLibrary(), "IpGetLastError", "10000", result});
  EXPECT_EQ(vyrtest::ReadFile(result), "unloaded");
}

}  // namespace
