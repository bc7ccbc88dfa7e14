// The operations behind the slant, cover-open and rotation entry points,
// each answering a code (VYRPIX_OK for success); SlantExports.cpp turns
// them into the conventions of VyrPixApi.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/vyrpix/VyrPixApi.h"

namespace vyrpix {

uint32_t DetectSlantAndSizeOperation(const VYRPIXIMAGEINFO* image, void* record);
uint32_t RotateImageOperation(const VYRPIXIMAGEINFO* source, VYRPIXIMAGEINFO* destination, ROTATEIMAGEINFO* record);
uint32_t GetRotateImagePaperSizeOperation(ROTATEIMAGEINFO* record);

// The size of the record DetectSlantAndSizeEx is handed, by its size and
// kind fields (4 when it is neither record: only its size is read).
size_t SlantRecordSize(const void* record);

// Slant handles made and not yet released, for the test builds.
size_t LiveSlantHandles();

}  // namespace vyrpix
