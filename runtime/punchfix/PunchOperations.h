// The operations behind the entry points of the punch-hole library, each
// answering what its entry point answers (PunchfixApi.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/punchfix/HoleSet.h"
#include "runtime/punchfix/PunchfixApi.h"

namespace punchfix {

int32_t DetectSimplexOperation(const PUNCHFIXIMAGE* image, const PUNCHFIXSIMPLEX* parameters, uint64_t* handle);
int32_t DetectDuplexOperation(const PUNCHFIXIMAGE* first, const PUNCHFIXIMAGE* second,
                              const PUNCHFIXDUPLEX* parameters, uint64_t* handle);
int32_t DeleteOperation(HoleKind kind, PUNCHFIXIMAGE* image, uint64_t handle);
int32_t CloseOperation(HoleKind kind, uint64_t handle);

// For the test builds that watch the handles: the level a live handle's
// detection ran at (-1 for none), and the handles of both kinds still open.
int32_t LevelOfHandle(uint64_t handle);
size_t LiveHandles();

}  // namespace punchfix
