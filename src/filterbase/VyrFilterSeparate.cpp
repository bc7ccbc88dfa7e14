// The base filter's side separation: an image whose bytes alternate
// between two streams (even offsets the first, odd offsets the second) is
// split into two images of half the bytes per line and half the width.
//
// One pass copies the odd bytes out, a second compacts the even bytes to
// the front of the same buffer; cost O(bytes), no extra buffer beyond the
// second image.
#include <algorithm>

#include "filterbase/VyrFilter.h"
#include "foundation/log/LogFile.h"

bool CVyrFilter::Separate(CVyrImageRasterAndInformation& combined, CVyrImageRasterAndInformation& second) {
  CLogFile::Printf("CVyrFilter::Separate Start");
  if (combined.IsFileMode() || second.IsFileMode()) {
    LogError("CVyrFilter::Separate, an image in file mode cannot be separated");
    return false;
  }
  const uint32_t size = combined.GetSize();
  uint8_t* data = combined.GetPtr();
  if (size == 0 || data == nullptr) return false;

  // Each half has half the bytes of a line; its width counts the samples
  // of one side, so it halves too.
  VYRIMAGEINFO record = *combined.GetImageInfo();
  record.lSync /= 2;
  record.lWidth /= 2;
  CVyrImageRaster half;
  if (!half.CreateImageEx(&record)) {
    LogError("CVyrFilter::Separate, the second image cannot be made");
    return false;
  }
  uint8_t* odd = half.GetPtr();
  const uint32_t count = std::min(size / 2, half.GetSize());
  for (uint32_t i = 0; i < count; ++i) odd[i] = data[2 * i + 1];
  for (uint32_t i = 0; i < count; ++i) data[i] = data[2 * i];

  combined.m_vyrImageInfo.lSync = record.lSync;
  combined.m_vyrImageInfo.lWidth = record.lWidth;
  if (!combined.ResizeBuffer()) {
    LogError("CVyrFilter::Separate, ResizeBuffer failed");
    return false;
  }
  static_cast<CVyrImageRaster&>(second).Attach(half);
  CLogFile::Printf("CVyrFilter::Separate End");
  return true;
}
