// The entry points of slant detection, cover-open correction and rotation:
// each runs its operation through RunEntry (no exception crosses, the last
// code is kept). Which of them a build exports is VYRPIX_EXPORTED_SLANT
// (all, unless a test build says otherwise).
#define VYR_PIX_IMPLEMENTATION
#include "runtime/vyrpix/VyrPixApi.h"

#include "runtime/vyrpix/PixEntry.h"
#include "runtime/vyrpix/SlantOperations.h"

#define VYRPIX_EXPORTS_DETECT_SLANT 0x01  // DetectSlantAndSizeEx
#define VYRPIX_EXPORTS_ROTATE 0x02        // RotateImage
#define VYRPIX_EXPORTS_PAPER_SIZE 0x04    // GetRotateImagePaperSize
#ifndef VYRPIX_EXPORTED_SLANT
#define VYRPIX_EXPORTED_SLANT 0x07
#endif

#if VYRPIX_EXPORTED_SLANT & VYRPIX_EXPORTS_DETECT_SLANT
VYR_PIX_API uint32_t DetectSlantAndSizeEx(const VYRPIXIMAGEINFO* image, void* record) {
  return vyrpix::RunEntry("DetectSlantAndSizeEx", image, record, vyrpix::SlantRecordSize(record),
                          [&] { return vyrpix::DetectSlantAndSizeOperation(image, record); });
}
#endif

#if VYRPIX_EXPORTED_SLANT & VYRPIX_EXPORTS_ROTATE
VYR_PIX_API uint32_t RotateImage(const VYRPIXIMAGEINFO* source, VYRPIXIMAGEINFO* destination,
                                 ROTATEIMAGEINFO* record) {
  return vyrpix::RunEntry("RotateImage", source, record, record == nullptr ? 0 : sizeof(*record),
                          [&] { return vyrpix::RotateImageOperation(source, destination, record); });
}
#endif

#if VYRPIX_EXPORTED_SLANT & VYRPIX_EXPORTS_PAPER_SIZE
VYR_PIX_API uint32_t GetRotateImagePaperSize(ROTATEIMAGEINFO* record) {
  return vyrpix::RunEntry("GetRotateImagePaperSize", nullptr, record, record == nullptr ? 0 : sizeof(*record),
                          [&] { return vyrpix::GetRotateImagePaperSizeOperation(record); });
}
#endif
