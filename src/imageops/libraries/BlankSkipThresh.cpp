// Blank-page thresholds. Each curve passes through (0, 0) and its values
// at the levels 10, 20, 50 and 100 and runs straight between them (past
// 100 the last segment goes on, below 0 the first). A resolution with a
// row of its own reads it; any other reads the 600-dpi curve scaled by
// resolution / 600. The straight line is evaluated in the form the stored
// thresholds were always computed in, so that each value keeps its last
// bit. Cost: a table look-up.
#include "imageops/libraries/BlankSkipThresh.h"

#include <array>
#include <cstdint>

#include "foundation/log/LogFile.h"

namespace {

using Curve = std::array<int32_t, 4>;  // at the levels 10, 20, 50, 100

struct Row {
  int32_t resolution;  // 0: any other, read at 600 dpi and scaled
  Curve curve;
};

// The three families of one depth. C differs from B only at 400 dpi and
// on the "any other" row, so C's own rows come first and B's follow.
struct Families {
  std::array<Row, 6> a;
  std::array<Row, 7> b;
  std::array<Row, 2> c;
};

constexpr Families kBpp1 = {
    {{{100, {409, 885, 2396, 65000}},
      {150, {676, 1356, 3686, 100000}},
      {200, {915, 1862, 5025, 150000}},
      {300, {1484, 2922, 7823, 220000}},
      {400, {2026, 3951, 10541, 300000}},
      {0, {3270, 6187, 16108, 440000}}}},
    {{{100, {227, 483, 1338, 30000}},
      {150, {338, 733, 1957, 40000}},
      {200, {485, 975, 2614, 60000}},
      {240, {651, 1175, 3134, 70000}},
      {300, {687, 1474, 3917, 90000}},
      {400, {890, 1943, 5199, 120000}},
      {0, {1354, 2916, 7816, 180000}}}},
    {{{400, {1016, 2050, 5404, 120000}}, {0, {1494, 3106, 8107, 180000}}}},
};

constexpr Families kBpp8 = {
    {{{100, {196, 358, 970, 17000}},
      {150, {367, 647, 1834, 38000}},
      {200, {571, 1011, 2880, 75000}},
      {300, {1127, 2083, 5597, 100000}},
      {400, {1879, 3150, 8566, 160000}},
      {0, {3491, 6281, 15525, 400000}}}},
    {{{100, {226, 484, 1336, 30000}},
      {150, {349, 739, 1974, 40000}},
      {200, {465, 986, 2632, 60000}},
      {240, {558, 1183, 3158, 70000}},
      {300, {698, 1479, 3948, 90000}},
      {400, {931, 1972, 5264, 120000}},
      {0, {1397, 2959, 7896, 180000}}}},
    {{{400, {1121, 2128, 5469, 120000}}, {0, {1682, 3193, 8204, 180000}}}},
};

constexpr Families kBpp24 = {
    {{{100, {199, 358, 1011, 17000}},
      {150, {357, 659, 1768, 37000}},
      {200, {557, 1034, 2869, 75000}},
      {300, {1118, 2069, 5599, 100000}},
      {400, {1737, 3231, 8484, 160000}},
      {0, {3623, 6438, 15650, 400000}}}},
    {{{100, {230, 484, 1336, 30000}},
      {150, {378, 770, 2002, 40000}},
      {200, {504, 1027, 2670, 60000}},
      {240, {605, 1232, 3204, 70000}},
      {300, {756, 1541, 4005, 90000}},
      {400, {1009, 2054, 5340, 120000}},
      {0, {1513, 3082, 8010, 180000}}}},
    {{{400, {1351, 2364, 5657, 120000}}, {0, {2027, 3546, 8485, 180000}}}},
};

constexpr int32_t kLevels[] = {0, 10, 20, 50, 100};

// Truncated toward zero; a level far outside 0..100 saturates rather than
// wrapping.
int32_t Saturated(double value) {
  if (value >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (value <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<int32_t>(value);
}

int32_t ValueAt(const Curve& curve, int32_t level) {
  size_t segment = 3;
  if (level <= 10) {
    segment = 0;
  } else if (level <= 20) {
    segment = 1;
  } else if (level <= 50) {
    segment = 2;
  }
  const int32_t x0 = kLevels[segment], x1 = kLevels[segment + 1];
  const int32_t y0 = segment == 0 ? 0 : curve[segment - 1], y1 = curve[segment];
  // Integer numerators and denominators, then double precision.
  const double intercept = static_cast<double>(y0 * x1 - x0 * y1) / static_cast<double>(x1 - x0);
  const double slope = static_cast<double>(y0 - y1) / static_cast<double>(x0 - x1);
  return Saturated(intercept + slope * level);
}

template <size_t N>
const Row* RowFor(const std::array<Row, N>& rows, int32_t resolution) {
  for (const Row& row : rows) {
    if (row.resolution == resolution) return &row;
  }
  return nullptr;
}

template <size_t N>
const Row& OtherRow(const std::array<Row, N>& rows) {
  return rows[N - 1];
}

const Families* FamiliesFor(uint32_t bpp) {
  switch (bpp) {
    case 1:
      return &kBpp1;
    case 8:
      return &kBpp8;
    case 24:
      return &kBpp24;
    default:
      return nullptr;
  }
}

// The curve of `rows` (and, for C, of B where C has no row) at the level.
int32_t Threshold(const Families& families, bool scanner, bool highQuality, int32_t level, int32_t resolution) {
  const Row* own = nullptr;
  const Row* other = nullptr;
  if (!scanner) {
    own = RowFor(families.a, resolution);
    other = &OtherRow(families.a);
  } else if (highQuality) {
    own = RowFor(families.c, resolution);
    if (own == nullptr || own->resolution == 0) own = RowFor(families.b, resolution);
    other = &OtherRow(families.c);
  } else {
    own = RowFor(families.b, resolution);
    other = &OtherRow(families.b);
  }
  if (own != nullptr && own->resolution != 0) return ValueAt(own->curve, level);
  // Truncating toward zero; the product is formed in 64 bits so that a
  // large resolution saturates instead of wrapping.
  return Saturated(static_cast<double>(int64_t{ValueAt(other->curve, level)} * resolution / 600));
}

}  // namespace

namespace BlankSkipThresh {

int32_t GetThresh(int32_t lSlice, uint32_t nBpp, int32_t lResolution, uint32_t lBlankSkipMethod, uint8_t IsHighQuality) {
  CLogFile::Printf("BlankSkipThresh::GetThresh called.");
  CLogFile::Printf("lSlice : %d, nBpp : %d, lResolution : %d, lBlankSkipMethod : %d, IsHighQuality : %s", lSlice,
                   static_cast<int>(nBpp), lResolution, static_cast<int>(lBlankSkipMethod),
                   IsHighQuality == 1 ? "true" : "false");
  const Families* families = FamiliesFor(nBpp);
  int32_t threshold = 0;
  if (families == nullptr) {
    LogError("Unknown bpp! : %d", static_cast<int>(nBpp));
  } else {
    threshold = Threshold(*families, lBlankSkipMethod == kCountsFromScanner, IsHighQuality == 1, lSlice, lResolution);
  }
  CLogFile::Printf("GetThresh end, lThresh : %d", threshold);
  return threshold;
}

}  // namespace BlankSkipThresh
