// The continue-scan box the scanner thread uses: the dialog where the
// library has windows, the headless box elsewhere.
#include "ui/VyrContinueScanBoxFactory.h"

#include <new>

#ifdef _WIN32
#include "ui/VsMsgBox.h"
#else
#include "ui/VyrHeadlessContinueScanBox.h"
#endif

CVyrContinueScanBox* CreateContinueScanBox(const vyrapi::DRIVERINFORMATION& host) {
#ifdef _WIN32
  return new (std::nothrow) CVsMsgBox(host);
#else
  static_cast<void>(host);
  return new (std::nothrow) CVyrHeadlessContinueScanBox();
#endif
}
