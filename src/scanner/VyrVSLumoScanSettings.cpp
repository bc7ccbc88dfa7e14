// The scan settings sent with SCAN.
//
// Each scanner family translates the host's windows and scan-mode pages into
// its own scanner's settings and sends them (the Korrix family overrides
// this). The family layer itself has nothing to translate.
#include "scanner/VyrVSLumo.h"

bool CVyrVSLumo::MakeAndSendScanSettings() { return true; }
