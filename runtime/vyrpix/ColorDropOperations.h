// The operations behind the colour drop-out and emphasis entry points, each
// answering a code (VYRPIX_OK for success); the entry points
// (ColorDropExports.cpp) turn them into the conventions of VyrPixApi.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/vyrpix/ColorDropKernel.h"
#include "runtime/vyrpix/VyrPixApi.h"

namespace vyrpix {

uint32_t CreateFullColorDropHandleOperation(uint64_t& handle);
uint32_t SetFullColorDropInfoOperation(VYRPIXFULLCOLORDROP* record);
uint32_t FullColorDropOperation(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                VYRPIXFULLCOLORDROP* record);
uint32_t ReleaseFullColorDropHandleOperation(VYRPIXFULLCOLORDROP* record);
uint32_t CreateCustomColorHandleOperation(VYRPIXCUSTOMCOLOR* record);
uint32_t CustomColorOperation(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                              VYRPIXCUSTOMCOLOR* record);
uint32_t ReleaseCustomColorHandleOperation(VYRPIXCUSTOMCOLOR* record);

// Handles of both kinds that are live, for the test builds that watch that
// no page leaves one behind.
size_t LiveColorDropHandles();

}  // namespace vyrpix
