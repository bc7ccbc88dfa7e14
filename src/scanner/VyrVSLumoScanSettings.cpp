// The family's default translation of the host's settings for the scanner.
#include "scanner/VyrVSLumo.h"

// A family without settings of its own sends nothing and goes on.
bool CVyrVSLumo::MakeAndSendScanSettings() { return true; }
