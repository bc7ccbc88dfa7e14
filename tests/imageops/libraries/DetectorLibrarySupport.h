// Helpers of the tests of the page detectors' libraries (barcodes, text
// direction, table binarisation): a sheet of the simulator as the 1-bit
// page such a library is handed, held exactly at the bytes its record
// promises, so a read past them trips the address sanitizer.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "imageops/libraries/PixTestSupport.h"
#include "tools/scansim/CodeSheets.h"

namespace detectortest {

// A 1-bit page, set bit black, most significant bit first.
struct BilevelPage {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t stride = 0;
  uint32_t resolution = 0;
  std::vector<uint8_t> bits;

  explicit BilevelPage(const scansim::SheetImage& sheet, uint32_t padTo = 1)
      : width(sheet.width), height(sheet.height), resolution(sheet.resolution) {
    const std::vector<uint8_t> packed = scansim::BinarizeSheet(sheet);
    const uint32_t packedStride = (width + 7) / 8;
    stride = (packedStride + padTo - 1) / padTo * padTo;
    bits.assign(uint64_t{stride} * height, 0);
    for (uint32_t y = 0; y < height; ++y) {
      std::memcpy(bits.data() + uint64_t{y} * stride, packed.data() + uint64_t{y} * packedStride, packedStride);
    }
  }
  bool Black(uint32_t x, uint32_t y) const { return (bits[uint64_t{y} * stride + x / 8] >> (7 - x % 8)) & 1; }
};

// The library of `name` built beside the tests.
inline std::string RuntimeLibrary(const std::string& name) { return vyrtest::BuiltLibrary("", name); }

}  // namespace detectortest
