// The sensor's colours to sRGB, as the host double expects them: a plain
// loop, nine multiply-adds a pixel (see the header).
#include "tools/vyrhost/SensorColours.h"

#include <algorithm>

namespace vyrhost {

namespace {

constexpr int32_t kFirstGeneration[3][3] = {{1101, 0, -79}, {113, 1092, -182}, {259, -372, 1136}};
constexpr int32_t kSecondGeneration[3][3] = {{1097, 101, -175}, {121, 1272, -370}, {296, -559, 1286}};
constexpr uint8_t kSecondGenerationVersion = 3;

}  // namespace

void ToSRGBOfSensor(std::vector<uint8_t>& pixels, uint32_t width, uint32_t bytesPerLine, uint8_t sensorVersion) {
  const auto& matrix = sensorVersion == kSecondGenerationVersion ? kSecondGeneration : kFirstGeneration;
  if (bytesPerLine == 0) return;
  for (size_t line = 0; line + uint64_t{width} * 3 <= pixels.size(); line += bytesPerLine) {
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t* pixel = &pixels[line + 3 * size_t{x}];
      const int32_t in[3] = {pixel[0], pixel[1], pixel[2]};
      for (int row = 0; row < 3; ++row) {
        const int32_t sum = matrix[row][0] * in[0] + matrix[row][1] * in[1] + matrix[row][2] * in[2] + 512;
        pixel[row] = static_cast<uint8_t>(std::clamp(sum >> 10, 0, 255));
      }
    }
  }
}

}  // namespace vyrhost
