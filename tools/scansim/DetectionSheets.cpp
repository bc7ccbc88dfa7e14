// The detection sheets (see DetectionSheets.h). Glyphs are 5 x 7 block
// patterns (H, E, L, T, O, U) scaled to the glyph height: each one touches
// its top and bottom row and is connected, so its component is exactly one
// glyph high. Words of 3 to 7 glyphs, glyphs 2/7 of a height apart, words
// 5/7 apart, lines every two heights. A small linear congruential generator
// keeps every sheet the same on every platform.
#include "tools/scansim/DetectionSheets.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace scansim {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr uint32_t kGlyphColumns = 5;
constexpr uint32_t kGlyphRows = 7;
constexpr const char* kGlyphs[][kGlyphRows] = {
    {"X...X", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"},  // H
    {"XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "XXXXX"},  // E
    {"X....", "X....", "X....", "X....", "X....", "X....", "XXXXX"},  // L
    {"XXXXX", "..X..", "..X..", "..X..", "..X..", "..X..", "..X.."},  // T
    {"XXXXX", "X...X", "X...X", "X...X", "X...X", "X...X", "XXXXX"},  // O
    {"X...X", "X...X", "X...X", "X...X", "X...X", "X...X", "XXXXX"},  // U
};
constexpr uint32_t kGlyphCount = sizeof(kGlyphs) / sizeof(kGlyphs[0]);
// AddColourFringes paints this reddish tone left of and above ink, and the bluish one right of and
// below it.
constexpr Rgb kFringeBefore = Rgb{230, 120, 120};
constexpr Rgb kFringeAfter = Rgb{120, 120, 230};
constexpr Rgb kPaperOnBackingPaper = Gray(235);
constexpr Rgb kBacking = Gray(16);
constexpr Rgb kPaperWhite = Gray(240);

class Random {
 public:
  // The product wraps modulo 2^32. The multiplier is odd, so different seeds start from different
  // states.
  explicit Random(uint32_t seed) : m_state(seed * 2246822519u + 7) {}
  // Steps the state even when n is 0, so the place in the sequence depends on the number of calls
  // alone. The low 8 bits are dropped because the low bits of a generator modulo a power of two
  // repeat after short periods.
  uint32_t Below(uint32_t n) {
    m_state = m_state * 1103515245u + 12345u;
    return n == 0 ? 0 : (m_state >> 8) % n;
  }

 private:
  uint32_t m_state;
};

// Rounds to the nearest pixel: 20 mm at 300 per inch is 236.2, so 236.
uint32_t MmToPixels(double mm, uint32_t resolution) {
  return static_cast<uint32_t>(std::lround(mm * resolution / kMmPerInch));
}

// No bounds check: callers keep x and y inside the sheet. The offset is computed in 64 bits so
// that a large sheet does not overflow it.
uint8_t* PixelAt(SheetImage& sheet, uint32_t x, uint32_t y) {
  return sheet.pixels.data() + uint64_t{y} * sheet.BytesPerLine() + uint64_t{x} * sheet.samplesPerPixel;
}

void Put(SheetImage& sheet, uint32_t x, uint32_t y, Rgb colour) {
  uint8_t* p = PixelAt(sheet, x, y);
  if (sheet.samplesPerPixel == 3) {
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
  } else {
    // The weights add up to 256, so a gray keeps its level exactly (240 stays 240), while a pure
    // red of 255 becomes 76.
    p[0] = static_cast<uint8_t>((77u * colour.r + 150u * colour.g + 29u * colour.b) >> 8);
  }
}

// Reads three samples, so it must be given a colour sheet; AddColourFringes returns early for
// other sheets.
bool IsColour(const SheetImage& sheet, uint32_t x, uint32_t y, Rgb colour) {
  const uint8_t* p = sheet.pixels.data() + uint64_t{y} * sheet.BytesPerLine() + uint64_t{x} * sheet.samplesPerPixel;
  return p[0] == colour.r && p[1] == colour.g && p[2] == colour.b;
}

void DrawGlyph(SheetImage& sheet, uint32_t glyph, uint32_t left, uint32_t top, uint32_t width, uint32_t height,
               Rgb ink) {
  for (uint32_t dy = 0; dy < height; ++dy) {
    const char* row = kGlyphs[glyph][dy * kGlyphRows / height];
    for (uint32_t dx = 0; dx < width; ++dx) {
      if (row[dx * kGlyphColumns / width] == 'X') Put(sheet, left + dx, top + dy, ink);
    }
  }
}

// A sheet with glyph text on white paper, inside the given margin.
SheetImage TextSheet(uint32_t width, uint32_t height, uint32_t resolution, bool colour, uint32_t seed) {
  SheetImage sheet = MakePlainSheet(width, height, colour, resolution, kPaperWhite);
  GlyphText text;
  text.glyphHeight = std::max(7u, resolution / 10);
  DrawGlyphText(sheet, text, seed);
  return sheet;
}

void DrawStamp(SheetImage& sheet) {
  // A square of 2 % of the page, in the upper right of the text.
  const double side = std::sqrt(0.02 * sheet.width * sheet.height);
  SheetRect stamp;
  stamp.width = static_cast<uint32_t>(side);
  stamp.height = static_cast<uint32_t>(side);
  // Leaves an eighth of the width free on the right. On a 1000 x 1000 sheet the side is 141, so
  // the stamp starts at x = 734 and y = 125.
  stamp.x = sheet.width - stamp.width - sheet.width / 8;
  stamp.y = sheet.height / 8;
  FillRect(sheet, stamp, kStampRed);
}

SheetImage ShowThroughSheet(uint32_t width, uint32_t height, uint32_t resolution, bool colour, uint32_t seed) {
  SheetImage sheet = MakePlainSheet(width, height, colour, resolution, Gray(kShowThroughPaper));
  // The other side's text, lighter, in the lower half; this side's in the upper.
  GlyphText back;
  back.glyphHeight = std::max(7u, resolution / 10);
  back.ink = Gray(kShowThroughLevel);
  // Each half is drawn as a sheet of its own, because DrawGlyphText fills a whole sheet and knows
  // no region. Its margins therefore apply to each half separately.
  SheetImage lower = MakePlainSheet(width, height / 2, colour, resolution, Gray(kShowThroughPaper));
  DrawGlyphText(lower, back, seed + 1);
  std::copy(lower.pixels.begin(), lower.pixels.end(),
            sheet.pixels.begin() + static_cast<long>(uint64_t{height - height / 2} * sheet.BytesPerLine()));
  GlyphText front;
  front.glyphHeight = back.glyphHeight;
  front.ink = Gray(kShowThroughInk);
  SheetImage upper = MakePlainSheet(width, height / 2, colour, resolution, Gray(kShowThroughPaper));
  DrawGlyphText(upper, front, seed);
  std::copy(upper.pixels.begin(), upper.pixels.end(), sheet.pixels.begin());
  // Must follow the copy of the upper half, which would overwrite it. The box ends where line
  // height / 2 begins: with 1000 lines it covers 450 to 499.
  FillRect(sheet, SheetRect{width / 10, height / 2 - height / 20, width / 5, height / 20}, kStampRed);
  return sheet;
}

SheetImage ShadowSheet(uint32_t width, uint32_t height, uint32_t resolution, bool colour, uint32_t seed) {
  SheetImage sheet = MakePlainSheet(width, height, colour, resolution, kBacking);
  const uint32_t paperLines = height * 9 / 10;
  const uint32_t shadowLines = std::max(1u, resolution / 25);
  FillRect(sheet, SheetRect{0, 0, width, paperLines}, Gray(230));
  // The band lies directly under the paper's end. With 1000 lines at 300 per inch, paper takes 0
  // to 899, shadow 900 to 911, and the backing shows from 912 on.
  FillRect(sheet, SheetRect{0, paperLines, width, shadowLines}, Gray(120));
  (void)seed;
  return sheet;
}

}  // namespace

SheetImage MakePlainSheet(uint32_t width, uint32_t height, bool colour, uint32_t resolution, Rgb fill) {
  SheetImage sheet;
  sheet.width = width;
  sheet.height = height;
  sheet.samplesPerPixel = colour ? 3 : 1;
  sheet.resolution = resolution;
  // Width and samplesPerPixel have to be set before this, since the line size depends on them, and
  // the buffer has to exist before FillRect writes to it.
  sheet.pixels.resize(uint64_t{sheet.BytesPerLine()} * height);
  FillRect(sheet, SheetRect{0, 0, width, height}, fill);
  return sheet;
}

// Clips at the right and bottom edges. A rectangle that is empty or starts beyond the sheet draws
// nothing, as the loops do not run.
void FillRect(SheetImage& sheet, const SheetRect& rect, Rgb colour) {
  const uint32_t right = std::min(sheet.width, rect.x + rect.width);
  const uint32_t bottom = std::min(sheet.height, rect.y + rect.height);
  for (uint32_t y = rect.y; y < bottom; ++y) {
    for (uint32_t x = rect.x; x < right; ++x) Put(sheet, x, y, colour);
  }
}

// MakeFormSheet fills exactly these rectangles, so a reader of the sheet can ask here where each
// colour lies. For 1000 lines the rules are 20 high and start at 500 and 750.
FormLayout FormLayoutOf(uint32_t width, uint32_t height) {
  const uint32_t rule = std::max(2u, height / 50);
  FormLayout layout;
  layout.text = SheetRect{width / 10, height / 10, width / 3, height / 10};
  layout.redRule = SheetRect{width / 10, height / 2, width * 8 / 10, rule};
  layout.blueRule = SheetRect{width / 10, height * 3 / 4, width * 8 / 10, rule};
  return layout;
}

SheetImage MakeFormSheet(uint32_t width, uint32_t height, uint32_t resolution, const FormColours& colours) {
  SheetImage sheet = MakePlainSheet(width, height, true, resolution, Gray(colours.paper));
  const FormLayout layout = FormLayoutOf(width, height);
  FillRect(sheet, layout.text, Gray(colours.text));
  FillRect(sheet, layout.redRule, colours.red);
  FillRect(sheet, layout.blueRule, colours.blue);
  return sheet;
}

void AddSaltNoise(SheetImage& sheet, double share, uint32_t seed) {
  Random random(seed);
  const uint64_t pixels = uint64_t{sheet.width} * sheet.height;
  const auto count = static_cast<uint64_t>(std::llround(share * static_cast<double>(pixels)));
  // Places may repeat or already be white, so `count` is an upper limit on the pixels changed:
  // 10000 for a share of 0.01 on 1000 x 1000.
  for (uint64_t i = 0; i < count; ++i) {
    Put(sheet, random.Below(sheet.width), random.Below(sheet.height), Gray(255));
  }
}

// One random stream gives each word's length and then its glyphs, so a change of sheet size,
// margin or glyph height can change all the text after the first affected line.
void DrawGlyphText(SheetImage& sheet, const GlyphText& text, uint32_t seed) {
  Random random(seed);
  const uint32_t height = text.glyphHeight;
  const uint32_t width = std::max(1u, height * kGlyphColumns / kGlyphRows);
  const uint32_t gap = std::max(1u, height * 2 / kGlyphRows);
  const uint32_t space = std::max(2u, height * 5 / kGlyphRows);
  // A margin of 0 stands for 20 mm, not for text up to the edge.
  const uint32_t margin = text.margin != 0 ? text.margin : MmToPixels(20, sheet.resolution);
  // A sheet too small for a glyph inside its margins is left without text.
  if (sheet.width <= 2 * margin + width || sheet.height <= 2 * margin + height) return;
  for (uint32_t top = margin; top + height + margin <= sheet.height; top += 2 * height) {
    uint32_t x = margin;
    while (x + width + margin <= sheet.width) {
      const uint32_t word = 3 + random.Below(5);
      // The right margin is tested again for each glyph, because a word of up to 7 may reach it
      // and is then cut short.
      for (uint32_t i = 0; i < word && x + width + margin <= sheet.width; ++i) {
        DrawGlyph(sheet, random.Below(kGlyphCount), x, top, width, height, text.ink);
        x += width + gap;
      }
      // The gap after the last glyph is already added, so words lie gap + space apart: 8 + 21 = 29
      // pixels at glyph height 30.
      x += space;
    }
  }
}

void AddColourFringes(SheetImage& sheet, Rgb ink) {
  if (sheet.samplesPerPixel != 3) return;
  // The ink is recorded before anything is painted, so the fringes follow the original glyphs and
  // not pixels changed on the way.
  std::vector<uint8_t> isInk(uint64_t{sheet.width} * sheet.height);
  for (uint32_t y = 0; y < sheet.height; ++y) {
    for (uint32_t x = 0; x < sheet.width; ++x) isInk[uint64_t{y} * sheet.width + x] = IsColour(sheet, x, y, ink);
  }
  // Signed 64-bit coordinates let x - 2 at the left edge become negative and count as no ink
  // instead of wrapping round.
  const auto inkAt = [&](int64_t x, int64_t y) {
    return x >= 0 && y >= 0 && x < sheet.width && y < sheet.height && isInk[uint64_t(y) * sheet.width + uint64_t(x)];
  };
  for (uint32_t y = 0; y < sheet.height; ++y) {
    for (uint32_t x = 0; x < sheet.width; ++x) {
      if (inkAt(x, y)) continue;
      // This side is tested first and wins where two strokes are close. Around ink in columns 10
      // to 12, column 9 takes the first fringe, 13 and 14 the second.
      if (inkAt(x + 1, y) || inkAt(x, y + 1)) {
        Put(sheet, x, y, kFringeBefore);
      } else if (inkAt(int64_t(x) - 1, y) || inkAt(int64_t(x) - 2, y) || inkAt(x, int64_t(y) - 1) ||
                 inkAt(x, int64_t(y) - 2)) {
        Put(sheet, x, y, kFringeAfter);
      }
    }
  }
}

SheetImage MakeDetectionSheet(SheetKind kind, uint32_t width, uint32_t height, uint32_t resolution, bool colour,
                              uint32_t seed) {
  switch (kind) {
    case SheetKind::PaperOnBacking: {
      SheetImage sheet = MakePlainSheet(width, height, colour, resolution, kBacking);
      const uint32_t inset = MmToPixels(10, resolution);
      // Taking the smaller value keeps the unsigned subtraction from wrapping: a sheet narrower
      // than two insets gets a width of 0 and no paper. At 300 per inch the inset is 118, so a
      // width of 1000 leaves 764.
      FillRect(sheet, SheetRect{inset, inset, width - std::min(width, 2 * inset), height - std::min(height, 2 * inset)},
               kPaperOnBackingPaper);
      // Comes last, so the white specks fall on backing and paper alike.
      AddSaltNoise(sheet, 0.01, seed);
      return sheet;
    }
    case SheetKind::GlyphText:
      return TextSheet(width, height, resolution, colour, seed);
    case SheetKind::Stamps: {
      SheetImage sheet = TextSheet(width, height, resolution, colour, seed);
      DrawStamp(sheet);
      return sheet;
    }
    case SheetKind::Fringes: {
      SheetImage sheet = TextSheet(width, height, resolution, colour, seed);
      // The ink is found by exact colour, so this value has to equal the one TextSheet draws with.
      // A gray sheet comes back without fringes.
      AddColourFringes(sheet, Gray(20));
      return sheet;
    }
    case SheetKind::ShowThrough:
      return ShowThroughSheet(width, height, resolution, colour, seed);
    case SheetKind::Shadow:
      return ShadowSheet(width, height, resolution, colour, seed);
    default:
      return MakePlainSheet(width, height, colour, resolution, kPaperWhite);
  }
}

namespace {

// Black glyph text a tenth of an inch high on white, with a margin as high.
SheetImage BlackTextOnWhite(uint32_t width, uint32_t height, uint32_t resolution, uint32_t seed) {
  SheetImage page = MakePlainSheet(width, height, false, resolution, Gray(255));
  GlyphText text;
  text.glyphHeight = std::max(7u, resolution / 10);
  // At least 1, because DrawGlyphText would take 0 as its 20 mm default.
  text.margin = std::max(1u, resolution / 10);
  text.ink = Gray(0);
  DrawGlyphText(page, text, seed);
  return page;
}

}  // namespace

ShadedText MakeShadedTextSheet(uint32_t width, uint32_t height, uint32_t resolution, uint8_t top, uint8_t bottom,
                               uint8_t drop, uint32_t seed) {
  const SheetImage mask = BlackTextOnWhite(width, height, resolution, seed);
  ShadedText shaded;
  shaded.sheet = MakePlainSheet(width, height, false, resolution, Gray(255));
  shaded.ink.resize(mask.pixels.size());
  // A sheet of one line would otherwise divide by zero; it takes the `top` level.
  const double span = height > 1 ? double(height - 1) : 1.0;
  for (uint32_t y = 0; y < height; ++y) {
    const double ground = top + (double(bottom) - double(top)) * y / span;
    const auto level = static_cast<uint8_t>(std::lround(ground));
    for (uint32_t x = 0; x < width; ++x) {
      const size_t at = size_t{y} * width + x;
      const bool ink = mask.pixels[at] == 0;
      // Taken from the mask and not from the shaded levels, so it stays right even where a small
      // drop or the clamp at 0 leaves ink and ground alike.
      shaded.ink[at] = ink ? 1 : 0;
      shaded.sheet.pixels[at] = ink ? static_cast<uint8_t>(std::max(0, level - drop)) : level;
    }
  }
  return shaded;
}

NoisyBilevel MakeNoisyBilevelSheet(uint32_t width, uint32_t height, uint32_t resolution, uint32_t specks,
                                   uint32_t speckSize, uint32_t seed) {
  SheetImage page = BlackTextOnWhite(width, height, resolution, seed);
  NoisyBilevel noisy;
  noisy.width = width;
  noisy.height = height;
  noisy.resolution = resolution;
  // Must be taken before the specks are drawn into the same page; `bits` is taken after them.
  noisy.clean = BinarizeSheet(page, 128);
  // A speck lies on paper when its square grown by two sizes is paper.
  const uint32_t room = 2 * speckSize;
  const auto isPaper = [&](uint32_t x, uint32_t y) {
    // Rejecting places near the edges first also keeps x - room and y - room below from wrapping.
    if (x < room || y < room || x + speckSize + room > width || y + speckSize + room > height) return false;
    for (uint32_t v = y - room; v < y + speckSize + room; ++v) {
      for (uint32_t u = x - room; u < x + speckSize + room; ++u) {
        if (page.pixels[size_t{v} * width + u] != 255) return false;
      }
    }
    return true;
  };
  Random random(seed + 17);
  // The limit on tries ends the search on a crowded page, so fewer specks than asked for may
  // result; the `specks` list holds those drawn.
  for (uint32_t tries = 0; noisy.specks.size() < specks && tries < 100 * specks + 100; ++tries) {
    const uint32_t x = random.Below(width);
    const uint32_t y = random.Below(height);
    if (!isPaper(x, y)) continue;
    const SheetRect speck{x, y, speckSize, speckSize};
    // Drawn at once, so that isPaper sees it for the next place and keeps specks at least two
    // sizes apart: 6 pixels for a size of 3.
    FillRect(page, speck, Gray(0));
    noisy.specks.push_back(speck);
  }
  noisy.bits = BinarizeSheet(page, 128);
  return noisy;
}

std::string DetectionSheetName(SheetKind kind) {
  switch (kind) {
    case SheetKind::PaperOnBacking:
      return "paper-on-backing";
    case SheetKind::GlyphText:
      return "glyph-text";
    case SheetKind::Stamps:
      return "stamps";
    case SheetKind::Fringes:
      return "fringes";
    case SheetKind::ShowThrough:
      return "show-through";
    case SheetKind::Shadow:
      return "shadow";
    default:
      return "sheet";
  }
}

}  // namespace scansim
