// CVyrImageMask: the outline of the sheet in a page (DetectOutline), kept
// with the page in the settings' unit of measure so that it survives
// resolution changes between detection and masking, and later everything
// outside it whitened (ImageMask). The detect step and the delete step
// each make their own object; between them the outline lives only as the
// copy stored in the page's side data.
#pragma once

#include <cstdint>

#include "foundation/results/VyrImageRasterAndInformation.h"
#include "imageops/libraries/VyrIpBase.h"

class CVyrImageMask : public CVyrIpBase {
 public:
  CVyrImageMask() = default;
  // Hands back an outline the library still holds.
  ~CVyrImageMask() override;

  bool raw_GetProcAddress() override;

  void SetOutlineResolution(uint32_t resolution) { m_OutlineResolution = resolution; }
  void SetLevel(uint32_t level) { m_Outline.dwLevel = level; }
  void SetOption(uint32_t option) { m_Outline.dwOption = option; }
  void SetRotated(bool rotated) { m_Outline.dwRotated = rotated ? 1 : 0; }
  void ClearOutlineCounts() { m_Outline.dwCount4 = m_Outline.dwCount8 = 0; }
  void ReleaseOutline();
  void ReleaseAndReset();
  const VYRPIXOUTLINE& GetOutline() const { return m_Outline; }

  bool IsFilterEnable(CVyrImageRasterAndInformation& image);
  // The outline found and stored in the page. A page in which the library
  // finds no paper keeps no outline (so the mask leaves it) and still
  // gives true: only the log shows the failed call.
  bool Detect(CVyrImageRasterAndInformation& image);
  // The stored outline brought to the page's resolution and everything
  // outside it whitened; a page without an outline is left as it is.
  bool Mask(CVyrImageRasterAndInformation& image);

  // Every point of both arrays scaled by to / from (64-bit products,
  // truncating). False for a null outline or a zero `from`.
  static bool ChangeOutlineResolution(uint32_t toX, uint32_t toY, uint32_t fromX, uint32_t fromY,
                                      tagOUTLINEINFORMATION* outline);

 protected:
  // 1-bit pages go to the library in flavour 1 and come back in flavour 0.
  static bool IsOneBit(CVyrImageRaster& image);

  PFN_DetectOutline m_lpfnDetectOutline = nullptr;
  PFN_ImageMask m_lpfnImageMask = nullptr;
  PFN_ReleaseOutline m_lpfnReleaseOutline = nullptr;
  VYRPIXOUTLINE m_Outline;
  uint32_t m_OutlineResolution = 0;
};
