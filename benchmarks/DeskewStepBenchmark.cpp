// The deskew-and-auto-size step on a gray A4 300 dpi sheet (2480 x 3508
// pixels of paper in a 2600 x 3640 image) fed at 1.5 degrees: the corners'
// trim, the turn through the image-processing library, the paper's size and
// the rewritten results, against, natively in the same run, leptonica's
// area-mapping turn of the same image alone (pixRotateAMGray), which the
// whole step should stay within 1.5 times of. Each run gets a fresh copy of
// the page outside the timed part, since the step replaces it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "PrivateRegistry.h"
#include "filters/VyrKorrixFilter.h"
#include "settings/VyrSetting.h"
#include "tools/scansim/SlantSheets.h"

#ifdef VYR_BENCH_HAVE_LEPTONICA
#include <leptonica/allheaders.h>
#endif

namespace {

constexpr double kDegrees = 1.5;
constexpr uint32_t kMud = 1200;
constexpr int32_t kUnitsPerPixel = kMud / 300;

const scansim::SlantedSheet& Sheet() {
  static const scansim::SlantedSheet sheet = [] {
    scansim::SlantedSheetSpec spec;
    spec.imageWidth = 2600;
    spec.imageHeight = 3640;
    spec.paperWidth = 2480;
    spec.paperLength = 3508;
    spec.centreX = 1300;
    spec.centreY = 1820;
    spec.degrees = kDegrees;
    return scansim::MakeSlantedSheet(spec);
  }();
  return sheet;
}

VYRPOINT Units(const scansim::SheetPoint& p) {
  return VYRPOINT{static_cast<int32_t>(std::lround(p.x * kUnitsPerPixel)),
                  static_cast<int32_t>(std::lround(p.y * kUnitsPerPixel))};
}

// A settings model whose front window asks deskew and auto size, on a
// registry of its own.
class Model {
 public:
  Model() {
    m_registry.Open("deskew");
    benchsupport::SwitchLogOff();
    m_setting = std::make_unique<CVyrSetting>();
    std::vector<uint8_t> modeSelect(12, 0);
    modeSelect[8] = kMud >> 8;
    modeSelect[9] = kMud & 0xFF;
    m_setting->m_ModeSelect.Copy(modeSelect.data(), static_cast<uint32_t>(modeSelect.size()));
    for (uint32_t side : {0u, 1u}) m_setting->SetWindowCountAndCreateSettingClasses(side, 1, 0);
    m_setting->FilterSettingsAt(CVyrSetting::DRIVER, 0, 0)->Record()->nDeskew = 1;
    std::vector<uint8_t> page(CVyrDefineScanModeData::kScannerPageLength, 0);
    page[4] = static_cast<uint8_t>(CVyrDefineScanModeData::kPageReadControl);
    CVyrDefineScanModeData* readControl = m_setting->ReadControlAt(CVyrSetting::DRIVER, 0, 0);
    readControl->Copy(page.data(), static_cast<uint32_t>(page.size()));
    readControl->SetValue(CVyrDefineScanModeData::AutoSize, 1);
  }
  CVyrSetting* Get() { return m_setting.get(); }

 private:
  benchsupport::PrivateRegistry m_registry;
  std::unique_ptr<CVyrSetting> m_setting;
};

void LoadPage(CVyrImageRasterAndInformation& image) {
  const scansim::SlantedSheet& sheet = Sheet();
  image.CreateImage(static_cast<int32_t>(sheet.image.width), static_cast<int32_t>(sheet.image.height), 8);
  image.SetXResolution(300);
  image.SetYResolution(300);
  for (uint32_t y = 0; y < sheet.image.height; ++y) {
    std::memcpy(image.GetPtr() + uint64_t{y} * image.GetSync(), sheet.image.Line(y), sheet.image.BytesPerLine());
  }
  ADDITIONALIMAGEINFORMATION info;
  image.SetAdditionalImageInformation(&info);
  DETECTSLANTRESULT slant;
  slant.UpperLeft = Units(sheet.leftTop);
  slant.UpperRight = Units(sheet.rightTop);
  slant.LowerLeft = Units(sheet.leftBottom);
  slant.LowerRight = Units(sheet.rightBottom);
  slant.SlantVector = {slant.UpperRight.x - slant.UpperLeft.x, slant.UpperRight.y - slant.UpperLeft.y};
  image.SetDetectSlantResult(&slant);
  AUTOSIZERESULT autoSize;
  image.SetAutoSizeResult(&autoSize);
}

void BM_DeskewAndAutoSizeCutGray(benchmark::State& state) {
  Model model;
  CVyrKorrixFilter filter(model.Get());
  filter.SetWindowCount(1, 0);
  CVyrImageRasterAndInformation master;
  LoadPage(master);
  for (auto _ : state) {
    state.PauseTiming();
    auto image = std::make_unique<CVyrImageRasterAndInformation>();
    image->Duplicate(master);
    state.ResumeTiming();
    if (!filter.DeskewAndAutoSizeCut(*image, 3, CVyrFilter::kScannerSource, CVyrFilter::kDriverSource, 0) ||
        image->GetProcessFlag(ProcessList_DeskewAndAutoSizeCut) != VYR_PROCESS_DONE) {
      state.SkipWithError("DeskewAndAutoSizeCut failed");
      break;
    }
    benchmark::DoNotOptimize(image->GetPtr());
    state.PauseTiming();
    image.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DeskewAndAutoSizeCutGray)->Unit(benchmark::kMillisecond);

#ifdef VYR_BENCH_HAVE_LEPTONICA
void BM_PixRotateAMGraySameSheet(benchmark::State& state) {
  const scansim::SheetImage& image = Sheet().image;
  PIX* pix = pixCreate(static_cast<l_int32>(image.width), static_cast<l_int32>(image.height), 8);
  for (uint32_t y = 0; y < image.height; ++y) {
    for (uint32_t x = 0; x < image.width; ++x) {
      pixSetPixel(pix, static_cast<l_int32>(x), static_cast<l_int32>(y), image.Line(y)[x]);
    }
  }
  for (auto _ : state) {
    PIX* turned = pixRotateAMGray(pix, static_cast<l_float32>(-kDegrees * std::numbers::pi / 180), 0);
    benchmark::DoNotOptimize(turned);
    pixDestroy(&turned);
  }
  pixDestroy(&pix);
}
BENCHMARK(BM_PixRotateAMGraySameSheet)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
