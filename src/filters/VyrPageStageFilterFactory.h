// The page filter of a page stage that was sent none.
#pragma once

#include "filterbase/stage/VyrPageStageFilter.h"

class CVyrSetting;

// The page filter of the settings model, wrapped for the stage; null when
// it cannot be made.
CVyrPageStageFilter* CreatePageStageFilter(CVyrSetting* setting);
