// Reading an area of a 1-bit page: the ink is the minority bit value of the
// area (pages come in either polarity), copied into a byte mask, cleaned of
// speckle and read line by line with the font's templates (GlyphReader.h).
// Cost: one pass over the area's bits for the count and the mask, then the
// reader's passes.
#include "runtime/vyrtextread/TextReading.h"

namespace textread {

namespace {

bool Bit(const PageBits& page, uint32_t x, uint32_t y) {
  return (page.data[page.stride * y + x / 8] >> (7 - x % 8)) & 1;
}

vyrrt::InkMask MaskOf(const PageBits& page, const Area& area) {
  vyrrt::InkMask mask;
  mask.width = area.right - area.left;
  mask.height = area.bottom - area.top;
  mask.ink.assign(static_cast<size_t>(mask.width) * mask.height, 0);
  uint64_t set = 0;
  for (uint32_t y = 0; y < mask.height; ++y) {
    for (uint32_t x = 0; x < mask.width; ++x) {
      const bool bit = Bit(page, area.left + x, area.top + y);
      mask.ink[static_cast<size_t>(y) * mask.width + x] = bit;
      set += bit;
    }
  }
  // The majority value is the paper.
  if (set * 2 > mask.ink.size()) {
    for (uint8_t& v : mask.ink) v ^= 1;
  }
  return mask;
}

void MoveToPage(vyrrt::ReadChar& c, const Area& area) {
  c.left += area.left;
  c.right += area.left;
  c.top += area.top;
  c.bottom += area.top;
}

}  // namespace

Reading ReadArea(const PageBits& page, const Area& area, bool firstLineOnly, uint32_t classes) {
  Reading reading;
  if (area.left >= area.right || area.top >= area.bottom) return reading;
  vyrrt::InkMask mask = MaskOf(page, area);
  vyrrt::CleanSpeckle(mask);
  for (const vyrrt::InkLine& line : vyrrt::FindInkLines(mask)) {
    std::vector<vyrrt::ReadChar> chars = vyrrt::ReadTextLine(mask, line, classes);
    if (chars.empty()) continue;
    if (!reading.chars.empty()) {
      vyrrt::ReadChar joint;
      joint.score = joint.secondScore = 100;
      joint.left = chars.front().left;
      joint.right = chars.front().left;
      joint.top = reading.chars.back().bottom;
      joint.bottom = line.top;
      reading.chars.push_back(joint);
    }
    reading.chars.insert(reading.chars.end(), chars.begin(), chars.end());
    ++reading.lines;
    if (firstLineOnly) break;
  }
  for (vyrrt::ReadChar& c : reading.chars) MoveToPage(c, area);
  reading.best = vyrrt::CodesOf(reading.chars);
  reading.second = vyrrt::CodesOf(reading.chars, true);
  return reading;
}

}  // namespace textread
