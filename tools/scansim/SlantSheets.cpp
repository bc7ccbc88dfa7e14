// Sheets fed at a slant (see SlantSheets.h). Each pixel is tested in the
// paper's own axes; those within 1.5 pixels of an edge are sampled 4 x 4
// for their share of paper. Cost: O(pixels), 16 samples for edge pixels.
#include "tools/scansim/SlantSheets.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace scansim {

namespace {

struct Frame {
  double cx, cy, c, s;
  // A point in the frame's axes (u across, v down the sheet).
  void ToLocal(double x, double y, double& u, double& v) const {
    const double dx = x - cx, dy = y - cy;
    u = dx * c + dy * s;
    v = -dx * s + dy * c;
  }
  SheetPoint ToImage(double u, double v) const { return {cx + u * c - v * s, cy + u * s + v * c}; }
};

// The level at a point: backing (negative), carrier or paper, with marks.
struct Layout {
  const SlantedSheetSpec& spec;
  Frame frame;

  int LevelAt(double x, double y) const {
    double u, v;
    frame.ToLocal(x, y, u, v);
    if (spec.carrierWidth > 0) {
      if (std::abs(u) > spec.carrierWidth / 2 || std::abs(v) > spec.carrierLength / 2) return -1;
      u -= spec.paperOffsetX;
      v -= spec.paperOffsetY;
      if (std::abs(u) > spec.paperWidth / 2 || std::abs(v) > spec.paperLength / 2) return spec.carrier;
    } else if (std::abs(u) > spec.paperWidth / 2 || std::abs(v) > spec.paperLength / 2) {
      return -1;
    }
    if (spec.edgeMarks && IsMark(u, v)) return spec.mark;
    return spec.paper;
  }

  // Whether a point of the frame lies within `reach` of an edge of the
  // paper, the carrier or a mark: only there is a pixel sampled finely.
  bool NearEdge(double u, double v, double reach) const {
    auto near = [reach](double value, double edge) { return std::abs(std::abs(value) - edge) < reach; };
    if (spec.carrierWidth > 0) {
      if (near(u, spec.carrierWidth / 2) || near(v, spec.carrierLength / 2)) return true;
      u -= spec.paperOffsetX;
      v -= spec.paperOffsetY;
    }
    const double hw = spec.paperWidth / 2, hl = spec.paperLength / 2;
    if (near(u, hw) || near(v, hl)) return true;
    if (!spec.edgeMarks) return false;
    return near(u, hw - 12) || near(v, hl - 12) || std::abs(std::abs(v + hl / 3) - 30) < reach ||
           std::abs(std::abs(u - hw / 3) - 30) < reach;
  }

  // The pixel's level: its centre's, or the mean of 4 x 4 samples on an edge.
  double PixelLevel(uint32_t x, uint32_t y, double backing) const {
    const auto levelOf = [&](double px, double py) {
      const int level = LevelAt(px, py);
      return level < 0 ? backing : static_cast<double>(level);
    };
    double u, v;
    frame.ToLocal(x + 0.5, y + 0.5, u, v);
    if (!NearEdge(u, v, 1.0)) return levelOf(x + 0.5, y + 0.5);
    double sum = 0;
    for (int sy = 0; sy < 4; ++sy) {
      for (int sx = 0; sx < 4; ++sx) sum += levelOf(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
    }
    return sum / 16;
  }

  // Dark marks 12 pixels deep touching each edge, a third of the way along.
  bool IsMark(double u, double v) const {
    const double hw = spec.paperWidth / 2, hl = spec.paperLength / 2;
    const bool acrossLeftRight = std::abs(v + hl / 3) < 30;
    const bool acrossTopBottom = std::abs(u - hw / 3) < 30;
    return (acrossLeftRight && (u < -hw + 12 || u > hw - 12)) || (acrossTopBottom && (v < -hl + 12 || v > hl - 12));
  }
};

}  // namespace

SlantedSheet MakeSlantedSheet(const SlantedSheetSpec& spec) {
  const double a = spec.degrees * std::numbers::pi / 180;
  const Layout layout{spec, {spec.centreX, spec.centreY, std::cos(a), std::sin(a)}};
  SlantedSheet result;
  SheetImage& image = result.image;
  image.width = spec.imageWidth;
  image.height = spec.imageHeight;
  image.samplesPerPixel = spec.colour ? 3 : 1;
  image.resolution = spec.resolution;
  image.pixels.assign(uint64_t{image.BytesPerLine()} * image.height, 0);
  uint32_t random = spec.seed * 2654435761u + 1;
  for (uint32_t y = 0; y < image.height; ++y) {
    uint8_t* out = image.pixels.data() + uint64_t{y} * image.BytesPerLine();
    for (uint32_t x = 0; x < image.width; ++x, out += image.samplesPerPixel) {
      random = random * 1664525u + 1013904223u;
      const int noise = static_cast<int>((random >> 24) % (2u * spec.backingNoise + 1)) - spec.backingNoise;
      const double backing = std::clamp(spec.backing + noise, 0, 255);
      const double value = layout.PixelLevel(x, y, backing);
      for (uint32_t c = 0; c < image.samplesPerPixel; ++c) out[c] = static_cast<uint8_t>(std::lround(value));
    }
  }
  Frame paperFrame = layout.frame;
  if (spec.carrierWidth > 0) {
    const SheetPoint centre = layout.frame.ToImage(spec.paperOffsetX, spec.paperOffsetY);
    paperFrame.cx = centre.x;
    paperFrame.cy = centre.y;
  }
  const double hw = spec.paperWidth / 2, hl = spec.paperLength / 2;
  result.leftTop = paperFrame.ToImage(-hw, -hl);
  result.rightTop = paperFrame.ToImage(hw, -hl);
  result.leftBottom = paperFrame.ToImage(-hw, hl);
  result.rightBottom = paperFrame.ToImage(hw, hl);
  return result;
}

SlantedSheetSpec SmallSlantedSheetSpec(double degrees, bool colour) {
  SlantedSheetSpec spec;
  spec.imageWidth = 1200;
  spec.imageHeight = 1600;
  spec.paperWidth = 1000;
  spec.paperLength = 1400;
  spec.centreX = 600;
  spec.centreY = 800;
  spec.degrees = degrees;
  spec.colour = colour;
  return spec;
}

}  // namespace scansim
