// The images of the warp entry points: 8-bit gray, or 24-bit colour in
// pixel order or in line order (each line a red, a green and a blue plane
// line, lSync bytes each). The checks are those of every image record
// (RasterView.h), with the line-order layout added.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/vyrpix/VyrPixApi.h"

namespace vyrpix {

struct WarpRaster {
  uint8_t* data = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t channels = 1;
  bool lineOrder = false;
  size_t stride = 0;       // bytes from a line to the next
  size_t planeStride = 0;  // line order: bytes from a plane line to the next
  int32_t xResolution = 0;
  int32_t yResolution = 0;

  // Sample c of pixel x on line y.
  uint8_t* Sample(uint32_t x, uint32_t y, uint32_t c) const {
    uint8_t* line = data + stride * y;
    return lineOrder ? line + planeStride * c + x : line + size_t{channels} * x + c;
  }
  // The brightness of a pixel (the eye's weights for colour).
  uint32_t Level(uint32_t x, uint32_t y) const {
    if (channels == 1) return *Sample(x, y, 0);
    return (77u * *Sample(x, y, 0) + 150u * *Sample(x, y, 1) + 29u * *Sample(x, y, 2)) >> 8;
  }
  bool SameLayout(const WarpRaster& other) const {
    return width == other.width && height == other.height && channels == other.channels &&
           lineOrder == other.lineOrder;
  }
  bool Overlaps(const WarpRaster& other) const {
    return data < other.data + other.stride * other.height && other.data < data + stride * height;
  }
};

// A code, VYRPIX_OK when the record describes an image of this kind.
uint32_t ReadWarpRaster(const VYRPIXIMAGEINFO* record, WarpRaster& raster);

}  // namespace vyrpix
