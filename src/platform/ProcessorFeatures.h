// What the processor the program runs on offers beyond the build's
// baseline, asked once, for kernels that pick a vector form at run time.
#pragma once

namespace vyr::platform {

// True where the processor has SSSE3 byte shuffles (x86 with GCC); false
// elsewhere, so callers keep their plain loops.
bool ProcessorHasSsse3();

// True where the processor has AVX2 (32-byte integer steps); false elsewhere.
bool ProcessorHasAvx2();

}  // namespace vyr::platform
