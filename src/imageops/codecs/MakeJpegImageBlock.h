// MakeJpegImageBlock: wraps a JPEG stream and the page's image record into
// one self-describing JPEG image block (its layout is in VyrJcodecApi.h).
//
// The stream's JFIF segment gets units of dots per inch and the page's
// resolution; a stream without one gets an 18-byte JFIF segment after its
// SOI. Cost: one copy of the stream.
#pragma once

#include <cstdint>

#include "foundation/image/VyrImageRaster.h"

// `stream` holds the JPEG stream and afterwards the block; `image` is the
// page it belongs to. 0, VYR_E_FAIL for a stream of fewer than 2 bytes,
// VYR_E_OUTOFMEMORY when the block cannot be made (the stream unchanged).
int32_t MakeJpegImageBlock(CVyrImageRaster& image, CVyrImageRaster& stream);
