// The family's setting commands through the command entry: what is kept,
// what reaches the scanner byte for byte, and what is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumoTestSupport.h"
#include "ScannerTestSupport.h"
#include "common/LogCapture.h"

namespace {

using scansim::Bytes;
using scansim::Direction;
using scansim::ScannerSimulator;

// Sends the host's setting commands through ExecWrite, ExecRead and ExecNone to a family object
// whose transport ends in a scanner simulator. A test then compares three things: the blocks the
// object keeps, the commands the simulator recorded, and the return code with its log lines. MODE
// SELECT and imprinter data are both kept and sent on, whereas window and option data are checked
// and go no further by default. Imprinter data is kept twice, under DRIVER and under SCANNER. The
// simulator also records what a test sends to prepare itself, so some tests clear its log first.
Bytes BytesOf(const CVyrCdbData& block) {
  return block.GetSize() == 0 ? Bytes{} : Bytes(block.GetData(), block.GetData() + block.GetSize());
}

// Rising bytes make a shifted or shortened copy visible, which a constant fill would hide.
Bytes Pattern(size_t length, uint8_t first) {
  Bytes bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(first + i);
  return bytes;
}

// MODE SELECT data with a measurement unit (units per inch) in bytes 8-9.
Bytes ModeSelectData(uint16_t unit) {
  // The unit is stored high byte first: 1200 is 0x04B0, so byte 8 gets 0x04 and byte 9 gets 0xB0.
  Bytes data(12, 0);
  data[8] = static_cast<uint8_t>(unit >> 8);
  data[9] = static_cast<uint8_t>(unit);
  return data;
}

// SET WINDOW data of a window `width` units wide.
Bytes WindowData(uint32_t width, uint8_t composition = 2) {
  // The 56 bytes are the 8-byte SET WINDOW header and a 48-byte window descriptor. The width sits
  // at descriptor offset 14, hence bytes 22 to 25, high byte first: 10721 becomes 00 00 29 E1.
  Bytes data(56, 0);
  data[8] = 0;  // window identifier
  data[22] = static_cast<uint8_t>(width >> 24);
  data[23] = static_cast<uint8_t>(width >> 16);
  data[24] = static_cast<uint8_t>(width >> 8);
  data[25] = static_cast<uint8_t>(width);
  data[33] = composition;
  data[34] = 1;
  return data;
}

// The CDBs carry the length of the data that goes with them: 0x0C is 12, 0x38 is 56 and 0x14 is
// 20. ExecWrite is told the data's real size separately, so a test can send fewer bytes than the
// CDB announces.
const Bytes kModeSelect = {0x15, 0x10, 0, 0, 0x0C, 0};
const Bytes kSetWindow = {0x24, 0, 0, 0, 0, 0, 0, 0, 0x38, 0};
const Bytes kDefineScanMode = {0xD6, 0x10, 0, 0, 0x14, 0};

// The kind of imprinter data goes into byte 2, the head into byte 4 and the layer into byte 5.
Bytes ImprinterCdb(uint8_t kind, uint8_t head, uint8_t layer) { return {0xE5, 0, kind, 0, head, layer, 0, 0, 0x03, 0}; }

struct CommandsFixture : vyrtest::LumoFixture {
  ScannerSimulator scanner;
  void SetUp() override { vyrtest::Connect(lumo, scanner); }
  // The data is taken by value because ExecWrite wants a writable buffer. A test that asks whether
  // the host's own buffer was changed has to call ExecWrite itself.
  int32_t Write(const Bytes& cdb, Bytes data) {
    return lumo.ExecWrite(cdb.data(), data.data(), static_cast<uint32_t>(data.size()));
  }
};

TEST_F(CommandsFixture, ModeSelectIsKeptAlsoWhenTheScannerRefusesIt) {
  const Bytes units = ModeSelectData(1200);
  // Sense key 5 with code 0x26 is the SCSI answer for an invalid field in the parameter list.
  scanner.Fail({0x15}, ScannerSimulator::kCheckCondition, ScannerSimulator::SenseOf(0x05, 0x26, 0x00));
  EXPECT_EQ(Write(kModeSelect, units), ScannerSimulator::kCheckCondition);
  EXPECT_EQ(BytesOf(lumo.m_ModeSelect), units);
  // The measurement unit follows the refused data too, so later size checks work with the host's
  // unit whatever the scanner said.
  EXPECT_EQ(lumo.GetMUD(), 1200);
  const auto traffic = scanner.Log();
  ASSERT_EQ(traffic.size(), 1u);
  EXPECT_EQ(traffic[0].cdb, kModeSelect);
  EXPECT_EQ(traffic[0].dataOut, units);
}

// Counts the family operation the handlers hand the host's blocks to.
struct CountingLumo : vyrtest::LumoUnderTest {
  int changeSetWindow = 0;
  // Counts and then forwards, so the family behaves as it would without the counter.
  int32_t ChangeSetWindow(CVyrWindowData& window) override {
    ++changeSetWindow;
    return CVyrVSLumo::ChangeSetWindow(window);
  }
};

TEST_F(CommandsFixture, SetWindowWithoutDataIsRefusedWithoutTheFamilyOperation) {
  CountingLumo family;
  vyrtest::Connect(family, scanner);
  vyrtest::LogCapture log;
  uint8_t byte = 0;
  // A valid pointer with length 0 makes the missing length the reason for the refusal, not a null
  // pointer.
  EXPECT_EQ(family.ExecWrite(kSetWindow.data(), &byte, 0), -4996);
  EXPECT_EQ(family.ExecNone(kSetWindow.data(), 10), -4996) << "no data at all";
  EXPECT_EQ(family.changeSetWindow, 0);
  EXPECT_EQ(scanner.CommandCount(), 0u);
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrVSLumo::OnSetWindow tmpSetWindow.Copy(lpData,dwDataLen) failed"));
}

TEST_F(CommandsFixture, TheFamilyDefaultsCheckAWindowAgainstTheScannersWidthAndKeepNothing) {
  ASSERT_TRUE(lumo.OpenScanner());
  ASSERT_EQ(Write(kModeSelect, ModeSelectData(600)), 0);
  // 10720 pixels at 600 dpi in units of 1/600 inch.
  ASSERT_EQ(lumo.GetMaxWidth(CVyrSetting::SCANNER), ScannerSimulator::kMaxWidth);
  // Opening the scanner and MODE SELECT have both sent commands. They are cleared so that the
  // count of zero further down speaks for the window and option commands alone.
  scanner.ClearLog();
  const Bytes before = BytesOf(*lumo.WindowDataAt(CVyrSetting::DRIVER, CVyrSetting::FRONT, 0));

  EXPECT_EQ(Write(kSetWindow, WindowData(ScannerSimulator::kMaxWidth)), 0);
  vyrtest::LogCapture log;
  // One unit more than the maximum is the smallest width that must fail; the exact maximum passed
  // just above.
  EXPECT_EQ(Write(kSetWindow, WindowData(ScannerSimulator::kMaxWidth + 1)), -4996);
  EXPECT_TRUE(log.Has(CLogFile::kLevelError,
                      "ChangeSetWindow(CVyrWindowData &setWindow) error : MaxWindowSize < SetWindow.Width"));
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrVSLumo::OnSetWindow ChangeSetWindow(tmpSetWindow) failed"));
  EXPECT_EQ(BytesOf(*lumo.WindowDataAt(CVyrSetting::DRIVER, CVyrSetting::FRONT, 0)), before);

  for (uint8_t page : {0x30, 0x32, 0x36}) {
    SCOPED_TRACE(page);
    Bytes data(20, 0xFF);
    data[4] = page;
    EXPECT_EQ(Write(kDefineScanMode, data), 0);
  }
  EXPECT_EQ(BytesOf(*lumo.ReadControlAt(CVyrSetting::DRIVER, CVyrSetting::FRONT, 0)),
            ScannerSimulator::ScanModeAnswer(0x32))
      << "the defaults keep no page";
  EXPECT_EQ(scanner.CommandCount(), 0u) << "nothing goes to the scanner";

  Bytes shortOption(9, 0);
  shortOption[4] = 0x30;
  EXPECT_EQ(Write(kDefineScanMode, shortOption), -4996) << "an option page without its byte 9";
  EXPECT_TRUE(log.Has(CLogFile::kLevelError,
                      "CVyrVSLumo::OnDefineOptionControl ChangeOptionControlData(defineScanModeData) failed"));
}

TEST_F(CommandsFixture, ImprinterSettingsAreKeptInTheirEntryAndPassedOnWithTheHostsCdb) {
  struct Case {
    uint8_t kind;
    uint8_t head;  // CDB byte 4; only its low four bits count
    uint8_t layer;
    CVyrImprinterData (*store)[CVyrSetting::kImprinterHeadCount];
    uint32_t entry;
  };
  // For the layer kinds the entry is the low four bits of the head plus the layer: head 1 and
  // layer 2 give entry 3. For the head kind it is the head alone: 0xF3 gives 3, and head 2 with
  // layer 1 stays at 2.
  const Case cases[] = {
      {0x33, 2, 1, lumo.m_ImprinterHead, 2},  // the head ignores the layer
      {0x33, 0xF3, 0, lumo.m_ImprinterHead, 3},
      {0x36, 1, 2, lumo.m_ImprinterBMPLayer, 3},
      {0x37, 0, 1, lumo.m_ImprinterBMPLayerInfo, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " head " + std::to_string(c.head) + " layer " + std::to_string(c.layer));
    scanner.ClearLog();
    const Bytes cdb = ImprinterCdb(c.kind, c.head, c.layer);
    const Bytes data = Pattern(24, c.kind);
    EXPECT_EQ(Write(cdb, data), 0);
    EXPECT_EQ(BytesOf(c.store[CVyrSetting::DRIVER][c.entry]), data);
    EXPECT_EQ(BytesOf(c.store[CVyrSetting::SCANNER][c.entry]), data);
    const auto traffic = scanner.Log();
    ASSERT_EQ(traffic.size(), 1u);
    EXPECT_EQ(traffic[0].cdb, cdb);
    EXPECT_EQ(traffic[0].dataOut, data);
  }
}

TEST_F(CommandsFixture, AnImprinterEntryOfFourOrMoreIsRefusedAndNothingKeptOrSent) {
  struct Case {
    uint8_t kind;
    uint8_t head;
    uint8_t layer;
    const char* line;
  };
  // The entries run from 0 to 3. Three of these cases land on 4, the first one outside, by the
  // head alone or by sums such as 3 + 1. Layer 255 shows that a large sum is refused as well and
  // not folded back into range.
  for (const Case& c :
       {Case{0x33, 4, 0, "CVyrVSLumo::OnImprinterHead, no entry 4 (head 4, layer 0): nothing kept or sent"},
        Case{0x34, 3, 1, "CVyrVSLumo::OnImprinterTextLayer, no entry 4 (head 3, layer 1): nothing kept or sent"},
        Case{0x36, 0, 255,
             "CVyrVSLumo::OnImprinterBitmapLayer, no entry 255 (head 0, layer 255): nothing kept or "
             "sent"},
        Case{0x37, 2, 2,
             "CVyrVSLumo::OnImprinterBitmapLayerInfo, no entry 4 (head 2, layer 2): nothing kept or "
             "sent"}}) {
    SCOPED_TRACE(c.line);
    vyrtest::LogCapture log;
    EXPECT_EQ(Write(ImprinterCdb(c.kind, c.head, c.layer), Pattern(12, 1)), -4996);
    EXPECT_TRUE(log.Has(CLogFile::kLevelError, c.line));
  }
  EXPECT_EQ(scanner.CommandCount(), 0u);
  // Nothing was stored earlier in this test, so an entry with any size at all would come from a
  // refused command.
  for (uint32_t entry = 0; entry < CVyrSetting::kImprinterHeadCount; ++entry) {
    EXPECT_EQ(lumo.m_ImprinterHead[CVyrSetting::DRIVER][entry].GetSize(), 0u);
    EXPECT_EQ(lumo.m_ImprinterTextLayer[CVyrSetting::DRIVER][entry].GetSize(), 0u);
    EXPECT_EQ(lumo.m_ImprinterBMPLayer[CVyrSetting::DRIVER][entry].GetSize(), 0u);
    EXPECT_EQ(lumo.m_ImprinterBMPLayerInfo[CVyrSetting::DRIVER][entry].GetSize(), 0u);
  }
}

TEST_F(CommandsFixture, TheScannerGetsTheTextLayerAt600DpiWhileTheCopiesKeepWhatTheHostSent) {
  struct Case {
    size_t length;
    Bytes sent;  // what the scanner gets, when not the whole rewrite
  };
  Bytes full(50, 0xFF);
  Bytes rewritten = full;
  // Bytes 1-2 and 3-4 become 0x0258, which is 600. Byte 9 goes from 0xFF to 0xCF, losing bits 4
  // and 5, and byte 10 becomes 0. Starting from 0xFF makes the cleared bits show.
  rewritten[1] = 0x02, rewritten[2] = 0x58, rewritten[3] = 0x02, rewritten[4] = 0x58;
  rewritten[9] = 0xCF, rewritten[10] = 0x00;
  // A two-byte value is rewritten only when both of its bytes are there. Three bytes hold the
  // first pair, and with four the second pair is cut in half, so byte 3 stays 0xFF.
  for (const Case& c : {Case{3, {0xFF, 0x02, 0x58}}, Case{4, {0xFF, 0x02, 0x58, 0xFF}}, Case{50, rewritten}}) {
    SCOPED_TRACE(c.length);
    scanner.ClearLog();
    const Bytes cdb = ImprinterCdb(0x34, 1, 1);
    Bytes host(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(c.length));
    const Bytes sentByHost = host;
    EXPECT_EQ(lumo.ExecWrite(cdb.data(), host.data(), static_cast<uint32_t>(host.size())), 0);
    EXPECT_EQ(host, sentByHost) << "the host's buffer is not written";
    // Head 1 and layer 1 make entry 2.
    EXPECT_EQ(BytesOf(lumo.m_ImprinterTextLayer[CVyrSetting::DRIVER][2]), sentByHost);
    EXPECT_EQ(BytesOf(lumo.m_ImprinterTextLayer[CVyrSetting::SCANNER][2]), sentByHost);
    const auto traffic = scanner.Log();
    ASSERT_EQ(traffic.size(), 1u);
    EXPECT_EQ(traffic[0].cdb, cdb);
    EXPECT_EQ(traffic[0].dataOut, c.sent);
  }
}

TEST_F(CommandsFixture, ARefusedImprinterCommandGivesTheScannersCodeWithBothCopiesKept) {
  scanner.Fail({0xE5}, ScannerSimulator::kCheckCondition, ScannerSimulator::SenseOf(0x05, 0x24, 0x00));
  const Bytes data = Pattern(16, 0x40);
  vyrtest::LogCapture log;
  EXPECT_EQ(Write(ImprinterCdb(0x37, 1, 0), data), ScannerSimulator::kCheckCondition);
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrVSLumo::OnImprinterBitmapLayerInfo, ExecWrite failed"));
  EXPECT_EQ(BytesOf(lumo.m_ImprinterBMPLayerInfo[CVyrSetting::DRIVER][1]), data);
  // The SCANNER copy holds the data even though the scanner refused it, so it must not be read as
  // proof of what the scanner accepted.
  EXPECT_EQ(BytesOf(lumo.m_ImprinterBMPLayerInfo[CVyrSetting::SCANNER][1]), data);
}

TEST_F(CommandsFixture, TheFamilysInquiryPassesTheHostsOwnCommandThrough) {
  // The 0xEE fill cannot pass for an answer, so the comparison shows that all 36 bytes (0x24 in
  // the CDB) were written.
  Bytes answer(36, 0xEE);
  const Bytes inquiry = {0x12, 0, 0, 0, 0x24, 0};
  EXPECT_EQ(lumo.ExecRead(inquiry.data(), answer.data(), 36), 0);
  EXPECT_EQ(answer, ScannerSimulator::InquiryAnswer());
  ASSERT_EQ(scanner.CommandCount(), 1u);
  EXPECT_EQ(scanner.Log()[0].direction, Direction::Read);
  EXPECT_EQ(scanner.Log()[0].cdb, inquiry);
  vyrtest::LogCapture log;
  // ExecNone is used because it takes the CDB's length as an argument; the length given to
  // ExecRead and ExecWrite is that of the data.
  EXPECT_EQ(lumo.ExecNone(inquiry.data(), 3), -4996) << "a CDB that ends before its six bytes";
  EXPECT_TRUE(log.Has(CLogFile::kLevelError,
                      "CVyrVSLumo::OnInquiry tmpInquiryCdb.Copy(lpCDB,tmpInquiryCdb.GetCDBLen() failed"));
}

}  // namespace
