// The local binarisation methods: each pixel is compared with a threshold
// made from the mean and the standard deviation of the square window about
// it (about a twelfth of an inch across, clipped at the page's edges).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace vyrpix {

struct LocalRule {
  bool contrast = true;     // contrast-weighted mean; else the mean less an offset
  uint32_t threshold1 = 0;  // 0-256, 127 the neutral
  uint32_t threshold2 = 0;  // 0-255: the weight of the contrast, or the offset
};

// Line y's grays, valid until the next call.
using GrayLineSource = std::function<const uint8_t*(uint32_t y)>;
// Line y's bits (a set bit where the gray is below its threshold), written
// whole.
using BitLineSink = std::function<uint8_t*(uint32_t y)>;

class LocalThreshold {
 public:
  LocalThreshold(uint32_t width, uint32_t height, int32_t xResolution, const LocalRule& rule);

  // The page from the top, every line once: the window's sums move down a
  // line at a time (a line joins below, one leaves above) and along each
  // line through the running sums of its columns. Cost: a few additions a
  // pixel and the threshold itself, in memory of some window lines.
  // Windows whose sums fit 31 bits (at most 181 pixels a side) take the
  // narrow kernel, the others the wide one; both make the reference's bits.
  void Run(const GrayLineSource& grays, const BitLineSink& bits) const;
  // The wide kernel alone, whatever the window (64-bit sums, the threshold
  // of each pixel in doubles): the narrow kernel is checked against it too.
  void RunWide(const GrayLineSource& grays, const BitLineSink& bits) const;
  bool FitsNarrow() const;
  // The same from two summed-area tables of the whole page, one pixel at a
  // time: the reference Run is checked against (some 16 bytes a pixel).
  void RunReference(const GrayLineSource& grays, const BitLineSink& bits) const;

  uint32_t HalfWindow() const { return m_half; }

 private:
  void RunNarrow(const GrayLineSource& grays, const BitLineSink& bits) const;
  // `pixels` grays of a line whose windows are whole (`count` pixels, the
  // sums of the i-th the difference of the running sums at i + side and i)
  // as 0 (white), 1 (black) or 2 (too near its threshold to tell here).
  void SortWhole(const uint8_t* grays, const uint32_t* running, const uint32_t* runningSquares, size_t pixels,
                 uint32_t count, uint8_t* verdict) const;
  double Threshold(uint64_t sum, uint64_t squares, double count) const;
  bool Below(uint8_t gray, uint64_t sum, uint64_t squares, double count, double inverse) const;

  uint32_t m_width;
  uint32_t m_height;
  LocalRule m_rule;
  uint32_t m_half = 1;
};

}  // namespace vyrpix
