// The automatic resolution detection step: a CVyrDetectResolution made for
// the one call, given the page's size, resolutions and margins (moved 2 mm
// inwards), and its findings stored in the image's resolution result.
#include <algorithm>

#include "filterbase/VyrFilter.h"
#include "foundation/log/LogFile.h"
#include "imageops/libraries/VyrDetectResolution.h"
#include "settings/VyrSetting.h"

namespace {

constexpr int64_t kPadNumerator = 20;  // 2 mm: 20 / 254 inch
constexpr int64_t kPadDenominator = 254;

// margin x resolution / mud + the pad, in pixels; a negative inset is none.
uint32_t Inset(int32_t margin, int32_t resolution, int32_t mud) {
  const int64_t pixels = int64_t{margin} * resolution / mud + int64_t{resolution} * kPadNumerator / kPadDenominator;
  return static_cast<uint32_t>(std::clamp<int64_t>(pixels, 0, UINT32_MAX));
}

}  // namespace

bool CVyrFilter::DetectResolution(CVyrImageRasterAndInformation& image, uint32_t, uint32_t, uint32_t, uint32_t) {
  CLogFile::Printf("CVyrFilter::DetectResolution Start");
  if (image.GetProcessFlag(ProcessList_DetectResolution) == VYR_PROCESS_DONE) {
    CLogFile::Printf("CVyrFilter::GetFilterState_DetectResolution, DONE");
    CLogFile::Printf("CVyrFilter::DetectResolution exit (state=%s)", GetFilterStateName(FILTERSTATE_DONE));
    return true;
  }
  const int32_t state = GetFilterState_DetectResolution(image);
  if (state != FILTERSTATE_NOTYET) {
    CLogFile::Printf("CVyrFilter::DetectResolution exit (state=%s)", GetFilterStateName(state));
    return true;
  }

  // The record is whole before the detector takes it: the page, and its
  // margins where it has them and the unit allows converting them.
  VYRPIXRESOLUTION record;
  record.dwMode = kVyrPixResolutionDetect;
  record.dwWidth = image.GetWidth();
  record.dwHeight = image.GetHeight();
  record.dwXResolution = image.GetXResolution();
  record.dwYResolution = image.GetYResolution();
  const int32_t mud = m_pSetting->GetMUD();
  const MARGINRESULT* margins = image.GetMarginResult();
  if (margins != nullptr && mud != 0) {
    const auto x = static_cast<int32_t>(record.dwXResolution);
    const auto y = static_cast<int32_t>(record.dwYResolution);
    record.dwLeft = Inset(margins->LeftMargin, x, mud);
    record.dwRight = Inset(margins->RightMargin, x, mud);
    record.dwTop = Inset(margins->TopMargin, y, mud);
    record.dwBottom = Inset(margins->BottomMargin, y, mud);
  }
  CVyrDetectResolution detector;
  if (!detector.Init(&record)) {
    LogError("DetectResolution Init failed");
    return false;
  }
  if (mud == 0) {
    LogError("DetectResolution SetDetectTarget failed");
    return false;
  }
  if (!detector.Detect(image)) {
    LogError("DetectResolution error");
    return false;
  }
  CLogFile::Printf("CVyrFilter::DetectResolution Res = %d, main = %d, sub = %d", detector.GetResolution(),
                   detector.GetMain(), detector.GetSub());
  RESOLUTIONRESULT result;
  if (const RESOLUTIONRESULT* present = image.GetResolutionResult()) result = *present;
  result.ResultDPI = static_cast<int32_t>(detector.GetResolution());
  result.nMain = static_cast<int32_t>(detector.GetMain());
  result.nSub = static_cast<int32_t>(detector.GetSub());
  image.SetResolutionResult(&result);
  image.SetProcessFlag(ProcessList_DetectResolution, VYR_PROCESS_DONE);
  CLogFile::Printf("CVyrFilter::DetectResolution End");
  return true;
}
