// The stream handed to the codec's Run: one baseline JPEG of an 8 x 8
// image, 285 bytes, with the quantisation tables of quality 75 and a
// density of 200 dots per inch.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kBuiltInJpegSize = 285;

const uint8_t* BuiltInJpeg();
