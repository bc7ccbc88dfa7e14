/*
 * Serialises light curves into one little-endian block of fixed size and writes such blocks to
 * disk. BuildLightCurveTable puts down the header, then for each curve its record followed by its
 * values, and finally fits the result to the table size. Sizes not set explicitly are derived from
 * the planes, and the record and the value bytes both use these same accessors, so an override
 * changes the stated figure and the layout together.
 */
#include "tools/scansim/LightCurveTable.h"

#include <algorithm>
#include <cstdio>

namespace scansim {

namespace {

void PutLE(Bytes& bytes, size_t offset, uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

Bytes RecordOf(const LightCurve& curve) {
  Bytes record(curve.recordSize, 0);
  // An overridden size changes only this field; the record keeps its real length, so the values
  // still start recordSize bytes after it.
  PutLE(record, 0, curve.statedRecordSize.value_or(curve.recordSize), 2);
  PutLE(record, 2, curve.side, 2);
  PutLE(record, 4, curve.spp, 2);
  PutLE(record, 6, curve.bps, 2);
  PutLE(record, 8, curve.divisor, 4);
  PutLE(record, 12, curve.Width(), 4);
  PutLE(record, 16, curve.PlaneSize(), 4);
  PutLE(record, 20, curve.DataSize(), 4);
  PutLE(record, 24, curve.resolution, 2);
  PutLE(record, 26, curve.order, 2);
  PutLE(record, 28, curve.flags, 4);
  if (curve.recordSize >= 34) {
    record[32] = curve.dropout;
    record[33] = curve.emphasis;
  }
  return record;
}

// The value bytes: each plane at its distance, each value as wide as the
// curve says, cut at the stated data size.
Bytes ValuesOf(const LightCurve& curve) {
  // Widths under 8 bits still take a whole byte, and 16 bits take two.
  const size_t bytesPerValue = std::max<size_t>(curve.bps / 8, 1);
  const size_t planeSize = curve.PlaneSize();
  Bytes values(curve.DataSize(), 0);
  for (size_t c = 0; c < curve.planes.size(); ++c) {
    for (size_t u = 0; u < curve.planes[c].size(); ++u) {
      const size_t at = c * planeSize + u * bytesPerValue;
      // A value that would cross the end is dropped whole: with 5 data bytes and 2-byte values,
      // offsets 0 and 2 are written and byte 4 stays zero.
      if (at + bytesPerValue > values.size()) continue;
      PutLE(values, at, curve.planes[c][u], bytesPerValue);
    }
  }
  return values;
}

}  // namespace

uint32_t LightCurve::Width() const {
  return width.value_or(planes.empty() ? 0 : static_cast<uint32_t>(planes.front().size()));
}

uint32_t LightCurve::PlaneSize() const { return planeSize.value_or(Width() * std::max<uint32_t>(bps / 8, 1)); }

uint32_t LightCurve::DataSize() const {
  if (dataSize) return *dataSize;
  // Counting no planes as one keeps stored - 1 from wrapping. The last plane adds only its values,
  // without padding: three planes of 100 16-bit values spaced 256 bytes apart take 2 * 256 + 200 =
  // 712 bytes.
  const uint32_t stored = static_cast<uint32_t>(std::max<size_t>(planes.size(), 1));
  return (stored - 1) * PlaneSize() + Width() * std::max<uint32_t>(bps / 8, 1);
}

Bytes BuildLightCurveTable(const LightCurveTable& table) {
  Bytes bytes(12, 0);
  PutLE(bytes, 0, table.stamp, 4);
  PutLE(bytes, 4, table.frontForward, 4);
  PutLE(bytes, 8, table.count.value_or(static_cast<uint32_t>(table.curves.size())), 4);
  for (const LightCurve& curve : table.curves) {
    const Bytes record = RecordOf(curve);
    bytes.insert(bytes.end(), record.begin(), record.end());
    const Bytes values = ValuesOf(curve);
    bytes.insert(bytes.end(), values.begin(), values.end());
  }
  bytes.resize(table.size, 0);
  return bytes;
}

bool WriteBytesToFile(const std::string& path, const Bytes& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The file is closed even after a short write, and a failed close counts as failure because
  // buffered bytes may only reach the disk then.
  return std::fclose(file) == 0 && written;
}

}  // namespace scansim
