// What a punch-hole handle stands for: the holes one detection found, and
// the level it found them at. One handle table per kind, so a handle of
// one-sided detection is no handle of two-sided detection.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/support/HandleTable.h"

namespace punchfix {

// A hole in 1/1200 inch, whatever the resolution it was found at.
struct Hole {
  uint32_t x = 0;  // centre
  uint32_t y = 0;
  uint32_t radius = 0;
};

struct HoleSet {
  uint32_t level = 0;
  std::vector<Hole> holes;
};

enum class HoleKind { Simplex, Duplex };

vyrrt::HandleTable<HoleSet>& HoleSets(HoleKind kind);

}  // namespace punchfix
