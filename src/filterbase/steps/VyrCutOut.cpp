/*
 * Cuts one rectangle out of a page that arrives whole or as a run of bands. SetParameter loads the
 * rectangle before the first band; CutOut then counts down m_OffsetY, the lines still to skip, and
 * m_NewLength, the lines still to deliver. Bands must therefore come in page order, and the
 * rectangle must be loaded afresh for another page. Once the pixels are cut, detection results and
 * image location are shifted to match, in MUD units.
 */
#include "filterbase/steps/VyrCutOut.h"

#include <algorithm>

#include "foundation/log/LogFile.h"

void CVyrCutOut::SetParameter(int32_t width, int32_t length, int32_t offsetX, int32_t offsetY, int32_t newWidth,
                              int32_t newLength, uint32_t mud) {
  m_Width = width;
  m_Length = length;
  m_OffsetX = offsetX;
  m_OffsetY = offsetY;
  m_NewWidth = newWidth;
  m_NewLength = newLength;
  m_MUD = mud;
  CLogFile::Printf("cutout:width=%d, length=%d, offset x=%d, offset y=%d, newWidth=%d, newLength=%d, mud=%d", width,
                   length, offsetX, offsetY, newWidth, newLength, static_cast<int32_t>(mud));
}

namespace {

// The product is formed in 64 bits and the quotient truncates toward zero: 100 pixels at
// resolution 300 with a mud of 1200 give 400. The caller must have refused a zero resolution.
int32_t ToMud(int64_t pixels, uint32_t mud, uint32_t resolution) {
  return static_cast<int32_t>(int64_t{mud} * pixels / resolution);
}

// The image holds no lines any more; its record keeps its format at
// `width` pixels a line.
bool EmptyImage(CVyrImageRasterAndInformation& image, int32_t width) {
  // Sizing the buffer to nothing clears the record: it is kept aside.
  VYRIMAGEINFO record = image.m_vyrImageInfo;
  if (!image.SetSize(0)) return false;
  const uint64_t bits = uint64_t(record.lSpp < 0 ? 0 : record.lSpp) * uint64_t(record.lBps < 0 ? 0 : record.lBps);
  record.lWidth = width;
  record.lHeight = 0;
  // Line bits are rounded up to whole bytes: 10 pixels of 1 bit give (10 + 7) & ~7 = 16 bits, so 2
  // bytes.
  record.lSync = static_cast<int32_t>(((bits * uint64_t(width < 0 ? 0 : width) + 7) & ~uint64_t{7}) / 8);
  record.ullDataSize = 0;
  record.lpData = nullptr;
  image.m_vyrImageInfo = record;
  return true;
}

}  // namespace

// With offset 150, new length 200 and bands of 100 lines, the first band becomes empty and leaves
// offset 50, the second gives its last 50 lines, the third 100, the fourth 50, and a fifth is
// empty.
bool CVyrCutOut::CutOut(CVyrImageRasterAndInformation& image) {
  const int32_t width = static_cast<int32_t>(image.GetWidth());
  const int32_t length = static_cast<int32_t>(image.GetHeight());
  CLogFile::Printf("cutout(in):width=%d, length=%d", width, length);
  if (m_Width == m_NewWidth && m_Length == m_NewLength) return true;
  const uint32_t xres = image.GetXResolution();
  const uint32_t yres = image.GetYResolution();
  if (xres == 0 || yres == 0) {
    LogError("CVyrCutOut::CutOut, (xres==0) || (yres==0)");
    return false;
  }
  // Taken before the counters change, because the shifts at the end need the offset this band
  // started with.
  const int32_t x0 = m_OffsetX;
  const int32_t y0 = m_OffsetY;
  bool cut = true;
  if (y0 > 0 && y0 >= length) {
    // The band lies wholly above the rectangle.
    m_OffsetY -= length;
    cut = EmptyImage(image, m_NewWidth);
  } else if (y0 > 0) {
    const int32_t lines = std::min(length - y0, m_NewLength);
    m_NewLength -= lines;
    m_OffsetY = 0;
    cut = image.CutOut(x0, y0, m_NewWidth, lines);
  } else if (y0 == 0 && m_NewLength > 0) {
    const int32_t lines = std::min(length, m_NewLength);
    m_NewLength -= lines;
    cut = image.CutOut(x0, 0, m_NewWidth, lines);
  } else if (y0 == 0) {
    // The band lies below the rectangle: nothing of it is delivered.
    cut = EmptyImage(image, static_cast<int32_t>(image.GetWidth()));
  } else {
    cut = false;  // a rectangle above the image's first line
  }
  if (!cut) {
    LogError("CVyrCutOut::CutOut CutOut Parameter:offset_x=%d, offset_y=%d, n_width=%d, n_length = %d", m_OffsetX,
             m_OffsetY, m_NewWidth, m_NewLength);
    return false;
  }
  const int32_t widthNow = static_cast<int32_t>(image.GetWidth());
  const int32_t lengthNow = static_cast<int32_t>(image.GetHeight());
  image.ChangeDetectedResults_Offset(-ToMud(x0, m_MUD, xres), -ToMud(y0, m_MUD, yres));
  // Left, top, right and bottom amounts removed: a width of 1000 cut at 100 to 700 pixels loses
  // 200 on the right.
  image.ChangeImageLocation_CutOut(ToMud(x0, m_MUD, xres), ToMud(y0, m_MUD, yres),
                                   ToMud(int64_t{width} - x0 - widthNow, m_MUD, xres),
                                   ToMud(int64_t{length} - y0 - lengthNow, m_MUD, yres));
  CLogFile::Printf("cutout:width=%d, length=%d, offset x=%d, offset y=%d, newWidth=%d, newLength=%d", widthNow,
                   lengthNow, m_OffsetX, m_OffsetY, m_NewWidth, m_NewLength);
  CLogFile::Printf("cutout(0ut):width=%d, length=%d", widthNow, lengthNow);
  return true;
}
