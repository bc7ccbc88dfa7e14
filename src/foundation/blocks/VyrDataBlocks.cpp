/*
 * Maps the bytes of scanner answers and settings blocks to numbered fields, and adds the few
 * operations that need more than a field access. Each block class returns one of the tables below,
 * or none if it only copies text, and the header's enum ids are positions in that table. State
 * kept beside the bytes, such as fallback resolutions or a mark, is passed on by the CopyMembers
 * overrides. Readers of answers that may be short check the length and fall back, while the adjust
 * data reads its values, scales them and writes them back in place.
 */
#include "foundation/blocks/VyrDataBlocks.h"

#include <algorithm>
#include <cstring>

namespace {

using Field = CVyrFieldDescriptor;
using namespace vyrfield;


// The formats lie over one another: ids 0, 3, 7, 15 and 49 all read the 32-bit word at byte 0.
// Nothing in the block records which format it holds, so the caller must use the ids that match
// the data type and qualifier it asked for.
constexpr Field kReadTable[] = {
    BE32(0),       Byte(60),      Byte(62),                                // 0-2 service data
    BE32(0),       BE32(4),       BE32(8),       BE32(12),                 // 3-6 auto size / paper size
    BE32(0),       BE32(4),       BE32(8),       BE32(12),                 // 7-10 margin
    Byte(0),       BE16(2),       Byte(4),       BE16(6),                  // 11-14 colour or gray
    BE32(0),       BE32(4),       BE32(8),       BE32(12),      BE32(16),  // 15-19 four corners
    BE32(20),      BE32(24),      BE32(28),      BE32(32),      BE32(36),  // 20-24
    Bits(0, 0x01), Bits(0, 0x08),                                          // 25-26 one-byte states
    Bits(0, 0x01),                                                         // 27 panel data
    Bits(0, 0x80), Bits(0, 0x40), Bits(0, 0x20), Bits(0, 0x10),            // 28-31
    Bits(0, 0x08), Bits(0, 0x04), Bits(0, 0x02), Bits(0, 0x01),            // 32-35
    Bits(1, 0x80), Bits(1, 0x40), Bits(1, 0x10), Bits(1, 0x08),            // 36-39
    Bits(1, 0x04), Bits(1, 0x02), Bits(1, 0x01),                           // 40-42
    Bits(2, 0x10), Bits(2, 0x0C), Bits(2, 0x02), Bits(2, 0x01),            // 43-46
    Byte(3),       BE32(4),                                                // 47-48
    BE32(0),       BE32(4),       BE32(8),       BE32(12),                 // 49-52 blank page
    Bits(0, 0x80), Byte(0),                                                // 53-54 patch code
    BE16(0),       Array(2),                                               // 55-56
};
// The last id is ArrayFrom2 = 56, hence 57 entries. This catches an added or lost entry but not
// two swapped ones.
static_assert(std::size(kReadTable) == 57);

// Id 12 is a three-byte value over bytes 29-31, and ids 13-20 pick single bits out of bytes 29 and
// 31 of that same run. The last field ends at byte 55, within the 64 bytes the system requests.
constexpr Field kInquiryExTable[] = {
    BE16(5),        BE16(7),                                                         // 0-1 base resolutions
    Bits(9, 0xF0),  Bits(9, 0x0F),                                                   // 2-3
    BE16(10),       BE16(12),       BE16(14),       BE16(16),       BE16(18),        // 4-8
    BE32(20),       BE32(24),                                                        // 9-10 MaxWidth, MaxLength
    Byte(28),       BE24(29),                                                        // 11-12
    Bits(29, 0x80), Bits(29, 0x40), Bits(29, 0x20), Bits(29, 0x10), Bits(29, 0x08),  // 13-17
    Bits(31, 0x80), Bits(31, 0x40), Bits(31, 0x20),                                  // 18-20
    Bits(32, 0x10),                                                                  // 21 Wifi
    BE32(34),       Byte(38),                                                        // 22-23
    BE32(40),       BE32(44),       BE32(48),       BE32(52),                        // 24-27
};
static_assert(std::size(kInquiryExTable) == CVyrInquiryExData::ExtendedMaxLength + 1);

// Shared by the rescan and discard data, whose single id is 0 in both classes.
constexpr Field kOneByteTable[] = {Byte(0)};
constexpr Field kScanDataTable[] = {Byte(0), Byte(1)};

// Four layouts over the same bytes: ids 1, 7 and 25 all read bit 0 of byte 0. Entries 16-23 have
// no name in the enum but must stay, since they keep the text array at id 24 and the bitmap layer
// at 25.
constexpr Field kImprinterTable[] = {
    // head
    Bits(0, 0x02), Bits(0, 0x01), BE16(1), BE16(3), BE16(5), BE16(7), Bits(9, 0x0F),  // 0-6
    // text layer
    Bits(0, 0x01), BE16(1), BE16(3), BE16(5), BE16(7),                                // 7-11
    Bits(9, 0x40), Bits(9, 0x30), Bits(9, 0x0F), Byte(10), Byte(12),                  // 12-16
    BE32(13), Byte(17), BE32(18), Byte(23), BE32(24), Byte(28), BE32(29), Array(45),  // 17-24
    // bitmap layer
    Bits(0, 0x01), BE16(1), BE16(3), BE16(5), BE16(7), BE16(9), BE16(11), BE16(13),  // 25-32
    BE16(15), BE16(17), BE16(19), Array(22),                                         // 33-36
    // bitmap layer info
    BE16(1), BE16(3), BE16(5), BE16(7), BE16(9), BE16(11), BE32(13),  // 37-43
};
static_assert(std::size(kImprinterTable) == CVyrImprinterData::BitmapInfoLast + 1);

// Several ids name the same byte: 0 and 16 are both byte 2, and 17 and 19 are both byte 3. Ids 2-7
// and 10-15 must remain unbroken runs, because ClampSideToLimit steps through them by adding to
// the first id.
constexpr Field kAdjustTable[] = {
    Byte(2),  Byte(0),                                           // 0-1
    BE16(4),  BE16(6),  BE16(8),  BE16(10), BE16(12), BE16(14),  // 2-7 front
    Byte(18), Byte(16),                                          // 8-9
    BE16(20), BE16(22), BE16(24), BE16(26), BE16(28), BE16(30),  // 10-15 back
    Byte(2),  Byte(3),  Byte(18), Byte(3),  Byte(18),            // 16-20
    Byte(0),  Byte(1),  Byte(16), Byte(1),  Byte(16),            // 21-25
};
static_assert(std::size(kAdjustTable) == 26);

// The six 16-bit values of each side, at bytes 4-15 and 20-31, start at 0. Clamping a fresh block
// therefore changes nothing.
constexpr uint8_t kAdjustDefaults[32] = {0x01, 0x01, 0x01, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                         0x01, 0x00, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

constexpr uint32_t kAdjustValuesPerSide = 6;

}  // namespace

// ---------------------------------------------------------------- read data

CVyrCdbData::FieldTable CVyrReadData::GetFieldTable() const { return kReadTable; }

// Carries over only the mark, not the bytes. A destination of another block class makes the cast
// null and the copy is refused.
bool CVyrReadData::CopyMembers(CVyrCdbData& destination) const {
  auto* other = dynamic_cast<CVyrReadData*>(&destination);
  if (other == nullptr) return false;
  other->m_bMarked = m_bMarked;
  return true;
}

// Assigns no member itself and leaves the copy to the base class, so a new member belongs in
// CopyMembers. The defaulted copy constructor copies members on its own.
CVyrReadData& CVyrReadData::operator=(const CVyrReadData& other) {
  CVyrCdbData::operator=(other);
  return *this;
}

// Ids outside 15-24 answer 0, although they would read the same bytes under another format. A
// 32-byte answer holds the four corners, ids 15-22; ids 23 and 24 start at bytes 32 and 36 and
// answer 0.
uint32_t CVyrReadData::GetSlantValue(uint32_t id) const {
  if (id < LeftTopX || id > SlantExtra2) return 0;
  return GetValueOr(id, 0);
}

// ---------------------------------------------------------------- inquiry data

bool CVyrInquiryData::CopyText(size_t offset, size_t length, char* text, size_t size) const {
  if (text == nullptr || size == 0) return false;
  // Terminated before the length checks, so a caller that ignores a false result still prints an
  // empty text and not old buffer contents.
  text[0] = '\0';
  // One byte beyond the run is needed for the terminator, and the answer must hold the whole run;
  // a partial text is never given.
  if (size < length + 1 || offset + length > GetSize()) return false;
  // Copied as it stands, so padding blanks at the end of the run stay in the text.
  std::memcpy(text, GetData() + offset, length);
  text[length] = '\0';
  return true;
}

// Needs an answer of at least 36 bytes and a buffer of 5.
bool CVyrInquiryData::GetRevisionLevel(char* text, size_t size) const {
  return CopyText(32, kRevisionLevelLength, text, size);
}

// Takes the first 8 of the 16 product bytes in a standard INQUIRY answer. Needs 24 answer bytes
// and a buffer of 9.
bool CVyrInquiryData::GetProductIdentificationPrefix(char* text, size_t size) const {
  return CopyText(16, kProductPrefixLength, text, size);
}

// Takes 6 of the 8 vendor bytes. Needs 14 answer bytes and a buffer of 7.
bool CVyrInquiryData::GetVendorIdentificationPrefix(char* text, size_t size) const {
  return CopyText(8, kVendorPrefixLength, text, size);
}

// ---------------------------------------------------------------- extended inquiry data

CVyrCdbData::FieldTable CVyrInquiryExData::GetFieldTable() const { return kInquiryExTable; }

// The fallbacks must travel with the bytes: without them a copy of a short answer would report the
// initial 1200 x 1200 and a platen of 0 after SetAlternateFallbacks had been called on the source.
bool CVyrInquiryExData::CopyMembers(CVyrCdbData& destination) const {
  auto* other = dynamic_cast<CVyrInquiryExData*>(&destination);
  if (other == nullptr) return false;
  other->m_dwBaseXResolution = m_dwBaseXResolution;
  other->m_dwBaseYResolution = m_dwBaseYResolution;
  other->m_dwPlatenWidth = m_dwPlatenWidth;
  other->m_dwPlatenLength = m_dwPlatenLength;
  return true;
}

CVyrInquiryExData& CVyrInquiryExData::operator=(const CVyrInquiryExData& other) {
  CVyrCdbData::operator=(other);
  return *this;
}

// Replaces all four fallbacks together, so resolution and platen size keep matching. The answer
// bytes are untouched, and an answer that is long enough still takes precedence.
void CVyrInquiryExData::SetAlternateFallbacks() {
  m_dwBaseXResolution = 600;
  m_dwBaseYResolution = 600;
  m_dwPlatenWidth = 10208;
  m_dwPlatenLength = 14028;
}

// The size test comes first and covers all four values. A 44-byte answer does contain the
// resolutions at bytes 5-8 and the platen width at bytes 40-43, yet all of them come from the
// fallbacks.
uint32_t CVyrInquiryExData::BaseValueOr(uint32_t id, uint32_t fallback) const {
  // Older scanners answer 44 bytes and know nothing of these values; an
  // answer that stops inside a field falls back as well.
  if (GetSize() < kMinimumLengthForBaseValues) return fallback;
  // Handles the cut-off field: with 45 to 47 bytes the platen width is read from the answer, but
  // the length at bytes 44-47 is incomplete and falls back.
  return GetValueOr(id, fallback);
}

uint32_t CVyrInquiryExData::GetBaseXResolution() const { return BaseValueOr(BaseXResolution, m_dwBaseXResolution); }
uint32_t CVyrInquiryExData::GetBaseYResolution() const { return BaseValueOr(BaseYResolution, m_dwBaseYResolution); }
uint32_t CVyrInquiryExData::GetPlatenWidth() const { return BaseValueOr(PlatenWidth, m_dwPlatenWidth); }
uint32_t CVyrInquiryExData::GetPlatenLength() const { return BaseValueOr(PlatenLength, m_dwPlatenLength); }

// ---------------------------------------------------------------- rescan, scan, discard

CVyrRescanData::CVyrRescanData(const uint8_t* bytes, uint32_t length) {
  if (bytes != nullptr && length != 0) Copy(bytes, length);
}

// The new block belongs to the caller. Unlike a default-constructed one it holds a byte, so IsZero
// has something to read.
CVyrRescanData* CVyrRescanData::CreateNew() const {
  auto* block = new CVyrRescanData();
  constexpr uint8_t kZero[] = {0x00};
  block->SetBytes(kZero);
  return block;
}

CVyrCdbData::FieldTable CVyrRescanData::GetFieldTable() const { return kOneByteTable; }

// A simplex block holds one byte only, so SecondWindow lies outside it; it can be read only after
// SetDuplex or from data of two bytes or more.
CVyrCdbData::FieldTable CVyrScanData::GetFieldTable() const { return kScanDataTable; }

// An identifier above 255 does not fit the byte and is refused before the block changes. On
// success the block is one byte long, and the second window of an earlier duplex setting is gone.
bool CVyrScanData::SetSimplex(uint32_t windowId) {
  if (windowId >= 0x100) return false;
  const uint8_t bytes[] = {static_cast<uint8_t>(windowId)};
  return SetBytes(bytes);
}

// Both bytes start as the given identifier, and only 0 and 1 are then paired with each other. An
// identifier of 5 gives 05 05; 256 is refused and the old bytes stay.
bool CVyrScanData::SetDuplex(uint32_t first) {
  if (first >= 0x100) return false;
  uint8_t bytes[2] = {static_cast<uint8_t>(first), static_cast<uint8_t>(first)};
  if (first == 0) bytes[1] = 1;
  if (first == 1) bytes[1] = 0;
  return SetBytes(bytes);
}

CVyrCdbData::FieldTable CVyrDiscardData::GetFieldTable() const { return kOneByteTable; }

// ---------------------------------------------------------------- imprinter data

CVyrCdbData::FieldTable CVyrImprinterData::GetFieldTable() const { return kImprinterTable; }

bool CVyrImprinterData::SetTextLayerDefaults() {
  // The writes stop at the first refusal and earlier ones stay. The last one reaches byte 10, so
  // the block needs at least 11 bytes. 600 is 0258h, which makes bytes 1-4 read 02 58 02 58; the
  // other bits of byte 9 are kept.
  return SetValue(TextLayerXResolution, 600) && SetValue(TextLayerYResolution, 600) &&
         SetValue(TextLayerByte9Bits45, 0) && SetValue(TextLayerByte10, 0);
}

// ---------------------------------------------------------------- adjust data

CVyrAdjustData::CVyrAdjustData() { SetBytes(kAdjustDefaults); }

CVyrCdbData::FieldTable CVyrAdjustData::GetFieldTable() const { return kAdjustTable; }

// The attached block goes first because its copy can fail; the member bytes of the destination are
// then still the old ones.
bool CVyrAdjustData::CopyMembers(CVyrCdbData& destination) const {
  auto* other = dynamic_cast<CVyrAdjustData*>(&destination);
  if (other == nullptr) return false;
  // An empty embedded block is copied as empty: Copy refuses zero bytes,
  // and a fresh block must still clone.
  if (m_Attached.GetSize() == 0) {
    // Drops whatever the destination's attached block held before, so it does not keep stale
    // bytes.
    other->m_Attached.SetSize(0);
  } else if (!other->m_Attached.Copy(m_Attached.GetData(), m_Attached.GetSize())) {
    return false;
  }
  std::memcpy(other->m_abyMembers, m_abyMembers, kMemberBytes);
  return true;
}

CVyrAdjustData& CVyrAdjustData::operator=(const CVyrAdjustData& other) {
  CVyrCdbData::operator=(other);
  return *this;
}

// The division drops the fraction: 333 scaled by 800 / 1000 is 266.4 and is stored as 266.
bool CVyrAdjustData::ScaleField(uint32_t id, int32_t numerator, int32_t denominator) {
  // Leaving the field alone counts as success, so a caller cannot tell this case from a completed
  // write.
  if (denominator == 0) return true;
  const int64_t value = static_cast<int32_t>(GetValue(id));
  // 64-bit product: a 16-bit value times a 32-bit limit overflows 32 bits.
  const int64_t scaled = value * numerator / denominator;
  // A negative result, or one beyond 32 bits, leaves the field as it was.
  if (scaled < 0 || scaled > 0xFFFFFFFFll) return false;
  return SetValue(id, static_cast<uint32_t>(scaled));
}

// Scales all six values by one factor, so their ratios hold apart from rounding. With a limit of
// 800 and values up to 1000, 1000 becomes 800 and 500 becomes 400. If no value exceeds the limit,
// nothing is written and the answer is true.
bool CVyrAdjustData::ClampSideToLimit(uint32_t side, CVyrAdjustLimitSource* source) {
  if (side > 1 || source == nullptr) return false;
  const uint32_t first = side == 0 ? FrontValue0 : BackValue0;
  int32_t maximum = 0;
  // The maximum has to be complete before the first write, since every value is divided by it.
  for (uint32_t i = 0; i < kAdjustValuesPerSide; ++i) {
    maximum = std::max(maximum, static_cast<int32_t>(GetValue(first + i)));
  }
  const int32_t limit = source->GetAdjustLimit();
  // A maximum of 0 cannot exceed a meaningful limit; dividing by it would
  // be a crash on a negative limit.
  if (maximum <= limit || maximum == 0) return true;
  // A refused value does not stop the loop: the others are still scaled and the result reports the
  // refusal. With a limit of 0 every value becomes 0; with a negative limit each value above 0 is
  // refused and stays.
  bool allWritten = true;
  for (uint32_t i = 0; i < kAdjustValuesPerSide; ++i) {
    if (!ScaleField(first + i, limit, maximum)) allWritten = false;
  }
  return allWritten;
}
