// The continue-scan box the scanner thread uses: the headless one, until
// the box has a window of its own.
#include "ui/VyrContinueScanBoxFactory.h"

#include <new>

#include "ui/VyrHeadlessContinueScanBox.h"

CVyrContinueScanBox* CreateContinueScanBox() { return new (std::nothrow) CVyrHeadlessContinueScanBox(); }
