// The family's default for the output stage.
#include "scanner/VyrResultCodes.h"
#include "scanner/VyrVSLumo.h"

// The family default keeps the stage it has; the scanner family makes its
// own output stage.
int32_t CVyrVSLumo::ReplaceDriverProcess() { return kVyrSuccess; }
