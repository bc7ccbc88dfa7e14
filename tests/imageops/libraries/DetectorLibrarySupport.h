// Helpers of the tests of the page detectors' libraries (barcodes, text
// direction, table binarisation, the image-processing library's detectors):
// a sheet of the simulator as the page such a library is handed, held
// exactly at the bytes its record promises, so a read past them trips the
// address sanitizer.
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

// A sheet as an image of the image-processing library, in one of the forms
// its detectors serve: gray, colour (the gray level in every channel), or
// 1-bit with the set bit black (pixel flavour 0, the system's own) or
// white (flavour 1),
// lines padded to `padTo` bytes.
enum class PageForm { Gray, Colour, BilevelSetBitBlack, BilevelSetBitWhite };
struct FormedPage {
  PageForm form;
  uint32_t stride = 0;
  std::vector<uint8_t> bytes;
  VYRPIXIMAGEINFO record;

  FormedPage(const scansim::SheetImage& sheet, PageForm pageForm, uint32_t padTo = 1) : form(pageForm) {
    record.lWidth = static_cast<int32_t>(sheet.width);
    record.lHeight = static_cast<int32_t>(sheet.height);
    record.lXResolution = record.lYResolution = static_cast<int32_t>(sheet.resolution);
    record.lSpp = 1;
    if (Bilevel()) {
      const BilevelPage page(sheet, padTo);
      bytes = page.bits;
      if (form == PageForm::BilevelSetBitWhite) {
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(~b);
      }
      stride = page.stride;
      record.lBps = 1;
      record.lPixelFlavor = form == PageForm::BilevelSetBitBlack ? 0 : 1;
    } else {
      const uint32_t spp = Channels();
      stride = (sheet.width * spp + padTo - 1) / padTo * padTo;
      bytes.assign(uint64_t{stride} * sheet.height, 0);
      for (uint32_t y = 0; y < sheet.height; ++y) {
        for (uint32_t x = 0; x < sheet.width; ++x) {
          for (uint32_t c = 0; c < spp; ++c) bytes[uint64_t{y} * stride + x * spp + c] = sheet.Line(y)[x];
        }
      }
      record.lBps = 8;
      record.lSpp = static_cast<int32_t>(spp);
    }
    record.lSync = static_cast<int32_t>(stride);
    record.lpData = bytes.data();
    record.ullDataSize = bytes.size();
  }
  // The record points into the bytes: no copies.
  FormedPage(const FormedPage&) = delete;
  FormedPage& operator=(const FormedPage&) = delete;

  bool Bilevel() const { return form == PageForm::BilevelSetBitBlack || form == PageForm::BilevelSetBitWhite; }
  uint32_t Channels() const { return form == PageForm::Colour ? 3 : 1; }
  // The pixel's samples (gray, colour packed first channel highest) or its bit.
  uint32_t Sample(uint32_t x, uint32_t y) const {
    if (Bilevel()) return (bytes[uint64_t{y} * stride + x / 8] >> (7 - x % 8)) & 1;
    uint32_t value = 0;
    for (uint32_t c = 0; c < Channels(); ++c) value = value << 8 | bytes[uint64_t{y} * stride + x * Channels() + c];
    return value;
  }
  bool White(uint32_t x, uint32_t y) const {
    switch (form) {
      case PageForm::Gray:
        return Sample(x, y) == 0xFF;
      case PageForm::Colour:
        return Sample(x, y) == 0xFFFFFF;
      case PageForm::BilevelSetBitBlack:
        return Sample(x, y) == 0;
      default:
        return Sample(x, y) == 1;
    }
  }
};

// The library of `name` built beside the tests.
inline std::string RuntimeLibrary(const std::string& name) { return vyrtest::BuiltLibrary("", name); }

}  // namespace detectortest
