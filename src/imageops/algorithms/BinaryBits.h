// Bit runs of 1-bit lines (the first pixel is the most significant bit of
// a byte): copied to any bit position of another line, set or cleared.
// Destination bits outside the run keep their values.
//
// Method. A copy to a byte boundary moves whole bytes; any other copy
// builds each destination byte from two neighbouring source bytes shifted
// against each other, and only the partial bytes at either end are merged
// through a mask. Cost: one read and one write per destination byte.
#pragma once

#include <cstdint>

namespace VyrBits {

// `count` bits from the start of `source` into `destination` from bit
// `offset`. The source holds at least (count + 7) / 8 bytes.
void Copy(uint8_t* destination, uint32_t offset, const uint8_t* source, uint32_t count);
// The same, one bit at a time (the plain form the fast one is measured by).
void CopyByBit(uint8_t* destination, uint32_t offset, const uint8_t* source, uint32_t count);
void Set(uint8_t* line, uint32_t offset, uint32_t count);
void Clear(uint8_t* line, uint32_t offset, uint32_t count);

}  // namespace VyrBits
