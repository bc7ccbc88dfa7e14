// The entry points of the cheque MICR reader: the block and the image
// checked before a byte is read, the handle a number of the reader's own
// table kept in the block (never an address), the code line read by the
// shared MICR reader (runtime/support/MicrLine.h). No exception leaves the
// library.
#define VYR_MAGREAD_IMPLEMENTATION
#include "runtime/vyrmagread/VyrMagReadApi.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "runtime/support/HandleTable.h"
#include "runtime/support/MicrLine.h"

namespace {

// What one handle stands for. The view refers to the caller's image, so it is good only until
// ReleaseMicrImage; hasImage tells a set image from an empty view.
struct Reader {
  bool hasImage = false;
  vyrrt::RasterView view;
};

vyrrt::HandleTable<Reader>& Handles() {
  static vyrrt::HandleTable<Reader> table(0x3A6);
  return table;
}

bool BlockFits(const VYRMICRBLOCK* block) { return block != nullptr && block->cbSize == kVyrMicrBlockSize; }

// Null has two causes, a block that does not fit or a handle the table does not know; callers ask
// BlockFits again to answer the right code. The shared pointer keeps the Reader alive for the
// whole call, even if its handle is removed meanwhile.
std::shared_ptr<Reader> ReaderOf(const VYRMICRBLOCK* block) {
  return BlockFits(block) ? Handles().Find(block->ullHandle) : nullptr;
}

// The check area on the image, or an empty area when it lies off it.
vyrrt::PixelArea AreaOn(const VYRMICRCHECKAREA& area, const vyrrt::RasterView& view) {
  // Edges are summed in 64 bits, since lX + lWidth can pass the int32_t range, and then clamped.
  // On an image 1000 wide, lX -20 with lWidth 100 gives 0 to 80; lX 1200 gives 1000 to 1000, which
  // is empty.
  const auto clip = [](int64_t v, uint32_t limit) { return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, limit)); };
  vyrrt::PixelArea pixels;
  pixels.left = clip(area.lX, view.width);
  pixels.top = clip(area.lY, view.height);
  pixels.right = clip(int64_t{area.lX} + area.lWidth, view.width);
  pixels.bottom = clip(int64_t{area.lY} + area.lHeight, view.height);
  return pixels;
}

void WriteResult(const vyrrt::MicrReading& reading, VYRMICRRESULT& result) {
  result.cbSize = sizeof(VYRMICRRESULT);
  result.nFont = 1;
  // The weakest character decides. The empty case is kept apart because min_element would return
  // end(), which must not be dereferenced.
  result.nValue = reading.bestScores.empty() ? 0 : *std::min_element(reading.bestScores.begin(), reading.bestScores.end());
  std::memset(result.szText, 0, sizeof(result.szText));
  // At most 4619 characters are copied, so the last zeroed byte still ends the text.
  const size_t length = std::min(reading.best.size(), sizeof(result.szText) - 1);
  std::memcpy(result.szText, reading.best.data(), length);
}

}  // namespace

int32_t CreateMicrHandle(VYRMICRBLOCK* block) {
  if (!BlockFits(block)) return VYRMICR_E_BLOCK;
  try {
    block->ullHandle = Handles().Add(std::make_shared<Reader>());
    return VYRMICR_OK;
  } catch (...) {
    return VYRMICR_E_MEMORY;
  }
}

int32_t SetMicrImage(const VYRMOCRIMAGEINFO* image, VYRMICRBLOCK* block) {
  const std::shared_ptr<Reader> reader = ReaderOf(block);
  if (!reader) return BlockFits(block) ? VYRMICR_E_HANDLE : VYRMICR_E_BLOCK;
  // Read into a local view, so a refused image leaves the one set earlier in place.
  vyrrt::RasterView view;
  if (vyrrt::ReadRaster(image, vyrrt::RasterFormats{true, true, true}, view) != vyrrt::RasterFault::None) {
    return VYRMICR_E_IMAGE;
  }
  reader->view = view;
  reader->hasImage = true;
  return VYRMICR_OK;
}

int32_t MicrDetectionPage(VYRMICRBLOCK* block) {
  const std::shared_ptr<Reader> reader = ReaderOf(block);
  if (!reader) return BlockFits(block) ? VYRMICR_E_HANDLE : VYRMICR_E_BLOCK;
  if (!reader->hasImage) return VYRMICR_E_IMAGE;
  const vyrrt::PixelArea area = AreaOn(block->area, reader->view);
  // An area partly on the image passes with its clipped part; a zero or negative width or height
  // is caught here too.
  if (area.left >= area.right || area.top >= area.bottom) return VYRMICR_E_AREA;
  try {
    const vyrrt::MicrReading reading =
        vyrrt::ReadMicrBand(reader->view, area, vyrrt::MicrBandLines(reader->view.yResolution));
    // Written only once the reading has succeeded: after a failure the block still holds its
    // former result.
    WriteResult(reading, block->result);
    return VYRMICR_OK;
  } catch (const std::bad_alloc&) {
    return VYRMICR_E_MEMORY;
  } catch (...) {
    return VYRMICR_E_INTERNAL;
  }
}

int32_t ReleaseMicrImage(VYRMICRBLOCK* block) {
  const std::shared_ptr<Reader> reader = ReaderOf(block);
  if (!reader) return BlockFits(block) ? VYRMICR_E_HANDLE : VYRMICR_E_BLOCK;
  // The handle stays live, so another SetMicrImage may follow.
  reader->hasImage = false;
  reader->view = vyrrt::RasterView{};
  return VYRMICR_OK;
}

int32_t ReleaseMicrResult(VYRMICRBLOCK* block) {
  if (!BlockFits(block)) return VYRMICR_E_BLOCK;
  std::memset(block->result.szText, 0, sizeof(block->result.szText));
  block->result.nValue = 0;
  return VYRMICR_OK;
}

int32_t ReleaseMicrHandle(VYRMICRBLOCK* block) {
  if (!BlockFits(block)) return VYRMICR_E_BLOCK;
  // The field is zeroed only after the table gives the handle up; a refused handle stays in the
  // block.
  if (!Handles().Remove(block->ullHandle)) return VYRMICR_E_HANDLE;
  block->ullHandle = 0;
  return VYRMICR_OK;
}
