// Deleting punch holes (see HoleFiller.h for the method and its cost).
#include "runtime/punchfix/HoleFiller.h"

#include <algorithm>
#include <cmath>

namespace punchfix {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kWideningMm = 0.5;
constexpr double kRingMm = 1.0;

// A hole at one image's resolution, in pixels, pixel centres at + 0.5.
struct Disc {
  double x = 0;
  double y = 0;
  double fill = 0;  // radius of the filled disc
  double ring = 0;  // outer radius of the ring read around it
  uint32_t left = 0, top = 0, right = 0, bottom = 0;  // the ring's square, clipped, right and bottom exclusive

  // Left squared, so callers compare it with squared radii and no root is taken for each pixel.
  double Distance2(uint32_t px, uint32_t py) const {
    const double dx = px + 0.5 - x;
    const double dy = py + 0.5 - y;
    return dx * dx + dy * dy;
  }
};

// Scales the hole from its own units to the image's resolution, so one list of holes serves images
// of different resolutions.
Disc DiscOf(const Hole& hole, const PunchImage& image) {
  const double scale = static_cast<double>(image.Resolution()) / kPunchfixUnitsPerInch;
  const double pixelsPerMm = image.Resolution() / kMmPerInch;
  Disc disc;
  disc.x = hole.x * scale;
  disc.y = hole.y * scale;
  disc.fill = hole.radius * scale + kWideningMm * pixelsPerMm;
  disc.ring = disc.fill + kRingMm * pixelsPerMm;
  // Clamping comes before the cast because converting a negative double to uint32_t is undefined.
  // A disc wholly off the page ends with equal bounds, so its loops visit nothing.
  const auto clip = [](double v, uint32_t limit) {
    return static_cast<uint32_t>(std::clamp(v, 0.0, static_cast<double>(limit)));
  };
  disc.left = clip(std::floor(disc.x - disc.ring), image.Width());
  // The extra 1 makes the bound exclusive: an outer edge at 20.3 gives 22, so column 21 is still
  // visited. The distance test drops the surplus pixels.
  disc.right = clip(std::ceil(disc.x + disc.ring) + 1, image.Width());
  disc.top = clip(std::floor(disc.y - disc.ring), image.Height());
  disc.bottom = clip(std::ceil(disc.y + disc.ring) + 1, image.Height());
  return disc;
}

template <class Visit>
void ForEachPixel(const Disc& disc, Visit visit) {
  for (uint32_t y = disc.top; y < disc.bottom; ++y)
    for (uint32_t x = disc.left; x < disc.right; ++x) visit(x, y, disc.Distance2(x, y));
}

// The ring is read completely before a pixel is written, and both passes split at the same
// `inner`, so the hole's own pixels never count as paper.
bool FillBits(const PunchImage& image, const Disc& disc) {
  uint64_t set = 0;
  uint64_t count = 0;
  const double inner = disc.fill * disc.fill;
  const double outer = disc.ring * disc.ring;
  ForEachPixel(disc, [&](uint32_t x, uint32_t y, double d2) {
    if (d2 <= inner || d2 > outer) return;
    ++count;
    set += image.Bit(x, y) ? 1 : 0;
  });
  if (count == 0) return false;
  // A strict majority is needed to set the bits: with 10 set of 20 the test is 20 > 20, and the
  // disc is cleared.
  const bool paper = 2 * set > count;
  ForEachPixel(disc, [&](uint32_t x, uint32_t y, double d2) {
    if (d2 <= inner) image.SetBit(x, y, paper);
  });
  return true;
}

bool FillSamples(const PunchImage& image, const Disc& disc) {
  // Room for three planes, here and in `paper`; an image with more would overrun both arrays.
  uint64_t sums[3] = {};
  uint64_t count = 0;
  const uint32_t planes = image.Planes();
  const double inner = disc.fill * disc.fill;
  const double outer = disc.ring * disc.ring;
  ForEachPixel(disc, [&](uint32_t x, uint32_t y, double d2) {
    if (d2 <= inner || d2 > outer) return;
    ++count;
    for (uint32_t p = 0; p < planes; ++p) sums[p] += *image.Sample(x, y, p);
  });
  if (count == 0) return false;
  uint8_t paper[3];
  // Adding half the count rounds to nearest: a sum of 1002 over 4 pixels gives 1004 / 4 = 251,
  // where plain division would give 250.
  for (uint32_t p = 0; p < planes; ++p) paper[p] = static_cast<uint8_t>((sums[p] + count / 2) / count);
  ForEachPixel(disc, [&](uint32_t x, uint32_t y, double d2) {
    if (d2 > inner) return;
    for (uint32_t p = 0; p < planes; ++p) *image.Sample(x, y, p) = paper[p];
  });
  return true;
}

}  // namespace

// Holes are filled in list order on the same image, so where two lie close together the later ring
// reads pixels the earlier fill has written.
int32_t FillHoles(const PunchImage& image, const std::vector<Hole>& holes) {
  int32_t filled = 0;
  for (const Hole& hole : holes) {
    const Disc disc = DiscOf(hole, image);
    const bool done = image.Bits() == 1 ? FillBits(image, disc) : FillSamples(image, disc);
    filled += done ? 1 : 0;
  }
  return filled;
}

}  // namespace punchfix
