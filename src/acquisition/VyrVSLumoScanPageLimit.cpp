// The page limit: how many pages may be in flight between the scanner and
// the host, and the semaphore messages that give a page's slot back.
//
// The scanner reads sheets far faster than a host fetches pages, and every
// page in flight holds its images. The loop takes one unit of a counting
// semaphore before each sheet; the unit comes back when the output stage
// deletes the sheet's semaphore message, once the host has its page. The
// count is a memory budget of 300 MiB over the size of one page image,
// halved when both sides of a sheet share one image, raised to the least
// the pipeline needs and, for a JPEG scan (which keeps far less), raised
// by that least once more. "MaxNumOfScanPages" overrides it.
#include <algorithm>
#include <new>

#include "acquisition/VyrVSLumoScan.h"
#include "foundation/log/LogFile.h"
#include "foundation/messages/VyrSemaphoreMsg.h"
#include "platform/Platform.h"
#include "scanner/VyrResultCodes.h"

namespace {

constexpr uint32_t kCompressionJpeg = 0x80;
// How often the page-limit wait looks at the host's abort.
constexpr uint32_t kPageLimitWaitSliceMs = 50;
constexpr uint32_t kCompositionRGB = CVyrWindowData::kCompositionRGB;

const char* TrueFalse(bool value) { return value ? "true" : "false"; }

// A window's top and bottom in lines at a resolution: signed, truncated to
// 32 bits as the sides are then compared unsigned.
uint32_t ToLines(int64_t units, int64_t resolution, int64_t mud) {
  return static_cast<uint32_t>(static_cast<int32_t>(units * resolution / mud));
}

}  // namespace

uint32_t CVyrVSLumoScan::GetScanSize() {
  const uint32_t scanSide = GetScanSide(CVyrSetting::SCANNER);
  const uint32_t reference = scanSide == 1 ? BACK : FRONT;
  const CVyrWindowData* window = WindowDataAt(CVyrSetting::SCANNER, reference, 0);
  const auto field = [window](uint32_t id) -> uint64_t { return window != nullptr ? window->GetValueOr(id, 0) : 0; };
  const int64_t mud = GetMUD();
  if (mud == 0) FailScan("CVyrVSLumo::GetMaxNumOfScanPages, mud == 0");

  const uint64_t width = field(CVyrWindowData::XResolution) * field(CVyrWindowData::Width) / static_cast<uint64_t>(mud);
  const uint64_t samples = field(CVyrWindowData::ImageComposition) == kCompositionRGB ? 3 : 1;
  const uint64_t lineBytes = (samples * field(CVyrWindowData::Bps) * width + 7) / 8;

  uint32_t top = UINT32_MAX;
  uint32_t bottom = 0;
  for (uint32_t side = FRONT; side <= BACK; ++side) {
    if (GetWindowCount(CVyrSetting::SCANNER, side) == 0) continue;
    const int64_t yResolution = GetYResolution(CVyrSetting::SCANNER, side, 0);
    const uint32_t host = GetHostSideOfScannerSide(side);
    const uint32_t windows = GetWindowCount(CVyrSetting::DRIVER, host);
    int64_t sideTop = 0;
    int64_t sideBottom = 0;
    for (uint32_t w = 0; w < windows; ++w) {
      const CVyrWindowData* hostWindow = WindowDataAt(CVyrSetting::DRIVER, host, w);
      if (hostWindow == nullptr) continue;
      const int64_t upper = static_cast<int32_t>(hostWindow->GetValueOr(CVyrWindowData::UpperLeftY, 0));
      const int64_t lower = upper + hostWindow->GetValueOr(CVyrWindowData::Length, 0);
      sideTop = w == 0 ? upper : std::min(sideTop, upper);
      sideBottom = w == 0 ? lower : std::max(sideBottom, lower);
    }
    top = std::min(top, ToLines(sideTop, yResolution, mud));
    bottom = std::max(bottom, ToLines(sideBottom, yResolution, mud));
  }

  uint64_t lines = 0;
  if (!DoAutosizeCutInVS(reference)) {
    lines = bottom > top ? bottom - top : 0;
  } else {
    // The software cuts the page out of the whole window.
    lines = field(CVyrWindowData::Length) * field(CVyrWindowData::YResolution) / static_cast<uint64_t>(mud);
  }
  // A page of 4 GiB or more counts as 4 GiB: its limit is the least anyway.
  return static_cast<uint32_t>(std::min<uint64_t>(lines * lineBytes, UINT32_MAX));
}

uint32_t CVyrVSLumoScan::GetMaxNumOfScanPages() {
  CLogFile::Printf("CVyrVSLumo::GetMaxNumOfScanPages start");
  const uint32_t scanSide = GetScanSide(CVyrSetting::SCANNER);
  const uint32_t size = GetScanSize();
  if (size == 0) FailScan("CVyrVSLumo::GetMaxNumOfScanPages, scanSize == 0");
  uint32_t pages = kPageMemoryBudget / size;
  CLogFile::Printf("%d * 1024 * 1024 / %d = %d", 300, static_cast<int32_t>(size), static_cast<int32_t>(pages));

  // Both sides of a sheet in one page image.
  const bool complexDuplex = (scanSide == 2 || scanSide == 3) && m_bMultiStream != 0;
  if (complexDuplex) pages >>= 1;
  const bool duplexFilter = m_ImageSetting.IsDuplexFilterOn(m_nFeedingType.load());
  CLogFile::Printf("bComplexDuplex : %s, bDuplexFilterOn : %s", TrueFalse(complexDuplex), TrueFalse(duplexFilter));
  // A filter that needs both sides of a sheet needs both of their pages.
  const uint32_t minimum = duplexFilter && !complexDuplex ? 2 : 1;
  if (pages < minimum) {
    pages = minimum;
  } else {
    const uint32_t reference = scanSide == 1 ? BACK : FRONT;
    const CVyrWindowData* window = WindowDataAt(CVyrSetting::SCANNER, reference, 0);
    if (window != nullptr && window->GetValueOr(CVyrWindowData::CompType, 0) == kCompressionJpeg) {
      CLogFile::Printf("IsSavingMemoryScan returns true");
      pages += minimum;
    }
  }
  uint32_t value = 0;
  if (m_GeneralKey.QueryValue(value, "MaxNumOfScanPages") == vyr::platform::kErrorSuccess &&
      static_cast<int32_t>(value) >= static_cast<int32_t>(minimum))
    pages = value;
  CLogFile::Printf("CVyrVSLumo::GetMaxNumOfScanPages end, number:%d", static_cast<int32_t>(pages));
  return pages;
}

bool CVyrVSLumoScan::ControlScanPagesStart(CVyrSemaphore& semaphore) {
  CLogFile::Printf("ScanPage pre WaitForSingleObject(semaphore)");
  if (!semaphore.IsValid()) return false;
  // A unit comes back when the host takes a page. Pages a stage holds back
  // (a sheet kept for batch separation) give none back until the batch
  // ends, so the host's abort must end the wait too.
  while (!semaphore.wait(kPageLimitWaitSliceMs)) {
    if (m_bAbortScan.load()) {
      CLogFile::Printf("ScanPage, the host aborts the scan while the page limit is reached");
      return false;
    }
  }
  CLogFile::Printf("ScanPage start(semaphore)");
  return true;
}

bool CVyrVSLumoScan::ControlScanPagesEnd(CVyrSemaphore& semaphore) {
  if (!semaphore.IsValid()) {
    LogError("getDuplicateHandle m_hd==NULL");
    LogError("semaphore DuplicateHandle failed");
    return false;
  }
  CVyrSemaphore duplicate;
  if (!semaphore.Duplicate(duplicate)) {
    LogError("error semaphoreMsg DuplicateHandle failed :GetLastError=%d",
             static_cast<int32_t>(vyr::platform::GetLastErrorValue()));
    LogError("semaphore DuplicateHandle failed");
    return false;
  }
  auto* message = new (std::nothrow) CVyrSemaphoreMsg(std::move(duplicate));
  if (!PushToScanQueue(message)) {
    LogError("error :m_qScanImage.Push(CreateFilterObjectMsg())");
    return false;
  }
  return true;
}

bool CVyrVSLumoScan::WaitForPreviousProcess() {
  CLogFile::Printf("SCVyrVSLumo::WaitForPreviousProcess, start");
  CVyrSemaphore semaphore;
  if (!semaphore.create(1, 1) || !ControlScanPagesStart(semaphore) || !ControlScanPagesEnd(semaphore)) {
    LogError("CVyrVSLumo::HandleManualFeed, !ControlScanPagesStart || !ControlScanPagesEnd");
    return false;
  }
  CLogFile::Printf("SCVyrVSLumo::WaitForPreviousProcess, between push and wait");
  // Signalled when the output stage deletes the message: everything pushed
  // before it has been handed on or deleted.
  if (!semaphore.wait(VYR_INFINITE) || !semaphore.release()) {
    LogError("CVyrVSLumo::HandleManualFeed, !semaphore.wait() || !semaphore.release()");
    return false;
  }
  CLogFile::Printf("SCVyrVSLumo::WaitForPreviousProcess, end");
  return true;
}

void CVyrVSLumoScan::IncrementScanPageCount() {
  // Without a combined stream the two sides of a duplex sheet come in two
  // passes; the sheet is counted once.
  if (m_bMultiStream == 0 && IsDuplexScan() && m_bBackSideFirst) return;
  IncrementFedSheetCount();
}
