/*
 * Erases show-through by handing the library one record as both source and target. Colour bands go
 * straight through; a gray page is widened to three equal samples a pixel in a temporary buffer,
 * erased there and narrowed back. Init must come first, since it binds the entry point and sets
 * the level that every call shares.
 */
#include "imageops/libraries/VyrEraseBackPage.h"

#include <algorithm>
#include <memory>
#include <new>

#include "foundation/log/LogFile.h"

namespace {

constexpr uint64_t kLargestCopy = 0x7FFFFFFF;

}  // namespace

bool CVyrEraseBackPage::raw_GetProcAddress() {
  m_lpfnEraseBackPage = Bind<PFN_EraseBackPage>("EraseBackPage");
  return m_lpfnEraseBackPage != nullptr;
}

bool CVyrEraseBackPage::Init(uint32_t level) {
  CLogFile::Printf("CVyrEraseBackPage::Init(%d)", level);
  if (!CVyrIpBase::Init()) return false;
  m_Record.dwLevel = level;
  return true;
}

bool CVyrEraseBackPage::InPlace(CVyrImageRaster& image) {
  VYRPIXIMAGEINFO copy;
  if (!CanCall(m_lpfnEraseBackPage) || !PrepareImage(image, copy, "CVyrEraseBackPage")) return false;
  return m_lpfnEraseBackPage(&copy, &copy, &m_Record) != 0;
}

bool CVyrEraseBackPage::PageGray(CVyrImageRaster& page) {
  const uint32_t bitsPerPixel = page.GetSpp() * page.GetBps();
  if (bitsPerPixel != 8) {
    LogError("CVyrEraseBackPage::PageGray, unsupported bpp(%d)", bitsPerPixel);
    return false;
  }
  VYRPIXIMAGEINFO gray;
  if (!CanCall(m_lpfnEraseBackPage) || !PrepareImage(page, gray, "CVyrEraseBackPage::PageGray")) return false;
  const uint64_t width = page.GetWidth();
  const uint64_t height = page.GetHeight();
  const uint64_t sync = page.GetSync();
  // Worked out in 64 bits so that a large page cannot wrap: 2480 x 3508 pixels need 26,099,520
  // bytes.
  const uint64_t size = width * 3 * height;
  // This wrapper reads and writes the gray bytes itself, so it takes them
  // from the buffer (whatever its kind), which must hold every line.
  uint8_t* samples = page.GetPtr();
  if (samples == nullptr || sync < width || page.GetSize() < sync * height) {
    LogError("CVyrEraseBackPage::PageGray, the page does not hold its lines");
    return false;
  }
  std::unique_ptr<uint8_t[]> triplets(size <= kLargestCopy ? new (std::nothrow) uint8_t[size] : nullptr);
  // An oversized page and a failed allocation both leave a null pointer. A size of 0 needs its own
  // test, because a zero-length new[] succeeds.
  if (!triplets || size == 0) {
    LogError("CVyrEraseBackPage::PageGray, allocation failed(size=%d)",
             static_cast<int32_t>(std::min(size, kLargestCopy)));
    return false;
  }
  for (uint64_t y = 0; y < height; ++y) {
    const uint8_t* in = samples + y * sync;
    uint8_t* out = triplets.get() + y * width * 3;
    for (uint64_t x = 0; x < width; ++x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = in[x];
  }
  // Starts from the gray record to keep its other fields. The triplet lines are packed without
  // padding, so the line step is exactly three times the width.
  VYRPIXIMAGEINFO color = gray;
  color.lpData = triplets.get();
  color.lSpp = 3;
  color.lSync = static_cast<int32_t>(width * 3);
  color.ullDataSize = size;
  // Zero means failure here. The page is still untouched then, as only the triplets were handed
  // over.
  if (m_lpfnEraseBackPage(&color, &color, &m_Record) == 0) {
    LogError("CVyrEraseBackPage::PageGray, m_lpfnEraseBackPage failed");
    return false;
  }
  for (uint64_t y = 0; y < height; ++y) {
    uint8_t* out = samples + y * sync;
    const uint8_t* in = triplets.get() + y * width * 3;
    // The first sample of each triplet becomes the gray value; padding bytes beyond the width stay
    // as they were.
    for (uint64_t x = 0; x < width; ++x) out[x] = in[3 * x];
  }
  return true;
}
