// CEmberyFilter: one bin filter for the page filter's Embery step, which
// smooths a 1-bit page by neighbour majority (setting word: the level with
// 0x1000, and 0x2000 for a page of flavour 0). Made for one page.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/image/VyrImageRaster.h"
#include "imageops/libraries/BinFilter.h"
#include "imageops/libraries/VyrIpBase.h"

class CEmberyFilter : public CVyrIpBase {
 public:
  static constexpr uint32_t kMajority = kVyrPixBinMajority;
  static constexpr uint32_t kFlavourZero = 0x2000;

  CEmberyFilter() : m_pBinFilter(std::make_unique<CBinFilter>()) {}
  ~CEmberyFilter() override = default;

  bool raw_GetProcAddress() override { return true; }
  using CVyrIpBase::Init;
  // The bin filter's Init; on success its setting word.
  bool Init(uint32_t flags);
  bool PageEmberyFilter(CVyrImageRaster& image) { return m_pBinFilter->Page(image); }

  CBinFilter& Filter() { return *m_pBinFilter; }

 private:
  std::unique_ptr<CBinFilter> m_pBinFilter;
};
