// The image pane's scaler: a part of a page reduced or enlarged into the
// pane's bitmap.
//
// Destination pixel (i, j) covers the source columns x0 = left + i × w / dw
// to x1 = min(left + (i + 1) × w / dw, right) and the rows likewise, both
// ends inclusive (w and h the source part's columns and rows, right and
// bottom its last column and row). A bilevel page made smaller both ways
// becomes grey, 255 less 255 × the share of set bits in the block; a
// bilevel page otherwise stays bilevel and takes the block's first bit;
// grey and colour take each byte's mean over the block. A colour page
// whose lines hold the three planes one after the other comes out as
// plane 2, 1, 0 per pixel; an interleaved one keeps its byte order. Result
// lines are padded to 4 bytes.
//
// Cost: every source byte of the part is read about (1 + 1/bw)(1 + 1/bh)
// times for blocks of bw × bh pixels (neighbouring blocks share their edge
// column and row). Grey and colour add each block's rows into column sums
// first, a loop the compiler vectorises, and then each block's columns.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/image/VyrImageInfo.h"

namespace vyrui {

// The scaler's output: a bitmap of width × height pixels, top line first.
struct ViewBitmap {
  std::vector<uint8_t> bytes;
  int32_t width = 0;
  int32_t height = 0;
  int32_t sync = 0;  // bytes per line, a multiple of 4
  int32_t bps = 0;   // bits per sample: 1 or 8
  int32_t spp = 0;   // samples per pixel: 1 or 3
};

// The part of the source that is scaled: `columns` × `rows` pixels from
// (left, top).
struct SourcePart {
  int32_t left = 0;
  int32_t top = 0;
  int32_t columns = 0;
  int32_t rows = 0;
};

// 0 when the pane can read the record: uncompressed, 1 bit or 8 bits per
// sample with 1 or 3 samples, data present, every line (`lSync`) holding
// the width's bytes and the data holding height × line bytes. 87 (invalid
// parameter) otherwise, so the scaler never reads past the data it was given.
int32_t CheckViewSource(const VYRIMAGEINFO& image);

// Scales `part` of `image` to dw × dh pixels into `out`: 0, 87 for a record
// CheckViewSource refuses or a part outside the image or an empty target, 8
// when the bitmap cannot be allocated.
int32_t MakeViewBitmap(const VYRIMAGEINFO& image, const SourcePart& part, int32_t dw, int32_t dh, ViewBitmap& out);

// The same, block by block in the plainest loop: the kernel's reference.
int32_t MakeViewBitmapReference(const VYRIMAGEINFO& image, const SourcePart& part, int32_t dw, int32_t dh,
                                ViewBitmap& out);

// Bytes of one result line of dw pixels.
int32_t ViewBitmapSync(int32_t dw, int32_t bitsPerPixel);

}  // namespace vyrui
