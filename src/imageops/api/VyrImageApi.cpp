// The image API. Resizing feeds the source's lines one by one through the
// system's resolution converter (box reduction or pixel repetition); the
// filter is one copy and the sRGB step's pass. Cost: one pass over the
// source for each call.
#include "imageops/api/VyrImageApi.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "foundation/image/VyrImageFile.h"
#include "imageops/algorithms/VyrResCon.h"

namespace vyrimageapi {

namespace {

constexpr uint32_t kModeSrgb = 1;

// The bytes of a line's pixels, ceil(width x samples x bits / 8).
uint64_t LineBytes(const VYRIMAGEINFO& record) {
  return (uint64_t{static_cast<uint32_t>(record.lWidth)} * static_cast<uint32_t>(record.lSpp) *
              static_cast<uint32_t>(record.lBps) +
          7) /
         8;
}

// The caller's record, as far as it reaches; false when it is too short or
// promises lines shorter than their pixels.
bool ReadRecord(const VYRIMAGEINFO* given, VYRIMAGEINFO& record) {
  uint64_t size = 0;
  std::memcpy(&size, given, sizeof size);
  if (size < kVyrImageInfoMinSize) return false;
  record = VYRIMAGEINFO{};
  std::memcpy(&record, given, static_cast<size_t>(std::min<uint64_t>(size, kVyrImageInfoSize)));
  if (record.lWidth < 1 || record.lHeight < 1 || record.lSpp < 1 || record.lBps < 1) return false;
  return record.lSync == 0 || (record.lSync > 0 && static_cast<uint64_t>(record.lSync) >= LineBytes(record));
}

}  // namespace

void* CreateImageRaster(VYRIMAGEINFO* given) {
  if (given == nullptr) return nullptr;
  VYRIMAGEINFO record;
  if (!ReadRecord(given, record)) return nullptr;
  std::unique_ptr<VSImageRasterExportHandle> handle(new (std::nothrow) VSImageRasterExportHandle());
  if (!handle || !handle->CreateImageEx(&record)) return nullptr;
  handle->RefreshImageInfo();
  uint64_t callerSize = 0;
  std::memcpy(&callerSize, given, sizeof callerSize);
  std::memcpy(given, &handle->m_vyrImageInfo, static_cast<size_t>(std::min<uint64_t>(callerSize, kVyrImageInfoSize)));
  VSHandle* made = handle.get();
  if (!vshandles::Add(made)) return nullptr;
  handle.release();
  return made;
}

int32_t Filter(uint32_t mode, void* destinationHandle, void* sourceHandle, SrgbStep step) {
  VSImageRasterExportHandle* destination = vshandles::FindImage(destinationHandle);
  VSImageRasterExportHandle* source = vshandles::FindImage(sourceHandle);
  if (destination == nullptr || source == nullptr) return 0;
  const uint64_t bytes = source->GetSize();
  if (destination->GetSize() < bytes) return 0;
  if (bytes != 0 && destination != source) std::memmove(destination->GetPtr(), source->GetPtr(), bytes);
  if (mode != kModeSrgb || step == nullptr) return 0;
  return step(*destination) ? 1 : 0;
}

int32_t Resize(void* destinationHandle, void* sourceHandle) {
  VSImageRasterExportHandle* destination = vshandles::FindImage(destinationHandle);
  VSImageRasterExportHandle* source = vshandles::FindImage(sourceHandle);
  if (destination == nullptr || source == nullptr || destination == source) return 0;
  if (destination->GetBps() != source->GetBps() || destination->GetSpp() != source->GetSpp()) return 0;
  CVyrResCon converter;
  if (!converter.SetImageFormat(source->GetBps(), source->GetSpp())) return 0;
  const auto destinationWidth = static_cast<int32_t>(destination->GetWidth());
  const auto destinationLines = static_cast<int32_t>(destination->GetHeight());
  const auto sourceWidth = static_cast<int32_t>(source->GetWidth());
  const auto sourceLines = static_cast<int32_t>(source->GetHeight());
  if (!converter.SetXRatio(destinationWidth, sourceWidth) || !converter.SetYRatio(destinationLines, sourceLines)) {
    return 0;
  }
  // Both buffers must hold every line their records promise: the converter
  // writes whole destination lines.
  if (destination->GetSize() < uint64_t{destination->GetSync()} * destination->GetHeight() ||
      source->GetSize() < uint64_t{source->GetSync()} * source->GetHeight()) {
    return 0;
  }
  converter.SetLine(destination->GetPtr());
  converter.SetLineStride(static_cast<int32_t>(destination->GetSync()));
  converter.Reset();
  const bool reducing = destinationLines < sourceLines;
  const uint8_t* line = source->GetPtr();
  for (int32_t y = 0; y < sourceLines; ++y, line += source->GetSync()) {
    const int32_t written =
        reducing ? converter.WriteReductLine(line, sourceWidth) : converter.WriteStretchLine(line, sourceWidth);
    if (written < 0) return 0;
  }
  return 1;
}

int32_t SaveImageRaster(void* handle, const char* name) {
  VSImageRasterExportHandle* image = vshandles::FindImage(handle);
  if (image == nullptr || name == nullptr) return 0;
  return CVyrImageFile::SaveToFile(*image, name) ? 1 : 0;
}

void ReleaseHandle(void* handle) { vshandles::Release(handle); }

}  // namespace vyrimageapi
