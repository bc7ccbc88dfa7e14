// The continue-scan box the scanner thread is handed.
#pragma once

#include "acquisition/VyrContinueScanBox.h"
#include "scanner/VyrPublicApi.h"

// The library's own box for the host whose record is given: the dialog
// (CVsMsgBox) on Windows, the headless box elsewhere, which needs no host
// record. Null when it cannot be made.
CVyrContinueScanBox* CreateContinueScanBox(const vyrapi::DRIVERINFORMATION& host);
