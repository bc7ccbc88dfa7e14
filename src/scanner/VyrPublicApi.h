// The public header (include/vyrvs.h) as the library itself sees it.
//
// The library keeps its own C++ types of the records it shares with other
// subsystems (settings/HostRecords.h, the result records of the
// foundation); the public header declares the same records in plain C for
// the host. Both can meet in one translation unit because the public
// declarations are placed in the namespace vyrapi here; the export
// definitions use those types (VyrExports.cpp asserts each against the
// header's pointer type), and VyrPublicRecordsPin.cpp pins the library's
// own layouts against them. A file of the library never includes vyrvs.h by itself.
#pragma once

// The C headers the public header includes, complete at global scope, so
// that their include guards keep them out of the namespace below.
#include <stddef.h>
#include <stdint.h>

namespace vyrapi {
#include "vyrvs.h"
}  // namespace vyrapi
