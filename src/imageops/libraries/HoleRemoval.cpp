/*
 * Finds punched holes in page images through a library loaded on demand, and later fills them.
 * Detection describes the image in the library's record, calls the detect entry and gives the
 * resulting handle to a holder; deletion builds a new record, passes the handle back and closes
 * it. One mutex guards loading, binding and the detect calls, while filling and closing call the
 * library outside it. Closing takes that mutex itself for a moment, so a holder must not be made
 * to close its handle while the mutex is held.
 */
#include "imageops/libraries/HoleRemoval.h"

#include <algorithm>
#include <new>

#include "foundation/base/InstanceHandle.h"
#include "foundation/log/LogFile.h"

namespace {

// The library passes handles as 64-bit integers and the holder keeps a void*. Going through
// uintptr_t makes the round trip exact where pointers are 64 bits wide.
uint64_t LibraryHandleOf(void* handle) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle)); }
void* HolderHandleOf(uint64_t handle) { return reinterpret_cast<void*>(static_cast<uintptr_t>(handle)); }

}  // namespace

CHoleRemoval& CHoleRemoval::Instance() {
  // Built on first use, destroyed (the library freed) at process exit.
  static CHoleRemoval instance;
  return instance;
}

CHoleRemoval::~CHoleRemoval() { Unload(); }

// Takes no lock itself: UnloadForTesting() holds m_mutex around it, the destructor does not. The
// pointers are cleared before the library is freed so that none is left pointing into it.
void CHoleRemoval::Unload() {
  m_lpfnImgDeleteHole1_close.store(nullptr);
  m_lpfnImgDeleteHole2_close.store(nullptr);
  m_lpfnImgDeleteHole1_detect = nullptr;
  m_lpfnImgDeleteHole1_delete = nullptr;
  m_lpfnImgDeleteHole2_detect = nullptr;
  m_lpfnImgDeleteHole2_delete = nullptr;
  FreeLibrary();
}

void CHoleRemoval::UnloadForTesting() {
  std::lock_guard<std::mutex> lock(m_mutex);
  Unload();
}

// True means the library is loaded, not that every entry was found. After a failed load the entry
// pointers are still null, so callers ignore the return value and test the pointer they need.
bool CHoleRemoval::EnsureLoaded() {
  if (m_hModule != nullptr) return true;
  if (!LoadLibrary(OwnModuleHandle(), kLibraryName)) {
    LogError("CHoleRemoval, LoadLibrary(\"%s\") failed", kLibraryName);
    return false;
  }
  m_lpfnImgDeleteHole1_detect = reinterpret_cast<PFN_ImgDeleteHole1_detect>(GetProcAddress("ImgDeleteHole1_detect"));
  m_lpfnImgDeleteHole1_delete = reinterpret_cast<PFN_ImgDeleteHole1_delete>(GetProcAddress("ImgDeleteHole1_delete"));
  m_lpfnImgDeleteHole2_detect = reinterpret_cast<PFN_ImgDeleteHole2_detect>(GetProcAddress("ImgDeleteHole2_detect"));
  m_lpfnImgDeleteHole2_delete = reinterpret_cast<PFN_ImgDeleteHole2_delete>(GetProcAddress("ImgDeleteHole2_delete"));
  // The close entries are atomic because CloseThrough() reads them after it has let go of the
  // mutex; the other four are read under it.
  m_lpfnImgDeleteHole1_close.store(reinterpret_cast<PFN_ImgDeleteHole1_close>(GetProcAddress("ImgDeleteHole1_close")));
  m_lpfnImgDeleteHole2_close.store(reinterpret_cast<PFN_ImgDeleteHole2_close>(GetProcAddress("ImgDeleteHole2_close")));
  return true;
}

// ------------------------------------------------------------ holders

int32_t CHoleRemoval::CloseThrough(const std::atomic<PFN_ImgDeleteHole1_close>& entry, void* handle) {
  CHoleRemoval& removal = Instance();
  {
    // The lock covers loading only, so a slow close does not hold up detections on other threads.
    std::lock_guard<std::mutex> lock(removal.m_mutex);
    removal.EnsureLoaded();
  }
  const PFN_ImgDeleteHole1_close close = entry.load();
  // Without the library or its close the handle counts as closed.
  return close != nullptr ? close(LibraryHandleOf(handle)) : 0;
}

int32_t CHoleRemoval::CloseSimplex(void* handle) { return CloseThrough(Instance().m_lpfnImgDeleteHole1_close, handle); }
// CloseThrough() can take this entry too because both close types name the same function type.
int32_t CHoleRemoval::CloseDuplex(void* handle) { return CloseThrough(Instance().m_lpfnImgDeleteHole2_close, handle); }

// The caller owns the new holder. Any kind other than kSimplex gets the duplex close.
CHoleHandle* CHoleRemoval::NewHandle(uint8_t kind) {
  return new (std::nothrow) CHoleHandle(
      kind, nullptr, kind == CHoleHandle::kSimplex ? &CHoleRemoval::CloseSimplex : &CHoleRemoval::CloseDuplex);
}

// When the holder refuses, a local holder of the same kind takes the new handle and closes it as
// it goes out of scope at the end of this function.
void CHoleRemoval::GiveHandle(CHoleHandle& holder, uint64_t handle) {
  if (holder.SetHandle(HolderHandleOf(handle))) return;
  // The old handle would not close and stays; the new one is closed now
  // rather than lost in the library.
  CHoleHandle orphan(holder.GetKind(), HolderHandleOf(handle),
                     holder.IsDuplex() ? &CHoleRemoval::CloseDuplex : &CHoleRemoval::CloseSimplex);
}

// ------------------------------------------------------------ records

bool CHoleRemoval::check(const CVyrImageRaster* image) {
  if (image == nullptr) return false;
  if (image->GetBpp() == 1) return true;
  LogError("CHoleRemoval::check, invalide mode");
  return false;
}

bool CHoleRemoval::RecordOf(CVyrImageRaster& image, PUNCHFIXIMAGE& record) {
  if (image.GetFileType() == VYR_FILETYPE_TEMPFILE || image.GetCompType() != 0) {
    LogError("CHoleRemoval, the image is not uncompressed in memory");
    return false;
  }
  // With three samples in line order, one image line is three runs of GetSync() bytes, one for
  // each colour. A sync of 320 gives 960 bytes per line, and 100 lines give 96000. In other
  // layouts GetSync() already covers the whole line.
  const bool planes = image.GetSpp() == 3 && image.GetRGBOrder() == LINE_ORDER;
  const uint64_t bytesPerLine = uint64_t{image.GetSync()} * (planes ? 3 : 1);
  // Computed in 64 bits so that the test against UINT32_MAX sees the true size and not a wrapped
  // one.
  const uint64_t bytes = bytesPerLine * image.GetHeight();
  // The library reads lines x bytes per line: the buffer must hold them.
  if (bytes > UINT32_MAX || bytes > image.GetSize()) {
    LogError("CHoleRemoval, the image does not hold its lines (%llu of %u bytes)",
             static_cast<unsigned long long>(bytes), image.GetSize());
    return false;
  }
  record = PUNCHFIXIMAGE{};
  // The record borrows the image's buffer, so it is valid only while that buffer stays where it
  // is.
  record.lpData = image.GetPtr();
  record.dwWidth = image.GetWidth();
  record.dwHeight = image.GetHeight();
  record.dwBytesPerLine = static_cast<uint32_t>(bytesPerLine);
  record.dwDataSize = static_cast<uint32_t>(bytes);
  // The record has room for one resolution, so 300 x 200 is passed as 300.
  record.dwResolution = std::max(image.GetXResolution(), image.GetYResolution());
  // Three samples of 8 bits give 24, a bilevel image gives 1.
  record.byBitsPerPixel = static_cast<uint8_t>(image.GetSpp() * image.GetBps());
  record.dwRGBOrder = image.GetRGBOrder() == LINE_ORDER ? 1 : 0;
  return true;
}

uint32_t CHoleRemoval::SidesAligned(int32_t firstDegree, int32_t secondDegree) {
  // Pairs such as 0/180 and 90/90 give 1, while 0/0 and 90/270 give 0. Only these exact values
  // match: 360 or -90 counts as not aligned.
  const bool aligned = (firstDegree == 90 && secondDegree == 90) || (firstDegree == 270 && secondDegree == 270) ||
                       (firstDegree == 0 && secondDegree == 180) || (firstDegree == 180 && secondDegree == 0);
  return aligned ? 1 : 0;
}

// ------------------------------------------------------------ detection

bool CHoleRemoval::DetectSimplex(CVyrImageRasterAndInformation& image, CHoleHandle& holder, uint8_t level) {
  CLogFile::Printf("CHoleRemoval::DetectSimplex start");
  PUNCHFIXIMAGE record;
  uint64_t handle = 0;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    EnsureLoaded();
    if (m_lpfnImgDeleteHole1_detect == nullptr) {
      LogError("CHoleRemoval::DetectSimplex m_lpfnImgDeleteHole1_detect is null");
      return false;
    }
    if (!RecordOf(image, record)) return false;
    // Detections write the level under the mutex; it is atomic for GetLevel(), which reads it
    // without the lock.
    m_byLevel.store(level, std::memory_order_relaxed);
    PUNCHFIXSIMPLEX parameters;
    parameters.dwLevel = level;
    const int32_t result = m_lpfnImgDeleteHole1_detect(&record, nullptr, &parameters, &handle);
    // A negative result is logged but does not change the return value, so true does not mean that
    // holes were found.
    if (result < 0) {
      LogError("CHoleRemoval::DetectSimplex, ImgDeleteHole1_detect return 0x%x", static_cast<uint32_t>(result));
    }
  }
  // Must stay outside the locked block. Replacing the holder's old handle closes it through
  // CloseThrough(), which locks m_mutex again, and std::mutex is not recursive: the thread would
  // deadlock.
  if (handle != 0) GiveHandle(holder, handle);
  CLogFile::Printf("CHoleRemoval::DetectSimplex end");
  return true;
}

bool CHoleRemoval::DetectDuplex(CVyrImageRasterAndInformation& first, CVyrImageRasterAndInformation* second,
                                CHoleHandle& holder, uint8_t level) {
  CLogFile::Printf("CHoleRemoval::DetectDuplex start");
  // Also catches a null second side before it is dereferenced below.
  if (!check(second)) return false;
  PUNCHFIXIMAGE firstRecord;
  PUNCHFIXIMAGE secondRecord;
  // Both records are built before the lock is taken, so a bad image fails here without loading the
  // library.
  if (!RecordOf(first, firstRecord) || !RecordOf(*second, secondRecord)) return false;
  PUNCHFIXDUPLEX parameters;
  parameters.dwSidesAligned = SidesAligned(first.GetImageLocationDegree(), second->GetImageLocationDegree());
  uint64_t handle = 0;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    EnsureLoaded();
    if (m_lpfnImgDeleteHole2_detect == nullptr) {
      LogError("CHoleRemoval::DetectDuplex m_lpfnImgDeleteHole2_detect is null");
      return false;
    }
    m_byLevel.store(level, std::memory_order_relaxed);
    parameters.byLevel = level;
    const int32_t result = m_lpfnImgDeleteHole2_detect(&firstRecord, nullptr, &secondRecord, &parameters, &handle);
    if (result < 0) {
      LogError("CHoleRemoval::DetectDuplex, ImgDeleteHole2_detect return 0x%x", static_cast<uint32_t>(result));
    }
  }
  if (handle != 0) GiveHandle(holder, handle);
  CLogFile::Printf("CHoleRemoval::DetectDuplex end");
  return true;
}

// ------------------------------------------------------------ deletion

bool CHoleRemoval::DeleteSimplex(CVyrImageRasterAndInformation& image, CHoleHandle& holder) {
  return Delete(image, holder, false);
}

bool CHoleRemoval::DeleteDuplex(CVyrImageRasterAndInformation& image, CHoleHandle& holder) {
  return Delete(image, holder, true);
}

bool CHoleRemoval::Delete(CVyrImageRasterAndInformation& image, CHoleHandle& holder, bool duplex) {
  const char* name = duplex ? "CHoleRemoval::DeleteDuplex" : "CHoleRemoval::DeleteSimplex";
  CLogFile::Printf("%s start", name);
  PFN_ImgDeleteHole1_delete entry = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    EnsureLoaded();
    // The pointer is copied under the lock and called after it, so several images can be filled at
    // once. The library must stay loaded until those calls return.
    entry = duplex ? m_lpfnImgDeleteHole2_delete : m_lpfnImgDeleteHole1_delete;
  }
  // Returning here leaves the image untouched and the holder's handle open.
  if (entry == nullptr) {
    LogError(duplex ? "CHoleRemoval::DeleteDuplex m_lpfnImgDeleteHole2_delete is null"
                    : "CHoleRemoval::DeleteSimplex m_lpfnImgDeleteHole1_delete is null");
    return false;
  }
  // Comes before RecordOf() so that the record describes the image as this call leaves it. The
  // matching call with 0 at the end runs whether or not the fill worked.
  image.SetFlavorAndImage(1);
  PUNCHFIXIMAGE record;
  if (RecordOf(image, record)) {
    const int32_t result = entry(&record, LibraryHandleOf(holder.GetHandle()));
    if (result < 0) {
      LogError(duplex ? "CHoleRemoval::DeleteDuplex, m_lpfnImgDeleteHole2_delete return 0x%x"
                      : "CHoleRemoval::DeleteSimplex, m_lpfnImgDeleteHole1_delete return 0x%x",
               static_cast<uint32_t>(result));
    }
  }
  // The handle is closed even when the record or the fill failed, so one detection serves one
  // deletion, and true does not prove that the holes were filled.
  holder.CloseHandle();
  image.SetFlavorAndImage(0);
  CLogFile::Printf("%s end", name);
  return true;
}
