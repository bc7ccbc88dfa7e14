// The light curve: per side, colour mode and resolution, the scanner's
// correction factors along the sensor line, with which the white shading
// line is corrected. The scanner keeps the curves in a 512 KiB table of its
// memory; the scanner object copies the table into a cache file once per
// time stamp, and CLightCurveAdjustData reads the curves from that file.
//
// The file is a byte-for-byte copy of the table, little-endian: a 12-byte
// header (time stamp, front-forward flag, curve count), then per curve a
// record of 32 or 34 bytes followed by its value bytes. The file comes from
// outside the process, so nothing in it is trusted: a count, a record or a
// value area that reaches past the end refuses the file before anything is
// allocated, and a curve whose planes do not fit its own value area is
// dropped (the others load).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/image/VyrRaster.h"

// Where the scanner keeps the table, how long it is, and what its first four
// bytes hold when the scanner has no light curve.
constexpr uint32_t kLightCurveTableAddress = 0x10080000;
constexpr uint32_t kLightCurveTableSize = 0x80000;
constexpr uint32_t kLightCurveStampAddress = kLightCurveTableAddress;
constexpr uint32_t kLightCurveStampLength = 4;
constexpr uint32_t kNoLightCurveStamp = 0xFFFFFFFF;
constexpr uint32_t kLightCurveFileHeaderSize = 12;
// The smallest room a curve takes in the file: its shortest record.
constexpr uint32_t kLightCurveMinRecordSize = 32;

#pragma pack(push, 2)
struct tagLCAINFOHEADER {
  uint16_t wSize;        // 32 or 34
  uint16_t wSide;        // 0 front, 1 back
  uint16_t wSpp;         // 3 colour, otherwise one plane
  uint16_t wBps;         // bits of a stored value: 8, 16 or 32
  uint32_t dwDivisor;    // of the correction formula
  uint32_t dwWidth;      // values per colour plane
  uint32_t dwPlaneSize;  // bytes from one plane to the next
  uint32_t dwDataSize;   // value bytes after the record
  uint16_t wResolution;  // X resolution the curve holds for
  uint16_t wOrder;       // 1: planes; other: pixel-interleaved triples
  uint32_t dwFlags;      // bit 0: usable
  uint8_t dDropout;      // a curve for scans with a drop-out colour (34-byte records)
  uint8_t dEmphasis;     // a curve for scans with an emphasis colour (34-byte records)
};
#pragma pack(pop)
static_assert(sizeof(tagLCAINFOHEADER) == 34);

// Unsigned 32-bit values over a byte raster.
class CUIntRaster : public rst::CVyrRaster {
 public:
  // The address of value i; null outside the values.
  virtual uint32_t* GetPointer(uint32_t i);
  // Room for n values (all 0); false when the bytes cannot be had.
  virtual bool SetCount(uint32_t n);
  virtual uint32_t GetCount() const;
  // False outside the values.
  virtual bool SetAt(uint32_t i, uint32_t value);
};

// One curve: its values as 32-bit numbers in planes of dwWidth values, and
// its record rewritten to say so (wBps 32, dwPlaneSize dwWidth x 4,
// dwDataSize the bytes of its planes).
class CLightCurve : public CUIntRaster {
 public:
  tagLCAINFOHEADER m_Header{};
};

class CLightCurveAdjustData {
 public:
  CLightCurveAdjustData() = default;
  virtual ~CLightCurveAdjustData();
  CLightCurveAdjustData(const CLightCurveAdjustData&) = delete;
  CLightCurveAdjustData& operator=(const CLightCurveAdjustData&) = delete;

  // 0 when the file's stamp is `stamp` and the file is as long as the
  // scanner's table; 1 when the stamp differs or the length does (a cut or
  // padded file is fetched again); -1 when the file cannot be opened or
  // holds no whole header.
  virtual int32_t CheckTimeStamp(const char* path, uint32_t stamp);
  // Replaces the curves with those of the file. False, with an error line,
  // for a missing path or file and for a file that is not sound: a short
  // header, a count more curves than the file can hold, a record size other
  // than 32 or 34, a record or value area past the end, a bit width other
  // than 8, 16 or 32; such a file is deleted, so that it is fetched again.
  // A curve whose planes overrun its value area is dropped with an error
  // line and the file still loads. The curves loaded before a failure stay.
  virtual bool LoadData(const char* path);

  uint32_t GetCount() const { return static_cast<uint32_t>(m_Curves.size()); }
  // Curve i; null outside the curves.
  const CLightCurve* GetCurve(uint32_t i) const { return i < m_Curves.size() ? m_Curves[i].get() : nullptr; }

 private:
  std::vector<std::unique_ptr<CLightCurve>> m_Curves;
};

// Creates the folder and every missing folder above it. True when the
// folder itself could be made (false when it already exists).
bool CreateDirectoryRecursive(const std::string& path);
