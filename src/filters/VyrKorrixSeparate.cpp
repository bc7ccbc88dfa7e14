// Side separation of the Korrix family: a combined raster whose lines hold
// the front and back samples interleaved (8-bit, or 12-bit packed two to
// three bytes) becomes a front and a back image. 12-bit samples are
// extended to 16-bit containers on the way and the sensor's segments put
// into scan order; both images end at the scanner window's width.
//
// Cost: one pass over the combined data. 12-bit samples are decoded
// straight from the packed bytes into their places, the front already
// turned; the front is written over the combined data, so only the back
// needs new memory (the combined buffer keeps its capacity). The combined
// image keeps its results, states and side data (only its pixels are
// replaced), and so does the back image.
#include <algorithm>
#include <cstring>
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

void CVyrKorrixFilter::SeparateTwelveBitLines(CVyrImageRasterAndInformation& combined, CVyrImageRaster& rear,
                                              uint32_t lines, uint32_t samples, const VYRDUMMYPIXELS& dummy) {
  // The front is written over the combined data it replaces. Front line l
  // ends before combined line l + 1 begins (two bytes per side sample
  // against three per sample pair), so no line is read after it is
  // overwritten, and the front needs no pages of its own. Only the first
  // lines, whose front reaches into their own combined bytes, are copied
  // aside before they are read.
  const uint32_t sync = combined.GetSync();
  const uint32_t sideSamples = samples / 2;
  const uint32_t arranged = sideSamples > dummy.Total() ? sideSamples - dummy.Total() : 0;
  const uint32_t kind = GetSensorKind();
  const uint32_t xResolution = combined.GetXResolution();
  std::vector<uint8_t> line(sync);
  uint8_t* data = combined.GetPtr();
  uint16_t* rearData = reinterpret_cast<uint16_t*>(rear.GetPtr());
  bool fellBack = false;
  const uint64_t frontSync = 2ull * sideSamples;
  for (uint32_t l = 0; l < lines; ++l) {
    const uint8_t* packed = data + uint64_t{l} * sync;
    if ((uint64_t{l} + 1) * frontSync > uint64_t{l} * sync) {
      std::memcpy(line.data(), packed, sync);
      packed = line.data();
    }
    uint16_t* front = reinterpret_cast<uint16_t*>(data + uint64_t{l} * frontSync);
    uint16_t* back = rearData + uint64_t{l} * sideSamples;
    if (dummy.Total() == 0) {
      sensorline::SeparateSensorLineFast(front, back, packed, samples);
    } else if (kind == 0) {
      sensorline::SeparateSensorLineKind0Fast(front, back, sideSamples, packed, samples, dummy.left, dummy.middle,
                                              dummy.right);
    } else if (!sensorline::SeparateSensorLineByResolutionFast(front, back, sideSamples, packed, samples, kind,
                                                               xResolution, arranged)) {
      // The fixed segment positions do not fit this line.
      sensorline::SeparateSensorLineFast(front, back, packed, samples);
      fellBack = true;
    }
  }
  if (fellBack) {
    LogError("CVyrKorrixFilter::Separate, %u samples per line do not fit the sensor layout of kind %u at %u dpi",
             samples, kind, xResolution);
  }
}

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
    const uint32_t sideSync = 2 * sideSamples;
    CVyrImageRaster rear;
    if (!MakeSide(rear, info, 16, sideSync)) {
      LogError("CVyrKorrixFilter::Separate, CreateImage failed");
      return false;
    }
    CLogFile::Printf("Extend12To16BitAndSeparate Start");
    SeparateTwelveBitLines(combined, rear, lines, samples, dummy);
    // The front took the combined image's bytes: its record follows.
    VYRIMAGEINFO& record = combined.m_vyrImageInfo;
    record.lWidth /= 2;
    record.lBps = 16;
    record.lSync = static_cast<int32_t>(sideSync);
    // Shrinking keeps the front's lines in place.
    if (!combined.ResizeBuffer()) LogError("CVyrKorrixFilter::Separate, ResizeBuffer failed");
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
