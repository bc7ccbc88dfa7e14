// The handles of the exported image API: opaque to the host, each one an
// object of this library that the host gives back with VSReleaseHandle.
//
// A handle is known by its address only while it lives: the API keeps the
// addresses of the handles it gave out and refuses any other (null, one
// already released, or one the host made up) before calling anything
// through it.
#pragma once

#include <cstdint>

#include "foundation/results/VyrImageRasterAndInformation.h"

class VSHandle {
 public:
  VSHandle() = default;
  VSHandle(const VSHandle&) = delete;
  VSHandle& operator=(const VSHandle&) = delete;
  virtual ~VSHandle() = default;

  // Deletes the handle.
  virtual void Release();
  virtual uint32_t GetType() const = 0;
};

// An image in memory: the only kind of handle.
class VSImageRasterExportHandle : public VSHandle, public CVyrImageRasterAndInformation {
 public:
  static constexpr uint32_t kType = 1;

  VSImageRasterExportHandle() = default;
  uint32_t GetType() const override { return kType; }
};

// The handles given out and not yet released.
namespace vshandles {

// Records a new handle; false when it cannot be recorded.
bool Add(VSHandle* handle);
// The live image handle at this address, or null.
VSImageRasterExportHandle* FindImage(void* address);
// Forgets and deletes the live handle at this address; nothing for any
// other address.
void Release(void* address);

}  // namespace vshandles
