// The LED power decision from the four light measurements. A side read in
// gray without drop-out or emphasis takes its red register from a
// per-pixel line model of the red channel and green and blue from the
// channels' mean response ratios; any other side interpolates each colour
// to a common level between its two reference measurements. Every side's
// registers are then scaled down together to the power the sensor takes at
// the resolution. Cost: linear in the reference lines (gray), else
// constant.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "calibration/SensorAdjustFormulas.h"
#include "foundation/log/LogFile.h"
#include "korrix/AnaproSettings.h"
#include "korrix/VyrVSKorrix.h"
#include "scanner/VyrResultCodes.h"

namespace {

using Handler = CAdjustLightHandler;

// Both defaults stand in for the same "LightTargetRate" value, 95 on the interpolated path and 100
// in the gray line model, so a stored value replaces both at once.
constexpr uint32_t kDefaultInterpolationRate = 95;
constexpr uint32_t kDefaultGrayRate = 100;
const char* const kSideNames[2] = {"Front", "Back"};
const char* const kColourNames[3] = {"Red", "Green", "Blue"};

uint32_t Entry(uint32_t kind, uint32_t side, uint32_t colour) { return Handler::IndexOf(kind, side, colour); }

// A sample takes two bytes, and the division drops an odd last byte: 5 bytes count as 2 samples.
uint32_t SamplesOf(rst::CVyrRaster& line) { return line.GetSize() / 2; }

// The copy through memcpy avoids reading a 16-bit value at an address that may not be aligned. The
// caller must keep `i` below SamplesOf(line), as nothing is checked here. The signed result lets
// callers subtract a dark sample without wrapping below 0.
int32_t SampleOf(rst::CVyrRaster& line, uint32_t i) {
  uint16_t sample;
  std::memcpy(&sample, line.GetPtr() + 2 * uint64_t{i}, sizeof(sample));
  return sample;
}

// The mean over the red reference's pixels of the red response over a
// colour's response, both dark-corrected; a pixel whose colour does not
// respond adds nothing but still counts.
double ResponseRatio(Handler& handler, uint32_t side, uint32_t colour, uint32_t pixels) {
  rst::CVyrRaster& red2 = handler.m_OneLineImageData[Entry(Handler::Reference2, side, Handler::Red)];
  rst::CVyrRaster& redDark = handler.m_OneLineImageData[Entry(Handler::Dark, side, Handler::Red)];
  rst::CVyrRaster& other2 = handler.m_OneLineImageData[Entry(Handler::Reference2, side, colour)];
  rst::CVyrRaster& otherDark = handler.m_OneLineImageData[Entry(Handler::Dark, side, colour)];
  // `pixels` is the length of the red Reference2 line, so that line needs no bound of its own; the
  // other three may be shorter and limit the loop.
  const uint32_t usable =
      std::min({pixels, SamplesOf(redDark), SamplesOf(other2), SamplesOf(otherDark)});
  double sum = 0.0;
  for (uint32_t i = 0; i < usable; ++i) {
    const int32_t otherResponse = SampleOf(other2, i) - SampleOf(otherDark, i);
    if (otherResponse == 0) continue;
    sum += static_cast<double>(SampleOf(red2, i) - SampleOf(redDark, i)) / otherResponse;
  }
  // The divisor is the full pixel count, not the number of ratios summed. Ratios of 2, 2 and 2
  // with a fourth pixel skipped give 6 / 4 = 1.5.
  return pixels == 0 ? 0.0 : sum / pixels;
}

}  // namespace

// Finds the range that the three colours share: the lowest of their brightest saturated samples
// and the highest of their darkest unlit samples. Saturated maxima of 3800, 3600 and 3900 with
// dark minima of 90, 100 and 95 give 3600 and 100. AdjustTargetValue turns that range and the rate
// into one value for the side, so no colour is asked for more than the weakest one reached.
int32_t CVyrVSKorrix::GET_ADJUST_TARGET_USE_RGBMIN(CAdjustLightHandler& handler, int32_t rate, uint32_t side) {
  CLogFile::Printf("GET_ADJUST_TARGET_USE_RGBMIN");
  int32_t saturation = std::numeric_limits<int32_t>::max();
  int32_t dark = 0;
  for (uint32_t c = 0; c < 3; ++c) {
    saturation = std::min(saturation, static_cast<int32_t>(handler.m_LightData[Entry(Handler::Saturate, side, c)].max));
    dark = std::max(dark, static_cast<int32_t>(handler.m_LightData[Entry(Handler::Dark, side, c)].min));
  }
  CLogFile::Printf("SaturateRGBMin(%s):%d DarkMin(%s):%d", kSideNames[side], saturation, kSideNames[side], dark);
  const int32_t value = vyrcal::AdjustTargetValue(saturation, dark, rate);
  CLogFile::Printf("TargetValue : %d", value);
  return value;
}

// Treats the two references of a colour as points of power against brightest sample and takes the
// power for `level` from them. Both must have been measured before this runs, since their entries
// supply the points.
void CVyrVSKorrix::DecideTargetRegister(CAdjustLightHandler& handler, int32_t level, uint32_t side) {
  for (uint32_t c = 0; c < 3; ++c) {
    const Handler::LightData& r1 = handler.m_LightData[Entry(Handler::Reference1, side, c)];
    const Handler::LightData& r2 = handler.m_LightData[Entry(Handler::Reference2, side, c)];
    const int32_t reg =
        vyrcal::InterpolateRegister(static_cast<int32_t>(r1.reg), static_cast<int32_t>(r1.max),
                                    static_cast<int32_t>(r2.reg), static_cast<int32_t>(r2.max), level);
    // Equal maxima give no slope to interpolate on. The method has no result code, so the case is
    // logged and the loop goes on to the next colour.
    if (r1.max == r2.max) LogError("DecideTargetRegister, the references of %s_%s are equal: register 0",
                                   kSideNames[side], kColourNames[c]);
    // In a Target entry the second field holds the level aimed at, not a measured maximum, and the
    // third is set to 0.
    handler.m_LightData[Entry(Handler::Target, side, c)] = {static_cast<uint32_t>(reg), static_cast<uint32_t>(level),
                                                            0};
    CLogFile::Printf("Target_%s_%s : %d", kSideNames[side], kColourNames[c], reg);
  }
}

// Asks GetRate for a factor at each red pixel, keeps the smallest, and multiplies the Reference2
// power by it. The pixel that allows the least power thus decides for the whole line. Green and
// blue follow from red through ResponseRatio, so their own brightness is not checked against the
// target here.
int32_t CVyrVSKorrix::DecideTargetRegister_for_OrvaneGray(CAdjustLightHandler& handler, uint32_t side) {
  CLogFile::Printf("CVyrVSKorrix::DecideTargetRegister_for_OrvaneGray called");
  if (!handler.IsOrgGrayNoOption(side)) {
    CLogFile::Printf("CVyrVSKorrix::DecideTargetRegister_for_OrvaneGray handler.IsOrgGrayNoOption() != TRUE");
    return kVyrSuccess;
  }
  const int32_t rate = static_cast<int32_t>(m_GeneralKey.QueryDWORDValue("LightTargetRate", kDefaultGrayRate));
  const int32_t target =
      static_cast<int32_t>(korrix::GainAdjustTarget(m_GeneralKey, "DecideTargetRegister_for_OrvaneGray"));
  rst::CVyrRaster& r1 = handler.m_OneLineImageData[Entry(Handler::Reference1, side, Handler::Red)];
  rst::CVyrRaster& r2 = handler.m_OneLineImageData[Entry(Handler::Reference2, side, Handler::Red)];
  rst::CVyrRaster& dark = handler.m_OneLineImageData[Entry(Handler::Dark, side, Handler::Red)];
  // Fewer than two bytes means not even one sample, so there is no line to model.
  if (r2.GetSize() <= 1) {
    LogError("DecideTargetRegister_for_OrvaneGray m_OneLineImageData[CAdjustLightHandler::%s].GetSize() == 0",
             side == 0 ? "Reference2_Front_Red" : "Reference2_Back_Red");
    return kVyrErrorFailed;
  }
  // These are the powers MeasureLight recorded with the two red references, the x values of the
  // line model; the samples are its y values.
  const int32_t x1 = static_cast<int32_t>(handler.m_LightData[Entry(Handler::Reference1, side, Handler::Red)].reg);
  const int32_t x2 = static_cast<int32_t>(handler.m_LightData[Entry(Handler::Reference2, side, Handler::Red)].reg);
  const uint32_t pixels = SamplesOf(r2);
  const uint32_t usable = std::min({pixels, SamplesOf(r1), SamplesOf(dark)});
  // Equal powers give no line through the two references: said once for
  // the line, not once a pixel.
  if (x1 == x2) LogError("GetRate : (x1 - x2) == 0");
  // Starting at the largest double lets the first pixel's rate replace it.
  double minimum = std::numeric_limits<double>::max();
  for (uint32_t i = 0; i < usable; ++i) {
    minimum = std::min(minimum, vyrcal::GetRate(x1, x2, SampleOf(r1, i), SampleOf(r2, i), SampleOf(dark, i), rate,
                                                target));
  }
  // With no usable pixel the starting value would still be there and give an enormous register; 0
  // leads into the error below instead.
  if (usable == 0) minimum = 0.0;
  CLogFile::Printf("Minimum rate : %f", minimum);
  if (!(minimum > 0.0)) {
    // No register can bring the line to the level: a register of 0 or
    // less would be refused by the LED power field without a word.
    LogError("DecideTargetRegister_for_OrvaneGray, %s minimum rate %f is 0 or less", kSideNames[side], minimum);
    return kVyrErrorFailed;
  }
  // Red is cut to a whole register first, and green and blue are derived from that cut value. With
  // a Reference2 power of 470 and a minimum rate of 1.25, 587.5 becomes 587.
  const double red = std::trunc(x2 * minimum);
  // The pointer is indexed by colour from the red entry, which relies on a side's three colours
  // lying next to each other in m_LightData.
  Handler::LightData* targets = &handler.m_LightData[Entry(Handler::Target, side, Handler::Red)];
  targets[Handler::Red].reg = static_cast<uint32_t>(static_cast<int64_t>(red));
  CLogFile::Printf("target register red : %d", static_cast<int>(red));
  // The ratio is red response over green response, so a weaker green gets more power: a ratio of 2
  // turns a red register of 500 into a green one of 1000.
  const double kG = ResponseRatio(handler, side, Handler::Green, pixels);
  CLogFile::Printf("R : G = %f : 1", kG);
  targets[Handler::Green].reg = static_cast<uint32_t>(static_cast<int64_t>(std::trunc(red * kG)));
  CLogFile::Printf("target register green : %d", static_cast<int>(targets[Handler::Green].reg));
  const double kB = ResponseRatio(handler, side, Handler::Blue, pixels);
  CLogFile::Printf("R : B = %f : 1", kB);
  targets[Handler::Blue].reg = static_cast<uint32_t>(static_cast<int64_t>(std::trunc(red * kB)));
  CLogFile::Printf("target register blue : %d", static_cast<int>(targets[Handler::Blue].reg));
  return kVyrSuccess;
}

// Compares the side's largest Target register with the power available at the resolution. `num`
// and `denom` are written only when a correction is needed, so the caller must look at
// `bNeedToCorrect` before using them.
int32_t CVyrVSKorrix::GetMulRate(CAdjustLightHandler& handler, bool& bNeedToCorrect, uint32_t& num, uint32_t& denom,
                                 bool front) {
  const uint32_t available = vyrcal::AvailableLedPower(handler.m_lXResolution);
  if (available == 0) LogError("GetAvailablePower unknown resolution!");
  CLogFile::Printf("::::AvailableRegister::::");
  CLogFile::Printf("Resolution:%d, R:%d, G:%d, B:%d", static_cast<int>(handler.m_lXResolution),
                   static_cast<int>(available), static_cast<int>(available), static_cast<int>(available));
  if (available == 0) {
    LogError("(iRet = GetAvailableRegister(handler)) != VS_SUCCESS");
    return kVyrErrorFailed;
  }
  const uint32_t side = front ? 0 : 1;
  int32_t current = std::numeric_limits<int32_t>::min();
  for (uint32_t c = 0; c < 3; ++c) {
    current = std::max(current, static_cast<int32_t>(handler.m_LightData[Entry(Handler::Target, side, c)].reg));
  }
  CLogFile::Printf("Current:%d, Available:%d", current, static_cast<int>(available));
  // A register equal to the limit still fits and needs no scaling.
  if (static_cast<int64_t>(available) >= current) {
    CLogFile::Printf("bNeedToCorrect is FALSE");
    bNeedToCorrect = false;
    return kVyrSuccess;
  }
  CLogFile::Printf("bNeedToCorrect is TRUE");
  bNeedToCorrect = true;
  // The fraction brings the largest register exactly to the limit: 1000 available against 1250
  // gives 1000/1250. `denom` cannot be 0 here, because it is greater than `available`, which is
  // not 0.
  num = available;
  denom = static_cast<uint32_t>(current);
  return kVyrSuccess;
}

// One fraction for the three colours keeps their proportions, which clamping the largest alone
// would upset. With 1000/1250, registers of 1250, 1000 and 600 become 1000, 800 and 480.
void CVyrVSKorrix::CorrectRegist(CAdjustLightHandler& handler, uint32_t num, uint32_t denom, bool front) {
  CLogFile::Printf("CorrectRegist");
  if (denom == 0) {
    LogError("CorrectRegist denom == 0");
    return;
  }
  const uint32_t side = front ? 0 : 1;
  for (uint32_t c = 0; c < 3; ++c) {
    Handler::LightData& target = handler.m_LightData[Entry(Handler::Target, side, c)];
    // The product is formed in 64 bits and divided last; dividing first would turn a fraction
    // below 1 into 0.
    target.reg = static_cast<uint32_t>(static_cast<int64_t>(static_cast<int32_t>(target.reg)) * num / denom);
    CLogFile::Printf("%s_%s_%s : %d", "Target", kSideNames[side], kColourNames[c], static_cast<int>(target.reg));
  }
}

// For each side the registers are chosen, then limited, then written to m_TempAdj, in that order,
// so the block takes the limited values. A failure on the back may leave the front's new powers in
// m_TempAdj; AdjustLight copies that block out only after success.
int32_t CVyrVSKorrix::AdjustLight_DecideLightAdjustValue_for_OrvanePevo(CAdjustLightHandler& handler) {
  for (uint32_t side = 0; side < GetScanSideCount(); ++side) {
    CLogFile::Printf("Side : %s", kSideNames[side]);
    if (handler.IsOrgGrayNoOption(side)) {
      if (const int32_t code = DecideTargetRegister_for_OrvaneGray(handler, side); code != kVyrSuccess) {
        CLogFile::Printf("DecideTargetRegister_for_OrvaneGray failed, nRet : %08x", code);
        return code;
      }
    } else {
      int32_t rate = static_cast<int32_t>(m_GeneralKey.QueryDWORDValue("LightTargetRate", kDefaultInterpolationRate));
      const bool grayWithoutDropOut = handler.m_orgColorMode[side] == Handler::kGray && handler.m_orgDropOut[side] == 0;
      const bool emphasis = handler.m_orgEmphasis[side] != 0;
      // The division is a whole-number one: with emphasis, the default 95 becomes 47.
      if (grayWithoutDropOut) rate = emphasis ? rate / 2 : rate / 3;
      CLogFile::Printf("lTargetValueRate : %d", rate);
      const int32_t value = GET_ADJUST_TARGET_USE_RGBMIN(handler, rate, side);
      const int32_t level = vyrcal::DecidedLightLevel(value, grayWithoutDropOut, emphasis);
      CLogFile::Printf("DecideTargetLightLevel end, lDecidedTargetValue : %d", level);
      DecideTargetRegister(handler, level, side);
    }
    bool need = false;
    uint32_t num = 0, denom = 0;
    if (const int32_t code = GetMulRate(handler, need, num, denom, side == 0); code != kVyrSuccess) {
      LogError("GetMulRate(handler, bNeedToCorrect, num, denom, nSide == FRONT ? true : false) failed, nRet : %08x",
               code);
      LogError("AdjustLight_DecideLightAdjustValue_CheckRegisterLimit failed, nRet : %08x", code);
      return code;
    }
    if (need) CorrectRegist(handler, num, denom, side == 0);
    for (uint32_t c = 0; c < 3; ++c) {
      // Reading the register as signed makes a value with the top bit set negative, so the range
      // check refuses it.
      const int64_t reg = static_cast<int32_t>(handler.m_LightData[Entry(Handler::Target, side, c)].reg);
      const bool fits = reg >= 0 && reg <= 0xFFFF;
      bool set = false;
      if (fits && c == 0) set = handler.m_TempAdj.SetLEDPowerRed(side, static_cast<uint32_t>(reg));
      if (fits && c == 1) set = handler.m_TempAdj.SetLEDPowerGreen(side, static_cast<uint32_t>(reg));
      if (fits && c == 2) set = handler.m_TempAdj.SetLEDPowerBlue(side, static_cast<uint32_t>(reg));
      // `set` stays false both when the register is out of range and when the setter refuses it,
      // so one error covers the two cases.
      if (!set) {
        LogError("AdjustLight_DecideLightAdjustValue, the %s %s LED power %lld does not fit its field",
                 kSideNames[side], kColourNames[c], static_cast<long long>(reg));
        return kVyrErrorFailed;
      }
    }
  }
  return kVyrSuccess;
}
