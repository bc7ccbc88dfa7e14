// Construction of the settings model, and the lookup of the per-window
// elements and SEND tables.
#include "settings/VyrSetting.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/log/LogFile.h"

namespace {

// Indexed by ESendFamily, so the order must follow that enum. The array bound rejects an extra
// entry at compile time, but a forgotten one would silently read as 0.
constexpr uint32_t kSendDataTypes[CVyrSetting::kSendFamilyCount] = {16, 8, 4, 2, 28, 29, 60};

}  // namespace

// The 0 for an unknown family cannot be mistaken for a data type, since the table has no 0 entry.
uint32_t CVyrSetting::GetSendFamilyDataType(uint32_t family) {
  return family < kSendFamilyCount ? kSendDataTypes[family] : 0;
}

// Leaves `family` untouched when no entry matches, so callers must test the result before using
// it.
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
  // The initializer list does not cover the feed records; storing a null host record is what
  // clears them.
  for (uint32_t index = 0; index < kFeedSettingsRecordCount; ++index) StoreScanFeedSettings(nullptr, index);
  InitializeSettingClasses();
  OpenGeneralKey();
}

CDummySetting::CDummySetting() {
  const uint8_t zeros[kInquiryExSize] = {};
  for (CVyrInquiryExData& block : m_InquiryEx) block.Copy(zeros, kInquiryExSize);
}

CVyrSetting::~CVyrSetting() {
  // Runs while m_WindowCount still holds its values; the counts are zeroed only afterwards.
  ReleaseSettingClasses();
  std::memset(m_WindowCount, 0, sizeof(m_WindowCount));
  m_ReadXResolutionTable.clear();
  m_ReadYResolutionTable.clear();
  m_ReadOutputResolutionTable.clear();
  m_GeneralKey.Close();
}

// ---------------------------------------------------------------- lookup

uint32_t CVyrSetting::GetWindowCount(uint32_t source, uint32_t side) const {
  // An index outside the arrays counts as no windows, so a loop bounded by this result simply does
  // not run.
  return IsValidSource(source) && IsValidSide(side) ? m_WindowCount[source][side] : 0;
}

uint32_t CVyrSetting::GetHostWindowCount(uint32_t side) const {
  return IsValidSide(side) ? m_HostWindowCount[side] : 0;
}

bool CVyrSetting::IsValidWindow(uint32_t source, uint32_t side, uint32_t window) const {
  // Judged by the window-data arrays alone; the other per-window families are not consulted.
  return WindowDataAt(source, side, window) != nullptr;
}

// Generates the mutable and const overloads of one accessor. Source and side are checked
// separately before FamilyIndex, because a bad side can still yield an index inside the array:
// source 0 with side 2 gives 0 x 2 + 2 = 2, which is SCANNER front. The window number is left to
// At().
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
  // Each case returns the first of kFamilyCount arrays, so the caller must validate source and
  // side before indexing the result.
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
  // Casting const away is sound here because the mutable overload only picks a member and writes
  // nothing; the return type makes the result const again.
  return const_cast<CVyrSetting*>(this)->SendFamily(family);
}

CVyrSendData* CVyrSetting::SendDataAt(uint32_t family, uint32_t source, uint32_t side, uint32_t window) {
  CVyrWindowArray<CVyrSendData>* arrays = SendFamily(family);
  // An unknown family ends here as null, before the pointer is indexed.
  if (arrays == nullptr || !IsValidSource(source) || !IsValidSide(side)) return nullptr;
  return arrays[FamilyIndex(source, side)].At(window);
}

const CVyrSendData* CVyrSetting::SendDataAt(uint32_t family, uint32_t source, uint32_t side, uint32_t window) const {
  return const_cast<CVyrSetting*>(this)->SendDataAt(family, source, side, window);
}

bool CVyrSetting::StoreSendTable(uint32_t family, uint32_t source, uint32_t side, uint32_t window, const uint8_t* data,
                                 uint32_t size) {
  // The element is looked up before the table is examined, so with both a bad index and a short
  // table only the index is logged.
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
  // Passes on the whole `size`, which may exceed kTableSize, and returns the result of Copy
  // without logging a failure.
  return element->Copy(data, size);
}
