// Images of the calibration tests, built from their samples.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/image/VyrImageRaster.h"

namespace {

// A one-line image of the given format and samples (16-bit samples as
// given, 8-bit ones as bytes).
struct Line {
  CVyrImageRaster image;
  Line(int32_t width, int32_t bps, int32_t spp, int32_t order, const std::vector<uint16_t>& samples,
       int32_t height = 1) {
    VYRIMAGEINFO info;
    info.lWidth = width;
    info.lHeight = height;
    info.lBps = bps;
    info.lSpp = spp;
    info.lRGBOrder = order;
    // A plane line for line order; the image works out a pixel-order line itself.
    if (order != PIXEL_ORDER) info.lSync = width * bps / 8;
    EXPECT_TRUE(image.CreateImageEx(&info));
    uint8_t* bytes = image.GetPtr();
    for (size_t i = 0; i < samples.size(); ++i) {
      if (bps == 8) {
        if (i < image.GetSize()) bytes[i] = static_cast<uint8_t>(samples[i]);
      } else if ((i + 1) * 2 <= image.GetSize()) {
        std::memcpy(bytes + i * 2, &samples[i], 2);
      }
    }
  }
};

}  // namespace
