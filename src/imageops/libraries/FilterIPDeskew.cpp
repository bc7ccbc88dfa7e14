/*
 * Straightens a page with the image-processing library and reports where its corners ended up.
 * IpFunc drives the sequence: it binds the library, builds a pixel record from m_RotInfo, asks for
 * the paper size, makes a destination, rotates into it and swaps it into the page. The extended
 * and binarisation records are members because the library reaches them through pointers in the
 * rotation record. NoteSlantResult runs last and keeps the turned corners for GetSlantResult.
 */
#include "imageops/libraries/FilterIPDeskew.h"

#include <cstring>

#include "foundation/log/LogFile.h"

namespace {

// value x to / from, 64-bit product, truncated toward zero.
int32_t Rescale(int32_t value, int64_t to, int64_t from) {
  // Does not check the divisor, so callers must rule out zero first. For example, -10 * 300 / 1200
  // is -2.5 and gives -2.
  return static_cast<int32_t>(static_cast<int64_t>(value) * to / from);
}

void ToPixels(VYRPIXPOINT& point, int64_t xResolution, int64_t yResolution, int64_t mud) {
  point.x = Rescale(point.x, xResolution, mud);
  point.y = Rescale(point.y, yResolution, mud);
}

// Back to MUD; a value that is not positive stays as it is.
VYRPOINT ToUnits(const VYRPIXPOINT& point, int64_t xResolution, int64_t yResolution, int64_t mud) {
  // Starts from the pixel values so that a skipped axis keeps them. At 300 dpi and 1200 units, 600
  // pixels become 2400.
  VYRPOINT units{point.x, point.y};
  if (point.x > 0 && xResolution > 0) units.x = Rescale(point.x, mud, xResolution);
  if (point.y > 0 && yResolution > 0) units.y = Rescale(point.y, mud, yResolution);
  return units;
}

}  // namespace

CFilterIPDeskew::~CFilterIPDeskew() { m_SlantResult = DETECTSLANTRESULT{}; }

bool CFilterIPDeskew::Init() {
  // IpFunc calls Init for each page, so the pointers are cleared first; a failed load then cannot
  // leave addresses from an earlier one.
  m_lpfnRotateImage = nullptr;
  m_lpfnGetRotateImagePaperSize = nullptr;
  return CVyrIpBase::Init();
}

bool CFilterIPDeskew::raw_GetProcAddress() {
  m_lpfnRotateImage = Bind<PFN_RotateImage>("RotateImage");
  m_lpfnGetRotateImagePaperSize = Bind<PFN_GetRotateImagePaperSize>("GetRotateImagePaperSize");
  return m_lpfnRotateImage != nullptr && m_lpfnGetRotateImagePaperSize != nullptr;
}

void CFilterIPDeskew::SetBinarizeSlice(uint32_t slice) {
  // Resets the other fields too, so this discards a record given earlier through
  // SetBinarizeRecord.
  m_BinarizeRecord = VYRPIXBINARIZESLICE{};
  m_BinarizeRecord.dwSlice = slice;
  m_BinarizeRecord.dwSlice2 = slice;
}

// Builds the library's record from a copy, leaving m_RotInfo in MUD for the next call. Only the
// four corners are converted, each axis by its own resolution; the slant goes through as given.
bool CFilterIPDeskew::PrepareRecord(const CVyrImageRasterAndInformation& page, ROTATEIMAGEINFO& record) {
  record = m_RotInfo;
  record.cbSize = sizeof(ROTATEIMAGEINFO);
  record.byBase = m_BasePoint == 0 ? kVyrPixBaseRightTop : kVyrPixBaseLeftTop;
  record.byValue88 = 1;
  record.dwValue92 = 2;
  record.dwFill = m_FillValue;
  const int64_t xResolution = static_cast<int32_t>(page.GetXResolution());
  const int64_t yResolution = static_cast<int32_t>(page.GetYResolution());
  const int64_t mud = static_cast<int32_t>(m_MUD);
  // Tested once for both axes, so either all corners are converted or none, and Rescale never
  // divides by zero here.
  const bool converted = xResolution > 0 && yResolution > 0 && mud > 0;
  if (converted) {
    for (VYRPIXPOINT* corner : {&record.leftTop, &record.leftBottom, &record.rightTop, &record.rightBottom}) {
      ToPixels(*corner, xResolution, yResolution, mud);
    }
  } else {
    LogError(
        "Error: !CorrectPointWithResolution(iImg.GetXResolution(), iImg.GetYResolution, m_MUD, m_MUD)");
  }
  if (m_bExtended != 0) {
    m_ExtendedRecord = VYRPIXROTATEEXTENDED{};
    // The record keeps addresses of members, which must still be valid when IpFunc passes it to
    // RotateImage after this method has returned.
    m_ExtendedRecord.lpBinarize = &m_BinarizeRecord;
    // Added to the caller's flags rather than replacing them.
    record.dwFlags |= kVyrPixRotateExtendedFlags;
    record.lpExtended = &m_ExtendedRecord;
    for (uint32_t& value : record.dwExtended) value = 1000;
  }
  return converted;
}

bool CreateTurnDestination(CVyrImageRasterAndInformation& page, uint32_t width, uint32_t height,
                           CVyrImageRasterAndInformation& destination) {
  page.RefreshImageInfo();
  VYRIMAGEINFO record = page.m_vyrImageInfo;
  record.lWidth = static_cast<int32_t>(width);
  record.lHeight = static_cast<int32_t>(height);
  // The copied record still describes the page's own buffer. Its pointer, line length and size are
  // cleared so that the new image neither shares that memory nor keeps a layout made for the old
  // dimensions.
  record.lpData = nullptr;
  record.lSync = 0;
  record.ullDataSize = 0;
  record.lRealImageHeight = static_cast<int32_t>(height);
  // A zero side ends the test before CreateImageEx is called.
  return width != 0 && height != 0 && destination.CreateImageEx(&record);
}

bool CFilterIPDeskew::MakeDestination(CVyrImageRasterAndInformation& page, uint32_t width, uint32_t height,
                                      CVyrImageRasterAndInformation& destination) {
  if (!CreateTurnDestination(page, width, height, destination)) {
    LogError("CImageRotate dst.CreateImageEx paperSize.cx = %d paperSize.cy = %d iImg.Bps() = %d iImg.Spp() = %d failed\n",
             width, height, page.GetBps(), page.GetSpp());
    return false;
  }
  return true;
}

void CFilterIPDeskew::NoteSlantResult(const CVyrImageRasterAndInformation& page, const ROTATEIMAGEINFO& record) {
  m_SlantResult = DETECTSLANTRESULT{};
  // Starts from the page's earlier result, if it has one, so fields not set below survive; without
  // one they keep their defaults.
  if (const DETECTSLANTRESULT* old = page.GetDetectSlantResult()) m_SlantResult = *old;
  const int64_t xResolution = static_cast<int32_t>(page.GetXResolution());
  const int64_t yResolution = static_cast<int32_t>(page.GetYResolution());
  const int64_t mud = static_cast<int32_t>(m_MUD);
  m_SlantResult.UpperLeft = ToUnits(record.leftTopAfter, xResolution, yResolution, mud);
  m_SlantResult.UpperRight = ToUnits(record.rightTopAfter, xResolution, yResolution, mud);
  m_SlantResult.LowerLeft = ToUnits(record.leftBottomAfter, xResolution, yResolution, mud);
  m_SlantResult.LowerRight = ToUnits(record.rightBottomAfter, xResolution, yResolution, mud);
  // Copied without conversion, matching the slant that went in unconverted.
  m_SlantResult.SlantVector = {record.slantAfter.x, record.slantAfter.y};
}

int32_t CFilterIPDeskew::IpFunc(CVyrImageRasterAndInformation& page, PaperSize& paperSize, bool sizeToPaper) {
  // Pages are refused before the library is loaded: three-sample pages must be in PIXEL_ORDER, and
  // 1-bit pages are not accepted at all.
  if (page.GetSpp() == 3 && page.GetRGBOrder() != PIXEL_ORDER) {
    LogError("iImg.GetRGBOrder() is not PIXEL_ORDER\n");
    return kGeneralFailure;
  }
  if (page.GetBpp() == 1) {
    LogError("iImg.GetRGBOrder() is binary image\n");
    return kGeneralFailure;
  }
  if (!Init()) {
    LogError("failed initialize!");
    return kGeneralFailure;
  }
  ROTATEIMAGEINFO record;
  // Must come before the paper size call, which needs the corners in pixels.
  if (!PrepareRecord(page, record)) return kGeneralFailure;
  const uint32_t code = m_lpfnGetRotateImagePaperSize(&record);
  if (code != 0) {
    LogError("Error: !GetPaperSize failed! err = 0x%08x", code);
    return kGeneralFailure;
  }
  paperSize = {record.dwPaperWidth, record.dwPaperHeight};
  CLogFile::Printf("CFilterIPDeskew::GetPaperSize paperSize: width = %d, height = %d", paperSize.cx, paperSize.cy);

  const uint32_t width = sizeToPaper ? paperSize.cx : page.GetWidth();
  const uint32_t height = sizeToPaper ? paperSize.cy : page.GetHeight();
  CVyrImageRasterAndInformation destination;
  if (!MakeDestination(page, width, height, destination)) return kNoDestination;
  // The destination carries the page's information from here on; a failed
  // turn hands it back, so the page keeps its results, states and side data.
  destination.TakeInformation(page);

  record.dwBitsPerPixel = page.GetBpp();
  record.dwWidth = page.GetWidth();
  // Replaces the library's paper size with the destination's real one. They differ when
  // sizeToPaper is false: the destination then has the page's size, while paperSize still reports
  // what the library answered.
  record.dwPaperWidth = destination.GetWidth();
  record.dwPaperHeight = destination.GetHeight();
  CLogFile::Printf("rotInfo.slant = (%d,%d)\n", record.slant.x, record.slant.y);
  if (m_lpfnRotateImage == nullptr) {
    LogError("No address in m_lpfnImgRotate\n");
    page.TakeInformation(destination);
    return kNotBound;
  }
  VYRPIXIMAGEINFO from, to;
  if (!PrepareImage(page, from, "CFilterIPDeskew::IpFunc") ||
      !PrepareImage(destination, to, "CFilterIPDeskew::IpFunc")) {
    page.TakeInformation(destination);
    return kGeneralFailure;
  }
  // Any nonzero code is a failure here, whereas the turning library in CFilterDeskew signals one
  // only by a negative value.
  const uint32_t turned = m_lpfnRotateImage(&from, &to, &record);
  if (turned != 0) {
    LogError("ImageRotate Failed! err code = 0x%08x\n", turned);
    page.TakeInformation(destination);
    return kGeneralFailure;
  }
  if (m_bExtended != 0) CLogFile::Printf("current radian = %f\n", m_ExtendedRecord.dRadian);
  // Must precede NoteSlantResult: the page's earlier slant result went to the destination with
  // TakeInformation and returns to the page only through this call.
  page.Attach(destination);
  NoteSlantResult(page, record);
  return 0;
}
