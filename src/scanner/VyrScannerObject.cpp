#include "scanner/VyrScannerObject.h"

#include <cinttypes>
#include <cstdint>
#include <mutex>

#include "foundation/log/LogFile.h"
#include "scanner/VyrVS.h"

namespace {

// Allocated once and never destroyed: the object is not deleted when the
// library is unloaded (a process detach must not wait for threads).
struct ScannerSlot {
  std::mutex guard;
  VyrScannerObjectMaker maker = nullptr;
  VyrScannerRef object;
};

ScannerSlot& Slot() {
  static ScannerSlot* slot = new ScannerSlot;
  return *slot;
}

// The deleter of the last reference. A batch that a command still running
// at the destroy started is ended here, once no export runs on the object.
void DeleteScannerObject(CVyrVS* object) {
  object->EndRunningBatch();
  object->WaitVSThreads();
  delete object;
}

VyrScannerRef MakeScannerObject(VyrScannerObjectMaker maker) {
  if (maker == nullptr) {
    LogError("GetVirtualScan, no scanner class is installed");
    return nullptr;
  }
  CVyrVS* object = nullptr;
  try {
    object = maker();
  } catch (...) {
    object = nullptr;
  }
  if (object == nullptr) {
    LogError("GetVirtualScan, the scanner object cannot be created");
    return nullptr;
  }
  try {
    VyrScannerRef ref(object, &DeleteScannerObject);
    CLogFile::Printf("GetVirtualScan, scanner object created (0x%016" PRIXPTR ")", reinterpret_cast<uintptr_t>(object));
    return ref;
  } catch (...) {
    // The reference count could not be allocated; the deleter has run.
    LogError("GetVirtualScan, the scanner object cannot be created");
    return nullptr;
  }
}

}  // namespace

void SetScannerObjectMaker(VyrScannerObjectMaker maker) {
  ScannerSlot& slot = Slot();
  std::lock_guard<std::mutex> hold(slot.guard);
  slot.maker = maker;
}

VyrScannerRef GetVirtualScan() {
  ScannerSlot& slot = Slot();
  std::lock_guard<std::mutex> hold(slot.guard);
  if (!slot.object) slot.object = MakeScannerObject(slot.maker);
  return slot.object;
}

VyrScannerRef FindVirtualScan() {
  ScannerSlot& slot = Slot();
  std::lock_guard<std::mutex> hold(slot.guard);
  return slot.object;
}

int32_t RemoveVirtualScan() {
  VyrScannerRef object;
  {
    ScannerSlot& slot = Slot();
    std::lock_guard<std::mutex> hold(slot.guard);
    object.swap(slot.object);
  }
  if (!object) return 0;
  // A batch still running is ended before the panel is cleared: its
  // scanner thread talks to the scanner too.
  object->EndRunningBatch();
  const int32_t cleared = object->ClearScannerPanelData();
  object.reset();
  return cleared != 0 ? 0 : 1;
}
