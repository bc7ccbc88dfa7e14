/*
 * Calls one library entry twice with the same record: first to take the lamp light off the pixels,
 * then in release mode to give back what the first call left there. The image must already carry
 * its lamp-off result.
 */
#include "imageops/libraries/CoverOpenScan.h"

#include <cstring>

#include "foundation/log/LogFile.h"

bool CCoverOpenScan::raw_GetProcAddress() {
  m_lpfunc = Bind<PFN_DetectSlantAndSizeEx>("DetectSlantAndSizeEx");
  if (m_lpfunc == nullptr) LogError("GetProcAddress Error in CCoverOpenScan::raw_GetProcAddress()");
  return m_lpfunc != nullptr;
}

int32_t CCoverOpenScan::execute(CVyrImageRasterAndInformation& image) {
  CLogFile::Printf("CCoverOpenScan::execute start");
  const tagLAMPOFFIMAGERESULT* lampOff = image.GetLampOffImageResult();
  VYRPIXIMAGEINFO copy;
  if (!CanCall(m_lpfunc) || lampOff == nullptr || !PrepareImage(image, copy, "CCoverOpenScan::execute")) {
    LogError("CCoverOpenScan::execute, m_lpfunc remove lamp error %d", static_cast<int32_t>(VYRPIX_E_NULL));
    return static_cast<int32_t>(VYRPIX_E_NULL);
  }
  static_assert(sizeof(VYRPIXIMAGEINFO) == sizeof(tagLAMPOFFIMAGERESULT));
  VYRPIXIMAGEINFO lampRecord;
  // The lamp-off result is copied byte for byte into the library's record type. The assertion
  // above checks only equal size, so the two field layouts must be kept in step by hand.
  std::memcpy(static_cast<void*>(&lampRecord), lampOff, sizeof lampRecord);
  VYRPIXCOVEROPEN record;
  record.dwMode = kVyrPixSlantPage;
  record.dwLampOffWidth = static_cast<uint32_t>(lampOff->lWidth);
  record.dwLampOffHeight = static_cast<uint32_t>(lampOff->lHeight);
  record.dwLampOffXResolution = static_cast<uint32_t>(lampOff->lXResolution);
  record.lpLampOff = &lampRecord;
  const uint32_t removed = m_lpfunc(&copy, &record);
  if (removed != 0) {
    LogError("CCoverOpenScan::execute, m_lpfunc remove lamp error %d", removed);
    return static_cast<int32_t>(removed);
  }
  // The record is reused, not rebuilt, because it carries the handle to release. The data pointer
  // is cleared so this call gets no pixels.
  record.dwMode = kVyrPixSlantRelease;
  copy.lpData = nullptr;
  const uint32_t released = m_lpfunc(&copy, &record);
  // The pixels are already corrected by now, so a failed release does not change the result.
  if (released != 0) LogError("CCoverOpenScan::execute, Delete handle error %d", released);
  CLogFile::Printf("CCoverOpenScan::execute end");
  return 0;
}
