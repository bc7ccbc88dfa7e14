// A run of raw samples brought to 8 bits without shading: 12-bit levels in
// 16-bit samples lose their low four bits (4095 and above are white),
// 8-bit samples pass as they are. The shading step uses it where no
// shading line reaches, the corner detector for its 8-bit copy of a band.
// Cost: one pass over the run.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace unshaded {

// A 12-bit level in a 16-bit sample brought to 8 bits.
inline uint8_t Level16(uint32_t level) { return static_cast<uint8_t>(std::min<uint32_t>(level * 16, 65535) >> 8); }

// `count` samples from `in` (16-bit when `sixteen`, else 8-bit) to 8 bits,
// the output stepping by `outStep` bytes (3 writes one colour of pixel
// triples). In place only with the output at or below its input.
inline void Run(uint8_t* out, uint32_t outStep, const uint8_t* in, uint64_t count, bool sixteen) {
  for (uint64_t i = 0; i < count; ++i, out += outStep) {
    if (sixteen) {
      uint16_t value = 0;
      std::memcpy(&value, in + 2 * i, sizeof(value));
      *out = Level16(value);
    } else {
      *out = in[i];
    }
  }
}

}  // namespace unshaded
