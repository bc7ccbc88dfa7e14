// The host settings behind the exports: filter and feed settings, window
// counts, the window the next settings go to, and the fed-sheet count.
//
// A filter record from the host is checked and deep-copied into a new
// element first; only a complete copy takes the stored element's place (the
// two records are swapped), so a refused record or a failed allocation
// leaves the stored settings as they were.
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "foundation/log/LogFile.h"
#include "scanner/VyrHostFilterSettings.h"
#include "scanner/VyrResultCodes.h"
#include "scanner/VyrSettingsTrace.h"
#include "scanner/VyrVSLumo.h"

namespace {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free,
              "the fed-sheet count is one lock-free 32-bit word");

const char* SideName(uint32_t side) { return side == CVyrSetting::FRONT ? "Front" : "Back"; }

// The size steps of the feed record; a reader of the stored copy trusts its
// 88 bytes, so a host record is taken up to the last step it completes.
constexpr uint64_t kFeedSizeSteps[] = {88, 84, 80, 72, 68, 64};
// A host feed record larger than this is no feed record.
constexpr uint64_t kMaxFeedRecordSize = 4096;

uint64_t CompletedFeedStep(uint64_t size) {
  for (uint64_t step : kFeedSizeSteps) {
    if (size >= step) return step;
  }
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- refused during a batch

bool CVyrVSLumo::IsRefusedDuringBatch(const char* operation) const {
  // The error a host receives at the end of a batch (the feeder's end, a
  // scanner error) comes right before its batch-done: no page is processed
  // after it, and a host that sets up its next scan then is not refused.
  if (!IsBatchDelivering() || m_DriverProcess->IsErrorSeen()) return false;
  LogError("%s, refused: a batch is running, and its pages keep the settings it started with", operation);
  return true;
}

int32_t CVyrVSLumo::RefuseCommandDuringBatch() {
  m_RequestSense[DRIVER].SetErrorCommandSequence();
  return kVyrErrorCheckCondition;
}

// ---------------------------------------------------------------- filter settings

int32_t CVyrVSLumo::SetScanFilterSettings(const SCANFILTERSETTINGS* settings, uint32_t, uint32_t) {
  CLogFile::Printf("CVyrVSLumo::SetScanFilterSettings called");
  CVyrCommandLockGuard lock(m_CommandLock);
  if (IsRefusedDuringBatch("CVyrVSLumo::SetScanFilterSettings")) return kVyrErrorFailed;
  const uint32_t side = static_cast<uint32_t>(m_nSideOfFollowingSettings);
  const uint32_t index = m_nWindowIndexOfFollowingSettings;
  CVyrFilterSettingsElement* target = FilterSettingsAt(CVyrSetting::DRIVER, side, index);
  if (index >= GetWindowCount(CVyrSetting::DRIVER, side) || target == nullptr) {
    LogError("CVyrVSLumo::SetScanFilterSettings, window %u of the %s side is beyond its %u windows; nothing stored",
             index + 1, SideName(side), GetWindowCount(CVyrSetting::DRIVER, side));
  } else if (settings == nullptr) {
    target->Clear();
    CLogFile::Printf("CVyrVSLumo::SetScanFilterSettings lpSettings is null");
  } else {
    SCANFILTERSETTINGS checked;
    if (!CheckHostFilterSettings(settings, checked)) return kVyrErrorFailed;
    try {
      CVyrFilterSettingsElement fresh(&checked);
      std::swap(*target->Record(), *fresh.Record());
    } catch (const std::bad_alloc&) {
      LogError("CVyrVSLumo::SetScanFilterSettings, the copy of the settings cannot be allocated");
      return kVyrErrorException;
    }
    if (IsSettingsTraceEnabled()) TraceScanFilterSettings(checked, *target->Record(), SideName(side), index);
  }
  CLogFile::Printf("CVyrVSLumo::SetScanFilterSettings end");
  return kVyrSuccess;
}

int32_t CVyrVSLumo::GetScanFilterSettings(SCANFILTERSETTINGS* settings, int32_t front, uint32_t windowIndex) {
  CLogFile::Printf("CVyrVSLumo::GetScanFilterSettings called");
  CVyrCommandLockGuard lock(m_CommandLock);
  if (settings == nullptr) return kVyrErrorNullRecord;
  const uint32_t side = front != 0 ? FRONT : BACK;
  const CVyrFilterSettingsElement* source = FilterSettingsAt(CVyrSetting::DRIVER, side, windowIndex);
  if (windowIndex >= GetWindowCount(CVyrSetting::DRIVER, side) || source == nullptr) {
    LogError("CVyrVSLumo::GetScanFilterSettings, window index %u is beyond the %u windows of the %s side", windowIndex,
             GetWindowCount(CVyrSetting::DRIVER, side), SideName(side));
    return kVyrErrorFailed;
  }
  try {
    FillHostFilterSettings(settings, *source->Record());
  } catch (const std::bad_alloc&) {
    LogError("CVyrVSLumo::GetScanFilterSettings, a copy cannot be allocated");
    return kVyrErrorException;
  }
  CLogFile::Printf("CVyrVSLumo::GetScanFilterSettings end");
  return kVyrSuccess;
}

int32_t CVyrVSLumo::ReleaseScanFilterSettings(SCANFILTERSETTINGS* settings) {
  CVyrCommandLockGuard lock(m_CommandLock);
  CLogFile::Printf("CVyrVSLumo::ReleaseScanFilterSettings called");
  // What GetScanFilterSettings allocated into the host's record goes back
  // here; otherwise a host could only hand it back by asking again.
  ReleaseHostFilterSettings(settings);
  return kVyrSuccess;
}

// ---------------------------------------------------------------- feed settings

int32_t CVyrVSLumo::SetScanFeedSettings(const SCANFEEDSETTINGS* settings) {
  CLogFile::Printf("CVyrVSLumo::SetScanFeedSettings called");
  if (settings != nullptr) {
    const uint64_t hostSize = settings->cbSize;
    const uint64_t taken = CompletedFeedStep(hostSize);
    SCANFEEDSETTINGS received{};
    std::memcpy(static_cast<void*>(&received), settings, static_cast<size_t>(std::max<uint64_t>(taken, 8)));
    received.cbSize = std::max<uint64_t>(taken, 8);
    StoreScanFeedSettings(&received);
    if (IsSettingsTraceEnabled()) TraceScanFeedSettings(received, hostSize);
  } else {
    StoreScanFeedSettings(nullptr);
  }
  CLogFile::Printf("CVyrVSLumo::SetScanFeedSettings end");
  return kVyrSuccess;
}

int32_t CVyrVSLumo::GetScanFeedSettings(SCANFEEDSETTINGS* settings) {
  CLogFile::Printf("CVyrVSLumo::GetScanFeedSettings called");
  if (settings == nullptr) return kVyrErrorNullRecord;
  const uint64_t hostSize = settings->cbSize;
  if (hostSize > kMaxFeedRecordSize) {
    LogError("CVyrVSLumo::GetScanFeedSettings, cbSize(%llu) is above %llu; nothing written",
             static_cast<unsigned long long>(hostSize), static_cast<unsigned long long>(kMaxFeedRecordSize));
    return kVyrErrorFailed;
  }
  const SCANFEEDSETTINGS stored = CVyrSetting::GetScanFeedSettings();
  uint8_t* host = reinterpret_cast<uint8_t*>(settings);
  const size_t size = static_cast<size_t>(hostSize);
  constexpr size_t kSizeField = sizeof(settings->cbSize);
  if (size > kSizeField) {
    std::memset(host + kSizeField, 0, size - kSizeField);
    const size_t copied = std::min(size, sizeof(stored));
    std::memcpy(host + kSizeField, reinterpret_cast<const uint8_t*>(&stored) + kSizeField, copied - kSizeField);
  }
  CLogFile::Printf("CVyrVSLumo::GetScanFeedSettings end");
  return kVyrSuccess;
}

int32_t CVyrVSLumo::ReleaseScanFeedSettings(SCANFEEDSETTINGS*) {
  CLogFile::Printf("CVyrVSLumo::ReleaseScanFeedSettings called");
  return kVyrSuccess;
}

// ---------------------------------------------------------------- window counts

bool CVyrVSLumo::SetWindowCount(uint32_t frontCount, uint32_t backCount) {
  CLogFile::Printf("CVyrVSLumo::SetWindowCount start (FrontCount=%d, BackCount=%d)", static_cast<int>(frontCount),
                   static_cast<int>(backCount));
  CVyrCommandLockGuard lock(m_CommandLock);
  if (IsRefusedDuringBatch("CVyrVSLumo::SetWindowCount")) return false;
  // A side whose count stays keeps all its windows (and the core leaves it
  // alone); a side whose count changes keeps only what the model always
  // keeps of it.
  const uint32_t frontKeep = frontCount == GetWindowCount(CVyrSetting::DRIVER, FRONT) ? frontCount : 0;
  const uint32_t backKeep = backCount == GetWindowCount(CVyrSetting::DRIVER, BACK) ? backCount : 0;
  if (!SetWindowCountCore(frontCount, backCount, frontKeep, backKeep)) return false;
  m_HostWindowCount[FRONT] = frontCount;
  m_HostWindowCount[BACK] = backCount;
  CLogFile::Printf("CVyrVSLumo::SetWindowCount end");
  return true;
}

bool CVyrVSLumo::CheckWindowCountRequest(uint32_t side, uint32_t count, uint32_t unchange) const {
  if (unchange > count) {
    LogError("CVyrVSLumo::SetWindowCountCoreSide, unchange(%d) is too large(required=%d)", static_cast<int>(unchange),
             static_cast<int>(count));
    return false;
  }
  if (count > kMaxWindowCount) {
    LogError("CVyrVSLumo::SetWindowCountCoreSide, count(%u) of the %s side is above %u", count, SideName(side),
             kMaxWindowCount);
    return false;
  }
  return true;
}

bool CVyrVSLumo::SetWindowCountCore(uint32_t frontCount, uint32_t backCount, uint32_t frontUnchange,
                                    uint32_t backUnchange) {
  CLogFile::Printf(
      "CVyrVSLumo::SetWindowCountCore start (FrontCount=%d, BackCount=%d, FrontUnchange=%d, BackUnchange=%d)",
      static_cast<int>(frontCount), static_cast<int>(backCount), static_cast<int>(frontUnchange),
      static_cast<int>(backUnchange));
  if (!CheckWindowCountRequest(FRONT, frontCount, frontUnchange) ||
      !CheckWindowCountRequest(BACK, backCount, backUnchange)) {
    return false;
  }
  if (!SetWindowCountCoreSide(FRONT, frontCount, frontUnchange)) return false;
  if (!SetWindowCountCoreSide(BACK, backCount, backUnchange)) return false;
  CLogFile::Printf("CVyrVSLumo::SetWindowCountCore end");
  return true;
}

bool CVyrVSLumo::SetWindowCountCoreSide(uint32_t side, uint32_t count, uint32_t unchange) {
  CLogFile::Printf("CVyrVSLumo::SetWindowCountCoreSide start (side=%s, count=%d, unchange=%d)", SideName(side),
                   static_cast<int>(count), static_cast<int>(unchange));
  if (!IsValidSide(side) || !CheckWindowCountRequest(side, count, unchange)) return false;
  const uint32_t current = GetWindowCount(CVyrSetting::DRIVER, side);
  if (unchange > current) {
    CLogFile::Printf("CVyrVSLumo::SetWindowCountCoreSide, unchange(%d) is too large(current=%d)",
                     static_cast<int>(unchange), static_cast<int>(current));
    unchange = current;
  }
  if (current == count && count == unchange) {
    CLogFile::Printf("CVyrVSLumo::SetWindowCountCoreSide exit since current, required and unchange count are same");
    return true;
  }
  // The counts change together with the arrays: on failure the model puts
  // them back, so no count ever indexes past an array.
  if (!SetWindowCountAndCreateSettingClasses(side, count, unchange)) {
    LogError("CVyrVSLumo::SetWindowCountCore, CreateSettingClasses(%s, %d, %d) is failed", SideName(side),
             static_cast<int>(count), static_cast<int>(unchange));
    return false;
  }
  CLogFile::Printf("CVyrVSLumo::SetWindowCountCoreSide end");
  return true;
}

// ---------------------------------------------------------------- the window of the following settings

bool CVyrVSLumo::SetSideAndWindowIDOfFollowingSettings(int32_t side, uint32_t windowId) {
  CLogFile::Printf("CVyrVSLumo::SetSideAndWindowIDOfFollowingSettings start (side=%d, windowID=%d)", side,
                   static_cast<int>(windowId));
  CVyrCommandLockGuard lock(m_CommandLock);
  if (IsRefusedDuringBatch("CVyrVSLumo::SetSideAndWindowIDOfFollowingSettings")) return false;
  if (side != FRONT && side != BACK) {
    LogError("CVyrVSLumo::SetSideAndWindowIDOfFollowingSettings, invalid input value: side");
    return false;
  }
  if (windowId == 0 || windowId > GetWindowCount(CVyrSetting::DRIVER, static_cast<uint32_t>(side))) {
    LogError("CVyrVSLumo::SetSideAndWindowIDOfFollowingSettings, invalid input value: windowID");
    return false;
  }
  m_nSideOfFollowingSettings = side;
  m_nWindowIndexOfFollowingSettings = windowId - 1;
  CLogFile::Printf("CVyrVSLumo::SetSideAndWindowIDOfFollowingSettings end");
  return true;
}

CVyrVSLumo::FollowingSettings CVyrVSLumo::GetFollowingSettings() const {
  return {m_nSideOfFollowingSettings, m_nWindowIndexOfFollowingSettings};
}

// ---------------------------------------------------------------- family defaults and the fed-sheet count

bool CVyrVSLumo::AllWindowFinished() { return true; }

bool CVyrVSLumo::NotifyMessage(uint32_t, uint32_t) { return true; }

bool CVyrVSLumo::SetFedSheetCount(uint32_t count) {
  CLogFile::Printf("CVyrVSLumo::SetFedSheetCount called(%d)", static_cast<int>(count));
  m_nScannedSheetCount.store(count);
  return true;
}

uint32_t CVyrVSLumo::GetFedSheetCount() {
  const uint32_t count = m_nScannedSheetCount.load();
  CLogFile::Printf("CVyrVSLumo::GetFedSheetCount called(%d)", static_cast<int>(count));
  return count;
}

bool CVyrVSLumo::SupportFedSheetCount() {
  CLogFile::Printf("CVyrVSLumo::SupportFedSheetCount called");
  return true;
}

void CVyrVSLumo::IncrementFedSheetCount() { m_nScannedSheetCount.fetch_add(1); }
