// The sensor's colours to sRGB: every pixel of a 24-bit pixel-order image
// through a 3 x 3 fixed-point matrix (scale 1024), in place.
//
// out[r] = clamp((m[r][0] R + m[r][1] G + m[r][2] B + 512) >> 10, 0, 255),
// all three from the pixel as read, in signed 32-bit arithmetic.
#pragma once

#include <cstdint>

using SRGBMatrix = int32_t[3][3];

// The built-in matrices: the first for sensor version 2 and any other, the
// second for version 3.
extern const SRGBMatrix kSRGBMatrixSensor2;
extern const SRGBMatrix kSRGBMatrixSensor3;

// `lines` lines of `bytesPerLine` bytes, the first `width` pixels of each;
// always true.
bool SRGBConversionUseMatrix(uint8_t* data, uint32_t width, uint32_t bytesPerLine, uint32_t lines,
                             const int32_t matrix[9]);
// One line of `width` pixels in place: the plain loop (the reference) and
// the form the conversion uses, the same bytes faster where it can.
void SRGBConvertLinePlain(uint8_t* pixels, uint32_t width, const int32_t matrix[9]);
void SRGBConvertLine(uint8_t* pixels, uint32_t width, const int32_t matrix[9]);
// The built-in matrix of each sensor generation: true for picture flag 0 or
// 1 and feeding type 0 (feeder), 1 (flatbed) or 2 (business card), else
// false with an error line and the image untouched.
bool SRGBConversionWrapper(uint32_t picture, uint32_t feedingType, uint8_t* data, uint32_t width,
                           uint32_t bytesPerLine, uint32_t lines);
bool SRGBConversionWrapperSensorVer2(uint32_t picture, uint32_t feedingType, uint8_t* data, uint32_t width,
                                     uint32_t bytesPerLine, uint32_t lines);
bool SRGBConversionWrapperSensorVer3(uint32_t picture, uint32_t feedingType, uint8_t* data, uint32_t width,
                                     uint32_t bytesPerLine, uint32_t lines);
