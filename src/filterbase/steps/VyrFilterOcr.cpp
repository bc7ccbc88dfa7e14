// The OCR step: the host's OCR area block of the page's window (its
// rectangle in MUD) becomes the detector's parameters in pixels, the
// detector reads the page, and the result joins the page's detection
// results. A field that cannot be read gives an empty result: the page is
// never lost for it.
#include <cstring>

#include "filterbase/VyrFilter.h"
#include "filterbase/VyrFilterSettingsFields.h"
#include "foundation/log/LogFile.h"
#include "settings/VyrSetting.h"

namespace ff = filterfields;

namespace {

// The host's OCR area block, when the window's record carries one.
bool HostOcrArea(const SCANFILTERSETTINGS* record, OCR_DETECTION_PARAM& area) {
  if (record == nullptr || record->cbSize <= 296 || !ff::Present(record, ff::kDetectOcrInfo, sizeof(void*))) {
    return false;
  }
  const OCR_DETECTION_PARAM* block = nullptr;
  std::memcpy(&block, reinterpret_cast<const uint8_t*>(record) + ff::kDetectOcrInfo.offset, sizeof(block));
  if (block == nullptr) return false;
  area = *block;
  return true;
}

int32_t MudToPixels(int32_t value, uint32_t resolution, uint32_t mud) {
  return static_cast<int32_t>(int64_t{value} * int64_t{resolution} / int64_t{mud});
}

}  // namespace

OCR_DETECTION_PARAM CVyrFilter::OcrDetectionParam(const CVyrImageRasterAndInformation& image, uint32_t mud) const {
  OCR_DETECTION_PARAM param;
  const ImageKeys keys = KeysOf(image);
  OCR_DETECTION_PARAM host;
  if (mud == 0 || !HostOcrArea(ff::RecordOf(*m_pSetting, CVyrSetting::DRIVER, keys.Side(), keys.Window()), host)) {
    return param;
  }
  param.dwOcrCharFilter = host.dwOcrCharFilter;
  param.dwMode = host.dwMode;
  param.rectOcr.left = MudToPixels(host.rectOcr.left, image.GetXResolution(), mud);
  param.rectOcr.right = MudToPixels(host.rectOcr.right, image.GetXResolution(), mud);
  param.rectOcr.top = MudToPixels(host.rectOcr.top, image.GetYResolution(), mud);
  param.rectOcr.bottom = MudToPixels(host.rectOcr.bottom, image.GetYResolution(), mud);
  param.bRemoveSpace = host.bRemoveSpace;
  param.bOriginRight = host.bOriginRight;
  param.bOriginBottom = host.bOriginBottom;
  return param;
}

bool CVyrFilter::OcrDetection(CVyrImageRasterAndInformation& image, uint32_t, uint32_t, uint32_t, uint32_t) {
  CLogFile::Printf("CVyrFilter::OcrDetection start");
  const int32_t state = GetFilterState_OcrDetection(image);
  if (state != FILTERSTATE_NOTYET) {
    CLogFile::Printf("CVyrFilter::OcrDetection exit (state=%s)", GetFilterStateName(state));
    return true;
  }
  const uint32_t mud = m_pSetting->GetMUD();
  if (mud == 0) {
    LogError("CVyrFilter::OcrDetection, mud==0");
    return false;
  }
  if (!m_pOcrDetection) {
    auto detector = std::make_unique<COcrDetection>();
    if (!detector->Init()) return false;
    m_pOcrDetection = std::move(detector);
  }
  m_pOcrDetection->SetDetectionParam(OcrDetectionParam(image, mud));
  OCRRESULT result;
  if (!m_pOcrDetection->Detect(image, result)) {
    LogError("CVyrFilter::OcrDetection, Detect failed");
    return false;
  }
  image.SetOcrResultCopy(&result);
  image.SetProcessFlag(ProcessList_OcrDetection, VYR_PROCESS_DONE);
  CLogFile::Printf("CVyrFilter::OcrDetection end");
  return true;
}
