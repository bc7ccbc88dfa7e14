// The operations behind the entry points of the sheet corrections (colour
// gap and warp), each answering a code (VYRPIX_OK for success); the entry
// points (CorrectionExports.cpp) turn them into the conventions of
// VyrPixApi.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/vyrpix/VyrPixApi.h"

namespace vyrpix {

uint32_t ColorGapCorrectOperation(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                  VYRPIXCOLORGAP* record);
uint32_t ReleaseColorGapHandleOperation(VYRPIXCOLORGAP* record);

uint32_t InitializeWarpGammaOperation(VYRPIXWARPGAMMA* record);
uint32_t CreateWarpGammaOperation(const VYRPIXIMAGEINFO* reference, VYRPIXWARPGAMMA* record, uint64_t& gamma);
uint32_t ReleaseWarpGammaOperation(uint64_t gamma);
uint32_t InitializeWarpContourOperation(VYRPIXWARPCONTOUR* record);
uint32_t DetectContourOperation(const VYRPIXIMAGEINFO* image, VYRPIXWARPCONTOUR* record, uint64_t& contour);
uint32_t ReleaseContourOperation(uint64_t contour);
uint32_t CorrectWarpOperation(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                              VYRPIXWARPCORRECT* record);

// The handles of each kind that are live (made and not yet released), for
// the test builds that watch that no page leaves one behind.
size_t LiveColorGapStreams();
size_t LiveWarpGammas();
size_t LiveContours();

}  // namespace vyrpix
