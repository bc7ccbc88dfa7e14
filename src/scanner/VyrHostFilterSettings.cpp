// The host's filter-settings records at the library's border: the checks
// before a record is copied in, and the ownership of what is copied out.
//
// Every read of host memory goes through ReadAt with an offset that the
// record's own size has been checked to cover, so a record allocated at
// exactly its cbSize is never read past its end. The text is scanned byte
// by byte up to its bound. Cost: a fixed pass over the record's pointers;
// the text scan is at most kMaxBarcodeTextLength + 1 bytes.
#include "scanner/VyrHostFilterSettings.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "foundation/log/LogFile.h"
#include "settings/VyrFilterSettingsElement.h"
#include "settings/VyrRecordBytes.h"

namespace {

namespace limits = VyrHostFilterLimits;

using namespace recordbytes;

// A pointer of the record that a copy may allocate, with its owner byte and
// the record version from which a host record supplies it.
struct OwnedSlot {
  size_t pointerOffset;
  size_t ownerOffset;
  uint64_t fromSize;
  const char* name;
};

constexpr OwnedSlot kOwnedSlots[] = {
    {offsetof(SCANFILTERSETTINGS, lpcrCustomDropoutColor), offsetof(SCANFILTERSETTINGS, bOwnCustomDropoutColor),
     kFilterSettingsV1, "lpcrCustomDropoutColor"},
    {offsetof(SCANFILTERSETTINGS, lpcrCustomDropoutNewColor), offsetof(SCANFILTERSETTINGS, bOwnCustomDropoutNewColor),
     kFilterSettingsV1, "lpcrCustomDropoutNewColor"},
    {offsetof(SCANFILTERSETTINGS, lpcrCustomEmphasisColor), offsetof(SCANFILTERSETTINGS, bOwnCustomEmphasisColor),
     kFilterSettingsV1, "lpcrCustomEmphasisColor"},
    {offsetof(SCANFILTERSETTINGS, lpcrCustomEmphasisNewColor), offsetof(SCANFILTERSETTINGS, bOwnCustomEmphasisNewColor),
     kFilterSettingsV1, "lpcrCustomEmphasisNewColor"},
    {offsetof(SCANFILTERSETTINGS, lpDetectBarcodeInfo), offsetof(SCANFILTERSETTINGS, bOwnDetectBarcodeInfo),
     kFilterSettingsV1, "lpDetectBarcodeInfo"},
    {offsetof(SCANFILTERSETTINGS, lpFolioSetting), offsetof(SCANFILTERSETTINGS, bOwnFolioSetting), kFilterSettingsFolio,
     "lpFolioSetting"},
    {offsetof(SCANFILTERSETTINGS, lpDetectionBySpecifiedImage),
     offsetof(SCANFILTERSETTINGS, bOwnDetectionBySpecifiedImage), kFilterSettingsDetection,
     "lpDetectionBySpecifiedImage"},
    {offsetof(SCANFILTERSETTINGS, lpExtensionRecord1), offsetof(SCANFILTERSETTINGS, bOwnExtensionRecord1),
     kFilterSettingsExtension, "lpAdditionalInfo"},
    {offsetof(SCANFILTERSETTINGS, lpExtensionRecord2), offsetof(SCANFILTERSETTINGS, bOwnExtensionRecord2),
     limits::kOcrInfoSize, "lpDetectOcrInfo"},
};

// Where this library placed a pointer into a host record: (record, offset)
// -> the pointer. Host records are the host's memory and may arrive with
// any bytes, so the owner byte alone proves nothing.
class CPlacedPointers {
 public:
  static CPlacedPointers& Instance() {
    static CPlacedPointers registry;
    return registry;
  }
  void Add(const void* record, size_t offset, const void* pointer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_placed[{record, offset}] = pointer;
  }
  // Forgets the entry and answers true when it holds exactly that pointer.
  bool Take(const void* record, size_t offset, const void* pointer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_placed.find({record, offset});
    if (found == m_placed.end() || found->second != pointer) return false;
    m_placed.erase(found);
    return true;
  }
  // Forgets the entry at that place and answers its pointer (null: none).
  const void* TakeAt(const void* record, size_t offset) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_placed.find({record, offset});
    if (found == m_placed.end()) return nullptr;
    const void* pointer = found->second;
    m_placed.erase(found);
    return pointer;
  }
  bool Contains(const void* record, size_t offset, const void* pointer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_placed.find({record, offset});
    return found != m_placed.end() && found->second == pointer;
  }

 private:
  std::mutex m_mutex;
  std::map<std::pair<const void*, size_t>, const void*> m_placed;
};

bool RefuseCount(const char* field, uint64_t value, uint64_t bound) {
  LogError("CVyrVSLumo::SetScanFilterSettings, %s(%llu) is above %llu; the record is refused", field,
           static_cast<unsigned long long>(value), static_cast<unsigned long long>(bound));
  return false;
}

// The pair of colour arrays sized by one count.
bool CheckColorPair(const uint32_t* first, const uint32_t* second, uint32_t count, const char* field) {
  if (first == nullptr && second == nullptr) return true;
  return count <= limits::kMaxCustomColorCount || RefuseCount(field, count, limits::kMaxCustomColorCount);
}

// The barcode-detection record and what it points to, read as far as each
// record's own size reaches (the deep copy follows the same rules).
bool CheckBarcodeInfo(const void* info) {
  const uint32_t size = ReadAt<uint32_t>(info, offsetof(DETECTBARCODEINFO, cbSize));
  if (Covers(size, offsetof(DETECTBARCODEINFO, lpItems), kPointerSize) &&
      ReadAt<const void*>(info, offsetof(DETECTBARCODEINFO, lpItems)) != nullptr) {
    const uint32_t count = ReadAt<uint32_t>(info, offsetof(DETECTBARCODEINFO, nItemCount));
    if (count > limits::kMaxBarcodeItemCount) {
      return RefuseCount("lpDetectBarcodeInfo item count", count, limits::kMaxBarcodeItemCount);
    }
  }
  if (Covers(size, offsetof(DETECTBARCODEINFO, lpSubInfo), kPointerSize)) {
    const void* sub = ReadAt<const void*>(info, offsetof(DETECTBARCODEINFO, lpSubInfo));
    if (sub != nullptr) {
      const uint64_t subSize = ReadAt<uint64_t>(sub, offsetof(DETECTBARCODESUBINFO, cbSize));
      const bool hasData = Covers(subSize, offsetof(DETECTBARCODESUBINFO, lpData), kPointerSize) &&
                           ReadAt<const void*>(sub, offsetof(DETECTBARCODESUBINFO, lpData)) != nullptr;
      if (hasData && Covers(subSize, offsetof(DETECTBARCODESUBINFO, nDataLength), sizeof(uint64_t))) {
        const uint64_t length = ReadAt<uint64_t>(sub, offsetof(DETECTBARCODESUBINFO, nDataLength));
        if (length > limits::kMaxBarcodeDataLength) {
          return RefuseCount("lpDetectBarcodeInfo data length", length, limits::kMaxBarcodeDataLength);
        }
      }
    }
  }
  if (Covers(size, offsetof(DETECTBARCODEINFO, lpszText), kPointerSize)) {
    const char* text = ReadAt<const char*>(info, offsetof(DETECTBARCODEINFO, lpszText));
    if (text != nullptr) {
      uint32_t length = 0;
      while (length <= limits::kMaxBarcodeTextLength && text[length] != '\0') ++length;
      if (length > limits::kMaxBarcodeTextLength) {
        LogError(
            "CVyrVSLumo::SetScanFilterSettings, the barcode text has no end within %u characters; "
            "the record is refused",
            limits::kMaxBarcodeTextLength);
        return false;
      }
    }
  }
  return true;
}

// Nulls the pointers of the record that it does not own: after a copy, a
// pointer whose owner byte the record cannot hold is the stored copy's,
// which the byte copy left there (and so is every pointer not yet replaced
// when a copy stops part-way).
void NullNotOwned(SCANFILTERSETTINGS* host, uint64_t size) {
  for (const OwnedSlot& slot : kOwnedSlots) {
    if (!Covers(size, slot.pointerOffset, kPointerSize)) continue;
    if (Covers(size, slot.ownerOffset, 1) && ReadAt<uint8_t>(host, slot.ownerOffset) != 0) continue;
    WriteAt<void*>(host, slot.pointerOffset, nullptr);
  }
}

// Calls `visit`(slot, pointer) for every pointer the record owns by its byte.
template <class Visit>
void ForEachOwned(const SCANFILTERSETTINGS* host, uint64_t size, Visit visit) {
  for (const OwnedSlot& slot : kOwnedSlots) {
    if (!Covers(size, slot.ownerOffset, 1) || ReadAt<uint8_t>(host, slot.ownerOffset) == 0) continue;
    const void* pointer = ReadAt<const void*>(host, slot.pointerOffset);
    if (pointer != nullptr) visit(slot, pointer);
  }
}

}  // namespace

bool CheckHostFilterSettings(const SCANFILTERSETTINGS* host, SCANFILTERSETTINGS& checked) {
  std::memset(static_cast<void*>(&checked), 0, sizeof(checked));
  const uint64_t size = ReadAt<uint64_t>(host, 0);
  const size_t copied = static_cast<size_t>(std::min<uint64_t>(size, sizeof(checked)));
  // A record that does not reach the first version holds none of its
  // fields: the model's copy, always of full size, would read them.
  if (size >= kFilterSettingsV1) std::memcpy(static_cast<void*>(&checked), host, copied);
  checked.cbSize = size;

  // The host's owner bytes describe nothing of ours, and a pointer whose
  // group the host's size does not complete is no field of its record.
  for (const OwnedSlot& slot : kOwnedSlots) {
    WriteAt<uint8_t>(&checked, slot.ownerOffset, 0);
    if (size < slot.fromSize) WriteAt<void*>(&checked, slot.pointerOffset, nullptr);
  }
  if (size < kFilterSettingsV1) checked.lpDetectMicrInfo = nullptr;

  return CheckColorPair(checked.lpcrCustomDropoutColor, checked.lpcrCustomDropoutNewColor,
                        checked.nCustomDropoutColorCount, "nCustomDropoutColorCount") &&
         CheckColorPair(checked.lpcrCustomEmphasisColor, checked.lpcrCustomEmphasisNewColor,
                        checked.nCustomEmphasisColorCount, "nCustomEmphasisColorCount") &&
         (checked.lpFolioSetting == nullptr || checked.nFolioSettingCount <= limits::kMaxFolioSettingCount ||
          RefuseCount("nFolioSettingCount", checked.nFolioSettingCount, limits::kMaxFolioSettingCount)) &&
         (checked.lpDetectBarcodeInfo == nullptr || CheckBarcodeInfo(checked.lpDetectBarcodeInfo));
}

namespace {

// Frees what this library placed in the record. What it placed keeps its
// byte, so the release frees it; any other set byte is cleared, so nothing
// of the host's is freed.
void FreeWhatWasPlaced(SCANFILTERSETTINGS* host, uint64_t size, const char* caller) {
  CPlacedPointers& placed = CPlacedPointers::Instance();
  // A record handed back with a smaller size than the fill saw no longer
  // reaches some of what was placed in it: that is freed from the registry
  // alone, the record not read nor written beyond its size (a pointer it
  // still holds is cleared).
  for (const OwnedSlot& slot : kOwnedSlots) {
    if (Covers(size, slot.ownerOffset, 1) && Covers(size, slot.pointerOffset, kPointerSize)) continue;
    const void* pointer = placed.TakeAt(host, slot.pointerOffset);
    if (pointer == nullptr) continue;
    if (Covers(size, slot.pointerOffset, kPointerSize) && ReadAt<const void*>(host, slot.pointerOffset) == pointer) {
      WriteAt<const void*>(host, slot.pointerOffset, nullptr);
    }
    SCANFILTERSETTINGS detached{};
    detached.cbSize = kFilterSettingsElementSize;
    WriteAt<const void*>(&detached, slot.pointerOffset, pointer);
    WriteAt<uint8_t>(&detached, slot.ownerOffset, 1);
    FreeScanFilterSettings(&detached);
  }
  for (const OwnedSlot& slot : kOwnedSlots) {
    if (!Covers(size, slot.ownerOffset, 1) || ReadAt<uint8_t>(host, slot.ownerOffset) == 0) continue;
    const void* pointer = ReadAt<const void*>(host, slot.pointerOffset);
    if (pointer != nullptr && placed.Take(host, slot.pointerOffset, pointer)) continue;
    if (pointer != nullptr) {
      LogError("%s, %s (%p) was not placed by this library; left alone", caller, slot.name, pointer);
    }
    WriteAt<uint8_t>(host, slot.ownerOffset, 0);
  }
  FreeScanFilterSettings(host);
}

}  // namespace

void ReleaseHostFilterSettings(SCANFILTERSETTINGS* host) {
  if (host == nullptr) return;
  const uint64_t size = std::min<uint64_t>(ReadAt<uint64_t>(host, 0), kFilterSettingsElementSize);
  FreeWhatWasPlaced(host, size, "CVyrVSLumo::ReleaseScanFilterSettings");
}

void FillHostFilterSettings(SCANFILTERSETTINGS* host, const SCANFILTERSETTINGS& stored) {
  const uint64_t size = std::min<uint64_t>(ReadAt<uint64_t>(host, 0), kFilterSettingsElementSize);
  CPlacedPointers& placed = CPlacedPointers::Instance();
  FreeWhatWasPlaced(host, size, "CVyrVSLumo::GetScanFilterSettings");
  try {
    CopyScanFilterSettings(host, &stored);
    ForEachOwned(host, size,
                 [&](const OwnedSlot& slot, const void* pointer) { placed.Add(host, slot.pointerOffset, pointer); });
  } catch (...) {
    // A fill that cannot complete leaves none of this library's memory in
    // the record.
    ForEachOwned(host, size,
                 [&](const OwnedSlot& slot, const void* pointer) { placed.Take(host, slot.pointerOffset, pointer); });
    FreeScanFilterSettings(host);
    NullNotOwned(host, size);
    throw;
  }
  NullNotOwned(host, size);
}

bool IsPlacedInHostFilterRecord(const void* record, size_t offset, const void* pointer) {
  return CPlacedPointers::Instance().Contains(record, offset, pointer);
}
