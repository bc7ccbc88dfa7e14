// Finding punch holes (see HoleFinder.h for the method and its cost).
#include "runtime/punchfix/HoleFinder.h"

#include <algorithm>
#include <cmath>

#include "runtime/support/Components.h"

namespace punchfix {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kBandMm = 25.0;
constexpr double kSmallestMm = 4.0;
constexpr double kLargestMm = 9.0;
// Longer side over shorter: a box 40 pixels wide may be 52 high, but not 53.
constexpr double kMostAspect = 1.3;
constexpr double kLeastFill = 0.70;
constexpr double kMostFill = 1.15;
constexpr double kMatchMm = 2.0;
constexpr double kPi = 3.14159265358979323846;

// A strip of the image, and which of its sides face the rest of the image.
struct Strip {
  uint32_t left = 0;
  uint32_t top = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  bool openLeft = false;
  bool openRight = false;
  bool openTop = false;
  bool openBottom = false;
};

// The strips overlap at the corners, so a hole there can turn up twice; FindInStrip drops the
// repeat. A side is open only where the strip stops short of the image, so on a page narrower than
// the band the left and right strips both span the full width and neither has an open side.
std::vector<Strip> EdgeStrips(uint32_t width, uint32_t height, uint32_t band) {
  const uint32_t across = std::min(band, width);
  const uint32_t down = std::min(band, height);
  Strip top{0, 0, width, down};
  top.openBottom = down < height;
  Strip bottom{0, height - down, width, down};
  bottom.openTop = down < height;
  Strip left{0, 0, across, height};
  left.openRight = across < width;
  Strip right{width - across, 0, across, height};
  right.openLeft = across < width;
  return {top, bottom, left, right};
}

// A component on an open side may continue beyond the strip, so its box and area can't be relied
// on. The test needs strip coordinates and must run before FindInStrip shifts the box to the page.
bool TouchesOpenSide(const vyrrt::Component& c, const Strip& strip) {
  return (strip.openLeft && c.left == 0) || (strip.openRight && c.right == strip.width - 1) ||
         (strip.openTop && c.top == 0) || (strip.openBottom && c.bottom == strip.height - 1);
}

// Expects page coordinates. A component touching the page's border is refused first, whatever its
// shape; the size, aspect and fill tests follow.
bool IsHole(const vyrrt::Component& c, const PunchImage& image) {
  if (c.left == 0 || c.top == 0 || c.right + 1 >= image.Width() || c.bottom + 1 >= image.Height()) return false;
  const double pixelsPerMm = image.Resolution() / kMmPerInch;
  const double width = c.Width();
  const double height = c.Height();
  const double smallest = kSmallestMm * pixelsPerMm;
  const double largest = kLargestMm * pixelsPerMm;
  if (std::min(width, height) < smallest || std::max(width, height) > largest) return false;
  if (std::max(width, height) > kMostAspect * std::min(width, height)) return false;
  const double radius = (width + height) / 4.0;
  // The area is measured against a circle of the mean diameter. A solid disc comes out near 1,
  // while a solid 40 x 40 square gives 1600 / 1257 = 1.27 and is refused.
  const double fill = static_cast<double>(c.area) / (kPi * radius * radius);
  return fill >= kLeastFill && fill <= kMostFill;
}

Hole HoleOf(const vyrrt::Component& c, uint32_t resolution) {
  const double scale = static_cast<double>(kPunchfixUnitsPerInch) / resolution;
  Hole hole;
  // The right and bottom of a component are inclusive, hence the 1: columns 10 to 19 have their
  // middle at 15, the same edge-based scale on which DiscOf puts pixel centres at + 0.5.
  hole.x = static_cast<uint32_t>(std::lround((c.left + c.right + 1) / 2.0 * scale));
  hole.y = static_cast<uint32_t>(std::lround((c.top + c.bottom + 1) / 2.0 * scale));
  hole.radius = static_cast<uint32_t>(std::lround((c.Width() + c.Height()) / 4.0 * scale));
  return hole;
}

void FindInStrip(const PunchImage& image, const Strip& strip, uint32_t level, std::vector<Hole>& holes) {
  vyrrt::ComponentBuilder builder(strip.width);
  std::vector<uint8_t> mask(strip.width);
  for (uint32_t y = strip.top; y < strip.top + strip.height; ++y) {
    image.MarkDark(y, strip.left, strip.left + strip.width, level, mask.data());
    builder.AddLine(mask.data());
  }
  // Taken by value because the box is moved from strip to page coordinates in place.
  for (vyrrt::Component c : builder.Finish()) {
    if (TouchesOpenSide(c, strip)) continue;
    c.left += strip.left;
    c.right += strip.left;
    c.top += strip.top;
    c.bottom += strip.top;
    if (!IsHole(c, image)) continue;
    const Hole hole = HoleOf(c, image.Resolution());
    // Exact equality is enough: a hole lying whole in two strips has the same page box in both,
    // and so rounds to the same centre and radius.
    const bool known = std::any_of(holes.begin(), holes.end(), [&](const Hole& h) {
      return h.x == hole.x && h.y == hole.y && h.radius == hole.radius;
    });
    if (!known) holes.push_back(hole);
  }
}

}  // namespace

std::vector<Hole> FindHoles(const PunchImage& image, uint32_t level) {
  // At 300 dpi the band is 295 pixels. A hole must lie whole within one strip to be found, so one
  // straddling the band's inner edge is passed over.
  const auto band = static_cast<uint32_t>(std::lround(kBandMm * image.Resolution() / kMmPerInch));
  std::vector<Hole> holes;
  // A band of at least 1 keeps `strip.width - 1` and `strip.height - 1` from wrapping when the
  // product rounds to 0.
  for (const Strip& strip : EdgeStrips(image.Width(), image.Height(), std::max(band, 1u))) {
    FindInStrip(image, strip, level, holes);
  }
  return holes;
}

// Keeps the holes of `first` that have a partner in `second` at the mirrored place, in their own
// coordinates and order. Radii are not compared, one partner may confirm several holes, and an
// empty `second` leaves none.
std::vector<Hole> MirroredHoles(const std::vector<Hole>& first, const std::vector<Hole>& second,
                                const PunchImage& mirror, bool sidesAligned) {
  const double scale = static_cast<double>(kPunchfixUnitsPerInch) / mirror.Resolution();
  const double width = mirror.Width() * scale;
  const double height = mirror.Height() * scale;
  const double reach = kMatchMm * kPunchfixUnitsPerInch / kMmPerInch;
  std::vector<Hole> kept;
  for (const Hole& hole : first) {
    // One axis is flipped, using the mirror page's size: top to bottom when `sidesAligned` is set,
    // left to right otherwise. On a page 2000 units wide, a hole at x = 150 is then looked for at
    // 1850.
    const double x = sidesAligned ? hole.x : width - hole.x;
    const double y = sidesAligned ? height - hole.y : hole.y;
    const bool confirmed = std::any_of(second.begin(), second.end(),
                                       [&](const Hole& other) { return std::hypot(other.x - x, other.y - y) <= reach; });
    if (confirmed) kept.push_back(hole);
  }
  return kept;
}

}  // namespace punchfix
