// READ results, inquiry answers, SCAN/RESCAN/DISCARD data, imprinter and adjust data.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "foundation/blocks/VyrDataBlocks.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A block without storage gives an empty vector, so an empty block can be compared with Bytes{}
// and no arithmetic is done on a null pointer. The bytes are copied out, so the result stays the
// same when the block changes later.
Bytes BytesOf(const CVyrCdbData& block) {
  const uint8_t* p = block.GetData();
  return p == nullptr ? Bytes{} : Bytes(p, p + block.GetSize());
}

// Copy replaces both content and size, so a test may refill one block with a longer or shorter
// answer. The fatal assertion only leaves this helper; the calling test runs on with whatever the
// block then holds.
void Fill(CVyrCdbData& block, const Bytes& bytes) {
  ASSERT_TRUE(block.Copy(bytes.data(), static_cast<uint32_t>(bytes.size())));
}

// High byte first, so 300 (012Ch) becomes 01h, 2Ch. Bits above the low 16 are dropped, and at + 1
// must lie inside the vector because operator[] does not check.
void PutBE16(Bytes& bytes, size_t at, uint32_t value) {
  bytes[at] = static_cast<uint8_t>(value >> 8);
  bytes[at + 1] = static_cast<uint8_t>(value);
}

// The shift runs through 24, 16, 8 and 0, so 5000 (1388h) becomes 00h, 00h, 13h, 88h. All four
// bytes must already exist.
void PutBE32(Bytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// ---------------------------------------------------------------- read data

TEST(VyrReadData, AutoSizeResultWithUnfinishedLength) {
  CVyrReadData read;
  // Four big-endian 32-bit words: 10h = 16, 20h = 32, 100h = 256, and a last word with all bits
  // set.
  Fill(read, {0, 0, 0, 0x10, 0, 0, 0, 0x20, 0, 0, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(read.GetValue(CVyrReadData::AutoSizeUpperLeftX), 16u);
  EXPECT_EQ(read.GetValue(CVyrReadData::AutoSizeUpperLeftY), 32u);
  EXPECT_EQ(read.GetValue(CVyrReadData::AutoSizeWidth), 256u);
  // The all-ones word must come back as kNotReady, so a caller can tell an unfinished length from
  // a measured one. MarginBottom gives the same marker on these bytes.
  EXPECT_EQ(read.GetValue(CVyrReadData::AutoSizeLength), CVyrReadData::kNotReady);
  EXPECT_EQ(read.GetValue(CVyrReadData::MarginBottom), CVyrReadData::kNotReady);
}

// Many field ids lay different formats over the same few bytes, and the caller has to pick the id
// that suits the answer it asked for. Each row pairs one id with the value it must take from its
// buffer.
TEST(VyrReadData, FormatsOverTheSameBytes) {
  struct Case {
    uint32_t id;
    uint32_t expected;
  } cases[] = {
      {CVyrReadData::DCGResultFront, 0x81},
      {CVyrReadData::DCGColorLinesFront, 0x0203},
      {CVyrReadData::DCGResultBack, 0x04},
      {CVyrReadData::DCGColorLinesBack, 0x0506},
      {CVyrReadData::PaperInFeeder, 1},
      {CVyrReadData::StateBit3, 0},
      {27, 1},
      {28, 1},  // bit 80h of byte 0
      {29, 0},
      {35, 1},
      {36, 0},
      {42, 1},  // byte 1 = 03h
      {41, 1},
      {43, 0},
      {44, 3},
      {45, 0},  // byte 2 = 0Ch
      {47, 0x04},
      {48, 0x05060708},
      {CVyrReadData::Patchcode, 1},
      {CVyrReadData::PatchcodeType, 0x81},
      {CVyrReadData::Word0, 0x8103},
  };
  CVyrReadData read;
  // 81h has only its top and bottom bits set and 03h only its two lowest, so a one-bit id that
  // looks at the wrong place tends to give the wrong answer. Word0 joins bytes 0 and 1 into 8103h,
  // and id 48 joins bytes 4 to 7 into 05060708h.
  Fill(read, {0x81, 0x03, 0x0C, 0x04, 0x05, 0x06, 0x07, 0x08});
  // 9Ah layout: byte 0, BE16 at 2, byte 4, BE16 at 6 -> reread with that layout.
  CVyrReadData dcg;
  Fill(dcg, {0x81, 0x00, 0x02, 0x03, 0x04, 0x00, 0x05, 0x06});
  for (const Case& c : cases) {
    // The range test works only while the DCG ids stay together in the enum. Another tested id
    // placed between them would be read from the wrong buffer.
    const bool isDcg = c.id >= CVyrReadData::DCGResultFront && c.id <= CVyrReadData::DCGColorLinesBack;
    EXPECT_EQ((isDcg ? dcg : read).GetValue(c.id), c.expected) << "id " << c.id;
  }
  // This has to be a fatal check, since the next line dereferences the pointer.
  ASSERT_NE(read.GetFieldPtr(CVyrReadData::ArrayFrom2), nullptr);
  EXPECT_EQ(*read.GetFieldPtr(CVyrReadData::ArrayFrom2), 0x0C);
}

TEST(VyrReadData, SlantReaderFallsBackToZeroOnTheShortFormat) {
  Bytes bytes(32, 0);
  // The eight corner words become 100 to 107, all different, so two swapped offsets would show.
  for (uint32_t i = 0; i < 8; ++i) PutBE32(bytes, 4 * i, 100 + i);
  CVyrReadData read;
  Fill(read, bytes);
  for (uint32_t id = CVyrReadData::LeftTopX; id <= CVyrReadData::RightBottomY; ++id) {
    // The ids are consecutive, one per word, so the distance from LeftTopX gives the expected
    // number: LeftTopX reads 100 and the id after it 101.
    EXPECT_EQ(read.GetSlantValue(id), 100 + id - CVyrReadData::LeftTopX);
  }
  // Both extra words start at or after byte 32, outside this 32-byte answer. GetSlantValue turns
  // that into 0, while GetValue throws for the same id, so a caller who may get the short format
  // needs the slant reader.
  EXPECT_EQ(read.GetSlantValue(CVyrReadData::SlantExtra1), 0u);
  EXPECT_EQ(read.GetSlantValue(CVyrReadData::SlantExtra2), 0u);
  EXPECT_THROW(read.GetValue(CVyrReadData::SlantExtra1), std::out_of_range);
  EXPECT_EQ(read.GetSlantValue(CVyrReadData::AutoSizeWidth), 0u);  // not a slant id

  // Growing the vector keeps the first 32 bytes and adds eight zeros, which the next line
  // overwrites. Refilling the same object shows that the fallback depends on the current size and
  // is not remembered.
  bytes.resize(40);
  PutBE32(bytes, 32, 7), PutBE32(bytes, 36, 9);
  Fill(read, bytes);
  EXPECT_EQ(read.GetSlantValue(CVyrReadData::SlantExtra1), 7u);
  EXPECT_EQ(read.GetSlantValue(CVyrReadData::SlantExtra2), 9u);
}

// ---------------------------------------------------------------- inquiry data

TEST(VyrInquiryData, CopiesTextRunsAndRefusesShortAnswers) {
  // 36 bytes is the smallest answer that holds the revision level, which takes bytes 32 to 35.
  Bytes answer(36, ' ');
  std::memcpy(answer.data() + 8, "QUORVL  ", 8);
  std::memcpy(answer.data() + 16, "KX-3000 ", 8);
  std::memcpy(answer.data() + 32, "1.07", 4);
  CVyrInquiryData inquiry;
  Fill(inquiry, answer);
  char text[16];
  // Five is the exact fit: four characters and the terminator.
  ASSERT_TRUE(inquiry.GetRevisionLevel(text, 5));
  EXPECT_STREQ(text, "1.07");
  // The trailing space of the eight-character field is kept; the getter does not trim.
  ASSERT_TRUE(inquiry.GetProductIdentificationPrefix(text, sizeof(text)));
  EXPECT_STREQ(text, "KX-3000 ");
  // Six characters and the terminator fill the seven bytes, so the two padding spaces in bytes 14
  // and 15 stay out.
  ASSERT_TRUE(inquiry.GetVendorIdentificationPrefix(text, 7));
  EXPECT_STREQ(text, "QUORVL");

  // The filler makes the refusal visible: the getter must put an empty string in the buffer, so a
  // caller who ignores the result does not print old text.
  char small[8] = "xxxxxxx";
  EXPECT_FALSE(inquiry.GetProductIdentificationPrefix(small, sizeof(small)));  // needs 9
  EXPECT_STREQ(small, "");

  Fill(inquiry, Bytes(35, 'A'));  // revision level would end at byte 36
  EXPECT_FALSE(inquiry.GetRevisionLevel(text, sizeof(text)));
  EXPECT_STREQ(text, "");
  // Bytes 16 to 23 are still inside the 35-byte answer, so this getter succeeds where the revision
  // level was refused. Length is judged per field, not for the answer as a whole.
  EXPECT_TRUE(inquiry.GetProductIdentificationPrefix(text, sizeof(text)));
  // A null destination is answered with false and is not written to.
  EXPECT_FALSE(inquiry.GetVendorIdentificationPrefix(nullptr, 7));
}

// ---------------------------------------------------------------- extended inquiry data

struct InquiryExCase {
  // How many of the 64 prepared bytes the block receives; 0 leaves the block as it was
  // constructed.
  uint32_t length;
  bool alternateFallbacks;
  // Expected answers. Each one is the data value if the length covers the field, otherwise the
  // fallback chosen by alternateFallbacks.
  uint32_t baseX, baseY, platenWidth, platenLength, maxWidth, maxLength, imageWidth, extendedMaxLength;
};

class VyrInquiryExTest : public testing::TestWithParam<InquiryExCase> {};

// Data values: base 300 x 400, max 5000 x 6000, platen 7000 x 8000, image
// width 9000, extended max length 11000 -- every one unlike its fallback.
TEST_P(VyrInquiryExTest, AnswersFromDataOrFallbacksWithoutThrowing) {
  const InquiryExCase& c = GetParam();
  // The answer is always built in full and cut afterwards, so the length alone decides which
  // values can still be read.
  Bytes full(64, 0);
  PutBE16(full, 5, 300), PutBE16(full, 7, 400);
  PutBE32(full, 20, 5000), PutBE32(full, 24, 6000);
  PutBE32(full, 40, 7000), PutBE32(full, 44, 8000);
  PutBE32(full, 48, 9000), PutBE32(full, 52, 11000);
  full.resize(c.length);
  CVyrInquiryExData inquiry;
  // The fallbacks are set before the data arrive and must outlive Copy. The 47-byte case relies on
  // this: it still expects 14028 for the platen length.
  if (c.alternateFallbacks) inquiry.SetAlternateFallbacks();
  // An empty vector may return a null data pointer, so length 0 skips the copy and tests the
  // untouched object.
  if (!full.empty()) Fill(inquiry, full);
  // The getters must answer a short block with a fallback; an out_of_range escaping from one of
  // them fails the case.
  EXPECT_NO_THROW({
    EXPECT_EQ(inquiry.GetBaseXResolution(), c.baseX);
    EXPECT_EQ(inquiry.GetBaseYResolution(), c.baseY);
    EXPECT_EQ(inquiry.GetPlatenWidth(), c.platenWidth);
    EXPECT_EQ(inquiry.GetPlatenLength(), c.platenLength);
    EXPECT_EQ(inquiry.GetMaxWidth(), c.maxWidth);
    EXPECT_EQ(inquiry.GetMaxLength(), c.maxLength);
    EXPECT_EQ(inquiry.GetImageWidth(), c.imageWidth);
    EXPECT_EQ(inquiry.GetExtendedMaxLength(), c.extendedMaxLength);
  });
}

// The lengths sit on the borders. At 44 the base resolutions and platen width are still fallbacks,
// although bytes 40 to 43 are present; at 45 they come from the data. Platen length ends at byte
// 47, so 47 bytes are too few and 48 are enough. With 52 bytes the image width is complete but the
// extended maximum length is not. At 20 even the maximum width, which starts at byte 20, is gone
// and reads 0.
INSTANTIATE_TEST_SUITE_P(Lengths, VyrInquiryExTest,
                         testing::Values(InquiryExCase{44, false, 1200, 1200, 0, 0, 5000, 6000, 0, 0},
                                         InquiryExCase{44, true, 600, 600, 10208, 14028, 5000, 6000, 0, 0},
                                         InquiryExCase{45, false, 300, 400, 7000, 0, 5000, 6000, 0, 0},
                                         InquiryExCase{47, true, 300, 400, 7000, 14028, 5000, 6000, 0, 0},
                                         InquiryExCase{48, false, 300, 400, 7000, 8000, 5000, 6000, 0, 0},
                                         InquiryExCase{52, false, 300, 400, 7000, 8000, 5000, 6000, 9000, 0},
                                         InquiryExCase{64, true, 300, 400, 7000, 8000, 5000, 6000, 9000, 11000},
                                         InquiryExCase{20, false, 1200, 1200, 0, 0, 0, 0, 0, 0},
                                         InquiryExCase{0, false, 1200, 1200, 0, 0, 0, 0, 0, 0}),
                         [](const testing::TestParamInfo<InquiryExCase>& info) {
                           // Test names must be unique and may hold only letters, digits and
                           // underscores. Length 44 occurs twice, so the suffix is needed to tell
                           // 44_default from 44_alternate.
                           return std::to_string(info.param.length) +
                                  (info.param.alternateFallbacks ? "_alternate" : "_default");
                         });

TEST(VyrInquiryEx, CopyMembersCarriesAllFourFallbacks) {
  CVyrInquiryExData source;
  source.SetAlternateFallbacks();
  CVyrInquiryExData target;
  // The target starts with the default fallbacks, 1200 for both resolutions and 0 for both platen
  // sizes, so the values below can only have come from the source.
  ASSERT_TRUE(source.CopyMembers(target));
  EXPECT_EQ(target.GetFallbackBaseXResolution(), 600u);
  EXPECT_EQ(target.GetFallbackBaseYResolution(), 600u);
  EXPECT_EQ(target.GetFallbackPlatenWidth(), 10208u);
  EXPECT_EQ(target.GetFallbackPlatenLength(), 14028u);
  // A target of another block class has no place for these members, so the call reports false.
  CVyrReadData wrongClass;
  EXPECT_FALSE(source.CopyMembers(wrongClass));
}

// ---------------------------------------------------------------- scan, rescan, discard

TEST(VyrScanData, WindowListsForSimplexAndDuplex) {
  struct Case {
    bool duplex;
    uint32_t argument;
    bool result;
    Bytes bytes;
  } cases[] = {
      {false, 1, true, {0x01}},      {false, 0, true, {0x00}},      {true, 0, true, {0x00, 0x01}},
      {true, 1, true, {0x01, 0x00}}, {true, 5, true, {0x05, 0x05}}, {true, 0x100, false, {0x07}},
      {false, 0x100, false, {0x07}},
  };
  for (const Case& c : cases) {
    CVyrScanData scan;
    // The old byte 07h shows whether a refused call left the block alone; an accepted call must
    // replace it.
    Fill(scan, {0x07});
    // Simplex stores the argument as the only byte. Duplex grows the block to two: 0 gives 00h,
    // 01h and 1 gives 01h, 00h, while another value such as 5 is stored twice. 100h does not fit a
    // byte and is refused before anything is written.
    EXPECT_EQ(c.duplex ? scan.SetDuplex(c.argument) : scan.SetSimplex(c.argument), c.result);
    EXPECT_EQ(BytesOf(scan), c.bytes) << c.duplex << " " << c.argument;
  }
}

TEST(VyrRescanDiscardData, ZeroTestsAndConstruction) {
  const uint8_t one[] = {0x01};
  CVyrRescanData rescan(one, 1);
  EXPECT_FALSE(rescan.IsZero());
  // With a null source the given size of 1 is ignored and the block stays empty.
  CVyrRescanData none(nullptr, 1);
  EXPECT_EQ(none.GetSize(), 0u);
  // The caller owns the new object. It does not take over the 01h of its maker but starts with a
  // single zero byte.
  std::unique_ptr<CVyrRescanData> fresh(rescan.CreateNew());
  EXPECT_EQ(BytesOf(*fresh), Bytes{0x00});
  EXPECT_TRUE(fresh->IsZero());

  CVyrDiscardData discard;
  // Unlike a new rescan block, a new discard block has no bytes until it is filled.
  EXPECT_EQ(discard.GetSize(), 0u);
  Fill(discard, {0x00});
  EXPECT_TRUE(discard.IsZero());
  Fill(discard, {0x02});
  EXPECT_FALSE(discard.IsZero());
}

// ---------------------------------------------------------------- imprinter data

TEST(VyrImprinterData, TextLayerLayoutAndDefaults) {
  // Starting from FFh shows both the bytes that must stay untouched and the bits that must be
  // cleared.
  Bytes bytes(50, 0xFF);
  CVyrImprinterData layer;
  Fill(layer, bytes);
  ASSERT_TRUE(layer.SetTextLayerDefaults());
  Bytes expected = bytes;
  // 0258h is 600, written high byte first at bytes 1 and 3.
  expected[1] = 0x02, expected[2] = 0x58, expected[3] = 0x02, expected[4] = 0x58;
  // FFh becomes CFh, so only the bits 30h are cleared and the neighbouring bits in byte 9 survive.
  expected[9] = 0xCF, expected[10] = 0x00;
  EXPECT_EQ(BytesOf(layer), expected);
  EXPECT_EQ(layer.GetValue(CVyrImprinterData::TextLayerByte9Low), 0x0Fu);
  EXPECT_EQ(layer.GetValue(17), 0xFFFFFFFFu);  // BE32 at 13
  // Field pointers point into the block's own storage. Text and bitmap layouts share that storage,
  // so both pointers are valid here, and the caller must know which layout applies.
  EXPECT_EQ(layer.GetFieldPtr(CVyrImprinterData::TextLayerText), layer.GetPtr() + 45);
  EXPECT_EQ(layer.GetFieldPtr(CVyrImprinterData::BitmapLayerData), layer.GetPtr() + 22);
  EXPECT_EQ(layer.GetValue(CVyrImprinterData::BitmapInfoLast), 0xFFFFFFFFu);

  CVyrImprinterData shortLayer;
  Fill(shortLayer, Bytes(4, 0));
  EXPECT_THROW(shortLayer.SetTextLayerDefaults(), std::out_of_range);  // BE16 at 3 runs past byte 4
  // There is no rollback: the first 600 at bytes 1 and 2 stays written. The second is checked as a
  // whole before writing, so byte 3 keeps its 00h although its high byte would have fitted.
  EXPECT_EQ(BytesOf(shortLayer), (Bytes{0x00, 0x02, 0x58, 0x00}));
}

// ---------------------------------------------------------------- adjust data

class CFixedLimit : public CVyrAdjustLimitSource {
 public:
  explicit CFixedLimit(int32_t limit) : m_limit(limit) {}
  // The limit is signed, which lets the tests hand in negative limits.
  int32_t GetAdjustLimit() override { return m_limit; }

 private:
  int32_t m_limit;
};

// The 32 bytes of a fresh block, built anew on each call so that a test can change its copy.
Bytes AdjustDefaults() {
  return {0x01, 0x01, 0x01, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
          0x01, 0x00, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

std::vector<uint32_t> SideValues(const CVyrAdjustData& data, uint32_t side) {
  std::vector<uint32_t> values;
  // The six values of a side have consecutive ids. Any side other than 0 is read as the back, so
  // callers must pass 0 or 1.
  const uint32_t first = side == 0 ? CVyrAdjustData::FrontValue0 : CVyrAdjustData::BackValue0;
  for (uint32_t i = 0; i < 6; ++i) values.push_back(data.GetValue(first + i));
  return values;
}

void SetSide(CVyrAdjustData& data, uint32_t side, const std::vector<uint32_t>& values) {
  const uint32_t first = side == 0 ? CVyrAdjustData::FrontValue0 : CVyrAdjustData::BackValue0;
  // The list must hold at least six values. A refused value ends this helper, not the calling
  // test.
  for (uint32_t i = 0; i < 6; ++i) ASSERT_TRUE(data.SetValue(first + i, values[i]));
}

TEST(VyrAdjustData, DefaultBytes) {
  CVyrAdjustData data;
  EXPECT_EQ(BytesOf(data), AdjustDefaults());
  // Arguments are field ids, not byte offsets.
  EXPECT_EQ(data.GetValue(16), 1u);
  EXPECT_EQ(data.GetValue(9), 1u);  // byte 16
}

// When the largest value of a side exceeds the limit, all six are multiplied by limit / largest,
// which keeps their proportions: with 600 and a limit of 300, 100 becomes 100 x 300 / 600 = 50.
// The fraction is dropped, so 1 x 3 / 7 gives 0. In the large case 32768 x 60000 / 65535 gives
// 30000, and the product 65535 x 60000 = 3932100000 is beyond a signed 32-bit integer.
TEST(VyrAdjustData, ClampSideToLimit) {
  struct Case {
    uint32_t side;
    std::vector<uint32_t> values;
    int32_t limit;
    bool result;
    std::vector<uint32_t> expected;
  } cases[] = {
      {0, {100, 200, 300, 400, 500, 600}, 300, true, {50, 100, 150, 200, 250, 300}},
      {1, {600, 500, 400, 300, 200, 100}, 300, true, {300, 250, 200, 150, 100, 50}},
      {0, {100, 200, 300, 400, 500, 600}, 600, true, {100, 200, 300, 400, 500, 600}},  // at the limit
      {0, {7, 0, 0, 0, 0, 1}, 3, true, {3, 0, 0, 0, 0, 0}},                            // truncated
      // 65535 x 60000 does not fit 32 bits; the result must still be exact.
      {0, {65535, 32768, 1, 0, 0, 0}, 60000, true, {60000, 30000, 0, 0, 0, 0}},
      // a negative limit gives negative results, which the field refuses
      {0, {10, 20, 0, 0, 0, 0}, -5, false, {10, 20, 0, 0, 0, 0}},
      // all zero with a negative limit: nothing to scale, no division by 0
      {1, {0, 0, 0, 0, 0, 0}, -1, true, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    CVyrAdjustData data;
    SetSide(data, c.side, c.values);
    // The other side is recorded before the call, because clamping one side must not move the
    // values of the other.
    const std::vector<uint32_t> otherBefore = SideValues(data, 1 - c.side);
    CFixedLimit limit(c.limit);
    EXPECT_EQ(data.ClampSideToLimit(c.side, &limit), c.result) << c.limit;
    EXPECT_EQ(SideValues(data, c.side), c.expected) << c.limit;
    EXPECT_EQ(SideValues(data, 1 - c.side), otherBefore);
  }
  CVyrAdjustData data;
  // Without a limit source, or with a side other than 0 and 1, the call reports false.
  EXPECT_FALSE(data.ClampSideToLimit(0, nullptr));
  CFixedLimit limit(1);
  EXPECT_FALSE(data.ClampSideToLimit(2, &limit));
}

// The values go in and come out as raw bytes here. If the setter and getter shared a wrong offset
// they would still agree with each other, but not with bytes 4 to 15.
TEST(VyrAdjustData, ClampUsesTheFrontValuesInByteOrder) {
  CVyrAdjustData data;
  Bytes bytes = AdjustDefaults();
  const uint32_t values[] = {100, 200, 300, 400, 500, 600};
  for (int i = 0; i < 6; ++i) PutBE16(bytes, 4 + 2 * i, values[i]);
  Fill(data, bytes);
  CFixedLimit limit(300);
  ASSERT_TRUE(data.ClampSideToLimit(0, &limit));
  // Comparing all 32 bytes also proves that nothing outside the six front values was changed.
  Bytes expected = AdjustDefaults();
  const uint32_t scaled[] = {50, 100, 150, 200, 250, 300};
  for (int i = 0; i < 6; ++i) PutBE16(expected, 4 + 2 * i, scaled[i]);
  EXPECT_EQ(BytesOf(data), expected);
}

TEST(VyrAdjustData, ScaleFieldAndRefusals) {
  CVyrAdjustData data;
  ASSERT_TRUE(data.SetValue(2, 1000));
  // 1000 x 3 / 4 = 750, which is stored back in the same field.
  EXPECT_TRUE(data.ScaleField(2, 3, 4));
  EXPECT_EQ(data.GetValue(2), 750u);
  EXPECT_TRUE(data.ScaleField(2, 5, 0));  // denominator 0 changes nothing
  EXPECT_EQ(data.GetValue(2), 750u);
  // 750 x 100 = 75000 is above 65535, so the call is refused and the field keeps 750.
  EXPECT_FALSE(data.ScaleField(2, 100, 1));  // 75000 does not fit 16 bits
  EXPECT_EQ(data.GetValue(2), 750u);
}

TEST(VyrAdjustData, CloneCarriesMembersAlsoWhenFresh) {
  CVyrAdjustData fresh;
  // Clone returns a new object that the caller must delete. A fresh source with an empty attached
  // block has to work too.
  std::unique_ptr<CVyrCdbData> freshCopy(fresh.Clone());
  ASSERT_NE(freshCopy, nullptr);

  CVyrAdjustData data;
  // Marking the first and the last member byte shows that the array is copied over its full
  // length.
  data.GetMemberBytes()[0] = 0x11;
  data.GetMemberBytes()[CVyrAdjustData::kMemberBytes - 1] = 0x22;
  const uint8_t attached[] = {1, 2, 3};
  ASSERT_TRUE(data.GetAttachedBlock().Copy(attached, 3));
  ASSERT_TRUE(data.SetValue(5, 0x1234));
  std::unique_ptr<CVyrCdbData> copy(data.Clone());
  // The cast fails if Clone returned another class. The result only borrows the object, which copy
  // still owns.
  auto* clone = dynamic_cast<CVyrAdjustData*>(copy.get());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetValue(5), 0x1234u);
  EXPECT_EQ(clone->GetMemberBytes()[0], 0x11);
  EXPECT_EQ(clone->GetMemberBytes()[CVyrAdjustData::kMemberBytes - 1], 0x22);
  EXPECT_EQ(BytesOf(clone->GetAttachedBlock()), (Bytes{1, 2, 3}));

  // Copying a fresh block's members over a used one empties its embedded block.
  ASSERT_TRUE(fresh.CopyMembers(*clone));
  // An empty source block must clear the three bytes the clone held; skipping the copy because
  // there is nothing to copy would leave them behind.
  EXPECT_EQ(clone->GetAttachedBlock().GetSize(), 0u);
  EXPECT_EQ(clone->GetMemberBytes()[0], 0);
}

}  // namespace
