// CVyrEdge: edge emphasis of gray and colour images through the library's
// EdgeFunc entry points, band by band (First, Mid, Last) or a whole page.
// The library holds back the lines its blur still needs between bands; the
// held-back record says how many, and Last gives them back with the band.
//
// The library's handle is made once (for the first colour page, or by the
// first start pass) and kept for every page of the object's life; it is
// released when the object is destroyed.
#pragma once

#include <cstdint>

#include "foundation/results/VyrImageRasterAndInformation.h"
#include "imageops/libraries/VyrIpBase.h"

class CVyrEdge : public CVyrIpBase {
 public:
  CVyrEdge() = default;
  ~CVyrEdge() override;

  bool raw_GetProcAddress() override;

  // The first band of a page at `level` (below 1 counts as 1, above 5 as
  // 5). A band without data starts nothing: the next Mid does.
  bool First(CVyrImageRasterAndInformation& band, uint32_t level);
  bool Mid(CVyrImageRasterAndInformation& band);
  // The band and the lines held back; the band keeps its results, states
  // and side data.
  bool Last(CVyrImageRasterAndInformation& band);
  bool Page(CVyrImageRasterAndInformation& image, uint32_t level);

  const VYRPIXEDGE& GetRecord() const { return m_Record; }
  uint32_t GetHeldLines() const { return static_cast<uint32_t>(m_HeldBack.lHeight); }

 protected:
  void StartPage(uint32_t level);
  // A colour page's level and mode, and the handle made when none is held.
  void PrepareColour(CVyrImageRaster& image);
  bool StartPass(CVyrImageRasterAndInformation& band);
  bool WholePass(CVyrImageRasterAndInformation& image);
  bool CallInPlace(PFN_EdgeFunc entry, CVyrImageRaster& image, VYRPIXIMAGEINFO& written);

  VYRPIXEDGE m_Record;
  PFN_EdgeFunc m_lpfnEdgeFuncStartEx = nullptr;
  PFN_EdgeFunc m_lpfnEdgeFuncContEx = nullptr;
  PFN_EdgeFunc m_lpfnEdgeFuncFinishEx = nullptr;
  PFN_EdgeFunc m_lpfnEdgeFuncEx = nullptr;
  PFN_EdgeFuncHandle m_lpfnCreateEdgeFuncHandle = nullptr;
  PFN_EdgeFuncHandle m_lpfnReleaseEdgeFuncHandle = nullptr;
  VYRIMAGEINFO m_HeldBack{};
  uint32_t m_nLevel = kVyrPixEdgeLevelLeast;
};
