// The CCITT line decoders: T.4 one-dimensional lines (modified Huffman),
// T.4 and T.6 two-dimensional lines, and T.4 uncompressed mode.
//
// Method. A table of 8192 entries per colour turns the next 13 bits into
// the run length of the code they begin with, so one lookup decodes a whole
// run code; make-up codes repeat the lookup. Mode codes are told apart by
// single-bit tests. Each line is decoded into its changing-element list
// (entry 0 is 0, then the elements in increasing order, odd entries where
// black begins, even ones where white begins, closed by four copies of the
// width), which is the reference list of the next line.
//
// Cost. Linear in the code of a line; a run or mode costs one lookup or a
// few bit tests, and the window is refilled two bytes at a time.
//
// Bounds. A stream position carries the end of the stream: look-ahead past
// it reads 0 bits and a line that needs bits past it fails. A list carries
// its capacity and nothing is written past it; a reference list is read as
// the width past its last entry. Uncompressed mode stops as soon as it runs
// past the width. None of the operations keeps state between calls, so any
// number of threads may decode at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imageops/codecs/G4Tables.h"

namespace g4 {

// Where the next unread bit is: the byte that holds it, the bit in that
// byte (0 to 7, least significant first) and the end of the stream. A
// successful operation leaves it on the first bit after what it consumed;
// after a failure it is left where it was.
struct StreamPosition {
  const uint8_t* pByte;
  int32_t nBit;
  const uint8_t* pEnd;
};

// A caller's list of changing elements and how many entries it has room for.
// A line of width w needs w + 6 entries.
struct ElementList {
  int32_t* pEntries;
  size_t nCapacity;
};

// The list of the line above, with the number of entries it holds.
struct ReferenceList {
  const int32_t* pEntries;
  size_t nCount;
};

// Failure of uncompressed mode (results of the line decoders are 0 or -1).
constexpr int32_t kUncompressedFailed = 1;

// 0: the line is complete; -1: a code that is not allowed where it stands;
// the result of DecodeUncompressed when the line enters uncompressed mode.
int32_t DecodeLine1D(StreamPosition& stream, ElementList list, int32_t width);
int32_t DecodeLine2D(StreamPosition& stream, ElementList list, ReferenceList reference, int32_t width);

// Uncompressed mode from pixel `start` in `color` (0 white, 1 black); the
// next element goes to entry `next` of the list. 0 when the exit code ends
// the line exactly at the width, else 1.
int32_t DecodeUncompressed(int32_t color, StreamPosition& stream, ElementList list, size_t next, int32_t start,
                           int32_t width);

// The 0 bits before the next 1 bit among the 16 bits of the window from
// `position`: 0 to 10, or 100 for 11 or more.
int32_t CountLeadingZeros(uint32_t window, int32_t position);

}  // namespace g4
