/*
 * Describes the image in a local record, narrows that record to the chosen lines and passes it
 * with the stored settings to the library, so Init and any SetRange must come before Page.
 */
#include "imageops/libraries/VyrRemoveShadow.h"

#include "foundation/log/LogFile.h"

bool CVyrRemoveShadow::raw_GetProcAddress() {
  m_lpfnRemoveShadow = Bind<PFN_RemoveShadow>("RemoveShadow");
  if (m_lpfnRemoveShadow == nullptr) {
    LogError("GetProcAddress Error in RemoveShadow::raw_GetProcAddress()");
    return false;
  }
  return true;
}

bool CVyrRemoveShadow::Init(const VYRPIXREMOVESHADOW* record) {
  if (!CVyrIpBase::Init() || record == nullptr) return false;
  m_Record = *record;
  return true;
}

bool CVyrRemoveShadow::SetRange(uint32_t start, uint32_t end) {
  if (start >= end) return false;
  m_dwStart = start;
  m_dwEnd = end;
  return true;
}

bool CVyrRemoveShadow::Page(CVyrImageRaster& image) {
  VYRPIXIMAGEINFO copy;
  if (!CanCall(m_lpfnRemoveShadow) || !PrepareImage(image, copy, "CVyrRemoveShadow::Page")) return false;
  // Both bounds start at 0 and SetRange refuses start >= end, so equal bounds mean no range was
  // set and the record stays whole.
  if (m_dwStart < m_dwEnd) {
    const uint32_t height = static_cast<uint32_t>(copy.lHeight > 0 ? copy.lHeight : 0);
    if (m_dwStart > height || m_dwEnd > height) return false;
    const uint64_t sync = static_cast<uint64_t>(copy.lSync > 0 ? copy.lSync : 0);
    // With lSync 1000 and range [20, 50), the pointer moves 20000 bytes, the height becomes 30 and
    // the size 30000.
    if (copy.lpData != nullptr) copy.lpData += sync * m_dwStart;
    copy.lHeight = static_cast<int32_t>(m_dwEnd - m_dwStart);
    copy.ullDataSize = sync * (m_dwEnd - m_dwStart);
  }
  if (const uint32_t code = m_lpfnRemoveShadow(&copy, &m_Record); code != VYRPIX_OK) {
    LogError("CVyrRemoveShadow::Page, RemoveShadow failed (0x%x)", code);
    return false;
  }
  return true;
}
