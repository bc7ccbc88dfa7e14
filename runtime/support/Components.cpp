// Run-based labelling with a union-find (see Components.h for the method
// and its cost). Overlaps between the runs of two lines are found by a
// merge walk over both sorted run lists.
#include "runtime/support/Components.h"

#include <algorithm>
#include <utility>

namespace vyrrt {

// Builds components in one pass, keeping the runs of two lines at a time: AddLine cuts a line,
// gives each run the label of a touching run above or a fresh one, and charges its figures to that
// label. Labels that prove connected are linked only in m_parent, so m_stats stays split until
// Finish folds it by root. Lines must arrive top to bottom, because m_line is the row number and a
// line's lower boundary is settled by the next line, or by Finish.
void ComponentBuilder::CutRuns(const uint8_t* mask, std::vector<Run>& runs) const {
  runs.clear();
  uint32_t x = 0;
  while (x < m_width) {
    while (x < m_width && mask[x] == 0) ++x;
    if (x == m_width) break;
    const uint32_t start = x;
    while (x < m_width && mask[x] != 0) ++x;
    runs.push_back({start, x - 1, 0});
  }
}

uint64_t ComponentBuilder::Overlap(const Run& run, const std::vector<Run>& other) {
  uint64_t pixels = 0;
  // The runs are sorted and disjoint, so the search lands on the first one that ends at or after
  // the start. Run 3-8 against 0-4 and 7-9 counts 2 + 2 = 4.
  auto it = std::lower_bound(other.begin(), other.end(), run.start,
                             [](const Run& r, uint32_t start) { return r.end < start; });
  for (; it != other.end() && it->start <= run.end; ++it) {
    pixels += std::min(run.end, it->end) - std::max(run.start, it->start) + 1;
  }
  return pixels;
}

uint32_t ComponentBuilder::NewLabel(const Run& run, uint32_t line) {
  const uint32_t label = static_cast<uint32_t>(m_parent.size());
  m_parent.push_back(label);
  Component stats;
  stats.left = run.start;
  stats.right = run.end;
  stats.top = line;
  stats.bottom = line;
  m_stats.push_back(stats);
  return label;
}

// The second loop points the labels on the path straight at the root, which keeps later look-ups
// short.
uint32_t ComponentBuilder::Find(uint32_t label) {
  uint32_t root = label;
  while (m_parent[root] != root) root = m_parent[root];
  while (m_parent[label] != root) label = std::exchange(m_parent[label], root);
  return root;
}

void ComponentBuilder::Union(uint32_t a, uint32_t b) {
  a = Find(a);
  b = Find(b);
  if (a != b) m_parent[std::max(a, b)] = std::min(a, b);
}

void ComponentBuilder::AddLine(const uint8_t* mask) {
  CutRuns(mask, m_current);
  // The previous line's pixels without a set pixel below are boundary.
  for (const Run& above : m_previous) {
    m_stats[above.label].edges += (above.end - above.start + 1) - Overlap(above, m_current);
  }
  // Both lists run left to right, so a run above that ends too far left for this run cannot touch
  // a later one. One ending at 4 touches a start at 5 (diagonally) but not at 6.
  size_t first = 0;  // the first run above that may still touch
  for (Run& run : m_current) {
    while (first < m_previous.size() && m_previous[first].end + 1 < run.start) ++first;
    uint32_t label = UINT32_MAX;
    // The scan leaves `first` in place, since a wide run above may touch the next run too.
    for (size_t i = first; i < m_previous.size() && m_previous[i].start <= run.end + 1; ++i) {
      if (label == UINT32_MAX) {
        label = m_previous[i].label;
      } else {
        Union(label, m_previous[i].label);
      }
    }
    if (label == UINT32_MAX) label = NewLabel(run, m_line);
    run.label = label;
    Component& stats = m_stats[label];
    const uint64_t length = run.end - run.start + 1;
    stats.left = std::min(stats.left, run.start);
    stats.right = std::max(stats.right, run.end);
    stats.bottom = std::max(stats.bottom, m_line);
    stats.area += length;
    // Both ends of the run, and its pixels without a set pixel above.
    stats.edges += 2 + length - Overlap(run, m_previous);
  }
  std::swap(m_previous, m_current);
  ++m_line;
}

std::vector<Component> ComponentBuilder::Finish() {
  // No line follows to settle these lower sides, so every pixel counts; a lone pixel gets its
  // fourth edge here after the three from AddLine.
  for (const Run& above : m_previous) m_stats[above.label].edges += above.end - above.start + 1;
  std::vector<Component> components;
  std::vector<uint32_t> index(m_parent.size(), UINT32_MAX);
  for (uint32_t label = 0; label < m_parent.size(); ++label) {
    const uint32_t root = Find(label);
    const Component& part = m_stats[label];
    if (index[root] == UINT32_MAX) {
      index[root] = static_cast<uint32_t>(components.size());
      components.push_back(part);
      continue;
    }
    Component& whole = components[index[root]];
    whole.left = std::min(whole.left, part.left);
    whole.top = std::min(whole.top, part.top);
    whole.right = std::max(whole.right, part.right);
    whole.bottom = std::max(whole.bottom, part.bottom);
    whole.area += part.area;
    whole.edges += part.edges;
  }
  m_previous.clear();
  m_current.clear();
  m_parent.clear();
  m_stats.clear();
  m_line = 0;
  return components;
}

}  // namespace vyrrt
