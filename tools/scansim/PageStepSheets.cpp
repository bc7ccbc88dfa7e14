// Font text and paper fibres (PageStepSheets.h).
//
// Method: the text is the code sheets' text page at a size set by the
// resolution; a fibre is a walk from a seeded start that takes one pixel a
// step, turning by at most one of eight directions, darkening each pixel
// it crosses. Cost: the text page's drawing, and count x length pixel
// writes for the fibres.
#include "tools/scansim/PageStepSheets.h"

#include <algorithm>
#include <random>

#include "tools/scansim/CodeSheets.h"

namespace scansim {

namespace {

constexpr uint8_t kPaper = 250;

void Darken(SheetImage& sheet, int64_t x, int64_t y, uint8_t depth) {
  if (x < 0 || y < 0 || x >= int64_t{sheet.width} || y >= int64_t{sheet.height}) return;
  uint8_t* pixel = sheet.pixels.data() + (uint64_t(y) * sheet.width + uint64_t(x)) * sheet.samplesPerPixel;
  for (uint32_t s = 0; s < sheet.samplesPerPixel; ++s) pixel[s] = static_cast<uint8_t>(std::max(0, pixel[s] - depth));
}

}  // namespace

SheetImage MakeFontTextSheet(uint32_t width, uint32_t height, uint32_t resolution, bool colour, uint32_t seed) {
  SheetImage sheet = MakePlainSheet(width, height, colour, resolution, Gray(kPaper));
  DrawTextPage(sheet, std::max(8u, resolution * 36 / 300), resolution / 3, seed);
  return sheet;
}

void AddFibres(SheetImage& sheet, uint32_t count, uint32_t lengthPixels, uint8_t depth, uint32_t seed) {
  static constexpr int kStepX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
  static constexpr int kStepY[8] = {0, 1, 1, 1, 0, -1, -1, -1};
  if (sheet.width == 0 || sheet.height == 0) return;
  // minstd_rand is specified to the bit: the same strands everywhere.
  std::minstd_rand walk(seed + 1);
  const auto below = [&walk](uint32_t n) { return static_cast<uint32_t>(walk() % n); };
  for (uint32_t fibre = 0; fibre < count; ++fibre) {
    int64_t x = below(sheet.width);
    int64_t y = below(sheet.height);
    uint32_t direction = below(8);
    for (uint32_t step = 0; step < lengthPixels; ++step) {
      Darken(sheet, x, y, depth);
      direction = (direction + 7 + below(3)) % 8;  // straight on, or a turn of 45 degrees
      x += kStepX[direction];
      y += kStepY[direction];
    }
  }
}

SheetRect DrawCodeLabel(SheetImage& sheet) {
  const uint32_t inch = sheet.resolution;
  const BarSymbol symbol = EncodeBars(BarKind::Code39, kLabelCodeText);
  return DrawBars(sheet, symbol, PlaceBars(symbol, inch, inch, inch / 100.0, inch / 2.0, 0));
}

std::vector<PlacedCode> DrawAnyAngleCodes(SheetImage& sheet) {
  struct Wanted {
    BarKind kind;
    const char* data;
    int angle;
    double left, top;  // inches: the box's corner, or the centre of a code at a slant
  };
  static constexpr Wanted kCodes[] = {
      {BarKind::Code128, "VYR-128", 0, 0.8, 0.8},
      {BarKind::Code39, "VYR39", 90, 3.5, 0.6},
      {BarKind::Ean13, "590123412345", 270, 5.5, 0.6},
      {BarKind::Code128, "TILT-30", 30, 3.0, 3.6},
  };
  const double dpi = sheet.resolution != 0 ? sheet.resolution : 300;
  const double module = dpi / 75;
  const double barHeight = dpi / 2;
  std::vector<PlacedCode> placed;
  for (const Wanted& wanted : kCodes) {
    const BarSymbol symbol = EncodeBars(wanted.kind, wanted.data);
    BarPlacement placement;
    if (wanted.angle % 90 == 0) {
      placement = PlaceBars(symbol, static_cast<uint32_t>(wanted.left * dpi), static_cast<uint32_t>(wanted.top * dpi),
                            module, barHeight, wanted.angle);
    } else {
      placement = BarPlacement{wanted.left * dpi, wanted.top * dpi, module, barHeight, double(wanted.angle)};
    }
    placed.push_back({wanted.kind, symbol.text, wanted.angle, DrawBars(sheet, symbol, placement)});
  }
  return placed;
}

void AddSpecks(SheetImage& sheet, const SheetRect& area, uint8_t level, uint32_t seed) {
  constexpr uint8_t kPaperAbove = 128;
  std::minstd_rand random(seed + 1);
  const uint32_t right = std::min(sheet.width, area.x + area.width) & ~1u;
  const uint32_t bottom = std::min(sheet.height, area.y + area.height) & ~1u;
  for (uint32_t y = area.y & ~1u; y < bottom; y += 2) {
    for (uint32_t x = area.x & ~1u; x < right; x += 2) {
      const uint32_t draw = static_cast<uint32_t>(random() % 20);
      if (draw >= 4) continue;  // four in twenty: a fifth of the blocks
      const uint32_t u = x + draw % 2, v = y + draw / 2;
      uint8_t* pixel = sheet.pixels.data() + (uint64_t{v} * sheet.width + u) * sheet.samplesPerPixel;
      if (pixel[0] <= kPaperAbove) continue;  // ink stays ink
      std::fill_n(pixel, sheet.samplesPerPixel, level);
    }
  }
}

}  // namespace scansim
