// The scanner's light-curve table, built from curves: the 512 KiB block
// the simulator answers GET MEMORY from at 10080000h, and the cache files
// of the light-curve tests.
//
// Little-endian throughout: a 12-byte header (time stamp, front-forward
// flag, curve count), then per curve a record of 32 or 34 bytes and its
// value bytes, the rest zero. Every field a reader checks can be set on its
// own, so a test can build the table a scanner should send and the damaged
// files a reader must refuse.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace scansim {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kLightCurveAddress = 0x10080000;
constexpr size_t kLightCurveTableBytes = 0x80000;

struct LightCurve {
  uint16_t recordSize = 34;  // 32 leaves out the drop-out and emphasis bytes
  uint16_t side = 0;
  uint16_t spp = 3;
  uint16_t bps = 16;
  uint32_t divisor = 1000;
  uint16_t resolution = 300;
  uint16_t order = 1;
  uint32_t flags = 1;
  uint8_t dropout = 0;
  uint8_t emphasis = 0;
  // The stored values of each plane, in the order they are stored; each
  // is written with `bps` bits at plane c x planeSize of the value bytes.
  std::vector<std::vector<uint32_t>> planes;
  // Defaults: the first plane's length, the bytes of one plane, and the
  // bytes up to the end of the last plane.
  std::optional<uint32_t> width;
  std::optional<uint32_t> planeSize;
  std::optional<uint32_t> dataSize;
  // A record size field other than recordSize (the record still takes
  // recordSize bytes).
  std::optional<uint16_t> statedRecordSize;

  uint32_t Width() const;
  uint32_t PlaneSize() const;
  uint32_t DataSize() const;
};

struct LightCurveTable {
  uint32_t stamp = 0x78563412;
  uint32_t frontForward = 1;
  std::vector<LightCurve> curves;
  std::optional<uint32_t> count;  // default: the curves given
  size_t size = kLightCurveTableBytes;  // the table is cut or padded to this
};

Bytes BuildLightCurveTable(const LightCurveTable& table);

// Writes the bytes as the whole file; false when it cannot be written.
bool WriteBytesToFile(const std::string& path, const Bytes& bytes);

}  // namespace scansim
