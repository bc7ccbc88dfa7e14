// Connected components of a bilevel picture, fed line by line.
//
// The set pixels of each line are cut into runs; a run joins every run of
// the line above that touches it, diagonals included (8-connectivity), and
// a union-find of the run labels merges what meets further down. Besides
// its bounding box and area a component counts its boundary edges (pixel
// sides between a set and a clear pixel, 4-neighbourhood), so that
// 2 x area / edges estimates its stroke width. Cost: linear in the pixels
// fed, plus near-constant time per run for the union-find; memory: one
// label per run.
#pragma once

#include <cstdint>
#include <vector>

namespace vyrrt {

struct Component {
  uint32_t left = 0;
  uint32_t top = 0;
  uint32_t right = 0;   // inclusive
  uint32_t bottom = 0;  // inclusive
  uint64_t area = 0;
  uint64_t edges = 0;

  uint32_t Width() const { return right - left + 1; }
  uint32_t Height() const { return bottom - top + 1; }
  // 2 x area / edges: the width of a long stroke; 0 for an empty component.
  double StrokeWidth() const { return edges == 0 ? 0.0 : 2.0 * static_cast<double>(area) / static_cast<double>(edges); }
};

class ComponentBuilder {
 public:
  explicit ComponentBuilder(uint32_t width) : m_width(width) {}

  // The next line: `width` bytes, nonzero for a set pixel.
  void AddLine(const uint8_t* mask);
  // The components of every line fed so far; the builder starts over.
  std::vector<Component> Finish();

 private:
  struct Run {
    uint32_t start;
    uint32_t end;  // inclusive
    uint32_t label;
  };

  uint32_t NewLabel(const Run& run, uint32_t line);
  uint32_t Find(uint32_t label);
  void Union(uint32_t a, uint32_t b);
  void CutRuns(const uint8_t* mask, std::vector<Run>& runs) const;
  // Pixels of `run` whose neighbour in the other line is set.
  static uint64_t Overlap(const Run& run, const std::vector<Run>& other);

  uint32_t m_width;
  uint32_t m_line = 0;
  std::vector<Run> m_previous;
  std::vector<Run> m_current;
  std::vector<uint32_t> m_parent;
  std::vector<Component> m_stats;  // per label, folded into the roots at the end
};

}  // namespace vyrrt
