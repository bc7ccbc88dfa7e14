// The correction sheets (see CorrectionSheets.h). Punch marks are drawn by
// area coverage: each pixel near an edge is split 8 x 8 and takes the share
// of the samples inside the mark. A bowed page maps each column of a flat
// page onto its own bowed span, nearest line, so glyph edges stay hard.
// Shifted planes sample a piecewise-linear scene. std::minstd_rand, whose
// sequence the standard fixes, gives the grain.
#include "tools/scansim/CorrectionSheets.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace scansim {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr int kCoverageSteps = 8;
constexpr double kFilingSpacingMm = 80;
constexpr uint8_t kLightBar = 220;
constexpr uint8_t kDarkBarLeft = 30;
constexpr uint8_t kDarkBarRight = 90;

double PixelsOf(double mm, uint32_t resolution) { return mm * resolution / kMmPerInch; }

// Whether the point (x, y), in pixels from the mark's centre, lies in it.
bool InMark(MarkShape shape, double radius, double x, double y) {
  switch (shape) {
    case MarkShape::Square:
      return std::fabs(x) <= radius && std::fabs(y) <= radius;
    case MarkShape::Ring: {
      const double d = std::hypot(x, y);
      return d <= radius && d >= radius * 2.0 / 3.0;
    }
    case MarkShape::Disc:
    default:
      return std::hypot(x, y) <= radius;
  }
}

// The share of pixel (px, py) the mark covers.
double Coverage(const PunchMark& mark, double cx, double cy, double radius, uint32_t px, uint32_t py) {
  int inside = 0;
  for (int sy = 0; sy < kCoverageSteps; ++sy) {
    for (int sx = 0; sx < kCoverageSteps; ++sx) {
      const double x = px + (sx + 0.5) / kCoverageSteps - cx;
      const double y = py + (sy + 0.5) / kCoverageSteps - cy;
      inside += InMark(mark.shape, radius, x, y) ? 1 : 0;
    }
  }
  return static_cast<double>(inside) / (kCoverageSteps * kCoverageSteps);
}

void Blend(SheetImage& sheet, uint32_t x, uint32_t y, uint8_t level, double share) {
  uint8_t* pixel = sheet.pixels.data() + uint64_t{y} * sheet.BytesPerLine() + uint64_t{x} * sheet.samplesPerPixel;
  for (uint32_t c = 0; c < sheet.samplesPerPixel; ++c) {
    pixel[c] = static_cast<uint8_t>(std::lround(pixel[c] + share * (level - pixel[c])));
  }
}

uint8_t BackingAt(const BowedPage& page, uint32_t x) {
  const double middle = (page.width - 1) / 2.0;
  const double t = middle > 0 ? (x - middle) / middle : 0.0;
  return static_cast<uint8_t>(std::lround(std::max(0.0, page.backing - page.falloff * t * t)));
}

void PutLevel(SheetImage& sheet, uint32_t x, uint32_t y, const uint8_t* samples) {
  uint8_t* pixel = sheet.pixels.data() + uint64_t{y} * sheet.BytesPerLine() + uint64_t{x} * sheet.samplesPerPixel;
  std::copy(samples, samples + sheet.samplesPerPixel, pixel);
}

// The flat page: paper with glyph text inside a margin of two glyphs.
SheetImage FlatPaper(const BowedPage& page) {
  SheetImage paper = MakePlainSheet(page.paperRight - page.paperLeft, page.paperLength, page.colour, page.resolution,
                                    Gray(page.paper));
  GlyphText text;
  text.glyphHeight = page.glyphHeight;
  text.margin = 2 * page.glyphHeight;
  DrawGlyphText(paper, text, page.seed);
  return paper;
}

// The bars' scene at a position y along the path (continuous, in lines).
double BarScene(double y, uint32_t period, double dark) {
  // 0 at the half line before a bar's first line.
  const double phase = y + 0.5 - period * std::floor((y + 0.5) / period);
  const double barLines = period / 2.0;
  double share = 0;  // of dark
  if (phase < 1) {
    share = phase;
  } else if (phase <= barLines) {
    share = 1;
  } else if (phase < barLines + 1) {
    share = barLines + 1 - phase;
  }
  return kLightBar + share * (dark - kLightBar);
}

}  // namespace

void DrawPunchMarks(SheetImage& sheet, const std::vector<PunchMark>& marks, uint8_t level) {
  for (const PunchMark& mark : marks) {
    const double cx = PixelsOf(mark.xMm, sheet.resolution);
    const double cy = PixelsOf(mark.yMm, sheet.resolution);
    const double radius = PixelsOf(mark.sizeMm, sheet.resolution) / 2.0;
    const auto from = [](double v) { return static_cast<uint32_t>(std::max(0.0, std::floor(v))); };
    const uint32_t left = from(cx - radius - 1);
    const uint32_t top = from(cy - radius - 1);
    const uint32_t right = std::min(sheet.width, from(cx + radius + 2));
    const uint32_t bottom = std::min(sheet.height, from(cy + radius + 2));
    for (uint32_t y = top; y < bottom; ++y) {
      for (uint32_t x = left; x < right; ++x) {
        const double share = Coverage(mark, cx, cy, radius, x, y);
        if (share > 0) Blend(sheet, x, y, level, share);
      }
    }
  }
}

std::vector<PunchMark> FilingHoles(const SheetImage& sheet, double fromEdgeMm) {
  const double middleMm = sheet.height * kMmPerInch / sheet.resolution / 2.0;
  std::vector<PunchMark> holes;
  for (int i = -1; i <= 1; ++i) holes.push_back(PunchMark{fromEdgeMm, middleMm + i * kFilingSpacingMm, 6});
  return holes;
}

PunchMark MirroredMark(const PunchMark& mark, const SheetImage& sheet) {
  PunchMark mirrored = mark;
  mirrored.xMm = sheet.width * kMmPerInch / sheet.resolution - mark.xMm;
  return mirrored;
}

void AddPaperGrain(SheetImage& sheet, uint32_t seed) {
  std::minstd_rand random(seed + 1);
  for (uint8_t& sample : sheet.pixels) {
    const int value = sample + static_cast<int>(random() % 5) - 2;
    sample = static_cast<uint8_t>(std::clamp(value, 0, 255));
  }
}

double BowAt(const BowedPage& page, double bow, uint32_t x) {
  const double middle = (page.paperLeft + page.paperRight - 1) / 2.0;
  const double half = (page.paperRight - page.paperLeft) / 2.0;
  const double t = (x - middle) / half;
  return bow * std::max(0.0, 1.0 - t * t);
}

SheetImage MakeBowedSheet(const BowedPage& page) {
  SheetImage sheet = MakeBackingReference(page, page.height);
  const SheetImage flat = FlatPaper(page);
  for (uint32_t x = page.paperLeft; x < page.paperRight; ++x) {
    const double top = page.paperTop + BowAt(page, page.topBow, x);
    const double bottom = page.paperTop + page.paperLength + BowAt(page, page.bottomBow, x);
    const double scale = page.paperLength / (bottom - top);
    for (uint32_t y = 0; y < page.height; ++y) {
      const double at = y + 0.5;  // the pixel's centre
      if (at < top || at >= bottom) continue;
      const auto line = std::min(page.paperLength - 1, static_cast<uint32_t>((at - top) * scale));
      PutLevel(sheet, x, y, flat.Line(line) + uint64_t{x - page.paperLeft} * flat.samplesPerPixel);
    }
  }
  return sheet;
}

SheetImage MakeBackingReference(const BowedPage& page, uint32_t lines) {
  SheetImage sheet = MakePlainSheet(page.width, lines, page.colour, page.resolution, Gray(page.backing));
  for (uint32_t x = 0; x < page.width; ++x) {
    const uint8_t level = BackingAt(page, x);
    const uint8_t samples[3] = {level, level, level};
    for (uint32_t y = 0; y < lines; ++y) PutLevel(sheet, x, y, samples);
  }
  return sheet;
}

SheetImage MakeShiftedPlanesSheet(uint32_t width, uint32_t height, uint32_t resolution, const int32_t lead64[3],
                                  uint32_t period) {
  SheetImage sheet = MakePlainSheet(width, height, true, resolution, Gray(kLightBar));
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* line = sheet.pixels.data() + uint64_t{y} * sheet.BytesPerLine();
    for (uint32_t x = 0; x < width; ++x) {
      const double dark = kDarkBarLeft + (kDarkBarRight - kDarkBarLeft) * x / std::max(1.0, width - 1.0);
      for (int c = 0; c < 3; ++c) {
        // The bars begin a quarter period down, so the page's first and last
        // lines are flat paper, where repeating an edge line is exact.
        const double level = BarScene(y + lead64[c] / 64.0 - period / 4.0, period, dark);
        line[3 * x + c] = static_cast<uint8_t>(std::lround(level));
      }
    }
  }
  return sheet;
}

}  // namespace scansim
