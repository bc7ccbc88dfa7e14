/*
 * Builds complete image files in memory and returns them as bytes, which WriteFileBytes can then
 * put on disk. The PNG makers prepare lines that each start with a filter byte, and PngOfLines
 * wraps them in chunks whose lengths and checksums come from PutChunk. The zlib stream and the
 * JPEG coding come from stb_image_write, compiled into this file with static linkage so that it
 * cannot clash with another copy in the program. JPEG densities are patched in after coding, and
 * PNM files are a text header followed by the samples. No state is kept between calls.
 */
#include "tools/vyrhost/ImageFileWriters.h"

#include <cstdio>
#include <cstring>
#include <string>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace vyrtest {

namespace {

// PNG stores its integers high byte first: 0x01020304 goes out as 01 02 03 04.
void PutBE32(Bytes& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// The CRC-32 that PNG prescribes, worked out bit by bit without a table. 0u - (crc & 1) is a mask
// of all ones when the low bit is set and zero otherwise, so the polynomial is applied without a
// branch.
uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void PutChunk(Bytes& out, const char* type, const Bytes& data) {
  PutBE32(out, static_cast<uint32_t>(data.size()));
  // The length counts the data alone, but the checksum covers type and data. The start is
  // therefore taken after the length is written, as an index because the inserts may move the
  // buffer.
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBE32(out, Crc32(out.data() + start, out.size() - start));
}

// Signature, IHDR, an optional pHYs, IDAT of the lines (each with filter
// byte 0), IEND.
Bytes PngOfLines(uint32_t width, uint32_t height, uint32_t depth, uint32_t colourType, const Bytes& lines,
                 uint32_t dpi) {
  Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes header;
  PutBE32(header, width);
  PutBE32(header, height);
  // The three zeros are the compression method, the filter method and no interlacing.
  header.insert(header.end(), {static_cast<uint8_t>(depth), static_cast<uint8_t>(colourType), 0, 0, 0});
  PutChunk(out, "IHDR", header);
  // Colour type 3 is invalid without a palette ahead of IDAT; two entries, black and white, are
  // enough for samples that are zero.
  if (colourType == 3) PutChunk(out, "PLTE", Bytes{0, 0, 0, 255, 255, 255});
  if (dpi > 0) {
    Bytes physical;
    // pHYs counts pixels per metre, rounded to the nearest: 300 dpi is 11811.02 and becomes 11811.
    // The unit byte 1 below names the metre.
    const uint32_t perMetre = static_cast<uint32_t>(dpi / 0.0254 + 0.5);
    PutBE32(physical, perMetre);
    PutBE32(physical, perMetre);
    physical.push_back(1);
    PutChunk(out, "pHYs", physical);
  }
  int length = 0;
  unsigned char* packed =
      stbi_zlib_compress(const_cast<unsigned char*>(lines.data()), static_cast<int>(lines.size()), &length, 6);
  PutChunk(out, "IDAT", Bytes(packed, packed + length));
  // The compressor returns a buffer the caller owns, so it is released once PutChunk has copied
  // it.
  STBIW_FREE(packed);
  PutChunk(out, "IEND", {});
  return out;
}

// stb hands over the JPEG in pieces, so this callback appends to the vector behind the context
// pointer.
void Append(void* context, void* data, int size) {
  auto* out = static_cast<Bytes*>(context);
  out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

}  // namespace

Bytes PngFile(const TestImage& image, uint32_t dpi) {
  const uint32_t lineBytes = image.width * image.samplesPerPixel;
  Bytes lines;
  for (uint32_t y = 0; y < image.height; ++y) {
    lines.push_back(0);
    // The offsets are widened to 64 bits before multiplying. The pixels must hold height full
    // lines, as nothing here checks their size.
    lines.insert(lines.end(), image.pixels.begin() + uint64_t{y} * lineBytes,
                 image.pixels.begin() + uint64_t{y + 1} * lineBytes);
  }
  return PngOfLines(image.width, image.height, 8, image.samplesPerPixel == 3 ? 2 : 0, lines, dpi);
}

Bytes BilevelPngFile(const TestImage& image, uint32_t dpi) {
  const uint32_t lineBytes = (image.width + 7) / 8;
  Bytes lines;
  for (uint32_t y = 0; y < image.height; ++y) {
    lines.push_back(0);
    Bytes line(lineBytes, 0);
    for (uint32_t x = 0; x < image.width; ++x) {
      const uint8_t level = image.pixels[(uint64_t{y} * image.width + x) * image.samplesPerPixel];
      // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1. Unused bits at the end
      // of a line stay 0.
      if (level >= 128) line[x / 8] = static_cast<uint8_t>(line[x / 8] | (0x80 >> (x % 8)));
    }
    lines.insert(lines.end(), line.begin(), line.end());
  }
  return PngOfLines(image.width, image.height, 1, 0, lines, dpi);
}

Bytes PngFileOfForm(uint32_t width, uint32_t height, uint32_t depth, uint32_t colourType) {
  const uint32_t samples = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
  const uint32_t lineBytes = (width * samples * depth + 7) / 8;
  // The extra byte a line is the filter byte, 0 like the samples. For 8 x 8 RGB at 16 bits a line
  // is 48 + 1 bytes, 392 in total.
  return PngOfLines(width, height, depth, colourType, Bytes(uint64_t{lineBytes + 1} * height, 0), 0);
}

Bytes JpegFile(const TestImage& image, int quality, uint32_t dpi) {
  Bytes out;
  stbi_write_jpg_to_func(&Append, &out, static_cast<int>(image.width), static_cast<int>(image.height),
                         static_cast<int>(image.samplesPerPixel), image.pixels.data(), quality);
  // The JFIF segment right after SOI: units at byte 13, densities at 14-17.
  if (dpi > 0 && out.size() > 18 && std::memcmp(&out[6], "JFIF", 4) == 0) {
    out[13] = 1;
    // Both densities are 16 bits, high byte first: 300 dpi becomes 1 and 44. Unit 1, set above,
    // means dots per inch.
    out[14] = out[16] = static_cast<uint8_t>(dpi >> 8);
    out[15] = out[17] = static_cast<uint8_t>(dpi);
  }
  return out;
}

Bytes PnmFile(const TestImage& image, uint32_t maximum) {
  // The comment line in the header makes a reader prove that it skips comments.
  const std::string header = std::string(image.samplesPerPixel == 3 ? "P6" : "P5") + "\n# made for a test\n" +
                             std::to_string(image.width) + " " + std::to_string(image.height) + "\n" +
                             std::to_string(maximum) + "\n";
  Bytes out(header.begin(), header.end());
  for (uint8_t sample : image.pixels) {
    // A two-byte sample has its high byte first, so the value stays 0 to 255 whatever the maximum.
    if (maximum > 255) out.push_back(0);
    out.push_back(sample);
  }
  return out;
}

bool WriteFileBytes(const std::string& path, const Bytes& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The close comes first in the condition so that the file is closed even after a failed write.
  // Its result counts too, because buffered bytes may only reach the disk then.
  return std::fclose(file) == 0 && written;
}

}  // namespace vyrtest
