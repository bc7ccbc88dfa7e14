// Colour to gray: every pixel's bytes b0, b1, b2 become
// (307 b0 + 604 b1 + 113 b2) >> 10. Cost: one pass, three products a pixel.
#include "imageops/libraries/VyrColorToGray.h"

#include <algorithm>

namespace {

// Guards Convert, which reads three bytes a pixel straight from memory: an image in file mode, an
// empty one or one in another channel order must not reach it.
bool IsPixelOrderColour(CVyrImageRasterAndInformation& image) {
  return image.GetBpp() == 24 && image.GetSpp() == 3 && image.GetRGBOrder() == PIXEL_ORDER && !image.IsFileMode() &&
         image.GetSize() != 0;
}

bool MakeGray(CVyrImageRasterAndInformation& source, CVyrImageRasterAndInformation& gray) {
  // An existing destination is kept only if its buffer also holds sync times height bytes; the
  // product is taken in 64 bits so that a large image cannot wrap it.
  if (gray.GetBpp() == 8 && gray.GetWidth() == source.GetWidth() && gray.GetHeight() == source.GetHeight() &&
      gray.GetSize() >= uint64_t{gray.GetSync()} * gray.GetHeight() && !gray.IsFileMode()) {
    return true;
  }
  const VYRIMAGEINFO record = CVyrIpBase::GrayShapeOf(source);
  return gray.CreateImageEx(&record);
}

void Convert(CVyrImageRasterAndInformation& source, CVyrImageRasterAndInformation& gray) {
  const uint64_t width = source.GetWidth();
  const uint64_t from = source.GetSync();
  const uint64_t to = gray.GetSync();
  const uint8_t* in = source.GetPtr();
  uint8_t* out = gray.GetPtr();
  // Each image advances by its own sync, as a colour line takes three bytes a pixel and a gray one
  // a single byte. The weights add up to 1024, so white stays 255 (261120 >> 10), and bytes 100,
  // 50, 200 give 83500 >> 10 = 81.
  for (uint64_t y = 0; y < source.GetHeight(); ++y) {
    const uint8_t* line = in + y * from;
    uint8_t* target = out + y * to;
    for (uint64_t x = 0; x < width; ++x) target[x] = CVyrColorToGray::GrayOf(line + 3 * x);
  }
}

}  // namespace

bool CVyrColorToGray::CopyInformation(CVyrImageRasterAndInformation& destination,
                                      CVyrImageRasterAndInformation& source) {
  if (&destination == &source) return true;
  // The qualified call assigns only the detected-information base, so the destination keeps its
  // own pixels and geometry.
  destination.CVyrDetectedInformation::operator=(source);
  std::copy(std::begin(source.m_nProcessFlag), std::end(source.m_nProcessFlag), destination.m_nProcessFlag);
  return destination.CopyAssistantInformation(source.m_AssistantInformation);
}

bool CVyrColorToGray::ColorToGray(CVyrImageRasterAndInformation& image) {
  if (!IsPixelOrderColour(image)) return false;
  CVyrImageRasterAndInformation gray;
  if (!MakeGray(image, gray)) return false;
  Convert(image, gray);
  // The information has to move to the gray image before Attach puts that image in the place of
  // the original.
  gray.TakeInformation(image);
  image.Attach(gray);
  return true;
}

bool CVyrColorToGray::ColorToGray(CVyrImageRasterAndInformation& source, CVyrImageRasterAndInformation& destination) {
  // One object passed as both arguments must take the in-place path: MakeGray would otherwise
  // recreate the very image that Convert still has to read.
  if (&source == &destination) return ColorToGray(source);
  if (!IsPixelOrderColour(source) || !MakeGray(source, destination)) return false;
  if (!CopyInformation(destination, source)) return false;
  Convert(source, destination);
  return true;
}
