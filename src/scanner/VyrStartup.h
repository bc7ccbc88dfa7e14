// The module's start-up: what the entry point keeps and the one-time
// initialisation that every export runs first.
#pragma once

#include "platform/Platform.h"

// The module handle that the entry point kept at process attach.
vyr::platform::ModuleHandle GetAttachedModuleHandle();

// Runs once per process (guarded by the named guard "VyrVS_initialize_%x"
// of the process id): sets the module handle and the program key format,
// and unless the program key's "WriteLog" is 2, sets up the log. A thread
// that calls while another runs the start-up waits until it is done.
void InitializeOnce();
