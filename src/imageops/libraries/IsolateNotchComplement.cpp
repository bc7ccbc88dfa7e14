/*
 * Sends an image through up to three filters, chosen by the bits of a setting word and run in a
 * fixed order on the same image. First, Mid, Last and Page share one routing function and differ
 * only in the member functions they pass to it. Init must succeed before them.
 */
#include "imageops/libraries/IsolateNotchComplement.h"

CIsolateNotchComplement::CIsolateNotchComplement()
    : m_pBlack(std::make_unique<CVyrIsolateErase>()),
      m_pWhite(std::make_unique<CVyrIsolateErase>()),
      m_pBinFilter(std::make_unique<CBinFilter>()) {}

CIsolateNotchComplement::~CIsolateNotchComplement() {
  m_pBinFilter.reset();
  m_pWhite.reset();
  m_pBlack.reset();
}

bool CIsolateNotchComplement::Init(uint32_t flags) {
  if (!m_pBlack->Init() || !m_pWhite->Init() || !m_pBinFilter->Init()) return false;
  m_pBlack->SetOwnColor(CVyrIsolateErase::kBlack);
  m_pWhite->SetOwnColor(CVyrIsolateErase::kWhite);
  // The filter's setting is fixed here; the word given to a pass only chooses the route.
  m_pBinFilter->SetFlags(flags);
  return true;
}

template <class EraserPass, class FilterPass>
bool CIsolateNotchComplement::Route(CVyrImageRaster& image, uint32_t flags, EraserPass eraser, FilterPass filter) {
  // A false result stops the later stages. The word 0x31 runs all three, and 0 runs none and
  // returns true.
  if ((flags & kBlackDots) != 0 && !((*m_pBlack).*eraser)(image)) return false;
  if ((flags & kWhiteDots) != 0 && !((*m_pWhite).*eraser)(image)) return false;
  if ((flags & kBinFilterBits) != 0) return ((*m_pBinFilter).*filter)(image);
  return true;
}

bool CIsolateNotchComplement::First(CVyrImageRaster& image, uint32_t flags) {
  return Route(image, flags, &CVyrIsolateErase::First, &CBinFilter::First);
}

bool CIsolateNotchComplement::Mid(CVyrImageRaster& image, uint32_t flags) {
  return Route(image, flags, &CVyrIsolateErase::Mid, &CBinFilter::Mid);
}

bool CIsolateNotchComplement::Last(CVyrImageRaster& image, uint32_t flags) {
  return Route(image, flags, &CVyrIsolateErase::Last, &CBinFilter::Last);
}

bool CIsolateNotchComplement::Page(CVyrImageRaster& image, uint32_t flags) {
  return Route(image, flags, &CVyrIsolateErase::Page, &CBinFilter::Page);
}
