// CVyrCutOut: the rectangle one window keeps of its image, and what is
// left of it to deliver. The normal chain's window set-up and the cut-out
// steps fill it; the cut itself counts the offset and the new length down
// band by band, so a page handed over in bands is cut as if it were whole.
#pragma once

#include <cstdint>

#include "foundation/results/VyrImageRasterAndInformation.h"

class CVyrCutOut {
 public:
  CVyrCutOut() = default;
  virtual ~CVyrCutOut() = default;

  // Stores the seven fields and logs them.
  void SetParameter(int32_t width, int32_t length, int32_t offsetX, int32_t offsetY, int32_t newWidth,
                    int32_t newLength, uint32_t mud);
  // Cuts the stored rectangle out of one band or a whole page, moving the
  // results and the location with the cut, and counts the offset and the
  // lines still to deliver down. A band wholly above or below the
  // rectangle becomes empty. False for a zero resolution or a rectangle
  // the band cannot hold (the band unchanged, the counters advanced).
  bool CutOut(CVyrImageRasterAndInformation& image);
  // True when the rectangle differs from the image in width or length.
  bool IsCutOut() const { return m_NewWidth != m_Width || m_NewLength != m_Length; }

  int32_t m_Width = 0;
  int32_t m_Length = 0;
  int32_t m_NewWidth = 0;
  int32_t m_NewLength = 0;
  int32_t m_OffsetX = 0;
  int32_t m_OffsetY = 0;
  uint32_t m_MUD = 0;
};
