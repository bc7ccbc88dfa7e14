/*
 * Matches the codes that end lines and pages, looking 13 bits ahead. The readers work on a local
 * BitReader and write its position back last, so a missing EOL or an overrun leaves the caller's
 * stream where it was. SkipToEOL, ReadEOFB and ReadRTC1D differ only in how many EOLs they ask
 * for, and accept fill only before the first.
 */
#include "imageops/codecs/G4EolReaders.h"

#include "imageops/codecs/G4BitReader.h"

namespace g4 {

namespace {

constexpr int32_t kEolLength = 12;
constexpr uint32_t kEolWithTagOne = 0x1800;  // the 13 bits of an EOL and a 1, as a lookup index

bool ReadOneEol(BitReader& reader) {
  if (kRunLookup[kColorWhite][reader.Peek13()] != kLookupEol) return false;
  reader.Consume(kEolLength);
  return !reader.Overrun();
}

bool SkipFillAndEol(BitReader& reader) {
  while (kRunLookup[kColorWhite][reader.Peek13()] == kLookupInvalid) {
    reader.Consume(1);
    // Past the end the reader keeps supplying 0 bits, so this test bounds the skipping.
    if (reader.Overrun()) return false;
  }
  return ReadOneEol(reader);
}

int32_t ReadEols(StreamPosition& stream, int count) {
  if (!BitReader::IsValid(stream)) return -1;
  BitReader reader(stream);
  if (!SkipFillAndEol(reader)) return -1;
  for (int i = 1; i < count; ++i) {
    if (!ReadOneEol(reader)) return -1;
  }
  reader.Finish(stream);
  return 0;
}

}  // namespace

int32_t SkipToEOL(StreamPosition& stream) { return ReadEols(stream, 1); }
int32_t ReadEOFB(StreamPosition& stream) { return ReadEols(stream, 2); }
int32_t ReadRTC1D(StreamPosition& stream) { return ReadEols(stream, 6); }

int32_t ReadRTC2D(StreamPosition& stream) {
  if (!BitReader::IsValid(stream)) return -1;
  BitReader reader(stream);
  for (int i = 0; i < 6; ++i) {
    if (reader.Peek13() != kEolWithTagOne) return -1;
    reader.Consume(kEolLength + 1);
    if (reader.Overrun()) return -1;
  }
  reader.Finish(stream);
  return 0;
}

int32_t ReadTagBit(StreamPosition& stream) {
  if (!BitReader::IsValid(stream)) return -1;
  BitReader reader(stream);
  const uint32_t bit = reader.Bit(0);
  reader.Consume(1);
  if (reader.Overrun()) return -1;
  // Written back before the bit is judged: a 0 tag is consumed too.
  reader.Finish(stream);
  return bit != 0 ? 0 : -1;
}

}  // namespace g4
