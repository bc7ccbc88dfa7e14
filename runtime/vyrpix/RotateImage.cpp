// The page turned upright by its corners (RotateImage) and the paper's
// size from them (GetRotateImagePaperSize), over the ROTATEIMAGEINFO record.
//
// Method: the turn of runtime/support/Rotation.h about the base corner
// (bilinear in 16.16 fixed point, or nearest), one pass over the
// destination; the corners after the turn are the source corners mapped
// forward by the same turn. Cost: O(destination pixels).
#include <cmath>

#include "runtime/support/RasterView.h"
#include "runtime/support/Rotation.h"
#include "runtime/vyrpix/PixOperations.h"
#include "runtime/vyrpix/SlantOperations.h"

namespace vyrpix {

uint32_t GetRotateImagePaperSizeOperation(ROTATEIMAGEINFO* record) {
  if (record == nullptr) return VYRPIX_E_NULL;
  if (record->cbSize != sizeof(ROTATEIMAGEINFO)) return VYRPIX_E_RECORD_SIZE;
  uint32_t width = 0, height = 0;
  if (!vyrrt::WholePaperSize(vyrrt::CornersOf(*record), kVyrPixMaxPaperSide, width, height)) return VYRPIX_E_GEOMETRY;
  record->dwPaperWidth = width;
  record->dwPaperHeight = height;
  return VYRPIX_OK;
}

uint32_t RotateImageOperation(const VYRPIXIMAGEINFO* source, VYRPIXIMAGEINFO* destination, ROTATEIMAGEINFO* record) {
  if (record == nullptr) return VYRPIX_E_NULL;
  if (record->cbSize != sizeof(ROTATEIMAGEINFO)) return VYRPIX_E_RECORD_SIZE;
  vyrrt::RasterView from, to;
  uint32_t code = CodeOf(vyrrt::ReadRaster(source, {}, from));
  if (code == VYRPIX_OK) code = CodeOf(vyrrt::ReadRaster(destination, {}, to));
  if (code != VYRPIX_OK) return code;
  if (to.channels != from.channels || to.bits != from.bits) return VYRPIX_E_FORMAT;
  if (record->dwBitsPerPixel != from.bits * from.channels || record->dwWidth != from.width) return VYRPIX_E_PARAMETER;
  if (record->dwPaperWidth != to.width || record->dwPaperHeight != to.height) return VYRPIX_E_GEOMETRY;
  const bool extended = (record->dwFlags & kVyrPixRotateExtendedFlags) == kVyrPixRotateExtendedFlags;
  if (extended && record->lpExtended == nullptr) return VYRPIX_E_NULL;
  if (extended && record->lpExtended->cbSize != sizeof(VYRPIXROTATEEXTENDED)) return VYRPIX_E_RECORD_SIZE;
  const vyrrt::Quad quad = vyrrt::CornersOf(*record);
  if (!vyrrt::PlausibleCorners(quad, from.width, from.height)) return VYRPIX_E_PARAMETER;
  if (record->byBase != kVyrPixBaseLeftTop && record->byBase != kVyrPixBaseRightTop) return VYRPIX_E_PARAMETER;

  const vyrrt::TurnMap map = vyrrt::UprightTurn(quad, record->byBase == kVyrPixBaseRightTop, to.width);
  vyrrt::TurnRaster(from, to, map, record->byPrecise ? vyrrt::Sampling::Bilinear : vyrrt::Sampling::Nearest,
                    record->dwFill);
  vyrrt::WriteTurnedCorners(map, quad, *record);
  if (extended) record->lpExtended->dRadian = vyrrt::TopEdgeAngle(quad);
  return VYRPIX_OK;
}

}  // namespace vyrpix
