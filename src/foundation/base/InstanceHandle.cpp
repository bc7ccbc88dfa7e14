/*
 * Keeps one module handle for the whole process, with a fallback until it is set.
 */
#include "foundation/base/InstanceHandle.h"

#include <atomic>

namespace {
// Atomic, so threads may read it while start-up stores it.
std::atomic<vyr::platform::ModuleHandle> g_instanceHandle{nullptr};
}  // namespace

void SetInstanceHandle(vyr::platform::ModuleHandle module) { g_instanceHandle.store(module); }
vyr::platform::ModuleHandle GetInstanceHandle() { return g_instanceHandle.load(); }

vyr::platform::ModuleHandle OwnModuleHandle() {
  // Read once, so the value tested is the value returned.
  vyr::platform::ModuleHandle module = GetInstanceHandle();
  return module != nullptr ? module : vyr::platform::ThisModule();
}
