// The host's command transport: the driver record, the pass-through of a
// command, the sense data and the error notification.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "ScannerTestSupport.h"
#include "common/LogCapture.h"
#include "scanner/VyrVSBase.h"

namespace {

using scansim::Bytes;

// The host's record in exactly `allocated` bytes of its own, so a read past
// them is an ASan error.
std::unique_ptr<uint8_t[]> HostRecord(const vyrapi::DRIVERINFORMATION& full, size_t allocated) {
  // make_unique zeroes the buffer, and the smaller of the two sizes keeps the copy inside both the
  // buffer and the record.
  auto bytes = std::make_unique<uint8_t[]>(allocated);
  std::memcpy(bytes.get(), &full, std::min(allocated, sizeof(full)));
  return bytes;
}

const vyrapi::DRIVERINFORMATION* AsRecord(const std::unique_ptr<uint8_t[]>& bytes) {
  // The record behind this pointer may be shorter than its type, so a test hands it on and does
  // not read or copy the whole struct through it.
  return reinterpret_cast<const vyrapi::DRIVERINFORMATION*>(bytes.get());
}

// These three stand in as non-null callbacks: whether their pointers turn up in the stored record
// shows how far the copy went.
int32_t GetValueInfo(int32_t, int32_t*, int32_t*, int32_t*, void*) { return 0; }
int32_t ConvertValue(int32_t, int32_t, int32_t*, int32_t, void*) { return 0; }
int32_t GetString(const char*, char*, uint32_t, void*) { return 0; }

// The object starts without a record and without a notification. A test joins it to the simulator
// with Connect or SetDriverInformation, and hears its errors after Attach.
struct TransportFixture : ::testing::Test {
  CVyrVSBase object;
  scansim::ScannerSimulator scanner;
  vyrtest::NotificationRecorder notifications;
};

// cbSize counts from 36 to 104, and a reader's "cbSize >= 80" asks for the
// bytes copied, so the stored cbSize is that count.
TEST_F(TransportFixture, TheRecordIsCopiedAsFarAsItsClampedSize) {
  struct Case {
    uint64_t cbSize;
    size_t allocated;  // the host's record ends here (it always reaches its cbSize field)
    uint64_t copied;
    bool getString, getValueInfo, convertValue;
  };
  // A cbSize of 0 is raised to 36 and 1000 is cut to 104. In between, a callback arrives when the
  // copy reaches its end: GetString needs 56 bytes, GetValueInfo 80 and ConvertValue 88. With
  // cbSize 80 the host's 88 bytes do hold ConvertValue, yet the stored pointer stays null.
  const Case cases[] = {
      {0, 48, 36, false, false, false}, {36, 48, 36, false, false, false}, {56, 56, 56, true, false, false},
      {80, 88, 80, true, true, false},  {88, 88, 88, true, true, true},    {1000, 104, 104, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("cbSize " + std::to_string(c.cbSize));
    vyrapi::DRIVERINFORMATION full = vyrtest::DriverRecordFor(scanner);
    full.cbSize = c.cbSize;
    full.lpfnGetString = &GetString;
    full.lpfnGetValueInfo = &GetValueInfo;
    full.lpfnConvertValue = &ConvertValue;
    auto host = HostRecord(full, c.allocated);
    ASSERT_TRUE(object.SetDriverInformation(AsRecord(host)));
    const vyrapi::DRIVERINFORMATION stored = object.GetDriverInformation();
    EXPECT_EQ(stored.cbSize, c.copied);
    EXPECT_EQ(stored.lpfnGetString != nullptr, c.getString);
    EXPECT_EQ(stored.lpfnGetValueInfo != nullptr, c.getValueInfo);
    EXPECT_EQ(stored.lpfnConvertValue != nullptr, c.convertValue);
    EXPECT_EQ(stored.lpContext, scanner.Context());
    // The context and the transfer length lie within the first 36 bytes, so they arrive even when
    // the host gives a cbSize of 0.
    EXPECT_EQ(object.GetMaxTransferLength(), 65536u);
  }
}

TEST_F(TransportFixture, ARecordWithoutARequiredFieldIsRefusedAndTheOldOneKept) {
  vyrtest::Connect(object, scanner);
  scansim::ScannerSimulator other;
  const vyrapi::DRIVERINFORMATION good = vyrtest::DriverRecordFor(other);
  // An entry spoils one required field of a fresh copy of a good record, so a refusal can be put
  // down to that field.
  void (*const clear[])(vyrapi::DRIVERINFORMATION&) = {
      [](vyrapi::DRIVERINFORMATION& r) { r.lpfnExecWrite = nullptr; },
      [](vyrapi::DRIVERINFORMATION& r) { r.lpfnExecRead = nullptr; },
      [](vyrapi::DRIVERINFORMATION& r) { r.lpfnExecNone = nullptr; },
      [](vyrapi::DRIVERINFORMATION& r) { r.lpContext = nullptr; },
      [](vyrapi::DRIVERINFORMATION& r) { r.dwMaxTransferLength = 0; },
  };
  for (auto* clearOne : clear) {
    vyrapi::DRIVERINFORMATION record = good;
    clearOne(record);
    EXPECT_FALSE(object.SetDriverInformation(&record));
  }
  EXPECT_FALSE(object.SetDriverInformation(nullptr));
  // Six zero bytes are the SCSI TEST UNIT READY command, which carries no data.
  const uint8_t testUnitReady[6] = {};
  EXPECT_EQ(object.DriverExecNone(testUnitReady, 6), 0);
  EXPECT_EQ(scanner.CommandCount(), 1u) << "the first record's scanner still gets the commands";
  // The spoiled records were all built for `other`, so a command arriving there would mean that
  // one of them had replaced the first record.
  EXPECT_EQ(other.CommandCount(), 0u);
}

TEST_F(TransportFixture, WithoutARecordEveryPassThroughAnswersMinus1AndNotifies) {
  notifications.Attach(object);
  vyrtest::LogCapture log;
  uint8_t cdb[10] = {0x28};
  uint8_t data[8] = {};
  EXPECT_EQ(object.DriverExecNone(cdb, 10), -1);
  EXPECT_EQ(object.DriverExecWrite(cdb, data, 8), -1);
  EXPECT_EQ(object.DriverExecRead(cdb, data, 8), -1);
  // A failing call both returns its code and passes it to the notification, once per call.
  EXPECT_EQ(notifications.codes, (std::vector<int32_t>{-1, -1, -1}));
  EXPECT_TRUE(log.Texts().empty()) << "nothing is logged";
}

TEST_F(TransportFixture, ANullCdbOrDataAnswersMinus4998AndNotifies) {
  vyrtest::Connect(object, scanner);
  notifications.Attach(object);
  uint8_t cdb[10] = {0x28};
  uint8_t data[8] = {};
  // The null moves between the CDB and the data. The command count of zero below shows that the
  // check comes before the host's callback is run.
  EXPECT_EQ(object.DriverExecNone(nullptr, 6), -4998);
  EXPECT_EQ(object.DriverExecWrite(cdb, nullptr, 8), -4998);
  EXPECT_EQ(object.DriverExecRead(nullptr, data, 8), -4998);
  EXPECT_EQ(notifications.codes, (std::vector<int32_t>{-4998, -4998, -4998}));
  EXPECT_EQ(scanner.CommandCount(), 0u);
}

TEST_F(TransportFixture, APassThroughIsDumpedAndAFailureLogsItsCodeAndTheScannerSense) {
  vyrtest::Connect(object, scanner);
  const uint8_t testUnitReady[6] = {};
  vyrtest::LogCapture log;
  EXPECT_EQ(object.DriverExecNone(testUnitReady, 6), 0);
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Exec(in): TestUnitReady   00 00 00 00 00 00 ",
                                                   "Exec(out): TestUnitReady   00 00 00 00 00 00 "}));

  // The simulator now answers opcode 0x00 with -7 and these 14 sense bytes. In the fixed SCSI
  // format they say sense key 3 (byte 2) and additional sense code 0x3A (byte 12).
  scanner.Fail({0x00}, -7, {0x70, 0x00, 0x03, 0, 0, 0, 0, 0x06, 0, 0, 0, 0, 0x3A, 0x00});
  log.Clear();
  EXPECT_EQ(object.DriverExecNone(testUnitReady, 6), -7);
  EXPECT_TRUE(log.Contains("Exec(out): return value = -7"));
  EXPECT_TRUE(log.Contains("Exec(out): SenseData   70 00 03 00 00 00 00 06 00 00 00 00 3A 00 "));
}

TEST_F(TransportFixture, GetSenseDataCopiesAtMostTheFourteenBytesThereAre) {
  struct Case {
    uint32_t length;
    bool fewer;
  };
  for (const Case c : {Case{0, false}, Case{1, false}, Case{14, false}, Case{15, true}, Case{18, true}}) {
    SCOPED_TRACE(c.length);
    // The four extra bytes keep their 0xEE unless the copy runs past the length it was given.
    Bytes buffer(c.length + 4, 0xEE);
    // True means that the caller asked for more than there is: a length of 15 copies 14 bytes and
    // answers true, while 14 copies the same bytes and answers false.
    EXPECT_EQ(object.CopySenseData(buffer.data(), c.length, CVyrVSBase::DRIVER), c.fewer);
    const uint32_t copied = std::min(c.length, 14u);
    if (copied > 0) {
      // The driver's sense block of a new object is 0xF0 followed by thirteen zeros.
      EXPECT_EQ(buffer[0], 0xF0);
    }
    for (uint32_t i = 1; i < copied; ++i) EXPECT_EQ(buffer[i], 0x00);
    for (size_t i = copied; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xEE) << "byte " << i << " untouched";
  }
  uint8_t buffer[14];
  // A null buffer and the selector 2 answer false as well, just like a complete copy, so false
  // alone does not tell a caller that the buffer was filled.
  EXPECT_FALSE(object.CopySenseData(nullptr, 14, CVyrVSBase::DRIVER));
  EXPECT_FALSE(object.CopySenseData(buffer, 14, 2));
}

TEST_F(TransportFixture, TheScannerSenseIsReplacedByTheHostsBytes) {
  const uint8_t sense[18] = {0x70, 0, 0x05, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x2C, 0, 1, 2, 3, 4};
  EXPECT_TRUE(object.SetSenseData(sense, sizeof(sense)));
  uint8_t copy[18] = {};
  // The scanner block takes on the length of the bytes it is given, so 18 can be had here where
  // the driver block has 14.
  EXPECT_FALSE(object.CopySenseData(copy, sizeof(copy), CVyrVSBase::SCANNER));
  EXPECT_EQ(0, std::memcmp(copy, sense, sizeof(sense)));
  EXPECT_FALSE(object.SetSenseData(nullptr, 14));
  EXPECT_FALSE(object.SetSenseData(sense, 0));
  EXPECT_EQ(object.GetScannerSense().GetSize(), 18u) << "a refused call keeps the block";
}

// The host's sense data reaches the scanner object in the fixed format at
// least: padded with zeros to 14 bytes, cut at 252.
TEST(HostSenseData, IsPaddedToTheFixedFormatAndCutAtTheLargestSenseLength) {
  // StoreHostSenseData hands its result to the virtual SetSenseData. The override notes those
  // bytes and then lets the base class store them.
  struct Recorder : CVyrVSBase {
    Bytes stored;
    bool SetSenseData(const uint8_t* data, uint32_t length) override {
      stored.assign(data, data + length);
      return CVyrVSBase::SetSenseData(data, length);
    }
  } object;
  struct Case {
    uint32_t given, stored;
  };
  // Three bytes 1, 2, 3 arrive as 1, 2, 3 and eleven zeros, while 300 bytes lose their last 48.
  for (const Case c : {Case{1, 14}, Case{3, 14}, Case{14, 14}, Case{18, 18}, Case{252, 252}, Case{300, 252}}) {
    SCOPED_TRACE(c.given);
    // The buffer is exactly as long as the length given, so padding by reading on past its end
    // would be an ASan error.
    auto given = std::make_unique<uint8_t[]>(c.given);
    for (uint32_t i = 0; i < c.given; ++i) given[i] = static_cast<uint8_t>(i + 1);
    EXPECT_TRUE(object.StoreHostSenseData(given.get(), c.given));
    ASSERT_EQ(object.stored.size(), c.stored);
    // The largest index compared is 251, so the expected value i + 1 stays within a byte and needs
    // no cast.
    for (uint32_t i = 0; i < c.stored; ++i) EXPECT_EQ(object.stored[i], i < c.given ? i + 1 : 0) << "byte " << i;
  }
  object.stored.clear();
  const uint8_t one = 1;
  // An empty block is refused and not padded to fourteen zeros.
  EXPECT_FALSE(object.StoreHostSenseData(&one, 0));
  EXPECT_FALSE(object.StoreHostSenseData(nullptr, 14));
}

TEST_F(TransportFixture, ALaterNotificationPairReplacesTheEarlierOne) {
  vyrtest::NotificationRecorder later;
  notifications.Attach(object);
  later.Attach(object);
  object.NotifyError(-4996);
  EXPECT_TRUE(notifications.codes.empty());
  EXPECT_EQ(later.codes, (std::vector<int32_t>{-4996}));
  // A null pair detaches the recorder, so the next error reaches nobody and the count stays at
  // one.
  object.SetNotifyErrorInfo(nullptr, nullptr);
  object.NotifyError(-1);
  EXPECT_EQ(later.codes.size(), 1u);
}

// A host thread replaces the record while others send commands: every
// command sees one whole record, never the callback of one with the
// context of the other.
TEST_F(TransportFixture, ACommandSeesOneWholeRecordWhileTheHostReplacesIt) {
  // The callbacks below must be plain function pointers, so their lambdas cannot capture and reach
  // the simulators and the counter through statics. The counter is atomic because it is shared.
  static std::atomic<int> torn{0};
  static scansim::ScannerSimulator* first = nullptr;
  static scansim::ScannerSimulator* second = nullptr;
  scansim::ScannerSimulator other;
  first = &scanner;
  second = &other;
  auto record = [](scansim::ScannerSimulator& simulator, vyrapi::VYRVS_EXEC_NONE_PROC none) {
    vyrapi::DRIVERINFORMATION r = vyrtest::DriverRecordFor(simulator);
    r.lpfnExecNone = none;
    return r;
  };
  // Record a pairs this callback with the first simulator's context. Any other context means that
  // the command mixed the fields of two records.
  const vyrapi::DRIVERINFORMATION a = record(scanner, [](const uint8_t* cdb, uint32_t length, void* context) {
    if (context != first->Context()) ++torn;
    return scansim::ScannerSimulator::ExecNone(cdb, length, context);
  });
  const vyrapi::DRIVERINFORMATION b = record(other, [](const uint8_t* cdb, uint32_t length, void* context) {
    if (context != second->Context()) ++torn;
    return scansim::ScannerSimulator::ExecNone(cdb, length, context);
  });
  // A record must be in place before the sending starts: a command without one answers -1 and
  // reaches neither simulator, which would upset the final count.
  ASSERT_TRUE(object.SetDriverInformation(&a));
  std::atomic<bool> done{false};
  std::thread host([&] {
    for (int i = 0; i < 2000; ++i) object.SetDriverInformation(i % 2 ? &a : &b);
    done = true;
  });
  const uint8_t testUnitReady[6] = {};
  int sent = 0;
  // The host thread may finish its 2000 replacements before this loop gets going, so at least 100
  // commands are sent in any case.
  while (!done || sent < 100) {
    object.DriverExecNone(testUnitReady, 6);
    ++sent;
  }
  host.join();
  EXPECT_EQ(torn, 0);
  // Whichever record a command saw, it reached exactly one simulator, so the two counts add up to
  // the number sent.
  EXPECT_EQ(scanner.CommandCount() + other.CommandCount(), static_cast<size_t>(sent));
}

TEST_F(TransportFixture, SimulationFlagStartsAtZero) {
  EXPECT_EQ(object.IsSimulationMode(), 0);
  object.SetSimulationMode(1);
  EXPECT_EQ(object.IsSimulationMode(), 1);
}

}  // namespace
