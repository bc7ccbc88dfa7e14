// The results behind the exports: the page information and the scanning
// result of the output stage, the parameters a scan decided for a window,
// and the next page. All run under the command lock, so the output stage is
// not replaced while they read it.
//
// A host record is read and written only as far as its own cbSize reaches
// and, for the fixed records, no further than the record's own layout.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "foundation/diagnostics/LogDump.h"
#include "foundation/log/LogFile.h"
#include "scanner/VyrResultCodes.h"
#include "scanner/VyrVSLumo.h"

namespace {

uint64_t HostSize(const void* record) {
  uint64_t size = 0;
  std::memcpy(&size, record, sizeof(size));
  return size;
}

}  // namespace

int32_t CVyrVSLumo::GetPageInformation(DETECTEDINFORMATION* information) {
  CLogFile::Printf("CVyrVSLumo::GetPageInformation called");
  CVyrCommandLockGuard lock(m_CommandLock);
  if (information == nullptr) return kVyrErrorNullRecord;
  const DETECTEDINFORMATION* page = m_DriverProcess.IsNull() ? nullptr : m_DriverProcess->GetPageResults();
  if (page == nullptr) return kVyrErrorFailed;
  const uint64_t size = HostSize(information);
  if (size < DETECTEDINFORMATION::kMinSize) {
    LogError("CVyrVSLumo::GetPageInformation, cbSize(%llu) is below %llu", static_cast<unsigned long long>(size),
             static_cast<unsigned long long>(DETECTEDINFORMATION::kMinSize));
    return kVyrErrorFailed;
  }
  if (!VyrHostPageInformation::Fill(information, page)) {
    LogError("CVyrVSLumo::GetPageInformation, a result record cannot be copied");
    return kVyrErrorException;
  }
  // What the host received, from the page's own block: a slot of the host's
  // that the page had nothing for may hold anything.
  DumpDetectedInformation(page);
  CLogFile::Printf("CVyrVSLumo::GetPageInformation end");
  return kVyrSuccess;
}

int32_t CVyrVSLumo::ReleasePageInformation(DETECTEDINFORMATION* information) {
  CLogFile::Printf("CVyrVSLumo::ReleasePageInformation called");
  CVyrCommandLockGuard lock(m_CommandLock);
  if (information == nullptr) return kVyrErrorNullRecord;
  if (m_DriverProcess.IsNull()) return kVyrErrorFailed;
  if (!VyrHostPageInformation::Release(information)) return kVyrErrorFailed;
  CLogFile::Printf("CVyrVSLumo::ReleasePageInformation end");
  return kVyrSuccess;
}

int32_t CVyrVSLumo::GetScanningResult(SCANNINGRESULT* result) {
  CLogFile::Printf("CVyrVSLumo::GetScanningResult called");
  CVyrCommandLockGuard lock(m_CommandLock);
  if (result == nullptr) return kVyrErrorNullRecord;
  if (m_DriverProcess.IsNull()) return kVyrErrorFailed;
  const SCANNINGRESULT& stored = m_DriverProcess->GetScanningResult();
  const uint64_t size = HostSize(result);
  const size_t copied = static_cast<size_t>(std::min<uint64_t>({size, stored.cbSize, sizeof(SCANNINGRESULT)}));
  constexpr size_t kSizeField = sizeof(result->cbSize);
  if (copied > kSizeField) {
    std::memcpy(reinterpret_cast<uint8_t*>(result) + kSizeField, reinterpret_cast<const uint8_t*>(&stored) + kSizeField,
                copied - kSizeField);
  }
  CLogFile::Printf("CVyrVSLumo::GetScanningResult end");
  return kVyrSuccess;
}

int32_t CVyrVSLumo::ReleaseScanningResult(SCANNINGRESULT* result) {
  CLogFile::Printf("CVyrVSLumo::ReleaseScanningResult called");
  CVyrCommandLockGuard lock(m_CommandLock);
  if (result == nullptr) return kVyrErrorNullRecord;
  if (m_DriverProcess.IsNull()) return kVyrErrorFailed;
  const size_t end = static_cast<size_t>(std::min<uint64_t>(HostSize(result), sizeof(SCANNINGRESULT)));
  constexpr size_t kSizeField = sizeof(result->cbSize);
  if (end > kSizeField) std::memset(reinterpret_cast<uint8_t*>(result) + kSizeField, 0, end - kSizeField);
  CLogFile::Printf("CVyrVSLumo::ReleaseScanningResult end");
  return kVyrSuccess;
}

int32_t CVyrVSLumo::GetParametersDecidedInScan(vyrapi::PARAMETERSDECIDEDINSCAN* parameters, int32_t side,
                                               uint32_t windowId) {
  CLogFile::Printf("CVyrVSLumo::GetParametersDecidedInScan called");
  CVyrCommandLockGuard lock(m_CommandLock);
  if (parameters == nullptr) {
    LogError("CVyrDriverProcess::GetParametersDecidedInScan, lpParametersDecidedInScan == NULL");
    return kVyrErrorFailed;
  }
  auto invalid = [windowId] {
    LogError("CVyrDriverProcess::GetParametersDecidedInScan, invalid windowID(=%d)", static_cast<int>(windowId));
    return kVyrErrorFailed;
  };
  // The side first: every count below is read for it.
  if (side != FRONT && side != BACK) return invalid();
  const uint32_t s = static_cast<uint32_t>(side);
  const uint32_t driverCount = GetWindowCount(CVyrSetting::DRIVER, s);
  uint32_t count = driverCount;
  uint64_t index = uint64_t{windowId} - 1;
  // The side's window list starts with its detection windows; the host's
  // window ids count the host's own windows only.
  if (const uint32_t detection = GetDetectionWindowCount(s); detection > 0) {
    count = GetHostWindowCount(s);
    index += detection;
  }
  if (windowId == 0 || windowId > count || index >= driverCount) return invalid();

  const uint32_t window = static_cast<uint32_t>(index);
  const int32_t brightness = static_cast<int32_t>(GetDriverWindowValue(s, window, CVyrWindowData::Brightness));
  const int32_t contrast = static_cast<int32_t>(GetDriverWindowValue(s, window, CVyrWindowData::Contrast));
  const uint64_t size = HostSize(parameters);
  uint8_t* host = reinterpret_cast<uint8_t*>(parameters);
  constexpr size_t kBrightness = offsetof(vyrapi::PARAMETERSDECIDEDINSCAN, nBrightness);
  constexpr size_t kContrast = offsetof(vyrapi::PARAMETERSDECIDEDINSCAN, nContrast);
  if (size >= kBrightness + sizeof(brightness)) std::memcpy(host + kBrightness, &brightness, sizeof(brightness));
  if (size >= kContrast + sizeof(contrast)) std::memcpy(host + kContrast, &contrast, sizeof(contrast));
  CLogFile::Printf("CVyrVSLumo::GetParametersDecidedInScan end");
  return kVyrSuccess;
}

int32_t CVyrVSLumo::GetImageData(IVSImageData** imageData) {
  CLogFile::Printf("CVyrVSLumo::GetImageData called");
  CVyrCommandLockGuard lock(m_CommandLock);
  if (imageData == nullptr) return kVyrErrorNullRecord;
  if (m_DriverProcess.IsNull()) return kVyrErrorFailed;
  // The host's thread may wait in the stage for the next page, holding the
  // lock: commands from the host's other threads wait meanwhile.
  const int32_t code = m_DriverProcess->GetImageData(imageData);
  if (code != kVyrSuccess) return code;
  CLogFile::Printf("CVyrVSLumo::GetImageData end");
  return kVyrSuccess;
}
