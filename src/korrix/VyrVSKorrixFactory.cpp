// The scanner core creates the process's scanner object through this
// function, so that the core does not depend on the family above it.
#include "korrix/VyrVSKorrix.h"
#include "scanner/VyrScannerObject.h"

CVyrVS* CreateScannerFamilyObject() { return new CVyrVSKorrix(); }
