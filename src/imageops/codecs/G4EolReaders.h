// Readers of the codes that end lines and pages: EOL (eleven 0 bits and a
// 1), RTC of the one-dimensional coding (six EOLs), RTC of the two-
// dimensional coding (six EOLs each followed by a 1 tag bit), EOFB (two
// EOLs) and the tag bit after an EOL. Each answers 0 when the codes are
// there, -1 otherwise; they read the stream as the line decoders do and
// never past its end.
#pragma once

#include <cstdint>

#include "imageops/codecs/G4Decoder.h"

namespace g4 {

// Any number of 0 fill bits, then one EOL.
int32_t SkipToEOL(StreamPosition& stream);
// Fill, an EOL and a second EOL straight after it.
int32_t ReadEOFB(StreamPosition& stream);
// Fill, an EOL and five more straight after it.
int32_t ReadRTC1D(StreamPosition& stream);
// Six times an EOL and a 1 bit, no fill.
int32_t ReadRTC2D(StreamPosition& stream);
// One bit: 0 when it is 1 (the next line is one-dimensional), -1 when it is 0.
int32_t ReadTagBit(StreamPosition& stream);

}  // namespace g4
