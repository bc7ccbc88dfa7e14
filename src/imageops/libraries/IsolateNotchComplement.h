// CIsolateNotchComplement: one black-dot eraser, one white-dot eraser and
// one bin filter, and the routing of a 1-bit image through them by the
// bits of the setting word: 0x10 the black eraser, 0x20 the white one, any
// of 0x0F the bin filter (with the whole word as its setting). Made for one
// page.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/image/VyrImageRaster.h"
#include "imageops/libraries/BinFilter.h"
#include "imageops/libraries/VyrIpBase.h"
#include "imageops/libraries/VyrIsolateErase.h"

class CIsolateNotchComplement : public CVyrIpBase {
 public:
  static constexpr uint32_t kBlackDots = 0x10;
  static constexpr uint32_t kWhiteDots = 0x20;
  static constexpr uint32_t kBinFilterBits = 0x0F;

  CIsolateNotchComplement();
  // The bin filter, the white eraser and the black eraser, in that order.
  ~CIsolateNotchComplement() override;

  bool raw_GetProcAddress() override { return true; }
  using CVyrIpBase::Init;
  // The members' Init in order, stopping at the first false; then their
  // colours and the bin filter's setting.
  bool Init(uint32_t flags);

  bool First(CVyrImageRaster& image, uint32_t flags);
  bool Mid(CVyrImageRaster& image, uint32_t flags);
  bool Last(CVyrImageRaster& image, uint32_t flags);
  bool Page(CVyrImageRaster& image, uint32_t flags);

  CVyrIsolateErase& BlackEraser() { return *m_pBlack; }
  CVyrIsolateErase& WhiteEraser() { return *m_pWhite; }
  CBinFilter& Filter() { return *m_pBinFilter; }

 protected:
  template <class EraserPass, class FilterPass>
  bool Route(CVyrImageRaster& image, uint32_t flags, EraserPass eraser, FilterPass filter);

  // Deleted in the reverse order: the bin filter first.
  std::unique_ptr<CVyrIsolateErase> m_pBlack;
  std::unique_ptr<CVyrIsolateErase> m_pWhite;
  std::unique_ptr<CBinFilter> m_pBinFilter;
};
