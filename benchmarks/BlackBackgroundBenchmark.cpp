// The black-background page step on an A4 colour page at 600 dpi (4960 x
// 7016 pixels, 104 MB) whose paper lies turned by 1.5 degrees a little
// inside the image, against a memset of the whole page in the same run
// (aim: the step within 2 times of it). The step clears only what lies
// outside the paper's corners, so its cost follows the backing's share of
// the page plus constant work a line.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "OneWindowModel.h"
#include "filters/VyrEditPageFilter.h"

namespace {

constexpr int32_t kWidth = 4960;
constexpr int32_t kHeight = 7016;
constexpr int32_t kResolution = 600;
constexpr uint32_t kMud = 1200;
constexpr int32_t kUnitsPerPixel = kMud / kResolution;
constexpr double kDegrees = 1.5;
constexpr int32_t kInset = 120;  // pixels between the image's edge and the paper's corners

benchsupport::OneWindowModel& TheModel() {
  static benchsupport::OneWindowModel model("blackbackground", kMud);
  return model;
}

// The corners of the paper turned about the page's centre, in the host's
// unit.
DETECTSLANTRESULT TurnedCorners() {
  const double angle = kDegrees * std::numbers::pi / 180.0;
  const double cx = kWidth / 2.0;
  const double cy = kHeight / 2.0;
  // Half the paper, so that its turned corners stay inside the image.
  const double halfWidth = kWidth / 2.0 - kInset - kHeight / 2.0 * std::sin(angle);
  const double halfHeight = kHeight / 2.0 - kInset - kWidth / 2.0 * std::sin(angle);
  const auto corner = [&](double dx, double dy) {
    const double x = cx + dx * std::cos(angle) - dy * std::sin(angle);
    const double y = cy + dx * std::sin(angle) + dy * std::cos(angle);
    return VYRPOINT{static_cast<int32_t>(std::lround(x * kUnitsPerPixel)),
                    static_cast<int32_t>(std::lround(y * kUnitsPerPixel))};
  };
  DETECTSLANTRESULT slant;
  slant.UpperLeft = corner(-halfWidth, -halfHeight);
  slant.UpperRight = corner(halfWidth, -halfHeight);
  slant.LowerLeft = corner(-halfWidth, halfHeight);
  slant.LowerRight = corner(halfWidth, halfHeight);
  return slant;
}

void LoadPage(CVyrImageRasterAndInformation& image) {
  image.CreateImage(kWidth, kHeight, 24);
  image.SetXResolution(kResolution);
  image.SetYResolution(kResolution);
  std::memset(image.GetPtr(), 0xD8, image.GetSize());
  ADDITIONALIMAGEINFORMATION info;
  image.SetAdditionalImageInformation(&info);
  const DETECTSLANTRESULT slant = TurnedCorners();
  image.SetDetectSlantResult(&slant);
}

void BM_MemsetOfThePage(benchmark::State& state) {
  CVyrImageRasterAndInformation page;
  LoadPage(page);
  for (auto _ : state) {
    std::memset(page.GetPtr(), 0, page.GetSize());
    benchmark::DoNotOptimize(page.GetPtr());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * page.GetSize());
}
BENCHMARK(BM_MemsetOfThePage)->Unit(benchmark::kMillisecond);

void BM_ChangeBackgroundColorToBlack(benchmark::State& state) {
  CVyrEditPageFilter filter(TheModel().Get());
  CVyrImageRasterAndInformation page;
  LoadPage(page);
  for (auto _ : state) {
    // The step marks the page done; each run starts from a page not yet
    // framed (the cleared bytes stay cleared, which changes no work).
    page.SetProcessFlag(ProcessList_ChangeBackgroundColorToBlack, VYR_PROCESS_NOTYET);
    if (!filter.ChangeBackgroundColorToBlack(page, COMPLETE_IMAGE, 0)) {
      state.SkipWithError("the step failed");
      return;
    }
    benchmark::DoNotOptimize(page.GetPtr());
    benchmark::ClobberMemory();
  }
  // The backing went black and the paper stayed: the work measured was done.
  const uint8_t* centre = page.GetPtr() + uint64_t{kHeight / 2} * page.GetSync() + uint64_t{kWidth / 2} * 3;
  if (page.GetPtr()[0] != 0 || *centre != 0xD8) state.SkipWithError("the page was not framed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * page.GetSize());
}
BENCHMARK(BM_ChangeBackgroundColorToBlack)->Unit(benchmark::kMillisecond);

}  // namespace
