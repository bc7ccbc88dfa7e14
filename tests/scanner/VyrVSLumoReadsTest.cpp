// The gamma SEND, the service-data READ and the two zero answers of the
// family, through the command entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumoTestSupport.h"
#include "ScannerTestSupport.h"
#include "common/LogCapture.h"

namespace {

using scansim::Bytes;
using scansim::ScannerSimulator;

// GetData is read only when the size is not zero, so a block that holds nothing compares equal to
// an empty vector.
Bytes BytesOf(const CVyrCdbData& block) {
  return block.GetSize() == 0 ? Bytes{} : Bytes(block.GetData(), block.GetData() + block.GetSize());
}

// Entry i holds the value i. The tests expect this content in a table that no SEND has replaced,
// so it serves as the proof that a window or family was left alone.
Bytes IdentityTable() {
  Bytes table(256);
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i);
  return table;
}

// The qualifier sits in byte 4 and the length in bytes 6 to 8, high byte first: 00 01 00 is 256,
// the size of the tables the tests send.
Bytes GammaCdb(uint8_t qualifier) { return {0x2A, 0, 0x03, 0, qualifier, 0, 0, 0x01, 0x00, 0}; }

// Both numbers go in high byte first. The length has three bytes, so 128 becomes 00 00 80 and bits
// above the 24th would be dropped.
Bytes ReadCdb(uint8_t type, uint16_t qualifier, uint32_t length) {
  return {0x28,
          0,
          type,
          0,
          static_cast<uint8_t>(qualifier >> 8),
          static_cast<uint8_t>(qualifier),
          static_cast<uint8_t>(length >> 16),
          static_cast<uint8_t>(length >> 8),
          static_cast<uint8_t>(length),
          0};
}

// The front gets three windows and the back one. Window ids count from 1 while SendDataAt counts
// from 0, so id 2 chosen here is index 1 in the checks below.
struct ReadsFixture : vyrtest::LumoFixture {
  ScannerSimulator scanner;
  void SetUp() override {
    vyrtest::Connect(lumo, scanner);
    ASSERT_TRUE(lumo.SetWindowCount(3, 1));
    ASSERT_TRUE(lumo.SetSideAndWindowIDOfFollowingSettings(CVyrSetting::FRONT, 2));
  }
  // The length handed to ExecWrite comes from the table, but the one in the CDB is fixed at 256.
  // Pass 256 bytes to keep the two equal.
  int32_t Send(uint8_t qualifier, Bytes table) {
    const Bytes cdb = GammaCdb(qualifier);
    return lumo.ExecWrite(cdb.data(), table.data(), static_cast<uint32_t>(table.size()));
  }
};

TEST_F(ReadsFixture, EachGammaQualifierIsKeptInItsTableForTheFollowingWindowAndNothingIsSent) {
  struct Case {
    uint8_t qualifier;
    uint32_t family;
  };
  for (const Case& c : {Case{0x02, CVyrSetting::kSendGrayGamma}, Case{0x04, CVyrSetting::kSendBlueGamma},
                        Case{0x08, CVyrSetting::kSendGreenGamma}, Case{0x10, CVyrSetting::kSendRedGamma},
                        Case{0x1C, CVyrSetting::kSendFullColorGamma}, Case{0x1D, CVyrSetting::kSendCustomDrop},
                        Case{0x3C, CVyrSetting::kSendCustomEmphasis}}) {
    SCOPED_TRACE(c.qualifier);
    // Filling the table with its own qualifier gives each pass of the loop different content, so a
    // table left by an earlier pass cannot satisfy the comparison.
    Bytes table(256, c.qualifier);
    EXPECT_EQ(Send(c.qualifier, table), 0);
    EXPECT_EQ(BytesOf(*lumo.SendDataAt(c.family, CVyrSetting::DRIVER, CVyrSetting::FRONT, 1)), table);
    EXPECT_EQ(BytesOf(*lumo.SendDataAt(c.family, CVyrSetting::DRIVER, CVyrSetting::FRONT, 0)), IdentityTable())
        << "only the window of the following settings";
  }
  // Bits 6 and 7 of byte 4 are not the qualifier.
  EXPECT_EQ(Send(0xC2, Bytes(256, 0x77)), 0);
  // C2h without its two top bits is 02h, so the gray table filled with 02h in the loop must now
  // hold 77h.
  EXPECT_EQ(BytesOf(*lumo.SendDataAt(CVyrSetting::kSendGrayGamma, CVyrSetting::DRIVER, CVyrSetting::FRONT, 1)),
            Bytes(256, 0x77));
  EXPECT_EQ(scanner.CommandCount(), 0u);
}

TEST_F(ReadsFixture, AGammaSendWithoutAStoreOrAWindowKeepsNothingAndAnswersZero) {
  EXPECT_EQ(Send(0x20, Bytes(256, 0x20)), 0) << "qualifier 20h has no table";
  // Each family is looked at, because an unknown qualifier must not end up in some other family's
  // table either.
  for (uint32_t family = 0; family < CVyrSetting::kSendFamilyCount; ++family)
    EXPECT_EQ(BytesOf(*lumo.SendDataAt(family, CVyrSetting::DRIVER, CVyrSetting::FRONT, 1)), IdentityTable());

  // The following window beyond the side's windows after they were cut.
  ASSERT_TRUE(lumo.SetSideAndWindowIDOfFollowingSettings(CVyrSetting::FRONT, 3));
  // Id 3 was chosen while the front still had three windows. Cutting the front to two leaves the
  // choice in place, so the next SEND aims at index 2, which no longer exists.
  ASSERT_TRUE(lumo.SetWindowCount(2, 1));
  ASSERT_EQ(lumo.SendDataAt(CVyrSetting::kSendGrayGamma, CVyrSetting::DRIVER, CVyrSetting::FRONT, 2), nullptr);
  vyrtest::LogCapture log;
  EXPECT_EQ(Send(0x02, Bytes(256, 0x55)), 0);
  // Both remaining windows are checked, so a table moved to a neighbouring window instead of being
  // dropped would show.
  for (uint32_t window : {0u, 1u})
    EXPECT_EQ(BytesOf(*lumo.SendDataAt(CVyrSetting::kSendGrayGamma, CVyrSetting::DRIVER, CVyrSetting::FRONT, window)),
              IdentityTable());
  EXPECT_TRUE(
      log.Has(CLogFile::kLevelError, "CVyrSetting::StoreSendTable, no table (family=3, source=0, side=0, window=2)"));
  EXPECT_EQ(scanner.CommandCount(), 0u);
}

TEST_F(ReadsFixture, TheAutoSizeAndMarginReadsAnswerZerosOfTheHostsLength) {
  for (uint16_t qualifier : {0, 1}) {
    SCOPED_TRACE(qualifier);
    Bytes buffer(24, 0xEE);
    const Bytes cdb = ReadCdb(0x80, qualifier, 24);
    // The CDB asks for 24 bytes but the host's length is 20. The zeros must follow the smaller
    // length argument, so the last four bytes keep their EEh.
    EXPECT_EQ(lumo.ExecRead(cdb.data(), buffer.data(), 20), 0);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 20), Bytes(20, 0));
    EXPECT_EQ(Bytes(buffer.begin() + 20, buffer.end()), Bytes(4, 0xEE)) << "not past the host's length";
  }
  EXPECT_EQ(scanner.CommandCount(), 0u);
}

TEST_F(ReadsFixture, TheServiceDataPassThroughAndAWholeAnswerIsKept) {
  scanner.SetSensorVersions(2, 2);
  Bytes shortAnswer(100, 0);
  const Bytes shortCdb = ReadCdb(0x8C, 0, 100);
  EXPECT_EQ(lumo.ExecRead(shortCdb.data(), shortAnswer.data(), 100), 0);
  EXPECT_EQ(lumo.m_ReadServiceData.GetSize(), 0u) << "too short for the sensor versions: not kept";

  Bytes other(128, 0);
  const Bytes otherCdb = ReadCdb(0x8C, 1, 128);
  EXPECT_EQ(lumo.ExecRead(otherCdb.data(), other.data(), 128), 0);
  EXPECT_EQ(lumo.m_ReadServiceData.GetSize(), 0u) << "another qualifier is not the service data";

  // The failure is used up by the next matching READ: the same CDB is refused once here and
  // succeeds when it is repeated below.
  scanner.Fail({0x28, 0, 0x8C}, ScannerSimulator::kCheckCondition, ScannerSimulator::SenseOf(0x04, 0x44, 0x00));
  Bytes refused(128, 0);
  const Bytes cdb = ReadCdb(0x8C, 0, 128);
  EXPECT_EQ(lumo.ExecRead(cdb.data(), refused.data(), 128), ScannerSimulator::kCheckCondition);
  EXPECT_EQ(lumo.m_ReadServiceData.GetSize(), 0u);

  Bytes answer(128, 0xEE);
  EXPECT_EQ(lumo.ExecRead(cdb.data(), answer.data(), 128), 0);
  EXPECT_EQ(answer[60], 2);
  // The kept block must equal the host's whole buffer, which shows that the answer reached both
  // places unchanged.
  EXPECT_EQ(BytesOf(lumo.m_ReadServiceData), answer);
  // The short, the other-qualifier, the refused and the whole READ each reached the scanner.
  // Whether an answer is kept has no influence on whether the command is sent.
  EXPECT_EQ(scanner.CommandCount(), 4u);
  EXPECT_EQ(scanner.Log().back().cdb, cdb) << "the host's own READ";
}

}  // namespace
