/*
 * Turns a block of raw sensor lines into two sides, one output each, at 1, 8 or 12 bits per
 * sample. Separate checks the block against m_SrcImgInfo, which must be set beforehand, and hands
 * it to the path for its depth. Each path checks the room of both outputs before it writes, then
 * works line by line and moves both write pointers on, so successive blocks join up. 8-bit lines,
 * and 1-bit lines spread to bytes, go through the virtual line decoders, which
 * CSeparatorStrandelType extends with a mirror of the first side. 1-bit lines split directly as
 * bits take that mirror from FirstSideMirrorCount instead.
 */
#include "pipeline/separators/SeparatorPivexType.h"

#include <algorithm>
#include <cstring>

#include "foundation/log/LogFile.h"
#include "pipeline/separators/BitLines.h"
#include "pipeline/separators/BitSamples.h"
#include "settings/VyrGammaTable.h"

using namespace sensorlines;

uint32_t CSeparatorPivexType::CurrentLayout() { return VyrSensorTypeOfVersion(vyr::GetSensorVersion()); }

VYRDUMMYPIXELS CSeparatorPivexType::CurrentDummyPixels(uint32_t dpi) {
  return VyrLookupDummyPixels(CurrentLayout(), dpi);
}

uint32_t CSeparatorPivexType::DecodeBothSides(uint32_t layout, OutputLine first, OutputLine second, RawLine raw,
                                              uint32_t dpi) {
  SideSegments firstRanges{}, secondRanges{};
  const uint32_t version = vyr::GetSensorVersion();
  // The first side's lookup decides for both: at a resolution without ranges the answer is 0 and
  // neither output line is touched.
  if (!FixedRanges8(layout, version, dpi, kFirstSideStreams, firstRanges)) return 0;
  FixedRanges8(layout, version, dpi, kSecondSideStreams, secondRanges);
  return CopyBothSides8(raw, firstRanges, first, secondRanges, second);
}

uint32_t CSeparatorPivexType::DecodeLineLayout0(OutputLine first, OutputLine second, RawLine raw, uint32_t /*width*/,
                                                uint32_t dpi) {
  return DecodeBothSides(0, first, second, raw, dpi);
}

uint32_t CSeparatorPivexType::DecodeLineLayout12(OutputLine first, OutputLine second, RawLine raw, uint32_t /*width*/,
                                                 uint32_t dpi) {
  return DecodeBothSides(1, first, second, raw, dpi);
}

void CSeparatorPivexType::DecodeLine(uint32_t layout, OutputLine first, OutputLine second, RawLine raw, uint32_t width,
                                     uint32_t dpi) {
  // Any layout other than 0 takes the second decoder, which works with the ranges of layout 1.
  // Both calls are virtual, so a derived class's decoder runs here.
  if (layout == 0) {
    DecodeLineLayout0(first, second, raw, width, dpi);
  } else {
    DecodeLineLayout12(first, second, raw, width, dpi);
  }
}

uint32_t CSeparatorPivexType::GetOutputLineBytes(const VYRIMAGEINFO& block) {
  if (block.lSync <= 0) return 0;
  switch (block.lBps) {
    case 1:  // bit lines split like byte lines: half of each raw line to each side
    case 8:
      // An lSync of 5184 gives 2592 bytes to each side; an odd one cannot be halved and gives 0.
      return block.lSync % 2 == 0 ? static_cast<uint32_t>(block.lSync) / 2 : 0;
    case 12:
      // Half the width in samples times two bytes each is the width made even: 2551 gives 1275
      // samples, or 2550 bytes. A negative width counts as 0.
      return static_cast<uint32_t>(std::max(block.lWidth, 0)) & ~1u;
    default:
      return 0;
  }
}

uint64_t CSeparatorPivexType::GetOutputBytesPerSide(const VYRIMAGEINFO& block) {
  if (block.lHeight <= 0 || block.lSpp <= 0) return 0;
  // Each of the lSpp components counts as a line of its own: lSpp 3 and lHeight 100 make 300
  // lines. The product is widened to 64 bits before the multiplication, so large records do not
  // wrap at 32 bits.
  const uint64_t lines = uint64_t{static_cast<uint32_t>(block.lSpp)} * static_cast<uint32_t>(block.lHeight);
  return lines * GetOutputLineBytes(block);
}

int32_t CSeparatorPivexType::Separate(const uint8_t* data, uint64_t length) {
  if (data == nullptr || !m_First.IsSet() || !m_Second.IsSet()) return kSeparatorBadInput;
  const VYRIMAGEINFO& info = m_SrcImgInfo;
  // An empty record is no error, there is just nothing to split. Ruling out values of zero and
  // below here also keeps the unsigned casts that follow from turning a negative number into a
  // huge one.
  if (info.lSync <= 0 || info.lHeight <= 0 || info.lSpp <= 0) return kSeparatorOk;
  const uint32_t sync = static_cast<uint32_t>(info.lSync);
  const uint64_t lines = uint64_t{static_cast<uint32_t>(info.lSpp)} * static_cast<uint32_t>(info.lHeight);
  switch (info.lBps) {
    case 8:
      CLogFile::Printf("PivexSeparate Start");
      if (sync % 2 != 0) return kSeparatorOk;
      if (lines * sync > length) return kSeparatorShortBlock;
      return Separate8(data, lines, sync);
    case 1:
      CLogFile::Printf("PivexSeparate Start");
      if (sync % 2 != 0) return kSeparatorOk;
      if (lines * sync > length) return kSeparatorShortBlock;
      return Separate1(data, lines, sync);
    case 12:
      CLogFile::Printf("Extend12To16BitAndSeparate Start");
      // Odd lSync is accepted at this depth, because the output line length comes from the width
      // and not from half of lSync.
      if (lines * sync > length) return kSeparatorShortBlock;
      return Separate12(data, lines, sync);
    default:
      return kSeparatorOk;
  }
}

void CSeparatorPivexType::Start(uint8_t* first, uint64_t firstCapacity, uint8_t* second, uint64_t secondCapacity) {
  CSeparatorUncomp::Start(first, firstCapacity, second, secondCapacity);
  // Fills last only until the next Start, so SetLineFill has to be called after it.
  m_Fill[0] = LineFill{};
  m_Fill[1] = LineFill{};
}

void CSeparatorPivexType::SetLineFill(uint32_t output, const LineFill& fill) {
  if (output > 1) return;
  m_Fill[output] = fill;
  // FillOf uses the line number modulo `planes` as an index into the three fill values, so a
  // larger count would read past them.
  m_Fill[output].planes = std::min<uint32_t>(fill.planes, 3);
}

CSeparatorPivexType::LineCoverage CSeparatorPivexType::CoverageOf(uint32_t layout, uint32_t dpi, uint64_t samples,
                                                                  uint32_t room) {
  // The defaults, not whole and both counts 0, are also the answer for a resolution without
  // ranges. Callers then treat the entire output line as left by the decoder.
  LineCoverage coverage;
  SideSegments firstRanges{}, secondRanges{};
  const uint32_t version = vyr::GetSensorVersion();
  // A resolution without ranges writes nothing: no place is written.
  if (!FixedRanges8(layout, version, dpi, kFirstSideStreams, firstRanges)) return coverage;
  FixedRanges8(layout, version, dpi, kSecondSideStreams, secondRanges);
  // One flag covers both sides: if either reads outside the raw line, both are handled as lines
  // with gaps.
  coverage.whole = ReadsInsideLine(firstRanges, kDuplexStreams, samples, room) &&
                   ReadsInsideLine(secondRanges, kDuplexStreams, samples, room);
  coverage.first = PlacesInLine(firstRanges, room);
  coverage.second = PlacesInLine(secondRanges, room);
  return coverage;
}

uint8_t CSeparatorPivexType::FillOf(const Output& output, const LineFill& fill, uint32_t lineBytes,
                                    const uint8_t* line) {
  // One plane needs no line number, and this return also keeps 0 planes or an empty line from
  // causing a division by zero below.
  if (fill.planes <= 1 || lineBytes == 0) return fill.value[0];
  // Lines are counted from the start of the output, not of the block, so a block that begins in
  // the middle of a plane group still gets the right value. With 100-byte lines and 3 planes, a
  // line at offset 400 has index 4 and takes value[1].
  const uint64_t index = static_cast<uint64_t>(line - output.start) / lineBytes;
  return fill.value[index % fill.planes];
}

int32_t CSeparatorPivexType::Separate8(const uint8_t* data, uint64_t lines, uint32_t sync) {
  const uint32_t half = GetOutputLineBytes(m_SrcImgInfo);
  // The whole block is measured against both outputs before the first line is written, so a full
  // output never leaves one side ahead of the other.
  if (lines * half > m_First.Room() || lines * half > m_Second.Room()) return kSeparatorOutputFull;
  const uint32_t layout = CurrentLayout();
  const uint32_t width = static_cast<uint32_t>(std::max(m_SrcImgInfo.lWidth, 0));
  const uint32_t dpi = static_cast<uint32_t>(std::max(m_SrcImgInfo.lXResolution, 0));
  const LineCoverage coverage = CoverageOf(layout, dpi, sync, half);
  const bool filled[2] = {m_Fill[0].planes != 0, m_Fill[1].planes != 0};
  Output* outputs[2] = {&m_First, &m_Second};
  const uint32_t decoded[2] = {coverage.first, coverage.second};
  for (uint64_t line = 0; line < lines; ++line) {
    // A layout that reads past the raw line leaves places of its own
    // behind: those lines are filled whole first.
    for (uint32_t k = 0; k < 2; ++k) {
      // This has to come before the decoder, which then overwrites the places it does write. Gaps
      // may lie anywhere in such a line, so filling only its end would not reach them.
      if (filled[k] && !coverage.whole)
        std::memset(outputs[k]->write, FillOf(*outputs[k], m_Fill[k], half, outputs[k]->write), half);
    }
    DecodeLine(layout, {m_First.write, half}, {m_Second.write, half}, {data + line * sync, sync}, width, dpi);
    for (uint32_t k = 0; k < 2; ++k) {
      // Here the decoder leaves no gaps before its count, so only the tail needs the fill: with
      // 2592 places and 2550 decoded, the last 42 bytes. The write pointer must still stand at the
      // line's start, as FillOf works out the plane from it.
      if (filled[k] && coverage.whole && decoded[k] < half) {
        std::memset(outputs[k]->write + decoded[k], FillOf(*outputs[k], m_Fill[k], half, outputs[k]->write),
                    half - decoded[k]);
      }
    }
    m_First.write += half;
    m_Second.write += half;
  }
  return kSeparatorOk;
}

// One-bit lines carry the same sensor layout bit by bit: each bit is one
// sample. A line whose layout reads inside it is split as bits
// (Separate1ByBits). Any other line is spread to one byte per bit, decoded
// by the 8-bit layouts, and each side packed back, most significant bit
// first; bits the layout does not write keep what the output held (or get
// the fill).
int32_t CSeparatorPivexType::Separate1(const uint8_t* data, uint64_t lines, uint32_t sync) {
  const uint32_t half = sync / 2;
  if (lines * half > m_First.Room() || lines * half > m_Second.Room()) return kSeparatorOutputFull;
  const uint32_t layout = CurrentLayout();
  const uint32_t width = static_cast<uint32_t>(std::max(m_SrcImgInfo.lWidth, 0));
  const uint32_t dpi = static_cast<uint32_t>(std::max(m_SrcImgInfo.lXResolution, 0));
  const uint32_t rawSamples = 8 * sync;
  const uint32_t sideSamples = 8 * half;
  const LineCoverage coverage = CoverageOf(layout, dpi, rawSamples, sideSamples);
  if (coverage.whole) return Separate1ByBits(data, lines, sync, layout, coverage);
  // One buffer holds the spread raw line followed by the two sides. For a sync of 100 that is 800
  // samples, then 400 for each side. It is not resized inside the loop, so the pointers taken
  // below stay valid.
  m_Bits.assign(uint64_t{rawSamples} + 2ull * sideSamples, 0);
  uint8_t* const raw = m_Bits.data();
  uint8_t* const samples[2] = {raw + rawSamples, raw + rawSamples + sideSamples};
  Output* outputs[2] = {&m_First, &m_Second};
  const uint32_t decoded[2] = {coverage.first, coverage.second};
  for (uint64_t line = 0; line < lines; ++line) {
    SpreadBits(data + line * sync, sync, raw);
    if (!coverage.whole) {
      // The places the layout leaves keep the output's bits: spread them
      // too (the fill first, when set).
      for (uint32_t k = 0; k < 2; ++k) {
        // The fill goes into the packed output first and is then spread with it, so places the
        // decoder skips pack back as fill. Both steps must precede DecodeLine, or they would wipe
        // out its samples.
        if (m_Fill[k].planes != 0) std::memset(outputs[k]->write, m_Fill[k].value[0], half);
        SpreadBits(outputs[k]->write, half, samples[k]);
      }
    }
    DecodeLine(layout, {samples[0], sideSamples}, {samples[1], sideSamples}, {raw, rawSamples}, width, dpi);
    for (uint32_t k = 0; k < 2; ++k) {
      if (coverage.whole) {
        PackDecoded(samples[k], decoded[k], outputs[k]->write, half, m_Fill[k].planes != 0, m_Fill[k].value[0]);
      } else {
        PackBits(samples[k], half, outputs[k]->write);
      }
    }
    m_First.write += half;
    m_Second.write += half;
  }
  m_Bits.clear();
  m_Bits.shrink_to_fit();
  return kSeparatorOk;
}

// The bits of the decoders' work: the six streams of the raw line as bit
// rows, each read from its end (as the decoders read the streams),
// then each segment one bit copy from its row into the output line, as the
// 8-bit decoders copy bytes; the first side turned round where the family
// mirrors it. The bytes behind the decoded places get the fill first, when
// set, so that a copy keeps the fill in the bits it does not write.
int32_t CSeparatorPivexType::Separate1ByBits(const uint8_t* data, uint64_t lines, uint32_t sync, uint32_t layout,
                                             const LineCoverage& coverage) {
  const uint32_t half = sync / 2;
  const uint32_t sideSamples = 8 * half;
  const uint32_t width = static_cast<uint32_t>(std::max(m_SrcImgInfo.lWidth, 0));
  const uint32_t dpi = static_cast<uint32_t>(std::max(m_SrcImgInfo.lXResolution, 0));
  // CoverageOf hands back only counts, so the ranges are looked up again. The caller comes here
  // only when coverage is whole, which means the first side's lookup has succeeded.
  SideSegments ranges[2] = {};
  const uint32_t version = vyr::GetSensorVersion();
  FixedRanges8(layout, version, dpi, kFirstSideStreams, ranges[0]);
  FixedRanges8(layout, version, dpi, kSecondSideStreams, ranges[1]);
  // Starting at -1 makes the group count 0 when no segment has pixels. Otherwise the rows reach
  // just far enough for the highest index in use: a top of 431 gives 432 groups.
  int32_t top = -1;
  for (const SideSegments& side : ranges) {
    for (const Segment& segment : side.segment)
      if (segment.Pixels() > 0) top = std::max(top, segment.high);
  }
  const uint32_t groups = static_cast<uint32_t>(top + 1);
  const uint32_t rowBytes = bitlines::TurnedRowBytes(groups);
  const uint32_t pad = bitlines::TurnedRowPad(groups);
  // The stream rows come first, then one output line of scratch space for the mirror.
  m_Bits.assign(bitlines::kStreams * size_t{rowBytes} + half, 0);
  uint8_t* rows[bitlines::kStreams];
  for (uint32_t s = 0; s < bitlines::kStreams; ++s) rows[s] = m_Bits.data() + s * size_t{rowBytes};
  uint8_t* const turned = m_Bits.data() + bitlines::kStreams * size_t{rowBytes};
  Output* outputs[2] = {&m_First, &m_Second};
  const uint32_t decoded[2] = {coverage.first, coverage.second};
  for (uint64_t line = 0; line < lines; ++line) {
    for (uint32_t k = 0; k < 2; ++k) {
      // Filling starts at the byte that holds the first undecoded bit. With 2550 bits decoded that
      // is byte 318: the copies below overwrite its first 6 bits and its last 2 keep the fill.
      if (m_Fill[k].planes != 0 && decoded[k] / 8 < half)
        std::memset(outputs[k]->write + decoded[k] / 8, m_Fill[k].value[0], half - decoded[k] / 8);
    }
    bitlines::SplitStreamsTurned(data + line * sync, sync, groups, rows);
    uint32_t written[2] = {0, 0};
    for (uint32_t k = 0; k < 2; ++k) {
      int64_t room = sideSamples;
      for (const Segment& segment : ranges[k].segment) {
        // `room` keeps the segments of a side within its output line. With 10 places left, a
        // segment of 32 pixels is cut to 10 and any later one is skipped.
        const int64_t wanted = std::min<int64_t>(segment.Pixels(), room);
        if (wanted <= 0) continue;
        // The rows run from the highest index down, so index `high` lies groups - 1 - high bits
        // behind the padding. With 432 groups, index 431 is the first bit after it and index 400
        // lies 31 bits further on. A plain forward copy therefore reads the segment from its high
        // end.
        bitlines::CopyBits(rows[segment.stream], pad + groups - 1 - static_cast<uint32_t>(segment.high),
                           outputs[k]->write, written[k], static_cast<uint64_t>(wanted));
        written[k] += static_cast<uint32_t>(wanted);
        room -= wanted;
      }
    }
    if (const uint32_t mirrored = FirstSideMirrorCount(written[0], sideSamples, width, dpi); mirrored > 0) {
      // The reversed bits go through the scratch line because source and target are the same
      // output bits. The count must not exceed sideSamples, which is all that the scratch line can
      // hold.
      bitlines::ReverseBitsInto(m_First.write, mirrored, turned);
      bitlines::CopyBits(turned, 0, m_First.write, 0, mirrored);
    }
    m_First.write += half;
    m_Second.write += half;
  }
  m_Bits.clear();
  m_Bits.shrink_to_fit();
  return kSeparatorOk;
}

uint32_t CSeparatorPivexType::FirstSideMirrorCount(uint32_t /*written*/, uint32_t /*room*/, uint32_t /*width*/,
                                                   uint32_t /*dpi*/) const {
  // The decoders of this class do not mirror. A derived class that mirrors in its line decoders
  // must override this as well, or its 1-bit lines split as bits would run the opposite way to its
  // 8-bit lines.
  return 0;
}

void CSeparatorPivexType::SpreadBits(const uint8_t* packed, uint32_t bytes, uint8_t* samples) {
  bitsamples::Spread(packed, bytes, samples);
}

void CSeparatorPivexType::PackBits(const uint8_t* samples, uint32_t bytes, uint8_t* packed) {
  bitsamples::Pack(samples, bytes, packed);
}

void CSeparatorPivexType::PackDecoded(const uint8_t* samples, uint32_t count, uint8_t* packed, uint32_t bytes,
                                      bool filled, uint8_t fill) {
  const uint32_t whole = std::min(count / 8, bytes);
  PackBits(samples, whole, packed);
  if (whole == bytes) return;
  const uint32_t rest = count - 8 * whole;  // below 8 unless count was cut at the line's end
  uint32_t next = whole;
  if (rest != 0 && rest < 8) {
    const uint8_t keep = static_cast<uint8_t>(0xFF >> rest);
    const uint8_t behind = filled ? fill : packed[whole];
    uint8_t tail[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    std::memcpy(tail, samples + 8 * whole, rest);
    uint8_t head = 0;
    bitsamples::PackPlain(tail, 1, &head);
    packed[whole] = static_cast<uint8_t>((head & ~keep) | (behind & keep));
    next = whole + 1;
  }
  if (filled && next < bytes) std::memset(packed + next, fill, bytes - next);
}

int32_t CSeparatorPivexType::Separate12(const uint8_t* data, uint64_t lines, uint32_t sync) {
  const uint32_t width = static_cast<uint32_t>(std::max(m_SrcImgInfo.lWidth, 0));
  const uint32_t advance = GetOutputLineBytes(m_SrcImgInfo);
  if (lines * advance > m_First.Room() || lines * advance > m_Second.Room()) return kSeparatorOutputFull;
  const VYRDUMMYPIXELS dummy = CurrentDummyPixels(static_cast<uint32_t>(std::max(m_SrcImgInfo.lXResolution, 0)));
  // Each side has half the samples, shared among three streams: a width of 5184 gives 2592 per
  // side and 864 groups. Divisions round down, so left-over samples do not make a group.
  const auto groups = static_cast<int32_t>((width / 2) / 3);
  const SideSegments firstRanges = CountedRanges(groups, dummy, kFirstSideStreams);
  const SideSegments secondRanges = CountedRanges(groups, dummy, kSecondSideStreams);
  m_Work.assign(width, 0);
  for (uint64_t line = 0; line < lines; ++line) {
    // Each raw line is unpacked once into the work buffer, and both sides are then picked from it.
    // Line fills play no part at this depth.
    Unpack12({data + line * sync, sync}, width, m_Work.data());
    CopySegments16(m_Work.data(), width, kDuplexStreams, firstRanges, {m_First.write, advance});
    CopySegments16(m_Work.data(), width, kDuplexStreams, secondRanges, {m_Second.write, advance});
    m_First.write += advance;
    m_Second.write += advance;
  }
  // Clearing alone would keep the capacity; the shrink asks for the memory to be given back
  // between blocks.
  m_Work.clear();
  m_Work.shrink_to_fit();
  return kSeparatorOk;
}

void CSeparatorStrandelType::MirrorFirstSide(OutputLine first, uint32_t written, uint32_t width, uint32_t dpi) {
  MirrorBytes(first, MirroredPlaces(written, width, dpi));
}

int64_t CSeparatorStrandelType::MirroredPlaces(uint32_t written, uint32_t width, uint32_t dpi) {
  const int64_t decoded = int64_t{width / 2} - CurrentDummyPixels(dpi).Total();
  // With a width of 5184 and 48 dummy pixels in total, 2544 places are turned even if 2592 were
  // written. If fewer were written, that count is the limit, so bytes the decoder did not write
  // are not pulled into the line.
  return std::min<int64_t>(decoded, written);
}

uint32_t CSeparatorStrandelType::FirstSideMirrorCount(uint32_t written, uint32_t room, uint32_t width,
                                                      uint32_t dpi) const {
  // The difference goes negative when the dummy pixels outnumber half the width, and would become
  // a huge count once unsigned. The upper bound keeps the bit mirror inside the output line.
  return static_cast<uint32_t>(std::clamp<int64_t>(MirroredPlaces(written, width, dpi), 0, room));
}

uint32_t CSeparatorStrandelType::DecodeLineLayout0(OutputLine first, OutputLine second, RawLine raw, uint32_t width,
                                                   uint32_t dpi) {
  // The qualified name calls the base decoder directly; without it this override would call
  // itself. The mirror must follow, since it turns the decoded places round within the line, and
  // the count returned stays the same.
  const uint32_t written = CSeparatorPivexType::DecodeLineLayout0(first, second, raw, width, dpi);
  MirrorFirstSide(first, written, width, dpi);
  return written;
}

uint32_t CSeparatorStrandelType::DecodeLineLayout12(OutputLine first, OutputLine second, RawLine raw, uint32_t width,
                                                    uint32_t dpi) {
  // Works as the layout 0 override does, on the ranges that serve all other layouts.
  const uint32_t written = CSeparatorPivexType::DecodeLineLayout12(first, second, raw, width, dpi);
  MirrorFirstSide(first, written, width, dpi);
  return written;
}
