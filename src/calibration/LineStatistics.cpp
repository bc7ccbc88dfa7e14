// Plain loops over the samples they name, with the layout and its bounds
// worked out once per call: cost linear in the samples walked. Sums are
// kept in 64 bits.
#include "calibration/LineStatistics.h"

#include <algorithm>
#include <cstring>

#include "foundation/log/LogFile.h"

namespace {

enum class Layout { kPixelColor, kPlaneColor, kSingle };

// Where the samples of an image lie, in samples (not bytes).
struct Samples {
  const uint8_t* data = nullptr;
  Layout layout = Layout::kSingle;
  uint64_t width = 0;
  uint64_t height = 0;
  uint64_t lineStride = 0;   // from one line to the next
  uint64_t planeStride = 0;  // from one plane to the next (line order)
  uint64_t singleCount = 0;  // samples of the first line of a one-channel image

  uint16_t At(uint64_t index) const {
    uint16_t sample;
    std::memcpy(&sample, data + index * 2, sizeof(sample));
    return sample;
  }
  // Sample `x` of colour `c` on line `y`.
  uint16_t Color(uint64_t y, uint32_t c, uint64_t x) const {
    return layout == Layout::kPixelColor ? At(y * lineStride + 3 * x + c) : At(y * lineStride + c * planeStride + x);
  }
};

// The layout of a 16-bit image whose data hold `lines` lines of what the
// functions read; false (with an error line naming the caller) otherwise.
bool SamplesOf(CVyrImageRaster& image, const char* caller, bool everyLine, Samples& samples) {
  if (image.GetBps() != 16) {
    LogError("%s, %u bits per sample: only 16-bit samples are read", caller, image.GetBps());
    return false;
  }
  samples.width = image.GetWidth();
  samples.height = image.GetHeight();
  const uint64_t sync = image.GetSync() / 2;
  const bool color = image.GetSpp() == 3;
  samples.layout = !color ? Layout::kSingle
                   : image.GetRGBOrder() == static_cast<uint32_t>(LINE_ORDER) ? Layout::kPlaneColor
                                                                               : Layout::kPixelColor;
  samples.planeStride = sync;
  samples.lineStride = samples.layout == Layout::kPlaneColor ? 3 * sync : sync;
  samples.singleCount = uint64_t{image.GetSpp()} * samples.width;
  // The samples of the last line walked, from its start.
  const uint64_t lineSamples = samples.layout == Layout::kPixelColor   ? 3 * samples.width
                               : samples.layout == Layout::kPlaneColor ? 2 * sync + samples.width
                                                                       : std::max(samples.singleCount, samples.width);
  const uint64_t lines = everyLine ? samples.height : 1;
  samples.data = image.GetPtr();
  const uint64_t needed = (lines - 1) * samples.lineStride + lineSamples;
  if (samples.width == 0 || samples.height == 0 || samples.data == nullptr || needed * 2 > image.GetSize()) {
    LogError("%s, the image data (%u bytes) do not hold %llu lines of %llu pixels", caller, image.GetSize(),
             static_cast<unsigned long long>(lines), static_cast<unsigned long long>(samples.width));
    return false;
  }
  return true;
}

void Clear(uint16_t& red, uint16_t& green, uint16_t& blue) { red = green = blue = 0; }

// The largest (or smallest) per colour and over all, as GetMaxRGB and
// GetMinRGB define them.
template <class Better>
uint16_t Extreme(CVyrImageRaster& image, const char* caller, uint16_t& red, uint16_t& green, uint16_t& blue,
                 Better better) {
  Samples samples;
  const bool pixelColor = image.GetBps() == 16 && image.GetSpp() == 3 && image.GetRGBOrder() == PIXEL_ORDER;
  if (!SamplesOf(image, caller, pixelColor, samples)) {
    Clear(red, green, blue);
    return 0;
  }
  if (samples.layout == Layout::kSingle) {
    uint16_t best = samples.At(0);
    for (uint64_t i = 1; i < samples.singleCount; ++i) best = better(samples.At(i), best) ? samples.At(i) : best;
    return best;
  }
  const uint64_t lines = samples.layout == Layout::kPixelColor ? samples.height : 1;
  uint16_t* outputs[3] = {&red, &green, &blue};
  for (uint32_t c = 0; c < 3; ++c) {
    uint16_t best = samples.Color(0, c, 0);
    for (uint64_t y = 0; y < lines; ++y) {
      for (uint64_t x = 0; x < samples.width; ++x) {
        const uint16_t value = samples.Color(y, c, x);
        if (better(value, best)) best = value;
      }
    }
    *outputs[c] = best;
  }
  return std::max({red, green, blue}, [&](uint16_t a, uint16_t b) { return better(b, a); });
}

}  // namespace

uint16_t GetImageMinData(CVyrImageRaster& image) {
  Samples samples;
  if (!SamplesOf(image, "GetImageMinData", false, samples)) return 0;
  uint16_t least = UINT16_MAX;
  if (samples.layout == Layout::kSingle) {
    for (uint64_t i = 0; i < samples.singleCount; ++i) least = std::min(least, samples.At(i));
    return least;
  }
  for (uint32_t c = 0; c < 3; ++c) {
    for (uint64_t x = 0; x < samples.width; ++x) least = std::min(least, samples.Color(0, c, x));
  }
  return least;
}

uint16_t GetMaxRGB(CVyrImageRaster& image, uint16_t& red, uint16_t& green, uint16_t& blue) {
  return Extreme(image, "GetMaxRGB", red, green, blue, [](uint16_t a, uint16_t b) { return a > b; });
}

uint16_t GetMinRGB(CVyrImageRaster& image, uint16_t& red, uint16_t& green, uint16_t& blue) {
  return Extreme(image, "GetMinRGB", red, green, blue, [](uint16_t a, uint16_t b) { return a < b; });
}

uint16_t GetAverageRGB(CVyrImageRaster& image, uint16_t& red, uint16_t& green, uint16_t& blue) {
  Samples samples;
  if (!SamplesOf(image, "GetAverageRGB", true, samples)) {
    Clear(red, green, blue);
    return 0;
  }
  // Per line the average over the width, kept to 16 bits as a sample is;
  // then the average of those over the lines.
  const auto average = [&](auto sampleAt) {
    uint64_t sumOfLines = 0;
    for (uint64_t y = 0; y < samples.height; ++y) {
      uint64_t sum = 0;
      for (uint64_t x = 0; x < samples.width; ++x) sum += sampleAt(y, x);
      sumOfLines += static_cast<uint16_t>(sum / samples.width);
    }
    return static_cast<uint16_t>(sumOfLines / samples.height);
  };
  if (samples.layout == Layout::kSingle) {
    const uint16_t value = average([&](uint64_t y, uint64_t x) { return samples.At(y * samples.lineStride + x); });
    red = green = blue = value;
    return value;
  }
  uint16_t* outputs[3] = {&red, &green, &blue};
  for (uint32_t c = 0; c < 3; ++c) {
    *outputs[c] = average([&](uint64_t y, uint64_t x) { return samples.Color(y, c, x); });
  }
  return static_cast<uint16_t>((uint32_t{red} + green + blue) / 3);
}
