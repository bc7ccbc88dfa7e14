// The results of the JPEG and bicubic classes, in the values of Windows
// HRESULTs.
#pragma once

#include <cstdint>

constexpr int32_t VYR_S_OK = 0;
constexpr int32_t VYR_E_FAIL = static_cast<int32_t>(0x80004005u);
constexpr int32_t VYR_E_OUTOFMEMORY = static_cast<int32_t>(0x8007000Eu);
constexpr int32_t VYR_E_INVALIDARG = static_cast<int32_t>(0x80070057u);  // an entry point is missing
constexpr int32_t VYR_E_POINTER = static_cast<int32_t>(0x80004003u);     // no image data
constexpr int32_t VYR_E_NOTIMPL = static_cast<int32_t>(0x80004001u);     // not supported in this mode

// A system error code as a result: 0x80070000 plus the code, or the code
// itself when it is not positive.
inline int32_t VyrResultFromSystemError(uint32_t code) {
  const auto value = static_cast<int32_t>(code);
  if (value <= 0) return value;
  return static_cast<int32_t>(0x80070000u | (code & 0xFFFFu));
}
