// How much memory the host double's process has held at most: the figure a
// bounded-memory run is judged by.
#pragma once

#include <cstdint>

namespace vyrhost {

// The peak resident size of this process in bytes (the high-water mark of
// its resident set on Linux, of its working set on Windows); 0 when the
// system does not tell.
uint64_t PeakResidentBytes();

}  // namespace vyrhost
