/*
 * Adds up, band by band, where the paper lies in a scanned image and hands the rectangle out in a
 * chosen unit. Initialize empties the counters, DetectSize has the library look at one band and
 * AddFindings merges the answer, and both result getters read the counters through KeptRectangle
 * and ScaledRectangle without changing them. Bands must arrive from top to bottom, because what a
 * band's lines count for depends on the bands before it. Scaling uses the resolution of the latest
 * band that got past DetectSize's first checks.
 */
#include "imageops/libraries/VyrDetectSize.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <limits>

#include "foundation/image/VyrImageFile.h"
#include "foundation/log/LogFile.h"

namespace {

// Numbers the debug dumps of every detector of the process.
std::atomic<uint32_t> g_dumpNumber{0};

// value x mud / resolution in 64 bits; the value itself when either is 0.
uint64_t ToUnits(uint64_t value, uint32_t mud, uint32_t resolution) {
  if (mud == 0 || resolution == 0) return value;
  return value * mud / resolution;
}

// The result fields are signed 32-bit, so a larger value stops at 2147483647 instead of turning
// negative.
int32_t ToField(uint64_t value) {
  return static_cast<int32_t>(std::min<uint64_t>(value, std::numeric_limits<int32_t>::max()));
}

}  // namespace

CVyrDetectSize::CVyrDetectSize() { OpenFilterKey(m_hKey); }

bool CVyrDetectSize::raw_GetProcAddress() {
  m_lpfnDetectWidth = Bind<PFN_DetectWidth>("DetectWidth");
  return m_lpfnDetectWidth != nullptr;
}

void CVyrDetectSize::Initialize() {
  CLogFile::Printf("CVyrDetectSize::Initialize");
  // kNone is the largest 32-bit value, so std::min replaces it at the first finding; while it
  // stands in m_ulx, no band has held paper.
  m_ulx = kNone;
  m_uly = 0;
  m_rulx = kNone;
  m_maxWidth = 0;
  m_length = 0;
  m_tmpLength = 0;
  m_xres = 0;
  m_yres = 0;
}

void CVyrDetectSize::DumpBand(CVyrImageRasterAndInformation& band) {
  if (m_hKey.QueryDWORDValue("DetectSize", 0) == 0) return;
  char name[32];
  std::snprintf(name, sizeof name, "detect%02u.bmp", g_dumpNumber.fetch_add(1));
  CVyrImageFile::SaveToFile(band, name);  // a dump that fails changes nothing
}

bool CVyrDetectSize::DetectSize(CVyrImageRasterAndInformation& band, uint32_t slice) {
  VYRPIXIMAGEINFO copy;
  if (!PrepareImage(band, copy, "CVyrDetectSize::DetectSize")) return false;
  // The smaller of the two heights becomes the copy's height, its data size and the line count
  // added below, so the three agree.
  const int32_t lines = std::min(copy.lHeight, copy.lRealImageHeight);
  if (lines <= 0 || copy.lSync <= 0) {
    LogError("CVyrDetectSize::DetectSize, error(srcInfo.lHeight=%d, srcInfo.lSync=%d)", std::max(lines, 0), copy.lSync);
    return false;
  }
  copy.lHeight = lines;
  copy.ullDataSize = static_cast<uint64_t>(copy.lSync) * static_cast<uint64_t>(lines);
  DumpBand(band);
  const uint32_t bandWidth = static_cast<uint32_t>(std::max(copy.lWidth, 0));
  // Width and resolution are kept before the library is asked, so they also hold for a band on
  // which the call fails or finds no paper.
  m_maxWidth = std::max(m_maxWidth, bandWidth);
  m_xres = static_cast<uint32_t>(copy.lXResolution);
  m_yres = static_cast<uint32_t>(copy.lYResolution);

  VYRPIXDETECTWIDTH record;
  record.dwSlice = slice;
  // DetectWidth signals failure with 0; the line counters then stay as they were.
  if (!CanCall(m_lpfnDetectWidth) || m_lpfnDetectWidth(&copy, &record) == 0) {
    LogError("error detect size");
    return false;
  }
  CLogFile::Printf("autosize detect size result :(x,y)=(%d, %d),(width, length)=(%d,%d) imageW=%d,imageH=%d",
                   record.dwX, record.dwY, record.dwWidth, record.dwLength, copy.lWidth, lines);
  AddFindings(record.dwX, record.dwY, record.dwWidth, record.dwLength, bandWidth, static_cast<uint32_t>(lines));
  CLogFile::Printf("autosize :m_ulx=%d ,m_uly=%d, m_rulx=%d, m_length=%d, m_tmpLength=%d", m_ulx, m_uly, m_rulx,
                   m_length, m_tmpLength);
  return true;
}

void CVyrDetectSize::AddFindings(uint32_t x, uint32_t y, uint32_t width, uint32_t length, uint32_t bandWidth,
                                 uint32_t lines) {
  // Above the first paper an empty band pushes the top edge down; below it, the lines wait in
  // m_tmpLength and join the length only if more paper follows.
  if (x == 0 && y == 0 && width == 0 && length == 0) {  // no paper in this band
    (m_length == 0 ? m_uly : m_tmpLength) += lines;
    return;
  }
  // A finding is never larger than the band it came from.
  x = std::min(x, bandWidth);
  width = std::min(width, bandWidth - x);
  y = std::min(y, lines);
  length = std::min(length, lines - y);
  m_ulx = std::min(m_ulx, x);
  m_rulx = std::min(m_rulx, bandWidth - x - width);
  if (m_length == 0) m_uly += y;
  if (m_tmpLength != 0) {
    m_length += m_tmpLength + y + length;
  } else if (m_length == 0) {
    m_length = length;
  } else {
    m_length += y + length;
  }
  m_tmpLength = lines - y - length;
}

CVyrDetectSize::Rectangle CVyrDetectSize::KeptRectangle() const {
  Rectangle rectangle;
  if (m_ulx == kNone) {
    rectangle.width = m_maxWidth;
    rectangle.length = uint64_t{m_uly} + m_tmpLength;
    LogError("CVyrDetectSize, no band held paper: the whole image (0, 0, %u, %u) is the rectangle", m_maxWidth,
             static_cast<uint32_t>(rectangle.length));
    return rectangle;
  }
  rectangle.ulx = m_ulx;
  rectangle.uly = m_uly;
  const uint64_t margins = uint64_t{m_ulx} + m_rulx;
  // The smallest left and right margins of the bands bound the paper: 1000 columns with margins of
  // 100 and 150 leave 750. Margins that use up the whole width give 0 instead of wrapping.
  rectangle.width = margins < m_maxWidth ? m_maxWidth - margins : 0;
  rectangle.length = m_length;
  return rectangle;
}

CVyrDetectSize::Rectangle CVyrDetectSize::ScaledRectangle(uint32_t mud) const {
  Rectangle rectangle = KeptRectangle();
  rectangle.ulx = ToUnits(rectangle.ulx, mud, m_xres);
  rectangle.width = ToUnits(rectangle.width, mud, m_xres);
  rectangle.uly = ToUnits(rectangle.uly, mud, m_yres);
  rectangle.length = ToUnits(rectangle.length, mud, m_yres);
  return rectangle;
}

bool CVyrDetectSize::GetAutoSizeResult(uint32_t& ulx, uint32_t& uly, uint32_t& width, uint32_t& length, uint32_t mud) {
  const Rectangle scaled = ScaledRectangle(mud);
  ulx = static_cast<uint32_t>(std::min<uint64_t>(scaled.ulx, UINT32_MAX));
  uly = static_cast<uint32_t>(std::min<uint64_t>(scaled.uly, UINT32_MAX));
  width = static_cast<uint32_t>(std::min<uint64_t>(scaled.width, UINT32_MAX));
  length = static_cast<uint32_t>(std::min<uint64_t>(scaled.length, UINT32_MAX));
  CLogFile::Printf("autosize result(GetAutoSizeResult):ulx=0x%x, uly=0x%x, w=0x%x, len=0x%x", m_ulx, m_uly, m_maxWidth,
                   m_length);
  return true;
}

bool CVyrDetectSize::GetDetectSizeResult(CVyrImageRasterAndInformation& image, uint32_t mud) {
  const uint32_t xResolution = image.GetXResolution();
  if (mud == 0 || xResolution == 0) {
    LogError("CVyrDetectSize::GetDetectSizeResult, mud=%u, xres=%u", mud, xResolution);
    return false;
  }
  const Rectangle scaled = ScaledRectangle(mud);
  CLogFile::Printf("autosize result(GetAutoSizeResult):ulx=0x%x, uly=0x%x, w=0x%x, len=0x%x", m_ulx, m_uly, m_maxWidth,
                   m_length);
  const int32_t ulx = ToField(scaled.ulx);
  const int32_t uly = ToField(scaled.uly);
  const int32_t width = ToField(scaled.width);
  const int32_t length = ToField(scaled.length);
  CLogFile::Printf("CVyrDetectSize::GetDetectSizeResult, ulx=0x%x, uly=0x%x, w=0x%x, len=0x%x", ulx, uly, width,
                   length);
  AUTOSIZERESULT autoSize;
  autoSize.UpperLeftX = ulx;
  autoSize.UpperLeftY = uly;
  autoSize.Width = width;
  autoSize.Length = length;
  image.SetAutoSizeResult(&autoSize);

  // Both terms are at most 2147483647, so the sum is made in 64 bits and cut back afterwards.
  const int32_t right = ToField(uint64_t(ulx) + uint64_t(width));
  const int32_t bottom = ToField(uint64_t(uly) + uint64_t(length));
  // The corners are those of the upright rectangle, so no tilt is reported here. The vector's
  // length is one pixel in units: 1200 / 300 dpi gives {4, 0}, while 1200 / 1600 dpi gives 0 and
  // is raised to 1.
  DETECTSLANTRESULT slant;
  slant.UpperLeft = {ulx, uly};
  slant.UpperRight = {right, uly};
  slant.LowerLeft = {ulx, bottom};
  slant.LowerRight = {right, bottom};
  // A direction along the paper's top edge; never the zero vector.
  slant.SlantVector = {static_cast<int32_t>(std::max<uint32_t>(1, mud / xResolution)), 0};
  image.SetDetectSlantResult(&slant);
  return true;
}
