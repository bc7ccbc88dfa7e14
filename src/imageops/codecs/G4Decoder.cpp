#include "imageops/codecs/G4Decoder.h"

#include "imageops/codecs/G4BitReader.h"

namespace g4 {

namespace {

// A make-up code followed by something that is not a run code.
constexpr int32_t kBrokenRun = -4;
// Bits of the T.4 extension code that enters uncompressed mode.
constexpr int32_t kUncompressedEntry1D = 12;
constexpr int32_t kUncompressedEntry2D = 10;
constexpr int32_t kEolLength = 12;

// Decodes one run of `color`. Answers the run, the negative lookup entry when
// the first code is not a run code, or kBrokenRun. A run that grows past
// `limit` is cut off there as broken: the caller would refuse it anyway.
int32_t DecodeRun(BitReader& reader, int color, int32_t limit) {
  const auto& lookup = kRunLookup[color];
  int32_t entry = lookup[reader.Peek13()];
  if (entry < 0) return entry;
  int32_t run = 0;
  while (entry >= 64) {
    run += entry;
    if (run > limit) return kBrokenRun;
    reader.Consume(kMakeUpLengths[color][entry / 64]);
    entry = lookup[reader.Peek13()];
    if (entry < 0) return kBrokenRun;
  }
  reader.Consume(kTerminatingLengths[color][entry]);
  return run + entry;
}

// The decoded list being written.
class ListWriter {
 public:
  explicit ListWriter(ElementList list, size_t next = 1) : m_list(list), m_nNext(next) {}

  bool Record(int32_t element) {
    if (m_nNext >= m_list.nCapacity) return false;
    m_list.pEntries[m_nNext++] = element;
    return true;
  }
  bool Close(int32_t width) {
    if (m_list.nCapacity - m_nNext < 4 || m_nNext > m_list.nCapacity) return false;
    for (int i = 0; i < 4; ++i) m_list.pEntries[m_nNext++] = width;
    return true;
  }
  size_t Next() const { return m_nNext; }

 private:
  ElementList m_list;
  size_t m_nNext;
};

bool CanStart(const StreamPosition& stream, ElementList list, int32_t width) {
  return BitReader::IsValid(stream) && list.pEntries != nullptr && list.nCapacity >= 1 && width >= 0;
}

// Ends a complete line: four copies of the width, the position written back.
int32_t CompleteLine(BitReader& reader, ListWriter& writer, int32_t width, StreamPosition& stream) {
  if (reader.Overrun() || !writer.Close(width)) return -1;
  reader.Finish(stream);
  return 0;
}

// Hands the rest of the line to uncompressed mode after its entry code.
int32_t EnterUncompressed(BitReader& reader, int32_t entryBits, int32_t color, StreamPosition& stream, ElementList list,
                          const ListWriter& writer, int32_t start, int32_t width) {
  reader.Consume(entryBits);
  if (reader.Overrun()) return -1;
  StreamPosition rest = stream;
  reader.Finish(rest);
  const int32_t result = DecodeUncompressed(color, rest, list, writer.Next(), start, width);
  if (result == 0) stream = rest;
  return result;
}

// The reference list, read as the width past its entries.
class Reference {
 public:
  Reference(ReferenceList list, int32_t width) : m_list(list), m_nWidth(width) {}
  int32_t operator[](size_t i) const { return i < m_list.nCount ? m_list.pEntries[i] : m_nWidth; }

 private:
  ReferenceList m_list;
  int32_t m_nWidth;
};

}  // namespace

int32_t CountLeadingZeros(uint32_t window, int32_t position) {
  if (position < 0 || position > 16) return 100;
  const uint32_t bits = (window >> position) & 0xFFFFu;
  if (bits == 0) return 100;
  const int32_t zeros = __builtin_ctz(bits);
  return zeros <= 10 ? zeros : 100;
}

int32_t DecodeLine1D(StreamPosition& stream, ElementList list, int32_t width) {
  if (!CanStart(stream, list, width)) return -1;
  BitReader reader(stream);
  list.pEntries[0] = 0;
  ListWriter writer(list);
  int32_t a0 = 0;
  for (;;) {
    const int32_t white = kRunLookup[kColorWhite][reader.Peek13()];
    if (white == kLookupEol) {
      if (a0 != width) return -1;
      reader.Consume(kEolLength);  // a line of width 0
      return CompleteLine(reader, writer, width, stream);
    }
    if (white == kLookupUncompressed) {
      return EnterUncompressed(reader, kUncompressedEntry1D, kColorWhite, stream, list, writer, a0, width);
    }
    const int32_t whiteRun = DecodeRun(reader, kColorWhite, width - a0);
    if (whiteRun < 0 || whiteRun > width - a0) return -1;
    a0 += whiteRun;
    if (!writer.Record(a0)) return -1;
    if (a0 == width) break;

    const int32_t black = kRunLookup[kColorBlack][reader.Peek13()];
    if (black == kLookupUncompressed) {
      return EnterUncompressed(reader, kUncompressedEntry1D, kColorBlack, stream, list, writer, a0, width);
    }
    const int32_t blackRun = DecodeRun(reader, kColorBlack, width - a0);
    if (blackRun < 0 || blackRun > width - a0) return -1;
    a0 += blackRun;
    if (!writer.Record(a0)) return -1;
    if (a0 == width) break;
    if (reader.Overrun()) return -1;
  }
  return CompleteLine(reader, writer, width, stream);
}

int32_t DecodeLine2D(StreamPosition& stream, ElementList list, ReferenceList referenceList, int32_t width) {
  if (!CanStart(stream, list, width) || (referenceList.pEntries == nullptr && referenceList.nCount != 0)) return -1;
  BitReader reader(stream);
  const Reference reference(referenceList, width);
  list.pEntries[0] = 0;
  ListWriter writer(list);
  int32_t a0 = 0;
  int32_t color = kColorWhite;
  size_t r = 1;  // b1 = reference[r], b2 = reference[r + 1]

  // Moves r on by two while its entry is below the width and not right of a0.
  const auto skipPassed = [&](bool once) {
    while (reference[r] < width && reference[r] <= a0) {
      r += 2;
      if (once) break;
    }
  };

  while (a0 < width) {
    const int32_t b1 = reference[r];
    const int32_t b2 = reference[r + 1];
    int32_t shift = 0;       // a1 - b1 of a vertical mode
    int32_t codeLength = 0;  // of a vertical mode
    if (reader.Bit(0)) {
      codeLength = 1;
    } else if (reader.Bit(1)) {
      shift = reader.Bit(2) ? 1 : -1;
      codeLength = 3;
    } else if (reader.Bit(2)) {
      // Horizontal: a run of each colour, the current one first.
      reader.Consume(3);
      for (int run = 0; run < 2; ++run) {
        const int32_t length = DecodeRun(reader, color, width - a0);
        if (length < 0 || length > width - a0) return -1;
        a0 += length;
        if (!writer.Record(a0)) return -1;
        color ^= 1;
      }
      skipPassed(false);
    } else if (reader.Bit(3)) {
      reader.Consume(4);
      if (b2 < a0) return -1;
      a0 = b2;
      r += 2;
    } else if (reader.Bit(4)) {
      shift = reader.Bit(5) ? 2 : -2;
      codeLength = 6;
    } else if (reader.Bit(5)) {
      shift = reader.Bit(6) ? 3 : -3;
      codeLength = 7;
    } else if (reader.Bit(6)) {
      return EnterUncompressed(reader, kUncompressedEntry2D, color, stream, list, writer, a0, width);
    } else {
      return -1;  // seven 0 bits: an EOL or no code
    }

    if (codeLength != 0) {
      reader.Consume(codeLength);
      const int32_t a1 = b1 + shift;
      if (a1 < a0) return -1;
      a0 = a1;
      if (!writer.Record(a0)) return -1;
      color ^= 1;
      if (shift >= -1 && shift <= 1) {
        ++r;
        if (shift != 0) skipPassed(true);
      } else if (shift > 0) {
        ++r;
        skipPassed(false);
      } else {
        if (r > 0) --r;
        skipPassed(false);
      }
    }
    if (a0 > width || reader.Overrun()) return -1;
  }
  return CompleteLine(reader, writer, width, stream);
}

int32_t DecodeUncompressed(int32_t color, StreamPosition& stream, ElementList list, size_t next, int32_t start,
                           int32_t width) {
  if (!BitReader::IsValid(stream) || list.pEntries == nullptr || next == 0 || next > list.nCapacity || start < 0 ||
      start > width) {
    return kUncompressedFailed;
  }
  BitReader reader(stream);
  ListWriter writer(list, next);
  int32_t x = start;
  for (;;) {
    const int32_t zeros = CountLeadingZeros(reader.Window(), reader.Position());
    bool recorded = true;
    if (zeros == 0) {  // one black pixel
      if (color == kColorWhite) {
        recorded = writer.Record(x);
        color = kColorBlack;
      }
      x += 1;
      reader.Consume(1);
    } else if (zeros <= 4) {  // that many white pixels and one black
      if (color == kColorWhite) {
        x += zeros;
        recorded = writer.Record(x);
        color = kColorBlack;
      } else {
        recorded = writer.Record(x) && writer.Record(x + zeros);
        x += zeros;
      }
      x += 1;
      reader.Consume(zeros + 1);
    } else if (zeros == 5) {  // five white pixels
      if (color == kColorBlack) {
        recorded = writer.Record(x);
        color = kColorWhite;
      }
      x += 5;
      reader.Consume(6);
    } else if (zeros <= 10) {  // zeros - 6 white pixels and the exit
      if (color == kColorBlack && !writer.Record(x)) return kUncompressedFailed;
      if (x + zeros - 6 != width) return kUncompressedFailed;
      reader.Consume(zeros + 2);  // the tag bit is not examined
      if (reader.Overrun() || !writer.Close(width)) return kUncompressedFailed;
      reader.Finish(stream);
      return 0;
    } else {
      return kUncompressedFailed;
    }
    if (!recorded || x > width || reader.Overrun()) return kUncompressedFailed;
  }
}

}  // namespace g4
