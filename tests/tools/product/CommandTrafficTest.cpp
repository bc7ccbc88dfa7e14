// Every row of the dispatch tables through the loaded product: what the
// scanner family does not emulate yet answers -4996 and sends nothing, what
// it answers itself sends nothing or a command of its own, everything else
// reaches the scanner byte for byte by its callback. SCAN and the commands
// of a batch's pages have tests of their own (ScanTest.cpp).
#include <gtest/gtest.h>

#include "ProductEnvironment.h"
#include "common/CommandRows.h"
#include "tools/scansim/ScannerSimulator.h"

namespace {

using scansim::Bytes;
using scansim::Direction;
using vyrtest::CommandRow;
using vyrtest::Korrix;
using vyrtest::Outcome;
using vyrtest::Via;

// Sends commands through the loaded host library to a simulated scanner and compares the return
// code and the scanner's log with what is expected. Each test gets a new simulator while host
// comes by reference from ProductHost, so SetUp drops any virtual scan, connects the new scanner
// for sense data, registers it and only then clears the log. The first test walks the command rows
// through Send; the others pin commands that are changed, refused or failed on the way.
struct TrafficFixture : ::testing::Test {
  vyrhost::Host& host = vyrtest::ProductHost();
  scansim::ScannerSimulator scanner;

  void SetUp() override {
    ASSERT_TRUE(host.IsReady()) << host.Error();
    host->DestroyVirtualScan();
    host.ConnectSenseSink(scanner);
    const DRIVERINFORMATION record = vyrhost::Host::MakeDriverInformation(scanner);
    ASSERT_EQ(host->SetDriverInformation(&record), 1);
    scanner.ClearLog();
  }
  void TearDown() override { host->DestroyVirtualScan(); }

  int32_t Send(const CommandRow& row) {
    // A copy, because the calls take a writable buffer and the row's own data is compared with the
    // scanner's log afterwards.
    Bytes data = row.data;
    switch (row.via) {
      case Via::Write:
        return host->ExecWrite(row.cdb.data(), data.data(), static_cast<uint32_t>(data.size()));
      case Via::Read:
        return host->ExecRead(row.cdb.data(), data.data(), static_cast<uint32_t>(data.size()));
      case Via::None:
        return host->ExecNone(row.cdb.data(), static_cast<uint32_t>(row.cdb.size()));
    }
    return 0;
  }
};

TEST_F(TrafficFixture, EveryRowIsPassedByteForByteOrAnsweredWithoutTheScanner) {
  for (const CommandRow& row : vyrtest::AllCommandRows()) {
    SCOPED_TRACE(std::string(row.table) + ": " + scansim::HexOf(row.cdb));
    scanner.ClearLog();
    const int32_t code = Send(row);
    const auto traffic = scanner.Log();
    // The korrix cases are tried before the general outcome because they override what the outcome
    // would predict.
    if (row.korrix == Korrix::AnswersZero) {
      EXPECT_EQ(code, 0);
      EXPECT_TRUE(traffic.empty());
      continue;
    }
    if (row.korrix == Korrix::Batch) continue;
    if (row.korrix == Korrix::Rewrites) {
      EXPECT_EQ(code, 0);
      ASSERT_EQ(traffic.size(), 1u);
      // Only the operation code is fixed here; the rest of the command may differ from the row.
      EXPECT_EQ(traffic[0].cdb[0], row.cdb[0]);
      continue;
    }
    if (row.pendingInFamily || row.outcome == Outcome::NoHandler || row.outcome == Outcome::Unlisted) {
      // An unlisted command gives -1 even when its row is also marked pending.
      EXPECT_EQ(code, row.outcome == Outcome::Unlisted ? -1 : -4996);
      EXPECT_TRUE(traffic.empty());
      continue;
    }
    EXPECT_EQ(code, 0);
    ASSERT_EQ(traffic.size(), 1u);
    const Direction expected = row.outcome == Outcome::PassWrite  ? Direction::Write
                               : row.outcome == Outcome::PassRead ? Direction::Read
                                                                  : Direction::None;
    EXPECT_EQ(traffic[0].direction, expected);
    EXPECT_EQ(traffic[0].cdb, row.cdb);
    if (expected == Direction::Write) {
      EXPECT_EQ(traffic[0].dataOut, row.data);
    }
  }
}

// Although 16 data bytes are handed to ExecWrite, the scanner must see a command without data, and
// the logged length is that of the 10-byte command.
TEST_F(TrafficFixture, ServiceC7IsSentWithoutDataAtItsOwnLength) {
  const uint8_t service[10] = {0xFF, 0x00, 0xC7, 0, 0, 0, 0, 0, 0, 0};
  uint8_t data[16] = {1, 2, 3};
  EXPECT_EQ(host->ExecWrite(service, data, sizeof(data)), 0);
  const auto traffic = scanner.Log();
  ASSERT_EQ(traffic.size(), 1u);
  EXPECT_EQ(traffic[0].direction, Direction::None);
  EXPECT_EQ(traffic[0].length, 10u);
  EXPECT_EQ(traffic[0].cdb, Bytes(service, service + 10));
}

TEST_F(TrafficFixture, ObjectPositionThroughExecWriteAnswersMinus4997) {
  const uint8_t position[10] = {0x31, 0x02};
  uint8_t data[4] = {};
  EXPECT_EQ(host->ExecWrite(position, data, sizeof(data)), -4997);
  EXPECT_EQ(scanner.CommandCount(), 0u);
}

// The code 2 that the simulator is told to give for 0xD8 must come back unchanged. At least one
// log line is asked for, so repeats of it do not fail the test.
TEST_F(TrafficFixture, AFailedPassThroughGivesTheScannersCodeAndItsSenseReachesTheLog) {
  const Bytes sense = {0x70, 0x00, 0x03, 0, 0, 0, 0, 0x06, 0, 0, 0, 0, 0x80, 0x01};
  scanner.Fail({0xD8}, 2, sense);
  const uint8_t stopBatch[6] = {0xD8};
  EXPECT_EQ(host->ExecNone(stopBatch, 6), 2);
  const std::vector<std::string> log = vyrtest::ReadLines(vyrtest::InProcessLogPath());
  EXPECT_GE(vyrtest::CountContaining(log, "OnCommand(driver out): SenseData(scanner)   " + scansim::HexOf(sense)), 1u);
}

}  // namespace
