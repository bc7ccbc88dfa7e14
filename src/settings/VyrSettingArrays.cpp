// Creation, rebuilding and release of the per-window arrays.
//
// A rebuild is staged: every replacement array is made and filled (window 0
// of the old array, and the first `unchange` DRIVER windows) before the
// model is touched, and then all of them are swapped in at once. So a
// failure at any point leaves the old arrays in place, and the counts are
// put back to those the old arrays were built for; the model never holds a
// count larger than an array it indexes. Cost: one pass over the elements
// that are carried over, plus the construction of the new ones.
#include <algorithm>
#include <new>
#include <type_traits>

#include "foundation/log/LogFile.h"
#include "settings/VyrSetting.h"

namespace {

CVyrSetting::AllocationProbe g_allocationProbe = nullptr;

constexpr uint32_t kMaxWindowsPerSide = CVyrSetting::kMaxWindowCount;

template <class T>
CVyrWindowArray<T> NewArray(uint32_t length) {
  if (g_allocationProbe != nullptr && !g_allocationProbe(length)) throw std::bad_alloc();
  return CVyrWindowArray<T>(length);
}

// Carries a block by its bytes. A Copy from an empty block does nothing;
// a failed Copy of a non-empty one means memory ran out.
bool CarryElement(CVyrCdbData& to, const CVyrCdbData& from) {
  if (from.GetSize() == 0) return true;
  return to.Copy(from.GetData(), from.GetSize());
}

bool CarryElement(CVyrFilterSettingsElement& to, const CVyrFilterSettingsElement& from) {
  to = from;  // deep copy; std::bad_alloc on failure
  return true;
}

// Where a staged rebuild failed, for the error line.
enum class FailureStep { None, NewArray, CarryFilterSettings, CarryBlock };

template <class T>
struct StagedArrays {
  CVyrWindowArray<T> arrays[CVyrSetting::kSourceCount];
  bool replace[CVyrSetting::kSourceCount] = {};
};

// Builds the replacement of `old` with `length` elements, carrying its
// first `keep` elements. False (with `step` set) when a carry fails;
// std::bad_alloc when an allocation fails.
template <class T>
bool StageOne(const CVyrWindowArray<T>& old, uint32_t length, uint32_t keep, CVyrWindowArray<T>& out,
              FailureStep& step) {
  step = FailureStep::NewArray;
  CVyrWindowArray<T> fresh = NewArray<T>(length);
  const uint32_t carried = std::min({keep, length, old.GetLength()});
  constexpr bool isFilterSettings = std::is_same_v<T, CVyrFilterSettingsElement>;
  step = isFilterSettings ? FailureStep::CarryFilterSettings : FailureStep::CarryBlock;
  for (uint32_t i = 0; i < carried; ++i) {
    if (!CarryElement(*fresh.At(i), *old.At(i))) return false;
  }
  step = FailureStep::None;
  out = std::move(fresh);
  return true;
}

template <class T>
void CommitStaged(StagedArrays<T>& staged, CVyrWindowArray<T>* family, uint32_t side) noexcept {
  for (uint32_t source = 0; source < CVyrSetting::kSourceCount; ++source) {
    if (staged.replace[source]) family[CVyrSetting::FamilyIndex(source, side)].Swap(staged.arrays[source]);
  }
}

}  // namespace

void CVyrSetting::SetAllocationProbeForTesting(AllocationProbe probe) { g_allocationProbe = probe; }

void CVyrSetting::InitializeSettingClasses() {
  try {
    for (uint32_t side = 0; side < kSideCount; ++side) {
      for (uint32_t source = 0; source < kSourceCount; ++source) {
        const uint32_t f = FamilyIndex(source, side);
        m_WindowData[f] = NewArray<CVyrWindowData>(1);
        m_ReadControlData[f] = NewArray<CVyrDefineScanModeData>(1);
        m_FilterControlData[f] = NewArray<CVyrDefineScanModeData>(1);
        m_OptionControlData[f] = NewArray<CVyrDefineScanModeData>(1);
        m_ScanFilterSettings[f] = NewArray<CVyrFilterSettingsElement>(1);
      }
    }
    for (uint32_t side = 0; side < kSideCount; ++side) {
      for (uint32_t source = 0; source < kSourceCount; ++source) {
        for (uint32_t family = 0; family < kSendFamilyCount; ++family) {
          SendFamily(family)[FamilyIndex(source, side)] = NewArray<CVyrSendData>(1);
        }
      }
    }
  } catch (const std::bad_alloc&) {
    // Every lookup then finds no element and every query answers its
    // failure result; nothing indexes a released array.
    LogError("CVyrSetting::InitializeSettingClasses, failed to new");
    ReleaseSettingClasses();
    return;
  }
  for (uint32_t f = 0; f < kFamilyCount; ++f) {
    for (uint32_t family = 0; family < kSendFamilyCount; ++family) {
      SendFamily(family)[f].At(0)->SetDataTypeWord(GetSendFamilyDataType(family));
    }
  }
}

void CVyrSetting::ReleaseSettingClasses() {
  for (uint32_t f = 0; f < kFamilyCount; ++f) {
    m_WindowData[f].Release();
    m_ScanFilterSettings[f].Release();
    for (uint32_t family = 0; family < kSendFamilyCount; ++family) SendFamily(family)[f].Release();
    m_ReadControlData[f].Release();
    m_FilterControlData[f].Release();
    m_OptionControlData[f].Release();
  }
  std::fill(&m_BuiltWindowCount[0][0], &m_BuiltWindowCount[0][0] + kSourceCount * kSideCount, 0u);
}

bool CVyrSetting::SetWindowCountAndCreateSettingClasses(uint32_t side, uint32_t count, uint32_t unchange) {
  if (!IsValidSide(side)) {
    LogError("CVyrSetting::SetWindowCountAndCreateSettingClasses, side(%u) is out of range", side);
    return false;
  }
  m_WindowCount[DRIVER][side] = count;
  m_WindowCount[RESAMPLING][side] = count;
  m_WindowCount[SCANNER][side] = count != 0 ? 1 : 0;
  return CreateSettingClasses(side, count, unchange);
}

bool CVyrSetting::CreateSettingClasses(uint32_t side, uint32_t count, uint32_t unchange) {
  CLogFile::Printf("CVyrSetting::CreateSettingClasses start (side=%u, count=%u, unchange=%u)", side, count, unchange);
  if (!IsValidSide(side)) {
    LogError("CVyrSetting::CreateSettingClasses, side(%u) is out of range", side);
    return false;
  }
  auto restoreCounts = [&] {
    for (uint32_t source = 0; source < kSourceCount; ++source) {
      m_WindowCount[source][side] = m_BuiltWindowCount[source][side];
    }
  };
  uint32_t n[kSourceCount];
  for (uint32_t source = 0; source < kSourceCount; ++source) {
    n[source] = m_WindowCount[source][side];
    if (n[source] > kMaxWindowsPerSide) {
      LogError("CVyrSetting::CreateSettingClasses, window count(%u) is too large", n[source]);
      restoreCounts();
      return false;
    }
  }
  // The first `unchange` DRIVER windows keep everything; window 0 of every
  // source keeps its content even when `unchange` is 0.
  const uint32_t keepDriver = std::max(1u, std::min(unchange, n[DRIVER]));

  StagedArrays<CVyrWindowData> windowData;
  StagedArrays<CVyrDefineScanModeData> readControl, filterControl, optionControl;
  StagedArrays<CVyrFilterSettingsElement> filterSettings;
  StagedArrays<CVyrSendData> send[kSendFamilyCount];

  FailureStep step = FailureStep::None;
  bool carried = true;
  try {
    for (uint32_t source = 0; source < kSourceCount && carried; ++source) {
      if (n[source] < 2) continue;
      const uint32_t f = FamilyIndex(source, side);
      const uint32_t keep = source == DRIVER ? keepDriver : 1;
      carried = StageOne(m_ScanFilterSettings[f], n[source], keep, filterSettings.arrays[source], step) &&
                StageOne(m_WindowData[f], n[source], keep, windowData.arrays[source], step) &&
                StageOne(m_ReadControlData[f], n[source], keep, readControl.arrays[source], step) &&
                StageOne(m_FilterControlData[f], n[source], keep, filterControl.arrays[source], step) &&
                StageOne(m_OptionControlData[f], n[source], keep, optionControl.arrays[source], step);
      filterSettings.replace[source] = windowData.replace[source] = readControl.replace[source] =
          filterControl.replace[source] = optionControl.replace[source] = true;
    }
    // The send tables of every source follow the DRIVER count.
    if (carried && n[DRIVER] >= 2) {
      for (uint32_t source = 0; source < kSourceCount && carried; ++source) {
        const uint32_t keep = source == DRIVER ? keepDriver : 1;
        for (uint32_t family = 0; family < kSendFamilyCount && carried; ++family) {
          carried = StageOne(SendFamily(family)[FamilyIndex(source, side)], n[DRIVER], keep,
                             send[family].arrays[source], step);
          send[family].replace[source] = true;
        }
      }
    }
  } catch (const std::bad_alloc&) {
    carried = false;
  }
  if (!carried) {
    switch (step) {
      case FailureStep::CarryFilterSettings:
        LogError("CVyrSetting::CreateSettingClasses, failed to new in CREATE_TEMP_STRUCT");
        break;
      case FailureStep::CarryBlock:
        LogError("CVyrSetting::CreateSettingClasses, failed to new in CREATE_TEMP_CLASS");
        break;
      default:
        LogError("CVyrSetting::CreateSettingClasses, failed to new the arrays (side=%u, count=%u)", side, n[DRIVER]);
        break;
    }
    restoreCounts();
    return false;
  }

  CommitStaged(filterSettings, m_ScanFilterSettings, side);
  CommitStaged(windowData, m_WindowData, side);
  CommitStaged(readControl, m_ReadControlData, side);
  CommitStaged(filterControl, m_FilterControlData, side);
  CommitStaged(optionControl, m_OptionControlData, side);
  for (uint32_t family = 0; family < kSendFamilyCount; ++family) CommitStaged(send[family], SendFamily(family), side);

  for (uint32_t source = 0; source < kSourceCount; ++source) {
    for (uint32_t family = 0; family < kSendFamilyCount; ++family) {
      CVyrWindowArray<CVyrSendData>& tables = SendFamily(family)[FamilyIndex(source, side)];
      const uint32_t last = std::min(n[DRIVER], tables.GetLength());
      for (uint32_t window = 0; window < last; ++window) {
        tables.At(window)->SetDataTypeWord(GetSendFamilyDataType(family));
      }
    }
    m_BuiltWindowCount[source][side] = n[source];
  }
  return true;
}
