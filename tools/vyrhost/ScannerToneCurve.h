// The scanner's tone curve, as the host double expects the product to give
// it to a page the scanner sent without one: the family's curve of the
// page's kind at the window's brightness and the middle contrast (the only
// contrast the double's windows ask), for the simulator's sensor (first
// generation). The double keeps its own copy of the curve's three forms,
// so that its expectation does not borrow the arithmetic it checks.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace vyrhost {

// The kinds of page the curve tells apart.
enum class ToneKind { kLineArt, kGray, kColour };

using ToneTable = std::array<uint8_t, 256>;

// Entry i is the level the product delivers for level i read:
// - line art: the level 8 lower, 0 at most (a gray read binarised after
//   the curve, so its threshold lies 8 levels higher in the read);
// - gray and colour: a straight toe, then the level's 1/2.2 power, both
//   on the read level shifted by (brightness - 128) x 128 / 127; the
//   product truncates, then clamps to 0..255.
ToneTable ScannerToneCurve(ToneKind kind, uint8_t brightness);

// Every sample of `samples` through the table.
void MapThroughTone(std::vector<uint8_t>& samples, const ToneTable& table);

}  // namespace vyrhost
