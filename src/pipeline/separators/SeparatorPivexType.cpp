#include "pipeline/separators/SeparatorPivexType.h"

#include <algorithm>

#include "foundation/log/LogFile.h"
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
  if (!FixedRanges8(layout, version, dpi, kFirstSideStreams, firstRanges)) return 0;
  FixedRanges8(layout, version, dpi, kSecondSideStreams, secondRanges);
  CopySegments8(raw, kDuplexStreams, secondRanges, second);
  return CopySegments8(raw, kDuplexStreams, firstRanges, first);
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
  if (layout == 0) {
    DecodeLineLayout0(first, second, raw, width, dpi);
  } else {
    DecodeLineLayout12(first, second, raw, width, dpi);
  }
}

uint32_t CSeparatorPivexType::GetOutputLineBytes(const VYRIMAGEINFO& block) {
  if (block.lSync <= 0) return 0;
  switch (block.lBps) {
    case 8:
      return block.lSync % 2 == 0 ? static_cast<uint32_t>(block.lSync) / 2 : 0;
    case 12:
      return static_cast<uint32_t>(std::max(block.lWidth, 0)) & ~1u;
    default:
      return 0;
  }
}

uint64_t CSeparatorPivexType::GetOutputBytesPerSide(const VYRIMAGEINFO& block) {
  if (block.lHeight <= 0 || block.lSpp <= 0) return 0;
  const uint64_t lines = uint64_t{static_cast<uint32_t>(block.lSpp)} * static_cast<uint32_t>(block.lHeight);
  return lines * GetOutputLineBytes(block);
}

int32_t CSeparatorPivexType::Separate(const uint8_t* data, uint64_t length) {
  if (data == nullptr || !m_First.IsSet() || !m_Second.IsSet()) return kSeparatorBadInput;
  const VYRIMAGEINFO& info = m_SrcImgInfo;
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
      if (lines * sync > length) return kSeparatorShortBlock;
      return Separate12(data, lines, sync);
    default:
      return kSeparatorOk;
  }
}

int32_t CSeparatorPivexType::Separate8(const uint8_t* data, uint64_t lines, uint32_t sync) {
  const uint32_t half = GetOutputLineBytes(m_SrcImgInfo);
  if (lines * half > m_First.Room() || lines * half > m_Second.Room()) return kSeparatorOutputFull;
  const uint32_t layout = CurrentLayout();
  const uint32_t width = static_cast<uint32_t>(std::max(m_SrcImgInfo.lWidth, 0));
  const uint32_t dpi = static_cast<uint32_t>(std::max(m_SrcImgInfo.lXResolution, 0));
  for (uint64_t line = 0; line < lines; ++line) {
    DecodeLine(layout, {m_First.write, half}, {m_Second.write, half}, {data + line * sync, sync}, width, dpi);
    m_First.write += half;
    m_Second.write += half;
  }
  return kSeparatorOk;
}

// One-bit lines carry the same sensor layout bit by bit: each bit is one
// sample. A line is spread to one byte per bit, decoded by the 8-bit
// layouts, and each side packed back, most significant bit first; bits the
// layout does not write keep what the output held.
int32_t CSeparatorPivexType::Separate1(const uint8_t* data, uint64_t lines, uint32_t sync) {
  const uint32_t half = sync / 2;
  if (lines * half > m_First.Room() || lines * half > m_Second.Room()) return kSeparatorOutputFull;
  const uint32_t layout = CurrentLayout();
  const uint32_t width = static_cast<uint32_t>(std::max(m_SrcImgInfo.lWidth, 0));
  const uint32_t dpi = static_cast<uint32_t>(std::max(m_SrcImgInfo.lXResolution, 0));
  const uint32_t rawSamples = 8 * sync;
  const uint32_t sideSamples = 8 * half;
  m_Bits.assign(uint64_t{rawSamples} + 2ull * sideSamples, 0);
  uint8_t* const raw = m_Bits.data();
  uint8_t* const first = raw + rawSamples;
  uint8_t* const second = first + sideSamples;
  for (uint64_t line = 0; line < lines; ++line) {
    SpreadBits(data + line * sync, sync, raw);
    SpreadBits(m_First.write, half, first);
    SpreadBits(m_Second.write, half, second);
    DecodeLine(layout, {first, sideSamples}, {second, sideSamples}, {raw, rawSamples}, width, dpi);
    PackBits(first, half, m_First.write);
    PackBits(second, half, m_Second.write);
    m_First.write += half;
    m_Second.write += half;
  }
  m_Bits.clear();
  m_Bits.shrink_to_fit();
  return kSeparatorOk;
}

void CSeparatorPivexType::SpreadBits(const uint8_t* packed, uint32_t bytes, uint8_t* samples) {
  for (uint32_t i = 0; i < bytes; ++i) {
    for (uint32_t bit = 0; bit < 8; ++bit) samples[8 * i + bit] = static_cast<uint8_t>((packed[i] >> (7 - bit)) & 1);
  }
}

void CSeparatorPivexType::PackBits(const uint8_t* samples, uint32_t bytes, uint8_t* packed) {
  for (uint32_t i = 0; i < bytes; ++i) {
    uint8_t byte = 0;
    for (uint32_t bit = 0; bit < 8; ++bit)
      byte = static_cast<uint8_t>(byte | ((samples[8 * i + bit] & 1) << (7 - bit)));
    packed[i] = byte;
  }
}

int32_t CSeparatorPivexType::Separate12(const uint8_t* data, uint64_t lines, uint32_t sync) {
  const uint32_t width = static_cast<uint32_t>(std::max(m_SrcImgInfo.lWidth, 0));
  const uint32_t advance = GetOutputLineBytes(m_SrcImgInfo);
  if (lines * advance > m_First.Room() || lines * advance > m_Second.Room()) return kSeparatorOutputFull;
  const VYRDUMMYPIXELS dummy = CurrentDummyPixels(static_cast<uint32_t>(std::max(m_SrcImgInfo.lXResolution, 0)));
  const auto groups = static_cast<int32_t>((width / 2) / 3);
  const SideSegments firstRanges = CountedRanges(groups, dummy, kFirstSideStreams);
  const SideSegments secondRanges = CountedRanges(groups, dummy, kSecondSideStreams);
  m_Work.assign(width, 0);
  for (uint64_t line = 0; line < lines; ++line) {
    Unpack12({data + line * sync, sync}, width, m_Work.data());
    CopySegments16(m_Work.data(), width, kDuplexStreams, firstRanges, {m_First.write, advance});
    CopySegments16(m_Work.data(), width, kDuplexStreams, secondRanges, {m_Second.write, advance});
    m_First.write += advance;
    m_Second.write += advance;
  }
  m_Work.clear();
  m_Work.shrink_to_fit();
  return kSeparatorOk;
}

void CSeparatorStrandelType::MirrorFirstSide(OutputLine first, uint32_t written, uint32_t width, uint32_t dpi) {
  const int64_t decoded = int64_t{width / 2} - CurrentDummyPixels(dpi).Total();
  MirrorBytes(first, std::min<int64_t>(decoded, written));
}

uint32_t CSeparatorStrandelType::DecodeLineLayout0(OutputLine first, OutputLine second, RawLine raw, uint32_t width,
                                                   uint32_t dpi) {
  const uint32_t written = CSeparatorPivexType::DecodeLineLayout0(first, second, raw, width, dpi);
  MirrorFirstSide(first, written, width, dpi);
  return written;
}

uint32_t CSeparatorStrandelType::DecodeLineLayout12(OutputLine first, OutputLine second, RawLine raw, uint32_t width,
                                                    uint32_t dpi) {
  const uint32_t written = CSeparatorPivexType::DecodeLineLayout12(first, second, raw, width, dpi);
  MirrorFirstSide(first, written, width, dpi);
  return written;
}
