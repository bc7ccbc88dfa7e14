#include "product/VyrProduct.h"

#include <mutex>
#include <new>

#include "filterbase/VyrFilterErrorNotice.h"
#include "korrix/VyrVSKorrix.h"
#include "pipeline/VyrPipelineStageFactory.h"
#include "scanner/VyrScannerObject.h"
#include "ui/VyrContinueScanBoxFactory.h"
#include "ui/VyrPrescanControllerFactory.h"

namespace {

// Made once and never destroyed: scanner objects of the process hold it,
// and one may outlive the library's static data (a process detach does not
// wait for its threads).
const CVyrPipelineStageFactory& ProductStages() {
  static const auto* stages = new CVyrPipelineStageFactory(&CreatePrescanController);
  return *stages;
}

// A filter's error goes to the host through the process's scanner object,
// made first when there is none (the host's notification is set on it).
void NotifyProcessScanner(int32_t code) {
  if (const VyrScannerRef scanner = GetVirtualScan()) scanner->NotifyError(code);
}

}  // namespace

CVyrVS* CreateProductScanner() {
  VyrScanThreadParts parts;
  parts.stages = &ProductStages();
  parts.continueScanBox = &CreateContinueScanBox;
  return new (std::nothrow) CVyrVSKorrix(parts);
}

void InstallProduct() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    SetScannerObjectMaker(&CreateProductScanner);
    SetFilterErrorNotifier(&NotifyProcessScanner);
  });
}
