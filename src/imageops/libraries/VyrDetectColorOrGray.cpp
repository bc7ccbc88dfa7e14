/*
 * Drives the library's IsColorImage, whose mode field selects between making a handle, adding a
 * band, deciding and releasing. Init obtains the handle, the band or page calls pass images along
 * with the same record, and the result getter reads the decision from that record. Thresholds live
 * in the record too, so they survive a new Init.
 */
#include "imageops/libraries/VyrDetectColorOrGray.h"

#include "foundation/log/LogFile.h"

// A derived destructor runs before its base's, so the library function can still be called here.
CVyrDetectColorOrGray::~CVyrDetectColorOrGray() { ReleaseHandle(); }

bool CVyrDetectColorOrGray::raw_GetProcAddress() {
  m_lpfnIsColorImage = Bind<PFN_IsColorImage>("IsColorImage");
  return m_lpfnIsColorImage != nullptr;
}

void CVyrDetectColorOrGray::ReleaseHandle() {
  // Without a handle there is nothing to do, which lets Init and the destructor both call this
  // unconditionally.
  if (m_Record.ullHandle == 0 || !CanCall(m_lpfnIsColorImage)) return;
  m_Record.dwMode = kVyrPixColorOrGrayRelease;
  if (const uint32_t code = m_lpfnIsColorImage(nullptr, &m_Record); code != VYRPIX_OK) {
    LogError("CVyrDetectColorOrGray, IsColorImage could not release its handle (0x%x)", code);
  }
  // Cleared even when the library reports an error, so the same handle is never offered for
  // release twice.
  m_Record.ullHandle = 0;
}

bool CVyrDetectColorOrGray::Init(uint32_t width, uint32_t length, uint32_t xResolution, uint32_t yResolution) {
  // The handle belongs to the library this object holds: it goes first.
  ReleaseHandle();
  if (!CVyrIpBase::Init()) return false;
  m_Record.dwWidth = width;
  m_Record.dwLength = length;
  m_Record.dwXResolution = xResolution;
  m_Record.dwYResolution = yResolution;
  m_Record.dwMode = kVyrPixColorOrGrayInit;
  // The record goes in with no handle, and the call below has the library make one; no image is
  // needed for that.
  m_Record.ullHandle = 0;
  if (const uint32_t code = m_lpfnIsColorImage(nullptr, &m_Record); code != VYRPIX_OK) {
    LogError("CVyrDetectColorOrGray::Init, IsColorImage failed (0x%x)", code);
    return false;
  }
  m_Record.dwStarted = 1;
  m_Record.dwReserved340 = 0;
  return true;
}

void CVyrDetectColorOrGray::SetThreshold(uint32_t sensitivity, uint32_t intensity) {
  m_Record.dwThresholdKind = kVyrPixThresholdExplicit;
  m_Record.dwSensitivity = sensitivity;
  m_Record.dwIntensity = intensity;
}

bool CVyrDetectColorOrGray::SetThresholdTable(CVyrDetectColorOrGrayThresholdBuilder& builder) {
  const bool built = builder.BuildThresholdTable(m_Record.byThreshold, sizeof m_Record.byThreshold);
  // Selected only when the table was built; otherwise the previous threshold kind stays in use.
  if (built) m_Record.dwThresholdKind = kVyrPixThresholdTable;
  return built;
}

bool CVyrDetectColorOrGray::Call(CVyrImageRaster& image, uint32_t mode) {
  VYRPIXIMAGEINFO copy;
  if (!CanCall(m_lpfnIsColorImage) || !PrepareImage(image, copy, "CVyrDetectColorOrGray")) return false;
  // The mode is all that distinguishes a band, a last band and a whole page here; everything else
  // in the record carries over from call to call.
  m_Record.dwMode = mode;
  if (const uint32_t code = m_lpfnIsColorImage(&copy, &m_Record); code != VYRPIX_OK) {
    LogError("CVyrDetectColorOrGray, IsColorImage(mode %u) failed (0x%x)", mode, code);
    return false;
  }
  return true;
}

void CVyrDetectColorOrGray::GetDetectColorOrGrayResult(uint32_t* color, uint32_t* lines) const {
  if (color != nullptr) *color = m_Record.dwResult;
  if (lines != nullptr) *lines = m_Record.dwColorLines;
  CLogFile::Printf("CVyrDetectColorOrGray::GetDetectColorOrGrayResult(%d, %d)", m_Record.dwResult,
                   m_Record.dwColorLines);
}
