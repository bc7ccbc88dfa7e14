// The scanner object of this test program: the output stage reaches the
// process's object for the host's notification and the time of the latest
// page end, which the family layer answers.
#include "scanner/VyrScannerObject.h"
#include "scanner/VyrVSLumo.h"

namespace {

CVyrVS* MakeLumoScanner() { return new CVyrVSLumo(); }

const bool g_makerInstalled = (SetScannerObjectMaker(&MakeLumoScanner), true);

}  // namespace
