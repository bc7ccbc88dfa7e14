// The dispatch of the host's commands: every row of the seven tables
// reaches its handler, and the defaults pass the command through to the
// scanner byte for byte.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <thread>

#include "ScannerTestSupport.h"
#include "common/CommandRows.h"
#include "common/LogCapture.h"
#include "scanner/VyrResultCodes.h"

namespace {

using scansim::Bytes;
using scansim::Direction;
using vyrtest::CommandRow;
using vyrtest::Outcome;
using vyrtest::Via;

// Connect ties the two members together: the object gets the simulator's callbacks, and the
// simulator's sense sink keeps a reference to the object. Neither may be used once the other is
// gone.
struct DispatchFixture : ::testing::Test {
  vyrtest::RecordingScanner scanner;
  scansim::ScannerSimulator scanner_side;
  void SetUp() override { vyrtest::Connect(scanner, scanner_side); }

  int32_t Send(const CommandRow& row) {
    // The calls take a writable buffer, so they get a copy and the row keeps its bytes for the
    // comparison with dataOut.
    Bytes data = row.data;
    switch (row.via) {
      case Via::Write:
        return scanner.ExecWrite(row.cdb.data(), data.data(), static_cast<uint32_t>(data.size()));
      case Via::Read:
        return scanner.ExecRead(row.cdb.data(), data.data(), static_cast<uint32_t>(data.size()));
      case Via::None:
        return scanner.ExecNone(row.cdb.data(), static_cast<uint32_t>(row.cdb.size()));
    }
    return 0;
  }
};

TEST_F(DispatchFixture, EveryRowOfTheSevenTablesReachesItsHandlerAndItsDefault) {
  for (const CommandRow& row : vyrtest::AllCommandRows()) {
    SCOPED_TRACE(std::string(row.table) + ": " + scansim::HexOf(row.cdb));
    // One scanner and one simulator serve all rows, so both records are emptied first; otherwise
    // the handlers and traffic of earlier rows would be counted with this one.
    scanner.path.clear();
    scanner_side.ClearLog();
    const int32_t code = Send(row);
    EXPECT_EQ(scanner.path, row.handlers);
    const std::vector<scansim::Command> traffic = scanner_side.Log();
    switch (row.outcome) {
      case Outcome::PassWrite:
      case Outcome::PassRead:
      case Outcome::PassNone: {
        EXPECT_EQ(code, 0);
        // This has to be an ASSERT because traffic[0] is read below. A failure here ends the whole
        // test, so the rows after it are not run.
        ASSERT_EQ(traffic.size(), 1u);
        // The direction follows from the row's outcome and not from its entry point, because a
        // command without data may come in through ExecWrite and still leave as Direction::None.
        const Direction expected = row.outcome == Outcome::PassWrite  ? Direction::Write
                                   : row.outcome == Outcome::PassRead ? Direction::Read
                                                                      : Direction::None;
        EXPECT_EQ(traffic[0].direction, expected);
        EXPECT_EQ(traffic[0].cdb, row.cdb);
        if (expected == Direction::Write) {
          EXPECT_EQ(traffic[0].dataOut, row.data);
        }
        // Without data the simulator's length is that of the CDB, so it is compared with the data
        // size only for reads and writes.
        if (expected != Direction::None) {
          EXPECT_EQ(traffic[0].length, row.data.size());
        }
        break;
      }
      // Unlisted and NoHandler both send nothing and differ in the code alone, -1 against -4996.
      // The handlers passed on the way were already compared above.
      case Outcome::Unlisted:
        EXPECT_EQ(code, -1);
        EXPECT_TRUE(traffic.empty());
        break;
      case Outcome::NoHandler:
        EXPECT_EQ(code, -4996);
        EXPECT_TRUE(traffic.empty());
        break;
    }
  }
}

TEST_F(DispatchFixture, ANullCdbAnswersMinus4996UnderTheLockAndSendsNothing) {
  vyrtest::LogCapture log;
  EXPECT_EQ(scanner.ExecNone(nullptr, 6), -4996);
  // The whole log is compared: the null message stands between "Entered" and "Leaving", which
  // shows that the check is made while the lock is held.
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Entering CriticalSection...", "Entered CriticalSection.",
                                                   "CVyrVS::OnCommand lpCDB == NULL", "Leaving CriticalSection...",
                                                   "Left CriticalSection."}));
  EXPECT_EQ(scanner_side.CommandCount(), 0u);
}

TEST_F(DispatchFixture, AnOperationCodeWithoutHandlerIsLoggedOnceAndNeverReachesTheScanner) {
  vyrtest::LogCapture log;
  const uint8_t cdb[6] = {0x08, 0, 0, 0, 0, 0};
  EXPECT_EQ(scanner.ExecNone(cdb, sizeof(cdb)), -4996);
  EXPECT_TRUE(log.Contains("OnCommand:not support command"));
  // Lines with this prefix report a command that the driver callback answered with a failure. Here
  // the -4996 arises before anything is sent, so none may appear.
  for (const std::string& line : log.Texts()) EXPECT_EQ(line.find("OnCommand(driver out)"), std::string::npos);
  EXPECT_EQ(scanner_side.CommandCount(), 0u);
}

// The host's CDB is never read past the length ExecNone gives: a field
// beyond it is out of range, like a field beyond any block (each CDB is
// allocated to exactly its length, so reading further is an ASan error).
TEST_F(DispatchFixture, AFieldBeyondTheGivenCdbLengthIsOutOfRange) {
  struct Case {
    const char* what;
    Bytes cdb;
  };
  // Each CDB stops just before the byte its dispatch needs. The three-byte READ, for example,
  // still holds 0x80 at index 2 but ends before the qualifier, so the command answers -4997.
  const Case cases[] = {
      {"OBJECT POSITION without byte 1", {0x31}},
      {"READ 80h without its qualifier", {0x28, 0x00, 0x80}},
      {"SEND without its data type", {0x2A, 0x00}},
      {"SERVICE without its sub-code", {0xFF, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto cdb = std::make_unique<uint8_t[]>(c.cdb.size());
    std::copy(c.cdb.begin(), c.cdb.end(), cdb.get());
    EXPECT_EQ(scanner.ExecNone(cdb.get(), static_cast<uint32_t>(c.cdb.size())), -4997);
  }
  EXPECT_EQ(scanner_side.CommandCount(), 0u);
}

TEST_F(DispatchFixture, ObjectPositionThroughExecWriteHasNoPositionType) {
  vyrtest::LogCapture log;
  uint8_t cdb[10] = {0x31, 0x01};
  uint8_t data[4] = {};
  EXPECT_EQ(scanner.ExecWrite(cdb, data, sizeof(data)), -4997);
  EXPECT_TRUE(log.Contains("unKnown throw error"));
  // Byte 1 is present here, yet the path ends at OnObjectPosition: the exception comes before a
  // handler for any position type is entered.
  EXPECT_EQ(scanner.path, (std::vector<std::string>{"OnObjectPosition"}));
  EXPECT_EQ(scanner_side.CommandCount(), 0u);
}

// ExecWrite and ExecRead give no CDB length: a command without data that
// arrives through them goes to the scanner at its operation code's length.
TEST_F(DispatchFixture, ACommandWithoutDataThroughExecWriteIsSentAtItsOwnLength) {
  struct Case {
    Bytes cdb;
    uint32_t length;
  };
  const Case cases[] = {
      {{0x00, 0, 0, 0, 0, 0}, 6},
      {{0xD8, 0, 0, 0, 0, 0}, 6},
      {{0xFF, 0x00, 0xC7, 0, 0, 0, 0, 0, 0, 0}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(scansim::HexOf(c.cdb));
    scanner_side.ClearLog();
    // The 4 data bytes match neither expected length, so passing on the data length in place of
    // the CDB's would show below as 4 against 6 or 10.
    uint8_t data[4] = {};
    EXPECT_EQ(scanner.ExecWrite(c.cdb.data(), data, sizeof(data)), 0);
    const auto traffic = scanner_side.Log();
    ASSERT_EQ(traffic.size(), 1u);
    EXPECT_EQ(traffic[0].direction, Direction::None);
    EXPECT_EQ(traffic[0].length, c.length);
    EXPECT_EQ(traffic[0].cdb, c.cdb);
  }
}

TEST_F(DispatchFixture, DefineScanModeDataWithoutItsPageCodeIsOutOfRange) {
  const uint8_t cdb[6] = {0xD6, 0x10, 0x00, 0x00, 0x14, 0x00};
  // The block is allocated at exactly 4 bytes, so under AddressSanitizer a read past its end is
  // reported instead of landing in neighbouring memory.
  auto data = std::make_unique<uint8_t[]>(4);
  EXPECT_EQ(scanner.ExecWrite(cdb, data.get(), 4), -4997);
  EXPECT_EQ(scanner_side.CommandCount(), 0u);
}

TEST_F(DispatchFixture, ASetImprinterOrDefineScanModeWithoutDataIsRefused) {
  vyrtest::LogCapture log;
  const uint8_t imprinter[10] = {0xE5, 0x00, 0x33};
  const uint8_t defineScanMode[6] = {0xD6, 0x10, 0x00, 0x00, 0x14, 0x00};
  // The handlers are called directly, without ExecWrite and its lock, so the codes are their own:
  // a failed Copy is answered with -4996 and is not thrown.
  EXPECT_EQ(scanner.OnSetImprinter(imprinter, nullptr, 0), -4996);
  EXPECT_EQ(scanner.OnDefineScanMode(defineScanMode, nullptr, 0), -4996);
  EXPECT_TRUE(log.Contains("CVyrVS::OnSetImprinter tmpImprinterData.Copy(lpData,dwDataLen) failed"));
  EXPECT_TRUE(log.Contains("CVyrVS::OnDefineScanMode tmpDefineScanMode.Copy(lpData,dwDataLen) failed"));
  EXPECT_EQ(scanner_side.CommandCount(), 0u);
}

TEST_F(DispatchFixture, AThrowingHandlerAnswersMinus4997AndLeavesTheLockFree) {
  // The hook runs in Enter, before the handler's default, so the exception leaves the handler
  // itself and the command is not sent.
  scanner.onHandler = [](const std::string& name) {
    if (name == "OnTestUnitReady") throw std::runtime_error("handler failed");
  };
  vyrtest::LogCapture log;
  const uint8_t cdb[6] = {};
  EXPECT_EQ(scanner.ExecNone(cdb, sizeof(cdb)), -4997);
  const std::vector<std::string> texts = log.Texts();
  // The check must stand before the indexing: with fewer than three lines, size() - 3 would wrap
  // round to a huge index. The order of the last lines shows that the exception is caught and
  // logged before the lock is left.
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[texts.size() - 3], "unKnown throw error");
  EXPECT_EQ(texts[texts.size() - 2], "Leaving CriticalSection...");
  EXPECT_EQ(texts.back(), "Left CriticalSection.");

  bool taken = false;
  // The lock is recursive, so a try on this thread would succeed even if the command had kept its
  // hold. Only another thread can tell, and it must also be the one that unlocks.
  std::thread other([&] {
    taken = scanner.CommandLock().TryLockQuietly();
    if (taken) scanner.CommandLock().UnlockQuietly();
  });
  other.join();
  EXPECT_TRUE(taken) << "another thread can take the command lock";
}

TEST_F(DispatchFixture, OnlyAFailedCommandLogsBothSenseBlocks) {
  const uint8_t testUnitReady[6] = {};
  vyrtest::LogCapture log;
  EXPECT_EQ(scanner.ExecNone(testUnitReady, 6), 0);
  for (const std::string& line : log.Texts()) EXPECT_EQ(line.find("SenseData"), std::string::npos);

  // The 14 sense bytes reach the object through the sink that Connect set, so they show up in the
  // scanner's block. The driver's block is separate and keeps F0 followed by 13 zeros.
  scanner_side.Fail({0x00}, 2, {0x70, 0x00, 0x02, 0, 0, 0, 0, 0x06, 0, 0, 0, 0, 0x04, 0x01});
  // Drops the lines of the successful command, so the matches below can come only from the failing
  // one.
  log.Clear();
  EXPECT_EQ(scanner.ExecNone(testUnitReady, 6), 2);
  EXPECT_TRUE(log.Contains("OnCommand(driver out): return value = 2"));
  EXPECT_TRUE(log.Contains("OnCommand(driver out): SenseData(scanner)   70 00 02 00 00 00 00 06 00 00 00 00 04 01 "));
  EXPECT_TRUE(log.Contains("OnCommand(driver out): SenseData(driver)   F0 00 00 00 00 00 00 00 00 00 00 00 00 00 "));
}

TEST_F(DispatchFixture, AHandlerMayRunAnotherCommandOnItsThread) {
  const uint8_t testUnitReady[6] = {};
  bool nested = false;
  scanner.onHandler = [&](const std::string& name) {
    if (name == "OnStopBatch" && !nested) {
      // Set before the nested call, so the hook sends the inner command once. That command enters
      // the hook again as OnTestUnitReady, which the name check lets through.
      nested = true;
      EXPECT_EQ(scanner.ExecNone(testUnitReady, 6), 0);
    }
  };
  const uint8_t stopBatch[6] = {0xD8};
  EXPECT_EQ(scanner.ExecNone(stopBatch, 6), 0);
  ASSERT_EQ(scanner_side.CommandCount(), 2u);
  // The hook runs before the default of OnStopBatch, so the inner command is logged first and the
  // stop second. With a lock that was not recursive, the inner call would never return.
  EXPECT_EQ(scanner_side.Log()[0].cdb, Bytes(testUnitReady, testUnitReady + 6));
}

TEST_F(DispatchFixture, EveryCommandTakesTheLockWithItsFourLines) {
  vyrtest::LogCapture log;
  // Byte 4 of an INQUIRY is its allocation length: 0x24 is 36, the size of the answer buffer.
  const uint8_t inquiry[6] = {0x12, 0, 0, 0, 0x24, 0};
  uint8_t answer[36] = {};
  EXPECT_EQ(scanner.ExecRead(inquiry, answer, sizeof(answer)), 0);
  const std::vector<std::string> texts = log.Texts();
  // Only the two lines at each end are fixed; whatever the command logs in between is left open.
  ASSERT_GE(texts.size(), 4u);
  EXPECT_EQ(texts[0], "Entering CriticalSection...");
  EXPECT_EQ(texts[1], "Entered CriticalSection.");
  EXPECT_EQ(texts[texts.size() - 2], "Leaving CriticalSection...");
  EXPECT_EQ(texts.back(), "Left CriticalSection.");
  EXPECT_EQ(Bytes(answer, answer + 36), scansim::ScannerSimulator::InquiryAnswer());
}

}  // namespace
