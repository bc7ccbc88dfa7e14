// The 40-byte adjust data of SET ADJUST DATA: its command block, the fields
// by side and colour, and writes that must change all or nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "calibration/VyrPivexAdjustData.h"
#include "common/LogCapture.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Short names for the two sides. In the 40-byte block the back's fields lie 20 bytes after the
// front's.
constexpr uint32_t FRONT = CVyrAdjustDataCore::FRONT;
constexpr uint32_t BACK = CVyrAdjustDataCore::BACK;

// Copies the block so that it can be compared whole. An empty block gives an empty vector without
// its data pointer being used.
Bytes BytesOf(const CVyrCdbData& block) {
  return block.GetSize() == 0 ? Bytes{} : Bytes(block.GetData(), block.GetData() + block.GetSize());
}

// A block of `size` bytes, each byte its own index plus 1, so a changed
// byte shows.
CVyrStrandelAdjustData Numbered(uint32_t size) {
  // Size 0 skips SetSize and returns the block as constructed, which is the empty block of the
  // refusal cases. For the sizes used here no byte is 0, so a field that reads 0 is one the block
  // lacks.
  CVyrStrandelAdjustData block;
  if (size != 0) {
    EXPECT_TRUE(block.SetSize(size));
    for (uint32_t i = 0; i < size; ++i) block.At(i) = static_cast<uint8_t>(i + 1);
  }
  return block;
}

TEST(PivexSetAdjustDataCDB, AnnouncesFortyBytesOfTheKorrixLayout) {
  CVyrPivexSetAdjustDataCDB cdb;
  // The qualifier 3 ends in byte 5, and the length fills bytes 6 to 8 with the high byte first: 40
  // is 0x28 in byte 8.
  EXPECT_EQ(BytesOf(cdb), (Bytes{0xE1, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x28, 0x00}));
  EXPECT_EQ(cdb.GetDataContent(CVyrPivexSetAdjustDataCDB::DataTypeQualifier), 3u);
  EXPECT_EQ(cdb.GetDataContent(CVyrPivexSetAdjustDataCDB::ParameterListLength), 40u);
  // One more than the largest value three bytes can hold, 0xFFFFFF; it must be refused, not cut
  // down to 0.
  EXPECT_FALSE(cdb.SetDataContent(CVyrPivexSetAdjustDataCDB::ParameterListLength, 0x1000000)) << "24 bits";
  EXPECT_FALSE(cdb.SetDataContent(CVyrPivexSetAdjustDataCDB::DataTypeQualifier, 0x10000)) << "16 bits";
  EXPECT_FALSE(cdb.SetDataContent(2, 1)) << "no third field";
  // The refused 0x10000 must not have left its low 16 bits, which are 0, in the qualifier.
  EXPECT_EQ(BytesOf(cdb)[5], 0x03);
  ASSERT_TRUE(cdb.SetDataContent(CVyrPivexSetAdjustDataCDB::ParameterListLength, 96));
  EXPECT_EQ(BytesOf(cdb), (Bytes{0xE1, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x60, 0x00}));
  // Clone hands over a raw pointer that the caller owns. The cast then shows that the copy kept
  // its derived class, and the bytes show that it took the changed length 96 and not the default
  // 40.
  std::unique_ptr<CVyrCdbData> clone(cdb.Clone());
  ASSERT_NE(dynamic_cast<CVyrPivexSetAdjustDataCDB*>(clone.get()), nullptr);
  EXPECT_EQ(BytesOf(*clone), BytesOf(cdb));
}

// Each setter writes its own bytes of the 40 and nothing else.
TEST(PivexAdjustData, EachAccessorWritesItsSidesBytesOnly) {
  // Each row pairs a setter with the exact bytes it may change and a getter that must return the
  // value.
  struct Case {
    std::string name;
    std::function<bool(CVyrStrandelAdjustData&)> write;
    std::vector<std::pair<uint32_t, uint8_t>> bytes;  // offset, new value
    std::function<uint32_t(const CVyrStrandelAdjustData&)> read;
    uint32_t readBack;
  };
  // Gain and offset repeat one byte three times, once per colour, while power and current are
  // 16-bit with the high byte first: 1000 is 0x03E8, so byte 10 gets 0x03 and byte 11 gets 0xE8.
  // Field ids run 12 to a side, so the back's current is LEDCurrent + 12.
  const std::vector<Case> cases = {
      {"gain front", [](auto& b) { return b.SetGain(FRONT, 0x41); }, {{0, 0x41}, {1, 0x41}, {2, 0x41}},
       [](const auto& b) { return b.GetGain(FRONT); }, 0x41},
      {"offset back", [](auto& b) { return b.SetOffset(BACK, 30); }, {{24, 0x1E}, {25, 0x1E}, {26, 0x1E}},
       [](const auto& b) { return b.GetOffset(BACK); }, 30},
      {"green front", [](auto& b) { return b.SetLEDPowerGreen(FRONT, 1000); }, {{10, 0x03}, {11, 0xE8}},
       [](const auto& b) { return b.GetLEDPowerGreen(FRONT); }, 1000},
      {"red back", [](auto& b) { return b.SetLEDPowerRed(BACK, 0x1234); }, {{28, 0x12}, {29, 0x34}},
       [](const auto& b) { return b.GetLEDPowerRed(BACK); }, 0x1234},
      {"blue, side 7 is the back", [](auto& b) { return b.SetLEDPowerBlue(7, 0xFFFF); }, {{32, 0xFF}, {33, 0xFF}},
       [](const auto& b) { return b.GetLEDPowerBlue(BACK); }, 0xFFFF},
      {"current front", [](auto& b) { return b.SetLEDCurrent(FRONT, 0x0102); }, {{14, 0x01}, {15, 0x02}},
       [](const auto& b) { return b.GetValue(CVyrPivexAdjustData::LEDCurrent); }, 0x0102},
      {"current back", [](auto& b) { return b.SetLEDCurrent(BACK, 0x0304); }, {{34, 0x03}, {35, 0x04}},
       [](const auto& b) { return b.GetValue(CVyrPivexAdjustData::LEDCurrent + 12); }, 0x0304},
      {"reserved byte 27 by its id", [](auto& b) { return b.SetValue(19, 0x77); }, {{27, 0x77}},
       [](const auto& b) { return b.GetValue(19); }, 0x77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh block for each row, so bytes set by an earlier setter cannot hide or cause a
    // difference.
    CVyrStrandelAdjustData block;
    ASSERT_TRUE(block.SetSize(40));
    ASSERT_TRUE(c.write(block));
    // The comparison covers all 40 bytes, with zeros wherever the row lists nothing, so a write to
    // the wrong side or a neighbouring field fails too.
    Bytes expected(40, 0);
    for (const auto& [offset, value] : c.bytes) expected[offset] = value;
    EXPECT_EQ(BytesOf(block), expected);
    EXPECT_EQ(c.read(block), c.readBack);
  }
}

// A refused write leaves every byte as it was: a value too wide for the
// field, an empty block, a block that ends inside or before a field.
TEST(PivexAdjustData, ARefusedWriteChangesNoByte) {
  struct Case {
    std::string name;
    uint32_t size;
    std::function<bool(CVyrStrandelAdjustData&)> write;
  };
  // The short sizes cut a field at a chosen place. With 22 bytes the back gain finds bytes 20 and
  // 21 but not 22, and with 9 bytes the front red has only its high byte. A setter that wrote
  // before checking the whole range would leave part of the value behind. Id 24 is the first one
  // past the two sides' 12 fields each.
  const std::vector<Case> cases = {
      {"gain 256", 40, [](auto& b) { return b.SetGain(FRONT, 256); }},
      {"offset 300 back", 40, [](auto& b) { return b.SetOffset(BACK, 300); }},
      {"power 65536", 40, [](auto& b) { return b.SetLEDPowerRed(FRONT, 65536); }},
      {"current 70000", 40, [](auto& b) { return b.SetLEDCurrent(BACK, 70000); }},
      {"gain on an empty block", 0, [](auto& b) { return b.SetGain(FRONT, 1); }},
      {"offset on an empty block", 0, [](auto& b) { return b.SetOffset(FRONT, 1); }},
      {"red on an empty block", 0, [](auto& b) { return b.SetLEDPowerRed(FRONT, 1); }},
      {"green on an empty block", 0, [](auto& b) { return b.SetLEDPowerGreen(FRONT, 1); }},
      {"blue on an empty block", 0, [](auto& b) { return b.SetLEDPowerBlue(FRONT, 1); }},
      {"current on an empty block", 0, [](auto& b) { return b.SetLEDCurrent(FRONT, 1); }},
      {"back gain on a block ending at byte 21", 22, [](auto& b) { return b.SetGain(BACK, 5); }},
      {"back offset on a block ending at byte 24", 25, [](auto& b) { return b.SetOffset(BACK, 5); }},
      {"front red across the end", 9, [](auto& b) { return b.SetLEDPowerRed(FRONT, 5); }},
      {"back current past the end", 20, [](auto& b) { return b.SetLEDCurrent(BACK, 5); }},
      {"unknown field id", 40, [](auto& b) { return b.SetValue(24, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CVyrStrandelAdjustData block = Numbered(c.size);
    // Taken before the write as a separate copy, so it still holds the old bytes afterwards.
    const Bytes before = BytesOf(block);
    EXPECT_FALSE(c.write(block));
    EXPECT_EQ(BytesOf(block), before);
  }
}

TEST(PivexAdjustData, FieldsTheBlockDoesNotHoldReadZero) {
  CVyrStrandelAdjustData empty;
  EXPECT_EQ(empty.GetGain(FRONT), 0u);
  EXPECT_EQ(empty.GetLEDPowerBlue(BACK), 0u);
  // Twenty bytes hold exactly the front half. Its offset starts at byte 4, which is numbered 5,
  // while the back's would start at byte 24.
  CVyrStrandelAdjustData front = Numbered(20);
  EXPECT_EQ(front.GetOffset(FRONT), 5u);
  EXPECT_EQ(front.GetOffset(BACK), 0u) << "byte 24 is not there";
  EXPECT_EQ(front.GetValue(30), 0u) << "no such field";
}

TEST(PivexAdjustData, OnlyTheStrandelBlockHasAnLedCurrent) {
  // Has to exist before the refused call, whose message it is checked for below.
  vyrtest::LogCapture log;
  CVyrPivexAdjustData pivex;
  ASSERT_TRUE(pivex.SetSize(40));
  // The value 10 would fit the field, so the refusal comes from the class and not from the range
  // check.
  EXPECT_FALSE(pivex.SetLEDCurrent(FRONT, 10));
  EXPECT_EQ(BytesOf(pivex), Bytes(40, 0));
  EXPECT_TRUE(log.Has(CLogFile::kLevelInfo, "SetLEDCurrent not implemented"));

  // A copy made through the block's own class keeps what it can do.
  CVyrStrandelAdjustData strandel;
  ASSERT_TRUE(strandel.SetSize(40));
  // The clone is used through the core class, so SetLEDCurrent succeeds only if the copy is still
  // a Strandel block; a copy reduced to the base class would refuse as above. The back's current
  // lies in bytes 34 and 35.
  std::unique_ptr<CVyrCdbData> clone(strandel.Clone());
  auto* copy = dynamic_cast<CVyrAdjustDataCore*>(clone.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->SetLEDCurrent(BACK, 0x0505));
  EXPECT_EQ(BytesOf(*copy)[35], 0x05);
}

}  // namespace
