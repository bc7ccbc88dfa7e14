// Barcode search: the page is brought to the library's form on working
// copies only. More than one bit per pixel is binarised (threshold 128,
// method 0 unless set); a 1-bit page whose set bit is white (flavour 1) is
// copied and inverted; a page still gathered in blocks is copied whole; a
// page the scanner turned is turned back. A 1-bit page of flavour 0 in one
// buffer goes to the library as it is. Cost: the library's lines, plus at
// most a binarisation or a copy and a turn of the page.
#include "imageops/libraries/VyrBarcode.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>

#include "foundation/buffers/VyrBufferBase.h"
#include "foundation/log/LogFile.h"
#include "imageops/algorithms/Rotation.h"
#include "imageops/libraries/VyrBinalize.h"
#include "platform/Platform.h"
#include "settings/VyrFilterSettingsElement.h"

// The library reads the host's record through its own view: the same
// bytes, field for field.
static_assert(sizeof(VYRBARDETECTINFO) == sizeof(DETECTBARCODEINFO));
// LibraryView copies one record over the other with memcpy, so a field moved in either type has to
// stop the build here; otherwise the library would read a pointer or an area bound from the wrong
// bytes.
static_assert(offsetof(VYRBARDETECTINFO, lpImage) == offsetof(DETECTBARCODEINFO, lpSubInfo));
static_assert(offsetof(VYRBARDETECTINFO, lpszLibraryPath) == offsetof(DETECTBARCODEINFO, lpszText));
static_assert(offsetof(VYRBARDETECTINFO, byFlags) == offsetof(DETECTBARCODEINFO, byFlags));
static_assert(offsetof(VYRBARDETECTINFO, dwTypeCount) == offsetof(DETECTBARCODEINFO, nItemCount));
static_assert(offsetof(VYRBARDETECTINFO, lpTypes) == offsetof(DETECTBARCODEINFO, lpItems));
static_assert(offsetof(VYRBARDETECTINFO, lAreaLeft) == offsetof(DETECTBARCODEINFO, nAreaLeft));
static_assert(offsetof(VYRBARDETECTINFO, lAreaBottom) == offsetof(DETECTBARCODEINFO, nAreaBottom));
static_assert(sizeof(VYRBARTYPEITEM) == sizeof(DETECTBARCODEITEM));
static_assert(sizeof(VYRBARIMAGEINFO) == sizeof(VYRIMAGEINFO));

namespace {

constexpr uint32_t kSetBitBlack = 0;

// Brings a side down to the library's coordinate range: 40000 pixels become 32767, 5000 stay 5000.
int32_t Capped(int32_t side) { return std::min(side, static_cast<int32_t>(CVyrBarcode::kMaxSide)); }

// The copy is shallow: its pointers are still the caller's, so what they name must outlive the
// search. Search replaces lpImage before the library sees it.
VYRBARDETECTINFO LibraryView(const DETECTBARCODEINFO& info) {
  VYRBARDETECTINFO request;
  std::memcpy(static_cast<void*>(&request), &info, sizeof(request));
  return request;
}

}  // namespace

CVyrBarcode::CVyrBarcode() { ResetResult(); }

// Runs while the library is still loaded, since the base class that frees it is destroyed after
// this body.
CVyrBarcode::~CVyrBarcode() { ReleaseResult(); }

// Forgets the result's pointers and frees nothing, so a filled result has to go through
// ReleaseResult instead.
void CVyrBarcode::ResetResult() { m_Result = BARCODEDETECTRESULT{}; }

bool CVyrBarcode::Init(const char* name) {
  if (m_lpfnVyrBarDetectBarcodeA != nullptr && m_lpfnVyrBarReleaseInfoA != nullptr) return true;
  const char* file = name != nullptr ? name : kLibraryName;
  if (!LoadLibrary(file)) {
    LogError("LoadLibrary(\"%s\") failed. (%d)", file, vyr::platform::GetLastErrorValue());
    LogError("Error LoadLibrary(%s)", file);
    return false;
  }
  m_lpfnVyrBarDetectBarcodeA = reinterpret_cast<PFN_VyrBarDetectBarcodeA>(GetProcAddress("VyrBarDetectBarcodeA"));
  m_lpfnVyrBarReleaseInfoA = reinterpret_cast<PFN_VyrBarReleaseInfoA>(GetProcAddress("VyrBarReleaseInfoA"));
  m_lpfnVyrBarIsOnePassModule = reinterpret_cast<PFN_VyrBarIsOnePassModule>(GetProcAddress("VyrBarIsOnePassModule"));
  // Search and release are needed as a pair, because a result that cannot be handed back would
  // stay allocated. Clearing both after a partial bind makes Search refuse to run.
  // VyrBarIsOnePassModule may be absent without failing the binding.
  if (m_lpfnVyrBarDetectBarcodeA == nullptr || m_lpfnVyrBarReleaseInfoA == nullptr) {
    m_lpfnVyrBarDetectBarcodeA = nullptr;
    m_lpfnVyrBarReleaseInfoA = nullptr;
    LogError("Error vyrcodes GetProcAddress");
    return false;
  }
  return true;
}

// The reset after the call keeps a second release, such as the destructor's, from handing the same
// pointers back twice.
int32_t CVyrBarcode::ReleaseResult() {
  if (m_lpfnVyrBarReleaseInfoA != nullptr) m_lpfnVyrBarReleaseInfoA(&m_Result);
  ResetResult();
  return 0;
}

// An answer of 0 counts as yes. Without the entry point the answer is no, and PassOrientations
// then splits the search in two.
bool CVyrBarcode::IsOnePassModule() const {
  return m_lpfnVyrBarIsOnePassModule != nullptr && m_lpfnVyrBarIsOnePassModule() == 0;
}

int32_t CVyrBarcode::SetBinarizeParameter(uint32_t threshold, uint32_t method) {
  m_BinarizeThreshold = threshold;
  m_BinarizeMethod = method;
  // A page prepared with the old setting would be shown as it was.
  m_HeldPage = nullptr;
  m_HeldShown = nullptr;
  return 0;
}

// The caller's pointer moves only after the rotation succeeded, so on failure it still names the
// unturned image. A turn of 0 is refused, so callers have to skip it.
bool CVyrBarcode::CancelRotation(CVyrImageRaster*& image, CVyrImageRaster& destination, int32_t degree) {
  CLogFile::Printf("CVyrBarcode::CancelRotation, image rotated(%d)", degree);
  // Brings the degree into 0 to 359, negative ones too: -90 gives 270, and 450 gives 90.
  const int32_t turn = ((degree % 360) + 360) % 360;
  if (image == nullptr || turn % 90 != 0 || turn == 0) {
    LogError("CVyrBarcode::CancelRotation, rotation failed");
    return false;
  }
  VYRIMAGEINFO record = *image->GetImageInfo();
  if (turn != 180) {
    std::swap(record.lWidth, record.lHeight);
    std::swap(record.lExtra1, record.lExtra2);
    std::swap(record.lXResolution, record.lYResolution);
    // Uses the width after the swap and rounds a line up to whole bytes: 1001 pixels of 1 bit give
    // 1008 / 8 = 126 bytes. A half turn skips this and keeps the source's line length.
    const uint64_t lineBits = uint64_t(uint32_t(record.lSpp)) * uint32_t(record.lBps) * uint32_t(record.lWidth);
    record.lSync = static_cast<int32_t>(((lineBits + 7) & ~uint64_t{7}) / 8);
    record.ullDataSize = uint64_t(uint32_t(record.lSync)) * uint32_t(record.lHeight);
    if (record.lRealImageHeight != 0) record.lRealImageHeight = record.lHeight;
  }
  record.lpData = nullptr;
  if (!destination.CreateImageEx(&record)) {
    LogError("CVyrBarcode::CancelRotation, create rotated image failed");
    return false;
  }
  // The rest of the full circle undoes the turn: a page turned by 90 is rotated by 270, one turned
  // by 270 by 90.
  if (!CRotation().Rotate(destination, *image, 360 - turn)) {
    LogError("CVyrBarcode::CancelRotation, rotation failed");
    return false;
  }
  image = &destination;
  return true;
}

// The result points at `page`, `work` or `turned`, depending on the last step needed, so all three
// have to outlive its use.
CVyrImageRaster* CVyrBarcode::PrepareImage(CVyrImageRasterAndInformation& page, CVyrImageRasterAndInformation& work,
                                           CVyrImageRaster& turned) {
  CVyrImageRaster* shown = &page;
  if (page.GetBpp() > 1) {
    // A new object for each preparation keeps library state held in its record from reaching
    // another page; its destructor releases that state.
    CVyrBinalize binalize;
    if (!binalize.Init()) return nullptr;
    binalize.SetParameter(m_BinarizeThreshold, m_BinarizeThreshold, m_BinarizeMethod);
    if (page.GetSize() != 0 && !binalize.Binalize(page, work)) return nullptr;
    shown = &work;
  }
  if (shown->GetCompType() != COMPTYPE_NONE) {
    LogError("CVyrBarcode::Detect, the library reads no compressed page");
    return nullptr;
  }
  // A page of the other flavour, or one whose blocks are not yet one
  // buffer, is read through a copy; the page keeps its bits.
  const bool setBitWhite = shown->GetPixelFlavor() != kSetBitBlack;
  const bool inBlocks = page.IsFileMode() || page.GetBufferTypeID() == rst::LISTBUFFER;
  // Binarised pixels already sit in `work`, so only a page still shown directly needs the copy.
  if (shown == &page && (setBitWhite || inBlocks)) {
    if (!work.Copy(page)) {
      LogError("CVyrBarcode::Detect, the page could not be copied");
      return nullptr;
    }
    shown = &work;
  }
  // A white flavour on the page itself has forced the copy above, so the inversion changes `work`
  // and not the caller's page.
  if (setBitWhite && shown->GetBpp() == 1) shown->SetFlavorAndImage(kSetBitBlack);
  const int32_t degree = page.GetImageLocationDegree();
  if (degree != 0 && !CancelRotation(shown, turned, degree)) {
    LogError("CancelRotation failed");
    return nullptr;
  }
  return shown;
}

// The page is noted last, so a failed preparation cannot match in Search, which compares addresses
// only. Where no working copy was needed, the held image is the page itself, which then has to
// stay alive.
bool CVyrBarcode::HoldPreparedPage(CVyrImageRasterAndInformation& page) {
  m_HeldPage = nullptr;
  m_HeldShown = PrepareImage(page, m_HeldWork, m_HeldTurned);
  if (m_HeldShown == nullptr) return false;
  m_HeldPage = &page;
  return true;
}

bool CVyrBarcode::Detect(CVyrImageRasterAndInformation& page, const DETECTBARCODEINFO& info) {
  return Search(page, LibraryView(info));
}

// `request` is a private copy, so pointing it at the local image does not reach the caller. A
// result still held is not released here; that has to happen before the next search, as
// DetectPasses does after each pass.
bool CVyrBarcode::Search(CVyrImageRasterAndInformation& page, VYRBARDETECTINFO request) {
  if (m_lpfnVyrBarDetectBarcodeA == nullptr) {
    LogError("CVyrBarcode::Detect, VyrBarDetectBarcodeA is not bound");
    return false;
  }
  CVyrImageRasterAndInformation work;
  CVyrImageRaster turned;
  CVyrImageRaster* shown = &page == m_HeldPage ? m_HeldShown : PrepareImage(page, work, turned);
  if (shown == nullptr) return false;
  VYRBARIMAGEINFO image;
  std::memcpy(static_cast<void*>(&image), shown->GetImageInfo(), sizeof(image));
  // Caps the copied record alone. The bytes per line stay, so a 1-bit line of 40000 pixels still
  // counts 5000 bytes although 32767 pixels are described.
  image.lWidth = Capped(image.lWidth);
  image.lHeight = Capped(image.lHeight);
  // Kept for CopyResult, which runs after the local image record is gone. They belong to the image
  // shown, so a turn or a doubling binarisation is already in them.
  m_ShownXResolution = static_cast<uint32_t>(image.lXResolution);
  m_ShownYResolution = static_cast<uint32_t>(image.lYResolution);
  request.lpImage = &image;
  const uint32_t code = m_lpfnVyrBarDetectBarcodeA(&request, &m_Result);
  if (code != VYRBAR_OK) {
    LogError("VyrBarDetectBarcode error %d", static_cast<int32_t>(code));
    return false;
  }
  return true;
}

std::vector<uint32_t> CVyrBarcode::PassOrientations(uint32_t orientation) const {
  if (orientation != kVyrBarBothWays || IsOnePassModule()) return {orientation};
  return {kVyrBarBarsUpright, kVyrBarBarsLying};
}

bool CVyrBarcode::CopyResult(BARCODERESULT& destination, int32_t orientation) const {
  // A null list counts as empty whatever dwCount says, and an empty result is a success. The bound
  // is tested before the cast because the entry count is signed.
  const uint32_t count = m_Result.lpItems != nullptr ? m_Result.dwCount : 0;
  if (count > static_cast<uint32_t>(INT32_MAX) || !destination.AllocateEntries(static_cast<int32_t>(count))) {
    destination.Clear();
    return false;
  }
  destination.nUnitX = static_cast<int32_t>(m_ShownXResolution);
  destination.nUnitY = static_cast<int32_t>(m_ShownYResolution);
  for (uint32_t i = 0; i < count; ++i) {
    const BARCODEDETECTITEM& item = m_Result.lpItems[i];
    BARCODEDATA& entry = destination.lpBarcodeData[i];
    entry.nBarcodeType = static_cast<int32_t>(item.dwBarType);
    entry.rcBarcode = VYRRECT{item.lLeft, item.lTop, item.lRight, item.lBottom};
    entry.nOrientation = orientation;
    if (!entry.SetText(item.lpszText)) {
      destination.Clear();
      return false;
    }
  }
  return true;
}

bool CVyrBarcode::DetectPasses(CVyrImageRasterAndInformation& page, const DETECTBARCODEINFO& info,
                               BARCODERESULT& found) {
  found.Clear();
  if (!HoldPreparedPage(page)) return false;
  VYRBARDETECTINFO request = LibraryView(info);
  const std::vector<uint32_t> orientations = PassOrientations(request.dwSearchOrientation);
  std::vector<BARCODERESULT> passes(orientations.size());
  int64_t total = 0;
  for (size_t p = 0; p < orientations.size(); ++p) {
    const uint32_t orientation = orientations[p];
    request.dwSearchOrientation = orientation;
    const bool searched = Search(page, request);
    const bool copied = searched && CopyResult(passes[p], static_cast<int32_t>(orientation));
    // Releases before the outcome is looked at, so neither a failed search nor a failed copy
    // leaves a result held.
    ReleaseResult();
    if (!copied) return false;
    total += passes[p].nBarcodeCount;
  }
  if (total > INT32_MAX || !found.AllocateEntries(static_cast<int32_t>(total))) {
    found.Clear();
    return false;
  }
  found.nUnitX = passes.empty() ? 0 : passes.front().nUnitX;
  found.nUnitY = passes.empty() ? 0 : passes.front().nUnitY;
  int32_t next = 0;
  // Joins the passes in search order without dropping duplicates: 3 codes upright and 2 lying fill
  // entries 0 to 2 and 3 to 4, and a code read in both passes appears twice.
  for (const BARCODERESULT& pass : passes) {
    for (int32_t i = 0; i < pass.nBarcodeCount; ++i) {
      if (!found.lpBarcodeData[next++].Copy(pass.lpBarcodeData[i])) {
        found.Clear();
        return false;
      }
    }
  }
  return true;
}

bool CVyrBarcode::CopyDetectInfo(DETECTBARCODEINFO& destination, const DETECTBARCODEINFO& source) {
  try {
    CopyDetectBarcodeInfo(&destination, &source);
  } catch (const std::bad_alloc&) {
    // The copy can run out of memory halfway; the reset frees the part already made.
    ResetDetectInfo(destination);
    return false;
  }
  return true;
}

void CVyrBarcode::ResetDetectInfo(DETECTBARCODEINFO& record) {
  // Freeing has to come before the memset, which wipes the pointers, and cbSize is written after
  // it for the same reason.
  FreeDetectBarcodeInfo(&record);
  std::memset(static_cast<void*>(&record), 0, sizeof(record));
  record.cbSize = sizeof(DETECTBARCODEINFO);
}
