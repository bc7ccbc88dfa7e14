// Drawing of the stamp's items. Text: each glyph's cell is drawn upright
// from the font's spans, made one pixel bolder when asked, turned by
// quarter turns and set at the pen, which moves by the turned cell along
// the advance. Bitmaps: nearest-pixel scaling. Laying a mask on the layer
// and the layer on the page is one pass over the clipped overlap. Cost:
// linear in the pixels of the masks and the layer.
#include "runtime/vyrstamp/StampLayer.h"

#include <algorithm>

#include "runtime/support/BitmapFont.h"

namespace vyrstamp {

namespace {

// The cell's size depends on the style alone, not on the character, which lets LayOutTextMask
// measure one blank and use its size for the whole text.
InkBox UprightGlyph(char code, const TextStyle& style) {
  InkBox cell;
  cell.Resize(vyrrt::CellWidth(style.cellHeight), style.cellHeight);
  for (const vyrrt::InkSpan& span : vyrrt::LayOutText(vyrrt::FontFace::Text, std::string_view(&code, 1), style.cellHeight)) {
    // A span's right end is exclusive, so bolder adds one pixel on the right of each span. The
    // clamp keeps it inside the cell: a stroke that already touches the last column gets no wider.
    const int32_t right = std::min<int32_t>(span.right + (style.bolder ? 1 : 0), static_cast<int32_t>(cell.width));
    for (int32_t x = std::max(span.left, 0); x < right; ++x) cell.At(static_cast<uint32_t>(x), static_cast<uint32_t>(span.y)) = 1;
  }
  return cell;
}

// Turns clockwise by quarter turns. It walks the target and looks up the source of each pixel, so
// no target pixel is missed.
InkBox Turned(const InkBox& upright, uint32_t turns) {
  if (turns % 4 == 0) return upright;
  InkBox out;
  const uint32_t w = upright.width, h = upright.height;
  if (turns % 2 == 1) {
    out.Resize(h, w);
  } else {
    out.Resize(w, h);
  }
  for (uint32_t y = 0; y < out.height; ++y) {
    for (uint32_t x = 0; x < out.width; ++x) {
      uint32_t sx = 0, sy = 0;
      switch (turns % 4) {
        // For a cell 2 wide and 3 high the result is 3 wide and 2 high, and its top right pixel
        // (2, 0) reads the upright's top left (0, 0).
        case 1: sx = y, sy = h - 1 - x; break;
        case 2: sx = w - 1 - x, sy = h - 1 - y; break;
        default: sx = w - 1 - y, sy = x; break;
      }
      out.At(x, y) = upright.At(sx, sy);
    }
  }
  return out;
}

// Only sets ink and never clears it. There is no clipping: the glyph must fit into the box at x,
// y, as the slots of LayOutTextMask ensure.
void Blit(const InkBox& glyph, int64_t x, int64_t y, InkBox& box) {
  for (uint32_t gy = 0; gy < glyph.height; ++gy) {
    for (uint32_t gx = 0; gx < glyph.width; ++gx) {
      if (glyph.At(gx, gy)) box.At(static_cast<uint32_t>(x + gx), static_cast<uint32_t>(y + gy)) = 1;
    }
  }
}

}  // namespace

// x and y are the top left corner of the finished mask whichever way the text runs. On false the
// box is unchanged.
bool LayOutTextMask(std::string_view text, const TextStyle& style, int64_t x, int64_t y, InkBox& box) {
  if (text.empty() || style.cellHeight == 0) return false;
  const InkBox blank = Turned(UprightGlyph(' ', style), style.glyphTurns);
  const bool alongX = style.advanceTurns % 2 == 0;
  // The step is measured on the turned cell: a glyph turned by one quarter advances along x by its
  // upright height.
  const uint64_t step = alongX ? blank.width : blank.height;
  const uint64_t length = step * text.size();
  const uint64_t across = alongX ? blank.height : blank.width;
  if (length * across > kMaxMaskPixels || length > UINT32_MAX) return false;
  box.left = x;
  box.top = y;
  if (alongX) {
    box.Resize(static_cast<uint32_t>(length), static_cast<uint32_t>(across));
  } else {
    box.Resize(static_cast<uint32_t>(across), static_cast<uint32_t>(length));
  }
  const bool backwards = style.advanceTurns == 2 || style.advanceTurns == 3;
  for (size_t i = 0; i < text.size(); ++i) {
    const InkBox glyph = Turned(UprightGlyph(text[i], style), style.glyphTurns);
    // Text running left or up fills the slots from the far end, so offsets stay non-negative. With
    // three characters and a step of 10, the first goes to offset 20 and the last to 0.
    const uint64_t slot = backwards ? text.size() - 1 - i : i;
    Blit(glyph, alongX ? int64_t(slot * step) : 0, alongX ? 0 : int64_t(slot * step), box);
  }
  return true;
}

// Keeps the bitmap's physical size: 300 pixels at 300 per inch become 200 on a page of 200 per
// inch. Both the bitmap's and the page's resolutions are divisors here and must not be zero.
bool ScaleBitmapMask(const Bitmap& bitmap, uint32_t pageXResolution, uint32_t pageYResolution, int64_t x, int64_t y,
                     InkBox& box) {
  // A bitmap that would shrink to nothing still gets one pixel.
  const uint64_t width = std::max<uint64_t>(1, uint64_t{bitmap.width} * pageXResolution / bitmap.xResolution);
  const uint64_t height = std::max<uint64_t>(1, uint64_t{bitmap.height} * pageYResolution / bitmap.yResolution);
  if (width * height > kMaxMaskPixels) return false;
  box.left = x;
  box.top = y;
  box.Resize(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  for (uint32_t py = 0; py < box.height; ++py) {
    const uint64_t sy = std::min<uint64_t>(uint64_t{py} * bitmap.yResolution / pageYResolution, bitmap.height - 1);
    const uint8_t* line = bitmap.data + bitmap.stride * sy;
    for (uint32_t px = 0; px < box.width; ++px) {
      const uint64_t sx = std::min<uint64_t>(uint64_t{px} * bitmap.xResolution / pageXResolution, bitmap.width - 1);
      // The leftmost pixel is the highest bit of its byte: sx 10 is read from byte 1, shifted
      // right by 5. A set bit counts as ink.
      box.At(px, py) = (line[sx / 8] >> (7 - sx % 8)) & 1;
    }
  }
  return true;
}

// Both boxes are placed in the same coordinates, and only their overlap is touched; when they do
// not meet, the loops do not run. A mask at left -5 on a layer at left 0 starts with its own
// column 5.
void LayOn(const InkBox& mask, Operation operation, InkBox& layer) {
  const int64_t x0 = std::max(mask.left, layer.left);
  const int64_t y0 = std::max(mask.top, layer.top);
  const int64_t x1 = std::min(mask.left + mask.width, layer.left + layer.width);
  const int64_t y1 = std::min(mask.top + mask.height, layer.top + layer.height);
  for (int64_t y = y0; y < y1; ++y) {
    for (int64_t x = x0; x < x1; ++x) {
      const uint8_t ink = mask.At(static_cast<uint32_t>(x - mask.left), static_cast<uint32_t>(y - mask.top));
      uint8_t& target = layer.At(static_cast<uint32_t>(x - layer.left), static_cast<uint32_t>(y - layer.top));
      switch (operation) {
        // Both copies also write the mask's blank pixels, so they replace what earlier items left
        // there, while Or only adds ink. The inversion needs ink to be exactly 0 or 1.
        case Operation::Copy: target = ink; break;
        case Operation::InvertedCopy: target = ink ^ 1; break;
        case Operation::Or: target |= ink; break;
      }
    }
  }
}

// The layer must already lie within the page, as positions are cast and written without clipping.
void PaintPage(const InkBox& layer, Operation operation, const vyrrt::RasterView& page, bool setBitInk) {
  for (uint32_t ly = 0; ly < layer.height; ++ly) {
    uint8_t* line = page.Line(static_cast<uint32_t>(layer.top + ly));
    for (uint32_t lx = 0; lx < layer.width; ++lx) {
      const bool ink = layer.At(lx, ly) != 0;
      // With Or, blank layer pixels leave the page's content showing; the copies paint them too,
      // white for Copy and black for InvertedCopy.
      if (operation == Operation::Or && !ink) continue;
      const bool black = operation == Operation::InvertedCopy ? !ink : ink;
      const auto x = static_cast<uint32_t>(layer.left + lx);
      if (page.bits == 1) {
        const auto mask = static_cast<uint8_t>(0x80 >> (x % 8));
        // setBitInk tells whether a set bit means black on this page. The bit is set for black
        // when it does and for white when it does not; otherwise it is cleared, leaving the other
        // seven pixels of the byte alone.
        if (black == setBitInk) {
          line[x / 8] |= mask;
        } else {
          line[x / 8] &= static_cast<uint8_t>(~mask);
        }
      } else {
        // Pages of other depths are written as one byte per channel, 0 for black and 255 for
        // white, and setBitInk plays no part.
        uint8_t* pixel = line + static_cast<size_t>(x) * page.channels;
        std::fill(pixel, pixel + page.channels, black ? 0 : 255);
      }
    }
  }
}

}  // namespace vyrstamp
