// The saved detection results: four kinds of result, each with the states
// of the steps that produced it, copied between a detection window's image
// and the entries of the list, and from the entries into other images.
#include "filterbase/steps/DetectionResultList.h"

#include <atomic>
#include <new>

#include "filterbase/ProcessList.h"
#include "foundation/log/LogFile.h"

namespace {

// One flag for the whole process: it affects every list and stays set until it is cleared again.
std::atomic<bool> g_failAllocations{false};

// Deletes the record through the image's own block and nulls the pointer, so that the freed record
// cannot be read or deleted again. An image without that block has nothing to clear.
void ClearBarcode(CVyrImageRasterAndInformation& image) {
  DETECTEDINFORMATION* block = image.GetDetectedInformation();
  if (block == nullptr) return;
  delete block->pBarcodeResult;
  block->pBarcodeResult = nullptr;
}
bool HasBarcode(const CVyrImageRasterAndInformation& image) { return !image.IsNullBarcodeResult(); }
// The receiver's record is deleted before the source's is read, so the two must be different
// images. A failed set is only logged; the caller gets no sign of it.
void CopyBarcode(CVyrImageRasterAndInformation& to, const CVyrImageRasterAndInformation& from) {
  ClearBarcode(to);
  if (!to.SetBarcodeResult(from.GetBarcodeResult())) {
    LogError("CDetectionResultList, SetBarcodeResult failed");
  }
}

void ClearTextOrientation(CVyrImageRasterAndInformation& image) { image.SetTextOrientationResult(nullptr); }
bool HasTextOrientation(const CVyrImageRasterAndInformation& image) { return !image.IsNullTextOrientationResult(); }
void CopyTextOrientation(CVyrImageRasterAndInformation& to, const CVyrImageRasterAndInformation& from) {
  to.SetTextOrientationResult(from.GetTextOrientationResult());
}

void ClearBlankPage(CVyrImageRasterAndInformation& image) { image.SetBlankPageResult(nullptr); }
bool HasBlankPage(const CVyrImageRasterAndInformation& image) { return !image.IsNullBlankPageResult(); }
void CopyBlankPage(CVyrImageRasterAndInformation& to, const CVyrImageRasterAndInformation& from) {
  to.SetBlankPageResult(from.GetBlankPageResult());
}

void ClearPatchcode(CVyrImageRasterAndInformation& image) { image.SetPatchcodeResult(nullptr); }
bool HasPatchcode(const CVyrImageRasterAndInformation& image) { return !image.IsNullPatchcodeResult(); }
void CopyPatchcode(CVyrImageRasterAndInformation& to, const CVyrImageRasterAndInformation& from) {
  to.SetPatchcodeResult(from.GetPatchcodeResult());
}

// Fills the second slot of a kind that has one step. Loops over the states must skip it before
// using the value as a process flag.
constexpr int kNoState = -1;

}  // namespace

// One kind of saved result: its record, the states that travel with it and
// its log texts.
struct CDetectionResultList::Kind {
  void (*clear)(CVyrImageRasterAndInformation&);
  bool (*has)(const CVyrImageRasterAndInformation&);
  void (*copy)(CVyrImageRasterAndInformation&, const CVyrImageRasterAndInformation&);
  // The process flags reset and copied together with the record; unused slots hold kNoState.
  int states[2];
  const char* copyText;
  // A format string that must take exactly three integers: FindOrAdd passes side, window and kind,
  // in that order.
  const char* failureText;
};

static const CDetectionResultList::Kind kBarcode = {
    ClearBarcode,         HasBarcode,
    CopyBarcode,          {ProcessList_DetectBarcode, kNoState},
    "set Barcode result", "SetBarcodeDetectionResult failed (%d, %d, %d)"};
static const CDetectionResultList::Kind kTextOrientation = {
    ClearTextOrientation,         HasTextOrientation,
    CopyTextOrientation,          {ProcessList_RecognizeTextOrientation, kNoState},
    "set TextOrientation result", "SetTextOrientationDetectionResult failed (%d, %d, %d)"};
// The one kind with two states. Each is copied on its own, so a source with detection DONE but the
// decision still open passes on only the first.
static const CDetectionResultList::Kind kBlankPage = {
    ClearBlankPage,         HasBlankPage,
    CopyBlankPage,          {ProcessList_BlankPageDetection, ProcessList_BlankPageDecision},
    "set BlankPage result", "SetBlankPageDetectionResult failed (%d, %d, %d)"};
static const CDetectionResultList::Kind kPatchcode = {
    ClearPatchcode,         HasPatchcode,
    CopyPatchcode,          {ProcessList_RecognizePatchcode, kNoState},
    "set Patchcode result", "SetPatchcodeDetectionResult failed (%d, %d, %d)"};

void CDetectionResultList::SetFailAllocationsForTesting(bool fail) { g_failAllocations = fail; }

// All three key fields must match; kind 0 is compared like any other number, not as a wildcard.
// The pointer points into the vector, so a later addDetectionResult may invalidate it.
CDetectionResultList::Entry* CDetectionResultList::findDetectionResult(const DetectionDestinationKey& key) {
  for (Entry& entry : m_entries) {
    if (entry.key.nSide == key.nSide && entry.key.nWindowID == key.nWindowID && entry.key.nKind == key.nKind) {
      return &entry;
    }
  }
  return nullptr;
}

// Does not look for an existing entry. A second one under the same key would never be found, so
// search first, as FindOrAdd does.
bool CDetectionResultList::addDetectionResult(const DetectionDestinationKey& key) {
  if (g_failAllocations) return false;
  std::unique_ptr<CVyrImageRasterAndInformation> image(new (std::nothrow) CVyrImageRasterAndInformation);
  if (!image) return false;
  try {
    // Growing the vector can throw. The list is then unchanged, the temporary entry frees the
    // image, and the caller sees false as for a failed image allocation.
    m_entries.push_back(Entry{std::move(image), key});
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

CDetectionResultList::Entry* CDetectionResultList::FindOrAdd(const DetectionDestinationKey& key, const Kind& kind) {
  if (Entry* entry = findDetectionResult(key)) return entry;
  // Adding reports only success, so the new entry is fetched by a second search. On failure two
  // lines are logged: the step that failed, then the kind's own text.
  if (!addDetectionResult(key)) {
    LogError("SetBarcodeDetectionResult, addDetectionResult(%d, %d, %d) failed", key.nSide, key.nWindowID, key.nKind);
  } else if (Entry* entry = findDetectionResult(key)) {
    return entry;
  } else {
    LogError("SetBarcodeDetectionResult, findDetectionResult(%d, %d, %d) failed", key.nSide, key.nWindowID, key.nKind);
  }
  LogError(kind.failureText, key.nSide, key.nWindowID, key.nKind);
  return nullptr;
}

// Replaces one kind within the entry and leaves its other kinds alone. For example, an entry with
// both blank-page states DONE, given a source with only detection DONE, ends with detection DONE
// and decision NOTYET.
bool CDetectionResultList::SetKind(const DetectionDestinationKey& key, CVyrImageRasterAndInformation* source,
                                   const Kind& kind) {
  Entry* entry = FindOrAdd(key, kind);
  if (entry == nullptr) return false;
  CVyrImageRasterAndInformation& stored = *entry->image;
  kind.clear(stored);
  for (int id : kind.states) {
    // CopyKind only ever raises a state to DONE, so without this reset an old DONE would outlive
    // the result it belonged to.
    if (id != kNoState) stored.SetProcessFlag(id, VYR_PROCESS_NOTYET);
  }
  // The entry has been created by now even if the key was new, so a null source can leave an empty
  // entry behind.
  if (source == nullptr) return true;
  CopyKind(stored, *source, kind);
  return true;
}

// Serves both directions, into the list and out of it. Record and states are handled separately: a
// DONE step without a record still passes on its state, and a missing record leaves the receiver's
// in place.
void CDetectionResultList::CopyKind(CVyrImageRasterAndInformation& to, CVyrImageRasterAndInformation& from,
                                    const Kind& kind) {
  if (kind.has(from)) {
    CLogFile::Printf("%s", kind.copyText);
    kind.copy(to, from);
  }
  // Only DONE travels: a state the source has not reached leaves the
  // receiver's own state alone.
  for (int id : kind.states) {
    if (id != kNoState && from.GetProcessFlag(id) == VYR_PROCESS_DONE) to.SetProcessFlag(id, VYR_PROCESS_DONE);
  }
}

bool CDetectionResultList::SetBarcodeDetectionResult(const DetectionDestinationKey& key,
                                                     CVyrImageRasterAndInformation* source) {
  return SetKind(key, source, kBarcode);
}

bool CDetectionResultList::SetTextOrientationDetectionResult(const DetectionDestinationKey& key,
                                                             CVyrImageRasterAndInformation* source) {
  return SetKind(key, source, kTextOrientation);
}

bool CDetectionResultList::SetBlankPageDetectionResult(const DetectionDestinationKey& key,
                                                       CVyrImageRasterAndInformation* source) {
  return SetKind(key, source, kBlankPage);
}

bool CDetectionResultList::SetPatchcodeDetectionResult(const DetectionDestinationKey& key,
                                                       CVyrImageRasterAndInformation* source) {
  return SetKind(key, source, kPatchcode);
}

void CDetectionResultList::GetDetectionResult(CVyrImageRasterAndInformation& image,
                                              const DetectionDestinationKey& key) {
  Entry* entry = findDetectionResult(key);
  // Not an error: GetDetectionResultForImage tries two keys, and either may have no entry. The
  // image stays as it was.
  if (entry == nullptr) {
    CLogFile::Printf("CVyrEditPageFilter::GetDetectionResult result not found");
    return;
  }
  for (const Kind* kind : {&kBarcode, &kTextOrientation, &kBlankPage, &kPatchcode}) {
    CopyKind(image, *entry->image, *kind);
  }
}

// Without additional information the image counts as side 0, window 0.
void CDetectionResultList::GetDetectionResultForImage(CVyrImageRasterAndInformation& image) {
  int32_t side = 0;
  int32_t window = 0;
  if (const ADDITIONALIMAGEINFORMATION* info = image.GetAdditionalImageInformation()) {
    side = info->nSide;
    window = info->nWindowID;
  }
  int32_t kind = static_cast<int32_t>(image.GetBinarizeMode());
  // Only binarize mode 0 is resolved by depth. A 24-bit image of side 1, window 2 in mode 0 is
  // looked up as {1, 2, 4}, an 8-bit one as {1, 2, 3}; any other mode is itself the kind.
  if (kind == 0) kind = image.GetBpp() == 24 ? 4 : 3;
  GetDetectionResult(image, {side, window, kind});
  // Must stay second, as a later copy overwrites an earlier one. Results found only under the
  // first key survive it.
  GetDetectionResult(image, {side, window, 0});
}
