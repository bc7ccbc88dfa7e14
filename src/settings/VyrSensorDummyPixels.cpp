/*
 * Maps a sensor version to a type, finds the row for that type and resolution, and takes its total
 * off a line width.
 */
#include "settings/VyrSensorDummyPixels.h"

namespace {

struct DummyPixelRow {
  uint32_t sensorType;
  uint32_t resolution;
  VYRDUMMYPIXELS pixels;
};

constexpr DummyPixelRow kDummyPixelRows[] = {
    {0, 300, {11, 234, 11}}, {0, 600, {22, 468, 22}}, {1, 300, {24, 0, 16}},
    {1, 600, {48, 0, 32}},   {2, 300, {0, 0, 40}},    {2, 600, {0, 0, 80}},
};

}  // namespace

uint32_t VyrSensorTypeOfVersion(uint32_t sensorVersion) {
  switch (sensorVersion) {
    case 2:
      return 1;
    case 3:
      return 2;
    default:
      return 0;
  }
}

VYRDUMMYPIXELS VyrLookupDummyPixels(uint32_t sensorType, uint32_t resolution) {
  for (const DummyPixelRow& row : kDummyPixelRows) {
    if (row.sensorType == sensorType && row.resolution == resolution) return row.pixels;
  }
  // Resolutions must match a row exactly, so at 400 the width stays unreduced.
  return {0, 0, 0};
}

uint32_t VyrWidthLessDummyPixels(uint32_t width, uint32_t sensorVersion, uint32_t resolution) {
  const uint32_t dummy = VyrLookupDummyPixels(VyrSensorTypeOfVersion(sensorVersion), resolution).Total();
  // Version 2 at 300 gives 24 + 0 + 16 = 40: 1000 becomes 960.
  return width > dummy ? width - dummy : 0;
}
