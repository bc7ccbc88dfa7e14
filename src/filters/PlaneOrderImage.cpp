// Plane-order colour into pixel order in place (see the header for the
// method and its cost).
#include "filters/PlaneOrderImage.h"

#include <cstring>
#include <vector>

#include "foundation/image/PixelTriples.h"

namespace planeorder {

// Packs separate 8-bit colour planes into RGB triples, line by line from the top. The predicate
// gates the conversion, and the image's line size and order change only after all lines are
// packed.
bool IsPlaneOrder8(const CVyrImageRaster& image) {
  return image.GetSpp() == 3 && image.GetBps() == 8 && image.GetRGBOrder() == static_cast<uint32_t>(LINE_ORDER);
}

bool InterleaveInPlace(CVyrImageRasterAndInformation& image) {
  if (!IsPlaneOrder8(image)) return true;
  const uint64_t width = image.GetWidth();
  const uint64_t sync = image.GetSync();
  const uint64_t lines = image.GetHeight();
  const uint64_t planeLine = 3 * sync;
  // Everything is checked before the first write, so a refused image keeps its pixels and its
  // header.
  if (image.IsFileMode() || sync < width || lines * planeLine > image.GetSize()) return false;
  if (lines > 0 && width > 0) {
    uint8_t* data = image.GetPtr();
    std::vector<uint8_t> redAndGreen(2 * width);
    for (uint64_t y = 0; y < lines; ++y) {
      uint8_t* const red = data + y * planeLine;
      std::memcpy(redAndGreen.data(), red, width);
      std::memcpy(redAndGreen.data() + width, red + sync, width);
      pixeltriples::InterleavePlanes(redAndGreen.data(), redAndGreen.data() + width, red + 2 * sync,
                                     data + y * 3 * width, width);
    }
  }
  image.m_vyrImageInfo.lSync = static_cast<int32_t>(3 * width);
  image.m_vyrImageInfo.lRGBOrder = PIXEL_ORDER;
  return image.ResizeBuffer(CVyrImageRaster::NewBytes::Overwritten);
}

}  // namespace planeorder
