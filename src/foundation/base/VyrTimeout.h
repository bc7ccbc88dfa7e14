// Time-outs are milliseconds throughout the system; this value waits
// without limit.
#pragma once

#include <cstdint>

constexpr uint32_t VYR_INFINITE = 0xFFFFFFFFu;
