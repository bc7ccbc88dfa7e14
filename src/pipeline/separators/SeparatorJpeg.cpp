/*
 * Splits one JPEG stream that carries two sides into two JPEG streams. Everything up to the end of
 * the start-of-scan segment is copied to both outputs; after that the scan data goes to one output
 * at a time, changing sides at each restart marker. The parse state lives in members, so a block
 * may end anywhere, even between FFh and its marker code. Start resets that state, and End closes
 * both streams once the last block is in.
 */
#include "pipeline/separators/SeparatorJpeg.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

void CSeparatorJpeg::Start(uint8_t* first, uint64_t firstCapacity, uint8_t* second, uint64_t secondCapacity) {
  CSeparator::Start(first, firstCapacity, second, secondCapacity);
  m_bHeader = true;
  m_bPendingFF = false;
  m_nMarkerProgress = 0;
  m_nSegmentLeft = 0;
  m_nMarkerCode = 0xD8;
  m_NextRestart[0] = m_NextRestart[1] = kFirstRestart;
  m_nLengthHigh = 0;
  m_nHeaderLength = 0;
}

// Tells the markers followed by a two-byte length. D0h to D9h, the restart, start and end of image
// markers, have none, so the header scan just copies them and looks for the next marker.
bool CSeparatorJpeg::StartsSegment(uint8_t code) {
  return (code >= 0xC0 && code <= 0xC7) || (code >= 0xC9 && code <= 0xCF) || (code >= 0xDA && code <= 0xDF) ||
         (code >= 0xE0 && code <= 0xEF) || code == 0xFE;
}

int32_t CSeparatorJpeg::Separate(const uint8_t* data, uint64_t length) {
  if (data == nullptr || !m_First.IsSet() || !m_Second.IsSet()) return kSeparatorBadInput;
  if (m_bFinished) return kSeparatorOk;
  const uint8_t* at = data;
  const uint8_t* end = data + length;
  if (m_bHeader) {
    if (const int32_t result = SeparateHeader(at, end); result != kSeparatorOk) return result;
  }
  return m_bHeader ? kSeparatorOk : SeparateData(at, end);
}

int32_t CSeparatorJpeg::PutHeader(const uint8_t* bytes, uint64_t count) {
  // Both rooms are checked before either write, so the two headers stay identical.
  if (count > m_First.Room() || count > m_Second.Room()) return kSeparatorOutputFull;
  m_First.Put(bytes, count);
  m_Second.Put(bytes, count);
  m_nHeaderLength += count;
  return kSeparatorOk;
}

int32_t CSeparatorJpeg::SeparateHeader(const uint8_t*& at, const uint8_t* end) {
  while (at < end && m_bHeader) {
    if (m_nMarkerProgress == 4) {
      // Inside a segment's payload: copied as a unit, markers or not.
      const uint64_t count = std::min<uint64_t>(m_nSegmentLeft, static_cast<uint64_t>(end - at));
      if (const int32_t result = PutHeader(at, count); result != kSeparatorOk) return result;
      at += count;
      m_nSegmentLeft -= count;
    } else {
      const uint8_t byte = *at;
      if (const int32_t result = PutHeader(at, 1); result != kSeparatorOk) return result;
      ++at;
      if (m_nMarkerProgress == 2) {
        m_nLengthHigh = byte;
        m_nMarkerProgress = 3;
        continue;
      }
      if (m_nMarkerProgress == 3) {
        const uint32_t segmentLength = (uint32_t{m_nLengthHigh} << 8) | byte;
        // A length field of 0011h is 17, which leaves 15 payload bytes; a length of 2 leaves none,
        // and the segment closes in this same pass.
        m_nSegmentLeft = segmentLength > 2 ? segmentLength - 2 : 0;  // the length counts itself
        m_nMarkerProgress = 4;
      } else if (m_bPendingFF && StartsSegment(byte)) {
        m_bPendingFF = false;
        m_nMarkerCode = byte;
        m_nMarkerProgress = 2;
        continue;
      } else {
        m_bPendingFF = byte == kMarker;
        continue;
      }
    }
    if (m_nMarkerProgress == 4 && m_nSegmentLeft == 0) {
      m_nMarkerProgress = 0;
      if (m_nMarkerCode == kStartOfScan) {
        m_bHeader = false;
        m_bFirstCurrent = true;
      }
    }
  }
  return kSeparatorOk;
}

int32_t CSeparatorJpeg::PutMarkerCode(uint8_t code) {
  Output& current = Current();
  if (code >= kFirstRestart && code <= kFirstRestart + 7) {
    // Restart markers must count up cyclically within each stream, but each side receives only
    // every second one, so they are renumbered per output. Incoming D0h, D1h, D2h become D0h for
    // the first, D0h for the second and D1h for the first. The marker closes the current side's
    // run, hence the switch comes after the write.
    uint8_t& next = m_NextRestart[m_bFirstCurrent ? 0 : 1];
    if (!current.Put(next)) return kSeparatorOutputFull;
    next = next == kFirstRestart + 7 ? kFirstRestart : static_cast<uint8_t>(next + 1);
    m_bFirstCurrent = !m_bFirstCurrent;
    return kSeparatorOk;
  }
  if (!current.Put(code)) return kSeparatorOutputFull;
  if (code == kEndOfImage) m_bFinished = true;
  // A repeated FFh is fill, so the byte after it may still be the marker code. A 00h that arrives
  // here, its FFh having ended the previous block, is plain data and clears the flag.
  m_bPendingFF = code == kMarker;
  return kSeparatorOk;
}

int32_t CSeparatorJpeg::SeparateData(const uint8_t* at, const uint8_t* end) {
  while (at < end && !m_bFinished) {
    if (m_bPendingFF) {
      m_bPendingFF = false;
      if (const int32_t result = PutMarkerCode(*at++); result != kSeparatorOk) return result;
      continue;
    }
    // A run up to and with the next FFh that may be a marker goes out in
    // one copy; a stuffed FFh 00h inside the chunk is data.
    const uint8_t* marker = nullptr;
    // For 12h FFh 00h 34h FFh D0h the scan skips the stuffed pair and stops at the second FFh:
    // five bytes go out in one copy, and D0h goes to PutMarkerCode.
    for (const uint8_t* scan = at;;) {
      marker = static_cast<const uint8_t*>(std::memchr(scan, kMarker, static_cast<size_t>(end - scan)));
      if (marker == nullptr || marker + 1 >= end || marker[1] != 0x00) break;
      scan = marker + 2;
      if (scan >= end) {
        marker = nullptr;
        break;
      }
    }
    const uint8_t* runEnd = marker != nullptr ? marker + 1 : end;
    // Earlier runs of the block are already written when this one is refused, so the same block
    // must not be passed in again.
    if (!Current().Put(at, static_cast<uint64_t>(runEnd - at))) return kSeparatorOutputFull;
    at = runEnd;
    m_bPendingFF = marker != nullptr;
  }
  return kSeparatorOk;
}

void CSeparatorJpeg::End() {
  static const uint8_t kEoi[2] = {kMarker, kEndOfImage};
  for (Output* output : {&m_First, &m_Second}) {
    if (!output->IsSet()) continue;
    // The end-of-image marker in the data reaches only the side that was current, so the other one
    // normally gets its own here.
    const bool terminated = output->Written() >= 2 && output->write[-2] == kMarker && output->write[-1] == kEndOfImage;
    if (!terminated) output->Put(kEoi, sizeof(kEoi));
  }
  m_bFinished = true;
}
