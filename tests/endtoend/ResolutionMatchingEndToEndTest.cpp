// Two windows a side over the same area of the sheet, at 300 and 200 dpi,
// through the product as a driver asks them. The scanner reads one image a
// side at 300 dpi; the product cuts both windows out of it and brings the
// second to its own resolution: by box reduction, or, when the host asks
// the moire kept down at 300 dpi (bit 7 of the option control page), by
// the moire-reducing conversion. The first window's pages must be the
// sheet exactly; the second's must be 200 dpi pages of the window's size:
// the box reduction's pixels exactly, the moire-reduced ones within the
// levels of the sheet around each pixel. A child run with the product's
// log tells which conversion ran and that the page's location on the
// sheet lost what the whole pixels cut off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "endtoend/BoxReduction.h"
#include "endtoend/EndToEndSupport.h"
#include "endtoend/PageComparison.h"
#include "platform/Platform.h"
#include "tools/vyrhost/BatchSheets.h"
#include "tools/vyrhost/HostBatch.h"
#include "tools/vyrhost/ScannerToneCurve.h"
#include "tools/vyrhost/SensorColours.h"
#include "tools/vyrhost/SheetFiles.h"

namespace platform = vyr::platform;

namespace {

using vyrhost::BatchSpec;
using vyrhost::DeliveredPage;

constexpr uint32_t kRead = 300;
constexpr uint32_t kSecond = 200;

struct WindowsCase {
  const char* name;
  bool duplex;
  uint32_t bitsPerPixel;
  bool reduceMoire;
  bool part = false;  // the second window a part of the sheet, away from its corner
};

BatchSpec SpecOf(const WindowsCase& c) {
  BatchSpec spec;
  spec.sheets = 2;  // the text sheet (sharp strokes) and the photo sheet
  spec.duplex = c.duplex;
  spec.bitsPerPixel = c.bitsPerPixel;
  spec.resolution = kRead;
  spec.widthMm = 210;
  spec.heightMm = 60;
  spec.secondWindowResolution = kSecond;
  spec.reduceMoireAt300 = c.reduceMoire;
  // The moire-reduced pages are judged at the levels as read (filter mode
  // 3, no tone curve): the curve's steep toe would turn the conversion's
  // one level into two.
  if (c.reduceMoire) spec.filterMode = 3;
  if (c.part) {
    spec.secondWindowLeftMm = 20;
    spec.secondWindowTopMm = 10;
    spec.secondWindowWidthMm = 100;
    spec.secondWindowHeightMm = 30;
  }
  return spec;
}

// The second window's page as the box reduction makes it: the product
// brings the scanner's whole line to the window's resolution and then cuts
// the window out, so the blocks across follow the line's ratio, not the
// window's. The line is the scanner's widest window (the simulator's
// 21440 units, 5360 pixels at 300 dpi) less the sensor's offsets: 5104
// pixels, the sheet at its start, then the backing. The page then goes
// through the scanner's tone curve and colour through the sensor's matrix,
// which the product applies after both.
constexpr uint32_t kBandLineWidth = 5104;
DeliveredPage BoxReducedLine(const BatchSpec& spec, uint32_t sheet, uint32_t side) {
  const DeliveredPage read = vyrhost::ScannerReadPage(spec, sheet, side);
  const uint32_t samples = read.bitsPerPixel / 8;
  DeliveredPage line = read;
  line.width = kBandLineWidth;
  line.bytesPerLine = kBandLineWidth * samples;
  line.data.assign(uint64_t{line.bytesPerLine} * line.height, vyrhost::kBackingLevel);
  for (uint32_t y = 0; y < read.height; ++y)
    std::copy_n(read.data.begin() + uint64_t{y} * read.bytesPerLine, uint64_t{read.width} * samples,
                line.data.begin() + uint64_t{y} * line.bytesPerLine);
  DeliveredPage reduced =
      endtoend::BoxReduced(line, line.width * kSecond / kRead, line.height * kSecond / kRead, kSecond);
  // The scanner's tone curve of the page's kind, which the product applies
  // to the converted page before the sensor's matrix.
  if (spec.filterMode == 0) {
    const vyrhost::ToneKind kind = reduced.bitsPerPixel == 24 ? vyrhost::ToneKind::kColour : vyrhost::ToneKind::kGray;
    vyrhost::MapThroughTone(reduced.data, vyrhost::ScannerToneCurve(kind, spec.brightness));
  }
  if (reduced.bitsPerPixel == 24)
    vyrhost::ToSRGBOfSensor(reduced.data, reduced.width, reduced.bytesPerLine, vyrhost::kSimulatorSensorVersion);
  return reduced;
}

// The part of a page from pixel `left` of line `top`, `width` x `height`.
DeliveredPage PartOf(const DeliveredPage& page, uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
  const uint32_t samples = page.bitsPerPixel / 8;
  DeliveredPage part = page;
  part.width = width;
  part.height = height;
  part.bytesPerLine = width * samples;
  part.data.resize(uint64_t{part.bytesPerLine} * height);
  for (uint32_t y = 0; y < height; ++y)
    std::copy_n(page.data.begin() + uint64_t{top + y} * page.bytesPerLine + uint64_t{left} * samples,
                part.bytesPerLine, part.data.begin() + uint64_t{y} * part.bytesPerLine);
  return part;
}

// How far a page's samples lie outside the levels of the reference around
// them (the reference's pixel at the page's pixel moved by `left`, `top`,
// and its neighbours `reach` pixels away).
int LargestStrayFrom(const DeliveredPage& reference, uint32_t left, uint32_t top, const DeliveredPage& page,
                     int reach) {
  const uint32_t samples = page.bitsPerPixel / 8;
  int largest = 0;
  for (uint32_t y = 0; y < page.height; ++y) {
    for (uint32_t x = 0; x < page.width; ++x) {
      for (uint32_t s = 0; s < samples; ++s) {
        int low = 255, high = 0;
        for (int dy = -reach; dy <= reach; ++dy) {
          for (int dx = -reach; dx <= reach; ++dx) {
            const int ry = std::clamp(static_cast<int>(top + y) + dy, 0, static_cast<int>(reference.height) - 1);
            const int rx = std::clamp(static_cast<int>(left + x) + dx, 0, static_cast<int>(reference.width) - 1);
            const int level = reference.data[uint64_t(ry) * reference.bytesPerLine + uint64_t(rx) * samples + s];
            low = std::min(low, level), high = std::max(high, level);
          }
        }
        const int level = page.data[uint64_t{y} * page.bytesPerLine + uint64_t{x} * samples + s];
        largest = std::max({largest, low - level, level - high});
      }
    }
  }
  return largest;
}

// What is wrong with a delivered page ("" when nothing is).
std::string JudgeWindowPage(const BatchSpec& spec, bool reduceMoire, const vyrhost::ScannedPage& scanned) {
  const DeliveredPage& page = scanned.page;
  if (scanned.window == 0) return endtoend::FirstDifference(vyrhost::ExpectedPage(spec, scanned.sheet, scanned.side), page);
  if (page.xResolution != kSecond || page.yResolution != kSecond)
    return "arrives at " + std::to_string(page.xResolution) + " x " + std::to_string(page.yResolution) + " dpi";
  const BatchSpec second = vyrhost::WindowSpec(spec, 1);
  const uint32_t width = vyrhost::WindowPixels(second.widthMm, kSecond);
  const uint32_t height = vyrhost::WindowPixels(second.heightMm, kSecond);
  if (page.width != width || page.height != height)
    return std::to_string(page.width) + " x " + std::to_string(page.height) + " pixels, not the window's " +
           std::to_string(width) + " x " + std::to_string(height);
  // Where the window lies in the converted line, in its own pixels.
  const uint32_t left = vyrhost::WindowPixels(second.windowLeftMm, kSecond);
  const uint32_t top = vyrhost::WindowPixels(second.windowTopMm, kSecond);
  const DeliveredPage reduced = BoxReducedLine(spec, scanned.sheet, scanned.side);
  const DeliveredPage boxWindow = PartOf(reduced, left, top, width, height);
  if (!reduceMoire) return endtoend::FirstDifference(boxWindow, page);
  // The moire-reducing conversion weighs a neighbourhood of its own (the
  // backing beyond the window's last column too): within a level of the
  // box means around each pixel.
  constexpr int kMoireWithin = 1;
  if (endtoend::FirstDifference(boxWindow, page).empty()) return "the box reduction's page";
  const int stray = LargestStrayFrom(reduced, left, top, page, 1);
  return stray <= kMoireWithin ? "" : "a level " + std::to_string(stray) + " off the sheet around it";
}

struct ResolutionBatches : endtoend::ProductFixture, ::testing::WithParamInterface<WindowsCase> {};

TEST_P(ResolutionBatches, TheSecondWindowArrivesAtItsResolutionAndTheFirstAsTheSheet) {
  const WindowsCase& c = GetParam();
  const BatchSpec spec = SpecOf(c);
  scansim::ScannerSimulator scanner;
  vyrhost::HostBatch batch(host, scanner);
  ASSERT_EQ(batch.Prepare(spec), "");
  ASSERT_EQ(batch.Feed(spec), "");
  std::vector<std::string> faults;
  std::vector<std::string> order;
  const vyrhost::BatchOutcome outcome = batch.Run(spec, [&](const vyrhost::ScannedPage& scanned) {
    const std::string where = "sheet " + std::to_string(scanned.sheet) + " side " + std::to_string(scanned.side) +
                              " window " + std::to_string(scanned.window);
    order.push_back(where);
    const std::string fault = JudgeWindowPage(spec, c.reduceMoire, scanned);
    if (!fault.empty()) faults.push_back(where + ": " + fault);
  });
  EXPECT_EQ(outcome.failure, "");
  EXPECT_TRUE(outcome.ended);
  // Per sheet, each side's two windows in turn.
  std::vector<std::string> expectedOrder;
  for (uint32_t sheet = 1; sheet <= spec.sheets; ++sheet)
    for (uint32_t side = 0; side < (spec.duplex ? 2u : 1u); ++side)
      for (uint32_t window = 0; window < 2; ++window)
        expectedOrder.push_back("sheet " + std::to_string(sheet) + " side " + std::to_string(side) + " window " +
                                std::to_string(window));
  EXPECT_EQ(order, expectedOrder);
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

const WindowsCase kWindowsCases[] = {
    {"DuplexGrayBoxReduced", true, 8, false},
    {"SimplexColourBoxReduced", false, 24, false},
    {"DuplexGrayMoireReduced", true, 8, true},
    {"SimplexColourMoireReduced", false, 24, true},
    // 100 x 30 mm from 20 mm across and 10 mm down: cut from the converted
    // line at 157, 78 (the corner's 945 and 472 units at 200 dpi).
    {"DuplexGrayBoxReducedPart", true, 8, false, true},
    {"SimplexColourMoireReducedPart", false, 24, true, true},
};

INSTANTIATE_TEST_SUITE_P(EndToEnd, ResolutionBatches, ::testing::ValuesIn(kWindowsCases),
                         [](const ::testing::TestParamInfo<WindowsCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the conversion's log lines

// The product's log file of this test program: the log folder the test
// environment named, the product's module title.
std::string ProductLogFile(const vyrhost::Host& host) {
  platform::RegKey key = nullptr;
  char folder[platform::kMaxPath * 4] = {};
  if (platform::RegOpenKey(platform::HiveCurrentUser(), "Software\\Quorvel\\VyrJournal", &key, platform::kKeyRead) ==
      platform::kErrorSuccess) {
    uint32_t size = sizeof(folder) - 1, type = 0;
    platform::RegQueryValue(key, "LogFolder", &type, folder, &size);
    platform::RegCloseKey(key);
  }
  return folder[0] == '\0' ? "" : platform::JoinPath(folder, host.ModuleTitle() + ".log");
}

// The record texts (after the level) of a log file.
std::vector<std::string> LogTexts(const std::string& path) {
  std::vector<std::string> texts;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const size_t level = line.find("] L");
    if (level == std::string::npos || level + 5 > line.size()) continue;
    std::string text = line.substr(level + 5);
    while (!text.empty() && text.back() == '\r') text.pop_back();
    texts.push_back(text);
  }
  return texts;
}

bool Has(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}
bool HasStart(const std::vector<std::string>& texts, const std::string& start) {
  return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(start, 0) == 0; });
}

struct LogCase {
  const char* name;
  bool reduceMoire;
  std::vector<const char*> lines;  // must be there
  const char* absent;              // the other conversion's start
};

struct ResolutionLog : endtoend::ProductFixture, ::testing::WithParamInterface<LogCase> {};

// A gray simplex batch in a child run of the host program, its log every
// level, on this program's settings store (so into its log folder).
TEST_P(ResolutionLog, TheConversionAndTheTrimmedLocationAreLogged) {
  const LogCase& c = GetParam();
  const std::string log = ProductLogFile(host);
  ASSERT_NE(log, "");
  platform::RemoveFile(log);
#ifdef _WIN32
  const std::string store = "HKCU";
#else
  const std::string store = platform::GetEnvironment("VYRVS_REGISTRY_DIR");
#endif
  std::vector<std::string> words = {"scan", "--registry", store, "gray", "size=210x60", "second-window=200", "log"};
  if (c.reduceMoire) words.push_back("moire300");
  const endtoend::ProgramRun run = endtoend::RunHostProgram(words);
  vyrhost::SetProductLog(false);
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("page 1 front 1653x472 8-bit"), std::string::npos) << run.out;
  const std::vector<std::string> texts = LogTexts(log);
  for (const char* line : c.lines) EXPECT_TRUE(Has(texts, line)) << line;
  EXPECT_FALSE(HasStart(texts, c.absent)) << c.absent;
}

// The band's line is 5104 pixels at 300 dpi (the scanner's widest window
// less the sensor's offsets); at 200 dpi 3402 pixels and 472 lines, whose
// location the conversion trims to what they cover (20412 x 2832 units of
// 1/1200 inch); the window cut from it, 1653 pixels, covers 9918 units.
const LogCase kLogCases[] = {
    {"BoxReduction",
     false,
     {"CVyrKorrixFilter::XYResolutionsMatching Start", "CVyrFilter::NormalResolutionReduction Start",
      "CVyrFilter::NormalResolutionReduction :FrontsrcImage width=5104,length=708",
      "CVyrFilter::NormalResolutionReduction :FrontdstImage width=3402,length=473",
      "CVyrImageRasterAndInformation::ChangeImageLocation_CutOut w = 3402, h = 472, ulx = 0, uly = 0, lrx = 20412, "
      "lry = 2832, deg = 0",
      "CVyrFilter::NormalResolutionReduction End",
      "CVyrImageRasterAndInformation::ChangeImageLocation_CutOut w = 1653, h = 472, ulx = 0, uly = 0, lrx = 9918, "
      "lry = 2832, deg = 0",
      "CVyrKorrixFilter::XYResolutionsMatching End"},
     "CVyrFilter::ResolutionConvertForReduceMoire"},
    {"MoireReduction",
     true,
     {"CVyrKorrixFilter::XYResolutionsMatching Start", "CVyrFilter::ResolutionConvertForReduceMoire Start",
      "CVyrFilter::ResolutionConvertForReduceMoire dstWidth = 3402, dwLength = 472, xres = 200, yres = 200, srcWidth "
      "= 5104, srcLength = 708",
      "CVyrImageRasterAndInformation::ChangeImageLocation_CutOut w = 5104, h = 708, ulx = 0, uly = 0, lrx = 20412, "
      "lry = 2832, deg = 0",
      "CVyrFilter::ResolutionConvertForReduceMoire End",
      "CVyrImageRasterAndInformation::ChangeImageLocation_CutOut w = 1653, h = 472, ulx = 0, uly = 0, lrx = 9918, "
      "lry = 2832, deg = 0",
      "CVyrKorrixFilter::XYResolutionsMatching End"},
     "CVyrFilter::NormalResolutionReduction"},
};

INSTANTIATE_TEST_SUITE_P(EndToEnd, ResolutionLog, ::testing::ValuesIn(kLogCases),
                         [](const ::testing::TestParamInfo<LogCase>& info) { return std::string(info.param.name); });

}  // namespace
