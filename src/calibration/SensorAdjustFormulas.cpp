// The sensor adjustment's formulas. The register formulas keep the order
// of their double operations, so that a register comes out the same on
// every build.
#include "calibration/SensorAdjustFormulas.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "calibration/LineStatistics.h"
#include "foundation/log/LogFile.h"

namespace vyrcal {

namespace {

// Turns measured levels into register values, light levels and corrected samples, without keeping
// state between calls. The offset and gain formulas share one amplification model and end in the
// same clamp to 0..255. Interpolation and rate work on a line through two measurements.
// Make_Average alone reads an image: it checks the layout and data size before GetAverageRGB walks
// the samples.
constexpr double kGainBase = 288.3;
// 288.3 x this is 416.0, so the amplification is 1 at gain 0.
constexpr double kAmplificationScale = 1.4429413805064168;
constexpr double kOffsetVoltsPerStep = -2.4;
constexpr double kOffsetRange = 1350.0;
constexpr double kOneOver4096 = 0.000244140625;

// The fraction is cut off, so 254.9 gives 254. The negated test also sends NaN to 0.
uint32_t ClampRegister(double value) {
  const double truncated = std::trunc(value);
  if (!(truncated > 0.0)) return 0;
  return truncated >= 255.0 ? 255u : static_cast<uint32_t>(truncated);
}

}  // namespace

// Works out as 288.3 / (288.3 - gain), about 1.53 at gain 100; gain has to stay below 288.3.
double AnaproAmplification(uint32_t gain) { return 416.0 / (kGainBase - gain) / kAmplificationScale; }

uint32_t OffsetRegisterFor(uint32_t offset, uint32_t gain, int32_t minData, int32_t target) {
  const double step = kOffsetRange / (AnaproAmplification(gain) * kOffsetVoltsPerStep);
  // step is negative, so a minimum above the target raises the register: at gain 0, 512 above
  // takes offset 100 to 170.
  const double change = step * (static_cast<double>(static_cast<int64_t>(minData) - target) * kOneOver4096);
  return ClampRegister(static_cast<double>(offset) - change);
}

uint32_t GainRegisterFor(uint32_t gain, uint32_t maxData, uint32_t target) {
  const double scaled = static_cast<double>(target) * AnaproAmplification(gain);
  // Scales the present amplification by target / maxData: from gain 0, maxData 1000 and target
  // 2000 give 144.15, cut to 144.
  return ClampRegister(kGainBase - static_cast<double>(maxData) * kGainBase / scaled);
}

int32_t AdjustTargetValue(int32_t saturation, int32_t dark, int32_t rate) {
  return static_cast<int32_t>(dark + static_cast<int64_t>(saturation - dark) * rate / 100);
}

int32_t DecidedLightLevel(int32_t value, bool grayWithoutDropOut, bool emphasis) {
  if (!grayWithoutDropOut) return std::min(value, kLightLevelCap);
  return emphasis ? kGrayEmphasisLevel : kGrayLevel;
}

int32_t InterpolateRegister(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t level) {
  if (y1 == y2) return 0;
  // The x where the line meets y = 0, to which slope adds the way to level: (10, 100) and (20,
  // 300) at level 200 give 5 + 10 = 15.
  const int64_t crossing = (int64_t{x1} * y2 - int64_t{y1} * x2) / (int64_t{y2} - y1);
  const int64_t slope = (int64_t{x1} - x2) * level / (int64_t{y1} - y2);
  return static_cast<int32_t>(crossing + slope);
}

double GetRate(int32_t x1, int32_t x2, int32_t y1, int32_t y2, int32_t dark, int32_t rate, int32_t target) {
  const double level = static_cast<double>(int64_t{rate} * target / 100 - dark) / 3.0;
  // Equal powers give no line: its intercept counts as 0 (the caller says
  // so once for the whole line).
  const double intercept =
      x1 == x2 ? 0.0 : (static_cast<double>(y2 - dark) * x1 - static_cast<double>(y1 - dark) * x2) / (x1 - x2);
  const double denominator = static_cast<double>(y2 - dark) - intercept;
  if (denominator == 0.0) {
    LogError("GetRate : denom == 0.0");
    return 0.0;
  }
  // The answer is a fraction of x2: dark 100, points (100, 1100) and (200, 2100), rate 100 and
  // target 3100 give 1000 / 2000 = 0.5.
  return (level - intercept) / denominator;
}

uint32_t AvailableLedPower(uint32_t xResolution) {
  if (xResolution == 300) return 900;
  if (xResolution == 600) return 2000;
  return 0;
}

bool LimitRegisters(int32_t (&registers)[3], uint32_t available) {
  const int32_t current = *std::max_element(std::begin(registers), std::end(registers));
  if (current <= 0 || static_cast<int64_t>(available) >= current) return false;
  // One ratio for all three keeps their proportions, apart from truncation: 1000, 500, 250 with
  // 900 available become 900, 450, 225.
  for (int32_t& reg : registers) reg = static_cast<int32_t>(int64_t{reg} * available / current);
  return true;
}

uint16_t LightCurveCorrected(uint16_t white, uint16_t black, uint32_t value, uint32_t divisor) {
  if (divisor == 0) return white;
  const uint64_t lit = white > black ? uint64_t{white} - black : 0;
  // Adding half the divisor rounds to nearest: white 105, black 100, value 3 and divisor 2 give 16
  // / 2 + 100 = 108.
  const uint64_t corrected = ((uint64_t{divisor} >> 1) + lit * value) / divisor + black;
  return static_cast<uint16_t>(std::min<uint64_t>(corrected, 65535));
}

uint16_t GrayOfColours(uint32_t red, uint32_t green, uint32_t blue) {
  // The weights add up to 1024, so equal 16-bit colours give that same value as gray.
  return static_cast<uint16_t>((307u * red + 604u * green + 113u * blue) >> 10);
}

void Make_Average(CVyrImageRaster& image, VYRBACKGROUNDAVERAGE& record) {
  if (image.GetHeight() != 1) {
    LogError("Make_Average img.GetHeight() != 1");
    return;
  }
  const uint64_t width = image.GetWidth();
  if (width == 0) {
    LogError("Make_Average img.GetWidth() != 0");
    return;
  }
  const uint32_t spp = image.GetSpp();
  if (spp != 1 && spp != 3) {
    record.wBitCount = static_cast<uint16_t>(image.GetBps());
    return;
  }
  const bool planes = spp == 3 && image.GetRGBOrder() == LINE_ORDER;
  const uint64_t planeSamples = image.GetSync() / 2;
  // The last plane needs only its width, not a full sync: width 100 with 128 samples per plane
  // needs 356.
  const uint64_t needed = spp == 3 ? (planes ? 2 * planeSamples + width : 3 * width) : width;
  if (image.GetBps() != 16 || image.GetPtr() == nullptr || uint64_t{image.GetSize()} / 2 < needed ||
      (planes && planeSamples < width)) {
    LogError("Make_Average, the line's data do not hold its %llu samples", static_cast<unsigned long long>(needed));
    return;
  }
  record.wBitCount = static_cast<uint16_t>(image.GetBps());
  // The line's samples are known to be there: the averages cannot fail.
  uint16_t red = 0, green = 0, blue = 0;
  // For three colours this return value, a plain mean, is dropped in favour of the weighted
  // GrayOfColours.
  const uint16_t gray = GetAverageRGB(image, red, green, blue);
  if (spp == 1) {
    record.wGray = gray;
    return;
  }
  record.wRed = red;
  record.wGreen = green;
  record.wBlue = blue;
  record.wGray = GrayOfColours(record.wRed, record.wGreen, record.wBlue);
}

}  // namespace vyrcal
