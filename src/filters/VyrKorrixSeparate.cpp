// Side separation of the Korrix family: a combined raster whose lines hold
// the front and back samples interleaved (8-bit, or 12-bit packed two to
// three bytes) becomes a front and a back image. 12-bit samples are
// extended to 16-bit containers on the way and the sensor's segments put
// into scan order; both images end at the scanner window's width.
//
// Cost: one pass over the combined data per line, plus, for 12-bit data,
// one unpack into a work buffer of one 16-bit sample per combined sample,
// allocated once per image. The combined image keeps its results, states
// and side data (only its pixels are replaced), and so does the back image.
#include <algorithm>
#include <vector>

#include "filters/SensorLineRoutines.h"
#include "filters/VyrKorrixFilter.h"
#include "foundation/diagnostics/LogDump.h"
#include "foundation/log/LogFile.h"
#include "settings/VyrSensorDummyPixels.h"
#include "settings/VyrSetting.h"

namespace {

// Lines of an image: planes of line-order colour are lines of their own.
uint32_t PlaneLines(const CVyrImageRaster& image) {
  const bool planes = image.GetSpp() == 3 && image.GetRGBOrder() == static_cast<uint32_t>(LINE_ORDER);
  return image.GetHeight() * (planes ? 3 : 1);
}

// Samples of one line or plane line.
uint32_t SamplesPerLine(const CVyrImageRaster& image) {
  const bool pixelColor = image.GetSpp() == 3 && image.GetRGBOrder() == static_cast<uint32_t>(PIXEL_ORDER);
  return image.GetWidth() * (pixelColor ? 3 : 1);
}

// True when the buffer holds `lines` lines of `stride` bytes.
bool HoldsLines(CVyrImageRasterAndInformation& image, uint64_t lines, uint64_t stride) {
  return image.GetPtr() != nullptr && lines * stride <= image.GetSize();
}

bool MakeSide(CVyrImageRaster& side, const VYRIMAGEINFO& combined, uint32_t bitsPerSample, uint32_t sync) {
  VYRIMAGEINFO record = combined;
  record.lWidth = combined.lWidth / 2;
  record.lBps = static_cast<int32_t>(bitsPerSample);
  record.lSync = static_cast<int32_t>(sync);
  return side.CreateImageEx(&record);
}

}  // namespace

bool CVyrKorrixFilter::Separate(CVyrImageRasterAndInformation& combined, CVyrImageRasterAndInformation& back) {
  if (combined.IsFileMode() || back.IsFileMode()) {
    LogError("CVyrKorrixFilter::Separate, an image in file mode cannot be separated");
    return false;
  }
  const VYRIMAGEINFO info = *combined.GetImageInfo();
  const VYRDUMMYPIXELS dummy = VyrLookupDummyPixels(GetSensorKind(), combined.GetXResolution());
  const uint32_t lines = PlaneLines(combined);
  const uint32_t samples = SamplesPerLine(combined);  // both sides
  const uint32_t sync = combined.GetSync();
  const uint32_t bits = combined.GetBps();
  bool separated = false;

  if (bits == 8) {
    if ((sync & 1) != 0) {
      LogError("CVyrKorrixFilter::Separate, the combined line has an odd byte count (%u)", sync);
      return false;
    }
    if (!HoldsLines(combined, lines, sync)) {
      LogError("CVyrKorrixFilter::Separate, the data do not hold %u lines of %u bytes", lines, sync);
      return false;
    }
    CVyrImageRaster front;
    CVyrImageRaster rear;
    if (!MakeSide(front, info, 8, sync / 2) || !MakeSide(rear, info, 8, sync / 2)) {
      LogError("CVyrKorrixFilter::Separate, CreateImage failed");
      return false;
    }
    CLogFile::Printf("KorrixSeparate Start");
    HexDump("ComplexImg : ", combined.GetPtr(), combined.GetSize(), 0);
    const uint32_t pairs = std::min(samples / 2, sync / 2);
    const uint8_t* source = combined.GetPtr();
    uint8_t* frontData = front.GetPtr();
    uint8_t* rearData = rear.GetPtr();
    const uint32_t sideSync = sync / 2;
    for (uint32_t line = 0; line < lines; ++line) {
      const uint8_t* from = source + uint64_t{line} * sync;
      uint8_t* f = frontData + uint64_t{line} * sideSync;
      uint8_t* r = rearData + uint64_t{line} * sideSync;
      for (uint32_t i = 0; i < pairs; ++i) {
        f[pairs - 1 - i] = from[2 * i];
        r[i] = from[2 * i + 1];
      }
    }
    HexDump("Separate front : ", front.GetPtr(), front.GetSize(), 0);
    HexDump("Separate back : ", rear.GetPtr(), rear.GetSize(), 0);
    static_cast<CVyrImageRaster&>(combined).Attach(front);
    static_cast<CVyrImageRaster&>(back).Attach(rear);
    separated = true;
  } else if (bits == 12) {
    if (sync < sensorline::PackedBytes(samples) || !HoldsLines(combined, lines, sync)) {
      LogError("CVyrKorrixFilter::Separate, the 12-bit data do not hold %u lines of %u samples", lines, samples);
      return false;
    }
    const uint32_t sideSamples = samples / 2;
    CVyrImageRaster front;
    CVyrImageRaster rear;
    if (!MakeSide(front, info, 16, 2 * sideSamples) || !MakeSide(rear, info, 16, 2 * sideSamples)) {
      LogError("CVyrKorrixFilter::Separate, CreateImage failed");
      return false;
    }
    CLogFile::Printf("Extend12To16BitAndSeparate Start");
    std::vector<uint16_t> work(samples);
    const uint8_t* source = combined.GetPtr();
    uint16_t* frontData = reinterpret_cast<uint16_t*>(front.GetPtr());
    uint16_t* rearData = reinterpret_cast<uint16_t*>(rear.GetPtr());
    const uint32_t kind = GetSensorKind();
    const int64_t arranged = int64_t{sideSamples} - dummy.Total();
    bool fellBack = false;
    for (uint32_t line = 0; line < lines; ++line) {
      const uint8_t* from = source + uint64_t{line} * sync;
      uint16_t* f = frontData + uint64_t{line} * sideSamples;
      uint16_t* r = rearData + uint64_t{line} * sideSamples;
      if (dummy.Total() == 0) {
        sensorline::SeparateSensorLine(f, r, from, work.data(), samples);
        continue;
      }
      if (kind == 0) {
        sensorline::SeparateSensorLineKind0(f, r, sideSamples, from, work.data(), samples, dummy.left, dummy.middle,
                                            dummy.right);
      } else if (!sensorline::SeparateSensorLineByResolution(f, r, sideSamples, from, work.data(), samples, kind,
                                                             combined.GetXResolution())) {
        // The fixed segment positions do not fit this line.
        sensorline::SeparateSensorLine(f, r, from, work.data(), samples);
        fellBack = true;
        continue;
      }
      if (arranged > 0) sensorline::ReverseSamples(f, static_cast<uint32_t>(arranged));
    }
    if (fellBack) {
      LogError("CVyrKorrixFilter::Separate, %u samples per line do not fit the sensor layout of kind %u at %u dpi",
               samples, kind, combined.GetXResolution());
    }
    static_cast<CVyrImageRaster&>(combined).Attach(front);
    static_cast<CVyrImageRaster&>(back).Attach(rear);
    separated = true;
  }
  if (separated) back.SetBlankSpace(combined.IsBlankSpace());

  // Both sides end at the width of their scanner window, which leaves the
  // dummy pixels out; a width the lines do not have is not taken.
  CVyrImageRasterAndInformation* sides[2] = {&combined, &back};
  for (uint32_t side = 0; side < kSideCount; ++side) {
    const uint32_t width = m_pSetting->GetWidthInPixels(CVyrSetting::SCANNER, side, 0);
    CVyrImageRasterAndInformation& image = *sides[side];
    if (width == 0 || (image.GetWidth() != 0 && width > image.GetWidth())) {
      LogError("CVyrKorrixFilter::Separate, the window width %u of the %s does not fit the image width %u", width,
               GetSideName(side), image.GetWidth());
      continue;
    }
    image.SetWidth(static_cast<int32_t>(width));
  }
  return true;
}
