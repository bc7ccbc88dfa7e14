// The cells of a custom colour: each of the 512 cells of the lattice is
// averaged from its eight corner colours and tested against the target's
// hue. Cost: 512 x 8 colour reads and one hue in double precision per cell,
// whatever the page; made once per page call.
#include "imageops/libraries/CustomColorCreater.h"

#include <algorithm>
#include <cstring>

#include "foundation/log/LogFile.h"

namespace {

// Keeps the top three bits of a channel, so two channel values count as equal when they fall in
// the same band of 32: 100 and 127 do, 127 and 128 do not.
constexpr uint32_t kGrayBits = 0xE0;
constexpr uint32_t kPaleSaturation = 85;
constexpr uint32_t kPaleValue = 170;
constexpr uint32_t kMaxHue = 360;

// Channel 0 is red, 1 green and 2 blue in the colours CreateColorArray builds.
uint32_t Channel(uint32_t colour, int which) { return (colour >> (8 * which)) & 0xFF; }

}  // namespace

void ClearCustomColorInfo(CUSTOMCOLORINFO& info) {
  std::memset(&info, 0, sizeof info);
  info.cbSize = sizeof info;
}

CCustomColorCreater::CCustomColorCreater() : m_Colors{} { ClearCustomColorInfo(m_Info); }

CCustomColorCreater::~CCustomColorCreater() { ClearCustomColorInfo(m_Info); }

// The largest channel picks the sector of the hue circle, red winning ties over green and green
// over blue. Equal channels give hue 0 and saturation 0. Results are truncated, so hue stays
// within 0 to 359: (255, 0, 128) gives about -30.1, wraps to 329.9 and comes out as 329.
void CCustomColorCreater::HsvOf(uint32_t r, uint32_t g, uint32_t b, uint32_t& hue, uint32_t& saturation,
                                uint32_t& value) {
  const double red = r / 255.0;
  const double green = g / 255.0;
  const double blue = b / 255.0;
  const double high = std::max({red, green, blue});
  const double d = high - std::min({red, green, blue});
  const double s = high == 0 ? 0 : d / high;
  double h = 0;
  if (d != 0) {
    if (high == red) {
      h = 60 * (green - blue) / d;
    } else if (high == green) {
      h = 60 * (2 + (blue - red) / d);
    } else {
      h = 60 * (4 + (red - green) / d);
    }
    if (h < 0) h += 360;
  }
  hue = static_cast<uint32_t>(h);
  saturation = std::min<uint32_t>(255, static_cast<uint32_t>(s * 255));
  value = std::min<uint32_t>(255, static_cast<uint32_t>(high * 255));
}

bool CCustomColorCreater::CreateColorArray(uint32_t array[kColorCount], const uint8_t* gamma, uint32_t gammaSize) {
  // Checked before the first read, because the loop reads all 729 entries; a refused block leaves
  // the array untouched.
  if (gamma == nullptr || gammaSize != kGammaBlockSize) {
    LogError("CCustomColorCreater::CreateColorArray, dataSize(%d) != requiredSize(%d)",
             static_cast<int32_t>(gamma == nullptr ? 0 : gammaSize), static_cast<int32_t>(kGammaBlockSize));
    return false;
  }
  for (uint32_t n = 0; n < kColorCount; ++n) {
    const uint8_t* entry = gamma + 4 * n;
    // Each byte is widened before its shift, since a promoted int would overflow for values from
    // 128 up in bits 24-31. Those top bits are carried along but CellMatches looks only at
    // channels 0 to 2.
    array[n] = uint32_t{entry[0]} << 24 | uint32_t{entry[1]} << 16 | uint32_t{entry[2]} << 8 | entry[3];
  }
  return true;
}

bool CCustomColorCreater::SetInfo(const CUSTOMCOLORINFO& info, const uint8_t* gamma, uint32_t gammaSize) {
  ClearCustomColorInfo(m_Info);
  std::fill(std::begin(m_Colors), std::end(m_Colors), 0u);
  // Copies no more than the caller's record claims to hold. Because m_Info was cleared first, a
  // shorter record leaves its later fields zero: with cbSize 12 the target is read as RGB and the
  // pale test is off.
  std::memcpy(&m_Info, &info, std::min<size_t>(sizeof m_Info, info.cbSize));
  // On failure the lattice stays all zero, so each cell averages to black, counts as gray and
  // matches nothing.
  if (!CreateColorArray(m_Colors, gamma, gammaSize)) {
    LogError("CCustomColorCreater::SetInfo, CreateColorArray failed");
    return false;
  }
  return true;
}

uint32_t CCustomColorCreater::TargetHue() const {
  if (m_Info.bHsv == 1) {
    const uint32_t hue = uint32_t{m_Info.color[0]} | uint32_t{m_Info.color[1]} << 8;
    // The cap keeps the wrap in CellMatches from going below zero in unsigned arithmetic. A target
    // of 360 still equals hue 0, as the distance of 360 wraps to 0.
    return std::min(hue, kMaxHue);
  }
  uint32_t hue = 0;
  uint32_t saturation = 0;
  uint32_t value = 0;
  HsvOf(m_Info.color[0], m_Info.color[1], m_Info.color[2], hue, saturation, value);
  return hue;
}

bool CCustomColorCreater::CellMatches(uint32_t i, uint32_t j, uint32_t k, uint32_t targetHue) const {
  uint32_t sum[3] = {};
  for (uint32_t corner = 0; corner < 8; ++corner) {
    // Bits 2, 1 and 0 of the corner number step i, j and k. Indices run to 7, so the farthest
    // corner is 8 * 81 + 8 * 9 + 8 = 728, the last lattice point.
    const uint32_t point =
        ((i + (corner >> 2 & 1)) * kLatticePoints + (j + (corner >> 1 & 1))) * kLatticePoints + (k + (corner & 1));
    for (int c = 0; c < 3; ++c) sum[c] += Channel(m_Colors[point], c);
  }
  const uint32_t r = sum[0] / 8;
  const uint32_t g = sum[1] / 8;
  const uint32_t b = sum[2] / 8;
  if ((r & kGrayBits) == (g & kGrayBits) && (g & kGrayBits) == (b & kGrayBits)) return false;
  uint32_t hue = 0;
  uint32_t saturation = 0;
  uint32_t value = 0;
  HsvOf(r, g, b, hue, saturation, value);
  uint32_t distance = hue > targetHue ? hue - targetHue : targetHue - hue;
  // Takes the shorter way round the circle: hues 350 and 10 differ by 340, which becomes 20. With
  // dwRange 40 the half range is 20, so that cell still passes; an odd range rounds down.
  if (distance > 180) distance = 360 - distance;
  if (distance > m_Info.dwRange / 2) return false;
  return m_Info.bPaleCellTest == 0 || saturation >= kPaleSaturation || value <= kPaleValue;
}

bool CCustomColorCreater::CreateCustomColorData(rst::CVyrVectorBuffer& out) const {
  CLogFile::Printf("CCustomColorCreater::CreateCustomColorData start");
  const uint32_t targetHue = TargetHue();
  // Matches are collected here first because the output size is known only after the whole scan;
  // the array has room for all 512 cells.
  uint16_t cells[kCells * kCells * kCells];
  uint32_t count = 0;
  for (uint32_t i = 0; i < kCells; ++i) {
    for (uint32_t j = 0; j < kCells; ++j) {
      for (uint32_t k = 0; k < kCells; ++k) {
        if (CellMatches(i, j, k, targetHue)) cells[count++] = static_cast<uint16_t>(i << 8 | j << 4 | k);
      }
    }
  }
  const uint32_t size = 2 * count;
  if (size == 0) {
    out.Clear();
  } else if (!out.SetSizeForOverwrite(size) || out.GetPtr() == nullptr) {
    LogError("CCustomColorCreater::CreateCustomColorData, SetSize(%d) failed", static_cast<int32_t>(size));
    return false;
  }
  for (uint32_t n = 0; n < count; ++n) {
    // Cell i = 1, j = 2, k = 3 is held as 0x0123 and written as the bytes 01 23, whatever the
    // machine's byte order.
    out.GetPtr()[2 * n] = static_cast<uint8_t>(cells[n] >> 8);
    out.GetPtr()[2 * n + 1] = static_cast<uint8_t>(cells[n]);
  }
  CLogFile::Printf("CCustomColorCreater::CreateCustomColorData end");
  return true;
}
