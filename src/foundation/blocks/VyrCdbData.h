// Command and data blocks of the scanner command set.
//
// A block is a vector buffer that holds exactly the bytes of one CDB or one
// data block. Each block class describes its fields in one read-only table
// of field descriptors; the engine here reads and writes every field through
// that table, so big-endian multi-byte fields, single bytes and bit fields
// under a mask share one set of range rules:
//   - a field that does not lie wholly inside the block raises
//     std::out_of_range on read, and on a write whose first byte is inside;
//     such a write is refused before any byte changes, so a block is never
//     left half-written;
//   - a value too large for its field is refused (false) and changes nothing;
//   - SetValue on an empty block, or on a field whose first byte lies at or
//     beyond the end, is refused.
// Blocks that carry the scanner's own answers (whose length the scanner
// decides) also offer GetValueOr, which answers a fallback instead of
// throwing when the field does not fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "foundation/buffers/VyrVectorBuffer.h"

// How a field's bytes are laid out. The numbers are part of the descriptor
// tables and must not change.
enum EVyrFieldKind : uint32_t {
  kVyrFieldBE32 = 0,   // unsigned 32-bit big-endian
  kVyrFieldBE24 = 1,   // unsigned 24-bit big-endian
  kVyrFieldBE16 = 2,   // unsigned 16-bit big-endian
  kVyrFieldByte = 3,   // one byte
  kVyrFieldBits = 4,   // the bits of one byte under the mask
  kVyrFieldArray = 5,  // a byte array reached through GetFieldPtr only
};

struct CVyrFieldDescriptor {
  uint32_t kind;   // EVyrFieldKind
  uint8_t offset;  // first byte of the field in the block
  uint8_t mask;    // kVyrFieldBits: the bits the field occupies; else 0
};
static_assert(sizeof(CVyrFieldDescriptor) == 8, "descriptor tables are 8 bytes per entry");

// Descriptor makers for the field tables of the block classes.
namespace vyrfield {
constexpr CVyrFieldDescriptor Byte(uint8_t offset) { return {kVyrFieldByte, offset, 0}; }
constexpr CVyrFieldDescriptor Bits(uint8_t offset, uint8_t mask) { return {kVyrFieldBits, offset, mask}; }
constexpr CVyrFieldDescriptor BE16(uint8_t offset) { return {kVyrFieldBE16, offset, 0}; }
constexpr CVyrFieldDescriptor BE24(uint8_t offset) { return {kVyrFieldBE24, offset, 0}; }
constexpr CVyrFieldDescriptor BE32(uint8_t offset) { return {kVyrFieldBE32, offset, 0}; }
constexpr CVyrFieldDescriptor Array(uint8_t offset) { return {kVyrFieldArray, offset, 0}; }
}  // namespace vyrfield

// Number of bytes a field of this kind occupies (0 for arrays and unknown kinds).
uint32_t VyrFieldWidth(uint32_t kind);

// Length of the CDB that starts with this operation code; 0 when the command
// set has no such command.
uint32_t VyrGetCdbLength(uint8_t opcode);

class CVyrCdbData : public rst::CVyrVectorBuffer {
 public:
  using FieldTable = std::span<const CVyrFieldDescriptor>;

  CVyrCdbData() = default;
  CVyrCdbData(const CVyrCdbData& other) = default;
  CVyrCdbData(CVyrCdbData&& other) noexcept = default;
  CVyrCdbData& operator=(const CVyrCdbData& other) = default;
  CVyrCdbData& operator=(CVyrCdbData&& other) noexcept = default;
  // Takes the bytes of any buffer (Assign); the result of the copy is not
  // reported, and members kept beside the bytes are not touched.
  CVyrCdbData& operator=(rst::CVyrBufferBase& other);
  ~CVyrCdbData() override = default;

  // Copies what the class keeps beside its bytes into `destination`, which
  // is a block of the same class. The base keeps nothing.
  virtual bool CopyMembers(CVyrCdbData& destination) const;
  // A new block of the same class in its default state; the caller owns it.
  virtual CVyrCdbData* CreateNew() const = 0;

  // Field access by id (the index in the class's table).
  // GetValue throws std::out_of_range for an unknown id or a field that is
  // not wholly inside the block.
  virtual uint32_t GetValue(uint32_t id) const;
  // False for an unknown id, an empty block, a field whose first byte is not
  // inside the block, or a value too large for the field.
  virtual bool SetValue(uint32_t id, uint32_t value);

  // The field when it lies wholly inside the block, else `fallback`. Never throws.
  uint32_t GetValueOr(uint32_t id, uint32_t fallback) const;
  // True when the field lies wholly inside the block.
  bool HasField(uint32_t id) const;
  // Pointer to the first byte of the field, or null when that byte is not
  // inside the block (so a caller never gets a pointer past the bytes).
  uint8_t* GetFieldPtr(uint32_t id);
  const uint8_t* GetFieldPtr(uint32_t id) const;

  // CreateNew, then this block's bytes and members; null when any step fails.
  // The caller owns the result.
  CVyrCdbData* Clone() const;

  // CDB length of the operation code in byte 0 (0 for an empty block).
  uint32_t GetCDBLen() const;

  // The engine over one descriptor.
  uint32_t GetFieldValue(const CVyrFieldDescriptor& field) const;
  bool SetFieldValue(const CVyrFieldDescriptor& field, uint32_t value);
  bool FieldFits(const CVyrFieldDescriptor& field) const;

 protected:
  // The class's descriptor table; empty for blocks without fields.
  virtual FieldTable GetFieldTable() const { return {}; }

  // Field access over a given table, for classes with a second table.
  uint32_t GetValueIn(FieldTable table, uint32_t id) const;
  bool SetValueIn(FieldTable table, uint32_t id, uint32_t value);

  // Replaces the bytes with `bytes`; used by constructors for default bytes.
  bool SetBytes(std::span<const uint8_t> bytes);

 private:
  uint8_t ByteAt(uint32_t index) const;
  void RequireInside(const CVyrFieldDescriptor& field) const;
};

// A block of arbitrary bytes: no default bytes and no fields.
class CVyrCdbData_ : public CVyrCdbData {
 public:
  CVyrCdbData_() = default;
  using CVyrCdbData::operator=;
  CVyrCdbData_* CreateNew() const override;
};
