/*
 * Keeps an image's VYRIMAGEINFO record in step with the buffer that holds its bytes while the
 * image is created, resized, copied, moved or extended band by band. Sizes flow from the record to
 * the buffer: ResizeBuffer multiplies lines by line length, and SetSizeFor allocates, then writes
 * the data pointer and size back into the record. A line length must therefore be in the record
 * before a height can size anything. Copy and operator= duplicate bytes, whereas Attach, TakeImage
 * and PutContent hand the buffer itself over. Two process-wide hooks let tests replace the retry
 * pause and refuse allocations.
 */
#include "foundation/image/VyrImageRaster.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "foundation/buffers/VyrListBuffer.h"
#include "foundation/buffers/VyrVectorBuffer.h"
#include "foundation/log/LogFile.h"

namespace {

constexpr int32_t kThreeSamples = 3;

// Shared by all images in the process and atomic, so a hook can be swapped while another thread is
// sizing an image. Null means normal behaviour.
std::atomic<CVyrImageRaster::SleepHook> g_sleepHook{nullptr};
std::atomic<CVyrImageRaster::AllocationHook> g_allocationHook{nullptr};

// Clamps instead of truncating: 6,000,000,000 becomes 4,294,967,295, where a plain cast would give
// the plausible but wrong 1,705,032,704.
uint32_t SaturateToU32(uint64_t value) { return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value); }

}  // namespace

// ------------------------------------------------------------------ seams

void CVyrImageRaster::SetSleepHookForTesting(SleepHook hook) { g_sleepHook.store(hook); }

void CVyrImageRaster::SetAllocationHookForTesting(AllocationHook hook) { g_allocationHook.store(hook); }

void CVyrImageRaster::Pause() {
  // The hook is loaded once into a local, so the pointer tested is the pointer called even if it
  // is reset in between.
  if (SleepHook hook = g_sleepHook.load()) {
    hook(kRetryPauseMs);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(kRetryPauseMs));
}

// A hook that returns false makes the step fail as if memory had run out, which exercises the
// retry and undo paths without a real shortage.
bool CVyrImageRaster::AllocationAllowed(AllocationStep step, uint32_t bytes) {
  AllocationHook hook = g_allocationHook.load();
  return hook == nullptr || hook(step, bytes);
}

// ------------------------------------------------------------------ life

CVyrImageRaster::~CVyrImageRaster() = default;

void CVyrImageRaster::ClearImageInfo() { m_vyrImageInfo = VyrEmptyImageInfo(); }

// ------------------------------------------------------------------ getters

uint32_t CVyrImageRaster::GetExtra1() const { return static_cast<uint32_t>(m_vyrImageInfo.lExtra1); }
uint32_t CVyrImageRaster::GetExtra2() const { return static_cast<uint32_t>(m_vyrImageInfo.lExtra2); }
// The record's fields are signed but the getters return unsigned values, so a negative field reads
// as a very large number: -1 becomes 4,294,967,295.
uint32_t CVyrImageRaster::GetWidth() const { return static_cast<uint32_t>(m_vyrImageInfo.lWidth); }
uint32_t CVyrImageRaster::GetHeight() const { return static_cast<uint32_t>(m_vyrImageInfo.lHeight); }
uint32_t CVyrImageRaster::GetSync() const { return static_cast<uint32_t>(m_vyrImageInfo.lSync); }
uint32_t CVyrImageRaster::GetBps() const { return static_cast<uint32_t>(m_vyrImageInfo.lBps); }
uint32_t CVyrImageRaster::GetSpp() const { return static_cast<uint32_t>(m_vyrImageInfo.lSpp); }
uint32_t CVyrImageRaster::GetRGBOrder() const { return static_cast<uint32_t>(m_vyrImageInfo.lRGBOrder); }
uint32_t CVyrImageRaster::GetXResolution() const { return static_cast<uint32_t>(m_vyrImageInfo.lXResolution); }
uint32_t CVyrImageRaster::GetYResolution() const { return static_cast<uint32_t>(m_vyrImageInfo.lYResolution); }
uint32_t CVyrImageRaster::GetFileType() const { return static_cast<uint32_t>(m_vyrImageInfo.lFileType); }
uint32_t CVyrImageRaster::GetCompType() const { return static_cast<uint32_t>(m_vyrImageInfo.lCompType); }
uint32_t CVyrImageRaster::GetCompArgument() const { return static_cast<uint32_t>(m_vyrImageInfo.lCompArgument); }
uint32_t CVyrImageRaster::GetPixelFlavor() const { return static_cast<uint32_t>(m_vyrImageInfo.lPixelFlavor); }
uint32_t CVyrImageRaster::GetRealImageHeight() const { return static_cast<uint32_t>(m_vyrImageInfo.lRealImageHeight); }

uint32_t CVyrImageRaster::GetBpp() const { return GetSpp() * GetBps(); }

// Bytes from one image line to the next. Line-order colour stores three plane lines per image line
// and lSync covers just one of them, so a sync of 100 gives 300; otherwise the sync is the whole
// line. The multiplication is done in 64 bits because three times a large sync can pass 32 bits.
uint64_t CVyrImageRaster::GetLineSize64() const {
  if (GetSpp() == kThreeSamples && GetRGBOrder() == static_cast<uint32_t>(LINE_ORDER)) {
    return uint64_t{GetSpp()} * GetSync();
  }
  return GetSync();
}

uint32_t CVyrImageRaster::GetLineSize() const { return SaturateToU32(GetLineSize64()); }

// The bytes that the pixels need without padding, worked out from the format and not from lSync.
// For line-order colour this is one plane line: 100 pixels of three 8-bit samples give 100 there,
// but 300 in pixel order. Adding 7 rounds partial bytes up, so 10 one-bit pixels take 2 bytes.
uint64_t CVyrImageRaster::GetNaturalLineSize64() const {
  const bool planes = GetSpp() == kThreeSamples && GetRGBOrder() == static_cast<uint32_t>(LINE_ORDER);
  const uint64_t samples = planes ? 1 : GetSpp();
  return (uint64_t{GetWidth()} * samples * GetBps() + 7) / 8;
}

// ------------------------------------------------------------------ setters

bool CVyrImageRaster::SetWidth(int32_t width) {
  // Changes the record alone: neither lSync nor the buffer follows a new width, and the same holds
  // for the depth setters below.
  m_vyrImageInfo.lWidth = width;
  return true;
}
bool CVyrImageRaster::SetBps(int32_t bps) {
  m_vyrImageInfo.lBps = bps;
  return true;
}
bool CVyrImageRaster::SetSpp(int32_t spp) {
  m_vyrImageInfo.lSpp = spp;
  return true;
}
bool CVyrImageRaster::SetXResolution(int32_t dpi) {
  m_vyrImageInfo.lXResolution = dpi;
  return true;
}
bool CVyrImageRaster::SetYResolution(int32_t dpi) {
  m_vyrImageInfo.lYResolution = dpi;
  return true;
}
bool CVyrImageRaster::SetRGBOrder(int32_t order) {
  // With three samples this changes what GetLineSize64 returns, but the buffer keeps its size
  // until the next resize.
  m_vyrImageInfo.lRGBOrder = order;
  return true;
}
bool CVyrImageRaster::SetCompType(int32_t compType) {
  m_vyrImageInfo.lCompType = compType;
  return true;
}
bool CVyrImageRaster::SetPixelFlavor(int32_t flavour) {
  m_vyrImageInfo.lPixelFlavor = flavour;
  return true;
}

// Unlike the other setters this one also sizes the buffer, so samples, order and sync must be in
// place first. The result is that of the resize.
bool CVyrImageRaster::SetHeight(int32_t lines) {
  m_vyrImageInfo.lHeight = lines;
  return ResizeBuffer();
}

void CVyrImageRaster::RefreshImageInfo() {
  if (GetBufferTypeID() == rst::LISTBUFFER) {
    return;  // GetPtr would merge the blocks of a page still being gathered
  }
  // The buffer may have moved or changed size since the record was last written, so both data
  // fields are read again.
  m_vyrImageInfo.lpData = GetPtr();
  m_vyrImageInfo.ullDataSize = GetSize();
}

// Returns the image's own record, not a copy, so the pointer is valid only as long as the image,
// and later changes to the image show through it.
VYRIMAGEINFO* CVyrImageRaster::GetImageInfo() {
  RefreshImageInfo();
  return &m_vyrImageInfo;
}

// ------------------------------------------------------------------ sizing

bool CVyrImageRaster::SizeBufferOnce(uint32_t n, NewBytes newBytes) {
  // Only vector and list buffers are asked for the overwrite variant, for callers that will fill
  // the new bytes themselves. Other buffer types fall through to the plain SetSize.
  if (newBytes == NewBytes::Overwritten) {
    if (auto* vector = dynamic_cast<rst::CVyrVectorBuffer*>(m_pBuffer)) return vector->SetSizeForOverwrite(n);
    if (auto* list = dynamic_cast<rst::CVyrListBuffer*>(m_pBuffer)) return list->SetSizeForOverwrite(n);
  }
  return m_pBuffer->SetSize(n);
}

bool CVyrImageRaster::SetSizeOnce(uint32_t n, NewBytes newBytes) {
  // SizeBufferOnce dereferences m_pBuffer without a check, so the buffer has to exist before it is
  // called.
  if (!EnsureBuffer()) {
    return false;
  }
  if (!AllocationAllowed(AllocationStep::BufferSize, n) || !SizeBufferOnce(n, newBytes)) {
    LogError("SetSize error size=%d", static_cast<int32_t>(n));
    return false;
  }
  return true;
}

bool CVyrImageRaster::SetSize(uint32_t n) { return SetSizeFor(n, NewBytes::Zero); }

// Sizes the buffer, makes it contiguous if it is a list, and only then updates the record. If the
// sizing itself fails, the record is not touched here.
bool CVyrImageRaster::SetSizeFor(uint32_t n, NewBytes newBytes) {
  if (n > kMaxImageBytes) {
    LogError("SetSize error size=%d", static_cast<int32_t>(n));
    return false;
  }
  // Only large requests are repeated, since memory may become free during the pause; a small one
  // gets a single try.
  const uint32_t tries = n > kLargeAllocationThreshold ? kLargeAllocationTries : 1;
  bool sized = false;
  for (uint32_t attempt = 0; attempt < tries && !sized; ++attempt) {
    sized = SetSizeOnce(n, newBytes);
    if (!sized) {
      Pause();
    }
  }
  if (!sized) {
    return false;
  }

  // A list buffer must merge into one block before the record can point at
  // its bytes; the merge is another large allocation, so it is retried too.
  if (n != 0 && GetBufferTypeID() == rst::LISTBUFFER) {
    uint8_t* merged = nullptr;
    for (uint32_t attempt = 0; attempt < tries && merged == nullptr; ++attempt) {
      if (AllocationAllowed(AllocationStep::ContiguousPointer, n)) {
        merged = GetPtr();
      }
      if (merged == nullptr) {
        Pause();
      }
    }
    if (merged == nullptr) {
      // Gives up the bytes that could not be merged. This nested call has n == 0, so it skips the
      // merge step and cannot recurse further, and it clears the record when it succeeds.
      SetSize(0);
      return false;
    }
  }

  if (n == 0) {
    // Size 0 resets the whole record, format included. Callers that want to keep the format must
    // empty the buffer directly, as ResizeBuffer does.
    ClearImageInfo();
    return true;
  }
  m_vyrImageInfo.ullDataSize = n;
  m_vyrImageInfo.lpData = GetPtr();
  return true;
}

bool CVyrImageRaster::ImageBytesFor(uint64_t lines, uint32_t& bytes) const {
  const uint64_t total = lines * GetLineSize64();  // both below 2^32: no wrap
  if (total > kMaxImageBytes) {
    return false;
  }
  bytes = static_cast<uint32_t>(total);
  return true;
}

// Three cases: with a line length and a height the buffer gets their product, with a height alone
// nothing happens yet, and with no height the buffer is emptied.
bool CVyrImageRaster::ResizeBuffer(NewBytes newBytes) {
  const uint64_t line = GetLineSize64();
  const uint32_t height = GetHeight();
  if (line != 0 && height != 0) {
    uint32_t bytes = 0;
    if (!ImageBytesFor(height, bytes)) {
      LogError("CVyrImageRaster::ResizeBuffer, image too large (h=%u, line=%llu)", height,
               static_cast<unsigned long long>(line));
      return false;
    }
    return newBytes == NewBytes::Zero ? SetSize(bytes) : SetSizeFor(bytes, newBytes);
  }
  if (height != 0) {
    return true;  // no line length yet: nothing to size
  }
  // No lines: the image keeps its format and holds no bytes.
  if (!EnsureBuffer()) {
    return false;
  }
  // Goes to the buffer directly because this class's SetSize(0) would also clear width, depth and
  // resolution.
  if (!m_pBuffer->SetSize(0)) {
    LogError("SetSize error size=%d", 0);
    return false;
  }
  m_vyrImageInfo.lpData = nullptr;
  m_vyrImageInfo.ullDataSize = 0;
  return true;
}

// Turns a byte count into whole lines and sizes the buffer to those: 1000 bytes at 300 per line
// give 3 lines and a 900-byte buffer. Without a line length the byte count is used as it is.
bool CVyrImageRaster::ResizeHeight(uint32_t bytes, NewBytes newBytes) {
  const uint64_t line = GetLineSize64();
  if (line == 0) {
    return newBytes == NewBytes::Zero ? SetSize(bytes) : SetSizeFor(bytes, newBytes);
  }
  if (bytes > kMaxImageBytes) {
    LogError("CVyrImageRaster::ResizeHeight, size too large (%u)", bytes);
    return false;
  }
  // ResizeBuffer reads the height from the record, so it has to be stored first.
  m_vyrImageInfo.lHeight = static_cast<int32_t>(bytes / line);
  return ResizeBuffer(newBytes);
}

// ------------------------------------------------------------------ creation

bool CVyrImageRaster::CreateImage(int32_t width, int32_t height, int32_t bitsPerPixel) {
  VYRIMAGEINFO info{};
  info.lWidth = width;
  info.lHeight = height;
  switch (bitsPerPixel) {
    case 1:
    case 8:
    case 12:
    case 16:
      info.lSpp = 1;
      break;
    case 24:
    case 36:
    case 48:
      info.lSpp = 3;
      break;
    default:
      info.lSpp = 0;  // refused below: no line length can be computed
      break;
  }
  // 36 bits become three samples of 12, while 12 bits are one sample of 12. The zero test avoids
  // dividing by zero for a refused depth, whose computed sync is then 0 and fails in
  // CreateImageEx.
  info.lBps = info.lSpp != 0 ? bitsPerPixel / info.lSpp : 0;
  return CreateImageEx(&info);
}

bool CVyrImageRaster::CreateImageEx(const VYRIMAGEINFO* record, NewBytes newBytes) {
  CLogFile::Printf("CVyrImageRaster::CreateImageEx start");
  if (record == nullptr) {
    LogError("CVyrImageRaster::CreateImageEx failed %d", -1);
    return false;
  }
  // The caller's record may be an older, shorter version: read only the
  // bytes that it says it has.
  uint64_t givenSize = 0;
  // cbSize is the record's first field, so these eight bytes can be read before the rest of the
  // length is known.
  std::memcpy(&givenSize, record, sizeof(givenSize));
  if (givenSize < kVyrImageInfoMinSize || m_vyrImageInfo.cbSize < kVyrImageInfoMinSize) {
    return false;
  }
  VYRIMAGEINFO info{};
  // The smaller size limits both sides: a 68-byte record leaves lFileType and later fields at
  // their defaults, and a longer one cannot overrun info.
  std::memcpy(&info, record, static_cast<size_t>(std::min<uint64_t>(givenSize, kVyrImageInfoSize)));
  if (info.lWidth < 1 || info.lHeight < 1) {
    return false;
  }
  // What the record did not carry is reset, the reserved bytes stay zero, and
  // the data fields are this image's own, not the caller's.
  info.cbSize = kVyrImageInfoSize;
  info.dwReserved36 = 0;
  std::memset(info.byReserved88, 0, sizeof(info.byReserved88));
  info.lpData = nullptr;
  info.ullDataSize = 0;
  m_vyrImageInfo = info;

  // A sync of 0 asks for a computed one. It covers all samples of a pixel side by side, which is
  // why the order is forced to PIXEL_ORDER; a caller who wants line order must supply the sync of
  // one plane line.
  if (m_vyrImageInfo.lSync == 0) {
    const uint64_t sync = (uint64_t{GetWidth()} * GetSpp() * GetBps() + 7) / 8;
    if (sync < 1 || sync > kMaxImageBytes) {
      return false;
    }
    m_vyrImageInfo.lSync = static_cast<int32_t>(sync);
    m_vyrImageInfo.lRGBOrder = PIXEL_ORDER;
  }
  const bool sized = ResizeBuffer(newBytes);
  CLogFile::Printf("CVyrImageRaster::CreateImageEx finished");
  return sized;
}

// ------------------------------------------------------------------ copying

bool CVyrImageRaster::Copy(CVyrImageRaster& source) {
  if (&source == this) {
    return true;
  }
  source.RefreshImageInfo();
  m_vyrImageInfo = source.m_vyrImageInfo;
  // A vector buffer gives one contiguous block, so the Read below can fill it in a single call
  // whatever buffer type the source uses.
  if (!SetType(rst::VECTORBUFFER)) {
    LogError("CVyrImageRaster::Copy SetType Failed");
    return false;
  }
  const uint32_t size = source.GetSize();
  if (!SetSize(size)) {
    LogError("CVyrImageRaster::Copy SetSize Failed (%d)", static_cast<int32_t>(size));
    return false;
  }
  if (!source.Seek(0, SEEK_SET)) {
    LogError("CVyrImageRaster::Copy Seek Failed");
    return false;
  }
  if (source.Read(GetPtr(), GetSize()) != GetSize()) {
    LogError("CVyrImageRaster::Copy Read Failed");
    return false;
  }
  // Copying moves the positions of both images, and both are set back to the start.
  if (!Seek(0, SEEK_SET)) {
    LogError("CVyrImageRaster::Copy Seek SEEK_SET Failed");
    return false;
  }
  if (!source.Seek(0, SEEK_SET)) {
    LogError("CVyrImageRaster::Copy src.Seek SEEK_SET Failed");
    return false;
  }
  m_vyrImageInfo.lpData = GetPtr();
  return true;
}

CVyrImageRaster& CVyrImageRaster::operator=(CVyrImageRaster& source) {
  if (&source == this || source.GetPtr() == GetPtr()) {
    return *this;
  }
  source.RefreshImageInfo();
  m_vyrImageInfo = source.m_vyrImageInfo;
  if (source.GetPtr() == GetPtr()) {
    return *this;
  }
  const uint32_t size = source.GetSize();
  if (!SetSize(size)) {
    // The record must not go on describing (and pointing at) the source's
    // bytes when this image could not take them.
    LogError("CVyrImageRaster::operator=, SetSize failed (%d)", static_cast<int32_t>(size));
    if (m_pBuffer != nullptr) {
      // Empties the buffer directly, without the allocation hook and retries that have just
      // refused this image.
      m_pBuffer->SetSize(0);
    }
    ClearImageInfo();
    return *this;
  }
  if (size != 0) {
    Seek(0, SEEK_SET);
    Write(source.GetPtr(), size);
    Seek(0, SEEK_SET);
  }
  return *this;
}

void CVyrImageRaster::Attach(CVyrImageRaster& source) {
  if (&source == this) {
    return;
  }
  // Must come before ClearImageInfo, which wipes the source's record. No bytes are copied.
  m_vyrImageInfo = source.m_vyrImageInfo;
  SetBuffer(source.DetachBuffer());
  source.ClearImageInfo();
}

// ------------------------------------------------------------------ appending

bool CVyrImageRaster::PutContent(CVyrImageRaster& source) {
  if (&source == this) {
    return false;
  }
  // An empty band counts as appended and changes nothing.
  if (source.GetSize() == 0) {
    return true;
  }
  const bool wasEmpty = GetSize() == 0;
  source.RefreshImageInfo();

  // Work out the new record first and commit it only once the bytes are
  // appended, so a refusal or a failed append leaves this image as it was.
  VYRIMAGEINFO updated = wasEmpty ? source.m_vyrImageInfo : m_vyrImageInfo;
  if (wasEmpty) {
    // The first band supplies the format, but its lines and bytes are added below like those of
    // later bands, so both counts start from 0.
    updated.lHeight = 0;
    updated.ullDataSize = 0;
  }
  const uint64_t totalBytes = uint64_t{GetSize()} + source.GetSize();
  // Held in 64 bits so that the sum can be compared with INT32_MAX before it is narrowed.
  int64_t totalLines = updated.lHeight;
  // Only uncompressed bands add lines: 1000 lines plus a band of 200 give 1200. A compressed band
  // adds bytes and leaves the height alone.
  if (source.GetCompType() == 0) {
    totalLines += source.GetHeight();
  }
  if (totalBytes > kMaxImageBytes || totalLines > INT32_MAX) {
    LogError("CVyrImageRaster::PutContent, image too large (%llu bytes, %lld lines)",
             static_cast<unsigned long long>(totalBytes), static_cast<long long>(totalLines));
    return false;
  }
  updated.lHeight = static_cast<int32_t>(totalLines);
  updated.ullDataSize += source.m_vyrImageInfo.ullDataSize;

  const bool large = source.GetSize() > kFileBufferThreshold || GetSize() > kFileBufferThreshold;
  if (large && GetBufferTypeID() == rst::LISTBUFFER && source.GetBufferTypeID() != rst::LISTBUFFER) {
    CLogFile::Printf(
        "CVyrImageRaster::PutContent threshold over and GetBufferTypeID() == LISTBUFFER && "
        "Buffer.GetBufferTypeID()!=LISTBUFFER");
    // Has to happen before DetachBuffer, because it converts the buffer that the source still
    // holds.
    if (!source.SetType(rst::FILEBUFFER)) {
      return false;
    }
  }

  // Asked while the source still owns its buffer, so a refusal needs no undoing.
  if (!AllocationAllowed(AllocationStep::AppendBlock, source.GetSize())) {
    LogError("CVyrImageRaster::PutContent, the band cannot be appended (%u bytes)", source.GetSize());
    return false;
  }
  rst::CVyrBufferBase* band = source.DetachBuffer();
  if (!AppendBuffer(band)) {
    source.SetBuffer(band);  // the source keeps its bytes when the append fails
    return false;
  }
  m_vyrImageInfo = updated;
  return true;
}

// On success the source object is deleted and the caller's pointer set to null, so it must have
// been made with new. On failure the caller still owns it. An empty source succeeds and is deleted
// too.
bool CVyrImageRaster::PutContent(CVyrImageRaster*& source) {
  if (source == nullptr || !PutContent(*source)) {
    return false;
  }
  delete source;
  source = nullptr;
  return true;
}

// Moves record and buffer like Attach, but neither checks for the same object nor clears the
// temporary's record.
void CVyrImageRaster::TakeImage(CVyrImageRaster& temporary) {
  m_vyrImageInfo = temporary.m_vyrImageInfo;
  SetBuffer(temporary.DetachBuffer());
}
