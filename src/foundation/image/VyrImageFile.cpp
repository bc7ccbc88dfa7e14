#include "foundation/image/VyrImageFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/image/PixelTriples.h"
#include "foundation/log/LogFile.h"
#include "platform/Platform.h"

namespace {

constexpr uint32_t kJpeg = 128;

void PutU16(unsigned char* at, uint32_t value) {
  at[0] = static_cast<unsigned char>(value & 0xFF);
  at[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

void PutU32(unsigned char* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    at[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
  }
}

struct BitmapLayout {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bitsPerPixel = 0;
  uint32_t paletteEntries = 0;
  uint64_t rowStride = 0;
  uint64_t imageSize = 0;
  uint64_t dataOffset = 0;
  bool supportedDepth = false;
  // Colour kept as three plane lines (red, green, blue) per image line.
  bool planes = false;
};

BitmapLayout LayoutOf(CVyrImageRaster& image) {
  BitmapLayout layout;
  layout.width = image.GetWidth();
  layout.height = image.GetHeight();
  layout.bitsPerPixel = image.GetSpp() * image.GetBps();
  layout.supportedDepth = layout.bitsPerPixel == 1 || layout.bitsPerPixel == 8 || layout.bitsPerPixel == 24;
  layout.paletteEntries = layout.bitsPerPixel == 1 ? 2 : layout.bitsPerPixel == 8 ? 256 : 0;
  layout.planes = layout.bitsPerPixel == 24 && image.GetRGBOrder() == static_cast<uint32_t>(LINE_ORDER);
  layout.rowStride = CVyrImageFile::RowStride(layout.width, layout.bitsPerPixel);
  layout.imageSize = layout.rowStride * layout.height;
  layout.dataOffset = CVyrImageFile::kFileHeaderSize + CVyrImageFile::kInfoHeaderSize + 4ull * layout.paletteEntries;
  return layout;
}

// True when every line the writer reads lies inside the image's bytes, the
// pixels of a line lie inside that line, and the bitmap's sizes fit the
// format's 32-bit fields.
bool FitsBitmap(CVyrImageRaster& image, const BitmapLayout& layout) {
  if (layout.width == 0) {
    LogError("CVyrImageFile::SaveToFile, image has no width");
    return false;
  }
  // Plane lines are only known for three samples of eight bits: a line of
  // other samples holds one plane, and reading three would leave the image.
  if (layout.planes && (image.GetSpp() != 3 || image.GetBps() != 8)) {
    LogError("CVyrImageFile::SaveToFile, line order needs 3 samples of 8 bits (spp=%u, bps=%u)", image.GetSpp(),
             image.GetBps());
    return false;
  }
  if (layout.dataOffset + layout.imageSize > UINT32_MAX) {
    LogError("CVyrImageFile::SaveToFile, image too large for a bitmap (%u x %u)", layout.width, layout.height);
    return false;
  }
  const uint64_t sync = image.GetSync();
  const uint64_t lineBytes = image.GetLineSize64();
  // The bytes of one line's pixels (of one plane line for line-order
  // colour) that the writer takes.
  const uint64_t pixelBytesPerLine =
      layout.planes ? layout.width : (uint64_t{layout.width} * layout.bitsPerPixel + 7) / 8;
  if (pixelBytesPerLine > sync) {
    LogError("CVyrImageFile::SaveToFile, width %u does not fit the line of %llu bytes", layout.width,
             static_cast<unsigned long long>(sync));
    return false;
  }
  if (lineBytes * layout.height > image.GetSize() || image.GetPtr() == nullptr) {
    LogError("CVyrImageFile::SaveToFile, buffer does not hold the image (size=%u, lines=%u, line bytes=%llu)",
             image.GetSize(), layout.height, static_cast<unsigned long long>(lineBytes));
    return false;
  }
  return true;
}

std::vector<unsigned char> HeadersOf(CVyrImageRaster& image, const BitmapLayout& layout) {
  std::vector<unsigned char> headers(static_cast<size_t>(layout.dataOffset), 0);
  unsigned char* file = headers.data();
  PutU16(file + 0, 0x4D42);  // "BM"
  PutU32(file + 2, static_cast<uint32_t>(layout.dataOffset + layout.imageSize));
  PutU32(file + 10, static_cast<uint32_t>(layout.dataOffset));
  unsigned char* info = file + CVyrImageFile::kFileHeaderSize;
  PutU32(info + 0, CVyrImageFile::kInfoHeaderSize);
  PutU32(info + 4, layout.width);
  PutU32(info + 8, layout.height);  // positive: rows are stored bottom-up
  PutU16(info + 12, 1);
  PutU16(info + 14, layout.bitsPerPixel);
  PutU32(info + 16, 0);
  PutU32(info + 20, static_cast<uint32_t>(layout.imageSize));
  PutU32(info + 24, static_cast<uint32_t>(uint64_t{image.GetXResolution()} * 10000 / 254));
  PutU32(info + 28, static_cast<uint32_t>(uint64_t{image.GetYResolution()} * 10000 / 254));
  PutU32(info + 32, layout.paletteEntries);
  PutU32(info + 36, layout.paletteEntries);
  unsigned char* palette = info + CVyrImageFile::kInfoHeaderSize;
  if (layout.paletteEntries == 2) {
    // Entry 0 white, entry 1 black, whatever the image's pixel flavour.
    palette[0] = palette[1] = palette[2] = 0xFF;
  } else {
    for (uint32_t i = 0; i < layout.paletteEntries; ++i) {
      palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = static_cast<unsigned char>(i);
    }
  }
  return headers;
}

// Builds row `row` of the file (0 is the image's last line) into `out`;
// the bytes of the row behind the pixels are left as they are.
void BuildRow(CVyrImageRaster& image, const BitmapLayout& layout, uint32_t row, unsigned char* out) {
  const uint8_t* data = image.GetPtr();
  const uint64_t sync = image.GetSync();
  const uint64_t line = layout.height - 1 - row;
  if (layout.bitsPerPixel != 24) {
    const uint64_t count = sync < layout.rowStride ? sync : layout.rowStride;
    std::memcpy(out, data + line * sync, static_cast<size_t>(count));
    return;
  }
  if (layout.planes) {
    const uint8_t* red = data + line * image.GetLineSize64();
    pixeltriples::InterleavePlanes(red + 2 * sync, red + sync, red, out, layout.width);
    return;
  }
  // Pixel order: the lines are counted from the end of the data, so the
  // image's last line ends at its last byte.
  const uint8_t* source = data + image.GetSize() - (uint64_t{row} + 1) * sync;
  pixeltriples::SwapOuterSamples(source, out, layout.width);
}

// Rows go out in chunks of about this many bytes: few writes, and a chunk
// small enough to stay in the cache while it is built.
constexpr uint64_t kChunkBytes = 1 << 20;

bool Write(std::FILE* file, const void* bytes, size_t count) {
  return count == 0 || std::fwrite(bytes, 1, count, file) == count;
}

// The rows bottom-up, each padded with zeros to the row stride.
bool WriteRows(std::FILE* file, CVyrImageRaster& image, const BitmapLayout& layout) {
  const uint64_t rowsPerChunk = std::max<uint64_t>(1, kChunkBytes / layout.rowStride);
  std::vector<unsigned char> chunk;
  try {
    // Zeroed once: every row writes the same leading bytes, so the
    // padding behind them stays zero.
    chunk.assign(static_cast<size_t>(std::min<uint64_t>(rowsPerChunk, layout.height) * layout.rowStride), 0);
  } catch (const std::bad_alloc&) {
    LogError("SetSize error size=%d", static_cast<int32_t>(layout.rowStride));
    return false;
  }
  for (uint32_t first = 0; first < layout.height;) {
    const uint32_t rows = static_cast<uint32_t>(std::min<uint64_t>(rowsPerChunk, layout.height - first));
    for (uint32_t r = 0; r < rows; ++r) BuildRow(image, layout, first + r, chunk.data() + r * layout.rowStride);
    if (!Write(file, chunk.data(), static_cast<size_t>(rows * layout.rowStride))) return false;
    first += rows;
  }
  return true;
}

}  // namespace

uint64_t CVyrImageFile::RowStride(uint64_t width, uint32_t bitsPerPixel) {
  return ((width * bitsPerPixel + 31) & ~uint64_t{31}) / 8;
}

const char* CVyrImageFile::FileNamePart(const char* fileName) {
  const char* part = fileName;
  for (const char* at = fileName; *at != '\0'; ++at) {
    if (*at == '\\' || *at == '/') {
      part = at + 1;
    }
  }
  return part;
}

bool CVyrImageFile::SaveToFile(CVyrImageRaster& image, const char* fileName) {
  if (fileName == nullptr || image.GetSize() == 0) {
    return false;
  }
  if (image.GetFileType() == static_cast<uint32_t>(VYR_FILETYPE_TEMPFILE)) {
    // The bytes are in a temporary file; the image's pointer names that file.
    LogError("CVyrImageFile::SaveToFile, image is in file mode");
    return false;
  }
  const char* name = FileNamePart(fileName);
  if (*name == '\0') {
    return false;
  }
  const std::string path = vyr::platform::TempFolder() + name;
  const bool jpeg = image.GetCompType() == kJpeg;
  const BitmapLayout layout = LayoutOf(image);
  if (jpeg ? image.GetPtr() == nullptr : (layout.supportedDepth && !FitsBitmap(image, layout))) {
    return false;
  }

  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    LogError("CVyrImageFile::SaveToFile, could not create %s", path.c_str());
    return false;
  }
  bool complete = false;  // the whole image went into the file
  bool failed = false;    // a write did not take all its bytes
  if (jpeg) {
    failed = !Write(file, image.GetPtr(), image.GetSize());
    complete = !failed;
  } else if (layout.supportedDepth) {
    const std::vector<unsigned char> headers = HeadersOf(image, layout);
    failed = !Write(file, headers.data(), headers.size());
    if (!failed && layout.height != 0) {
      failed = !WriteRows(file, image, layout);
      complete = !failed;
    }
  }
  // A file that could not be written whole (a full disk) is no saved image.
  const bool closed = std::fclose(file) == 0;
  if (failed || !closed) LogError("CVyrImageFile::SaveToFile, could not write %s", path.c_str());
  return complete && closed;
}
