// The exported image API's work: create an image in memory, copy it through
// the sRGB step, resize it into another image, save it, release it. The
// exports (product/VyrImageExports.cpp) call these; nothing here throws
// past its caller's catch, and every failure is a null or 0 result.
//
// The sRGB step belongs to the band filter, which lies above this folder:
// VSFilter is handed the filters' own function for it.
#pragma once

#include <cstdint>

#include "foundation/image/VyrImageInfo.h"
#include "imageops/api/VSHandle.h"

namespace vyrimageapi {

// Runs the sRGB step on a whole page; its answer.
using SrgbStep = bool (*)(CVyrImageRasterAndInformation& image);

// A new image handle for the record (bytes per line 0: the line's own
// bytes), the record given back with the data pointer and sizes; null for
// a null record, a record below 68 bytes, no width or height, a bytes per
// line below the line's own, or no memory.
void* CreateImageRaster(VYRIMAGEINFO* record);
// Mode 1: the source copied into the destination and put through the sRGB
// step; 1 when the step answers true. Any other mode copies and gives 0.
int32_t Filter(uint32_t mode, void* destination, void* source, SrgbStep step);
// The source resized into the destination (same sample format); 1 or 0.
int32_t Resize(void* destination, void* source);
// The image as a BMP (raw data when compressed) under the file-name part
// of `name` in the temporary folder; nonzero on success.
int32_t SaveImageRaster(void* handle, const char* name);
void ReleaseHandle(void* handle);

}  // namespace vyrimageapi
