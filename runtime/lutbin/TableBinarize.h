// Binarisation against the local mean, for text on shaded paper.
//
// Method: a pixel is black when it lies below the mean of the window of
// kWindow x kWindow pixels centred on it (clipped to the area) by more
// than the offset. The window sums come from column sums over the
// window's lines, kept up to date line by line (add the line entering,
// take the line leaving), and a running sum along each line of them.
// Cost: a constant number of additions per pixel, whatever the window;
// memory: one sum per column of the area.
#pragma once

#include <cstdint>

namespace lutbin {

constexpr uint32_t kWindow = 15;  // pixels; odd, centred

// An area of a gray page: pixels [left, right) x [top, bottom) of lines
// `stride` bytes apart.
struct GrayArea {
  const uint8_t* data = nullptr;
  uint32_t stride = 0;
  uint32_t left = 0, top = 0, right = 0, bottom = 0;
};

// A 1-bit page of the same lines, set bit white.
struct BitLines {
  uint8_t* data = nullptr;
  uint32_t stride = 0;
  uint32_t height = 0;
};

// Writes every line of `out`: white outside the area, inside it black
// where pixel < mean - offset (mean the window's sum over its count,
// compared exactly in integers). The sums in 32 bits, the whole windows of
// a line compared in loops the compiler makes vector code of, a byte of bits
// at a time.
void BinarizeByLocalMean(const GrayArea& area, int32_t offset, const BitLines& out);
// The same one pixel at a time in 64-bit sums: the plain loop the fast one
// is checked against.
void BinarizeByLocalMeanReference(const GrayArea& area, int32_t offset, const BitLines& out);

}  // namespace lutbin
