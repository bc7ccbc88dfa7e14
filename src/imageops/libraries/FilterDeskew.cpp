/*
 * Turns a page with the functions the constructor binds from the turning library. Both public
 * calls lead to Turn, which converts a copy of the rotation record to pixels, asks the library for
 * the paper size, and rotates into a new image. The caller sets m_RotInfo, m_MUD and m_BasePoint
 * beforehand. Only a successful rotation writes the turned corners back to m_RotInfo and replaces
 * the page.
 */
#include "imageops/libraries/FilterDeskew.h"

#include <cstring>
#include <utility>

#include "foundation/log/LogFile.h"
#include "imageops/libraries/FilterIPDeskew.h"

namespace {

// Multiplies before dividing, as resolution / mud alone would usually truncate to 0. At 300 dpi
// and 1200 units, 2400 becomes 600 and -5 becomes -1. The guard also rules out a division by zero.
bool ChangeCoordinate(VYRPIXPOINT& point, int64_t resolution, int64_t mud, const char* name) {
  if (resolution <= 0 || mud <= 0) {
    LogError("Error: !ChangeCoordinateWithResolution(&rotInfo.%s, iImg.GetXResolution(), m_MUD)", name);
    return false;
  }
  point.x = static_cast<int32_t>(point.x * resolution / mud);
  point.y = static_cast<int32_t>(point.y * resolution / mud);
  return true;
}

}  // namespace

CFilterDeskew::CFilterDeskew() {
  if (!LoadLibrary(kLibraryName)) {
    LogError("Error LoadLibrary(\"turnkit.dll\")");
    return;
  }
  const std::pair<const char*, void**> entries[] = {
      {"fnImgRotate2", reinterpret_cast<void**>(&m_lpfnImgRot2)},
      {"fnImgRotate3", reinterpret_cast<void**>(&m_lpfnImgRot3)},
      {"fnGetPaperSize", reinterpret_cast<void**>(&m_lpfnGetPaperSize)},
  };
  for (const auto& [name, slot] : entries) {
    *slot = GetProcAddress(name);
    if (*slot == nullptr) {
      LogError("Error GetProcAddress(m_hModule, _T(\"%s\"))", name);
      // Stopping here leaves the later pointers null. As fnGetPaperSize is bound last, a missing
      // rotate function also makes Turn fail at its paper size check.
      return;
    }
  }
}

int32_t CFilterDeskew::IpFunc(CVyrImageRasterAndInformation& page) { return Turn(page, false); }

int32_t CFilterDeskew::IpFuncToPaper(CVyrImageRasterAndInformation& page) { return Turn(page, true); }

int32_t CFilterDeskew::Turn(CVyrImageRasterAndInformation& page, bool toPaper) {
  // Working on a copy keeps the input corners in m_RotInfo in MUD, so a second call does not
  // convert them twice.
  TURNKITROTATEINFO record = m_RotInfo;
  record.cbSize = sizeof(TURNKITROTATEINFO);
  const int64_t resolution = static_cast<int32_t>(page.GetXResolution());
  const int64_t mud = static_cast<int32_t>(m_MUD);
  const std::pair<VYRPIXPOINT*, const char*> points[] = {{&record.leftTop, "leftTop"},
                                                        {&record.leftBottom, "leftBottom"},
                                                        {&record.rightTop, "rightTop"},
                                                        {&record.rightBottom, "rightBottom"},
                                                        {&record.slant, "slant"}};
  for (const auto& [point, name] : points) {
    if (!ChangeCoordinate(*point, resolution, mud, name)) return kGeneralFailure;
  }
  // Must follow the conversion loop, since the library computes the paper size from the corners in
  // the record.
  if (m_lpfnGetPaperSize == nullptr || m_lpfnGetPaperSize(&record) != 0) return kGeneralFailure;
  const uint32_t width = toPaper ? record.dwPaperWidth : page.GetWidth();
  const uint32_t height = toPaper ? record.dwPaperHeight : page.GetHeight();
  CVyrImageRasterAndInformation destination;
  if (!CreateTurnDestination(page, width, height, destination)) {
    LogError("CImageRotate dst.CreateImage paperSize.cx = %d paperSize.cy = %d iImg.Bps() = %d iImg.Spp() = %d failed\n",
             record.dwPaperWidth, record.dwPaperHeight, page.GetBps(), page.GetSpp());
    return kNoDestination;
  }
  PFN_fnImgRotate rotate = m_lpfnImgRot2;
  if (m_BasePoint != 0) {
    CLogFile::Printf("ImgRotate: Base Point : leftupper\n");
    rotate = m_lpfnImgRot3;
  }
  if (rotate == nullptr) {
    LogError(m_BasePoint != 0 ? "No address in m_lpfnImgRot3\n" : "No address in m_lpfnImgRot2\n");
    return kNotBound;
  }
  record.dwBitsPerPixel = page.GetBpp();
  record.dwWidth = page.GetWidth();
  page.RefreshImageInfo();
  destination.RefreshImageInfo();
  TURNKITIMAGEINFO from, to;
  std::memcpy(static_cast<void*>(&from), &page.m_vyrImageInfo, sizeof from);
  std::memcpy(static_cast<void*>(&to), &destination.m_vyrImageInfo, sizeof to);
  const int32_t result = rotate(&from, &to, &record);
  // Only negative results are errors here; a positive one counts as success and Turn returns 0.
  if (result < 0) {
    LogError("ImageRotate Failed. Error Code = %d\n", result);
    return result;
  }
  // These points stay in pixels, unlike those CFilterIPDeskew reports, which go back to MUD.
  m_RotInfo.leftTopAfter = record.leftTopAfter;
  m_RotInfo.leftBottomAfter = record.leftBottomAfter;
  m_RotInfo.rightTopAfter = record.rightTopAfter;
  m_RotInfo.rightBottomAfter = record.rightBottomAfter;
  m_RotInfo.slantAfter = record.slantAfter;
  // The information moves over before Attach puts the new image in the page's place, and only
  // after success, so no failure path has to hand it back.
  destination.TakeInformation(page);
  page.Attach(destination);
  return 0;
}
