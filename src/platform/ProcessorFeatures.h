// What the processor the program runs on offers beyond the build's
// baseline, asked once, for kernels that pick a vector form at run time.
#pragma once

namespace vyr::platform {

// True where the processor has SSSE3 byte shuffles (x86 with GCC); false
// elsewhere, so callers keep their plain loops.
bool ProcessorHasSsse3();

}  // namespace vyr::platform
