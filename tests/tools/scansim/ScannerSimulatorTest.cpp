// The scanner simulator answers as a scanner of the family, as a script
// says, and logs every command it is given.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "tools/scansim/ScannerSimulator.h"

namespace {

using scansim::Bytes;
using scansim::Direction;
using scansim::ScannerSimulator;

Bytes Read(ScannerSimulator& scanner, const Bytes& cdb, uint32_t length, int32_t* code = nullptr) {
  Bytes data(length, 0xEE);
  const int32_t result = ScannerSimulator::ExecRead(cdb.data(), data.data(), length, scanner.Context());
  if (code != nullptr) *code = result;
  return data;
}

TEST(ScannerSimulator, AnswersTheOpeningReadsAsTheFamilyDoes) {
  ScannerSimulator scanner;
  const Bytes inquiry = Read(scanner, {0x12, 0x00, 0x00, 0x00, 0x24, 0x00}, 36);
  EXPECT_EQ(inquiry[0], 0x06) << "a scanner";
  EXPECT_EQ(std::string(inquiry.begin() + 8, inquiry.begin() + 16), "QUORVEL ");
  EXPECT_EQ(std::string(inquiry.begin() + 16, inquiry.begin() + 23), "TK-R370");

  const Bytes extended = Read(scanner, {0x12, 0x01, 0xF0, 0x00, 0x40, 0x00}, 64);
  EXPECT_EQ(extended, ScannerSimulator::ExtendedInquiryAnswer());
  EXPECT_EQ(extended[1], 0xF0);

  for (uint8_t page : {0x32, 0x36, 0x30}) {
    SCOPED_TRACE(page);
    const Bytes answer = Read(scanner, {0xD5, 0x00, page, 0x00, 0x14, 0x00}, 20);
    EXPECT_EQ(answer.size(), 20u);
    EXPECT_EQ(answer[4], page);
    EXPECT_EQ(answer[5], 0x0E);
  }
  EXPECT_EQ(Read(scanner, {0xD5, 0x00, 0x3A, 0x00, 0x14, 0x00}, 20), Bytes(20, 0)) << "page 3Ah only by script";
  const Bytes whole = ScannerSimulator::InquiryAnswer();
  EXPECT_EQ(Read(scanner, {0x12, 0x00, 0x00, 0x00, 0x10, 0x00}, 16), Bytes(whole.begin(), whole.begin() + 16))
      << "a shorter buffer gets the first bytes";
}

TEST(ScannerSimulator, LogsEachCommandWithTheBytesItsCallbackReads) {
  ScannerSimulator scanner;
  const uint8_t send[10] = {0x2A, 0, 0x84, 0, 0, 0, 0, 0, 0x08, 0};
  uint8_t panel[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const uint8_t position[10] = {0x31, 0x01};
  ScannerSimulator::ExecWrite(send, panel, sizeof(panel), scanner.Context());
  ScannerSimulator::ExecNone(position, 2, scanner.Context());
  Read(scanner, {0xD5, 0x00, 0x32, 0x00, 0x14, 0x00, 0xFF}, 20);
  const auto log = scanner.Log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].direction, Direction::Write);
  EXPECT_EQ(log[0].cdb, Bytes(send, send + 10)) << "ten bytes for a 2Ah command";
  EXPECT_EQ(log[0].dataOut, Bytes(panel, panel + 8));
  EXPECT_EQ(log[0].length, 8u);
  EXPECT_EQ(log[1].direction, Direction::None);
  EXPECT_EQ(log[1].cdb, (Bytes{0x31, 0x01})) << "the given length for a command without data";
  EXPECT_EQ(log[2].cdb.size(), 6u) << "six bytes for a D5h command";
  EXPECT_EQ(log[2].dataIn, ScannerSimulator::ScanModeAnswer(0x32));
  EXPECT_EQ(scansim::Describe(log[1]), "N 31 01");
}

TEST(ScannerSimulator, TheCdbLengthFollowsTheGroupOfTheOperationCode) {
  struct Case {
    uint8_t opcode;
    uint32_t length;
  };
  for (const Case c : {Case{0x00, 6}, Case{0x1B, 6}, Case{0x28, 10}, Case{0x31, 10}, Case{0x88, 16}, Case{0xA8, 12},
                       Case{0xC5, 6}, Case{0xD6, 6}, Case{0xE1, 10}, Case{0xFF, 10}}) {
    EXPECT_EQ(ScannerSimulator::CdbLength(c.opcode), c.length) << int(c.opcode);
  }
}

TEST(ScannerSimulator, AScriptedAnswerGoesBeforeTheBuiltInOneAndTheLatestRuleFirst) {
  ScannerSimulator scanner;
  scanner.Answer({0x12}, {0xAA, 0xBB});
  scanner.Answer({0x12, 0x00}, {0xCC});
  EXPECT_EQ(Read(scanner, {0x12, 0x00, 0x00, 0x00, 0x04, 0x00}, 4), (Bytes{0xCC, 0, 0, 0}));
  EXPECT_EQ(Read(scanner, {0x12, 0x01, 0xF0, 0x00, 0x04, 0x00}, 4), (Bytes{0xAA, 0xBB, 0, 0}));
}

TEST(ScannerSimulator, AScriptedFailureStoresItsSenseFirstAndRunsOutAfterItsCount) {
  ScannerSimulator scanner;
  std::vector<Bytes> stored;
  size_t logAtStore = 99;
  scanner.SetSenseSink([&](const uint8_t* sense, uint32_t length) {
    stored.emplace_back(sense, sense + length);
    logAtStore = scanner.CommandCount();
  });
  const Bytes sense = {0x70, 0x00, 0x06, 0, 0, 0, 0, 0x06, 0, 0, 0, 0, 0x29, 0x00};
  scanner.Fail({0xD5}, 2, sense, 2);
  int32_t code = 0;
  for (int i = 0; i < 3; ++i) Read(scanner, {0xD5, 0x00, 0x32, 0x00, 0x14, 0x00}, 20, &code);
  EXPECT_EQ(code, 0) << "the third read succeeds";
  EXPECT_EQ(stored, (std::vector<Bytes>{sense, sense}));
  EXPECT_EQ(logAtStore, 1u) << "stored before the command answered";
  const auto log = scanner.Log();
  EXPECT_EQ(log[0].result, 2);
  EXPECT_EQ(log[1].result, 2);
  EXPECT_EQ(log[2].result, 0);
}

TEST(ScannerSimulator, AHeldCommandWaitsForItsLatch) {
  ScannerSimulator scanner;
  auto latch = scanner.Hold({0x00});
  const uint8_t testUnitReady[6] = {};
  std::thread held([&] { ScannerSimulator::ExecNone(testUnitReady, 6, scanner.Context()); });
  ASSERT_TRUE(latch->WaitEntered());
  EXPECT_EQ(scanner.CommandCount(), 0u) << "still inside its callback";
  latch->Release();
  held.join();
  EXPECT_EQ(scanner.CommandCount(), 1u);
  ScannerSimulator::ExecNone(testUnitReady, 6, scanner.Context());
  EXPECT_EQ(scanner.CommandCount(), 2u) << "a latch holds one command";
}

TEST(ScannerSimulator, CommandsOfManyThreadsAreAllLoggedWithTheirThread) {
  ScannerSimulator scanner;
  const uint8_t testUnitReady[6] = {};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 100; ++i) ScannerSimulator::ExecNone(testUnitReady, 6, scanner.Context());
    });
  }
  for (std::thread& thread : threads) thread.join();
  const auto log = scanner.Log();
  EXPECT_EQ(log.size(), 800u);
  std::set<uint32_t> senders;
  for (const auto& command : log) senders.insert(command.threadId);
  EXPECT_EQ(senders.size(), 8u);
}

}  // namespace
