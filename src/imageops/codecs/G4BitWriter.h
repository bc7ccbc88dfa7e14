// The bit writer of the G4 coders.
//
// Codes go in least significant bit first (each table code is stored with
// its bits reversed) and leave as 16-bit little-endian words; the caller
// reverses the bits of every finished byte afterwards, which gives the
// standard order. The word being filled stays in a register between codes,
// so a code costs a shift, an OR and, every 16 bits, one store. Stores stop
// at the capacity: a writer that ran out of room says so and writes nothing
// more.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imageops/codecs/G4Tables.h"

namespace g4 {

class BitWriter {
 public:
  BitWriter(uint8_t* output, size_t capacity) : m_pOutput(output), m_nCapacity(capacity & ~size_t{1}) {}

  void Put(Code code) {
    m_nWord |= static_cast<uint32_t>(code.bits) << m_nPending;
    m_nPending += code.length;
    if (m_nPending >= 16) StoreWord();
  }

  // A run in the given colour: extended make-up codes while it exceeds the
  // longest one, a make-up code for the multiple of 64, a terminating code.
  void PutRun(int color, uint32_t run) {
    while (run > kLongestMakeUp) {
      Put(kMakeUpCodes[color][kLongestMakeUp / 64]);
      run -= kLongestMakeUp;
    }
    if (run >= 64) {
      Put(kMakeUpCodes[color][run / 64]);
      run %= 64;
    }
    Put(kTerminatingCodes[color][run]);
  }

  // Bytes of finished words so far.
  size_t Written() const { return m_nWritten; }
  uint32_t Pending() const { return m_nPending; }
  bool Overflowed() const { return m_bOverflow; }

  // Starts the output again at its beginning; the word being filled stays.
  void Rewind() { m_nWritten = 0; }

  // Stores the word being filled, its unused bits 0, without finishing it.
  void StorePending() {
    if (m_nPending == 0) return;
    if (m_nWritten + 2 > m_nCapacity) {
      m_bOverflow = true;
      return;
    }
    m_pOutput[m_nWritten] = static_cast<uint8_t>(m_nWord);
    m_pOutput[m_nWritten + 1] = static_cast<uint8_t>(m_nWord >> 8);
  }

  // Ends the stream at a word boundary: the rest of the last word is 0.
  void PadToWord() {
    if (m_nPending == 0) return;
    m_nPending = 16;
    StoreWord();
  }

 private:
  void StoreWord() {
    if (m_nWritten + 2 <= m_nCapacity) {
      m_pOutput[m_nWritten] = static_cast<uint8_t>(m_nWord);
      m_pOutput[m_nWritten + 1] = static_cast<uint8_t>(m_nWord >> 8);
      m_nWritten += 2;
    } else {
      m_bOverflow = true;
    }
    m_nWord >>= 16;
    m_nPending -= 16;
  }

  uint8_t* m_pOutput;
  size_t m_nCapacity;
  size_t m_nWritten = 0;
  uint32_t m_nWord = 0;
  uint32_t m_nPending = 0;
  bool m_bOverflow = false;
};

}  // namespace g4
