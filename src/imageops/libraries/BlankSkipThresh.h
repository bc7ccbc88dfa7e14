// BlankSkipThresh: the change-point count at or below which a page counts
// as blank, from the user's blank-page intensity, the page's bits per
// pixel and resolution, and where the counts came from (counted here in
// software, or reported by the scanner in its normal or high-quality
// form). The curves are fixed tables of the system.
#pragma once

#include <cstdint>

namespace BlankSkipThresh {

// Where the counts came from: the scanner (1) or this system.
constexpr uint32_t kCountsFromScanner = 1;

// The threshold; 0 for a bits-per-pixel value other than 1, 8 and 24.
int32_t GetThresh(int32_t lSlice, uint32_t nBpp, int32_t lResolution, uint32_t lBlankSkipMethod, uint8_t IsHighQuality);

}  // namespace BlankSkipThresh
