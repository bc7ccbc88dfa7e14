/*
 * Keeps the detection results of one page in a block of record pointers that several holders can
 * share, and hands copies of them to a block in host memory. Setters put an own copy, or the moved
 * contents, of a caller's record into a slot, and getters lend out the slot's pointer. Holders of
 * one block share a use count, and the holder that takes it to 0 deletes the block. Filling a host
 * block first mirrors the page's records, then moves them slot by slot and notes each in a
 * registry. Releasing the host block frees only what that registry knows, so a fill is undone by a
 * release here.
 */
#include "foundation/results/VyrDetectedInformation.h"

#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "foundation/log/LogFile.h"

namespace {

// ------------------------------------------------------------ record copies

// A fresh copy of a plain record (min of the sizes, own cbSize); null when
// there is no record or the allocation failed.
template <class T>
T* NewPlainCopy(const T* record) {
  // Null means either "no record" or "no memory"; MirrorPlain tells the two apart by looking at
  // its source again.
  if (record == nullptr) {
    return nullptr;
  }
  T* fresh = new (std::nothrow) T;
  if (fresh != nullptr) {
    fresh->Assign(record);
  }
  return fresh;
}

// A fresh deep copy of an owning record. `failed` is set when an allocation
// failed (the result is then null).
template <class T>
T* NewDeepCopy(const T* record, bool& failed) {
  if (record == nullptr) {
    return nullptr;
  }
  // The flag is only set here and not reset, so one flag can gather the outcome of a whole run of
  // calls.
  T* fresh = new (std::nothrow) T;
  if (fresh == nullptr) {
    failed = true;
    return nullptr;
  }
  // A half-filled copy is thrown away, so the caller gets a whole record or none.
  if (!fresh->Copy(*record)) {
    delete fresh;
    failed = true;
    return nullptr;
  }
  return fresh;
}

VYRIMAGEINFO* NewImageInfoCopy(const VYRIMAGEINFO* record) {
  if (record == nullptr) {
    return nullptr;
  }
  // The braces zero the record first. That matters for a source that states a short size: the
  // bytes it does not supply must read as 0, not as leftover heap content.
  VYRIMAGEINFO* fresh = new (std::nothrow) VYRIMAGEINFO{};
  if (fresh == nullptr) {
    return nullptr;
  }
  // The stated size limits the read, and the structure's size limits the write. With the structure
  // at 128 bytes, a source stating 100 gives 100 bytes and leaves 28 zero, while one stating 392
  // (an image description inside a file record) gives 128.
  const uint64_t stated = record->cbSize;
  const size_t count = stated < sizeof(VYRIMAGEINFO) ? static_cast<size_t>(stated) : sizeof(VYRIMAGEINFO);
  std::memcpy(fresh, record, count);
  // The source's own cbSize was copied along with the rest and may be shorter or longer than this
  // allocation, so it is set to the size the copy really has.
  fresh->cbSize = kVyrImageInfoSize;
  // The block never owns pixel data through this slot.
  fresh->lpData = nullptr;
  return fresh;
}

// Replaces a slot by a fresh copy of a plain record.
template <class T>
void ReplacePlain(T*& slot, const T* record) {
  // Passing the slot's own record back in must do nothing, because the delete below would destroy
  // the source before it is copied.
  if (record == slot) {
    return;
  }
  // The old record goes first. When the new allocation then fails, the slot is null rather than
  // holding an outdated result, and the caller is not told.
  delete slot;
  slot = NewPlainCopy(record);
}

// Replaces a slot by a fresh record that takes over what `record` owns.
template <class T>
void ReplaceMoving(T*& slot, T* record) {
  // Moving a record into itself would first delete it, so the same pointer is left as it is.
  if (record == slot) {
    return;
  }
  delete slot;
  // Nulled at once because two early returns follow, and neither may leave the deleted pointer in
  // the slot.
  slot = nullptr;
  if (record == nullptr) {
    return;
  }
  // If this allocation fails, MoveFrom has not run yet, so the caller's record still owns its
  // contents.
  T* fresh = new (std::nothrow) T;
  if (fresh == nullptr) {
    return;
  }
  // Only the contents change hands. The record object itself stays with the caller and is not
  // deleted here.
  fresh->MoveFrom(*record);
  slot = fresh;
}

// Creates the slot's record when absent; false when that failed.
template <class T>
bool EnsureRecord(T*& slot) {
  // A record already present is kept with its values, so a setter for a single field changes that
  // field and no other.
  if (slot == nullptr) {
    slot = new (std::nothrow) T;
  }
  return slot != nullptr;
}

// Mirrors one slot of a plain record type.
template <class T>
void MirrorPlain(T*& target, T* const& source, bool& failed) {
  if (target == source) {
    return;  // the same record already (a block copied onto itself)
  }
  delete target;
  target = NewPlainCopy(source);
  // A null copy of a null source is the right result; only a null copy of a real record counts as
  // a failure.
  if (source != nullptr && target == nullptr) {
    failed = true;
  }
}

// Mirrors one slot of an owning record type. NewDeepCopy reports its own failures through the
// flag, so no check follows it.
template <class T>
void MirrorDeep(T*& target, T* const& source, bool& failed) {
  if (target == source) {
    return;
  }
  delete target;
  target = NewDeepCopy(source, failed);
}

// ------------------------------------------------------------ host blocks

// Slot indices of the block (slot i is the 8 bytes at offset 8 * i).
enum Slot : int {
  // Numbering starts at 2 because slot 0 holds the block's size and slot 1 no record. The names
  // must follow the order of the block's pointers, as the index alone gives the offset: kSlotMicr
  // counts up to 15 and so lies at byte 120, and kSlotEnd is 20.
  kSlotImageInfo = 2,
  kSlotTextOrientation,
  kSlotBarcode,
  kSlotDetectSlant,
  kSlotPaperSize,
  kSlotAutoSize,
  kSlotMargin,
  kSlotBlankPage,
  kSlotColorOrGray,
  kSlotColorSaturation,
  kSlotResolution,
  kSlotPatchcode,
  kSlotAdditionalInformation,
  kSlotMicr,
  kSlotImprinter,
  kSlotLampOff,
  kSlotMicrWaveform,
  kSlotOcr,
  kSlotEnd
};

// A void pointer no longer knows its type, so the slot number picks the type to delete by. Every
// slot added to the enumeration needs a case here too, or its record falls to the default and is
// not freed.
void DeleteSlotRecord(int slot, void* record) {
  switch (slot) {
    case kSlotImageInfo:
      delete static_cast<VYRIMAGEINFO*>(record);
      break;
    case kSlotTextOrientation:
      delete static_cast<TEXTORIENTATIONRESULT*>(record);
      break;
    case kSlotBarcode:
      delete static_cast<BARCODERESULT*>(record);
      break;
    case kSlotDetectSlant:
      delete static_cast<DETECTSLANTRESULT*>(record);
      break;
    case kSlotPaperSize:
      delete static_cast<PAPERSIZERESULT*>(record);
      break;
    case kSlotAutoSize:
      delete static_cast<AUTOSIZERESULT*>(record);
      break;
    case kSlotMargin:
      delete static_cast<MARGINRESULT*>(record);
      break;
    case kSlotBlankPage:
      delete static_cast<BLANKPAGERESULT*>(record);
      break;
    case kSlotColorOrGray:
      delete static_cast<COLORORGRAYRESULT*>(record);
      break;
    case kSlotColorSaturation:
      delete static_cast<COLORSATURATIONRESULT*>(record);
      break;
    case kSlotResolution:
      delete static_cast<RESOLUTIONRESULT*>(record);
      break;
    case kSlotPatchcode:
      delete static_cast<DETECTPATCHCODERESULT*>(record);
      break;
    case kSlotAdditionalInformation:
      delete static_cast<ADDITIONALIMAGEINFORMATION*>(record);
      break;
    case kSlotMicr:
      delete static_cast<DETECTMICRRESULT*>(record);
      break;
    case kSlotImprinter:
      delete static_cast<tagIMPRINTERRESULT*>(record);
      break;
    case kSlotLampOff:
      delete static_cast<tagLAMPOFFIMAGERESULT*>(record);
      break;
    case kSlotMicrWaveform:
      delete static_cast<tagMICRWAVEFORMRESULT*>(record);
      break;
    case kSlotOcr:
      delete static_cast<OCRRESULT*>(record);
      break;
    default:
      break;
  }
}

// The number of slots a block of that size has (slots 16 to 19 come with
// the record versions 136, 144 and 160).
int SlotEndFor(uint64_t size) {
  // Tested from the largest version down, so a size between two versions counts as the smaller
  // one. A size of 150 misses 160 but reaches 144, which gives 18: slots 0 to 17 exist, and the
  // bytes from 144 on are left untouched.
  if (size >= DETECTEDINFORMATION::kSizeWithOcr) {
    return kSlotEnd;
  }
  if (size >= DETECTEDINFORMATION::kSizeWithLampOff) {
    return kSlotLampOff + 1;
  }
  if (size >= DETECTEDINFORMATION::kSizeWithImprinter) {
    return kSlotImprinter + 1;
  }
  return kSlotMicr + 1;
}

// The records this module placed into host blocks, with their slot, so that
// a release frees exactly those and by their own type. A host record may
// hold anything when it arrives; nothing else is ever freed from it.
class CHostRecordRegistry {
 public:
  static CHostRecordRegistry& Instance() {
    // A function-local static is built on first use, and the language makes that safe when several
    // threads arrive together. All host blocks share this one registry.
    static CHostRecordRegistry registry;
    return registry;
  }
  void Add(const void* record, int slot) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The address is the key, so adding an address that is still listed replaces its slot number
    // instead of making a second entry.
    m_records[record] = slot;
  }
  // Removes the record when it was placed into that slot; true then.
  bool Take(const void* record, int slot) {
    // Lookup and erase happen under one lock. When two threads release the same record, only one
    // of them gets true, and so only one deletes it.
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_records.find(record);
    if (found == m_records.end() || found->second != slot) {
      return false;
    }
    m_records.erase(found);
    return true;
  }
  bool Contains(const void* record) {
    // Unlike Take, this asks only for the address, leaves the entry in place and does not care
    // which slot it belongs to.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_records.count(record) != 0;
  }

 private:
  std::mutex m_mutex;
  std::unordered_map<const void*, int> m_records;
};

void* ReadHostSlot(const unsigned char* host, int slot) {
  // The pointer is copied bytewise because the host's memory is raw bytes of unknown alignment.
  // Slot 16, for example, is read from bytes 128 to 135.
  void* value = nullptr;
  std::memcpy(&value, host + 8 * slot, sizeof(value));
  return value;
}

// Counterpart of ReadHostSlot. Neither checks the range, so the caller must keep the slot below
// what SlotEndFor gives for the block.
void WriteHostSlot(unsigned char* host, int slot, void* value) { std::memcpy(host + 8 * slot, &value, sizeof(value)); }

// Frees the host slot's record when this module placed it there.
void ReleaseHostSlot(unsigned char* host, int slot) {
  void* record = ReadHostSlot(host, slot);
  // An empty slot is normal and is passed over without a log entry.
  if (record == nullptr) {
    return;
  }
  // The entry is taken out before the record is deleted. Otherwise the heap could hand out the
  // same address again while the registry still listed it. A known record that turns up in a
  // different slot is refused too, since it would be deleted as the wrong type.
  if (!CHostRecordRegistry::Instance().Take(record, slot)) {
    LogError("VyrHostPageInformation, slot %d holds a record this module did not place (%p); left alone", slot, record);
    return;
  }
  DeleteSlotRecord(slot, record);
  // Nulling the slot makes a second release find nothing to do.
  WriteHostSlot(host, slot, nullptr);
}

// Reads the host record's size; false when it is too short to be a block.
bool ReadHostSize(const void* hostRecord, uint64_t& size) {
  if (hostRecord == nullptr) {
    return false;
  }
  // The first 8 bytes of a block are its size. Nothing beyond them is read until the size has
  // passed the check below.
  std::memcpy(&size, hostRecord, sizeof(size));
  if (size < DETECTEDINFORMATION::kMinSize) {
    LogError("VyrHostPageInformation, page information too small (cbSize=%llu)", static_cast<unsigned long long>(size));
    return false;
  }
  return true;
}

}  // namespace

// ------------------------------------------------------------ DETECTEDINFORMATION

void DETECTEDINFORMATION::Clear() {
  // These 14 slots are part of even the smallest block, so no size check is needed for them.
  // Deleting a null pointer does nothing.
  delete pImageInfo;
  delete pTextOrientationResult;
  delete pBarcodeResult;
  delete pDetectSlantResult;
  delete pPaperSizeResult;
  delete pAutoSizeResult;
  delete pMarginResult;
  delete pBlankPageResult;
  delete pColorOrGrayResult;
  delete pColorSaturationResult;
  delete pResolutionResult;
  delete pPatchcodeResult;
  delete pAdditionalImageInformation;
  delete pMicrResult;
  // A shorter block ends before these slots: their bytes are not its own.
  const int end = SlotEndFor(cbSize);
  // SlotEndFor gives one past the last slot, so "greater than" means the slot exists. A block of
  // 136 bytes ends at 17: it has the imprinter slot (16) but not the lamp-off slot (17).
  if (end > kSlotImprinter) {
    delete pImprinterResult;
  }
  if (end > kSlotLampOff) {
    delete pLampOffImageResult;
  }
  // The waveform and OCR slots arrived together with size 160, so one test covers both.
  if (end > kSlotOcr) {
    delete pMicrWaveformResult;
    delete pOcrResult;
  }
  // The size lies inside the range about to be zeroed, so it is saved and put back. Without it,
  // later calls could not tell which slots the block has.
  const uint64_t size = cbSize;
  const size_t clearBytes = static_cast<size_t>(8 * end);
  std::memset(static_cast<void*>(this), 0, clearBytes);
  cbSize = size;
}

bool DETECTEDINFORMATION::Copy(const DETECTEDINFORMATION& source) {
  // Copying a block onto itself would gain nothing, and it counts as a success.
  if (&source == this) {
    return true;
  }
  // A block too short for the basic slots is refused before any of them is touched.
  if (cbSize < kMinSize) {
    return false;
  }
  // Handled apart from the other plain records because the image description needs its pixel
  // pointer removed in the copy. Equal pointers, including two nulls, need no work.
  if (pImageInfo != source.pImageInfo) {
    delete pImageInfo;
    pImageInfo = NewImageInfoCopy(source.pImageInfo);
  }
  // From here on a failure does not stop the copy: the remaining slots are still mirrored, the
  // failed one stays null, and the result is false at the end.
  bool failed = source.pImageInfo != nullptr && pImageInfo == nullptr;
  MirrorPlain(pTextOrientationResult, source.pTextOrientationResult, failed);
  MirrorDeep(pBarcodeResult, source.pBarcodeResult, failed);
  MirrorPlain(pDetectSlantResult, source.pDetectSlantResult, failed);
  MirrorPlain(pPaperSizeResult, source.pPaperSizeResult, failed);
  MirrorPlain(pAutoSizeResult, source.pAutoSizeResult, failed);
  MirrorPlain(pMarginResult, source.pMarginResult, failed);
  MirrorPlain(pBlankPageResult, source.pBlankPageResult, failed);
  MirrorPlain(pColorOrGrayResult, source.pColorOrGrayResult, failed);
  MirrorPlain(pColorSaturationResult, source.pColorSaturationResult, failed);
  MirrorPlain(pResolutionResult, source.pResolutionResult, failed);
  MirrorPlain(pPatchcodeResult, source.pPatchcodeResult, failed);
  MirrorPlain(pAdditionalImageInformation, source.pAdditionalImageInformation, failed);
  MirrorPlain(pMicrResult, source.pMicrResult, failed);
  // Only this block's size decides the versioned slots; a source that is
  // shorter counts as having none there.
  tagIMPRINTERRESULT* const noImprinter = nullptr;
  tagLAMPOFFIMAGERESULT* const noLampOff = nullptr;
  tagMICRWAVEFORMRESULT* const noWaveform = nullptr;
  OCRRESULT* const noOcr = nullptr;
  // When this block has the slot but the source is too short for it, null is mirrored, which
  // deletes an old record here. When this block lacks the slot, the bytes are not touched at all.
  if (HasImprinterSlot()) {
    MirrorDeep(pImprinterResult, source.HasImprinterSlot() ? source.pImprinterResult : noImprinter, failed);
  }
  if (HasLampOffSlot()) {
    MirrorDeep(pLampOffImageResult, source.HasLampOffSlot() ? source.pLampOffImageResult : noLampOff, failed);
  }
  if (HasOcrSlots()) {
    MirrorDeep(pMicrWaveformResult, source.HasOcrSlots() ? source.pMicrWaveformResult : noWaveform, failed);
    MirrorDeep(pOcrResult, source.HasOcrSlots() ? source.pOcrResult : noOcr, failed);
  }
  return !failed;
}

void DETECTEDINFORMATION::SetImageInfo(const VYRIMAGEINFO* record) {
  // The stored record may be passed back in; deleting it first would leave nothing to copy from.
  if (record == pImageInfo) {
    return;
  }
  delete pImageInfo;
  pImageInfo = NewImageInfoCopy(record);
}

// ------------------------------------------------------------ host page information

bool VyrHostPageInformation::Fill(void* hostRecord, const DETECTEDINFORMATION* pageBlock) {
  uint64_t hostSize = 0;
  // Both arguments are checked before any host slot changes, so a refusal leaves the host block as
  // it was.
  if (!ReadHostSize(hostRecord, hostSize) || pageBlock == nullptr) {
    return false;
  }
  unsigned char* host = static_cast<unsigned char*>(hostRecord);
  const int end = SlotEndFor(hostSize);
  // The copies are made in a block of the host's version first, so the
  // host's memory sees nothing but finished records.
  DETECTEDINFORMATION mirror;
  // The mirror takes the host's size, so Copy fills just the slots the host knows: a host size of
  // 144 brings the lamp-off slot but no waveform or OCR. The cap keeps the mirror from claiming
  // more bytes than it really has.
  mirror.cbSize = hostSize < DETECTEDINFORMATION::kOwnSize ? hostSize : DETECTEDINFORMATION::kOwnSize;
  // A failed copy does not end the fill. The records that could be copied are still handed over,
  // so false can come with a partly filled host block.
  const bool copied = mirror.Copy(*pageBlock);
  unsigned char* fresh = reinterpret_cast<unsigned char*>(&mirror);
  for (int slot = kSlotImageInfo; slot < end; ++slot) {
    // A slot that holds a record this module did not place stays as it is
    // unless the page has a record for it.
    ReleaseHostSlot(host, slot);
    void* record = ReadHostSlot(fresh, slot);
    if (record != nullptr) {
      // Registered before it is written, so a pointer to a record made here does not appear in the
      // host's block without its entry.
      CHostRecordRegistry::Instance().Add(record, slot);
      WriteHostSlot(host, slot, record);
      // The record now belongs to the host slot. The mirror has to let go of it, or two blocks
      // would claim the same record.
      WriteHostSlot(fresh, slot, nullptr);
    }
  }
  return copied;
}

bool VyrHostPageInformation::Release(void* hostRecord) {
  uint64_t hostSize = 0;
  // Only slots within the size the host states now are visited, so the host must not shrink that
  // size between Fill and Release, or the records in the upper slots are not reached.
  if (!ReadHostSize(hostRecord, hostSize)) {
    return false;
  }
  unsigned char* host = static_cast<unsigned char*>(hostRecord);
  const int end = SlotEndFor(hostSize);
  for (int slot = kSlotImageInfo; slot < end; ++slot) {
    ReleaseHostSlot(host, slot);
  }
  // True means the block was readable. Records from elsewhere may still be in their slots, each
  // with a log entry.
  return true;
}

bool VyrHostPageInformation::IsOwnedRecord(const void* record) {
  // Null is answered without taking the registry's lock.
  return record != nullptr && CHostRecordRegistry::Instance().Contains(record);
}

// ------------------------------------------------------------ holder lifecycle

CVyrDetectedInformation::CVyrDetectedInformation() { Create(); }

CVyrDetectedInformation::CVyrDetectedInformation(const CVyrDetectedInformation& other) {
  // The new holder shares the block, it does not copy it: a change made through one holder is seen
  // through all that share it.
  if (other.m_pDetectedInformation != nullptr && other.m_pnUseCount != nullptr) {
    m_pDetectedInformation = other.m_pDetectedInformation;
    m_pnUseCount = other.m_pnUseCount;
    // Relaxed order is enough for counting up, because the other holder's own reference keeps the
    // block alive meanwhile.
    m_pnUseCount->fetch_add(1, std::memory_order_relaxed);
  }
}

CVyrDetectedInformation& CVyrDetectedInformation::operator=(const CVyrDetectedInformation& other) {
  // Two holders of the same block already have one count each, and two empty holders have nothing
  // to share, so neither case needs a change.
  if (&other == this || other.m_pDetectedInformation == m_pDetectedInformation) {
    return *this;
  }
  // The old block must be let go first, as the two pointers below are overwritten and its count
  // could not be reached afterwards.
  Release();
  if (other.m_pDetectedInformation != nullptr && other.m_pnUseCount != nullptr) {
    m_pDetectedInformation = other.m_pDetectedInformation;
    m_pnUseCount = other.m_pnUseCount;
    m_pnUseCount->fetch_add(1, std::memory_order_relaxed);
  }
  return *this;
}

void CVyrDetectedInformation::Release() {
  if (m_pDetectedInformation != nullptr && m_pnUseCount != nullptr) {
    // Only the holder whose own decrement takes the count from 1 to 0 frees
    // the block; the count is never read again after the decrement, so two
    // threads letting go at once cannot both free it.
    if (m_pnUseCount->fetch_sub(1, std::memory_order_acq_rel) == 1) {
      delete m_pDetectedInformation;
      delete m_pnUseCount;
    }
  }
  // Cleared for the last holder and for the others alike, so a repeated Release does nothing and
  // Create can start a new block.
  m_pDetectedInformation = nullptr;
  m_pnUseCount = nullptr;
}

bool CVyrDetectedInformation::Create() {
  // A holder that already has a block keeps it with its results; Create does not empty it.
  if (m_pDetectedInformation != nullptr) {
    return true;
  }
  DETECTEDINFORMATION* block = new (std::nothrow) DETECTEDINFORMATION;
  // The count starts at 1 for this holder. Both allocations are tried before either is checked, so
  // one test below covers every mix of failures.
  UseCount* count = new (std::nothrow) UseCount(1);
  if (block == nullptr || count == nullptr) {
    // A block without a count could never be freed by the sharing rule, so
    // the holder keeps neither.
    delete block;
    delete count;
    return false;
  }
  m_pDetectedInformation = block;
  m_pnUseCount = count;
  return true;
}

uint32_t CVyrDetectedInformation::GetUseCount() const {
  // 0 stands for an empty holder. With other threads at work, the number may be out of date as
  // soon as it is returned.
  return m_pnUseCount != nullptr ? m_pnUseCount->load(std::memory_order_acquire) : 0;
}

// ------------------------------------------------------------ getters

#define VYR_SLOT_GETTER(type, name, field)                                              \
  type* CVyrDetectedInformation::name() const {                                         \
    return m_pDetectedInformation != nullptr ? m_pDetectedInformation->field : nullptr; \
  }

// Each getter lends the block's own pointer, or null for an empty holder or slot. The caller must
// not delete it, and it stops being valid once a setter replaces the record or the last holder
// lets go.
VYR_SLOT_GETTER(VYRIMAGEINFO, GetImageInfo, pImageInfo)
VYR_SLOT_GETTER(TEXTORIENTATIONRESULT, GetTextOrientationResult, pTextOrientationResult)
VYR_SLOT_GETTER(BARCODERESULT, GetBarcodeResult, pBarcodeResult)
VYR_SLOT_GETTER(DETECTSLANTRESULT, GetDetectSlantResult, pDetectSlantResult)
VYR_SLOT_GETTER(PAPERSIZERESULT, GetPaperSizeResult, pPaperSizeResult)
VYR_SLOT_GETTER(AUTOSIZERESULT, GetAutoSizeResult, pAutoSizeResult)
VYR_SLOT_GETTER(MARGINRESULT, GetMarginResult, pMarginResult)
VYR_SLOT_GETTER(BLANKPAGERESULT, GetBlankPageResult, pBlankPageResult)
VYR_SLOT_GETTER(COLORORGRAYRESULT, GetColorOrGrayResult, pColorOrGrayResult)
VYR_SLOT_GETTER(COLORSATURATIONRESULT, GetColorSaturationResult, pColorSaturationResult)
VYR_SLOT_GETTER(RESOLUTIONRESULT, GetResolutionResult, pResolutionResult)
VYR_SLOT_GETTER(DETECTPATCHCODERESULT, GetPatchcodeResult, pPatchcodeResult)
VYR_SLOT_GETTER(ADDITIONALIMAGEINFORMATION, GetAdditionalImageInformation, pAdditionalImageInformation)
VYR_SLOT_GETTER(DETECTMICRRESULT, GetMicrResult, pMicrResult)
VYR_SLOT_GETTER(tagIMPRINTERRESULT, GetImprinterResult, pImprinterResult)
VYR_SLOT_GETTER(tagLAMPOFFIMAGERESULT, GetLampOffImageResult, pLampOffImageResult)
VYR_SLOT_GETTER(tagMICRWAVEFORMRESULT, GetMicrWaveformResult, pMicrWaveformResult)
VYR_SLOT_GETTER(OCRRESULT, GetOcrResult, pOcrResult)

#undef VYR_SLOT_GETTER

int32_t CVyrDetectedInformation::GetColorOrGrayImageMode() const {
  // Goes through the record getter, so an empty holder and a missing record both give 0. A stored
  // 0 cannot be told apart from them.
  const COLORORGRAYRESULT* record = GetColorOrGrayResult();
  return record != nullptr ? record->nImageMode : 0;
}

int32_t CVyrDetectedInformation::GetResolutionResultDPI() const {
  const RESOLUTIONRESULT* record = GetResolutionResult();
  return record != nullptr ? record->ResultDPI : 0;
}

int32_t CVyrDetectedInformation::GetFeedingType() const {
  const ADDITIONALIMAGEINFORMATION* record = GetAdditionalImageInformation();
  return record != nullptr ? record->nfeedingType : 0;
}

int32_t CVyrDetectedInformation::GetBlankPageDetectXResolution() const {
  // The resolution is worked out by the record itself; this only supplies the 0 for a page without
  // a blank-page result.
  const BLANKPAGERESULT* record = GetBlankPageResult();
  return record != nullptr ? record->GetDetectXResolution() : 0;
}

int32_t CVyrDetectedInformation::GetBlankPageDetectYResolution() const {
  const BLANKPAGERESULT* record = GetBlankPageResult();
  return record != nullptr ? record->GetDetectYResolution() : 0;
}

// ------------------------------------------------------------ setters

void CVyrDetectedInformation::SetImageInfo(const VYRIMAGEINFO* record) {
  // An empty holder ignores the call and does not create a block for it.
  if (m_pDetectedInformation != nullptr) {
    m_pDetectedInformation->SetImageInfo(record);
  }
}

// Stores a copy, so the caller keeps its record. Passing null empties the slot, and an empty
// holder ignores the call.
#define VYR_PLAIN_SETTER(type, name, field)                \
  void CVyrDetectedInformation::name(const type* record) { \
    if (m_pDetectedInformation != nullptr) {               \
      ReplacePlain(m_pDetectedInformation->field, record); \
    }                                                      \
  }

VYR_PLAIN_SETTER(TEXTORIENTATIONRESULT, SetTextOrientationResult, pTextOrientationResult)
VYR_PLAIN_SETTER(DETECTSLANTRESULT, SetDetectSlantResult, pDetectSlantResult)
VYR_PLAIN_SETTER(PAPERSIZERESULT, SetPaperSizeResult, pPaperSizeResult)
VYR_PLAIN_SETTER(AUTOSIZERESULT, SetAutoSizeResult, pAutoSizeResult)
VYR_PLAIN_SETTER(MARGINRESULT, SetMarginResult, pMarginResult)
VYR_PLAIN_SETTER(BLANKPAGERESULT, SetBlankPageResult, pBlankPageResult)
VYR_PLAIN_SETTER(COLORORGRAYRESULT, SetColorOrGrayResult, pColorOrGrayResult)
VYR_PLAIN_SETTER(COLORSATURATIONRESULT, SetColorSaturationResult, pColorSaturationResult)
VYR_PLAIN_SETTER(RESOLUTIONRESULT, SetResolutionResult, pResolutionResult)
VYR_PLAIN_SETTER(DETECTPATCHCODERESULT, SetPatchcodeResult, pPatchcodeResult)
VYR_PLAIN_SETTER(ADDITIONALIMAGEINFORMATION, SetAdditionalImageInformation, pAdditionalImageInformation)
VYR_PLAIN_SETTER(DETECTMICRRESULT, SetMicrResult, pMicrResult)

#undef VYR_PLAIN_SETTER

void CVyrDetectedInformation::SetLampOffImageResult(tagLAMPOFFIMAGERESULT* record) {
  // The caller's record hands its contents over and is left without them, which is why it is not
  // const here. Null empties the slot.
  if (m_pDetectedInformation != nullptr) {
    ReplaceMoving(m_pDetectedInformation->pLampOffImageResult, record);
  }
}

void CVyrDetectedInformation::SetMicrWaveformResult(tagMICRWAVEFORMRESULT* record) {
  if (m_pDetectedInformation != nullptr) {
    ReplaceMoving(m_pDetectedInformation->pMicrWaveformResult, record);
  }
}

void CVyrDetectedInformation::SetOcrResult(OCRRESULT* record) {
  if (m_pDetectedInformation != nullptr) {
    ReplaceMoving(m_pDetectedInformation->pOcrResult, record);
  }
}

bool CVyrDetectedInformation::SetBarcodeResult(const BARCODERESULT* record) {
  // Null is refused here and leaves the slot alone, unlike in the plain setters, where it removes
  // the record.
  if (m_pDetectedInformation == nullptr || record == nullptr) {
    return false;
  }
  BARCODERESULT*& slot = m_pDetectedInformation->pBarcodeResult;
  // The slot's record is reused rather than replaced, so a pointer a getter gave out earlier stays
  // valid and shows the new values. Copy runs only when a record exists.
  return EnsureRecord(slot) && slot->Copy(*record);
}

bool CVyrDetectedInformation::SetImprinterResult(const tagIMPRINTERRESULT* record) {
  if (m_pDetectedInformation == nullptr || record == nullptr) {
    return false;
  }
  tagIMPRINTERRESULT*& slot = m_pDetectedInformation->pImprinterResult;
  return EnsureRecord(slot) && slot->Copy(*record);
}

bool CVyrDetectedInformation::SetOcrResultCopy(const OCRRESULT* record) {
  if (m_pDetectedInformation == nullptr || record == nullptr) {
    return false;
  }
  OCRRESULT*& slot = m_pDetectedInformation->pOcrResult;
  // The caller's record keeps its contents, in contrast to SetOcrResult, which moves them out.
  return EnsureRecord(slot) && slot->Copy(*record);
}

bool CVyrDetectedInformation::SetLampOffImageResultCopy(const tagLAMPOFFIMAGERESULT* record) {
  if (m_pDetectedInformation == nullptr || record == nullptr) {
    return false;
  }
  tagLAMPOFFIMAGERESULT*& slot = m_pDetectedInformation->pLampOffImageResult;
  // Copying counterpart of SetLampOffImageResult, for a caller that still needs its record
  // afterwards.
  return EnsureRecord(slot) && slot->Copy(*record);
}

bool CVyrDetectedInformation::SetMicrWaveformData(const tagMICRWAVEFORMRESULT* record) {
  if (m_pDetectedInformation == nullptr || record == nullptr) {
    return false;
  }
  tagMICRWAVEFORMRESULT*& slot = m_pDetectedInformation->pMicrWaveformResult;
  return EnsureRecord(slot) && slot->Copy(*record);
}

bool CVyrDetectedInformation::SetMicrWaveformInfo(const tagMICRWAVEFORMINFO* info) {
  if (m_pDetectedInformation == nullptr || info == nullptr) {
    return false;
  }
  tagMICRWAVEFORMRESULT*& slot = m_pDetectedInformation->pMicrWaveformResult;
  if (!EnsureRecord(slot)) {
    return false;
  }
  // Passes on only the waveform description, for which the record is created when the page has
  // none yet.
  slot->CopyWaveformInfo(*info);
  return true;
}

bool CVyrDetectedInformation::SetColorOrGrayImageMode(int32_t mode) {
  // The first test also guards the second, which reaches into the block to create the record.
  if (m_pDetectedInformation == nullptr || !EnsureRecord(m_pDetectedInformation->pColorOrGrayResult)) {
    return false;
  }
  // A later SetColorOrGrayResult replaces the whole record and with it this mode, so the mode has
  // to be set after it.
  m_pDetectedInformation->pColorOrGrayResult->nImageMode = mode;
  return true;
}

bool CVyrDetectedInformation::SetResolutionResultDPI(int32_t dpi) {
  if (m_pDetectedInformation == nullptr || !EnsureRecord(m_pDetectedInformation->pResolutionResult)) {
    return false;
  }
  // Changed in place, so the other values of an existing record stay as they are.
  m_pDetectedInformation->pResolutionResult->ResultDPI = dpi;
  return true;
}

bool CVyrDetectedInformation::SetSide(int32_t side) {
  if (m_pDetectedInformation == nullptr || !EnsureRecord(m_pDetectedInformation->pAdditionalImageInformation)) {
    return false;
  }
  // Side and window ID live in the same record and can be set in either order.
  // SetAdditionalImageInformation swaps out the whole record, so it must come before both.
  m_pDetectedInformation->pAdditionalImageInformation->nSide = side;
  return true;
}

bool CVyrDetectedInformation::SetWindowID(int32_t windowId) {
  // Finds the record that SetSide may already have created, or creates it now.
  if (m_pDetectedInformation == nullptr || !EnsureRecord(m_pDetectedInformation->pAdditionalImageInformation)) {
    return false;
  }
  m_pDetectedInformation->pAdditionalImageInformation->nWindowID = windowId;
  return true;
}
