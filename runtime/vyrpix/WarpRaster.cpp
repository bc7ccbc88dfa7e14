// The checks of a warp image record (see WarpRaster.h): the shared ones
// for gray and pixel order, the same rules for line order, where a line is
// three plane lines.
#include "runtime/vyrpix/WarpRaster.h"

#include "runtime/support/RasterView.h"
#include "runtime/vyrpix/PixOperations.h"

namespace vyrpix {

namespace {

// Relies on ReadWarpRaster having ruled out a null record and a wrong cbSize. It fills the raster
// only after the last check, so a refused record leaves it untouched.
uint32_t ReadLineOrder(const VYRPIXIMAGEINFO* record, WarpRaster& raster) {
  if (record->lpData == nullptr) return VYRPIX_E_NULL;
  if (record->lBps != 8 || record->lSpp != 3) return VYRPIX_E_FORMAT;
  // The signs are checked before the casts to unsigned below, where a negative size would turn
  // into a huge one.
  if (record->lWidth <= 0 || record->lHeight <= 0 || record->lSync < record->lWidth) return VYRPIX_E_GEOMETRY;
  // lSync covers one plane line, so a whole line takes three: with lSync 104 and 10 lines the
  // stride is 312 and the data must hold 3120 bytes, padding included.
  const uint64_t stride = uint64_t{3} * static_cast<uint64_t>(record->lSync);
  const uint64_t bytes = stride * static_cast<uint64_t>(record->lHeight);
  if (bytes > vyrrt::kMaxRasterBytes || record->ullDataSize < bytes) return VYRPIX_E_GEOMETRY;
  raster.data = record->lpData;
  raster.width = static_cast<uint32_t>(record->lWidth);
  raster.height = static_cast<uint32_t>(record->lHeight);
  raster.channels = 3;
  raster.lineOrder = true;
  raster.stride = static_cast<size_t>(stride);
  raster.planeStride = static_cast<size_t>(record->lSync);
  raster.xResolution = record->lXResolution;
  raster.yResolution = record->lYResolution;
  return VYRPIX_OK;
}

}  // namespace

uint32_t ReadWarpRaster(const VYRPIXIMAGEINFO* record, WarpRaster& raster) {
  if (record == nullptr) return VYRPIX_E_NULL;
  if (record->cbSize != sizeof(VYRPIXIMAGEINFO)) return VYRPIX_E_RECORD_SIZE;
  if (record->lRGBOrder == kVyrPixLineOrder && record->lSpp == 3) return ReadLineOrder(record, raster);
  vyrrt::RasterView view;
  if (const uint32_t code = CodeOf(vyrrt::ReadRaster(record, vyrrt::RasterFormats{}, view)); code != VYRPIX_OK)
    return code;
  // lineOrder and planeStride are not written on this path, so the caller must pass a fresh
  // raster; a leftover lineOrder would make Sample address pixel data as planes.
  raster.data = view.data;
  raster.width = view.width;
  raster.height = view.height;
  raster.channels = view.channels;
  raster.stride = view.stride;
  raster.xResolution = view.xResolution;
  raster.yResolution = view.yResolution;
  return VYRPIX_OK;
}

}  // namespace vyrpix
