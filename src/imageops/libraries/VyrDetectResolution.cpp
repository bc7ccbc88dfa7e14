/*
 * Detects an image's resolution through the library's DetectResolution. Init copies the caller's
 * whole record, SetDetectArea then overwrites its four edge distances from the detected margins,
 * and Detect runs the call, which works on that same record.
 */
#include "imageops/libraries/VyrDetectResolution.h"

#include <algorithm>

#include "foundation/log/LogFile.h"

namespace {

constexpr int64_t kInsetNumerator = 20;  // 4 mm: 20 / 127 inch
constexpr int64_t kInsetDenominator = 127;

uint32_t Inset(int64_t margin, uint32_t resolution, uint32_t mud) {
  // Margin and inset are each truncated, then added: 1000 units at 300 dpi with a mud of 1200 give
  // 250 + 47 = 297. The clamp comes after the sum, so a margin of -100 still leaves -25 + 47 = 22
  // pixels.
  const int64_t pixels = margin * resolution / mud + resolution * kInsetNumerator / kInsetDenominator;
  return static_cast<uint32_t>(std::clamp<int64_t>(pixels, 0, UINT32_MAX));
}

}  // namespace

bool CVyrDetectResolution::raw_GetProcAddress() {
  m_lpfnDetectResolution = Bind<PFN_DetectResolution>("DetectResolution");
  if (m_lpfnDetectResolution == nullptr) {
    LogError("GetProcAddress Error in CVyrDetectResolution::raw_GetProcAddress()");
    return false;
  }
  return true;
}

bool CVyrDetectResolution::Init(const VYRPIXRESOLUTION* record) {
  if (!CVyrIpBase::Init() || record == nullptr) return false;
  m_Record = *record;
  return true;
}

// Call it after Init, which replaces the whole record and with it any area set before. Without a
// margin result, or with `mud` 0, the caller's own distances stay.
void CVyrDetectResolution::SetDetectArea(CVyrImageRasterAndInformation& image, uint32_t mud) {
  const MARGINRESULT* margins = image.GetMarginResult();
  if (margins == nullptr || mud == 0) return;
  const uint32_t xResolution = image.GetXResolution();
  const uint32_t yResolution = image.GetYResolution();
  m_Record.dwLeft = Inset(margins->LeftMargin, xResolution, mud);
  m_Record.dwRight = Inset(margins->RightMargin, xResolution, mud);
  m_Record.dwTop = Inset(margins->TopMargin, yResolution, mud);
  m_Record.dwBottom = Inset(margins->BottomMargin, yResolution, mud);
}

bool CVyrDetectResolution::Detect(CVyrImageRaster& image) {
  VYRPIXIMAGEINFO copy;
  if (!CanCall(m_lpfnDetectResolution) || !PrepareImage(image, copy, "CVyrDetectResolution::Detect")) return false;
  // Set on each call, so the mode in the caller's record has no effect.
  m_Record.dwMode = kVyrPixResolutionDetect;
  if (const uint32_t code = m_lpfnDetectResolution(&copy, &m_Record); code != VYRPIX_OK) {
    LogError("CVyrDetectResolution::Detect, DetectResolution failed (0x%x)", code);
    return false;
  }
  return true;
}
