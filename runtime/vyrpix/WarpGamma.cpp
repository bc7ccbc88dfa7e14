// The warp gamma of a side: the level of every column of the side's
// reference image, taken with no sheet in the scanner, so it shows what the
// sensor sees of the backing column by column (the light falls off towards
// the ends of the sensor).
//
// Method: per column, the median (default) or the mean of the brightness
// over the reference's lines. Cost: one pass over the reference, one
// column of scratch memory per column for the median.
#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

#include "runtime/vyrpix/CorrectionOperations.h"
#include "runtime/vyrpix/PixOperations.h"
#include "runtime/vyrpix/WarpHandles.h"
#include "runtime/vyrpix/WarpRaster.h"

namespace vyrpix {

namespace {

constexpr uint64_t kWarpGammaHandleBase = 0x5747;  // "WG"

uint8_t ColumnLevel(const WarpRaster& reference, uint32_t x, uint32_t statistic, std::vector<uint8_t>& column) {
  for (uint32_t y = 0; y < reference.height; ++y) column[y] = static_cast<uint8_t>(reference.Level(x, y));
  if (statistic == kVyrPixWarpLevelMean) {
    const uint64_t sum = std::accumulate(column.begin(), column.end(), uint64_t{0});
    return static_cast<uint8_t>((sum + reference.height / 2) / reference.height);
  }
  const auto middle = column.begin() + column.size() / 2;
  std::nth_element(column.begin(), middle, column.end());
  return *middle;
}

}  // namespace

vyrrt::HandleTable<WarpGamma>& WarpGammas() {
  static vyrrt::HandleTable<WarpGamma> gammas(kWarpGammaHandleBase);
  return gammas;
}

size_t LiveWarpGammas() { return WarpGammas().Count(); }

uint32_t InitializeWarpGammaOperation(VYRPIXWARPGAMMA* record) {
  if (const uint32_t code = CodeOf(vyrrt::CheckRecord(record)); code != VYRPIX_OK) return code;
  *record = VYRPIXWARPGAMMA{};
  record->dwStatistic = kVyrPixWarpLevelMedian;
  return VYRPIX_OK;
}

uint32_t CreateWarpGammaOperation(const VYRPIXIMAGEINFO* reference, VYRPIXWARPGAMMA* record, uint64_t& gamma) {
  if (const uint32_t code = CodeOf(vyrrt::CheckRecord(record)); code != VYRPIX_OK) return code;
  if (record->dwStatistic != kVyrPixWarpLevelMedian && record->dwStatistic != kVyrPixWarpLevelMean)
    return VYRPIX_E_PARAMETER;
  WarpRaster raster;
  if (const uint32_t code = ReadWarpRaster(reference, raster); code != VYRPIX_OK) return code;

  auto made = std::make_shared<WarpGamma>();
  made->levels.resize(raster.width);
  std::vector<uint8_t> column(raster.height);
  for (uint32_t x = 0; x < raster.width; ++x) made->levels[x] = ColumnLevel(raster, x, record->dwStatistic, column);
  const uint64_t sum = std::accumulate(made->levels.begin(), made->levels.end(), uint64_t{0});
  const auto mean = static_cast<uint32_t>(sum / raster.width);
  gamma = WarpGammas().Add(std::move(made));
  record->dwColumns = raster.width;
  record->dwMeanLevel = mean;
  return VYRPIX_OK;
}

uint32_t ReleaseWarpGammaOperation(uint64_t gamma) {
  return WarpGammas().Remove(gamma) ? VYRPIX_OK : VYRPIX_E_HANDLE;
}

}  // namespace vyrpix
