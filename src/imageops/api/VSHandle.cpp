/*
 * Keeps the addresses of live handles in one mutex-guarded set, so that an address from the host
 * is looked up before it is used as an object. Add enters it, FindImage checks it and Release
 * takes it out before deleting.
 */
#include "imageops/api/VSHandle.h"

#include <mutex>
#include <set>

namespace {

std::mutex& HandleMutex() {
  static std::mutex mutex;
  return mutex;
}

std::set<const void*>& LiveHandles() {
  static std::set<const void*> handles;
  return handles;
}

}  // namespace

void VSHandle::Release() { delete this; }

namespace vshandles {

bool Add(VSHandle* handle) {
  if (handle == nullptr) return false;
  std::lock_guard<std::mutex> lock(HandleMutex());
  return LiveHandles().insert(handle).second;
}

VSImageRasterExportHandle* FindImage(void* address) {
  if (address == nullptr) return nullptr;
  {
    std::lock_guard<std::mutex> lock(HandleMutex());
    if (LiveHandles().count(address) == 0) return nullptr;
  }
  // The void pointer must have been made from a VSHandle pointer, since the image handle has a
  // second base class.
  auto* handle = static_cast<VSHandle*>(address);
  return handle->GetType() == VSImageRasterExportHandle::kType ? static_cast<VSImageRasterExportHandle*>(handle)
                                                                 : nullptr;
}

void Release(void* address) {
  if (address == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(HandleMutex());
    // Erasing under the lock lets just one of two competing releases go on to delete.
    if (LiveHandles().erase(address) == 0) return;
  }
  static_cast<VSHandle*>(address)->Release();
}

}  // namespace vshandles
