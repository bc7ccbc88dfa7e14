// The operations behind the entry points of the sheet corrections, each
// answering a code (VYRPIX_OK for success); the entry points
// (CorrectionExports.cpp) turn them into the conventions of VyrPixApi.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/vyrpix/VyrPixApi.h"

namespace vyrpix {

uint32_t ColorGapCorrectOperation(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                  VYRPIXCOLORGAP* record);
uint32_t ReleaseColorGapHandleOperation(VYRPIXCOLORGAP* record);

// The colour-gap handles that are live (made and not yet released), for
// the test builds that watch that no page leaves one behind.
size_t LiveColorGapStreams();

}  // namespace vyrpix
