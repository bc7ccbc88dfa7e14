/*
 * Wraps a delivered page in the container its compression calls for and puts it on disk. PageFile
 * picks the builder, BmpFile and TiffG4File assemble the bytes in memory, and an empty result
 * stands for "no file form", which WritePageFile reports as a failure. Header fields go through
 * Put16 and Put32 byte by byte, so the files are little-endian whatever the machine's own byte
 * order is.
 */
#include "tools/vyrhost/PageFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace vyrhost {

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// Pixels per metre of a resolution in dots per inch.
uint32_t PerMetre(uint32_t dpi) { return static_cast<uint32_t>(dpi * 10000ull / 254); }

// The builder reads height lines at bytesPerLine steps, so the data must hold them all; the 64-bit
// product keeps a huge page from wrapping round and passing.
bool HoldsLines(const DeliveredPage& page, uint32_t naturalBytes) {
  return page.bytesPerLine >= naturalBytes && uint64_t{page.bytesPerLine} * page.height <= page.data.size();
}

}  // namespace

std::vector<uint8_t> BmpFile(const DeliveredPage& page) {
  if (page.compression != kCompressionNone || page.width == 0 || page.height == 0) return {};
  const uint32_t bits = page.bitsPerPixel;
  if (bits != 1 && bits != 8 && bits != 24) return {};
  const uint32_t natural = (page.width * bits + 7) / 8;
  if (!HoldsLines(page, natural)) return {};
  // BMP lines start at multiples of four bytes: a 1-bit line of 1001 pixels takes 126 bytes and is
  // padded to 128.
  const uint32_t stride = (natural + 3) & ~3u;
  const uint32_t paletteEntries = bits == 24 ? 0 : 1u << bits;
  // File header, info header and four bytes for each palette entry: pixels start at 62 for 1 bit,
  // 1078 for 8 bits and 54 for 24 bits.
  const uint32_t offset = 14 + 40 + 4 * paletteEntries;
  const uint64_t size = offset + uint64_t{stride} * page.height;
  // The size field in the header has 32 bits, so a larger file could not state its own length.
  if (size > 0xFFFFFFFFu) return {};

  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(size));
  out.push_back('B');
  out.push_back('M');
  Put32(out, static_cast<uint32_t>(size));
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, 40);
  Put32(out, page.width);
  Put32(out, page.height);  // positive: bottom-up
  Put16(out, 1);
  Put16(out, bits);
  Put32(out, 0);  // no compression
  Put32(out, stride * page.height);
  Put32(out, PerMetre(page.xResolution));
  Put32(out, PerMetre(page.yResolution));
  Put32(out, paletteEntries);
  Put32(out, 0);
  for (uint32_t i = 0; i < paletteEntries; ++i) {
    // For 8 bits the entry's index is its gray level; a 1-bit page keeps its bits as delivered and
    // has its polarity expressed by the palette alone.
    uint8_t level = static_cast<uint8_t>(i);
    // A 1-bit page: white for the bit that means paper.
    if (bits == 1) level = (i == 0) == (page.pixelFlavor == 0) ? 255 : 0;
    for (int c = 0; c < 3; ++c) out.push_back(level);
    out.push_back(0);
  }
  // The test compares before it decrements, so y runs from height - 1 down to 0 and the unsigned
  // counter is not used after it wraps.
  for (uint32_t y = page.height; y-- > 0;) {
    const uint8_t* line = page.data.data() + uint64_t{y} * page.bytesPerLine;
    const size_t start = out.size();
    if (bits == 24) {
      for (uint32_t x = 0; x < page.width; ++x) {
        out.push_back(line[3 * x + 2]);
        out.push_back(line[3 * x + 1]);
        out.push_back(line[3 * x]);
      }
    } else {
      out.insert(out.end(), line, line + natural);
    }
    out.resize(start + stride, 0);
  }
  return out;
}

std::vector<uint8_t> TiffG4File(const DeliveredPage& page) {
  if (page.compression != kCompressionG4 || page.bitsPerPixel != 1 || page.width == 0 || page.height == 0) return {};
  // Header, the code, then the directory and the two resolutions.
  struct Entry {
    uint16_t tag, type;
    uint32_t count, value;
  };
  constexpr uint16_t kShort = 3, kLong = 4, kRational = 5;
  const uint32_t codeOffset = 8;
  uint32_t directory = codeOffset + static_cast<uint32_t>(page.data.size());
  // An odd offset moves up by one: 101 bytes of code end at 109, so the directory starts at 110,
  // and the resize below fills the gap with a zero.
  directory += directory & 1;  // word aligned
  constexpr uint32_t kEntries = 12;
  // Past the entry count (2 bytes), the entries (12 bytes each) and the next-directory offset (4
  // bytes); this must match the order of the writes below.
  const uint32_t resolutions = directory + 2 + kEntries * 12 + 4;
  // TIFF wants the entries in ascending tag order; an entry added here also changes kEntries, from
  // which the resolutions' offset follows.
  const Entry entries[kEntries] = {
      {256, kLong, 1, page.width},
      {257, kLong, 1, page.height},
      {258, kShort, 1, 1},
      {259, kShort, 1, 4},                                // CCITT T.6
      {262, kShort, 1, page.pixelFlavor == 0 ? 0u : 1u},  // 0 white-is-zero, 1 black-is-zero
      {273, kLong, 1, codeOffset},
      {277, kShort, 1, 1},
      {278, kLong, 1, page.height},
      {279, kLong, 1, static_cast<uint32_t>(page.data.size())},
      {282, kRational, 1, resolutions},
      {283, kRational, 1, resolutions + 8},
      {296, kShort, 1, 2},  // inches
  };
  std::vector<uint8_t> out = {'I', 'I', 42, 0};
  Put32(out, directory);
  out.insert(out.end(), page.data.begin(), page.data.end());
  out.resize(directory, 0);
  Put16(out, kEntries);
  for (const Entry& entry : entries) {
    Put16(out, entry.tag);
    Put16(out, entry.type);
    Put32(out, entry.count);
    // A SHORT sits in the first two bytes of the four-byte value field, and the other two are
    // padding.
    if (entry.type == kShort) {
      Put16(out, entry.value);
      Put16(out, 0);
    } else {
      Put32(out, entry.value);
    }
  }
  Put32(out, 0);  // no further directory
  Put32(out, page.xResolution);
  Put32(out, 1);
  Put32(out, page.yResolution);
  Put32(out, 1);
  return out;
}

std::string PageFileExtension(const DeliveredPage& page) {
  switch (page.compression) {
    case kCompressionNone:
      return "bmp";
    case kCompressionJpeg:
      return "jpg";
    case kCompressionG4:
      return "tif";
    default:
      return "";
  }
}

std::vector<uint8_t> PageFile(const DeliveredPage& page) {
  switch (page.compression) {
    case kCompressionNone:
      return BmpFile(page);
    case kCompressionJpeg:
      return page.data;
    case kCompressionG4:
      return TiffG4File(page);
    default:
      return {};
  }
}

bool WritePageFile(const DeliveredPage& page, const std::string& path) {
  std::string reason;
  return WritePageFile(page, path, reason);
}

std::string PartFileName(const std::string& path) { return path + ".part"; }

bool WritePageFile(const DeliveredPage& page, const std::string& path, std::string& reason) {
  const std::vector<uint8_t> bytes = PageFile(page);
  if (bytes.empty()) {
    reason = "the page has no file form";
    return false;
  }
  // Under a temporary name until the last byte is on disk, so that a
  // stopped or failed write never leaves a cut file under the page's name.
  const std::string part = PartFileName(path);
  std::FILE* file = std::fopen(part.c_str(), "wb");
  if (file == nullptr) {
    reason = std::strerror(errno);
    return false;
  }
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (!written) reason = std::strerror(errno);
  // fclose writes out what is still buffered, so a full disk may show up only here; an earlier
  // fwrite failure keeps its own reason.
  if (std::fclose(file) != 0 && written) {
    reason = std::strerror(errno);
    written = false;
  }
  std::error_code code;
  if (written) {
    std::filesystem::rename(part, path, code);
    if (!code) return true;
    reason = code.message();
  }
  // Reached after a failed write or a failed rename. This call overwrites code, so the rename's
  // message has to be copied into reason before it.
  std::filesystem::remove(part, code);
  return false;
}

}  // namespace vyrhost
