// One line of T.6 code: the changing elements of a line and the mode coder.
//
// Method. The changing elements of a line are the positions where a pixel
// differs from the one before it (the pixel before the first counts as
// white). The finder takes the line 64 pixels at a time as one word, the
// first pixel in the top bit: the word XOR itself shifted by one pixel (the
// last pixel of the word before coming in on top) has a bit set at each
// change, and each is found by counting leading zeros. The plain finder
// walks the line a byte at a time (a byte of the current colour only moves
// the position by 8, any other is split into its runs by a 256-entry table);
// it is kept as the reference. The coder then walks the elements of the
// coding line against those of the reference line (the line above) and
// writes, per step, a pass, vertical or horizontal mode code (ITU-T T.6).
//
// Cost. Both walks are linear: the finder in words plus changes, the coder
// in the changes of the two lines. A page of mostly white lines costs little
// more than reading its bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imageops/codecs/G4BitWriter.h"

namespace g4 {

// Widest line the coders take: a run length and an element must fit the
// 16-bit counts of the streams that carry G4 data.
constexpr uint32_t kMaxWidth = 65535;
// A list needs room for an element at every pixel plus four copies of the width.
constexpr size_t ElementListSize(uint32_t width) { return size_t{width} + 5; }

// Writes the changing elements of the line in increasing order, followed by
// four copies of the width, into `elements` (ElementListSize(width) entries);
// answers the number of changing elements. A 1 bit is black, the most
// significant bit of a byte comes first.
size_t FindChangingElements(const uint8_t* line, uint32_t width, uint32_t* elements);
// The same answer a byte at a time (the reference the word finder is tested against).
size_t FindChangingElementsByBytes(const uint8_t* line, uint32_t width, uint32_t* elements);

// Codes one line from its changing elements against those of the reference
// line. An all-white reference is a list of four copies of the width.
void CodeLine(const uint32_t* coding, const uint32_t* reference, uint32_t width, BitWriter& writer);

}  // namespace g4
