// A rectangle of four signed 32-bit edges, as results and settings store it.
#pragma once

#include <cstdint>

struct VYRRECT {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};
static_assert(sizeof(VYRRECT) == 16);
