// Whole-page T.6 coders from memory into a caller's buffer, and the EOL
// writers of the bit writer in its stored form.
//
// Method. As CCompG4 codes a page (G4LineCoder.h): the changing elements of
// each line, coded against those of the line above, EOFB at the end, then
// every byte bit-reversed into the standard order. The doubled coder codes
// every line twice, the second time against itself (V0 codes only), which
// doubles the page's height.
//
// Cost. Linear in the page's bytes and changes; two element lists sized
// from the width are the only memory taken, so any number of pages may be
// coded at once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace g4 {

// Codes `lines` packed lines of `width` pixels ((width + 7) / 8 bytes each)
// into `output`, which holds `capacity` bytes. Answers the length of the
// stream in 16-bit words, or -1 when the code does not fit, the width is
// above 65535 or a count is negative; the output then holds the code of the
// lines so far, not reversed.
int32_t EncodePage(const uint8_t* page, int32_t width, int32_t lines, uint8_t* output, size_t capacity);
// The same with every line coded twice; answers the length in bytes.
int32_t EncodePageDoubled(const uint8_t* page, int32_t width, int32_t lines, uint8_t* output, size_t capacity);

// Writes one EOL code (or two, EOFB) at the bit writer's stored position:
// the 16-bit little-endian word at `position` keeps its bits below
// `pending`, the code goes above them, and each word that fills is stored
// and the position moves on by 2. Room for two words from the position is
// the caller's.
void PutEOL(uint8_t*& position, int32_t& pending);
void PutEOFB(uint8_t*& position, int32_t& pending);

}  // namespace g4
