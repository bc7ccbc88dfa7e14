// Helpers of the Korrix filter tests: the sensor version of the process for
// one test, the simulator's sensor geometry for a kind and resolution, and
// 12-bit images built from raw lines.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "filterbase/FilterTestModel.h"
#include "filters/SensorLineRoutines.h"
#include "filters/VyrKorrixFilter.h"
#include "settings/VyrGammaTable.h"
#include "settings/VyrSensorDummyPixels.h"
#include "tools/scansim/RawLineEncoder.h"

namespace korrixtest {

// The sensor kind of the process while the object lives: kind 1 is sensor
// version 2, kind 2 version 3, kind 0 any other.
class SensorKindScope {
 public:
  explicit SensorKindScope(uint32_t kind) : m_previous(vyr::ExchangeSensorVersion(kind == 1 ? 2 : kind == 2 ? 3 : 0)) {}
  ~SensorKindScope() { vyr::ExchangeSensorVersion(m_previous); }
  SensorKindScope(const SensorKindScope&) = delete;
  SensorKindScope& operator=(const SensorKindScope&) = delete;

 private:
  uint32_t m_previous;
};

inline scansim::SensorGeometry Geometry(uint32_t kind, uint32_t xResolution) {
  const VYRDUMMYPIXELS dummy = VyrLookupDummyPixels(kind, xResolution);
  scansim::SensorGeometry sensor;
  sensor.kind = kind;
  sensor.xResolution = xResolution;
  sensor.left = dummy.left;
  sensor.middle = dummy.middle;
  sensor.right = dummy.right;
  return sensor;
}

inline std::vector<uint16_t> RandomLine(uint32_t samples, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint16_t> line(samples);
  for (uint16_t& v : line) v = static_cast<uint16_t>(random() & 0x0FFF);
  return line;
}

// A 12-bit gray image of `samples` per line whose lines are the raw lines.
inline void Make12BitImage(CVyrImageRasterAndInformation& image, uint32_t samples,
                           const std::vector<std::vector<uint8_t>>& lines, uint32_t xResolution) {
  ASSERT_TRUE(image.CreateImage(static_cast<int32_t>(samples), static_cast<int32_t>(lines.size()), 12));
  image.SetXResolution(static_cast<int32_t>(xResolution));
  image.SetYResolution(static_cast<int32_t>(xResolution));
  ASSERT_EQ(image.GetSync(), sensorline::PackedBytes(samples));
  for (size_t i = 0; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i].size(), image.GetSync());
    std::memcpy(image.GetPtr() + i * image.GetSync(), lines[i].data(), lines[i].size());
  }
}

// The paper's findings of a page, in MUD.
inline void SetPaper(CVyrImageRasterAndInformation& page, int32_t length, int32_t top = 0, int32_t bottom = 0) {
  PAPERSIZERESULT paper;
  paper.Length = length;
  page.SetPaperSizeResult(&paper);
  MARGINRESULT margin;
  margin.TopMargin = top;
  margin.BottomMargin = bottom;
  page.SetMarginResult(&margin);
}

// Sample i of line `line` of a 16-bit image.
inline uint16_t Sample16(CVyrImageRasterAndInformation& image, uint32_t line, uint32_t i) {
  uint16_t value = 0;
  std::memcpy(&value, image.GetPtr() + uint64_t{line} * image.GetSync() + 2ull * i, sizeof(value));
  return value;
}

}  // namespace korrixtest
