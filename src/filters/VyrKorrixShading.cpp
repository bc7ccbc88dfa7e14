// The shading lines of the Korrix band filter: a black and a white reference
// line per side, taken from the calibration (or loaded by the scanner
// object from text files), and the per-sample gains made from the white
// line.
//
// Method. The black level is taken off the white line, and every sample's
// gain is target x 4096 / white level (12 fractional bits), saturated at
// 65535 where the white level is too low for the target. Cost: one pass
// over each line when the data arrive; the shading steps then only read.
//
// The lines come from the scanner, so every pass is bounded by the bytes
// a line really holds, not by the width its record states.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "filters/VyrKorrixFilter.h"
#include "foundation/log/LogFile.h"
#include "platform/Platform.h"

namespace {

enum Target : uint32_t { kGray = 0, kRed = 1, kGreen = 2, kBlue = 3 };

// Shading targets by sensor kind: gray, red, green, blue.
constexpr uint32_t kDefaultTargets[3][4] = {
    {4607, 4591, 4527, 4485},
    {4607, 4591, 4527, 4485},
    {4557, 4541, 4477, 4435},
};
constexpr const char* kTargetValues[4] = {"ShadingTarget.Feeder.Gray", "ShadingTarget.Feeder.Red",
                                          "ShadingTarget.Feeder.Green", "ShadingTarget.Feeder.Blue"};
// With shading cancelled every white level and target is this, so every
// gain is exactly 1.0.
constexpr uint16_t kCancelledLevel = 4095;
constexpr uint16_t kSaturatedGain = 65535;
constexpr uint32_t kRgbLineOrder = 1;

// The 16-bit samples of an image's buffer.
class Samples {
 public:
  explicit Samples(CVyrImageRaster& image)
      : m_data(image.GetSize() >= 2 ? image.GetPtr() : nullptr), m_count(m_data ? image.GetSize() / 2 : 0) {}
  uint32_t Count() const { return m_count; }
  uint16_t Get(uint64_t i) const {
    uint16_t value = 0;
    std::memcpy(&value, m_data + 2 * i, sizeof(value));
    return value;
  }
  void Set(uint64_t i, uint16_t value) { std::memcpy(m_data + 2 * i, &value, sizeof(value)); }

 private:
  uint8_t* m_data;
  uint32_t m_count;
};

uint16_t Gain(uint32_t target, uint32_t white) {
  if (white == 0 || uint64_t{target} >= 16ull * white) return kSaturatedGain;
  return static_cast<uint16_t>(uint64_t{target} * 4096 / white);
}

// Gains over `count` samples from `first`, inside the line; a target of 0
// clears them when `zeroForNoTarget` is set.
void PlaneGains(Samples& line, uint64_t first, uint64_t count, uint32_t target, bool zeroForNoTarget) {
  const uint64_t end = std::min<uint64_t>(first + count, line.Count());
  for (uint64_t i = first; i < end; ++i) {
    line.Set(i, zeroForNoTarget && target == 0 ? 0 : Gain(target, line.Get(i)));
  }
}

void WriteSampleFile(CVyrImageRaster& image, const char* name) {
  const std::string path = vyr::platform::TempFolder() + name;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return;  // a dump that cannot be made is skipped
  Samples samples(image);
  std::fprintf(file, "%u\r\n", samples.Count());
  for (uint32_t i = 0; i < samples.Count(); ++i) std::fprintf(file, "%u\r\n", samples.Get(i));
  std::fclose(file);
}

}  // namespace

void CVyrKorrixFilter::GetShadingTargets(uint32_t targets[4]) const {
  const uint32_t kind = std::min<uint32_t>(GetSensorKind(), 2);
  for (uint32_t c = 0; c < 4; ++c) {
    // A present value replaces the default, whatever it holds.
    targets[c] = GetFilterValue(kTargetValues[c], kDefaultTargets[kind][c]);
  }
}

bool CVyrKorrixFilter::SetShadingData(CVyrImageRasterAndInformation& black, CVyrImageRasterAndInformation& white,
                                      uint32_t side) {
  if (side >= kSideCount) {
    LogError("CVyrKorrixFilter::SetShadingData, side %u is neither front nor back", side);
    return false;
  }
  CVyrImageRasterAndInformation& blackLine = m_ShadingBlack[side];
  CVyrImageRasterAndInformation& gains = m_ShadingWhite[side];
  blackLine = black;
  gains = white;
  m_ShadingWhiteRaw[side] = white;

  Samples blackSamples(blackLine);
  Samples gainSamples(gains);
  if (blackSamples.Count() > 0 && gainSamples.Count() > 0) {
    // A black line shorter than the white one takes nothing off the rest.
    for (uint32_t i = 0; i < gainSamples.Count(); ++i) {
      const uint16_t dark = i < blackSamples.Count() ? blackSamples.Get(i) : 0;
      const uint16_t lit = gainSamples.Get(i);
      gainSamples.Set(i, lit > dark ? static_cast<uint16_t>(lit - dark) : 0);
    }
  }

  uint32_t targets[4];
  GetShadingTargets(targets);
  if (GetFilterValue("CancelShading", 0) != 0) {
    std::fill(targets, targets + 4, kCancelledLevel);
    for (uint32_t i = 0; i < blackSamples.Count(); ++i) blackSamples.Set(i, 0);
    for (uint32_t i = 0; i < gainSamples.Count(); ++i) gainSamples.Set(i, kCancelledLevel);
  }

  const uint64_t width = gains.GetWidth();
  if (gains.GetSpp() != 3) {
    PlaneGains(gainSamples, 0, width, targets[kGray], true);
  } else if (gains.GetRGBOrder() != kRgbLineOrder) {
    const uint64_t pixels = std::min<uint64_t>(width, gainSamples.Count() / 3);
    for (uint64_t p = 0; p < pixels; ++p) {
      for (uint32_t c = 0; c < 3; ++c) gainSamples.Set(3 * p + c, Gain(targets[kRed + c], gainSamples.Get(3 * p + c)));
    }
  } else {
    const uint64_t planeSamples = gains.GetSync() / 2;
    for (uint32_t c = 0; c < 3; ++c) PlaneGains(gainSamples, c * planeSamples, width, targets[kRed + c], true);
  }

  if (GetFilterValue("ShadingDebug", 0) != 0) WriteShadingDebugFiles(side);

  // The black line is kept at 8-bit scale: the 8-bit shading takes it off
  // as it is, the 12-bit shading sixteen times.
  if (blackLine.GetBps() == 16) {
    for (uint32_t i = 0; i < blackSamples.Count(); ++i) blackSamples.Set(i, blackSamples.Get(i) >> 4);
  }
  return true;
}

void CVyrKorrixFilter::WriteShadingDebugFiles(uint32_t side) {
  WriteSampleFile(m_ShadingBlack[side], "ShadingBlackData.log");
  WriteSampleFile(m_ShadingWhite[side], "ShadingWhiteData.log");
  WriteSampleFile(m_ShadingWhiteRaw[side], "ShadingWhiteRawData.log");
}

bool CVyrKorrixFilter::SetShadingRawData(CVyrImageRasterAndInformation& image, uint32_t side, bool white) {
  if (side >= kSideCount || image.IsFileMode()) {
    LogError("CVyrKorrixFilter::SetShadingRawData, side %u or a line kept in a file is refused", side);
    return false;
  }
  CVyrImageRasterAndInformation& line = white ? m_ShadingWhite[side] : m_ShadingBlack[side];
  const uint32_t size = image.GetSize();
  if (!line.CVyrImageRaster::SetSize(size)) {
    LogError("CVyrKorrixFilter::SetShadingRawData, SetSize(%u) failed", size);
    return false;
  }
  if (size > 0) std::memcpy(line.GetPtr(), image.GetPtr(), size);
  return true;
}

bool CVyrKorrixFilter::GetShadingData(CVyrImageRasterAndInformation& black, CVyrImageRasterAndInformation& white,
                                      uint32_t side) {
  if (side >= kSideCount) return false;
  const bool blackCopied = CopyLine(black, m_ShadingBlack[side]);
  const bool whiteCopied = CopyLine(white, m_ShadingWhite[side]);
  return blackCopied && whiteCopied;
}

bool CVyrKorrixFilter::CopyLine(CVyrImageRasterAndInformation& out, CVyrImageRasterAndInformation& line) {
  if (line.GetSize() > 0) return out.Copy(line);
  // A side without a line gives an empty one.
  out.m_vyrImageInfo = line.m_vyrImageInfo;
  return out.CVyrImageRaster::SetSize(0);
}

bool CVyrKorrixFilter::SetBackgroundImageData(CVyrImageRasterAndInformation& image, uint32_t side) {
  if (side >= kSideCount) return false;
  return CopyLine(m_BackgroundImage[side], image);
}
