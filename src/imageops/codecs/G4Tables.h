// The code tables of the CCITT codings, shared by the G4 coders and decoders.
//
// Run lengths use the modified Huffman codes of ITU-T T.4 (terminating codes
// for runs of 0 to 63, make-up codes for multiples of 64 up to 1728 per
// colour, and the extended make-up codes for 1792 to 2560 that both colours
// share); the modes are those of ITU-T T.6. Every table is built at compile
// time from the code strings in G4Tables.cpp, so a table and the standard's
// text can be compared line by line.
//
// Bit order. The coders write each code least significant bit first into
// 16-bit little-endian words and reverse the bits of every finished byte, so
// the stream handed on has the first code bit in the most significant bit of
// each byte (the order of T.4 and T.6). The decoders read the unreversed
// order: the first bit of the stream is bit 0 of its first byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace g4 {

// A code as the bit writer stores it: the code bits reversed (the first bit
// of the code in bit 0) and the number of bits.
struct Code {
  uint16_t bits;
  uint8_t length;
};

constexpr int kColorWhite = 0;
constexpr int kColorBlack = 1;

// Longest run that one make-up code covers (the last extended make-up code).
constexpr uint32_t kLongestMakeUp = 2560;
// The decoder's lookup reads this many bits: the longest run code.
constexpr int kLookupBits = 13;
constexpr uint32_t kLookupSize = 1u << kLookupBits;

// Lookup entries that are not run lengths.
constexpr int32_t kLookupEol = -1;           // EOL: eleven 0 bits and a 1
constexpr int32_t kLookupInvalid = -2;       // fill bits, or no valid code
constexpr int32_t kLookupUncompressed = -3;  // 000000001111: enter uncompressed mode

// ---- coder side ----
// Terminating codes of runs 0 to 63, by colour.
extern const std::array<Code, 64> kTerminatingCodes[2];
// Make-up codes indexed by run / 64 (1 to 40; index 0 is unused), by colour;
// indices 28 to 40 are the shared extended codes.
extern const std::array<Code, 41> kMakeUpCodes[2];
// The T.6 mode codes and the end-of-line code.
extern const Code kPassCode;
extern const Code kHorizontalCode;
// Vertical codes indexed by a1 - b1 + 3 (VL3, VL2, VL1, V0, VR1, VR2, VR3).
extern const std::array<Code, 7> kVerticalCodes;
extern const Code kEolCode;

// The bits of every byte value in the opposite order.
extern const std::array<uint8_t, 256> kReversedBits;
void ReverseBits(uint8_t* bytes, size_t count);

// Runs of a byte for the changing-element finder: entry v lists the lengths
// of the alternating runs of 0 bits and 1 bits of v from its most
// significant bit, starting with the 0 run (which may be 0 long), ended by
// a 0 (0x5A gives 1, 1, 1, 2, 1, 1, 1, 0).
extern const std::array<std::array<uint8_t, 10>, 256> kByteRuns;

// ---- decoder side ----
// Run lookup by colour: the 13 bits that follow the read position, in
// stream order (the first bit is bit 0 of the index), give the run length
// of the code they begin with, or one of the kLookup values above.
extern const std::array<int32_t, kLookupSize> kRunLookup[2];
// Code lengths by colour: terminating codes by run (0 to 63), make-up codes
// by run / 64 (1 to 40; entry 0 is -2 and never read).
extern const std::array<int32_t, 64> kTerminatingLengths[2];
extern const std::array<int32_t, 41> kMakeUpLengths[2];

}  // namespace g4
