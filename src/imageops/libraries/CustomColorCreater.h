// CCustomColorCreater: which cells of the scanner's 9 x 9 x 9 colour
// lattice hold a host's custom colour, as the list CVyrFullColorDrop2
// hands to the library.
//
// The lattice comes from the scanner's full-colour gamma block: the colour
// the scanner delivers at every lattice point. A cell (its eight corner
// points averaged) holds the colour when it is not gray and its hue lies
// within half the hue range of the target's; for emphasis, pale cells (low
// saturation and high value) are left out as well.
#pragma once

#include <cstdint>

#include "foundation/buffers/VyrVectorBuffer.h"

// The target of a custom colour (16 bytes).
struct CUSTOMCOLORINFO {
  uint32_t cbSize;
  // RGB form: red, green, blue, 0. HSV form: hue as u16 (bytes 0-1),
  // saturation, value.
  uint8_t color[4];
  uint32_t dwRange;  // hue range in degrees
  uint8_t bHsv;      // 1: the HSV form
  uint8_t bPaleCellTest;
  uint8_t byReserved14[2];
};
static_assert(sizeof(CUSTOMCOLORINFO) == 16);

void ClearCustomColorInfo(CUSTOMCOLORINFO& info);

class CCustomColorCreater {
 public:
  static constexpr uint32_t kLatticePoints = 9;
  static constexpr uint32_t kColorCount = kLatticePoints * kLatticePoints * kLatticePoints;
  // The full-colour gamma block: one 4-byte entry per lattice point.
  static constexpr uint32_t kGammaBlockSize = kColorCount * 4;
  static constexpr uint32_t kCells = 8;

  CCustomColorCreater();
  ~CCustomColorCreater();
  CCustomColorCreater(const CCustomColorCreater&) = delete;
  CCustomColorCreater& operator=(const CCustomColorCreater&) = delete;

  // The target (up to its cbSize of 16 bytes) and the lattice of the gamma
  // block; false for a block that is not kGammaBlockSize bytes.
  bool SetInfo(const CUSTOMCOLORINFO& info, const uint8_t* gamma, uint32_t gammaSize);
  // Each 4-byte entry (a byte not read, blue, green, red) as a colour with
  // red in bits 0-7, green 8-15, blue 16-23.
  static bool CreateColorArray(uint32_t array[kColorCount], const uint8_t* gamma, uint32_t gammaSize);
  // Two bytes per matching cell, high byte first: i << 8 | j << 4 | k,
  // cells in the order i, j, k ascending. Empty, and true, when none
  // matches; false when the output cannot be sized.
  bool CreateCustomColorData(rst::CVyrVectorBuffer& out) const;

  // Hue (whole degrees), saturation and value (0..255) of a colour.
  static void HsvOf(uint32_t r, uint32_t g, uint32_t b, uint32_t& hue, uint32_t& saturation, uint32_t& value);
  const CUSTOMCOLORINFO& Info() const { return m_Info; }

 private:
  bool CellMatches(uint32_t i, uint32_t j, uint32_t k, uint32_t targetHue) const;
  uint32_t TargetHue() const;

  CUSTOMCOLORINFO m_Info;
  uint32_t m_Colors[kColorCount];
};
