// The host's feed settings. The host's feed-settings call writes the first
// record without the command lock while the pipeline threads read it, so
// the records have a lock of their own and readers take a copy.
#include <algorithm>
#include <cstring>

#include "settings/VyrSetting.h"

namespace {

SCANFEEDSETTINGS ClearedFeedSettings() {
  SCANFEEDSETTINGS record{};
  record.cbSize = kFeedSettingsSize;
  return record;
}

}  // namespace

bool CVyrSetting::StoreScanFeedSettings(const SCANFEEDSETTINGS* host, uint32_t index) {
  if (index >= kFeedSettingsRecordCount) return false;
  // Build the new record outside the lock, so readers wait only for the copy.
  SCANFEEDSETTINGS record = ClearedFeedSettings();
  if (host != nullptr) {
    const uint64_t size = std::min<uint64_t>(host->cbSize, kFeedSettingsSize);
    if (size > sizeof(record.cbSize)) {
      std::memcpy(reinterpret_cast<uint8_t*>(&record) + sizeof(record.cbSize),
                  reinterpret_cast<const uint8_t*>(host) + sizeof(record.cbSize),
                  static_cast<size_t>(size - sizeof(record.cbSize)));
    }
    record.cbSize = kFeedSettingsSize;
  }
  std::lock_guard<std::mutex> lock(m_FeedSettingsLock);
  m_ScanFeedSettings[index] = record;
  return true;
}

SCANFEEDSETTINGS CVyrSetting::GetScanFeedSettings(uint32_t index) const {
  if (index >= kFeedSettingsRecordCount) return ClearedFeedSettings();
  std::lock_guard<std::mutex> lock(m_FeedSettingsLock);
  return m_ScanFeedSettings[index];
}

uint32_t CVyrSetting::GetManualFeed() const { return ::GetManualFeed(GetScanFeedSettings()); }

uint32_t CVyrSetting::GetContinueScan() const { return ::GetContinueScan(GetScanFeedSettings()); }

uint32_t CVyrSetting::GetAutoNewFile() const { return ::GetAutoNewFile(GetScanFeedSettings()); }

bool CVyrSetting::IsUseSpecifiedXResolution() const {
  const SCANFEEDSETTINGS record = GetScanFeedSettings();
  return record.cbSize >= 64 && (record.dwFlags & kFeedFlagUseSpecifiedXResolution) != 0;
}

bool CVyrSetting::IsUseSpecifiedYResolution() const {
  const SCANFEEDSETTINGS record = GetScanFeedSettings();
  return record.cbSize >= 64 && (record.dwFlags & kFeedFlagUseSpecifiedYResolution) != 0;
}

uint32_t CVyrSetting::GetSpecifiedXResolution() const {
  const SCANFEEDSETTINGS record = GetScanFeedSettings();
  return record.cbSize >= 64 ? record.nSpecifiedXResolution : 0;
}

uint32_t CVyrSetting::GetSpecifiedYResolution() const {
  const SCANFEEDSETTINGS record = GetScanFeedSettings();
  return record.cbSize >= 64 ? record.nSpecifiedYResolution : 0;
}

uint32_t CVyrSetting::GetScanType() const { return ::GetScanType(GetScanFeedSettings()); }

uint32_t CVyrSetting::GetCarrierSheet() const {
  const SCANFEEDSETTINGS record = GetScanFeedSettings();
  return record.cbSize >= 84 ? record.nCarrierSheet : 0;
}
