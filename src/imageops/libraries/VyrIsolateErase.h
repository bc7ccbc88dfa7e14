// CVyrIsolateErase: removes isolated dots of one colour from a 1-bit image
// through the library's EraseDot entry points. m_OwnColor names the
// colour, black (16) or white (32), in the host's terms: the colour the
// library is asked for (bIsWhite) follows from it and the image's pixel
// flavour. Bands: the library holds back dot size + 1 lines, and every
// pass is measured first, so the result is made of the lines it gets.
// Each operation replaces the image's pixels only.
#pragma once

#include <cstdint>

#include "foundation/image/VyrImageRaster.h"
#include "imageops/libraries/VyrIpBase.h"

class CVyrIsolateErase : public CVyrIpBase {
 public:
  static constexpr uint32_t kBlack = 16;
  static constexpr uint32_t kWhite = 32;

  CVyrIsolateErase() = default;
  ~CVyrIsolateErase() override;

  // The record back to its empty state, then the entry points.
  bool raw_GetProcAddress() override;
  void SetOwnColor(uint32_t colour) { m_OwnColor = colour; }
  uint32_t GetOwnColor() const { return m_OwnColor; }

  bool First(CVyrImageRaster& image);
  bool Mid(CVyrImageRaster& image);
  bool Last(CVyrImageRaster& image);
  bool Page(CVyrImageRaster& image);

  const VYRPIXERASEDOT& GetRecord() const { return m_Record; }

 protected:
  // bIsWhite for the image; `fallback` for an unknown m_OwnColor.
  uint32_t IsWhiteFor(const CVyrImageRaster& image, uint32_t fallback, const char* unknown) const;
  bool RunBand(PFN_EraseDot entry, CVyrImageRaster& image, const VYRIMAGEINFO& shape, const char* name);

  VYRPIXERASEDOT m_Record;
  PFN_EraseDot m_lpfnEraseDotStart = nullptr;
  PFN_EraseDot m_lpfnEraseDotCont = nullptr;
  PFN_EraseDot m_lpfnEraseDotEnd = nullptr;
  PFN_EraseDot m_lpfnEraseDot = nullptr;
  PFN_EraseDotHandle m_lpfnReleaseEraseDotHandle = nullptr;
  VYRIMAGEINFO m_FirstBand{};
  uint32_t m_OwnColor = 0;
};
