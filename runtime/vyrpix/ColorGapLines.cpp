// The lines of a corrected line and their weights (see ColorGapLines.h).
#include "runtime/vyrpix/ColorGapLines.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>

namespace vyrpix {

// Offsets are measured from the green plane, so green's own shift is always zero. The result is
// built in a local and assigned last, leaving `geometry` untouched when an offset is refused.
uint32_t GapGeometry::Make(const VYRPIXCOLORGAPPARAM& parameter, bool upsideDown, GapGeometry& geometry) {
  const int64_t positions[3] = {parameter.dwRedPosition, parameter.dwGreenPosition, parameter.dwBluePosition};
  GapGeometry made;
  int32_t lowest = 0;
  int32_t highest = 0;
  for (int c = 0; c < 3; ++c) {
    int64_t offset = positions[c] - positions[1];
    if (upsideDown) offset = -offset;
    if (std::llabs(offset) > int64_t{kVyrPixColorGapMaxOffset} * kGapFractions) return VYRPIX_E_PARAMETER;
    const auto in64 = static_cast<int32_t>(offset);
    GapShift& shift = made.planes[c];
    // Integer division truncates toward zero, so negative offsets are rounded down by hand to keep
    // the fraction within 0 to 63. An offset of -32 gives whole -1 and fraction 32; -64 gives
    // whole -1 and fraction 0.
    shift.whole = in64 >= 0 ? in64 / kGapFractions : -((-in64 + kGapFractions - 1) / kGapFractions);
    shift.fraction = in64 - shift.whole * kGapFractions;
    const auto reach = static_cast<uint32_t>((std::abs(in64) + kGapFractions - 1) / kGapFractions);
    made.reach = std::max(made.reach, reach);
    // Both extremes start at 0, so `lowest` is never positive and `highest` never negative, and
    // the unsigned casts below cannot wrap.
    lowest = std::min(lowest, shift.whole);
    highest = std::max(highest, shift.whole + (shift.fraction > 0 ? 1 : 0));
  }
  made.held = made.reach + 1;
  made.behind = static_cast<uint32_t>(-lowest);
  made.ahead = static_cast<uint32_t>(highest);
  geometry = made;
  return VYRPIX_OK;
}

std::vector<BlendTerm> BlendTerms(const GapGeometry& geometry, uint32_t width) {
  // The weight of each plane at each source line.
  std::map<int32_t, std::array<uint32_t, 3>> byOffset;
  for (int c = 0; c < 3; ++c) {
    const GapShift& shift = geometry.planes[c];
    byOffset[shift.whole][c] += static_cast<uint32_t>(kGapFractions - shift.fraction);
    if (shift.fraction > 0) byOffset[shift.whole + 1][c] += static_cast<uint32_t>(shift.fraction);
  }
  std::vector<BlendTerm> terms;
  for (const auto& [offset, weights] : byOffset) {
    if (weights[0] == 0 && weights[1] == 0 && weights[2] == 0) continue;
    BlendTerm term;
    term.offset = offset;
    term.weights.resize(size_t{width} * 3);
    // The three weights are repeated for every pixel so that BlendLine can run over plain bytes
    // without tracking the colour. A weight is at most 64 and fits a byte.
    for (size_t i = 0; i < term.weights.size(); ++i) term.weights[i] = static_cast<uint8_t>(weights[i % 3]);
    terms.push_back(std::move(term));
  }
  return terms;
}

void BlendLine(const std::vector<BlendTerm>& terms, const uint8_t* const* sources, uint8_t* out, size_t bytes,
               uint16_t* scratch) {
  constexpr uint16_t kHalf = kGapFractions / 2;
  // Green always has weight 64 at offset 0, so a single term means that all three planes read that
  // very line, and a copy equals the weighted sum.
  if (terms.size() == 1) {  // every plane in step with green
    std::memcpy(out, sources[0], bytes);
    return;
  }
  if (terms.size() == 2) {
    const uint8_t* a = sources[0];
    const uint8_t* b = sources[1];
    const uint8_t* wa = terms[0].weights.data();
    const uint8_t* wb = terms[1].weights.data();
    for (size_t i = 0; i < bytes; ++i) {
      // Adding half before the shift rounds to nearest: 100 and 101 at weight 32 each give 3200 +
      // 3232 + 32 = 6464, and 6464 >> 6 = 101.
      out[i] = static_cast<uint8_t>((uint16_t(wa[i] * a[i]) + uint16_t(wb[i] * b[i]) + kHalf) >> 6);
    }
    return;
  }
  // Starting from the half puts the rounding into the sums. The weights of a byte total 64, so a
  // sum peaks at 64 x 255 + 32 = 16352, well within 16 bits.
  std::fill(scratch, scratch + bytes, kHalf);
  for (size_t t = 0; t < terms.size(); ++t) {
    const uint8_t* s = sources[t];
    const uint8_t* w = terms[t].weights.data();
    for (size_t i = 0; i < bytes; ++i) scratch[i] = static_cast<uint16_t>(scratch[i] + w[i] * s[i]);
  }
  for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(scratch[i] >> 6);
}

}  // namespace vyrpix
