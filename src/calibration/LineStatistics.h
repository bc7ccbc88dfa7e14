// The statistics of the calibration's one-line images: the smallest sample,
// the largest and smallest per colour, and the average per colour.
//
// All read unsigned 16-bit samples in either layout of a colour image
// (pixel order: three samples per pixel side by side; line order: per line
// a red, a green and a blue plane of `sync` bytes each) or the first
// samples per pixel x width samples of any other image. They read only what
// lies in the image's data: an image of another depth, without a pixel or a
// line, or whose data end before the samples a function walks gives 0 (and
// 0 outputs) with an error line.
#pragma once

#include <cstdint>

#include "foundation/image/VyrImageRaster.h"

// The smallest sample of the first line (of its three planes in line order).
uint16_t GetImageMinData(CVyrImageRaster& image);
// Per colour the largest (smallest) sample: of every line in pixel order, of
// the first line's plane in line order; the largest (smallest) of the three
// is answered. Any other image: the largest (smallest) of its first line's
// samples is answered and the outputs are not written.
uint16_t GetMaxRGB(CVyrImageRaster& image, uint16_t& red, uint16_t& green, uint16_t& blue);
uint16_t GetMinRGB(CVyrImageRaster& image, uint16_t& red, uint16_t& green, uint16_t& blue);
// Per colour: each line's sum over the width divided by the width (kept to
// 16 bits), summed over the lines and divided by the height; answered is
// (red + green + blue) / 3. An image of one colour channel gives its
// average in all three outputs and answers it.
uint16_t GetAverageRGB(CVyrImageRaster& image, uint16_t& red, uint16_t& green, uint16_t& blue);
