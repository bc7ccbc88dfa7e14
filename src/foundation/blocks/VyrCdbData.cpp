/*
 * Reads and writes the fields of command blocks through descriptor tables. Access by id looks up
 * the descriptor in the table the block class supplies, and GetFieldValue or SetFieldValue then
 * does the big-endian or masked byte work. Ids are plain table indexes, so reordering a table
 * changes what every id means. A second part derives a command's length from its first byte.
 */
#include "foundation/blocks/VyrCdbData.h"

#include <array>
#include <stdexcept>

namespace {

// Entries start at zero, so an opcode not listed here has length 0. Lengths are listed per opcode
// and not derived from a range: 0x2A gives 10, while its neighbour 0x2B gives 0.
constexpr std::array<uint8_t, 256> MakeCdbLengthTable() {
  std::array<uint8_t, 256> table{};
  constexpr uint8_t kSixByte[] = {0x00, 0x03, 0x12, 0x15, 0x16, 0x17, 0x1A, 0x1B, 0x1C, 0x1D,
                                  0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xD5, 0xD6, 0xD8, 0xD9};
  constexpr uint8_t kTenByte[] = {0x24, 0x25, 0x28, 0x2A, 0x2C, 0x2D, 0x2E, 0x31,
                                  0x3B, 0x3C, 0xF0, 0xF1, 0xFB, 0xFD, 0xFF};
  for (uint8_t code : kSixByte) table[code] = 6;
  for (uint8_t code : kTenByte) table[code] = 10;
  for (unsigned code = 0xE0; code <= 0xEF; ++code) table[code] = 10;
  return table;
}

constexpr std::array<uint8_t, 256> kCdbLengths = MakeCdbLengthTable();

// Index of the lowest set bit of a non-zero mask.
uint32_t LowestBitIndex(uint8_t mask) {
  // Mask 0x30 gives 4. Callers deal with a zero mask beforehand.
  for (uint32_t index = 0; index < 8; ++index) {
    if (mask & (1u << index)) return index;
  }
  return 0;
}

[[noreturn]] void ThrowOutOfRange() { throw std::out_of_range("invalid vector<T> subscript"); }

}  // namespace

uint32_t VyrFieldWidth(uint32_t kind) {
  switch (kind) {
    case kVyrFieldBE32:
      return 4;
    case kVyrFieldBE24:
      return 3;
    case kVyrFieldBE16:
      return 2;
    case kVyrFieldByte:
    case kVyrFieldBits:
      return 1;
    default:
      return 0;
  }
}

uint32_t VyrGetCdbLength(uint8_t opcode) { return kCdbLengths[opcode]; }

CVyrCdbData& CVyrCdbData::operator=(rst::CVyrBufferBase& other) {
  if (this != &other) Assign(other);
  return *this;
}

// A derived class that keeps members beside its bytes must override this, or Clone loses them
// without reporting it.
bool CVyrCdbData::CopyMembers(CVyrCdbData& /*destination*/) const { return true; }

uint32_t CVyrCdbData::GetValue(uint32_t id) const { return GetValueIn(GetFieldTable(), id); }

bool CVyrCdbData::SetValue(uint32_t id, uint32_t value) { return SetValueIn(GetFieldTable(), id, value); }

uint32_t CVyrCdbData::GetValueIn(FieldTable table, uint32_t id) const {
  if (id >= table.size()) throw std::out_of_range("unknown field id");
  return GetFieldValue(table[id]);
}

bool CVyrCdbData::SetValueIn(FieldTable table, uint32_t id, uint32_t value) {
  if (id >= table.size()) return false;
  // Only the first byte is tested here. In a 6-byte block a BE32 field at offset 6 is refused with
  // false, while one at offset 4 passes and makes SetFieldValue throw, since 4 + 4 exceeds 6.
  if (GetSize() == 0 || table[id].offset >= GetSize()) return false;
  return SetFieldValue(table[id], value);
}

uint32_t CVyrCdbData::GetValueOr(uint32_t id, uint32_t fallback) const {
  // Array fields have width 0 and never count as fitting, so they always yield the fallback.
  return HasField(id) ? GetFieldValue(GetFieldTable()[id]) : fallback;
}

bool CVyrCdbData::HasField(uint32_t id) const {
  FieldTable table = GetFieldTable();
  return id < table.size() && FieldFits(table[id]);
}

uint8_t* CVyrCdbData::GetFieldPtr(uint32_t id) {
  FieldTable table = GetFieldTable();
  // Only the first byte is known to be inside; the caller must limit its access to GetSize() minus
  // the offset.
  if (id >= table.size() || table[id].offset >= GetSize()) return nullptr;
  return GetPtr() + table[id].offset;
}

const uint8_t* CVyrCdbData::GetFieldPtr(uint32_t id) const { return const_cast<CVyrCdbData*>(this)->GetFieldPtr(id); }

CVyrCdbData* CVyrCdbData::Clone() const {
  CVyrCdbData* copy = CreateNew();
  if (copy == nullptr) return nullptr;
  // Members are copied only after the bytes succeeded. On failure the half-built copy is deleted
  // here, so the caller never has to free it.
  if (!copy->Copy(GetData(), GetSize()) || !CopyMembers(*copy)) {
    delete copy;
    return nullptr;
  }
  return copy;
}

uint32_t CVyrCdbData::GetCDBLen() const {
  if (GetSize() == 0) return 0;
  // The length follows from the opcode alone: a block holding just the byte 0x12 still answers 6.
  return VyrGetCdbLength(ByteAt(0));
}

bool CVyrCdbData::FieldFits(const CVyrFieldDescriptor& field) const {
  const uint32_t width = VyrFieldWidth(field.kind);
  // A field may end exactly at the block's end: offset 4 with width 4 fits 8 bytes, offset 5 does
  // not.
  return width != 0 && static_cast<uint64_t>(field.offset) + width <= GetSize();
}

uint8_t CVyrCdbData::ByteAt(uint32_t index) const { return At(index); }

void CVyrCdbData::RequireInside(const CVyrFieldDescriptor& field) const {
  if (!FieldFits(field)) ThrowOutOfRange();
}

uint32_t CVyrCdbData::GetFieldValue(const CVyrFieldDescriptor& field) const {
  const uint32_t o = field.offset;
  switch (field.kind) {
    case kVyrFieldBE32:
      RequireInside(field);
      return (uint32_t{ByteAt(o)} << 24) | (uint32_t{ByteAt(o + 1)} << 16) | (uint32_t{ByteAt(o + 2)} << 8) |
             ByteAt(o + 3);
    case kVyrFieldBE24:
      RequireInside(field);
      // Bytes 01 02 03 read as 0x010203, which is 66051.
      return (uint32_t{ByteAt(o)} << 16) | (uint32_t{ByteAt(o + 1)} << 8) | ByteAt(o + 2);
    case kVyrFieldBE16:
      RequireInside(field);
      return (uint32_t{ByteAt(o)} << 8) | ByteAt(o + 1);
    case kVyrFieldByte:
      return ByteAt(o);
    case kVyrFieldBits: {
      const uint8_t byte = ByteAt(o);
      if (field.mask == 0) return 0;
      // Shifts the field down to bit 0: byte 0xB4 under mask 0x30 leaves 0x30, which reads as 3.
      return static_cast<uint32_t>(byte & field.mask) >> LowestBitIndex(field.mask);
    }
    default:
      return 0;
  }
}

bool CVyrCdbData::SetFieldValue(const CVyrFieldDescriptor& field, uint32_t value) {
  // Every value check comes before the range check, and the range check
  // before the first byte is written: a refused or throwing write leaves the
  // block as it was.
  const uint32_t o = field.offset;
  switch (field.kind) {
    case kVyrFieldBE32:
      RequireInside(field);
      break;
    case kVyrFieldBE24:
      if (value > 0xFFFFFFu) return false;
      RequireInside(field);
      break;
    case kVyrFieldBE16:
      if (value >= 0x10000u) return false;
      RequireInside(field);
      break;
    case kVyrFieldByte:
      if (value >= 0x100u) return false;
      RequireInside(field);
      break;
    case kVyrFieldBits:
      if (value >= 0x100u) return false;
      // A field without bits accepts the write and changes nothing.
      if (field.mask == 0) return true;
      RequireInside(field);
      break;
    default:
      return false;
  }

  // From here on nothing is refused; the switch above has returned or thrown for every case that
  // must not write.
  uint8_t* bytes = GetPtr();
  switch (field.kind) {
    case kVyrFieldBE32:
      bytes[o] = static_cast<uint8_t>(value >> 24);
      bytes[o + 1] = static_cast<uint8_t>(value >> 16);
      bytes[o + 2] = static_cast<uint8_t>(value >> 8);
      bytes[o + 3] = static_cast<uint8_t>(value);
      break;
    case kVyrFieldBE24:
      bytes[o] = static_cast<uint8_t>(value >> 16);
      bytes[o + 1] = static_cast<uint8_t>(value >> 8);
      bytes[o + 2] = static_cast<uint8_t>(value);
      break;
    case kVyrFieldBE16:
      bytes[o] = static_cast<uint8_t>(value >> 8);
      bytes[o + 1] = static_cast<uint8_t>(value);
      break;
    case kVyrFieldByte:
      bytes[o] = static_cast<uint8_t>(value);
      break;
    default: {  // kVyrFieldBits
      const uint8_t placed = static_cast<uint8_t>((value << LowestBitIndex(field.mask)) & field.mask);
      // Bits outside the mask survive: writing 2 under mask 0x30 into 0xFF places 0x20, keeps 0xCF
      // and stores 0xEF.
      bytes[o] = static_cast<uint8_t>(placed | (bytes[o] & static_cast<uint8_t>(~field.mask)));
      break;
    }
  }
  return true;
}

bool CVyrCdbData::SetBytes(std::span<const uint8_t> bytes) {
  return Copy(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// The caller owns the new block. Clone relies on this to get an object of the same class.
CVyrCdbData_* CVyrCdbData_::CreateNew() const { return new CVyrCdbData_(); }
