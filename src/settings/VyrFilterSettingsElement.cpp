// Deep copy and release of the filter-settings element.
//
// The copy works on byte offsets rather than on the struct's fields because
// either side may be shorter than the full element: a host record of an
// older version ends at its cbSize, and a host buffer being filled from an
// element must not be written beyond its own cbSize. Every pointer is
// followed only when the source's cbSize covers all eight of its bytes and
// the count that sizes its array. The copy is built in a record of its own
// and replaces the destination only when it is complete, so an allocation
// that fails part-way leaves the destination as it was.
#include "settings/VyrFilterSettingsElement.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>

#include "settings/VyrRecordBytes.h"

namespace {

// Makes and releases an element's own deep copy of the host's variable-length filter settings, and
// reads and writes single fields of that copy. Assign, the constructors and Clear go through
// CopyScanFilterSettings, which stages a full copy, releases what the destination owned and then
// moves the staged bytes in. One table of pointer, ownership flag and count offsets drives both
// copy and release, so the two cannot disagree about what is owned. A pointer is freed only while
// its flag byte is set, which lets borrowed and owned pointers share the same fields. The atomic
// test hook below is the only state shared between elements.
std::atomic<DeepCopyAllocationProbe> g_allocationProbe{nullptr};

// Every allocation of the copy asks the test seam first.
void ProbeAllocation(size_t bytes) {
  // The hook is loaded once into a local, so the null test and the call see the same pointer even
  // if another thread replaces it in between. A hook that returns false makes the allocation fail
  // exactly as exhausted memory would.
  const DeepCopyAllocationProbe probe = g_allocationProbe.load();
  if (probe != nullptr && !probe(bytes)) throw std::bad_alloc();
}

// The trailing parentheses value-initialise the object, so pointers inside a fresh record start as
// null and a cleanup after a failure can run over it.
template <class T>
T* NewOne() {
  ProbeAllocation(sizeof(T));
  return new T();
}

// Elements start as zero here too. What it returns has to be released with delete[], whereas the
// result of NewOne needs plain delete.
template <class T>
T* NewArray(size_t count) {
  ProbeAllocation(count * sizeof(T));
  return new T[count]();
}

using namespace recordbytes;

uint8_t* Bytes(void* base) { return static_cast<uint8_t*>(base); }

// The part of a record that may be written or read: its cbSize, capped at
// the element size (a host buffer may claim more than the model knows).
uint64_t UsableSize(const SCANFILTERSETTINGS* record) {
  // The first eight bytes of a record are its cbSize. A record that claims 400 bytes yields 320,
  // the size of the full element, and one that claims 100 yields 100.
  return std::min<uint64_t>(ReadAt<uint64_t>(record, 0), kFilterSettingsElementSize);
}

// The kind selects the real type behind a void pointer. NewOwnedCopy and DeleteOwned both switch
// on it, so a new kind needs a case in each, with matching forms of new and delete.
enum class OwnedKind { Colors, Folio, Barcode, Detection, Extension1, Extension2 };

// One row describes one pointer that the element may own. Offsets are used instead of member
// pointers so that each access can first be checked against a record's cbSize.
struct OwnedPointer {
  OwnedKind kind;
  size_t pointerOffset;
  size_t flagOffset;
  // Zero can serve as the mark for no count because offset 0 holds cbSize and so can never be the
  // place of a count.
  size_t countOffset;     // 0 when the pointer has no count
  // Zero means that no version is demanded; the pointer's bytes, and those of its count if it has
  // one, must still lie inside the source.
  uint32_t introducedIn;  // record version that brought the pointer
};

// The old and new colour arrays of dropout share one count, as do those of emphasis, yet each
// array has its own flag and is freed on its own. lpDetectMicrInfo has no row, so it is neither
// deep-copied nor released here.
constexpr OwnedPointer kOwnedPointers[] = {
    {OwnedKind::Colors, offsetof(SCANFILTERSETTINGS, lpcrCustomDropoutColor),
     offsetof(SCANFILTERSETTINGS, bOwnCustomDropoutColor), offsetof(SCANFILTERSETTINGS, nCustomDropoutColorCount), 0},
    {OwnedKind::Colors, offsetof(SCANFILTERSETTINGS, lpcrCustomDropoutNewColor),
     offsetof(SCANFILTERSETTINGS, bOwnCustomDropoutNewColor), offsetof(SCANFILTERSETTINGS, nCustomDropoutColorCount),
     0},
    {OwnedKind::Colors, offsetof(SCANFILTERSETTINGS, lpcrCustomEmphasisColor),
     offsetof(SCANFILTERSETTINGS, bOwnCustomEmphasisColor), offsetof(SCANFILTERSETTINGS, nCustomEmphasisColorCount), 0},
    {OwnedKind::Colors, offsetof(SCANFILTERSETTINGS, lpcrCustomEmphasisNewColor),
     offsetof(SCANFILTERSETTINGS, bOwnCustomEmphasisNewColor), offsetof(SCANFILTERSETTINGS, nCustomEmphasisColorCount),
     0},
    {OwnedKind::Barcode, offsetof(SCANFILTERSETTINGS, lpDetectBarcodeInfo),
     offsetof(SCANFILTERSETTINGS, bOwnDetectBarcodeInfo), 0, 0},
    {OwnedKind::Folio, offsetof(SCANFILTERSETTINGS, lpFolioSetting), offsetof(SCANFILTERSETTINGS, bOwnFolioSetting),
     offsetof(SCANFILTERSETTINGS, nFolioSettingCount), kFilterSettingsFolio},
    {OwnedKind::Detection, offsetof(SCANFILTERSETTINGS, lpDetectionBySpecifiedImage),
     offsetof(SCANFILTERSETTINGS, bOwnDetectionBySpecifiedImage), 0, kFilterSettingsDetection},
    {OwnedKind::Extension1, offsetof(SCANFILTERSETTINGS, lpExtensionRecord1),
     offsetof(SCANFILTERSETTINGS, bOwnExtensionRecord1), 0, kFilterSettingsExtension},
    {OwnedKind::Extension2, offsetof(SCANFILTERSETTINGS, lpExtensionRecord2),
     offsetof(SCANFILTERSETTINGS, bOwnExtensionRecord2), 0, kFilterSettingsExtension},
};

// The extension records are kept as arrays of 64-bit words so that their
// leading cbSize is aligned.
uint64_t* NewExtensionRecord(uint32_t size) {
  // The division drops a remainder, so size has to be a multiple of eight; otherwise the byte-wise
  // clearing in DeleteExtensionRecord would run past the array.
  uint64_t* record = NewArray<uint64_t>(size / sizeof(uint64_t));
  record[0] = size;
  return record;
}

// The size must be the one the record was allocated with, since that many bytes are overwritten
// before the array is released. The cast back to 64-bit words matches the type used in NewArray.
void DeleteExtensionRecord(void* pointer, uint32_t size) {
  uint64_t* record = static_cast<uint64_t*>(pointer);
  std::memset(record, 0, size);
  record[0] = size;
  delete[] record;
}

void DeleteOwned(OwnedKind kind, void* pointer) {
  // Deleting through a void pointer is undefined, so each case first restores the type with which
  // NewOwnedCopy allocated the memory.
  switch (kind) {
    case OwnedKind::Colors:
      delete[] static_cast<uint32_t*>(pointer);
      break;
    case OwnedKind::Folio:
      delete[] static_cast<FOLIOSETTING*>(pointer);
      break;
    case OwnedKind::Barcode: {
      DETECTBARCODEINFO* record = static_cast<DETECTBARCODEINFO*>(pointer);
      // The record holds raw pointers that deleting it would not follow, so its inner arrays have
      // to go first.
      FreeDetectBarcodeInfo(record);
      delete record;
      break;
    }
    case OwnedKind::Detection: {
      DETECTIONBYSPECIFIEDIMAGE* block = static_cast<DETECTIONBYSPECIFIEDIMAGE*>(pointer);
      *block = DETECTIONBYSPECIFIEDIMAGE{};
      delete block;
      break;
    }
    case OwnedKind::Extension1:
      DeleteExtensionRecord(pointer, kExtensionRecord1Size);
      break;
    case OwnedKind::Extension2:
      DeleteExtensionRecord(pointer, kExtensionRecord2Size);
      break;
  }
}

// Allocates the element's own copy of what `source` points to; null when
// there is nothing to copy (a null pointer or an empty array).
void* NewOwnedCopy(OwnedKind kind, const void* source, uint32_t count) {
  switch (kind) {
    case OwnedKind::Colors: {
      // With a count of 0 the caller leaves the pointer null and the flag clear, even if the host
      // passed a non-null pointer.
      if (count == 0) return nullptr;
      uint32_t* colors = NewArray<uint32_t>(count);
      std::memcpy(colors, source, size_t{count} * sizeof(uint32_t));
      return colors;
    }
    case OwnedKind::Folio: {
      if (count == 0) return nullptr;
      FOLIOSETTING* folio = NewArray<FOLIOSETTING>(count);
      std::memcpy(static_cast<void*>(folio), source, size_t{count} * sizeof(FOLIOSETTING));
      return folio;
    }
    case OwnedKind::Barcode: {
      DETECTBARCODEINFO* record = NewOne<DETECTBARCODEINFO>();
      // Until this function returns, nobody else knows the record, so a failure inside the nested
      // copy has to be cleaned up here.
      try {
        CopyDetectBarcodeInfo(record, static_cast<const DETECTBARCODEINFO*>(source));
      } catch (...) {
        // This frees only our own memory: CopyDetectBarcodeInfo nulls the pointers it took over
        // from the host before its first allocation and hooks in each new block as soon as that
        // block exists.
        FreeDetectBarcodeInfo(record);
        delete record;
        throw;
      }
      return record;
    }
    case OwnedKind::Detection: {
      DETECTIONBYSPECIFIEDIMAGE* block = NewOne<DETECTIONBYSPECIFIEDIMAGE>();
      std::memcpy(static_cast<void*>(block), source, sizeof(DETECTIONBYSPECIFIEDIMAGE));
      return block;
    }
    case OwnedKind::Extension1:
    case OwnedKind::Extension2: {
      const uint32_t size = kind == OwnedKind::Extension1 ? kExtensionRecord1Size : kExtensionRecord2Size;
      uint64_t* record = NewExtensionRecord(size);
      const uint64_t sourceSize = ReadAt<uint64_t>(source, 0);
      // The smaller size wins. A shorter source leaves the tail of the new record zero, and a
      // longer one is cut off at the size known here.
      const size_t copied = static_cast<size_t>(std::min<uint64_t>(sourceSize, size));
      // The leading word is left out of the copy because the new record states its own size, not
      // the source's. A source of eight bytes or less therefore gives a record that is zero apart
      // from that size.
      if (copied > sizeof(uint64_t)) {
        std::memcpy(Bytes(record) + sizeof(uint64_t), static_cast<const uint8_t*>(source) + sizeof(uint64_t),
                    copied - sizeof(uint64_t));
      }
      record[0] = size;
      return record;
    }
  }
  return nullptr;
}

// Follows one pointer of `source` into `destination`, or clears what the
// byte copy left of it when it may not be followed.
void DeepCopyPointer(const OwnedPointer& entry, SCANFILTERSETTINGS* destination, uint64_t destinationSize,
                     const SCANFILTERSETTINGS* source, uint64_t sourceSize) {
  if (!Covers(destinationSize, entry.pointerOffset, kPointerSize) || !Covers(destinationSize, entry.flagOffset, 1)) {
    // The destination cannot record ownership; it keeps the plain bytes.
    return;
  }
  // An array whose count lies beyond the source's end has no known length, so its pointer is not
  // followed even when the pointer itself is covered.
  const bool countCovered = entry.countOffset == 0 || Covers(sourceSize, entry.countOffset, sizeof(uint32_t));
  const bool followable = Covers(sourceSize, entry.pointerOffset, kPointerSize) && countCovered &&
                          (entry.introducedIn == 0 || sourceSize >= entry.introducedIn);
  // An unfollowable pointer is treated like a null one, so both end in the same early return with
  // the destination's field cleared.
  const void* target = followable ? ReadAt<const void*>(source, entry.pointerOffset) : nullptr;
  const uint32_t count = (followable && entry.countOffset != 0) ? ReadAt<uint32_t>(source, entry.countOffset) : 0;
  // Never keep the source's pointer: either our own copy or null.
  WriteAt<void*>(destination, entry.pointerOffset, nullptr);
  if (target == nullptr) return;
  // If this throws, the field is already null and its flag still 0, so releasing the staged record
  // passes over this entry.
  void* copy = NewOwnedCopy(entry.kind, target, count);
  if (copy == nullptr) return;
  WriteAt<void*>(destination, entry.pointerOffset, copy);
  // The flag is set only after the pointer is stored; from here on FreeScanFilterSettings regards
  // the array as the element's to delete.
  Bytes(destination)[entry.flagOffset] = 1;
}

}  // namespace

// Releases what the record points to but not the record itself, which the caller may hold
// anywhere. The pointers are nulled on the way, so a second call does nothing.
void FreeDetectBarcodeInfo(DETECTBARCODEINFO* record) {
  if (record == nullptr) return;
  if (record->lpSubInfo != nullptr) {
    // The data hangs off the sub-record, so it must be deleted before the sub-record that holds
    // its address.
    delete[] record->lpSubInfo->lpData;
    delete record->lpSubInfo;
    record->lpSubInfo = nullptr;
  }
  delete[] record->lpszText;
  record->lpszText = nullptr;
  delete[] record->lpItems;
  record->lpItems = nullptr;
}

// The destination is overwritten without releasing anything, so it must not own arrays on entry.
// If an allocation throws, it holds what was copied so far, and the caller has to pass it to
// FreeDetectBarcodeInfo.
void CopyDetectBarcodeInfo(DETECTBARCODEINFO* destination, const DETECTBARCODEINFO* source) {
  if (destination == nullptr || source == nullptr) return;
  const uint32_t sourceSize = source->cbSize;
  std::memset(static_cast<void*>(destination), 0, sizeof(DETECTBARCODEINFO));
  std::memcpy(static_cast<void*>(destination), source, std::min<size_t>(sourceSize, sizeof(DETECTBARCODEINFO)));
  destination->cbSize = sizeof(DETECTBARCODEINFO);
  // The byte copy brought the source's pointers; drop them before anything
  // is allocated, so a failure part-way never frees the host's memory.
  destination->lpSubInfo = nullptr;
  destination->lpszText = nullptr;
  destination->lpItems = nullptr;
  // The count is taken only if all four of its bytes are covered; a source that ends inside the
  // field would otherwise leave a partly copied number.
  destination->nItemCount = Covers(sourceSize, offsetof(DETECTBARCODEINFO, nItemCount), 4) ? source->nItemCount : 0;

  if (Covers(sourceSize, offsetof(DETECTBARCODEINFO, lpSubInfo), kPointerSize) && source->lpSubInfo != nullptr) {
    const DETECTBARCODESUBINFO* sub = source->lpSubInfo;
    const uint64_t subSize = sub->cbSize;
    DETECTBARCODESUBINFO* copy = NewOne<DETECTBARCODESUBINFO>();
    std::memcpy(static_cast<void*>(copy), sub, static_cast<size_t>(std::min<uint64_t>(subSize, sizeof(*copy))));
    copy->cbSize = sizeof(DETECTBARCODESUBINFO);
    copy->lpData = nullptr;
    // The same guard for the eight-byte length: a sub-record that ends inside it counts as having
    // no data, so the allocation below is never sized from half a value.
    if (!Covers(subSize, offsetof(DETECTBARCODESUBINFO, nDataLength), 8)) copy->nDataLength = 0;
    // Hooked in before the data is allocated, so that a failure there still lets the caller's
    // cleanup find the sub-record.
    destination->lpSubInfo = copy;
    const bool dataCovered = Covers(subSize, offsetof(DETECTBARCODESUBINFO, lpData), kPointerSize);
    if (dataCovered && sub->lpData != nullptr && copy->nDataLength != 0) {
      uint8_t* data = NewArray<uint8_t>(static_cast<size_t>(copy->nDataLength));
      std::memcpy(data, sub->lpData, static_cast<size_t>(copy->nDataLength));
      copy->lpData = data;
    }
  }
  if (Covers(sourceSize, offsetof(DETECTBARCODEINFO, lpszText), kPointerSize) && source->lpszText != nullptr) {
    const size_t length = std::strlen(source->lpszText);
    // The extra byte holds the terminating zero, which the copy below takes along: a text of 5
    // characters takes 6 bytes.
    char* text = NewArray<char>(length + 1);
    std::memcpy(text, source->lpszText, length + 1);
    destination->lpszText = text;
  }
  if (Covers(sourceSize, offsetof(DETECTBARCODEINFO, lpItems), kPointerSize) && source->lpItems != nullptr &&
      destination->nItemCount != 0) {
    DETECTBARCODEITEM* items = NewArray<DETECTBARCODEITEM>(destination->nItemCount);
    std::memcpy(items, source->lpItems, size_t{destination->nItemCount} * sizeof(DETECTBARCODEITEM));
    destination->lpItems = items;
  }
  // Keeps count and array in step: without an array of its own the record reports no items,
  // whatever the source claimed.
  if (destination->lpItems == nullptr) destination->nItemCount = 0;
}

void FreeScanFilterSettings(SCANFILTERSETTINGS* element) {
  if (element == nullptr) return;
  // Only flags and pointers inside the record's stated size are looked at, so an owner must
  // restore the full cbSize before releasing a record whose size was lowered.
  const uint64_t size = UsableSize(element);
  for (const OwnedPointer& entry : kOwnedPointers) {
    if (!Covers(size, entry.flagOffset, 1) || !Covers(size, entry.pointerOffset, kPointerSize)) continue;
    // A clear flag means the array belongs to someone else; the pointer is then left as it stands.
    if (Bytes(element)[entry.flagOffset] == 0) continue;
    // Flag and pointer are cleared before the delete, so the record never shows an array that is
    // already gone and a repeated call finds nothing to free.
    Bytes(element)[entry.flagOffset] = 0;
    void* pointer = ReadAt<void*>(element, entry.pointerOffset);
    WriteAt<void*>(element, entry.pointerOffset, nullptr);
    if (pointer != nullptr) DeleteOwned(entry.kind, pointer);
  }
}

namespace {

// Fills `staged` (zero, cbSize `size`) with the deep copy of `source`.
void StageCopy(SCANFILTERSETTINGS* staged, uint64_t size, const SCANFILTERSETTINGS* source) {
  const uint64_t sourceSize = ReadAt<uint64_t>(source, 0);
  // With a source of 228 bytes and a destination of 320, bytes 8 to 227 are copied and the rest
  // stays zero. With a source of 320 and a destination of 100, the copy stops after byte 99.
  const uint64_t copied = std::min(sourceSize, size);
  if (copied > sizeof(uint64_t)) {
    std::memcpy(Bytes(staged) + sizeof(uint64_t), reinterpret_cast<const uint8_t*>(source) + sizeof(uint64_t),
                static_cast<size_t>(copied - sizeof(uint64_t)));
  }
  // The ownership bytes describe the source's arrays, not ours.
  for (const OwnedPointer& entry : kOwnedPointers) {
    // All flags are cleared before the first pointer is followed. If a later allocation throws,
    // entries not yet reached still hold the source's addresses, and only their clear flags keep
    // the cleanup from freeing them.
    if (Covers(size, entry.flagOffset, 1)) Bytes(staged)[entry.flagOffset] = 0;
  }
  // A pointer that the source's size cuts in two is no pointer at all.
  const size_t micr = offsetof(SCANFILTERSETTINGS, lpDetectMicrInfo);
  // This pointer stays the source's own address when fully covered, so what it points to must
  // outlive the element's use of it.
  if (Covers(size, micr, kPointerSize) && !Covers(sourceSize, micr, kPointerSize)) {
    WriteAt<void*>(staged, micr, nullptr);
  }
  for (const OwnedPointer& entry : kOwnedPointers) {
    DeepCopyPointer(entry, staged, size, source, sourceSize);
  }
  // A count whose arrays were not copied would send a reader through a
  // null pointer.
  auto clearOrphanCount = [&](size_t countOffset, size_t first, size_t second) {
    if (!Covers(size, countOffset, sizeof(uint32_t))) return;
    // A field outside the destination counts as null. With a count of 3 and only one of the two
    // arrays copied, the count stays 3, so a reader still has to test each pointer by itself.
    const bool firstNull = !Covers(size, first, kPointerSize) || ReadAt<void*>(staged, first) == nullptr;
    const bool secondNull = !Covers(size, second, kPointerSize) || ReadAt<void*>(staged, second) == nullptr;
    if (firstNull && secondNull) WriteAt<uint32_t>(staged, countOffset, 0);
  };
  clearOrphanCount(offsetof(SCANFILTERSETTINGS, nCustomDropoutColorCount),
                   offsetof(SCANFILTERSETTINGS, lpcrCustomDropoutColor),
                   offsetof(SCANFILTERSETTINGS, lpcrCustomDropoutNewColor));
  clearOrphanCount(offsetof(SCANFILTERSETTINGS, nCustomEmphasisColorCount),
                   offsetof(SCANFILTERSETTINGS, lpcrCustomEmphasisColor),
                   offsetof(SCANFILTERSETTINGS, lpcrCustomEmphasisNewColor));
  // Folio settings have a single array, so the same offset is passed twice and the count depends
  // on that pointer alone.
  clearOrphanCount(offsetof(SCANFILTERSETTINGS, nFolioSettingCount), offsetof(SCANFILTERSETTINGS, lpFolioSetting),
                   offsetof(SCANFILTERSETTINGS, lpFolioSetting));
}

}  // namespace

void SetDeepCopyAllocationProbeForTesting(DeepCopyAllocationProbe probe) { g_allocationProbe.store(probe); }

// The destination's cbSize must be set before the call: it limits what is written and is itself
// left unchanged. A null source releases the owned arrays and zeroes everything after cbSize.
void CopyScanFilterSettings(SCANFILTERSETTINGS* destination, const SCANFILTERSETTINGS* source) {
  if (destination == nullptr || destination == source) return;
  const uint64_t destinationSize = UsableSize(destination);
  if (destinationSize <= sizeof(uint64_t)) return;
  // The copy is built apart and takes the destination's place only once
  // every allocation has succeeded: a failure part-way leaves the
  // destination as it was, never holding half of the source's pointers.
  // Building first also keeps the source readable when it points into
  // arrays that the destination owns.
  SCANFILTERSETTINGS staged{};
  // The staged record takes the destination's size, so that the cleanup on failure covers the same
  // fields as the copy.
  staged.cbSize = destinationSize;
  if (source != nullptr) {
    try {
      StageCopy(&staged, destinationSize, source);
    } catch (...) {
      FreeScanFilterSettings(&staged);
      throw;
    }
  }
  FreeScanFilterSettings(destination);
  // Ownership moves with the bytes: the flags and pointers now live in the destination, and the
  // staged record must not be released afterwards.
  std::memcpy(Bytes(destination) + sizeof(uint64_t), Bytes(&staged) + sizeof(uint64_t),
              static_cast<size_t>(destinationSize - sizeof(uint64_t)));
}

// The feed record grows by version as well. With a cbSize of 64, manual feed, continued scan and
// new-file values are read from it, while the scan type, which needs 68, still reads as 0.
uint32_t GetManualFeed(const SCANFEEDSETTINGS& record) { return record.cbSize >= 64 ? record.nManualFeed : 0; }
uint32_t GetContinueScan(const SCANFEEDSETTINGS& record) { return record.cbSize >= 64 ? record.nContinueScan : 0; }
uint32_t GetAutoNewFile(const SCANFEEDSETTINGS& record) { return record.cbSize >= 64 ? record.nAutoNewFile : 0; }
uint32_t GetScanType(const SCANFEEDSETTINGS& record) { return record.cbSize >= 68 ? record.nScanType : 0; }

// ---------------------------------------------------------------- element

CVyrFilterSettingsElement::CVyrFilterSettingsElement() : m_record{} { m_record.cbSize = kFilterSettingsElementSize; }

// Delegating first means the object counts as constructed before Assign runs, so its destructor is
// called even if the copy throws.
CVyrFilterSettingsElement::CVyrFilterSettingsElement(const SCANFILTERSETTINGS* host) : CVyrFilterSettingsElement() {
  Assign(host);
}

CVyrFilterSettingsElement::CVyrFilterSettingsElement(const CVyrFilterSettingsElement& other)
    : CVyrFilterSettingsElement() {
  Assign(&other.m_record);
}

// Assigning an element to itself keeps its contents, because the copy returns early when both
// addresses are equal; only cbSize is set back to the full size.
CVyrFilterSettingsElement& CVyrFilterSettingsElement::operator=(const CVyrFilterSettingsElement& other) {
  Assign(&other.m_record);
  return *this;
}

CVyrFilterSettingsElement::~CVyrFilterSettingsElement() {
  // The element always has its full 320 bytes; a smaller cbSize written
  // into it must not hide owned arrays from the release.
  m_record.cbSize = kFilterSettingsElementSize;
  FreeScanFilterSettings(&m_record);
}

// The full size is restored first so that the release inside the copy reaches every owned array
// and the fields a shorter host record lacks become zero. The element keeps the full size, not the
// host's.
void CVyrFilterSettingsElement::Assign(const SCANFILTERSETTINGS* host) {
  m_record.cbSize = kFilterSettingsElementSize;
  CopyScanFilterSettings(&m_record, host);
}

void CVyrFilterSettingsElement::Clear() {
  // The size is kept aside because the element has to be treated as full during the release but
  // should report its earlier size afterwards.
  const uint64_t size = m_record.cbSize;
  m_record.cbSize = kFilterSettingsElementSize;  // release and zero all 320 bytes
  CopyScanFilterSettings(&m_record, nullptr);
  m_record.cbSize = size;
}

namespace {
constexpr uint32_t kV1 = kFilterSettingsV1;
}

// The accessors from here on ask Has before they touch a field. Where it refuses, a getter gives
// 0, false or null and a setter does nothing, without telling the caller.
uint32_t CVyrFilterSettingsElement::GetDeskew() const { return Has(kV1) ? m_record.nDeskew : 0; }
void CVyrFilterSettingsElement::SetDeskew(uint32_t value) {
  if (Has(kV1)) m_record.nDeskew = value;
}
bool CVyrFilterSettingsElement::IsDeskewFlag16Set() const {
  const uint32_t both = kDeskewAsked | kDeskewSoftwareVariant;
  // Comparing with the whole mask demands both bits; a plain test for non-zero would already
  // accept one of them.
  return (GetDeskew() & both) == both;
}
bool CVyrFilterSettingsElement::IsFolio() const { return Has(kV1) && (m_record.dwFlags8 & kFlag8Folio) != 0; }
bool CVyrFilterSettingsElement::IsPrescan() const { return Has(kV1) && (m_record.dwFlags24 & kFlag24Prescan) != 0; }
bool CVyrFilterSettingsElement::IsRemoveShadow() const {
  return Has(kV1) && (m_record.dwFlags16 & kFlag16RemoveShadow) != 0;
}
uint32_t CVyrFilterSettingsElement::GetTextEnhancement() const { return Has(kV1) ? m_record.nTextEnhancement : 0; }
uint32_t CVyrFilterSettingsElement::GetAutoColor() const { return Has(kV1) ? m_record.nAutoColor : 0; }
uint32_t CVyrFilterSettingsElement::GetNotchIsolateComplement() const {
  return Has(kV1) ? m_record.nNotchIsolateComplement : 0;
}
void CVyrFilterSettingsElement::SetNotchIsolateComplement(uint32_t value) {
  if (Has(kV1)) m_record.nNotchIsolateComplement = value;
}
void CVyrFilterSettingsElement::SetSensitivityOfColorGray(uint32_t value) {
  if (Has(kV1)) m_record.nSensitivityOfColorGray = value;
}
void CVyrFilterSettingsElement::SetIntensityOfColorGray(uint32_t value) {
  if (Has(kV1)) m_record.nIntensityOfColorGray = value;
}
uint32_t CVyrFilterSettingsElement::GetAutoColorBinarizeMode() const {
  return Has(kV1) ? m_record.nAutoColorBinarizeMode : 0;
}
void CVyrFilterSettingsElement::SetPreventBleedThrough(bool on) {
  if (!Has(kV1)) return;
  // Only this one bit changes, as the other bits of the word carry settings of their own.
  m_record.dwFlags96 = on ? (m_record.dwFlags96 | kFlag96PreventBleedThrough)
                          : (m_record.dwFlags96 & ~uint32_t{kFlag96PreventBleedThrough});
}
void CVyrFilterSettingsElement::SetIntensityOfBleedThrough(uint32_t value) {
  if (Has(kV1)) m_record.nIntensityOfBleedThrough = value;
}
bool CVyrFilterSettingsElement::IsCustomColorDropout() const {
  return Has(kV1) && (m_record.dwFlags104 & kFlag104CustomColorDropout) != 0;
}
void CVyrFilterSettingsElement::SetCustomColorDropout(bool on) {
  if (!Has(kV1)) return;
  m_record.dwFlags104 = on ? (m_record.dwFlags104 | kFlag104CustomColorDropout)
                           : (m_record.dwFlags104 & ~uint32_t{kFlag104CustomColorDropout});
}
bool CVyrFilterSettingsElement::IsCustomColorEmphasis() const {
  return Has(kV1) && (m_record.dwFlags104 & kFlag104CustomColorEmphasis) != 0;
}
void CVyrFilterSettingsElement::SetCustomColorEmphasis(bool on) {
  if (!Has(kV1)) return;
  m_record.dwFlags104 = on ? (m_record.dwFlags104 | kFlag104CustomColorEmphasis)
                           : (m_record.dwFlags104 & ~uint32_t{kFlag104CustomColorEmphasis});
}
uint32_t CVyrFilterSettingsElement::GetCustomDropoutColorCount() const {
  return Has(kV1) ? m_record.nCustomDropoutColorCount : 0;
}
// Changes the count alone; the colour itself is supplied separately through SetCustomDropoutColor,
// which in turn leaves the count as it is.
void CVyrFilterSettingsElement::SetCustomDropoutColorCountToOne() {
  if (Has(kV1)) m_record.nCustomDropoutColorCount = 1;
}
uint32_t CVyrFilterSettingsElement::GetCustomEmphasisColorCount() const {
  return Has(kV1) ? m_record.nCustomEmphasisColorCount : 0;
}
void CVyrFilterSettingsElement::SetCustomEmphasisColorCountToOne() {
  if (Has(kV1)) m_record.nCustomEmphasisColorCount = 1;
}
uint32_t CVyrFilterSettingsElement::GetCustomDropoutColorRange() const {
  return Has(kV1) ? m_record.nCustomDropoutColorRange : 0;
}
void CVyrFilterSettingsElement::SetCustomDropoutColorRange(uint32_t value) {
  if (Has(kV1)) m_record.nCustomDropoutColorRange = value;
}
uint32_t CVyrFilterSettingsElement::GetCustomEmphasisColorRange() const {
  return Has(kV1) ? m_record.nCustomEmphasisColorRange : 0;
}
void CVyrFilterSettingsElement::SetCustomEmphasisColorRange(uint32_t value) {
  if (Has(kV1)) m_record.nCustomEmphasisColorRange = value;
}
bool CVyrFilterSettingsElement::IsMicrDetectionAsked() const {
  return Has(kV1) && m_record.lpDetectMicrInfo != nullptr;
}

// The element does not take ownership: the flag stays 0, so the caller must keep the array alive
// while it is in use here and release it afterwards. An array the element owned before is deleted
// first. Copying the element gives the copy its own array, sized by the current count.
void CVyrFilterSettingsElement::SetCustomDropoutColor(uint32_t* colors) {
  if (m_record.bOwnCustomDropoutColor != 0) {
    m_record.bOwnCustomDropoutColor = 0;
    delete[] m_record.lpcrCustomDropoutColor;
  }
  m_record.lpcrCustomDropoutColor = colors;
}
// Follows the same ownership rule as the dropout colour: the new array is borrowed, and only one
// the element owned is deleted.
void CVyrFilterSettingsElement::SetCustomEmphasisColor(uint32_t* colors) {
  if (m_record.bOwnCustomEmphasisColor != 0) {
    m_record.bOwnCustomEmphasisColor = 0;
    delete[] m_record.lpcrCustomEmphasisColor;
  }
  m_record.lpcrCustomEmphasisColor = colors;
}
// Reads the array without asking for the count, so a non-null pointer must lead to at least one
// colour. A result of 0 can mean either no array or a stored 0.
uint32_t CVyrFilterSettingsElement::GetFirstCustomDropoutColor() const {
  return m_record.lpcrCustomDropoutColor != nullptr ? m_record.lpcrCustomDropoutColor[0] : 0;
}
uint32_t CVyrFilterSettingsElement::GetFirstCustomEmphasisColor() const {
  return m_record.lpcrCustomEmphasisColor != nullptr ? m_record.lpcrCustomEmphasisColor[0] : 0;
}

// An array copied in by Assign is the element's own, so the returned pointer ends with the next
// successful Assign, with Clear or with the element's destruction.
const FOLIOSETTING* CVyrFilterSettingsElement::GetFolioSetting() const {
  return Has(kFilterSettingsFolio) ? m_record.lpFolioSetting : nullptr;
}
uint32_t CVyrFilterSettingsElement::GetFolioSettingCount() const {
  return Has(kFilterSettingsFolio) ? m_record.nFolioSettingCount : 0;
}
uint32_t CVyrFilterSettingsElement::GetScannerTransferType() const {
  return Has(kFilterSettingsTransfer) ? m_record.nScannerTransferType : 0;
}
uint32_t CVyrFilterSettingsElement::GetPictureMode() const {
  return Has(kFilterSettingsTransfer) ? m_record.nPictureMode : 0;
}
uint32_t CVyrFilterSettingsElement::GetCoverOpenScan() const {
  return Has(kFilterSettingsWarp) ? m_record.nCoverOpenScan : 0;
}
uint32_t CVyrFilterSettingsElement::GetCorrectWarp() const {
  return Has(kFilterSettingsWarp) ? m_record.nCorrectWarp : 0;
}
// Null also stands for a host that attached no block. A block copied by Assign lives no longer
// than the element's current contents, so longer use needs a copy.
const DETECTIONBYSPECIFIEDIMAGE* CVyrFilterSettingsElement::GetDetectionBySpecifiedImage() const {
  return Has(kFilterSettingsDetection) ? m_record.lpDetectionBySpecifiedImage : nullptr;
}
bool CVyrFilterSettingsElement::IsBinaryPixelFlavor1() const {
  return Has(kFilterSettingsFlavor) && m_record.bBinaryPixelFlavor1 != 0;
}
