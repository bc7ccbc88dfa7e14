#include "korrix/SensorLineCoverage.h"

#include <algorithm>

#include "foundation/image/VyrImageInfo.h"
#include "foundation/results/VyrImageRasterAndInformation.h"
#include "settings/VyrSensorDummyPixels.h"

namespace korrix {

uint32_t UnreadSensorPositions(uint32_t sensorKind, uint32_t xResolution, uint32_t arrangedPixels) {
  if (sensorKind != 0) return 0;
  const VYRDUMMYPIXELS dummy = VyrLookupDummyPixels(sensorKind, xResolution);
  // Without dummy pixels the line is read whole, in reverse.
  if (dummy.Total() == 0) return 0;
  const uint64_t samples = uint64_t{arrangedPixels} + dummy.Total();
  return static_cast<uint32_t>(std::min<uint64_t>(samples % 3, arrangedPixels));
}

namespace {

template <class Sample>
void FillFromNearestRead(Sample* line, uint32_t pixels, uint32_t spp, uint32_t side, uint32_t unread) {
  if (line == nullptr || spp == 0 || unread == 0 || unread >= pixels) return;
  const bool front = side == 0;
  const uint64_t from = front ? pixels - unread - 1 : unread;
  for (uint32_t k = 0; k < unread; ++k) {
    const uint64_t to = front ? pixels - 1 - k : k;
    std::copy_n(line + from * spp, spp, line + to * spp);
  }
}

}  // namespace

void FillUnreadSensorPositions(uint16_t* line, uint32_t pixels, uint32_t spp, uint32_t side, uint32_t unread) {
  FillFromNearestRead(line, pixels, spp, side, unread);
}

void FillUnreadSensorPositions(uint8_t* line, uint32_t pixels, uint32_t spp, uint32_t side, uint32_t unread) {
  FillFromNearestRead(line, pixels, spp, side, unread);
}

void FillUnreadSensorPositions(CVyrImageRasterAndInformation& line, uint32_t side, uint32_t sensorKind) {
  if (line.GetBps() != 16 || line.GetPtr() == nullptr) return;
  const uint32_t pixels = line.GetWidth();
  const uint32_t spp = line.GetSpp() == 0 ? 1 : line.GetSpp();
  if (uint64_t{pixels} * spp * 2 > line.GetSize()) return;
  const uint32_t unread = UnreadSensorPositions(sensorKind, line.GetXResolution(), pixels);
  // The line's samples are 16-bit words in the image's bytes; a colour
  // line in line order holds a plane of each colour, each as long as the
  // scanned line (the usable width cut leaves the planes where they were).
  uint16_t* samples = reinterpret_cast<uint16_t*>(line.GetPtr());
  if (spp > 1 && line.GetRGBOrder() == static_cast<uint32_t>(LINE_ORDER)) {
    const uint64_t plane = std::min<uint64_t>(line.GetLineSize64(), line.GetSize()) / 2 / spp;
    if (plane < pixels) return;
    for (uint32_t c = 0; c < spp; ++c) FillUnreadSensorPositions(samples + c * plane, pixels, 1, side, unread);
    return;
  }
  FillUnreadSensorPositions(samples, pixels, spp, side, unread);
}

}  // namespace korrix
