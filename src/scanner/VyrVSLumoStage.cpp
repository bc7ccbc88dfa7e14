// The family's defaults for its filters and its output stage.
#include "scanner/VyrResultCodes.h"
#include "scanner/VyrVSLumo.h"

// The family default keeps the stage it has; the scanner family makes its
// own output stage.
int32_t CVyrVSLumo::ReplaceDriverProcess() { return kVyrSuccess; }

// A family without a calibration has nothing to prepare. The output stage
// of the scan is the family's to make, right after this, in
// ReplaceDriverProcess: a plain stage made here as well would only be
// deleted again.
int32_t CVyrVSLumo::PrepareFilterSettings() { return kVyrSuccess; }
