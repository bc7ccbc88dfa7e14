// The entry point of the text-direction library: the record checked
// before a byte of the page is read, then the direction. No exception
// leaves the library.
#define VYR_TEXTDIR_IMPLEMENTATION
#include "runtime/textdir/TextDirApi.h"

#include <new>

#include "runtime/textdir/TextDirection.h"

namespace {

// Translates the caller's record into the recognizer's page and its outcome into a code. The
// pointers are tested first, then CheckRecord tests the fields, and only a record that passes is
// converted and handed to RecognizeDirection.
uint32_t CheckRecord(const TEXTDIRIMAGE& image) {
  if (image.lpData == nullptr) return TEXTDIR_E_NULL;
  // Ruling out values below 1 here is what keeps the later casts to unsigned exact.
  if (image.lWidth < 1 || image.lHeight < 1 || image.lWidth > kTextDirMaxSide || image.lHeight > kTextDirMaxSide ||
      image.lXResolution < 1) {
    return TEXTDIR_E_GEOMETRY;
  }
  // Widened to 64 bits so the product cannot wrap. A width of 1001 needs 126 bytes, as 125 * 8 is
  // only 1000.
  if (uint64_t{image.dwSync} * 8 < static_cast<uint64_t>(image.lWidth)) return TEXTDIR_E_GEOMETRY;
  return TEXTDIR_OK;
}

}  // namespace

uint32_t OcrRecognizeDirection(const TEXTDIRIMAGE* image, uint32_t* degrees) {
  if (image == nullptr || degrees == nullptr) return TEXTDIR_E_NULL;
  if (const uint32_t fault = CheckRecord(*image); fault != TEXTDIR_OK) return fault;
  try {
    textdir::Bilevel page;
    page.data = image->lpData;
    page.stride = image->dwSync;
    page.width = static_cast<uint32_t>(image->lWidth);
    page.height = static_cast<uint32_t>(image->lHeight);
    page.resolution = static_cast<uint32_t>(image->lXResolution);
    const textdir::Direction direction = textdir::RecognizeDirection(page);
    if (!direction.found) return TEXTDIR_E_TOO_LITTLE_TEXT;
    *degrees = direction.degrees;
    return TEXTDIR_OK;
  } catch (const std::bad_alloc&) {
    // Running out of memory keeps its own code, apart from other exceptions.
    return TEXTDIR_E_MEMORY;
  } catch (...) {
    return TEXTDIR_E_INTERNAL;
  }
}
