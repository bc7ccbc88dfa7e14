/*
 * Readies the owned bin filter for PageEmberyFilter, passing the flags only after its Init
 * succeeds.
 */
#include "imageops/libraries/EmberyFilter.h"

bool CEmberyFilter::Init(uint32_t flags) {
  if (!m_pBinFilter->Init()) return false;
  m_pBinFilter->SetFlags(flags);
  return true;
}
