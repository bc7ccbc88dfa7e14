// The image record of the reading and imprint libraries (MICR readers,
// stamp) is the system's byte for byte: their wrappers copy one into the
// other, pinned here once.
#pragma once

#include <cstddef>

#include "foundation/image/VyrImageInfo.h"
#include "runtime/support/ImageRecord.h"

static_assert(sizeof(VYRRTIMAGEINFO) == sizeof(VYRIMAGEINFO) &&
              offsetof(VYRRTIMAGEINFO, lpData) == offsetof(VYRIMAGEINFO, lpData) &&
              offsetof(VYRRTIMAGEINFO, ullDataSize) == offsetof(VYRIMAGEINFO, ullDataSize) &&
              offsetof(VYRRTIMAGEINFO, lYResolution) == offsetof(VYRIMAGEINFO, lYResolution) &&
              offsetof(VYRRTIMAGEINFO, lCompType) == offsetof(VYRIMAGEINFO, lCompType) &&
              offsetof(VYRRTIMAGEINFO, lPixelFlavor) == offsetof(VYRIMAGEINFO, lPixelFlavor),
              "the readers' image record differs from the system's");
