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

// Returns the whole buffer whatever the command's result, so a test can check the bytes of a
// failed or short read too. ExecRead gets no CDB length: the simulator works it out from the
// operation code, so cdb must hold at least that many bytes.
Bytes Read(ScannerSimulator& scanner, const Bytes& cdb, uint32_t length, int32_t* code = nullptr) {
  // The filler is neither zero nor a usual answer byte, so a test that expects zeros after a short
  // answer shows that the simulator wrote them and did not leave the buffer as it was.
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
  // The command still succeeds in filling the buffer: the expected zeros replace the EEh filler
  // that Read put there.
  EXPECT_EQ(Read(scanner, {0xD5, 0x00, 0x3A, 0x00, 0x14, 0x00}, 20), Bytes(20, 0)) << "page 3Ah only by script";
  const Bytes whole = ScannerSimulator::InquiryAnswer();
  EXPECT_EQ(Read(scanner, {0x12, 0x00, 0x00, 0x00, 0x10, 0x00}, 16), Bytes(whole.begin(), whole.begin() + 16))
      << "a shorter buffer gets the first bytes";
}

TEST(ScannerSimulator, LogsEachCommandWithTheBytesItsCallbackReads) {
  ScannerSimulator scanner;
  const uint8_t send[10] = {0x2A, 0, 0x84, 0, 0, 0, 0, 0, 0x08, 0};
  uint8_t panel[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The array holds ten bytes, but only two are passed to ExecNone below. The log must keep those
  // two, although the operation code 31h by itself would mean ten.
  const uint8_t position[10] = {0x31, 0x01};
  ScannerSimulator::ExecWrite(send, panel, sizeof(panel), scanner.Context());
  ScannerSimulator::ExecNone(position, 2, scanner.Context());
  // The seventh byte, FFh, lies past the end of a six byte command. It would show up in the log if
  // the simulator copied more of the CDB than the operation code allows.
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
  // The group is the top three bits of the operation code: 1Bh >> 5 is 0 and gives 6, 28h >> 5 is
  // 1 and gives 10, 88h >> 5 is 4 and gives 16, A8h >> 5 is 5 and gives 12. The vendor groups have
  // no length in the standard; here group 6 (C5h, D6h) takes 6 and group 7 (E1h, FFh) takes 10.
  for (const Case c : {Case{0x00, 6}, Case{0x1B, 6}, Case{0x28, 10}, Case{0x31, 10}, Case{0x88, 16}, Case{0xA8, 12},
                       Case{0xC5, 6}, Case{0xD6, 6}, Case{0xE1, 10}, Case{0xFF, 10}}) {
    EXPECT_EQ(ScannerSimulator::CdbLength(c.opcode), c.length) << int(c.opcode);
  }
}

TEST(ScannerSimulator, AScriptedAnswerGoesBeforeTheBuiltInOneAndTheLatestRuleFirst) {
  ScannerSimulator scanner;
  // A rule matches on the first bytes of the CDB. Both rules fit the first read below, and the
  // later one wins; the second read has 01h in byte 1, so only the older, shorter rule fits it.
  scanner.Answer({0x12}, {0xAA, 0xBB});
  scanner.Answer({0x12, 0x00}, {0xCC});
  EXPECT_EQ(Read(scanner, {0x12, 0x00, 0x00, 0x00, 0x04, 0x00}, 4), (Bytes{0xCC, 0, 0, 0}));
  EXPECT_EQ(Read(scanner, {0x12, 0x01, 0xF0, 0x00, 0x04, 0x00}, 4), (Bytes{0xAA, 0xBB, 0, 0}));
}

TEST(ScannerSimulator, AScriptedFailureStoresItsSenseFirstAndRunsOutAfterItsCount) {
  ScannerSimulator scanner;
  std::vector<Bytes> stored;
  // Starts at a count this test cannot reach, so the value checked at the end can only come from
  // the sink.
  size_t logAtStore = 99;
  // The sink asks the scanner for its command count while a command is still running, so the
  // simulator has to be callable from inside its own sink.
  scanner.SetSenseSink([&](const uint8_t* sense, uint32_t length) {
    stored.emplace_back(sense, sense + length);
    logAtStore = scanner.CommandCount();
  });
  const Bytes sense = {0x70, 0x00, 0x06, 0, 0, 0, 0, 0x06, 0, 0, 0, 0, 0x29, 0x00};
  // The arguments are the CDB prefix, the result code, the sense data and how many commands fail.
  // With a count of 2 the first two reads below return 2 and the third falls through to the
  // built-in answer.
  scanner.Fail({0xD5}, 2, sense, 2);
  int32_t code = 0;
  // Each pass overwrites code, so after the loop it holds the third result only; the first two are
  // checked through the log.
  for (int i = 0; i < 3; ++i) Read(scanner, {0xD5, 0x00, 0x32, 0x00, 0x14, 0x00}, 20, &code);
  EXPECT_EQ(code, 0) << "the third read succeeds";
  EXPECT_EQ(stored, (std::vector<Bytes>{sense, sense}));
  // The sink ran last during the second failure. The first command was in the log by then and the
  // second was not, hence 1.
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
  // The command needs a thread of its own, because ExecNone does not return until the latch is
  // released.
  std::thread held([&] { ScannerSimulator::ExecNone(testUnitReady, 6, scanner.Context()); });
  // Without this wait a count of zero could merely mean that the thread had not started yet.
  ASSERT_TRUE(latch->WaitEntered());
  EXPECT_EQ(scanner.CommandCount(), 0u) << "still inside its callback";
  latch->Release();
  held.join();
  EXPECT_EQ(scanner.CommandCount(), 1u);
  // Runs on the test's own thread, where nobody would release it: had the latch held a second
  // command, this call would hang.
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
  // The log is read only after the joins, so the 8 x 100 commands have returned by then and the
  // count is exact.
  for (std::thread& thread : threads) thread.join();
  const auto log = scanner.Log();
  EXPECT_EQ(log.size(), 800u);
  std::set<uint32_t> senders;
  for (const auto& command : log) senders.insert(command.threadId);
  EXPECT_EQ(senders.size(), 8u);
}

// ---------------------------------------------------------------- scanner state

Bytes ImageRead(uint32_t length) {
  // The transfer length is three bytes, high byte first, in bytes 6 to 8: 100 becomes 00 00 64h,
  // and 300 would become 00 01 2Ch. Bits above the low 24 are dropped, so length must stay below
  // 1000000h.
  return {0x28,
          0,
          0,
          0,
          0,
          0,
          static_cast<uint8_t>(length >> 16),
          static_cast<uint8_t>(length >> 8),
          static_cast<uint8_t>(length),
          0};
}

// Builds the expected bytes from their absolute place in the stream, so a byte lost, repeated or
// out of order between two reads makes the comparison fail.
Bytes StreamBytes(uint64_t from, uint64_t count) {
  Bytes bytes;
  for (uint64_t i = 0; i < count; ++i) bytes.push_back(ScannerSimulator::ImageByte(from + i));
  return bytes;
}

TEST(ScannerSimulator, ImageReadsTakeTheStreamInOrderAndTheEndAnswersShortWithTheResidue) {
  ScannerSimulator scanner;
  std::vector<Bytes> stored;
  scanner.SetSenseSink([&](const uint8_t* sense, uint32_t length) { stored.emplace_back(sense, sense + length); });
  // 250 bytes against reads of 100 gives two full reads and a third with only 50 bytes left.
  scanner.SetImageStream(250);
  int32_t code = -1;
  EXPECT_EQ(Read(scanner, ImageRead(100), 100, &code), StreamBytes(0, 100));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Read(scanner, ImageRead(100), 100, &code), StreamBytes(100, 100));
  EXPECT_EQ(code, 0);
  Bytes expected = StreamBytes(200, 50);
  expected.resize(100, 0);
  EXPECT_EQ(Read(scanner, ImageRead(100), 100, &code), expected) << "what is left, the rest zero";
  EXPECT_EQ(code, ScannerSimulator::kCheckCondition);
  EXPECT_EQ(stored, (std::vector<Bytes>{scansim::ShortReadSense(50)}));
  // The residue is what was asked less what was delivered, 100 - 50 = 50, stored high byte first
  // in bytes 3 to 6. F0h is the fixed format 70h with the bit that marks those bytes as valid, 20h
  // is the incorrect length bit, and 6 counts the bytes that follow byte 7, which makes 14.
  EXPECT_EQ(scansim::ShortReadSense(50), (Bytes{0xF0, 0, 0x20, 0, 0, 0, 50, 6, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(scanner.ImageBytesDelivered(), 250u);
}

TEST(ScannerSimulator, ImageReadsCanBeLoggedWithoutTheirBytesWhileOtherReadsKeepThem) {
  ScannerSimulator scanner;
  scanner.SetImageStream(300);
  // The switch changes only what the log keeps. The stream moves on as before, which is why the
  // next image read starts at byte 100.
  scanner.KeepImageDataInLog(false);
  EXPECT_EQ(Read(scanner, ImageRead(100), 100), StreamBytes(0, 100)) << "the READ still answers its bytes";
  Read(scanner, {0xD5, 0x00, 0x32, 0x00, 0x14, 0x00}, 20);
  scanner.KeepImageDataInLog(true);
  EXPECT_EQ(Read(scanner, ImageRead(100), 100), StreamBytes(100, 100));
  const auto log = scanner.Log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].cdb, ImageRead(100));
  EXPECT_EQ(log[0].length, 100u);
  // The switch counts at the time a command is logged: turning it on again does not bring back the
  // bytes of an earlier entry.
  EXPECT_TRUE(log[0].dataIn.empty()) << "an image READ without its bytes";
  EXPECT_EQ(log[1].dataIn, ScannerSimulator::ScanModeAnswer(0x32)) << "any other READ keeps them";
  EXPECT_EQ(log[2].dataIn, StreamBytes(100, 100)) << "switched back on";
}

TEST(ScannerSimulator, AScriptedShortReadDeliversItsLengthLessTheResidueAndReportsItAsGiven) {
  ScannerSimulator scanner;
  std::vector<Bytes> stored;
  scanner.SetSenseSink([&](const uint8_t* sense, uint32_t length) { stored.emplace_back(sense, sense + length); });
  scanner.SetImageStream(1000);
  // Image reads are counted from 1, so this shortens the second one: 100 - 30 = 70 bytes, from
  // stream position 100 to 169, then 30 zeros.
  scanner.ShortenImageRead(2, 30);
  // The residue is larger than the read. The delivered length stops at zero instead of wrapping
  // round, while the sense data still reports 5000.
  scanner.ShortenImageRead(3, 5000);
  int32_t code = -1;
  Read(scanner, ImageRead(100), 100, &code);
  EXPECT_EQ(code, 0);
  Bytes second = StreamBytes(100, 70);
  second.resize(100, 0);
  EXPECT_EQ(Read(scanner, ImageRead(100), 100, &code), second);
  EXPECT_EQ(code, ScannerSimulator::kCheckCondition);
  EXPECT_EQ(Read(scanner, ImageRead(100), 100, &code), Bytes(100, 0)) << "a residue beyond the read delivers nothing";
  EXPECT_EQ(stored, (std::vector<Bytes>{scansim::ShortReadSense(30), scansim::ShortReadSense(5000)}));
  // 100 + 70 + 0: the bytes held back by a shortened read do not count as delivered.
  EXPECT_EQ(scanner.ImageBytesDelivered(), 170u);
}

TEST(ScannerSimulator, AKeptErrorFailsEveryCommandUntilErrorClear) {
  ScannerSimulator scanner;
  int stored = 0;
  scanner.SetSenseSink([&](const uint8_t*, uint32_t) { ++stored; });
  const Bytes jam = {0x70, 0, 0x03, 0, 0, 0, 0, 0x06, 0, 0, 0, 0, 0x80, 0x00};
  scanner.LatchError(jam);
  const uint8_t testUnitReady[6] = {};
  const uint8_t errorClear[6] = {0xC7};
  EXPECT_EQ(ScannerSimulator::ExecNone(testUnitReady, 6, scanner.Context()), ScannerSimulator::kCheckCondition);
  // REQUEST SENSE gets through the kept error and returns the sense data as ordinary read data. It
  // does not clear the error; that takes the C7h command below.
  Bytes sense = Read(scanner, {0x03, 0, 0, 0, 0x0E, 0}, 14);
  EXPECT_EQ(sense, jam) << "REQUEST SENSE answers the kept sense data";
  EXPECT_TRUE(scanner.IsErrorLatched());
  EXPECT_EQ(ScannerSimulator::ExecNone(errorClear, 6, scanner.Context()), 0);
  EXPECT_FALSE(scanner.IsErrorLatched());
  EXPECT_EQ(ScannerSimulator::ExecNone(testUnitReady, 6, scanner.Context()), 0);
  // Only the refused TEST UNIT READY went to the sink. Neither the REQUEST SENSE nor the C7h
  // command stored anything.
  EXPECT_EQ(stored, 1);
}

TEST(ScannerSimulator, KeepsTheScanWindowsThePanelAndAnswersTheDocumentState) {
  ScannerSimulator scanner;
  EXPECT_EQ(scanner.PanelData(), Bytes(8, 0));
  // Byte 4 states the length of the data sent with the command, here the two window identifiers 1
  // and 0, and their order is kept.
  const uint8_t scan[6] = {0x1B, 0, 0, 0, 2, 0};
  uint8_t windows[2] = {0x01, 0x00};
  ASSERT_EQ(ScannerSimulator::ExecWrite(scan, windows, 2, scanner.Context()), 0);
  EXPECT_EQ(scanner.ScanWindows(), (Bytes{0x01, 0x00}));
  EXPECT_EQ(scanner.ScanCount(), 1);
  const uint8_t send[10] = {0x2A, 0, 0x84, 0, 0, 0, 0, 0, 0x08, 0};
  uint8_t panel[8] = {0xC0, 0, 0x11, 0, 0, 0, 0, 0};
  ASSERT_EQ(ScannerSimulator::ExecWrite(send, panel, 8, scanner.Context()), 0);
  EXPECT_EQ(scanner.PanelData(), Bytes(panel, panel + 8));
  scanner.SetFeederSheets(0, 1);
  // Only the second stack has a sheet, so only bit 08h is set; the second byte asked for comes
  // back as zero.
  EXPECT_EQ(Read(scanner, {0x28, 0, 0x8B, 0, 0, 0, 0, 0, 0x02, 0}, 2), (Bytes{0x08, 0x00}));
}

TEST(ScannerSimulator, TheFeederStacksAnswerDetectDocumentAndLoadsTakeTheirSheets) {
  ScannerSimulator scanner;
  const Bytes detect = {0x28, 0, 0x8B, 0, 0, 0, 0, 0, 0x01, 0};
  const uint8_t load[10] = {0x31, 0x01};
  // ExecNone returns the result code, so each call of Load both takes a sheet and tells whether
  // there was one.
  const auto Load = [&] { return ScannerSimulator::ExecNone(load, 10, scanner.Context()); };
  EXPECT_EQ(Read(scanner, detect, 1), (Bytes{0x00}));
  EXPECT_EQ(Load(), 0) << "before the stacks are set every load succeeds";

  scanner.SetFeederSheets(1, 2);
  // Bit 01h stands for the first stack and bit 08h for the second, so one and two sheets together
  // read as 09h. The bits tell whether a stack has paper, not how much: after one load from the
  // second stack it would still read 08h.
  EXPECT_EQ(Read(scanner, detect, 1), (Bytes{0x09}));
  EXPECT_EQ(Load(), 0);
  EXPECT_EQ(Read(scanner, detect, 1), (Bytes{0x08})) << "the first feeder is taken first";
  EXPECT_EQ(Load(), 0);
  EXPECT_EQ(Load(), 0);
  EXPECT_EQ(scanner.FeederSheets().first, 0u);
  EXPECT_EQ(scanner.FeederSheets().second, 0u);
  EXPECT_EQ(Read(scanner, detect, 1), (Bytes{0x00}));

  Bytes sense;
  // Set only now, so that sense holds nothing but what the failing load below stores.
  scanner.SetSenseSink([&sense](const uint8_t* bytes, uint32_t length) { sense.assign(bytes, bytes + length); });
  EXPECT_EQ(Load(), ScannerSimulator::kCheckCondition) << "no paper";
  // Sense key 3 with code 3Ah 00h, the standard's medium not present.
  EXPECT_EQ(sense, ScannerSimulator::SenseOf(0x03, 0x3A, 0x00));
  const uint8_t unload[10] = {0x31, 0x00};
  // The stacks are still empty here, so this would fail like the load before it if byte 1 of the
  // CDB were not looked at.
  EXPECT_EQ(ScannerSimulator::ExecNone(unload, 10, scanner.Context()), 0) << "only a load takes a sheet";
}

uint32_t BE32At(const Bytes& bytes, size_t offset) {
  // Each byte is widened to 32 bits before its shift; a byte promoted to int and shifted by 24
  // could reach the sign bit. The index is not checked, so bytes must reach at least to offset +
  // 3.
  return (uint32_t{bytes[offset]} << 24) | (uint32_t{bytes[offset + 1]} << 16) | (uint32_t{bytes[offset + 2]} << 8) |
         bytes[offset + 3];
}

// The type code 84h in byte 2 is the one the panel data is sent with under 2Ah. Byte 8 states the
// eight bytes that the tests also pass as the buffer length, and the two must agree.
const Bytes kReadPanel = {0x28, 0, 0x84, 0, 0, 0, 0, 0, 0x08, 0};
const Bytes kExtendedInquiry = {0x12, 0x01, 0xF0, 0x00, 0x40, 0x00};
const Bytes kDetectDocument = {0x28, 0, 0x8B, 0, 0, 0, 0, 0, 0x01, 0};

TEST(ScannerSimulator, TheExtendedInquiryGivesItsWidthsInPixelsAt600DpiAndAShortOneSaysSo) {
  ScannerSimulator scanner;
  const Bytes extended = Read(scanner, kExtendedInquiry, 64);
  // Byte 3 does not count itself or the three bytes before it: 64 - 4 = 60. The shortened answer
  // below follows the same rule with 44 - 4 = 40.
  EXPECT_EQ(extended[3], 60) << "the bytes after byte 3";
  EXPECT_EQ((extended[5] << 8) | extended[6], 600);
  EXPECT_EQ((extended[7] << 8) | extended[8], 600);
  EXPECT_EQ(BE32At(extended, 20), ScannerSimulator::kMaxWidth);
  EXPECT_EQ(BE32At(extended, 24), ScannerSimulator::kMaxLength);
  EXPECT_EQ(BE32At(extended, 40), ScannerSimulator::kPlatenWidth);
  EXPECT_EQ(BE32At(extended, 44), ScannerSimulator::kPlatenLength);
  EXPECT_EQ(BE32At(extended, 48), ScannerSimulator::kImageWidth);
  EXPECT_EQ(BE32At(extended, 52), ScannerSimulator::kExtendedMaxLength);

  // At 44 bytes the platen width at offset 40 is the last field that fits; the platen length at 44
  // and the fields after it are cut off.
  const Bytes shortAnswer = ScannerSimulator::ShortExtendedInquiryAnswer(44);
  ASSERT_EQ(shortAnswer.size(), 44u);
  EXPECT_EQ(shortAnswer[3], 40);
  scanner.Answer({0x12, 0x01, 0xF0}, shortAnswer);
  const Bytes answered = Read(scanner, kExtendedInquiry, 64);
  EXPECT_EQ(Bytes(answered.begin(), answered.begin() + 44), shortAnswer);
  EXPECT_EQ(Bytes(answered.begin() + 44, answered.end()), Bytes(20, 0)) << "the rest of the buffer zero";
}

TEST(ScannerSimulator, TheRevisionServiceVersionsAndStatusAreTheScannersAsSet) {
  ScannerSimulator scanner;
  const Bytes inquiry = {0x12, 0x00, 0x00, 0x00, 0x24, 0x00};
  // The revision is the last four characters of the 36 byte answer, bytes 32 to 35.
  EXPECT_EQ(Read(scanner, inquiry, 36)[32], '1') << "revision 1.00 until set";
  scanner.SetRevision("2.10");
  const Bytes revised = Read(scanner, inquiry, 36);
  EXPECT_EQ(std::string(revised.begin() + 32, revised.end()), "2.10");

  const Bytes service = {0x28, 0, 0x8C, 0, 0, 0, 0, 0, 0x80, 0};
  EXPECT_EQ(Read(scanner, service, 128), Bytes(128, 0));
  scanner.SetSensorVersions(2, 3);
  const Bytes versions = Read(scanner, service, 128);
  EXPECT_EQ(versions[60], 2);
  EXPECT_EQ(versions[62], 3);

  const Bytes status = {0xC5, 0, 0, 0, 0x08, 0};
  // Fewer than eight bytes may be set; the read below finds the rest zero.
  scanner.SetStatus({0x44, 0x01});
  EXPECT_EQ(Read(scanner, status, 8), (Bytes{0x44, 0x01, 0, 0, 0, 0, 0, 0}));
  const uint8_t stopBatch[6] = {0xD8, 0, 0, 0, 0, 0};
  EXPECT_EQ(ScannerSimulator::ExecNone(stopBatch, 6, scanner.Context()), 0);
  EXPECT_EQ(scanner.StopBatchCount(), 1);
  // The D8h command clears bit 04h only: 44h without 04h leaves 40h.
  EXPECT_EQ(scanner.Status()[0], 0x40) << "the batch bit is cleared, data present stays";
}

TEST(ScannerSimulator, APanelPressIsReportedOnceAHeldButtonEveryTimeAndAScheduledOneAtItsRead) {
  ScannerSimulator scanner;
  EXPECT_EQ(Read(scanner, kReadPanel, 8), Bytes(8, 0));
  // The two presses are joined bit by bit, 40h | 80h = C0h, and the panel bytes not named stay
  // zero.
  scanner.PressPanel({0x40});
  scanner.PressPanel({0x80});
  EXPECT_EQ(Read(scanner, kReadPanel, 8), (Bytes{0xC0, 0, 0, 0, 0, 0, 0, 0})) << "presses gather until read";
  EXPECT_EQ(Read(scanner, kReadPanel, 8), Bytes(8, 0)) << "reading took them";

  // Unlike a press, held bits survive a read and stay until LetGoPanel.
  scanner.HoldPanel({0x00, 0x10});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Read(scanner, kReadPanel, 8)[1], 0x10);
  scanner.LetGoPanel();
  EXPECT_EQ(Read(scanner, kReadPanel, 8), Bytes(8, 0));

  // The number counts panel reads from this call on, not from the start: seven reads have gone
  // before, so the press appears at the ninth read overall and is gone again at the tenth.
  scanner.PressPanelAt(2, {0x80});
  EXPECT_EQ(Read(scanner, kReadPanel, 8)[0], 0x00);
  EXPECT_EQ(Read(scanner, kReadPanel, 8)[0], 0x80);
  EXPECT_EQ(Read(scanner, kReadPanel, 8)[0], 0x00);
  EXPECT_EQ(scanner.PanelReadCount(), 10);

  scanner.Answer({0x28, 0, 0x84}, {0x01, 0x02});
  scanner.PressPanel({0x40});
  EXPECT_EQ(Read(scanner, kReadPanel, 8), (Bytes{0x01, 0x02, 0, 0, 0, 0, 0, 0})) << "a script goes first";
}

TEST(ScannerSimulator, ThePlatenSizeAppearsAfterItsDetectDocumentPolls) {
  ScannerSimulator scanner;
  scanner.SetPlatenAfterPolls(2);
  for (int poll = 1; poll <= 3; ++poll) {
    SCOPED_TRACE(poll);
    // This read is the poll that counts. The extended inquiry after it is made from the state at
    // that moment, so the platen fields are zero after poll 1 and filled from poll 2 on.
    Read(scanner, kDetectDocument, 1);
    const Bytes extended = Read(scanner, kExtendedInquiry, 64);
    const uint32_t expected = poll >= 2 ? ScannerSimulator::kPlatenWidth : 0;
    EXPECT_EQ(BE32At(extended, 40), expected);
    EXPECT_EQ(BE32At(extended, 44), poll >= 2 ? ScannerSimulator::kPlatenLength : 0);
    EXPECT_EQ(BE32At(extended, 20), ScannerSimulator::kMaxWidth) << "the feeder's width is there at once";
  }
  EXPECT_EQ(scanner.DetectDocumentReadCount(), 3);
}

TEST(ScannerSimulator, KeepsModeSelectAndTheImprinterSettingsByKind) {
  ScannerSimulator scanner;
  EXPECT_TRUE(scanner.ModeSelectData().empty());
  const uint8_t modeSelect[6] = {0x15, 0x10, 0, 0, 0x0C, 0};
  uint8_t units[12] = {0, 0, 0, 0, 3, 6, 0, 0, 0x04, 0xB0, 0, 0};
  ASSERT_EQ(ScannerSimulator::ExecWrite(modeSelect, units, sizeof(units), scanner.Context()), 0);
  EXPECT_EQ(scanner.ModeSelectData(), Bytes(units, units + sizeof(units)));
  const uint8_t head[10] = {0xE5, 0, 0x33, 0, 1, 0, 0, 0, 3, 0};
  const uint8_t text[10] = {0xE5, 0, 0x34, 0, 1, 0, 0, 0, 3, 0};
  uint8_t first[3] = {1, 2, 3}, second[3] = {4, 5, 6}, third[3] = {7, 8, 9};
  // The kind is byte 2 of the CDB. The text is sent between the two heads, so the checks tell a
  // store per kind from one that merely keeps the latest data.
  ScannerSimulator::ExecWrite(head, first, 3, scanner.Context());
  ScannerSimulator::ExecWrite(text, second, 3, scanner.Context());
  ScannerSimulator::ExecWrite(head, third, 3, scanner.Context());
  EXPECT_EQ(scanner.ImprinterData(0x33), (Bytes{7, 8, 9})) << "the last of its kind";
  EXPECT_EQ(scanner.ImprinterData(0x34), (Bytes{4, 5, 6}));
  EXPECT_TRUE(scanner.ImprinterData(0x36).empty());
}

TEST(ScannerSimulator, KeepsTheLastWindowPerIdentifierAndTheLastPagePerCode) {
  ScannerSimulator scanner;
  EXPECT_TRUE(scanner.WindowOf(0).empty());
  EXPECT_TRUE(scanner.ScanModePageOf(0x32).empty());
  // The window is taken by value because ExecWrite wants a pointer to writable data. Only the low
  // byte of the length is set in the CDB, enough for blocks up to 255 bytes.
  const auto setWindow = [&](Bytes window) {
    uint8_t cdb[10] = {0x24, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    cdb[8] = static_cast<uint8_t>(window.size());
    return ScannerSimulator::ExecWrite(cdb, window.data(), static_cast<uint32_t>(window.size()), scanner.Context());
  };
  // The stated length is a parameter of its own, so that a test can make it differ from the real
  // size of the page.
  const auto defineScanMode = [&](Bytes page, uint8_t stated) {
    const uint8_t cdb[6] = {0xD6, 0x10, 0, 0, stated, 0};
    return ScannerSimulator::ExecWrite(cdb, page.data(), static_cast<uint32_t>(page.size()), scanner.Context());
  };
  Bytes front(52, 0x11), back(52, 0x22), frontAgain(52, 0x33);
  front[8] = 0;
  back[8] = 1;
  frontAgain[8] = 0;
  ASSERT_EQ(setWindow(front), 0);
  ASSERT_EQ(setWindow(back), 0);
  ASSERT_EQ(setWindow(frontAgain), 0);
  EXPECT_EQ(scanner.WindowOf(0), frontAgain) << "the last of its identifier";
  EXPECT_EQ(scanner.WindowOf(1), back);
  Bytes readControl(20, 0), resampling(20, 0);
  readControl[4] = 0x32;
  // The page is kept under its code without the top bit, B2h & 7Fh = 32h, so this one replaces the
  // page defined just before.
  resampling[4] = 0xB2;  // the same page with its resampling bit
  resampling[10] = 0x20;
  ASSERT_EQ(defineScanMode(readControl, 20), 0);
  ASSERT_EQ(defineScanMode(resampling, 20), 0);
  EXPECT_EQ(scanner.ScanModePageOf(0x32), resampling);
  // Data not as long as the CDB states, or too short for the key byte.
  EXPECT_EQ(defineScanMode(Bytes(20, 0x36), 24), ScannerSimulator::kCheckCondition);
  // Eight bytes end at index 7, while the window identifier sits at index 8.
  EXPECT_EQ(setWindow(Bytes(8, 0)), ScannerSimulator::kCheckCondition);
  // A refused command leaves what was kept as it was: nothing is stored under 36h, and window 0
  // still has its last good block.
  EXPECT_TRUE(scanner.ScanModePageOf(0x36).empty());
  EXPECT_EQ(scanner.WindowOf(0), frontAgain);
}

TEST(ScannerSimulator, AUnitAttentionIsScriptedLikeAnyFailure) {
  ScannerSimulator scanner;
  Bytes stored;
  scanner.SetSenseSink([&stored](const uint8_t* sense, uint32_t length) { stored.assign(sense, sense + length); });
  // No count is given, so the failure covers one command and the next read succeeds.
  scanner.Fail({0xD5}, ScannerSimulator::kCheckCondition, ScannerSimulator::UnitAttentionSense());
  int32_t code = 0;
  Read(scanner, {0xD5, 0, 0x32, 0, 0x14, 0}, 20, &code);
  EXPECT_EQ(code, ScannerSimulator::kCheckCondition);
  ASSERT_EQ(stored.size(), 14u);
  EXPECT_EQ(stored[2], 0x06);
  EXPECT_EQ(stored[12], 0x29);
  EXPECT_EQ(stored[13], 0x00);
  Read(scanner, {0xD5, 0, 0x32, 0, 0x14, 0}, 20, &code);
  EXPECT_EQ(code, 0) << "once";
}

// A sheet made when the feeder gives it: from the window the scanner was
// given last, once, and the bytes read are the made ones.
TEST(ScannerSimulator, AMadeSheetIsMadeWhenTakenFromTheLastWindowOfEachIdentifier) {
  ScannerSimulator scanner;
  const auto write = [&](const Bytes& cdb, Bytes data) {
    return ScannerSimulator::ExecWrite(cdb.data(), data.data(), static_cast<uint32_t>(data.size()), scanner.Context());
  };
  Bytes window(52, 0);
  window[8] = 1;
  window[34] = 8;
  ASSERT_EQ(write({0x24, 0, 0, 0, 0, 0, 0, 0, 52, 0}, window), 0);
  window[34] = 1;  // the later block for the same window counts
  ASSERT_EQ(write({0x24, 0, 0, 0, 0, 0, 0, 0, 52, 0}, window), 0);

  int made = 0;
  ScannerSimulator::Sheet sheet;
  // The function runs inside the read that takes the sheet and changes made through a reference,
  // so made has to outlive that read.
  sheet.make = [&made](const std::vector<Bytes>& windows, const Bytes& filterControl) {
    ++made;
    EXPECT_TRUE(filterControl.empty()) << "no filter control page was sent";
    // The windows are indexed by identifier. Only window 1 was sent, yet the list has two places,
    // so the bytes made are 2, then 1 from byte 34 of the later block, then 7.
    return Bytes{static_cast<uint8_t>(windows.size()), windows.at(1)[34], 7};
  };
  scanner.AddSheet(sheet);
  EXPECT_EQ(made, 0) << "nothing is made before the sheet is taken";
  int32_t code = 0;
  Bytes expected = {2, 1, 7};
  expected.resize(8, 0);
  EXPECT_EQ(Read(scanner, ImageRead(8), 8, &code), expected);
  EXPECT_EQ(code, ScannerSimulator::kCheckCondition) << "the page ends after its three bytes";
  EXPECT_EQ(made, 1);
}

TEST(ScannerSimulator, ASheetsBytesAreGivenBackWhenTheNextIsTakenAndWhenTheSimulatorGoes) {
  // Declared outside the inner block because the simulator calls giveBack while it is being
  // destroyed, and the list must still exist then.
  std::vector<Bytes> givenBack;
  {
    ScannerSimulator scanner;
    for (uint8_t first : {uint8_t{10}, uint8_t{20}}) {
      ScannerSimulator::Sheet sheet;
      sheet.data = {first, static_cast<uint8_t>(first + 1)};
      // The bytes are handed over as an rvalue, so the callback may take the buffer itself and use
      // it again without a copy.
      sheet.giveBack = [&givenBack](Bytes&& data) { givenBack.push_back(std::move(data)); };
      scanner.AddSheet(std::move(sheet));
    }
    int32_t code = 0;
    // Four bytes are asked of a two byte sheet. The read stops at the end of the page and does not
    // run on into the next sheet.
    Read(scanner, ImageRead(4), 4, &code);
    EXPECT_EQ(code, ScannerSimulator::kCheckCondition) << "the first page ends";
    EXPECT_TRUE(givenBack.empty()) << "the sheet read last stays until the next is taken";
    Bytes expected = {20, 21, 0, 0};
    EXPECT_EQ(Read(scanner, ImageRead(4), 4), expected) << "the next sheet is read whole";
    EXPECT_EQ(givenBack, (std::vector<Bytes>{{10, 11}}));
  }
  EXPECT_EQ(givenBack, (std::vector<Bytes>{{10, 11}, {20, 21}})) << "the last one when the simulator goes";
}

}  // namespace
