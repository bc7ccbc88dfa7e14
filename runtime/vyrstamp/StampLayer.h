// The layer the stamp composes in: ink per pixel over the destination
// rectangle, the items' masks laid on it by their raster operations, and
// the layer laid on the page by the destination's.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/support/RasterView.h"

namespace vyrstamp {

// Ink per pixel of a box whose top left is (left, top) on the page.
struct InkBox {
  int64_t left = 0;
  int64_t top = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> ink;

  void Resize(uint32_t w, uint32_t h) {
    width = w;
    height = h;
    ink.assign(static_cast<size_t>(w) * h, 0);
  }
  uint8_t& At(uint32_t x, uint32_t y) { return ink[static_cast<size_t>(y) * width + x]; }
  uint8_t At(uint32_t x, uint32_t y) const { return ink[static_cast<size_t>(y) * width + x]; }
};

// No item mask grows past this many pixels.
constexpr uint64_t kMaxMaskPixels = uint64_t{1} << 28;

struct TextStyle {
  uint32_t cellHeight = 0;  // pixels
  bool bolder = false;
  uint32_t glyphTurns = 0;   // quarter turns clockwise
  uint32_t advanceTurns = 0; // 0 right, 1 down, 2 left, 3 up
};

// The text's mask, its top left at (x, y); false when it would not fit.
bool LayOutTextMask(std::string_view text, const TextStyle& style, int64_t x, int64_t y, InkBox& box);

struct Bitmap {
  const uint8_t* data = nullptr;  // set bit ink, most significant bit first
  uint32_t width = 0;
  uint32_t height = 0;
  size_t stride = 0;
  uint32_t xResolution = 0;
  uint32_t yResolution = 0;
};
// The bitmap scaled to the page's resolutions; false when it would not fit.
bool ScaleBitmapMask(const Bitmap& bitmap, uint32_t pageXResolution, uint32_t pageYResolution, int64_t x, int64_t y,
                     InkBox& box);

enum class Operation { Copy, InvertedCopy, Or };

// The mask onto the layer (both in page pixels), clipped to the layer.
void LayOn(const InkBox& mask, Operation operation, InkBox& layer);
// The layer onto the page: ink black (the flavour's ink bit), paper white.
void PaintPage(const InkBox& layer, Operation operation, const vyrrt::RasterView& page, bool setBitInk);

}  // namespace vyrstamp
