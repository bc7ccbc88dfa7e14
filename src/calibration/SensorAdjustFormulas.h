// The arithmetic of the sensor adjustment: the analogue front end's offset
// and gain registers, the LED power decision, the light-curve correction of
// a white sample and the average levels of a line. Each is a plain formula
// on numbers the adjustment has measured, constant cost (Make_Average:
// linear in the line), and kept here so that it is tested apart from the
// scans that feed it.
#pragma once

#include <cstdint>

#include "filterbase/VyrBackgroundAverage.h"
#include "foundation/image/VyrImageRaster.h"

namespace vyrcal {

// The amplification of gain register g: 288.3 / (288.3 - g), 1 at g = 0.
double AnaproAmplification(uint32_t gain);

// The offset register that moves the darkest sample of a dark line from
// minData to target at gain g: one register step moves the dark level by
// 2.4 x 4096 / 1350 levels times the amplification. Clamped to 0..255.
uint32_t OffsetRegisterFor(uint32_t offset, uint32_t gain, int32_t minData, int32_t target);
// The gain register that brings the brightest sample maxData of a lit line
// read at gain g to target. Clamped to 0..255; target must not be 0.
uint32_t GainRegisterFor(uint32_t gain, uint32_t maxData, uint32_t target);

// The LED power decision's levels.
constexpr int32_t kLightLevelCap = 3072 * 85 / 100;              // 2611
constexpr int32_t kGrayEmphasisLevel = 3072 / 2 * 85 / 100;      // 1305
constexpr int32_t kGrayLevel = 3072 / 3 * 85 / 100;              // 870
// dark + (saturation - dark) x rate / 100, in 32-bit integers.
int32_t AdjustTargetValue(int32_t saturation, int32_t dark, int32_t rate);
// The level the LEDs are set for: the target value under the cap, unless
// the scan is gray without drop-out (half or a third of the cap's base).
int32_t DecidedLightLevel(int32_t value, bool grayWithoutDropOut, bool emphasis);
// The LED power at which the largest sample reaches `level`, on the line
// through the two reference measurements (x register, y largest sample);
// 0 when the two largest samples are equal.
int32_t InterpolateRegister(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t level);
// The ratio of the register that brings a pixel's dark-corrected response
// to ((rate x target) / 100 - dark) / 3 to the register x2, on the line
// through (x1, y1) and (x2, y2). 0 when that line is flat; equal powers
// (x1 == x2) take the line through the origin, unlogged.
double GetRate(int32_t x1, int32_t x2, int32_t y1, int32_t y2, int32_t dark, int32_t rate, int32_t target);
// The LED power the sensor takes at an X resolution: 900 at 300 dpi, 2000
// at 600; 0 for any other.
uint32_t AvailableLedPower(uint32_t xResolution);
// Scales the three registers by num / denom when the largest exceeds the
// available power, so that the largest becomes it; true when it scaled.
bool LimitRegisters(int32_t (&registers)[3], uint32_t available);

// A white sample w corrected by the light-curve value v with divisor d over
// the black sample b: ((d >> 1) + max(w - b, 0) x v) / d + b, capped at
// 65535; w itself when d is 0. Computed in 64 bits, so that no product
// wraps.
uint16_t LightCurveCorrected(uint16_t white, uint16_t black, uint32_t value, uint32_t divisor);

// The gray level of three colour averages.
uint16_t GrayOfColours(uint32_t red, uint32_t green, uint32_t blue);
// The average levels of a one-line image into `record`: per colour for
// three samples per pixel (either layout), the gray alone for one; only the
// bit count for anything else. A line that is not one line high, has no
// pixel or whose data end before its samples leaves the record untouched,
// with an error line.
void Make_Average(CVyrImageRaster& image, VYRBACKGROUNDAVERAGE& record);

}  // namespace vyrcal
