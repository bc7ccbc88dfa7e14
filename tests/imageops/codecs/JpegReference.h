// An independent JPEG coder for the tests: libjpeg-turbo called directly on
// Linux, stb_image and stb_image_write on Windows. Also sample pages, PSNR
// and a reader of the frame header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace codectest {

struct Pixels {
  int32_t width = 0;
  int32_t height = 0;
  int32_t components = 0;
  std::vector<uint8_t> data;  // rows of width x components bytes
};

enum class ReferenceVariant { Subsampled, SubsampledWithRestarts, Full, Gray };

const char* ReferenceName();
// Decodes to gray or RGB; false when the reference refuses the stream.
bool ReferenceDecode(const std::vector<uint8_t>& jpeg, Pixels& out);
// Codes a page; a variant the reference cannot make answers empty (stb
// writes neither restart markers nor one-component streams).
std::vector<uint8_t> ReferenceEncode(const Pixels& page, int quality, ReferenceVariant variant);
// Codes as the system asks its codec to (baseline, standard tables, 4:2:0
// colour, a JFIF density) straight into memory: the benchmarks' yardstick.
std::vector<uint8_t> ReferenceEncodeBaseline(const Pixels& page, int quality, int dpi);

// A page like a scanned one: paper with a faint gradient, a photograph of
// smooth shapes, and lines of dark text.
Pixels SamplePage(int32_t width, int32_t height, int32_t components, uint32_t seed);

double Psnr(const Pixels& a, const Pixels& b);

// The frame header of a stream: size, components and their sampling.
struct FrameHeader {
  bool found = false;
  uint8_t marker = 0;
  int32_t height = 0;
  int32_t width = 0;
  int32_t components = 0;
  uint8_t sampling[4] = {};  // per component, horizontal << 4 | vertical
};
FrameHeader ReadFrameHeader(const std::vector<uint8_t>& jpeg);

// The JFIF segment's units and density; false without one.
bool ReadJfif(const std::vector<uint8_t>& jpeg, int& units, int& x, int& y);

}  // namespace codectest
