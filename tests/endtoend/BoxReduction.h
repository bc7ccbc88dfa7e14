// The box reduction a page of the second window should show: each
// destination pixel the truncated mean of a block of source pixels, the
// blocks closed where the library's converter's step table closes them.
// Apart from the end-to-end tests' other files because the library's own
// header cannot stand beside the public one.
#pragma once

#include <cstdint>

#include "tools/vyrhost/PageFiles.h"

namespace endtoend {

// A page of whole samples (8 or 24 bits, lines without padding) reduced to
// `width` x `height` pixels at `resolution` dpi.
vyrhost::DeliveredPage BoxReduced(const vyrhost::DeliveredPage& page, uint32_t width, uint32_t height,
                                  uint32_t resolution);

}  // namespace endtoend
