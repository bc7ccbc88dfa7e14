// The shading steps of the Korrix band filter: every sensor sample of a
// raw band loses its own dark level and is scaled by its own gain, and the
// band comes down to 8 bits (colour in pixel order, whatever order the
// scanner sent). Shading16 is the 16-bit-to-16-bit form the calibration
// uses on its background lines.
//
// Method. out = min(gain x max(level - black, 0) / 2^16, 255) for 12-bit
// levels in 16-bit samples, / 2^12 for 8-bit ones; the stored black line
// is at 8-bit scale (the 12-bit level / 16), so it is taken sixteen times
// off a 12-bit level. Samples the shading lines do not reach, and images
// made of blank space, pass as without shading data (a 12-bit level / 16,
// 8 bits unchanged). Lines from the image's real height on are blank
// space the scanner object appended: they take the side's background
// (in Shading16 as 12-bit levels, sixteen times the 8-bit background).
// Cost: one pass per line over the raw buffers, O(samples).
#include <algorithm>
#include <cstring>

#include "filters/PlaneOrderImage.h"
#include "filters/UnshadedRun.h"
#include "filters/VyrKorrixFilter.h"
#include "foundation/log/LogFile.h"

namespace {

constexpr uint32_t kLineOrder = 1;
constexpr uint32_t kMaxLevel16 = 4095;

uint16_t Load16(const uint8_t* bytes, uint64_t index) {
  uint16_t value = 0;
  std::memcpy(&value, bytes + 2 * index, sizeof(value));
  return value;
}

void Store16(uint8_t* bytes, uint64_t index, uint16_t value) { std::memcpy(bytes + 2 * index, &value, sizeof(value)); }

uint8_t Shade16(uint32_t level, uint32_t black, uint32_t gain) {
  const uint32_t dark = 16 * black;
  if (level <= dark) return 0;
  return static_cast<uint8_t>(std::min<uint64_t>(uint64_t{gain} * (level - dark) / 65536, 255));
}

uint8_t Shade8(uint32_t level, uint32_t black, uint32_t gain) {
  if (level <= black) return 0;
  return static_cast<uint8_t>(std::min<uint32_t>(gain * (level - black) / 4096, 255));
}

// One run of samples of a line: the first `corrected` with their black
// and gain samples, the rest of `total` as without shading data. The
// output steps by `outStep` bytes (3 writes one colour of pixel triples).
template <bool Sixteen>
void ShadeRun(uint8_t* out, uint32_t outStep, const uint8_t* in, const uint8_t* black, const uint8_t* gain,
              uint64_t corrected, uint64_t total) {
  uint64_t i = 0;
  for (; i < corrected; ++i, out += outStep) {
    if constexpr (Sixteen) {
      *out = Shade16(Load16(in, i), Load16(black, i), Load16(gain, i));
    } else {
      *out = Shade8(in[i], Load16(black, i), Load16(gain, i));
    }
  }
  if (i < total) unshaded::Run(out, outStep, in + (Sixteen ? 2 : 1) * i, total - i, Sixteen);
}

void ShadeRun(bool sixteen, uint8_t* out, uint32_t outStep, const uint8_t* in, const uint8_t* black,
              const uint8_t* gain, uint64_t corrected, uint64_t total) {
  if (sixteen) {
    ShadeRun<true>(out, outStep, in, black, gain, corrected, total);
  } else {
    ShadeRun<false>(out, outStep, in, black, gain, corrected, total);
  }
}

// The samples a shading line really holds (an odd last byte is unused),
// and where its planes start: the line's own plane length when its record
// has one, else a third of its samples (a line loaded from a file keeps
// no record of its own).
struct LineSamples {
  const uint8_t* data = nullptr;
  uint64_t count = 0;
  uint64_t plane = 0;

  explicit LineSamples(CVyrImageRasterAndInformation& line) {
    count = line.GetSize() / 2;
    data = count > 0 ? line.GetPtr() : nullptr;
    plane = line.GetSync() / 2 > 0 ? line.GetSync() / 2 : count / 3;
  }
  const uint8_t* Plane(uint64_t p) const { return data + 2 * p * plane; }
  // Samples of plane p up to `wanted` that the line holds.
  uint64_t HeldInPlane(uint64_t p, uint64_t wanted) const {
    const uint64_t start = p * plane;
    if (start >= count) return 0;
    return std::min({wanted, plane, count - start});
  }
};

// Lines to shade: the source's height, or its real height when that is
// set and smaller (the rest is appended blank space).
uint32_t ImageLines(const CVyrImageRasterAndInformation& source) {
  const uint32_t height = source.GetHeight();
  const uint32_t real = source.GetRealImageHeight();
  return real == 0 || real > height ? height : real;
}

// True when `lines` lines of `lineBytes` lie in the image's buffer and a
// line holds `natural` bytes.
bool HoldsLines(CVyrImageRasterAndInformation& image, uint64_t lines, uint64_t lineBytes, uint64_t natural,
                uint64_t sync) {
  return !image.IsFileMode() && sync >= natural && lines * lineBytes <= image.GetSize();
}

bool IsPlaneOrder(const CVyrImageRaster& image) { return image.GetSpp() == 3 && image.GetRGBOrder() == kLineOrder; }

// A colour band shaded without lines: its planes interleaved in place.
bool UnshadedInPixelOrder(CVyrImageRasterAndInformation& image) {
  if (planeorder::InterleaveInPlace(image)) return true;
  LogError("CVyrKorrixFilter::Shading, the plane-order band of %u lines cannot be put in pixel order",
           image.GetHeight());
  return false;
}

// 12-bit levels that bring an 8-bit background back when the band comes
// to 8 bits (level / 16).
uint16_t BackgroundLevel12(uint32_t background8) { return static_cast<uint16_t>(16 * (background8 & 0xFF)); }

// Lines `first` to `end` of a 16-bit line-order image, each plane line
// painted with its level.
void PaintLines16(uint8_t* data, uint64_t sync, uint32_t planes, uint64_t width, uint64_t first, uint64_t end,
                  const uint16_t* levels) {
  for (uint64_t y = first; y < end; ++y) {
    for (uint32_t p = 0; p < planes; ++p) {
      uint8_t* line = data + (y * planes + p) * sync;
      for (uint64_t x = 0; x < width; ++x) Store16(line, x, levels[p]);
    }
  }
}

}  // namespace

// ------------------------------------------------------------ the step

bool CVyrKorrixFilter::Shading(CVyrImageRasterAndInformation& image, uint32_t, uint32_t, uint32_t, uint32_t side) {
  CLogFile::Printf("CVyrKorrixFilter::Shading called");
  if (GetFilterState_Shading(image) == FILTERSTATE_DONE) {
    CLogFile::Printf("CVyrKorrixFilter::Shading exit (state=%s)", GetFilterStateName(FILTERSTATE_DONE));
    return true;
  }
  if (image.GetSize() == 0) return true;
  if (side >= kSideCount) {
    LogError("CVyrKorrixFilter::Shading, side %u is neither front nor back", side);
    return false;
  }
  const uint32_t bps = image.GetBps();
  if (m_ShadingBlack[side].GetSize() == 0 || m_ShadingWhite[side].GetSize() == 0) {
    CLogFile::Printf("CVyrKorrixFilter::Shading GetSize == 0");
    // Without lines the band only comes to 8 bits and, colour, to pixel
    // order, as every step after this one takes it; the step stays to be
    // done.
    if (bps == 8) {
      CLogFile::Printf("CVyrKorrixFilter::Shading image.GetBps() == 8");
      return UnshadedInPixelOrder(image);
    }
    if (bps == 16) {
      CLogFile::Printf("CVyrKorrixFilter::Shading image.GetBps() == 16");
      return ReduceUnshadedTo8Bits(image) && UnshadedInPixelOrder(image);
    }
  }
  if (bps != 8 && bps != 16) {
    image.SetProcessFlag(ProcessList_Shading, VYR_PROCESS_DONE);
    return true;
  }
  if (bps == 8) CLogFile::Printf("CVyrKorrixFilter::Shading image.GetBps() == 8");
  const bool ok = bps == 16 || IsPlaneOrder(image) ? ShadeIntoNewImage(image, side) : ShadeInPlace(image, side);
  if (!ok) return false;
  image.SetProcessFlag(ProcessList_Shading, VYR_PROCESS_DONE);
  return true;
}

bool CVyrKorrixFilter::ShadeInPlace(CVyrImageRasterAndInformation& image, uint32_t side) {
  if (image.GetSpp() == 3) CLogFile::Printf("CVyrKorrixFilter::Shading image.GetSpp() == 3");
  if (image.IsBlankSpace()) return true;  // blank space passes as it came
  if (image.GetSpp() != 3) return ShadingGray(image, image, side);
  if (!ShadingColor(image, image, side)) return false;
  CLogFile::Printf("CVyrKorrixFilter::Shading ShadingColor after");
  return true;
}

bool CVyrKorrixFilter::ShadeIntoNewImage(CVyrImageRasterAndInformation& image, uint32_t side) {
  const bool planes = IsPlaneOrder(image);
  if (planes) {
    CLogFile::Printf("CVyrKorrixFilter::Shading image.GetSpp() == 3");
    CLogFile::Printf("image.GetRGBOrder() == LINE_ORDER");
  }
  VYRIMAGEINFO record = VyrEmptyImageInfo();
  record.lWidth = static_cast<int32_t>(image.GetWidth());
  record.lHeight = static_cast<int32_t>(image.GetHeight());
  record.lSpp = static_cast<int32_t>(image.GetSpp());
  record.lBps = 8;
  record.lSync = static_cast<int32_t>(uint64_t{image.GetSpp()} * image.GetWidth());
  record.lRGBOrder = 0;
  record.lXResolution = static_cast<int32_t>(image.GetXResolution());
  record.lYResolution = static_cast<int32_t>(image.GetYResolution());
  record.lRealImageHeight = static_cast<int32_t>(image.GetRealImageHeight());
  CVyrImageRasterAndInformation shaded;
  if (planes) CLogFile::Printf("CVyrKorrixFilter::Shading CVyrImageRasterAndInformation temp before");
  if (!shaded.CreateImageEx(&record, CVyrImageRaster::NewBytes::Overwritten)) {
    LogError("CVyrKorrixFilter::Shading, the %u x %u shaded image cannot be made", image.GetWidth(), image.GetHeight());
    return false;
  }
  if (planes) CLogFile::Printf("CVyrKorrixFilter::Shading temp.CreateImageEx(iInfo) size = %u", shaded.GetSize());
  // The shaded image carries the band's results and states from here, so
  // that its blank lines find the side's background; they go back to the
  // band when the shading fails.
  shaded.TakeInformation(image);
  const bool ok = image.IsBlankSpace()  ? ShadeBlankSpace(shaded, image)
                  : image.GetSpp() == 3 ? ShadingColor(shaded, image, side)
                                        : ShadingGray(shaded, image, side);
  if (!ok) {
    image.TakeInformation(shaded);
    return false;
  }
  if (image.GetSpp() == 3) CLogFile::Printf("CVyrKorrixFilter::Shading ShadingColor after");
  const bool blank = image.IsBlankSpace();
  image.Attach(shaded);
  image.SetBlankSpace(blank);
  if (planes) CLogFile::Printf("CVyrKorrixFilter::Shading image.Attach(temp) after");
  return true;
}

// Blank space carries no sensor data to correct: its samples are only
// brought to the 8-bit pixel-order form (12-bit levels / 16).
bool CVyrKorrixFilter::ShadeBlankSpace(CVyrImageRasterAndInformation& destination,
                                       CVyrImageRasterAndInformation& source) {
  return ShadeLines(destination, source, nullptr, nullptr, "Shading");
}

bool CVyrKorrixFilter::ReduceUnshadedTo8Bits(CVyrImageRasterAndInformation& image) {
  // Without shading data the levels only lose their low four bits, in
  // place; the step stays to be done when the data arrive.
  const bool planes = IsPlaneOrder(image);
  const uint64_t width = image.GetWidth();
  const uint64_t spp = image.GetSpp();
  const uint64_t sync = image.GetSync();
  const uint64_t lines = image.GetHeight();
  const uint64_t samples = planes ? width : spp * width;  // per plane line or per line
  const uint64_t runs = planes ? 3 : 1;
  if (!HoldsLines(image, lines, image.GetLineSize64(), 2 * samples, sync)) {
    LogError("CVyrKorrixFilter::Shading, the band does not hold its %llu lines",
             static_cast<unsigned long long>(lines));
    return false;
  }
  uint8_t* data = image.GetPtr();
  for (uint64_t run = 0; run < lines * runs; ++run) {
    // Writing run r's bytes never reaches a source byte not read yet:
    // every output offset is below its input offset.
    const uint8_t* in = data + run * sync;
    uint8_t* out = data + run * samples;
    unshaded::Run(out, 1, in, samples, true);
  }
  image.m_vyrImageInfo.lBps = 8;
  image.m_vyrImageInfo.lSync = static_cast<int32_t>(samples);
  return image.ResizeBuffer(CVyrImageRaster::NewBytes::Overwritten);
}

// ------------------------------------------------------------ the workers

bool CVyrKorrixFilter::ShadingGray(CVyrImageRasterAndInformation& destination, CVyrImageRasterAndInformation& source,
                                   uint32_t side) {
  if (side >= kSideCount) return false;
  return ShadeLines(destination, source, &m_ShadingBlack[side], &m_ShadingWhite[side], "ShadingGray");
}

bool CVyrKorrixFilter::ShadingColor(CVyrImageRasterAndInformation& destination, CVyrImageRasterAndInformation& source,
                                    uint32_t side) {
  if (side >= kSideCount) return false;
  if (source.GetRGBOrder() != 0 && source.GetRGBOrder() != kLineOrder) {
    LogError("CVyrKorrixFilter::ShadingColor, RGB order %u is not known", source.GetRGBOrder());
    return false;
  }
  return ShadeLines(destination, source, &m_ShadingBlack[side], &m_ShadingWhite[side], "ShadingColor");
}

bool CVyrKorrixFilter::ShadeLines(CVyrImageRasterAndInformation& destination, CVyrImageRasterAndInformation& source,
                                  CVyrImageRasterAndInformation* black, CVyrImageRasterAndInformation* gains,
                                  const char* worker) {
  const bool sixteen = source.GetBps() == 16;
  if (!sixteen && source.GetBps() != 8) {
    LogError("CVyrKorrixFilter::%s, %u bits per sample cannot be shaded", worker, source.GetBps());
    return false;
  }
  const bool planes = IsPlaneOrder(source);
  const uint64_t width = source.GetWidth();
  const uint64_t spp = source.GetSpp() == 3 ? 3 : 1;
  const uint64_t bytes = sixteen ? 2 : 1;
  const uint32_t lines = std::min(ImageLines(source), destination.GetHeight());
  const uint64_t sourceSync = source.GetSync();
  const uint64_t sourceNatural = (planes ? width : spp * width) * bytes;
  const uint64_t outSamples = spp * width;
  if (!HoldsLines(source, lines, source.GetLineSize64(), sourceNatural, sourceSync) ||
      !HoldsLines(destination, lines, destination.GetLineSize64(), outSamples, destination.GetSync()) ||
      destination.GetBps() != 8 || destination.GetSpp() != spp || IsPlaneOrder(destination) ||
      destination.GetWidth() != width) {
    LogError("CVyrKorrixFilter::%s, the images do not hold %u lines of %llu samples", worker, lines,
             static_cast<unsigned long long>(outSamples));
    return false;
  }
  bool whole = true;
  uint8_t* in = source.GetPtr();
  uint8_t* out = destination.GetPtr();
  const uint64_t inStep = source.GetLineSize64();
  const uint64_t outStep = destination.GetLineSize64();
  uint64_t corrected[3] = {0, 0, 0};
  const uint8_t* blackAt[3] = {nullptr, nullptr, nullptr};
  const uint8_t* gainAt[3] = {nullptr, nullptr, nullptr};
  if (black != nullptr && gains != nullptr) {
    const LineSamples dark(*black);
    const LineSamples gain(*gains);
    if (planes) {
      for (uint32_t p = 0; p < 3; ++p) {
        corrected[p] = std::min(dark.HeldInPlane(0, width), gain.HeldInPlane(p, width));
        blackAt[p] = dark.data;
        gainAt[p] = corrected[p] > 0 ? gain.Plane(p) : nullptr;
        whole &= corrected[p] == width;
      }
    } else {
      corrected[0] = std::min({outSamples, dark.count, gain.count});
      blackAt[0] = dark.data;
      gainAt[0] = gain.data;
      whole = corrected[0] == outSamples;
    }
  }
  for (uint32_t y = 0; y < lines; ++y) {
    const uint8_t* line = in + y * inStep;
    uint8_t* target = out + y * outStep;
    if (planes) {
      for (uint32_t p = 0; p < 3; ++p) {
        ShadeRun(sixteen, target + p, 3, line + p * sourceSync, blackAt[p], gainAt[p], corrected[p], width);
      }
    } else {
      ShadeRun(sixteen, target, 1, line, blackAt[0], gainAt[0], corrected[0], outSamples);
    }
  }
  if (!whole && black != nullptr) {
    LogError(
        "CVyrKorrixFilter::%s, the shading lines do not reach every sample of a %llu-pixel line; the rest is "
        "not shaded",
        worker, static_cast<unsigned long long>(width));
  }
  if (destination.GetHeight() > lines && !ImageBottomFillFilter(destination, lines, destination.GetHeight())) {
    LogError("CVyrKorrixFilter::%s, !ImageBottomFillFilterEx(temp, %u, %u)", worker, lines, destination.GetHeight());
    return false;
  }
  return true;
}

// ------------------------------------------------------------ 16 bits to 16 bits

bool CVyrKorrixFilter::Shading16(CVyrImageRasterAndInformation& image, uint32_t, uint32_t, uint32_t, uint32_t side) {
  if (image.GetBps() != 16) {
    LogError("CVyrKorrixFilter::Shading16 image.GetBps() != 16");
    return false;
  }
  if (image.GetRGBOrder() != kLineOrder) {
    LogError("CVyrKorrixFilter::Shading16 not implemented");
    return false;
  }
  const uint32_t spp = image.GetSpp();
  if (spp != 1 && spp != 3) {
    LogError("CVyrKorrixFilter::Shading16 Unknown spp : %u", spp);
    return false;
  }
  if (side >= kSideCount) return false;
  const uint64_t width = image.GetWidth();
  const uint64_t sync = image.GetSync();
  const uint64_t lines = image.GetHeight();
  if (!HoldsLines(image, lines, image.GetLineSize64(), 2 * width, sync)) {
    LogError("CVyrKorrixFilter::Shading16, the image does not hold its %llu lines",
             static_cast<unsigned long long>(lines));
    return false;
  }
  CVyrImageRasterAndInformation result;
  if (!result.CreateImageEx(image.GetImageInfo(), CVyrImageRaster::NewBytes::Overwritten)) {
    LogError("CVyrKorrixFilter::Shading16 temp.CreateImageEx(*image.GetImageInfo()) == false");
    return false;
  }
  const LineSamples black(m_ShadingBlack[side]);
  const LineSamples gain(m_ShadingWhite[side]);
  bool whole = true;
  uint64_t corrected[3];
  for (uint32_t p = 0; p < spp; ++p) {
    corrected[p] = black.data != nullptr && gain.data != nullptr
                       ? std::min(black.HeldInPlane(p, width), gain.HeldInPlane(p, width))
                       : 0;
    whole &= corrected[p] == width;
  }
  const uint8_t* in = image.GetPtr();
  uint8_t* out = result.GetPtr();
  const uint64_t shadedLines = ImageLines(image);
  for (uint64_t y = 0; y < shadedLines; ++y) {
    for (uint32_t p = 0; p < spp; ++p) {
      const uint64_t offset = (y * spp + p) * sync;
      const uint8_t* dark = corrected[p] > 0 ? black.Plane(p) : nullptr;
      const uint8_t* lift = corrected[p] > 0 ? gain.Plane(p) : nullptr;
      for (uint64_t x = 0; x < width; ++x) {
        const uint32_t level = Load16(in + offset, x);
        uint32_t shaded = std::min(level, kMaxLevel16);  // samples the lines miss keep their level
        if (x < corrected[p]) {
          const uint32_t blackLevel = 16u * Load16(dark, x);
          shaded = level <= blackLevel ? 0
                                       : static_cast<uint32_t>(std::min<uint64_t>(
                                             uint64_t{Load16(lift, x)} * (level - blackLevel) / 4096, kMaxLevel16));
        }
        Store16(out + offset, x, static_cast<uint16_t>(shaded));
      }
    }
  }
  if (!whole) {
    LogError("CVyrKorrixFilter::Shading16, the shading lines do not reach every sample of a %llu-pixel line",
             static_cast<unsigned long long>(width));
  }
  // Lines from the real height on are the blank space appended to the
  // band: the side's background, as the 8-bit shading paints it.
  if (shadedLines < lines) {
    const uint32_t window = KeysOf(image).Window();
    const uint32_t colour = GetFillValueColor(image, side, window);
    const uint16_t levels[3] = {
        spp == 3 ? BackgroundLevel12(colour) : BackgroundLevel12(GetFillValueGray(image, side, window)),
        BackgroundLevel12(colour >> 8), BackgroundLevel12(colour >> 16)};
    PaintLines16(out, sync, spp, width, shadedLines, lines, levels);
  }
  const bool blank = image.IsBlankSpace();
  static_cast<CVyrImageRaster&>(image).Attach(result);
  image.SetBlankSpace(blank);
  return true;
}
