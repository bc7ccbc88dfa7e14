/*
 * Runs bands in place through the library's edge filter and keeps count of the lines it holds
 * back. The start call may finish fewer lines than it was given: the band shrinks to those, and
 * the finish call writes the rest, with the last band, into a taller image. Level, started flag
 * and held-back shape live in the object from First to Last, so one object works on one page at a
 * time, its bands in order.
 */
#include "imageops/libraries/VyrEdge.h"

#include <algorithm>

CVyrEdge::~CVyrEdge() {
  if (CanCall(m_lpfnReleaseEdgeFuncHandle)) m_lpfnReleaseEdgeFuncHandle(&m_Record);
}

bool CVyrEdge::raw_GetProcAddress() {
  m_lpfnEdgeFuncStartEx = Bind<PFN_EdgeFunc>("EdgeFuncStartEx");
  m_lpfnEdgeFuncContEx = Bind<PFN_EdgeFunc>("EdgeFuncContEx");
  m_lpfnEdgeFuncFinishEx = Bind<PFN_EdgeFunc>("EdgeFuncFinishEx");
  m_lpfnEdgeFuncEx = Bind<PFN_EdgeFunc>("EdgeFuncEx");
  m_lpfnCreateEdgeFuncHandle = Bind<PFN_EdgeFuncHandle>("CreateEdgeFuncHandle");
  m_lpfnReleaseEdgeFuncHandle = Bind<PFN_EdgeFuncHandle>("ReleaseEdgeFuncHandle");
  return m_lpfnEdgeFuncStartEx != nullptr && m_lpfnEdgeFuncContEx != nullptr && m_lpfnEdgeFuncFinishEx != nullptr &&
         m_lpfnEdgeFuncEx != nullptr && m_lpfnCreateEdgeFuncHandle != nullptr && m_lpfnReleaseEdgeFuncHandle != nullptr;
}

void CVyrEdge::StartPage(uint32_t level) {
  m_nLevel = std::clamp(level, kVyrPixEdgeLevelLeast, kVyrPixEdgeLevelMost);
  m_Record.dwLevel = m_nLevel;
  m_Record.dwStarted = 0;
  m_HeldBack = VYRIMAGEINFO{};
}

void CVyrEdge::PrepareColour(CVyrImageRaster& image) {
  if (image.GetSpp() != 3 || image.GetRGBOrder() != PIXEL_ORDER) return;
  // Built from m_nLevel, not from dwLevel, so a second call on the same page does not add the
  // colour offset twice.
  m_Record.dwLevel = m_nLevel + kVyrPixEdgeColor;
  m_Record.ullColorMode = kVyrPixEdgeColorMode;
  // One handle serves every page: making another over it would lose it.
  if (m_Record.ullHandle == 0 && CanCall(m_lpfnCreateEdgeFuncHandle)) m_lpfnCreateEdgeFuncHandle(&m_Record);
}

bool CVyrEdge::CallInPlace(PFN_EdgeFunc entry, CVyrImageRaster& image, VYRPIXIMAGEINFO& written) {
  VYRPIXIMAGEINFO read;
  if (!CanCall(entry) || !PrepareImage(image, read, "CVyrEdge")) return false;
  // Both records describe one buffer. What the library changes in `written`, such as the height,
  // reaches the caller of this method; the image keeps its own height until StartPass sets it.
  written = read;
  return entry(&written, &read, &m_Record) == VYRPIX_OK;
}

bool CVyrEdge::StartPass(CVyrImageRasterAndInformation& band) {
  PrepareColour(band);
  VYRPIXIMAGEINFO written;
  if (!CallInPlace(m_lpfnEdgeFuncStartEx, band, written)) return false;
  const int32_t given = static_cast<int32_t>(band.GetHeight());
  m_HeldBack = band.m_vyrImageInfo;
  // Lines taken in but not given out: 100 given and 97 written leave 3 held. Only the shape is
  // kept for Last; the data pointer is dropped because that buffer belongs to the caller's band.
  m_HeldBack.lHeight = std::max(0, given - written.lHeight);
  m_HeldBack.lpData = nullptr;
  m_HeldBack.ullDataSize = 0;
  return band.SetHeight(written.lHeight);
}

bool CVyrEdge::WholePass(CVyrImageRasterAndInformation& image) {
  PrepareColour(image);
  VYRPIXIMAGEINFO written;
  return CallInPlace(m_lpfnEdgeFuncEx, image, written);
}

bool CVyrEdge::First(CVyrImageRasterAndInformation& band, uint32_t level) {
  StartPage(level);
  if (band.GetSize() == 0) return true;
  return StartPass(band);
}

bool CVyrEdge::Mid(CVyrImageRasterAndInformation& band) {
  if (band.GetSize() == 0) return true;
  // This class only clears dwStarted, so 0 here means no start call has opened the page yet, as
  // after an empty first band.
  if (m_Record.dwStarted == 0) return StartPass(band);
  VYRPIXIMAGEINFO written;
  return CallInPlace(m_lpfnEdgeFuncContEx, band, written);
}

bool CVyrEdge::Last(CVyrImageRasterAndInformation& band) {
  // With no pass open, a band with data is the whole page and takes the one-call entry point.
  if (m_Record.dwStarted == 0) return band.GetSize() == 0 || WholePass(band);
  const int32_t held = m_HeldBack.lHeight;
  if (held == 0) {
    if (band.GetHeight() == 0 || band.GetSize() == 0) return true;
    VYRPIXIMAGEINFO written;
    return CallInPlace(m_lpfnEdgeFuncFinishEx, band, written);
  }
  VYRIMAGEINFO record = m_HeldBack;
  const bool hasLines = band.GetSize() != 0;
  // 3 lines held and a band of 50 need 53 lines, more than the band has, hence the separate result
  // image.
  record.lHeight = held + (hasLines ? static_cast<int32_t>(band.GetHeight()) : 0);
  CVyrImageRasterAndInformation result;
  VYRPIXIMAGEINFO to;
  VYRPIXIMAGEINFO from;
  if (!CanCall(m_lpfnEdgeFuncFinishEx) || !result.CreateImageEx(&record) ||
      !PrepareImage(result, to, "CVyrEdge::Last") || !PrepareImage(band, from, "CVyrEdge::Last")) {
    return false;
  }
  // Without lines of its own, the band lends no shape: the source takes the result's, with no
  // height and no data, so that only held lines are asked for.
  if (!hasLines) {
    from = to;
    from.lHeight = 0;
    from.lpData = nullptr;
    from.ullDataSize = 0;
  }
  if (m_lpfnEdgeFuncFinishEx(&to, &from, &m_Record) != VYRPIX_OK) return false;
  m_HeldBack = VYRIMAGEINFO{};
  // The band's results, states and side data go with its new lines.
  result.TakeInformation(band);
  band.Attach(result);
  return true;
}

bool CVyrEdge::Page(CVyrImageRasterAndInformation& image, uint32_t level) {
  StartPage(level);
  if (image.GetSize() == 0) return true;
  return WholePass(image);
}
