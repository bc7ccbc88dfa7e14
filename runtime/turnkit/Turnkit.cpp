// The turning library: a page turned upright about its paper's left-top or
// right-top corner, and the paper's size (see TurnkitApi.h).
//
// Method: the turn of runtime/support/Rotation.h (bilinear in 16.16 fixed
// point, or nearest), one pass over the destination; the corners after the
// turn are the source's mapped forward. Cost: O(destination pixels).
#define VYR_TURNKIT_IMPLEMENTATION
#include "runtime/turnkit/TurnkitApi.h"

#include <cmath>
#include <new>

#include "runtime/support/RasterView.h"
#include "runtime/support/Rotation.h"

namespace {

// Each exported call runs its work inside Guarded and answers with a code. The two rotations share
// Turn and differ only in the corner they pass to it, while the paper size is worked out from the
// record alone. CodeOf translates the faults of the shared raster reader into this library's
// codes.
int32_t CodeOf(vyrrt::RasterFault fault) {
  switch (fault) {
    case vyrrt::RasterFault::None:
      return TURNKIT_OK;
    case vyrrt::RasterFault::Null:
      return TURNKIT_E_NULL;
    case vyrrt::RasterFault::RecordSize:
      return TURNKIT_E_RECORD_SIZE;
    case vyrrt::RasterFault::Geometry:
      return TURNKIT_E_GEOMETRY;
    case vyrrt::RasterFault::Format:
      return TURNKIT_E_FORMAT;
  }
  // Reached only by a value outside the cases above; without a default, compilers can warn when an
  // enumerator is left out.
  return TURNKIT_E_INTERNAL;
}

// Every check comes before TurnRaster, so a refused call turns no pixels and leaves the record
// unchanged.
int32_t Turn(const TURNKITIMAGEINFO* source, TURNKITIMAGEINFO* destination, TURNKITROTATEINFO* record,
             bool fromRightTop) {
  if (record == nullptr) return TURNKIT_E_NULL;
  // Compared before the other fields are used, since a different size means a different layout.
  if (record->cbSize != sizeof(TURNKITROTATEINFO)) return TURNKIT_E_RECORD_SIZE;
  vyrrt::RasterView from, to;
  int32_t code = CodeOf(vyrrt::ReadRaster(source, {}, from));
  // Read only when the source passed, so a fault in the source is the one reported if both are
  // bad.
  if (code == TURNKIT_OK) code = CodeOf(vyrrt::ReadRaster(destination, {}, to));
  if (code != TURNKIT_OK) return code;
  if (to.channels != from.channels) return TURNKIT_E_FORMAT;
  // The record has to describe the same source: three channels, for example, require 24 bits per
  // pixel.
  if (record->dwBitsPerPixel != 8 * from.channels || record->dwWidth != from.width) return TURNKIT_E_PARAMETER;
  const vyrrt::Quad quad = vyrrt::CornersOf(*record);
  if (!vyrrt::PlausibleCorners(quad, from.width, from.height)) return TURNKIT_E_PARAMETER;
  const vyrrt::TurnMap map = vyrrt::UprightTurn(quad, fromRightTop, to.width);
  vyrrt::TurnRaster(from, to, map, record->byPrecise ? vyrrt::Sampling::Bilinear : vyrrt::Sampling::Nearest,
                    record->dwFill);
  // Uses the same map as the pixels, so the reported corners match the turned image up to
  // rounding.
  vyrrt::WriteTurnedCorners(map, quad, *record);
  return TURNKIT_OK;
}

// The catch-all turns any exception into a code, which also keeps the noexcept promise; an
// escaping one would end the process.
template <class Operation>
int32_t Guarded(Operation operation) noexcept {
  try {
    return operation();
  } catch (...) {
    return TURNKIT_E_INTERNAL;
  }
}

}  // namespace

VYR_TURNKIT_API int32_t fnGetPaperSize(TURNKITROTATEINFO* record) {
  return Guarded([&] {
    // The lambda's return type is deduced, so every return is spelled as int32_t to make them
    // agree.
    if (record == nullptr) return int32_t{TURNKIT_E_NULL};
    if (record->cbSize != sizeof(TURNKITROTATEINFO)) return int32_t{TURNKIT_E_RECORD_SIZE};
    uint32_t width = 0, length = 0;
    // Measured into locals, so the record's paper fields change only on success.
    if (!vyrrt::WholePaperSize(vyrrt::CornersOf(*record), kVyrPixMaxPaperSide, width, length)) {
      return int32_t{TURNKIT_E_GEOMETRY};
    }
    record->dwPaperWidth = width;
    record->dwPaperHeight = length;
    return int32_t{TURNKIT_OK};
  });
}

VYR_TURNKIT_API int32_t fnImgRotate2(const TURNKITIMAGEINFO* source, TURNKITIMAGEINFO* destination,
                                     TURNKITROTATEINFO* record) {
  // True pins the right-top corner to the destination's right-top.
  return Guarded([&] { return Turn(source, destination, record, true); });
}

VYR_TURNKIT_API int32_t fnImgRotate3(const TURNKITIMAGEINFO* source, TURNKITIMAGEINFO* destination,
                                     TURNKITROTATEINFO* record) {
  // False pins the left-top corner to the destination's left-top.
  return Guarded([&] { return Turn(source, destination, record, false); });
}
