// The entry points of the text reader: each request checked before a byte
// of the page is read, the reading kept behind a handle (a number of the
// reader's own table, never an address) until it is closed, the last
// failure kept per thread. No exception leaves the library.
#define VYR_TEXTREAD_IMPLEMENTATION
#include "runtime/vyrtextread/VyrTextReadApi.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

#include "runtime/support/HandleTable.h"
#include "runtime/vyrtextread/TextReading.h"

namespace {

// A handle's answers: the reading and the records handed out from it.
struct Handle {
  textread::Reading reading;
  std::vector<VYROCRCHAR> best;
  std::vector<VYROCRCHAR> second;
};

// The calling thread's last failure, in the static TLS block on POSIX
// (initial-exec): the reader is loaded and freed page after page, and a
// block the loader made on a thread's first use would leave the host's
// threads a TLS vector entry of a freed module, which the leak checker
// scans as a garbage range at exit.
#ifdef _WIN32
thread_local int32_t g_lastError = VYROCR_OK;
#else
thread_local int32_t g_lastError __attribute__((tls_model("initial-exec"))) = VYROCR_OK;
#endif

vyrrt::HandleTable<Handle>& Handles() {
  static vyrrt::HandleTable<Handle> table(0x0C7);
  return table;
}

VYROCRHANDLE Fail(int32_t error) {
  g_lastError = error;
  return nullptr;
}

std::vector<VYROCRCHAR> EntriesOf(const std::vector<vyrrt::ReadChar>& chars, bool second) {
  std::vector<VYROCRCHAR> entries(chars.size());
  for (size_t i = 0; i < chars.size(); ++i) {
    entries[i].byCode = static_cast<uint8_t>(second ? chars[i].second : chars[i].code);
    entries[i].byScore = second ? chars[i].secondScore : chars[i].score;
    entries[i].dwLeft = chars[i].left;
    entries[i].dwTop = chars[i].top;
    entries[i].dwRight = chars[i].right;
    entries[i].dwBottom = chars[i].bottom;
  }
  return entries;
}

bool PageFits(const uint8_t* image, int32_t width, int32_t height, int32_t sync, int32_t dpi) {
  return image != nullptr && width >= 1 && height >= 1 && dpi >= 1 && sync >= 1 &&
         static_cast<int64_t>(sync) * 8 >= width;
}

textread::Area ClipArea(const OCR_INFORMATIONEX& info) {
  const auto clip = [](int64_t v, int32_t limit) { return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, limit)); };
  textread::Area area;
  area.left = clip(info.nAreaLeft, info.nWidth);
  area.right = clip(info.nAreaRight, info.nWidth);
  area.top = clip(std::min(info.nAreaY1, info.nAreaY2), info.nHeight);
  area.bottom = clip(std::max(info.nAreaY1, info.nAreaY2), info.nHeight);
  return area;
}

VYROCRHANDLE Read(const OCR_INFORMATIONEX& info) {
  try {
    const textread::PageBits page{info.pImg, static_cast<uint32_t>(info.nWidth), static_cast<uint32_t>(info.nHeight),
                                  static_cast<size_t>(info.nSync)};
    auto handle = std::make_shared<Handle>();
    handle->reading = textread::ReadArea(page, ClipArea(info), info.dwMode == VYROCR_MODE_FIRST_LINE,
                                         info.dwCharacterType);
    if (handle->reading.chars.size() > std::numeric_limits<uint16_t>::max()) return Fail(VYROCR_E_MEMORY);
    handle->best = EntriesOf(handle->reading.chars, false);
    handle->second = EntriesOf(handle->reading.chars, true);
    g_lastError = VYROCR_OK;
    return reinterpret_cast<VYROCRHANDLE>(static_cast<uintptr_t>(Handles().Add(std::move(handle))));
  } catch (const std::bad_alloc&) {
    return Fail(VYROCR_E_MEMORY);
  } catch (...) {
    return Fail(VYROCR_E_INTERNAL);
  }
}

std::shared_ptr<Handle> Find(VYROCRHANDLE handle) {
  return Handles().Find(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle)));
}

}  // namespace

VYROCRHANDLE VyrCreateOCRHandleEx(const OCR_INFORMATIONEX* info) {
  if (info == nullptr || !PageFits(info->pImg, info->nWidth, info->nHeight, info->nSync, info->nDpi)) {
    return Fail(VYROCR_E_PARAMETER);
  }
  return Read(*info);
}

VYROCRHANDLE VyrCreateOCRHandle(const uint8_t* image, int32_t width, int32_t height, int32_t sync, int32_t dpi) {
  if (!PageFits(image, width, height, sync, dpi)) return Fail(VYROCR_E_PARAMETER);
  OCR_INFORMATIONEX info;
  info.pImg = image;
  info.nWidth = width;
  info.nHeight = height;
  info.nSync = sync;
  info.nDpi = dpi;
  info.nAreaRight = width;
  info.nAreaY2 = height;
  return Read(info);
}

int32_t VyrGetOcrInfo(VYROCRHANDLE handle, VYROCRINFO* info) {
  if (info == nullptr) return g_lastError = VYROCR_E_PARAMETER;
  const std::shared_ptr<Handle> found = Find(handle);
  if (!found) return g_lastError = VYROCR_E_HANDLE;
  info->wCandidates = found->reading.chars.empty() ? 0 : 2;
  info->wLines = found->reading.lines;
  info->dwReserved = 0;
  return VYROCR_OK;
}

int32_t VyrGetOcrResult(VYROCRHANDLE handle, int32_t index, VYROCRANSWER* answer, int32_t /*reserved*/) {
  if (answer == nullptr) return g_lastError = VYROCR_E_PARAMETER;
  const std::shared_ptr<Handle> found = Find(handle);
  if (!found) return g_lastError = VYROCR_E_HANDLE;
  if (found->reading.chars.empty() || index < 0 || index > 1) return g_lastError = VYROCR_E_CANDIDATE;
  const bool second = index == 1;
  answer->wLength = static_cast<uint16_t>(found->reading.chars.size());
  answer->lpszString = second ? found->reading.second.c_str() : found->reading.best.c_str();
  answer->lpChars = second ? found->second.data() : found->best.data();
  return VYROCR_OK;
}

void VyrCloseOCRHandle(VYROCRHANDLE handle) {
  if (!Handles().Remove(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle)))) g_lastError = VYROCR_E_HANDLE;
}

int32_t VyrGetLastOcrError() { return g_lastError; }
