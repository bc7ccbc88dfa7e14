// The prescan controller the page stage is handed.
#pragma once

#include "pipeline/VyrPrescanController.h"

class CVyrVS;

// The library's own controller, for the scanner object whose panel buttons
// answer; null when it cannot be made.
CVyrPrescanController* CreatePrescanController(CVyrVS* scanner);
