// Turning a page about a corner (see Rotation.h).
#include "runtime/support/Rotation.h"

#include <algorithm>
#include <cmath>

namespace vyrrt {

namespace {

// One pixel in 16.16 fixed point; a whole position is the centre of a pixel.
constexpr int64_t kOne = 1 << 16;

int64_t Fixed(double value) { return static_cast<int64_t>(std::llround(value * kOne)); }

// Channel 0 takes the lowest byte: a fill of 0x112233 writes 0x33, 0x22, 0x11.
uint8_t FillSample(uint32_t fill, uint32_t channel) { return static_cast<uint8_t>(fill >> (8 * channel)); }

// A source position in 16.16, clamped to the pixel grid when within half a
// pixel of it; false when further out.
bool Inside(int64_t position, uint32_t size) {
  // For 100 pixels this accepts -0.5 up to but not including 99.5, the full area the pixels cover
  // when centres lie at 0 to 99.
  return position >= -kOne / 2 && position < (int64_t{size} - 1) * kOne + kOne / 2;
}

// One destination pixel anywhere: fill outside, edge pixels repeated
// within half a pixel of the source.
void SlowPixel(const RasterView& source, int64_t sx, int64_t sy, Sampling sampling, uint32_t fill, uint8_t* out) {
  const uint32_t channels = source.channels;
  if (!Inside(sx, source.width) || !Inside(sy, source.height)) {
    for (uint32_t c = 0; c < channels; ++c) out[c] = FillSample(fill, c);
    return;
  }
  const int64_t lastX = (int64_t{source.width} - 1) * kOne, lastY = (int64_t{source.height} - 1) * kOne;
  // The clamp must precede the shifts and casts below, because a position of -0.25 would otherwise
  // become a huge unsigned index.
  const int64_t x = std::clamp<int64_t>(sx, 0, lastX), y = std::clamp<int64_t>(sy, 0, lastY);
  if (sampling == Sampling::Nearest) {
    // Adding half a pixel before the shift rounds to the nearest centre. As the position is at
    // most the last centre, the sum cannot reach the next pixel.
    const uint8_t* in =
        source.Line(static_cast<uint32_t>((y + kOne / 2) >> 16)) + static_cast<uint64_t>((x + kOne / 2) >> 16) * channels;
    for (uint32_t c = 0; c < channels; ++c) out[c] = in[c];
    return;
  }
  const uint32_t x0 = static_cast<uint32_t>(x >> 16), y0 = static_cast<uint32_t>(y >> 16);
  // On the last column or line the neighbour is the pixel itself, so nothing past the image is
  // read.
  const uint32_t x1 = std::min(x0 + 1, source.width - 1), y1 = std::min(y0 + 1, source.height - 1);
  // The top 8 bits of the fraction: a position of 1.25 gives weight 64 for the right neighbour and
  // 192 for the left.
  const uint32_t wx = static_cast<uint32_t>(x >> 8) & 0xFF, wy = static_cast<uint32_t>(y >> 8) & 0xFF;
  const uint8_t* upper = source.Line(y0);
  const uint8_t* lower = source.Line(y1);
  for (uint32_t c = 0; c < channels; ++c) {
    const uint32_t top = upper[x0 * channels + c] * (256 - wx) + upper[x1 * channels + c] * wx;
    const uint32_t bottom = lower[x0 * channels + c] * (256 - wx) + lower[x1 * channels + c] * wx;
    // The weights multiply to 65536 in all, so the shift by 16 restores the sample's range and
    // 32768 rounds. Even 255 everywhere stays within 32 bits.
    out[c] = static_cast<uint8_t>((top * (256 - wy) + bottom * wy + 32768) >> 16);
  }
}

// The run of a line whose four bilinear neighbours all lie inside the
// source (0 <= position < (size - 1) in both axes), as [from, to).
void InteriorRun(int64_t sx, int64_t sy, int64_t stepX, int64_t stepY, const RasterView& source, uint32_t width,
                 uint32_t& from, uint32_t& to) {
  // One short of the size, as the pixel to the right and the line below are read too. A source one
  // pixel wide or high gives a limit of 0 and so an empty run.
  const int64_t limitX = (int64_t{source.width} - 1) * kOne, limitY = (int64_t{source.height} - 1) * kOne;
  double lo = 0, hi = width;
  auto clip = [&lo, &hi](int64_t start, int64_t step, int64_t limit) {
    // Without a step the position is the same along the whole line, so this axis rules out all of
    // it or nothing, and a division by zero is avoided.
    if (step == 0) {
      if (start < 0 || start >= limit) hi = lo;
      return;
    }
    // `a` is where the position crosses 0 and `b` where it reaches the limit; a negative step
    // swaps them, hence the min and max. Starting at -2 with a step of 1 in a source 10 wide gives
    // 2 and 11.
    const double a = -static_cast<double>(start) / static_cast<double>(step);
    const double b = static_cast<double>(limit - start) / static_cast<double>(step);
    lo = std::max(lo, std::min(a, b));
    hi = std::min(hi, std::max(a, b));
  };
  clip(sx, stepX, limitX);
  clip(sy, stepY, limitY);
  auto inside = [&](int64_t u) {
    const int64_t x = sx + u * stepX, y = sy + u * stepY;
    return x >= 0 && x < limitX && y >= 0 && y < limitY;
  };
  int64_t first = std::clamp<int64_t>(static_cast<int64_t>(std::ceil(lo)), 0, width);
  // Using `first` as the lower bound keeps the run from turning negative when the two axes share
  // no stretch.
  int64_t last = std::clamp<int64_t>(static_cast<int64_t>(std::ceil(hi)), first, width);
  // The rounding of the bounds is settled on the positions themselves.
  while (first > 0 && inside(first - 1)) --first;
  while (first < last && !inside(first)) ++first;
  while (last < width && inside(last)) ++last;
  while (last > first && !inside(last - 1)) --last;
  from = static_cast<uint32_t>(first);
  to = static_cast<uint32_t>(last);
}

// The interior run, bilinear, without bounds or clamps.
template <uint32_t Channels>
void FastRun(const RasterView& source, int64_t sx, int64_t sy, int64_t stepX, int64_t stepY, uint32_t count,
             uint8_t* out) {
  // Relies on InteriorRun: positions are not negative and the right and lower neighbours exist for
  // the whole count. The arithmetic matches SlowPixel's, so no seam shows where the two meet.
  for (uint32_t i = 0; i < count; ++i, sx += stepX, sy += stepY, out += Channels) {
    const uint32_t x0 = static_cast<uint32_t>(sx >> 16), y0 = static_cast<uint32_t>(sy >> 16);
    const uint32_t wx = static_cast<uint32_t>(sx >> 8) & 0xFF, wy = static_cast<uint32_t>(sy >> 8) & 0xFF;
    const uint8_t* upper = source.data + source.stride * y0 + x0 * Channels;
    const uint8_t* lower = upper + source.stride;
    for (uint32_t c = 0; c < Channels; ++c) {
      const uint32_t top = upper[c] * (256 - wx) + upper[Channels + c] * wx;
      const uint32_t bottom = lower[c] * (256 - wx) + lower[Channels + c] * wx;
      out[c] = static_cast<uint8_t>((top * (256 - wy) + bottom * wy + 32768) >> 16);
    }
  }
}

void TurnBytes(const RasterView& source, const RasterView& destination, const TurnMap& map, Sampling sampling,
               uint32_t fill, TurnKernel kernel) {
  const uint32_t channels = source.channels;
  // Rounding the step costs at most half of 1/65536 pixel per column, about 0.03 pixel after 4000.
  // Each line starts afresh from the doubles, so the error does not build up down the page.
  const int64_t stepX = Fixed(map.cosine), stepY = Fixed(map.sine);
  for (uint32_t v = 0; v < destination.height; ++v) {
    // The centre of destination pixel (0, v) in source pixel positions.
    const double cu = 0.5, cv = v + 0.5;
    // The map works in continuous coordinates, where the first pixel's centre is 0.5; subtracting
    // 0.5 moves to positions counted from centres. With no turn and origin 0, pixel 0 reads
    // position 0 exactly.
    const int64_t sx = Fixed(map.originX + cu * map.cosine - cv * map.sine - 0.5);
    const int64_t sy = Fixed(map.originY + cu * map.sine + cv * map.cosine - 0.5);
    uint8_t* out = destination.Line(v);
    // An empty run sends the whole line through SlowPixel, as happens for nearest sampling or any
    // kernel but Fast.
    uint32_t from = 0, to = 0;
    if (kernel == TurnKernel::Fast && sampling == Sampling::Bilinear && (channels == 1 || channels == 3)) {
      InteriorRun(sx, sy, stepX, stepY, source, destination.width, from, to);
    }
    for (uint32_t u = 0; u < destination.width; ++u) {
      if (u == from && to > from) {
        if (channels == 1) {
          FastRun<1>(source, sx + u * stepX, sy + u * stepY, stepX, stepY, to - from, out + u);
        } else {
          FastRun<3>(source, sx + u * stepX, sy + u * stepY, stepX, stepY, to - from, out + uint64_t{u} * 3);
        }
        // The loop's own increment then lands on `to`, the first pixel after the run.
        u = to - 1;
        continue;
      }
      SlowPixel(source, sx + u * stepX, sy + u * stepY, sampling, fill, out + uint64_t{u} * channels);
    }
  }
}

// The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted down by 5.
bool BitAt(const RasterView& view, uint32_t x, uint32_t y) { return (view.Line(y)[x / 8] >> (7 - x % 8)) & 1; }

void TurnBits(const RasterView& source, const RasterView& destination, const TurnMap& map, uint32_t fill) {
  for (uint32_t v = 0; v < destination.height; ++v) {
    uint8_t* out = destination.Line(v);
    // Only set bits are written below, so the line must start at zero; the spare bits of its last
    // byte stay zero too.
    std::fill(out, out + (destination.width + 7) / 8, uint8_t{0});
    for (uint32_t u = 0; u < destination.width; ++u) {
      const double cu = u + 0.5, cv = v + 0.5;
      const double x = map.originX + cu * map.cosine - cv * map.sine;
      const double y = map.originY + cu * map.sine + cv * map.cosine;
      // Any nonzero fill means a set bit outside the source.
      bool bit = fill != 0;
      // Here the coordinates stay continuous, without the 0.5 taken off, as cutting the fraction
      // gives the pixel that contains the point. The range is tested first because the casts need
      // values that fit.
      if (x >= 0 && y >= 0 && x < source.width && y < source.height) {
        bit = BitAt(source, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
      }
      if (bit) out[u / 8] = static_cast<uint8_t>(out[u / 8] | (0x80 >> (u % 8)));
    }
  }
}

double Distance(const PointF& a, const PointF& b) { return std::hypot(b.x - a.x, b.y - a.y); }

}  // namespace

// The source alone decides the path and the channel count, so the destination must have the same
// bits and channels. One-bit pages ignore `sampling` and `kernel`.
void TurnRaster(const RasterView& source, const RasterView& destination, const TurnMap& map, Sampling sampling,
                uint32_t fill, TurnKernel kernel) {
  if (source.bits == 1) {
    TurnBits(source, destination, map, fill);
  } else {
    TurnBytes(source, destination, map, sampling, fill, kernel);
  }
}

double TopEdgeAngle(const Quad& quad) {
  // Lines count downward, so the angle is positive when the right end lies lower.
  return std::atan2(quad.rightTop.y - quad.leftTop.y, quad.rightTop.x - quad.leftTop.x);
}

TurnMap UprightTurn(const Quad& quad, bool fromRightTop, uint32_t destinationWidth) {
  const double angle = TopEdgeAngle(quad);
  TurnMap map;
  map.cosine = std::cos(angle);
  map.sine = std::sin(angle);
  if (!fromRightTop) {
    map.originX = quad.leftTop.x;
    map.originY = quad.leftTop.y;
    return map;
  }
  // (destinationWidth, 0) lands on the right-top corner.
  map.originX = quad.rightTop.x - destinationWidth * map.cosine;
  // Going back the full width along the turned top edge finds the origin: with no tilt, a
  // right-top corner at (110, 20) and width 100 give (10, 20).
  map.originY = quad.rightTop.y - destinationWidth * map.sine;
  return map;
}

// Opposite sides are averaged, since four separately fitted edges need not form an exact
// rectangle.
PaperSize QuadPaperSize(const Quad& quad) {
  return {(Distance(quad.leftTop, quad.rightTop) + Distance(quad.leftBottom, quad.rightBottom)) / 2,
          (Distance(quad.leftTop, quad.leftBottom) + Distance(quad.rightTop, quad.rightBottom)) / 2};
}

bool WholePaperSize(const Quad& quad, uint32_t maxSide, uint32_t& width, uint32_t& length) {
  const PaperSize size = QuadPaperSize(quad);
  const double w = std::round(size.width), l = std::round(size.length);
  // Written as a negated test so that a NaN is refused too, before the casts. On refusal `width`
  // and `length` keep their old values.
  if (!(w >= 1 && l >= 1 && w <= maxSide && l <= maxSide)) return false;
  width = static_cast<uint32_t>(w);
  length = static_cast<uint32_t>(l);
  return true;
}

bool PlausibleCorners(const Quad& quad, uint32_t width, uint32_t height) {
  const double w = width, h = height;
  for (const PointF& p : {quad.leftTop, quad.rightTop, quad.leftBottom, quad.rightBottom}) {
    // Corners may lie off the page by up to its own width or height on each side; NaN fails the
    // test.
    if (!(p.x >= -w && p.x <= 2 * w && p.y >= -h && p.y <= 2 * h)) return false;
  }
  // Coinciding top corners would leave the top edge without a direction.
  return quad.rightTop.x != quad.leftTop.x || quad.rightTop.y != quad.leftTop.y;
}

PointF TurnedPoint(const TurnMap& map, const PointF& point) {
  const double dx = point.x - map.originX, dy = point.y - map.originY;
  // The inverse of the map that TurnBytes and TurnBits apply. With origin (10, 20), cosine 0 and
  // sine 1, destination (3, 5) reads source (5, 23), and this takes (5, 23) back to (3, 5).
  return {dx * map.cosine + dy * map.sine, -dx * map.sine + dy * map.cosine};
}

}  // namespace vyrrt
