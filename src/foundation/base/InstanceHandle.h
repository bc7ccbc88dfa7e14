// The process-wide module handle of this library, stored by the start-up.
#pragma once

#include "platform/Platform.h"

void SetInstanceHandle(vyr::platform::ModuleHandle module);
vyr::platform::ModuleHandle GetInstanceHandle();
// The module on whose behalf the library acts: the stored instance, or the
// module holding this code before the start-up has stored it.
vyr::platform::ModuleHandle OwnModuleHandle();
