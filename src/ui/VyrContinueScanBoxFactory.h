// The continue-scan box the scanner thread is handed.
#pragma once

#include "acquisition/VyrContinueScanBox.h"

// The library's own box; null when it cannot be made.
CVyrContinueScanBox* CreateContinueScanBox();
