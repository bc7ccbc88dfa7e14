// The sRGB matrices. Method: per pixel three rows of three multiply-adds,
// a rounding shift and a clamp, written back in place; no buffer. Cost: 9
// multiplications a pixel, one pass.
#include "filterbase/steps/SRGBConversion.h"

#include <algorithm>

#include "foundation/log/LogFile.h"

const SRGBMatrix kSRGBMatrixSensor2 = {{1101, 0, -79}, {113, 1092, -182}, {259, -372, 1136}};
const SRGBMatrix kSRGBMatrixSensor3 = {{1097, 101, -175}, {121, 1272, -370}, {296, -559, 1286}};

namespace {

constexpr uint32_t kLastPictureFlag = 1;
constexpr uint32_t kLastFeedingType = 2;  // feeder 0, flatbed 1, business card 2

uint8_t Row(const int32_t* row, int32_t r, int32_t g, int32_t b) {
  const int32_t sum = row[0] * r + row[1] * g + row[2] * b + 512;
  return static_cast<uint8_t>(std::clamp(sum >> 10, 0, 255));
}

bool ConvertWithBuiltIn(const char* name, const SRGBMatrix& matrix, uint32_t picture, uint32_t feedingType,
                        uint8_t* data, uint32_t width, uint32_t bytesPerLine, uint32_t lines) {
  if (picture > kLastPictureFlag || feedingType > kLastFeedingType) {
    LogError("%s, invalid parameter (dwPicture=%d, feedingType=%d)", name, static_cast<int32_t>(picture),
             static_cast<int32_t>(feedingType));
    return false;
  }
  return SRGBConversionUseMatrix(data, width, bytesPerLine, lines, &matrix[0][0]);
}

}  // namespace

bool SRGBConversionUseMatrix(uint8_t* data, uint32_t width, uint32_t bytesPerLine, uint32_t lines,
                             const int32_t matrix[9]) {
  for (uint32_t y = 0; y < lines; ++y) {
    uint8_t* pixel = data + uint64_t{y} * bytesPerLine;
    for (uint32_t x = 0; x < width; ++x, pixel += 3) {
      const int32_t r = pixel[0];
      const int32_t g = pixel[1];
      const int32_t b = pixel[2];
      pixel[0] = Row(matrix, r, g, b);
      pixel[1] = Row(matrix + 3, r, g, b);
      pixel[2] = Row(matrix + 6, r, g, b);
    }
  }
  return true;
}

bool SRGBConversionWrapper(uint32_t picture, uint32_t feedingType, uint8_t* data, uint32_t width,
                           uint32_t bytesPerLine, uint32_t lines) {
  return ConvertWithBuiltIn("SRGBConversionWrapper", kSRGBMatrixSensor2, picture, feedingType, data, width,
                            bytesPerLine, lines);
}

bool SRGBConversionWrapperSensorVer2(uint32_t picture, uint32_t feedingType, uint8_t* data, uint32_t width,
                                     uint32_t bytesPerLine, uint32_t lines) {
  return ConvertWithBuiltIn("SRGBConversionWrapperSensorVer2", kSRGBMatrixSensor2, picture, feedingType, data,
                            width, bytesPerLine, lines);
}

bool SRGBConversionWrapperSensorVer3(uint32_t picture, uint32_t feedingType, uint8_t* data, uint32_t width,
                                     uint32_t bytesPerLine, uint32_t lines) {
  return ConvertWithBuiltIn("SRGBConversionWrapperSensorVer3", kSRGBMatrixSensor3, picture, feedingType, data,
                            width, bytesPerLine, lines);
}
