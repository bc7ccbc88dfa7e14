// Construction, element lookup, filter and feed settings of the model.
#include "settings/VyrSetting.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/log/LogFile.h"

namespace {

constexpr uint32_t kSendDataTypes[CVyrSetting::kSendFamilyCount] = {16, 8, 4, 2, 28, 29, 60};

SCANFEEDSETTINGS ClearedFeedSettings() {
  SCANFEEDSETTINGS record{};
  record.cbSize = kFeedSettingsSize;
  return record;
}

}  // namespace

uint32_t CVyrSetting::GetSendFamilyDataType(uint32_t family) {
  return family < kSendFamilyCount ? kSendDataTypes[family] : 0;
}

bool CVyrSetting::FindSendFamily(uint32_t dataType, uint32_t& family) {
  for (uint32_t i = 0; i < kSendFamilyCount; ++i) {
    if (kSendDataTypes[i] == dataType) {
      family = i;
      return true;
    }
  }
  return false;
}

CVyrSetting::CVyrSetting()
    : m_WindowCount{}, m_HostWindowCount{}, m_nCurrentSide(0), m_bMultiStream(0), m_BuiltWindowCount{} {
  for (SCANFEEDSETTINGS& record : m_ScanFeedSettings) record = ClearedFeedSettings();
  InitializeSettingClasses();
  OpenGeneralKey();
}

CVyrSetting::~CVyrSetting() {
  ReleaseSettingClasses();
  std::memset(m_WindowCount, 0, sizeof(m_WindowCount));
  m_ReadXResolutionTable.clear();
  m_ReadYResolutionTable.clear();
  m_ReadOutputResolutionTable.clear();
  m_GeneralKey.Close();
}

std::string CVyrSetting::GetGeneralKeyPath() {
  char title[vyr::platform::kMaxPath + 1] = {};
  GetModuleTitle(title);
  char path[2 * vyr::platform::kMaxPath] = {};
  std::snprintf(path, sizeof(path), "Software\\Quorvel\\VyrVScan\\%s\\General", title);
  return path;
}

void CVyrSetting::OpenGeneralKey() {
  const std::string path = GetGeneralKeyPath();
  CRegistryKey key;
  if (key.CreateCurrentUser(path.c_str()) != vyr::platform::kErrorSuccess) {
    LogError("CVyrSetting::CVyrSetting, failed to open the registry key (%s)", path.c_str());
    return;
  }
  m_GeneralKey.Close();
  m_GeneralKey.Attach(key.Detach());
}

// ---------------------------------------------------------------- lookup

uint32_t CVyrSetting::GetWindowCount(uint32_t source, uint32_t side) const {
  return IsValidSource(source) && IsValidSide(side) ? m_WindowCount[source][side] : 0;
}

uint32_t CVyrSetting::GetHostWindowCount(uint32_t side) const {
  return IsValidSide(side) ? m_HostWindowCount[side] : 0;
}

bool CVyrSetting::IsValidWindow(uint32_t source, uint32_t side, uint32_t window) const {
  return WindowDataAt(source, side, window) != nullptr;
}

#define VYR_SETTING_LOOKUP(Type, Name, Member)                                           \
  Type* CVyrSetting::Name(uint32_t source, uint32_t side, uint32_t window) {             \
    if (!IsValidSource(source) || !IsValidSide(side)) return nullptr;                    \
    return Member[FamilyIndex(source, side)].At(window);                                 \
  }                                                                                      \
  const Type* CVyrSetting::Name(uint32_t source, uint32_t side, uint32_t window) const { \
    if (!IsValidSource(source) || !IsValidSide(side)) return nullptr;                    \
    return Member[FamilyIndex(source, side)].At(window);                                 \
  }

VYR_SETTING_LOOKUP(CVyrWindowData, WindowDataAt, m_WindowData)
VYR_SETTING_LOOKUP(CVyrDefineScanModeData, ReadControlAt, m_ReadControlData)
VYR_SETTING_LOOKUP(CVyrDefineScanModeData, FilterControlAt, m_FilterControlData)
VYR_SETTING_LOOKUP(CVyrDefineScanModeData, OptionControlAt, m_OptionControlData)
VYR_SETTING_LOOKUP(CVyrFilterSettingsElement, FilterSettingsAt, m_ScanFilterSettings)
#undef VYR_SETTING_LOOKUP

CVyrWindowArray<CVyrSendData>* CVyrSetting::SendFamily(uint32_t family) {
  switch (family) {
    case kSendRedGamma:
      return m_RedGamma;
    case kSendGreenGamma:
      return m_GreenGamma;
    case kSendBlueGamma:
      return m_BlueGamma;
    case kSendGrayGamma:
      return m_GrayGamma;
    case kSendFullColorGamma:
      return m_FullColorGamma;
    case kSendCustomDrop:
      return m_CustomDrop;
    case kSendCustomEmphasis:
      return m_CustomEmphasis;
    default:
      return nullptr;
  }
}

const CVyrWindowArray<CVyrSendData>* CVyrSetting::SendFamily(uint32_t family) const {
  return const_cast<CVyrSetting*>(this)->SendFamily(family);
}

CVyrSendData* CVyrSetting::SendDataAt(uint32_t family, uint32_t source, uint32_t side, uint32_t window) {
  CVyrWindowArray<CVyrSendData>* arrays = SendFamily(family);
  if (arrays == nullptr || !IsValidSource(source) || !IsValidSide(side)) return nullptr;
  return arrays[FamilyIndex(source, side)].At(window);
}

const CVyrSendData* CVyrSetting::SendDataAt(uint32_t family, uint32_t source, uint32_t side, uint32_t window) const {
  return const_cast<CVyrSetting*>(this)->SendDataAt(family, source, side, window);
}

bool CVyrSetting::StoreSendTable(uint32_t family, uint32_t source, uint32_t side, uint32_t window, const uint8_t* data,
                                 uint32_t size) {
  CVyrSendData* element = SendDataAt(family, source, side, window);
  if (element == nullptr) {
    LogError("CVyrSetting::StoreSendTable, no table (family=%u, source=%u, side=%u, window=%u)", family, source, side,
             window);
    return false;
  }
  if (data == nullptr || size < CVyrSendData::kTableSize) {
    LogError("CVyrSetting::StoreSendTable, table too short (size=%u)", size);
    return false;
  }
  return element->Copy(data, size);
}

// ---------------------------------------------------------------- filter settings

bool CVyrSetting::StoreScanFilterSettings(uint32_t source, uint32_t side, uint32_t window,
                                          const SCANFILTERSETTINGS* host) {
  CVyrFilterSettingsElement* element = FilterSettingsAt(source, side, window);
  if (element == nullptr) return false;
  element->Assign(host);
  return true;
}

bool CVyrSetting::CopyScanFilterSettingsBetween(uint32_t toSource, uint32_t toSide, uint32_t toWindow,
                                                uint32_t fromSource, uint32_t fromSide, uint32_t fromWindow) {
  CVyrFilterSettingsElement* to = FilterSettingsAt(toSource, toSide, toWindow);
  const CVyrFilterSettingsElement* from = FilterSettingsAt(fromSource, fromSide, fromWindow);
  if (to == nullptr || from == nullptr) return false;
  *to = *from;
  return true;
}

bool CVyrSetting::IsFolio() const {
  const CVyrFilterSettingsElement* element = FilterSettingsAt(DRIVER, GetFirstPresentSide(DRIVER), 0);
  return element != nullptr && element->IsFolio();
}

bool CVyrSetting::IsPrescan(uint32_t source, uint32_t side) const {
  const CVyrFilterSettingsElement* element = FilterSettingsAt(source, side, 0);
  return element != nullptr && element->IsPrescan();
}

bool CVyrSetting::IsBinaryPixelFlavor1(uint32_t side, uint32_t window) const {
  const CVyrFilterSettingsElement* element = FilterSettingsAt(DRIVER, side, window);
  return element != nullptr && element->IsBinaryPixelFlavor1();
}

#define VYR_FILTER_GETTER(Result, Name, Fallback)                                      \
  Result CVyrSetting::Name(uint32_t source, uint32_t side, uint32_t window) const {    \
    const CVyrFilterSettingsElement* element = FilterSettingsAt(source, side, window); \
    return element != nullptr ? element->Name() : Fallback;                            \
  }

VYR_FILTER_GETTER(uint32_t, GetDeskew, 0)
VYR_FILTER_GETTER(uint32_t, GetNotchIsolateComplement, 0)
VYR_FILTER_GETTER(uint32_t, GetAutoColorBinarizeMode, 0)
VYR_FILTER_GETTER(bool, IsCustomColorDropout, false)
VYR_FILTER_GETTER(bool, IsCustomColorEmphasis, false)
VYR_FILTER_GETTER(uint32_t, GetCustomDropoutColorCount, 0)
VYR_FILTER_GETTER(uint32_t, GetCustomEmphasisColorCount, 0)
VYR_FILTER_GETTER(uint32_t, GetCustomDropoutColorRange, 0)
VYR_FILTER_GETTER(uint32_t, GetCustomEmphasisColorRange, 0)
VYR_FILTER_GETTER(uint32_t, GetFirstCustomDropoutColor, 0)
VYR_FILTER_GETTER(uint32_t, GetFirstCustomEmphasisColor, 0)
VYR_FILTER_GETTER(uint32_t, GetScannerTransferType, 0)
VYR_FILTER_GETTER(uint32_t, GetPictureMode, 0)
VYR_FILTER_GETTER(uint32_t, GetCoverOpenScan, 0)
VYR_FILTER_GETTER(uint32_t, GetFolioSettingCount, 0)
VYR_FILTER_GETTER(const FOLIOSETTING*, GetFolioSetting, nullptr)
VYR_FILTER_GETTER(const DETECTIONBYSPECIFIEDIMAGE*, GetDetectionBySpecifiedImage, nullptr)
#undef VYR_FILTER_GETTER

bool CVyrSetting::SetDeskew(uint32_t source, uint32_t side, uint32_t window, uint32_t value) {
  CVyrFilterSettingsElement* element = FilterSettingsAt(source, side, window);
  if (element == nullptr) return false;
  element->SetDeskew(value);
  return true;
}

bool CVyrSetting::SetNotchIsolateComplement(uint32_t source, uint32_t side, uint32_t window, uint32_t value) {
  CVyrFilterSettingsElement* element = FilterSettingsAt(source, side, window);
  if (element == nullptr) return false;
  element->SetNotchIsolateComplement(value);
  return true;
}

// ---------------------------------------------------------------- feed settings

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
