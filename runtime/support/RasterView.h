// What the run-time libraries share about the images they are handed: the
// checks a caller's image record must pass before a byte of it is read,
// and the view of the pixels that the checks hand out.
//
// The record is any 128-byte image record of the system's layout (the
// libraries each have their own copy of it in their API header). Every
// product of two record fields is taken in 64 bits, so no record can make
// the arithmetic wrap, and the view covers exactly the lines the record
// promises: height lines of `stride` bytes, every line holding its pixels.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vyrrt {

enum class RasterFault { None, Null, RecordSize, Geometry, Format };

// The layouts an operation serves.
struct RasterFormats {
  bool gray8 = true;     // one 8-bit sample
  bool color24 = true;   // three 8-bit samples in pixel order
  bool bilevel = false;  // one bit per pixel
};

struct RasterView {
  uint8_t* data = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
  size_t stride = 0;      // bytes from a line to the next
  uint32_t channels = 0;  // 1 or 3 (bilevel: 1)
  uint32_t bits = 0;      // per sample
  int32_t xResolution = 0;
  int32_t yResolution = 0;

  uint8_t* Line(uint32_t y) const { return data + stride * y; }
  bool SameGeometry(const RasterView& other) const {
    return width == other.width && height == other.height && channels == other.channels && bits == other.bits;
  }
};

// No image is larger than this many bytes; the product never makes one.
constexpr uint64_t kMaxRasterBytes = 0x7FFFFFFF;

// Checks the record and fills the view. Refused: a null record, a size other
// than 128, no data, width or height not above 0, lines shorter than their
// pixels, a data size below height x bytes per line, and every layout
// `served` does not name (16-bit samples and plane order among them).
template <class Record>
RasterFault ReadRaster(const Record* record, RasterFormats served, RasterView& view) {
  static_assert(sizeof(Record) == 128, "the system's image record");
  if (record == nullptr) return RasterFault::Null;
  if (record->cbSize != sizeof(Record)) return RasterFault::RecordSize;
  if (record->lpData == nullptr) return RasterFault::Null;
  if (record->lWidth <= 0 || record->lHeight <= 0 || record->lSync <= 0) return RasterFault::Geometry;
  const bool planes = record->lRGBOrder != 0;
  const bool gray = record->lBps == 8 && record->lSpp == 1;
  const bool color = record->lBps == 8 && record->lSpp == 3 && !planes;
  const bool bilevel = record->lBps == 1 && record->lSpp == 1;
  if (!((gray && served.gray8) || (color && served.color24) || (bilevel && served.bilevel))) {
    return RasterFault::Format;
  }
  const uint64_t width = static_cast<uint64_t>(record->lWidth);
  const uint64_t lineBytes = bilevel ? (width + 7) / 8 : width * static_cast<uint64_t>(record->lSpp);
  const uint64_t stride = static_cast<uint64_t>(record->lSync);
  const uint64_t bytes = stride * static_cast<uint64_t>(record->lHeight);
  if (stride < lineBytes || bytes > kMaxRasterBytes || record->ullDataSize < bytes) return RasterFault::Geometry;
  view.data = record->lpData;
  view.width = static_cast<uint32_t>(record->lWidth);
  view.height = static_cast<uint32_t>(record->lHeight);
  view.stride = static_cast<size_t>(stride);
  view.channels = static_cast<uint32_t>(record->lSpp);
  view.bits = static_cast<uint32_t>(record->lBps);
  view.xResolution = record->lXResolution;
  view.yResolution = record->lYResolution;
  return RasterFault::None;
}

// A parameter record: present and of its own size.
enum class RecordFault { None, Null, Size };
template <class Record>
RecordFault CheckRecord(const Record* record) {
  if (record == nullptr) return RecordFault::Null;
  if (record->cbSize != sizeof(Record)) return RecordFault::Size;
  return RecordFault::None;
}

}  // namespace vyrrt
