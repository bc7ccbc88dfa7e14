// Change-point counting: the 5-mm margins leave out the sheet's edges and
// the scanner's shading there; an area the margins leave empty (a page
// below 6 dpi or narrower than 10 mm) is counted whole. Cost: the
// library's single pass over the area.
#include "imageops/libraries/CountEdge.h"

#include "foundation/log/LogFile.h"

namespace {

constexpr double kMarginMillimetres = 5.0;
constexpr double kMillimetresPerInch = 25.4;
constexpr uint32_t kCountEdgeSlice = 128;

// The fraction is cut off: 300 dpi gives 59.05, so 59 pixels, while 5 dpi gives 0.98, so 0, which
// IsRectValid then refuses.
int32_t MarginPixels(uint32_t resolution) {
  return static_cast<int32_t>(resolution * kMarginMillimetres / kMillimetresPerInch);
}

}  // namespace

// The state of the block before a successful Init: m_Info starts from it, and Init returns to it
// before loading.
COUNT_EDGE_INFO CCountEdge::ZeroInfo() {
  COUNT_EDGE_INFO info;
  info.dwSize = 0;
  info.dwBinarizeMethod = 0;
  info.dwBinarizeBrightness_Slice = 0;
  info.dwBinarizeContrast_NextSlice = 0;
  return info;
}

bool CCountEdge::raw_GetProcAddress() {
  m_lpfnCountEdge = Bind<PFN_CountEdge>("CountEdge");
  return m_lpfnCountEdge != nullptr;
}

bool CCountEdge::Init() {
  // Zeroed before the base Init, so a failed repeat does not leave the defaults of an earlier
  // success behind.
  m_Info = ZeroInfo();
  if (!CVyrIpBase::Init()) return false;
  m_Info.dwBinarizeBrightness_Slice = kCountEdgeSlice;
  m_Info.dwBinarizeContrast_NextSlice = kCountEdgeSlice;
  m_Info.dwBinarizeMethod = kVyrPixCountEdgeSliceMethod;
  m_Info.dwSize = sizeof(COUNT_EDGE_INFO);
  return true;
}

// IpFunc calls this before and after the count, so the log shows the rectangle that went in and
// the counts that came out.
void CCountEdge::Dump(const COUNT_EDGE_INFO& info) {
  CLogFile::Printf("-----------------COUNT_EDGE_INFO------------------");
  CLogFile::Printf("dwSize : %d", static_cast<int>(info.dwSize));
  CLogFile::Printf("dwBinarizeMethod : %d", static_cast<int>(info.dwBinarizeMethod));
  CLogFile::Printf("dwBinarizeBrightness_Slice : %d", static_cast<int>(info.dwBinarizeBrightness_Slice));
  CLogFile::Printf("dwBinarizeContrast_NextSlice : %d", static_cast<int>(info.dwBinarizeContrast_NextSlice));
  CLogFile::Printf("rEct.top : %d", info.rEct.top);
  CLogFile::Printf("rEct.bottom : %d", info.rEct.bottom);
  CLogFile::Printf("rEct.left : %d", info.rEct.left);
  CLogFile::Printf("rEct.right : %d", info.rEct.right);
  CLogFile::Printf("dwEdgeX : %d", static_cast<int>(info.dwEdgeX));
  CLogFile::Printf("dwEdgeY : %d", static_cast<int>(info.dwEdgeY));
  CLogFile::Printf("--------------------------------------------------");
}

// The order test applies whatever the samples per pixel, so a plane-order page must be converted
// by the caller before it is counted.
bool CCountEdge::IsImageValid(CVyrImageRasterAndInformation& image) {
  if (image.GetSize() == 0) {
    LogError("CCountEdge::IpFunc Img.GetSize() <= 0");
    return false;
  }
  if (image.GetPtr() == nullptr) {
    LogError("CCountEdge::IpFunc Img.GetPtr() == NULL");
    return false;
  }
  if (image.GetRGBOrder() != PIXEL_ORDER) {
    LogError("CCountEdge::IpFunc Img.GetRGBOrder() != PIXEL_ORDER");
    return false;
  }
  return true;
}

// Each axis uses its own resolution. A page of 2480 by 3508 pixels at 300 dpi gives left and top
// 59, right 2421 and bottom 3449. A small page can come out empty or reversed, which is left for
// IsRectValid to find.
void CCountEdge::SetDetectRect(COUNT_EDGE_INFO& info, CVyrImageRasterAndInformation& image) {
  info.rEct.left = MarginPixels(image.GetXResolution());
  info.rEct.top = MarginPixels(image.GetYResolution());
  info.rEct.right = static_cast<int32_t>(image.GetWidth()) - info.rEct.left;
  info.rEct.bottom = static_cast<int32_t>(image.GetHeight()) - info.rEct.top;
}

// Holds only for rectangles with margins: a left or top of 0 is refused, so the whole-page
// rectangle that IpFunc falls back to would fail here and must not be tested again.
bool CCountEdge::IsRectValid(const COUNT_EDGE_INFO& info) {
  const VYRPIXRECT& r = info.rEct;
  if (r.left <= 0 || r.right <= 0 || r.top <= 0 || r.bottom <= 0) {
    LogError("CCountEdge::IpFunc (info.rEct.left <= 0) || (info.rEct.right <= 0) || (info.rEct.top <= 0) || "
             "(info.rEct.bottom <= 0)");
    return false;
  }
  // A page 100 pixels wide at 300 dpi has left 59 and right 41, so its margins overlap and nothing
  // is left between them.
  if (r.left >= r.right || r.top >= r.bottom) {
    LogError("CCountEdge::IpFunc (info.rEct.left >= info.rEct.right) || (info.rEct.top >= info.rEct.bottom)");
    return false;
  }
  return true;
}

int32_t CCountEdge::IpFunc_Core(COUNT_EDGE_INFO& info, CVyrImageRasterAndInformation& image) {
  CLogFile::Printf("CCountEdge::IpFunc_Core called");
  VYRPIXIMAGEINFO copy;
  if (!PrepareImage(image, copy, "CCountEdge::IpFunc_Core")) return kInvalidImage;
  // The pointer is not tested here: IpFunc has done so, and any other caller must do the same. The
  // block goes both ways, rectangle and slices in, edge counts out.
  const auto error = static_cast<int32_t>(m_lpfnCountEdge(&copy, &info));
  if (error != 0) {
    LogError("CCountEdge::IpFunc_Core iErr = %08x", static_cast<unsigned>(error));
    return error;
  }
  CLogFile::Printf("m_lpfnCountEdge end, dwEdgeX:%d dwEdgeY:%d", static_cast<int>(info.dwEdgeX),
                   static_cast<int>(info.dwEdgeY));
  // An empty result is created only when the page has none, so the other fields of an existing one
  // are kept.
  if (image.IsNullBlankPageResult()) {
    const BLANKPAGERESULT empty;
    image.SetBlankPageResult(&empty);
  }
  // Fetched from the image again, since the local empty record is gone by now and the counts must
  // land in the image's own result.
  BLANKPAGERESULT* result = image.GetBlankPageResult();
  if (result == nullptr) return kInvalidImage;
  result->NumberOfChangePointX = static_cast<int32_t>(info.dwEdgeX);
  result->NumberOfChangePointY = static_cast<int32_t>(info.dwEdgeY);
  return 0;
}

int32_t CCountEdge::IpFunc(CVyrImageRasterAndInformation& image) {
  CLogFile::Printf("CCountEdge::IpFunc called");
  if (!IsImageValid(image)) {
    LogError("CCountEdge::IpFunc this->IsImageValid(Img) == false");
    return kInvalidImage;
  }
  // A wrapper whose Init failed calls nothing: the library's own code for
  // a missing entry point.
  if (!CanCall(m_lpfnCountEdge)) {
    LogError("CCountEdge::IpFunc, CountEdge is not bound");
    return static_cast<int32_t>(VYRPIX_E_PARAMETER);
  }
  // The rectangle is set in this copy, and m_Info keeps the defaults for the next page.
  COUNT_EDGE_INFO info = m_Info;
  SetDetectRect(info, image);
  CLogFile::Printf("Trace input....");
  Dump(info);
  // An unusable rectangle is not an error for the caller, although IsRectValid logs it as one: the
  // count goes on over the full width and height.
  if (!IsRectValid(info)) {
    CLogFile::Printf("this->IsRectValid(info) == false");
    info.rEct = VYRPIXRECT{0, 0, static_cast<int32_t>(image.GetWidth()), static_cast<int32_t>(image.GetHeight())};
    Dump(info);
  }
  // The count and the two checks above are virtual, so a derived class can replace one step and
  // keep this sequence.
  const int32_t error = IpFunc_Core(info, image);
  if (error != 0) {
    LogError("CCountEdge::IpFunc iErr = this->IpFunc_Core(info, Img)) != ERROR_SUCCESS");
    return error;
  }
  CLogFile::Printf("Trace output....");
  Dump(info);
  return 0;
}
