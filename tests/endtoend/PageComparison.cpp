/*
 * Turns compressed pages into plain rows of samples and measures how two such pages differ, by
 * first mismatch or by noise ratio. The two decoders copy the page's description, mark the copy
 * uncompressed and give it tightly packed lines, so their output can go straight into either
 * comparison. The comparisons check dimensions, depth and buffer length before they touch pixel
 * data, and do not look at the compression field, so a JPEG or G4 page has to be decoded first. No
 * state is kept between calls.
 */
#include "endtoend/PageComparison.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imageops/codecs/G4Decoder.h"
#include "imageops/codecs/G4EolReaders.h"
#include "imageops/codecs/G4Tables.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#include <stb_image.h>

namespace endtoend {

namespace {

// Rounds up to whole bytes: 10 pixels at 1 bit give 17 / 8 = 2 bytes, at 24 bits 247 / 8 = 30.
uint32_t NaturalBytes(const DeliveredPage& page) { return (page.width * page.bitsPerPixel + 7) / 8; }

bool HoldsItsLines(const DeliveredPage& page) {
  // The product is taken in 64 bits so that a large stride times height cannot wrap and pass. The
  // last line must be present with its full stride.
  return page.bytesPerLine >= NaturalBytes(page) && uint64_t{page.bytesPerLine} * page.height <= page.data.size();
}

std::string Describe(const DeliveredPage& page) {
  return std::to_string(page.width) + "x" + std::to_string(page.height) + " " + std::to_string(page.bitsPerPixel) +
         "-bit";
}

}  // namespace

std::string FirstDifference(const DeliveredPage& expected, const DeliveredPage& delivered) {
  if (expected.width != delivered.width || expected.height != delivered.height ||
      expected.bitsPerPixel != delivered.bitsPerPixel)
    return "size " + Describe(delivered) + ", expected " + Describe(expected);
  if (!HoldsItsLines(expected) || !HoldsItsLines(delivered)) return "a page holds fewer bytes than its lines";
  const uint32_t whole = expected.width * expected.bitsPerPixel / 8;
  const uint32_t restBits = expected.width * expected.bitsPerPixel % 8;
  // Keeps the leading restBits bits of the last byte. A 1-bit line of 10 pixels has whole = 1 and
  // restBits = 2; 0xFF00 >> 2 is 0x3FC0, cut to 0xC0.
  const uint8_t restMask = static_cast<uint8_t>(0xFF00 >> restBits);
  for (uint32_t y = 0; y < expected.height; ++y) {
    // Each page steps by its own stride, so differently padded lines still compare.
    const uint8_t* a = expected.data.data() + uint64_t{y} * expected.bytesPerLine;
    const uint8_t* b = delivered.data.data() + uint64_t{y} * delivered.bytesPerLine;
    for (uint32_t i = 0; i < whole; ++i) {
      if (a[i] != b[i])
        return "line " + std::to_string(y) + " byte " + std::to_string(i) + ": " + std::to_string(b[i]) +
               ", expected " + std::to_string(a[i]);
    }
    if (restBits != 0 && ((a[whole] ^ b[whole]) & restMask) != 0)
      return "line " + std::to_string(y) + " last byte: " + std::to_string(b[whole] & restMask) + ", expected " +
             std::to_string(a[whole] & restMask);
  }
  return "";
}

bool DecodeJpegPage(const DeliveredPage& jpeg, DeliveredPage& pixels) {
  // stb_image takes the length as an int, hence the upper bound.
  if (jpeg.data.empty() || jpeg.data.size() > 0x7FFFFFFF) return false;
  int width = 0;
  int height = 0;
  int components = 0;
  // Makes stb_image convert to this many channels whatever the file holds; the file's own count
  // lands in components.
  const int wanted = jpeg.bitsPerPixel == 24 ? 3 : 1;
  stbi_uc* decoded =
      stbi_load_from_memory(jpeg.data.data(), static_cast<int>(jpeg.data.size()), &width, &height, &components, wanted);
  if (decoded == nullptr) return false;
  const bool fits = static_cast<uint32_t>(width) == jpeg.width && static_cast<uint32_t>(height) == jpeg.height;
  // On a size mismatch pixels stays untouched, but the decoded buffer is still freed below.
  if (fits) {
    pixels = jpeg;
    pixels.compression = vyrhost::kCompressionNone;
    pixels.bytesPerLine = jpeg.width * static_cast<uint32_t>(wanted);
    pixels.data.assign(decoded, decoded + uint64_t{pixels.bytesPerLine} * jpeg.height);
  }
  stbi_image_free(decoded);
  return fits;
}

bool DecodeG4Page(const DeliveredPage& g4Page, DeliveredPage& pixels) {
  if (g4Page.bitsPerPixel != 1 || g4Page.width == 0 || g4Page.width > 0x7FFFFFF0u) return false;
  const int32_t width = static_cast<int32_t>(g4Page.width);
  std::vector<uint8_t> bits = g4Page.data;
  // The coder writes the most significant bit first (FillOrder 1); the line
  // decoder reads the least significant first.
  g4::ReverseBits(bits.data(), bits.size());
  pixels = g4Page;
  pixels.compression = vyrhost::kCompressionNone;
  pixels.bytesPerLine = (g4Page.width + 7) / 8;
  pixels.data.assign(uint64_t{pixels.bytesPerLine} * g4Page.height, 0);
  // A line is a list of the columns where the colour changes, filled up with width at its end.
  const size_t capacity = size_t(width) + 6;
  std::vector<int32_t> lists[2] = {std::vector<int32_t>(capacity), std::vector<int32_t>(capacity)};
  // The imaginary white line above the page.
  lists[1][0] = 0;
  for (size_t i = 1; i <= 4; ++i) lists[1][i] = width;
  size_t referenceCount = 5;
  // The position carries over from line to line, as T.6 codes are not byte aligned between lines.
  g4::StreamPosition position{bits.data(), 0, bits.data() + bits.size()};
  for (uint32_t y = 0; y < g4Page.height; ++y) {
    std::vector<int32_t>& line = lists[y & 1];
    const std::vector<int32_t>& reference = lists[(y & 1) ^ 1];
    if (g4::DecodeLine2D(position, {line.data(), capacity}, {reference.data(), referenceCount}, width) != 0)
      return false;
    uint8_t* out = pixels.data.data() + uint64_t{y} * pixels.bytesPerLine;
    // Odd entries start black runs, even ones white runs.
    for (size_t i = 1; line[i] < width; i += 2) {
      const int32_t end = std::min(line[i + 1], width);
      // Column 10 sets 0x80 >> 2 = 0x20 in byte 1.
      for (int32_t x = line[i]; x < end; ++x) out[x / 8] = static_cast<uint8_t>(out[x / 8] | (0x80 >> (x % 8)));
    }
    referenceCount = capacity;
  }
  // The end code must follow directly after the page's last line. On any failure after the setup,
  // pixels may hold a partly decoded page.
  return g4::ReadEOFB(position) == 0;
}

double PeakSignalToNoise(const DeliveredPage& expected, const DeliveredPage& delivered) {
  if (expected.width != delivered.width || expected.height != delivered.height ||
      expected.bitsPerPixel != delivered.bitsPerPixel || !HoldsItsLines(expected) || !HoldsItsLines(delivered))
    return 0;
  const uint32_t natural = NaturalBytes(expected);
  if (natural == 0 || expected.height == 0) return 0;
  double sum = 0;
  for (uint32_t y = 0; y < expected.height; ++y) {
    const uint8_t* a = expected.data.data() + uint64_t{y} * expected.bytesPerLine;
    const uint8_t* b = delivered.data.data() + uint64_t{y} * delivered.bytesPerLine;
    for (uint32_t i = 0; i < natural; ++i) {
      const double d = double(a[i]) - double(b[i]);
      sum += d * d;
    }
  }
  // Equal pages would divide by zero below.
  if (sum == 0) return 99;
  const double mse = sum / (double(natural) * expected.height);
  // 255 is the peak sample value: bytes that are all off by 5 give an mse of 25 and about 34.2 dB.
  return 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace endtoend
