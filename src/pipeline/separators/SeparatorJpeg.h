// Splits a combined JPEG stream whose restart intervals alternate between
// the two sides into one complete JPEG stream per side.
//
// Method: one pass, byte by byte in the markers and run by run in between.
// The header (SOI up to the end of the SOS segment) goes to both outputs;
// marker segments are skipped as units by their length, so an FFh inside a
// table is never taken for a marker. In the entropy data each restart marker
// ends an interval: the current output gets FFh and its own next restart
// code (D0h..D7h cyclically) and the other output becomes current. EOI ends
// the image. Chunk boundaries may fall anywhere: the few bytes that carry a
// marker across them are the only state. Cost: O(bytes), no buffering.
#pragma once

#include <cstdint>

#include "pipeline/separators/Separator.h"

class CSeparatorJpeg : public CSeparator {
 public:
  void Start(uint8_t* first, uint64_t firstCapacity, uint8_t* second, uint64_t secondCapacity) override;
  // kSeparatorBadInput for a null block or an unset output; after the end
  // of the image the data are dropped and the result is kSeparatorOk.
  int32_t Separate(const uint8_t* data, uint64_t length) override;
  // Terminates each output with EOI unless it already ends so (only where
  // the output has room for it).
  void End() override;

  uint64_t GetHeaderLength() const { return m_nHeaderLength; }

 private:
  static constexpr uint8_t kMarker = 0xFF;
  static constexpr uint8_t kFirstRestart = 0xD0;
  static constexpr uint8_t kEndOfImage = 0xD9;
  static constexpr uint8_t kStartOfScan = 0xDA;

  static bool StartsSegment(uint8_t code);
  // The header phase from `at`; answers where the data phase starts, or
  // `end` when the chunk ends first.
  int32_t SeparateHeader(const uint8_t*& at, const uint8_t* end);
  int32_t SeparateData(const uint8_t* at, const uint8_t* end);
  int32_t PutHeader(const uint8_t* bytes, uint64_t count);
  // The byte after an FFh in the entropy data.
  int32_t PutMarkerCode(uint8_t code);

  bool m_bHeader = true;
  bool m_bPendingFF = false;
  uint64_t m_nMarkerProgress = 0;  // of FFh, code and the two length bytes
  uint64_t m_nSegmentLeft = 0;
  uint32_t m_nMarkerCode = 0xD8;
  uint8_t m_NextRestart[2] = {kFirstRestart, kFirstRestart};
  uint8_t m_nLengthHigh = 0;
  uint64_t m_nHeaderLength = 0;
};
