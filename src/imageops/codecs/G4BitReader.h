// The reading window of the G4 decoders and end-of-line readers.
//
// Bits are read least significant bit first through a 32-bit window over
// the four bytes from the read position; the window moves on two bytes at a
// time. Bytes past the end of the stream read as 0, so the look-ahead never
// touches memory behind it, and a read that consumed bits past the end is
// told apart afterwards (Overrun).
#pragma once

#include <cstddef>
#include <cstdint>

#include "imageops/codecs/G4Decoder.h"

namespace g4 {

class BitReader {
 public:
  explicit BitReader(const StreamPosition& stream)
      : m_pBase(stream.pByte),
        m_nAvailable(stream.pEnd > stream.pByte ? static_cast<size_t>(stream.pEnd - stream.pByte) : 0),
        m_nPosition(stream.nBit) {
    m_nWindow = ByteAt(0) | ByteAt(1) << 8 | ByteAt(2) << 16 | ByteAt(3) << 24;
    m_nLoaded = 4;
  }

  // Whether the stream's bit offset was one a reader can start from.
  static bool IsValid(const StreamPosition& stream) {
    return stream.pByte != nullptr && stream.nBit >= 0 && stream.nBit <= 7;
  }

  uint32_t Window() const { return m_nWindow; }
  int32_t Position() const { return m_nPosition; }
  // The next 13 bits, the first in bit 0.
  uint32_t Peek13() const { return (m_nWindow >> m_nPosition) & (kLookupSize - 1); }
  // Bit n after the read position.
  uint32_t Bit(int32_t n) const { return (m_nWindow >> (m_nPosition + n)) & 1u; }

  void Consume(int32_t bits) {
    m_nPosition += bits;
    if (m_nPosition >= 16) {
      m_nWindow = (m_nWindow >> 16) | ByteAt(m_nLoaded) << 16 | ByteAt(m_nLoaded + 1) << 24;
      m_nLoaded += 2;
      m_nPosition -= 16;
    }
  }

  // True when more bits were consumed than the stream holds.
  bool Overrun() const {
    const uint64_t consumed = (uint64_t{m_nLoaded} - 4) * 8 + static_cast<uint64_t>(m_nPosition);
    return consumed > uint64_t{m_nAvailable} * 8;
  }

  // Writes the position of the first unread bit back into the stream.
  void Finish(StreamPosition& stream) const {
    size_t byte = m_nLoaded - 4;
    int32_t bit = m_nPosition;
    if (bit >= 8) {
      bit -= 8;
      byte += 1;
    }
    stream.pByte = m_pBase + byte;
    stream.nBit = bit;
  }

 private:
  uint32_t ByteAt(size_t index) const { return index < m_nAvailable ? m_pBase[index] : 0u; }

  const uint8_t* m_pBase;
  size_t m_nAvailable;
  size_t m_nLoaded = 0;  // bytes loaded into the window so far
  uint32_t m_nWindow = 0;
  int32_t m_nPosition;
};

}  // namespace g4
