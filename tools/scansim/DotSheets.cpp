// The dot sheets (DotSheets.h).
//
// Method: blocks at seeded sizes in the cells of an inch grid; then seeded
// places, each taken for a dot when the 7 x 7 square about it is of one
// colour on the clean sheet and holds no dot yet (so dots stand three
// pixels from anything of their colour). Cost: the sheet's pixels, and 49
// reads per place tried (four tries per dot wanted).
#include "tools/scansim/DotSheets.h"

#include <algorithm>
#include <random>

namespace scansim {

namespace {

constexpr uint8_t kPaper = 255;
constexpr uint8_t kInk = 0;
constexpr uint32_t kReach = 3;  // a dot's distance from anything of its colour

uint8_t LevelAt(const SheetImage& sheet, uint32_t x, uint32_t y) {
  return sheet.pixels[(uint64_t{y} * sheet.width + x) * sheet.samplesPerPixel];
}

void SetLevel(SheetImage& sheet, uint32_t x, uint32_t y, uint8_t level) {
  uint8_t* pixel = sheet.pixels.data() + (uint64_t{y} * sheet.width + x) * sheet.samplesPerPixel;
  std::fill_n(pixel, sheet.samplesPerPixel, level);
}

// The 7 x 7 square about (x, y) is of one colour on the clean sheet and
// holds no dot on the dotted one.
bool RoomForDot(const DotSheet& made, uint32_t x, uint32_t y) {
  const uint8_t level = LevelAt(made.clean, x, y);
  for (uint32_t v = y - kReach; v <= y + kReach; ++v) {
    for (uint32_t u = x - kReach; u <= x + kReach; ++u) {
      if (LevelAt(made.clean, u, v) != level || LevelAt(made.sheet, u, v) != level) return false;
    }
  }
  return true;
}

}  // namespace

DotSheet MakeDotSheet(uint32_t width, uint32_t height, uint32_t resolution, bool colour, uint32_t seed) {
  DotSheet made;
  made.clean = MakePlainSheet(width, height, colour, resolution, Gray(kPaper));
  // minstd_rand is specified to the bit: the same sheet everywhere.
  std::minstd_rand random(seed + 1);
  const uint32_t inch = std::max(1u, resolution);
  const uint32_t border = std::max(kReach + 1, resolution / 10);
  const uint32_t smallest = std::max(2u, inch / 5);
  const uint32_t largest = std::max(smallest, inch / 2);
  for (uint32_t top = border; top + largest + border <= height; top += inch) {
    for (uint32_t left = border; left + largest + border <= width; left += inch) {
      const SheetRect block{left, top, smallest + static_cast<uint32_t>(random() % (largest - smallest + 1)),
                            smallest + static_cast<uint32_t>(random() % (largest - smallest + 1))};
      FillRect(made.clean, block, Gray(kInk));
      made.blocks.push_back(block);
    }
  }
  made.sheet = made.clean;
  if (width <= 2 * border || height <= 2 * border) return made;
  const uint32_t tenth = std::max(1u, resolution / 10);
  const uint64_t wanted = uint64_t{width} * height / (uint64_t{tenth} * tenth);
  for (uint64_t tries = 0; tries < 4 * wanted && made.dots < wanted; ++tries) {
    const uint32_t x = border + static_cast<uint32_t>(random() % (width - 2 * border));
    const uint32_t y = border + static_cast<uint32_t>(random() % (height - 2 * border));
    if (!RoomForDot(made, x, y)) continue;
    SetLevel(made.sheet, x, y, LevelAt(made.clean, x, y) == kPaper ? kInk : kPaper);
    ++made.dots;
  }
  return made;
}

}  // namespace scansim
