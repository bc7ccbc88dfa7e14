// The module's entry notifications, delivered by the platform's entry point
// (DllMain on Windows, load and unload hooks on POSIX) to the portable start-up.
#pragma once

#include "platform/Platform.h"

void VyrModuleProcessAttach(vyr::platform::ModuleHandle module);
void VyrModuleThreadDetach();
void VyrModuleProcessDetach();
