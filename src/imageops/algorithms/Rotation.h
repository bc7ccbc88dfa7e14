// CRotation: quarter, half and three-quarter turns of an image into a
// second image, the half turn of the top lines of an image, and mirrors
// left to right and top to bottom in an image's own buffer.
// RotateImage180_InImage: the half turn of an image in its own buffer.
//
// Images are 1-bit (the first pixel is the top bit of a byte), 8-bit gray
// or 24-bit colour, pixel-interleaved or plane-sequential (each line the
// red, green and blue plane lines of bytes-per-line bytes each).
//
// Method. Byte images turn through tiles of 32 x 32 pixels, so that the
// lines of both images stay in the cache while a tile is copied; the half
// turn walks the source from the top and the destination from the bottom.
// A plane-sequential image turns plane by plane. 1-bit images turn in
// blocks of 8 lines by one byte: the 8 bytes are transposed as one 64-bit
// word by three masked exchanges, and the turn's direction is only the
// order in which source lines are read (90) or destination lines written
// (270). 1-bit lines are mirrored byte-wise through a bit-reversal table
// and a final shift by the padding. Cost: one pass over each image; no
// temporary image (a mirror needs one line at most).
//
// Every operation checks the geometry of its images against their bytes
// before it writes: a record that does not describe its buffer, or a
// destination that does not fit the turn, fails with nothing written.
#pragma once

#include <cstdint>

#include "foundation/image/VyrImageRaster.h"

class CRotation {
 public:
  // Turns `source` clockwise by `angle` (any multiple of 90 but 0; -90 is
  // 270) into `destination`, which the caller made with the turned
  // geometry: width and height exchanged for a quarter turn, the same
  // depth and colour order. A 1-bit destination of a quarter turn may be
  // up to 7 lines longer (lengths rounded to whole bytes); those lines are
  // painted white for its pixel flavour. The source is never written.
  bool Rotate(CVyrImageRaster& destination, CVyrImageRaster& source, int32_t angle);
  // Destination line y = source line n' - 1 - y reversed, for the lines
  // both images have (n' = min(n, source height)); 8 bits per sample,
  // pixel order only. `unused` is kept for the callers' signature.
  bool RotateImage(CVyrImageRaster& destination, CVyrImageRaster& source, int32_t unused, int32_t lines);

  bool FlipHorizontal(CVyrImageRaster* image);
  bool FlipHorizontal_Multivalued(CVyrImageRaster* image);
  bool FlipHorizontal_Binary(CVyrImageRaster* image);
  bool FlipVertical(CVyrImageRaster* image);
  // The record form: lpData, ullDataSize and the geometry describe the
  // bytes to mirror.
  bool FlipVertical(const VYRIMAGEINFO* record);

  // Mirrors the first `width` pixels of one 1-bit line in place (the line
  // holds (width + 7) / 8 bytes; bits after the last pixel become 0).
  static void MirrorBinaryLine(uint8_t* line, uint32_t width);
  // v with its bit order reversed.
  static uint8_t ReverseBits(uint8_t v);
};

// The half turn of an 8-bit-per-sample image (any sample count, pixel
// order for colour) in its own buffer; false, nothing written, for other
// depths, plane-sequential colour or a record that does not describe its
// bytes.
bool RotateImage180_InImage(CVyrImageRaster& image);
