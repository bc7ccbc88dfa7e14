/*
 * Runs the library's ColorSaturation over one image. Init binds the function and copies the
 * caller's record; Page then calls the function with that same record, which carries both the
 * input and the answer, so the result getter reads whatever the last Page call left there.
 */
#include "imageops/libraries/VyrColorSaturation.h"

#include "foundation/log/LogFile.h"

bool CVyrColorSaturation::raw_GetProcAddress() {
  m_lpfnColorSaturation = Bind<PFN_ColorSaturation>("ColorSaturation");
  if (m_lpfnColorSaturation == nullptr) {
    LogError("GetProcAddress Error in CVyrColorSaturation::raw_GetProcAddress()");
    return false;
  }
  return true;
}

bool CVyrColorSaturation::Init(const VYRPIXCOLORSATURATION* record) {
  if (!CVyrIpBase::Init() || record == nullptr) return false;
  // The base Init runs first, so a null record is refused only afterwards and leaves m_Record as
  // it was.
  m_Record = *record;
  const int32_t* c = m_Record.lCorners;
  CLogFile::Printf("CVyrColorSaturation::Init ul = (%d,%d), ur = (%d,%d), ll = (%d,%d), lr = (%d,%d)", c[0], c[1], c[2],
                   c[3], c[4], c[5], c[6], c[7]);
  return true;
}

bool CVyrColorSaturation::Page(CVyrImageRaster& page) {
  VYRPIXIMAGEINFO copy;
  if (!CanCall(m_lpfnColorSaturation) || !PrepareImage(page, copy, "CVyrColorSaturation::Page")) return false;
  m_Record.dwMode = kVyrPixSaturationMeasure;
  if (const uint32_t code = m_lpfnColorSaturation(&copy, &m_Record); code != VYRPIX_OK) {
    LogError("CVyrColorSaturation::Page, ColorSaturation failed (0x%x)", code);
    return false;
  }
  return true;
}
