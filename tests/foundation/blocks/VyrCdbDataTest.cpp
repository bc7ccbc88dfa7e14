// The field engine's range rules, the CDB length table, Clone and assignment.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include "foundation/blocks/VyrCdbData.h"
#include "foundation/blocks/VyrDataBlocks.h"
#include "foundation/blocks/VyrRequestSenseData.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A block whose only field (id 0) is the descriptor under test.
class CTestBlock : public CVyrCdbData {
 public:
  explicit CTestBlock(CVyrFieldDescriptor field) : m_field(field) {}
  // Passes on the descriptor but no bytes. The caller owns the returned object.
  CTestBlock* CreateNew() const override { return new CTestBlock(m_field); }

 protected:
  // The table points into this object, so it is valid only while the block lives. With a single
  // entry, id 1 is already unknown.
  FieldTable GetFieldTable() const override { return {&m_field, 1}; }

 private:
  CVyrFieldDescriptor m_field;
};

// Gives an empty vector for a null data pointer, so rows with no bytes compare like the others.
Bytes BytesOf(CVyrCdbData& block) {
  const uint8_t* p = block.GetData();
  return p == nullptr ? Bytes{} : Bytes(p, p + block.GetSize());
}

// An empty list leaves the block as it is and does not clear it, so it yields an empty block only
// if the block is fresh. A failed ASSERT leaves just this helper; the calling test goes on.
void Fill(CVyrCdbData& block, const Bytes& bytes) {
  if (!bytes.empty()) {
    ASSERT_TRUE(block.Copy(bytes.data(), static_cast<uint32_t>(bytes.size())));
  }
}

// The two write paths differ when a field starts beyond the bytes. For a byte field at offset 4 of
// a 4-byte block, SetValue returns false, while SetFieldValue throws.
enum class Op {
  GetValue,       // GetValue(0)
  SetValue,       // SetValue(0, value)
  SetFieldValue,  // SetFieldValue(descriptor, value): no first-byte pre-check
};
// False is a refusal through the return value; Throws stands for std::out_of_range.
enum class Outcome { True, False, Throws };

struct EngineCase {
  // Free text; the name generator below turns it into a valid gtest name.
  const char* name;
  CVyrFieldDescriptor field;
  Bytes before;
  Op op;
  uint32_t value;   // value to write, or the value a read must give
  Outcome outcome;  // for reads: True = gives `value`, Throws
  Bytes after;      // bytes after the operation (always checked)
};

constexpr CVyrFieldDescriptor Bits(uint8_t o, uint8_t m) { return {kVyrFieldBits, o, m}; }
// Takes the kind as a plain number so that the table can also pass 9, a kind the engine does not
// know.
constexpr CVyrFieldDescriptor Of(uint32_t kind, uint8_t o) { return {kind, o, 0}; }

// Bit writes shift the value to the mask, cut off what does not fit and keep the other bits. With
// mask 1Fh, 25h becomes 05h and joins E0h to give E5h; with mask 70h, 0Ah shifts to A0h, is cut to
// 20h and turns 8Fh into AFh. Reads go the other way: FBh under 0Ch is 08h, shifted down to 2.
// Only values above FFh are refused for bit fields, not those wider than the mask.
const EngineCase kEngineCases[] = {
    // bit fields under a mask
    {"bits 1F keep upper bits", Bits(0, 0x1F), {0xE0}, Op::SetValue, 0x25, Outcome::True, {0xE5}},
    {"bits 70 shift into place", Bits(0, 0x70), {0x8F}, Op::SetValue, 0x0A, Outcome::True, {0xAF}},
    {"bits value 100h refused", Bits(0, 0x1F), {0xE0}, Op::SetValue, 0x100, Outcome::False, {0xE0}},
    {"bits mask 0 writes nothing", Bits(0, 0x00), {0x5A}, Op::SetValue, 0xFF, Outcome::True, {0x5A}},
    {"bits mask 0 reads 0", Bits(0, 0x00), {0xFF}, Op::GetValue, 0, Outcome::True, {0xFF}},
    {"bits 0C read shifted", Bits(1, 0x0C), {0x00, 0xFB}, Op::GetValue, 2, Outcome::True, {0x00, 0xFB}},
    {"bits 80 read", Bits(0, 0x80), {0x80}, Op::GetValue, 1, Outcome::True, {0x80}},
    {"bits clear one bit", Bits(0, 0x40), {0xFF}, Op::SetValue, 0, Outcome::True, {0xBF}},
    // whole-byte and multi-byte writes: value limits per kind
    {"byte FFh stored", Of(kVyrFieldByte, 1), {0, 0}, Op::SetValue, 0xFF, Outcome::True, {0, 0xFF}},
    {"byte 100h refused", Of(kVyrFieldByte, 1), {0, 7}, Op::SetValue, 0x100, Outcome::False, {0, 7}},
    {"BE16 FFFFh stored", Of(kVyrFieldBE16, 0), {1, 2}, Op::SetValue, 0xFFFF, Outcome::True, {0xFF, 0xFF}},
    {"BE16 10000h refused", Of(kVyrFieldBE16, 0), {1, 2}, Op::SetValue, 0x10000, Outcome::False, {1, 2}},
    {"BE24 FFFFFFh stored",
     Of(kVyrFieldBE24, 1),
     {9, 0, 0, 0},
     Op::SetValue,
     0xFFFFFF,
     Outcome::True,
     {9, 0xFF, 0xFF, 0xFF}},
    {"BE24 1000000h refused", Of(kVyrFieldBE24, 0), {1, 2, 3}, Op::SetValue, 0x1000000, Outcome::False, {1, 2, 3}},
    {"BE32 FFFFFFFFh stored",
     Of(kVyrFieldBE32, 0),
     {0, 0, 0, 0},
     Op::SetValue,
     0xFFFFFFFF,
     Outcome::True,
     {0xFF, 0xFF, 0xFF, 0xFF}},
    {"BE32 big-endian order",
     Of(kVyrFieldBE32, 1),
     {0, 0, 0, 0, 0},
     Op::SetValue,
     0x01020304,
     Outcome::True,
     {0, 1, 2, 3, 4}},
    {"BE32 read",
     Of(kVyrFieldBE32, 0),
     {0x12, 0x34, 0x56, 0x78},
     Op::GetValue,
     0x12345678,
     Outcome::True,
     {0x12, 0x34, 0x56, 0x78}},
    {"BE24 read",
     Of(kVyrFieldBE24, 1),
     {0xAA, 0x01, 0x02, 0x03},
     Op::GetValue,
     0x010203,
     Outcome::True,
     {0xAA, 0x01, 0x02, 0x03}},
    {"BE16 read", Of(kVyrFieldBE16, 0), {0xBE, 0xEF}, Op::GetValue, 0xBEEF, Outcome::True, {0xBE, 0xEF}},
    // kinds the engine does not transfer
    {"array reads 0", Of(kVyrFieldArray, 0), {7, 7}, Op::GetValue, 0, Outcome::True, {7, 7}},
    {"array write refused", Of(kVyrFieldArray, 0), {7, 7}, Op::SetValue, 1, Outcome::False, {7, 7}},
    {"unknown kind reads 0", Of(9, 0), {7}, Op::GetValue, 0, Outcome::True, {7}},
    {"unknown kind write refused", Of(9, 0), {7}, Op::SetValue, 1, Outcome::False, {7}},
    // out-of-range access
    {"SetValue on empty block", Of(kVyrFieldByte, 0), {}, Op::SetValue, 1, Outcome::False, {}},
    {"GetValue on empty block", Of(kVyrFieldByte, 0), {}, Op::GetValue, 0, Outcome::Throws, {}},
    {"SetValue first byte beyond", Of(kVyrFieldBE16, 2), {1, 2}, Op::SetValue, 1, Outcome::False, {1, 2}},
    {"bits SetValue beyond", Bits(2, 0x01), {1, 2}, Op::SetValue, 1, Outcome::False, {1, 2}},
    {"BE32 runs past end: write throws, nothing written",
     Of(kVyrFieldBE32, 1),
     {1, 2, 3, 4},
     Op::SetValue,
     0,
     Outcome::Throws,
     {1, 2, 3, 4}},
    {"BE16 runs past end: write throws, nothing written",
     Of(kVyrFieldBE16, 3),
     {1, 2, 3, 4},
     Op::SetValue,
     0xFFFF,
     Outcome::Throws,
     {1, 2, 3, 4}},
    {"BE24 runs past end: read throws",
     Of(kVyrFieldBE24, 2),
     {1, 2, 3, 4},
     Op::GetValue,
     0,
     Outcome::Throws,
     {1, 2, 3, 4}},
    {"byte beyond: read throws", Of(kVyrFieldByte, 4), {1, 2, 3, 4}, Op::GetValue, 0, Outcome::Throws, {1, 2, 3, 4}},
    {"bits beyond: read throws", Bits(4, 0x80), {1, 2, 3, 4}, Op::GetValue, 0, Outcome::Throws, {1, 2, 3, 4}},
    {"engine write beyond throws",
     Of(kVyrFieldByte, 4),
     {1, 2, 3, 4},
     Op::SetFieldValue,
     0,
     Outcome::Throws,
     {1, 2, 3, 4}},
    {"engine refuses value before range", Of(kVyrFieldByte, 9), {1}, Op::SetFieldValue, 0x100, Outcome::False, {1}},
};

class VyrCdbEngineTest : public testing::TestWithParam<EngineCase> {};

// Each row runs one operation on a fresh block. The rows fix the order of the checks: a value too
// large for its kind is refused even where the offset is out of range, and a field that starts
// inside the block but runs past its end throws before any byte is written.
TEST_P(VyrCdbEngineTest, AppliesRangeRules) {
  const EngineCase& c = GetParam();
  CTestBlock block(c.field);
  Fill(block, c.before);

  switch (c.op) {
    case Op::GetValue:
      // Reads have no refusal result, so the read rows use only True and Throws.
      if (c.outcome == Outcome::Throws) {
        EXPECT_THROW(block.GetValue(0), std::out_of_range);
      } else {
        EXPECT_EQ(block.GetValue(0), c.value);
      }
      break;
    case Op::SetValue:
    case Op::SetFieldValue: {
      // Wrapped in a lambda so that the write runs exactly once, inside whichever expectation
      // applies.
      auto write = [&] {
        return c.op == Op::SetValue ? block.SetValue(0, c.value) : block.SetFieldValue(c.field, c.value);
      };
      if (c.outcome == Outcome::Throws) {
        EXPECT_THROW(write(), std::out_of_range);
      } else {
        EXPECT_EQ(write(), c.outcome == Outcome::True);
      }
      break;
    }
  }
  // Also checked after refusals, exceptions and reads, which must all leave the bytes untouched.
  EXPECT_EQ(BytesOf(block), c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, VyrCdbEngineTest, testing::ValuesIn(kEngineCases),
                         [](const testing::TestParamInfo<EngineCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p) {
                             // gtest accepts only letters, digits and underscores in a parameter
                             // name, so spaces and punctuation become underscores. The cast is
                             // needed because isalnum is undefined for negative char values.
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           // The index keeps names unique even if two texts turn out equal after
                           // the replacement. The first row becomes bits_1F_keep_upper_bits_0.
                           return name + "_" + std::to_string(info.index);
                         });

TEST(VyrCdbEngine, UnknownIdIsRefusedAndReadThrows) {
  CTestBlock block(Of(kVyrFieldByte, 0));
  Fill(block, {5});
  // The value 0 would fit any kind, so the refusal can only come from the unknown id.
  EXPECT_FALSE(block.SetValue(1, 0));
  EXPECT_THROW(block.GetValue(1), std::out_of_range);
  // GetValueOr is the read to use when a field may be missing: it returns the fallback where
  // GetValue throws.
  EXPECT_EQ(block.GetValueOr(1, 77u), 77u);
  EXPECT_EQ(BytesOf(block), Bytes{5});
}

TEST(VyrCdbEngine, GetValueOrAnswersFallbackForFieldsThatDoNotFit) {
  CTestBlock block(Of(kVyrFieldBE32, 2));
  // A 32-bit field at offset 2 needs bytes 2 to 5, thus six bytes in all. Five are one short, and
  // the fallback is returned instead of a partial value.
  Fill(block, {0, 0, 1, 2, 3});
  EXPECT_FALSE(block.HasField(0));
  EXPECT_EQ(block.GetValueOr(0, 0xABCDu), 0xABCDu);
  Fill(block, {0, 0, 1, 2, 3, 4});
  EXPECT_TRUE(block.HasField(0));
  EXPECT_EQ(block.GetValueOr(0, 0xABCDu), 0x01020304u);
}

TEST(VyrCdbEngine, FieldPtrIsNullBeyondTheBytes) {
  CTestBlock block(Of(kVyrFieldArray, 3));
  // Offset 3 is just past a three-byte block, so there is no address to give. One more byte makes
  // the field reachable, although GetValue reads 0 for the array kind.
  Fill(block, {0, 1, 2});
  EXPECT_EQ(block.GetFieldPtr(0), nullptr);
  Fill(block, {0, 1, 2, 3});
  ASSERT_NE(block.GetFieldPtr(0), nullptr);
  EXPECT_EQ(*block.GetFieldPtr(0), 3);
}

// ---------------------------------------------------------------- CDB length table

TEST(VyrCdbLengthTable, GivesSixTenOrZeroForEveryOpcode) {
  // Opcodes in neither set must give 0, so changing the length table means changing these sets
  // too.
  const std::set<int> six = {0x00, 0x03, 0x12, 0x15, 0x16, 0x17, 0x1A, 0x1B, 0x1C, 0x1D,
                             0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xD5, 0xD6, 0xD8, 0xD9};
  std::set<int> ten = {0x24, 0x25, 0x28, 0x2A, 0x2C, 0x2D, 0x2E, 0x31, 0x3B, 0x3C, 0xF0, 0xF1, 0xFB, 0xFD, 0xFF};
  // The whole range E0h to EFh is ten bytes long, including codes that have no command name.
  for (int code = 0xE0; code <= 0xEF; ++code) ten.insert(code);
  for (int code = 0; code < 256; ++code) {
    const uint32_t expected = six.count(code) ? 6 : ten.count(code) ? 10 : 0;
    EXPECT_EQ(VyrGetCdbLength(static_cast<uint8_t>(code)), expected) << "opcode " << code;
  }
}

TEST(VyrCdbLengthTable, BlockLengthFollowsByteZero) {
  struct Case {
    Bytes bytes;
    // The length depends on the opcode and not on the number of bytes stored: a lone 1Bh still
    // gives 6. An opcode without an entry, such as 4Ah, and an empty block both give 0.
    uint32_t length;
  } cases[] = {{{0x28, 0}, 10}, {{0x1B}, 6}, {{0x4A, 1, 2}, 0}, {{0xE5}, 10}, {{}, 0}};
  for (const Case& c : cases) {
    // A new block for each case, because Fill would leave the previous bytes in place for the
    // empty one.
    CVyrCdbData_ block;
    Fill(block, c.bytes);
    EXPECT_EQ(block.GetCDBLen(), c.length);
  }
}

// ---------------------------------------------------------------- Clone and assignment

TEST(VyrCdbClone, CarriesBytesAndMembers) {
  CVyrInquiryExData inquiry;
  // Changes members that are not part of the bytes. Without this call the base X fallback is 1200,
  // so the 600 read from the clone shows that the members were copied.
  inquiry.SetAlternateFallbacks();
  Bytes answer(44, 0);
  answer[5] = 0x12;
  Fill(inquiry, answer);
  // Clone hands over ownership through a raw pointer, so it goes straight into a unique_ptr.
  std::unique_ptr<CVyrCdbData> copy(inquiry.Clone());
  ASSERT_NE(copy, nullptr);
  // Checks that the clone has the derived type and not just the base; the fallback getters are
  // called through that type.
  auto* clone = dynamic_cast<CVyrInquiryExData*>(copy.get());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(BytesOf(*clone), answer);
  EXPECT_EQ(clone->GetBaseXResolution(), 600u);  // fallback members came along
  EXPECT_EQ(clone->GetPlatenLength(), 14028u);

  CVyrReadData read;
  Fill(read, {1, 2, 3});
  // The mark is kept outside the bytes, so comparing the bytes alone would not notice its loss.
  read.SetMarked();
  std::unique_ptr<CVyrCdbData> readCopy(read.Clone());
  auto* readClone = dynamic_cast<CVyrReadData*>(readCopy.get());
  ASSERT_NE(readClone, nullptr);
  EXPECT_TRUE(readClone->IsMarked());
  EXPECT_EQ(BytesOf(*readClone), (Bytes{1, 2, 3}));
}

TEST(VyrCdbClone, EmptyBlockCannotBeCloned) {
  CVyrCdbData_ empty;
  // Callers have to expect null from Clone, since an empty block gives no copy, not an empty one.
  EXPECT_EQ(empty.Clone(), nullptr);
}

TEST(VyrCdbClone, AssignmentTakesBytesOnly) {
  CVyrInquiryExData source;
  source.SetAlternateFallbacks();
  Fill(source, Bytes(64, 0x11));
  CVyrInquiryExData target;
  // Target is declared first on purpose: initialising it from source would call the copy
  // constructor instead of the assignment under test.
  target = source;
  EXPECT_EQ(BytesOf(target), Bytes(64, 0x11));
  // Target keeps its own default of 1200 although source was switched to the alternate fallbacks.
  // This is the difference from Clone, which carries the members along.
  EXPECT_EQ(target.GetFallbackBaseXResolution(), 1200u);

  CVyrCdbData_ any;
  rst::CVyrVectorBuffer raw;
  const uint8_t bytes[] = {9, 8, 7};
  ASSERT_TRUE(raw.Copy(bytes, 3));
  // The cast presents the source as a plain buffer, so this covers assignment from something that
  // is not a CDB block.
  any = static_cast<rst::CVyrBufferBase&>(raw);
  EXPECT_EQ(BytesOf(any), (Bytes{9, 8, 7}));
}

}  // namespace
