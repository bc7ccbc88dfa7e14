// The lifecycle and status exports through the loaded product, as a driver
// calls them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>

#include "ProductEnvironment.h"
#include "common/OpenTraffic.h"
#include "tools/scansim/ScannerSimulator.h"

namespace {

using scansim::Bytes;
using scansim::Direction;

// Drives the loaded product's exports against a simulated scanner and compares answers,
// notifications and the commands the scanner logged. The fixture destroys the product's object
// around each test, so a test that needs the scanner first hands over a driver record made from
// it; before that a command answers -1. Tests that count commands clear the scanner's log after
// the opening traffic, which leaves just the calls under test. The last test also uses line
// positions in the product's log to order events across two threads.
const Bytes kTestUnitReady(6, 0x00);
const Bytes kObjectPositionUnload = {0x31, 0, 0, 0, 0, 0, 0, 0, 0, 0};

struct ExportsFixture : ::testing::Test {
  vyrhost::Host& host = vyrtest::ProductHost();
  scansim::ScannerSimulator scanner;

  void SetUp() override {
    ASSERT_TRUE(host.IsReady()) << host.Error();
    host->DestroyVirtualScan();  // every test starts with a fresh object
    host.ConnectSenseSink(scanner);
    host.ClearNotifications();
  }
  // Runs before the scanner member is destructed, so the product's object is gone before the
  // simulator it was given.
  void TearDown() override { host->DestroyVirtualScan(); }

  // The host's record in exactly `allocated` bytes, so a read past them is an ASan error.
  std::unique_ptr<uint8_t[]> HostRecord(uint64_t cbSize, size_t allocated, uint32_t maxTransfer = 65536) {
    // cbSize is what the record claims and allocated is what really exists; the two are set apart
    // on purpose. The copy stops at the smaller of the block and the structure, and make_unique
    // leaves the rest of a larger block zero.
    DRIVERINFORMATION full = vyrhost::Host::MakeDriverInformation(scanner, maxTransfer);
    full.cbSize = cbSize;
    auto bytes = std::make_unique<uint8_t[]>(allocated);
    std::memcpy(bytes.get(), &full, std::min(allocated, sizeof(full)));
    return bytes;
  }
};

TEST_F(ExportsFixture, SetDriverInformationReadiesAndOpensTheScanner) {
  struct Case {
    uint64_t cbSize;
    size_t allocated;
  };
  // The last case claims 1000 bytes in a block of 104, so a product that trusted cbSize would read
  // 896 bytes too far.
  for (const Case c : {Case{36, 48}, Case{80, 88}, Case{104, 104}, Case{1000, 104}}) {
    SCOPED_TRACE("cbSize " + std::to_string(c.cbSize));
    scanner.ClearLog();
    // The block is freed at the end of each pass while the product's object lives on into the
    // next, so the product must not depend on the host's memory after the call.
    auto record = HostRecord(c.cbSize, c.allocated);
    EXPECT_EQ(host->SetDriverInformation(reinterpret_cast<const DRIVERINFORMATION*>(record.get())), 1);
    std::vector<std::string> traffic;
    for (const scansim::Command& command : scanner.Log()) traffic.push_back(scansim::Describe(command));
    EXPECT_EQ(traffic, vyrtest::ReadyAndOpenTraffic());
    // Asserted before the indexing below, so a short log ends the test instead of being read past
    // its end.
    ASSERT_EQ(scanner.CommandCount(), 11u);
    EXPECT_EQ(scanner.Log()[1].cdb, kTestUnitReady);
    EXPECT_EQ(scanner.Log()[2].cdb, kObjectPositionUnload);
  }
}

TEST_F(ExportsFixture, ARecordWithoutTransferLengthIsRefusedAndTheOldOneKept) {
  const DRIVERINFORMATION good = vyrhost::Host::MakeDriverInformation(scanner);
  ASSERT_EQ(host->SetDriverInformation(&good), 1);
  // A second simulator makes the two outcomes distinguishable: had the refused record been taken,
  // its opening traffic would appear here and the later command would miss the first scanner.
  scansim::ScannerSimulator other;
  DRIVERINFORMATION refused = vyrhost::Host::MakeDriverInformation(other);
  refused.dwMaxTransferLength = 0;
  EXPECT_EQ(host->SetDriverInformation(&refused), 0);
  EXPECT_EQ(host->SetDriverInformation(nullptr), 0);
  EXPECT_EQ(other.CommandCount(), 0u);
  scanner.ClearLog();
  EXPECT_EQ(host->ExecNone(kTestUnitReady.data(), 6), 0);
  EXPECT_EQ(scanner.CommandCount(), 1u) << "the first record's scanner still gets the commands";
}

TEST_F(ExportsFixture, ACommandBeforeAnyRecordAnswersMinus1AndNotifies) {
  host.RecordNotifications();
  EXPECT_EQ(host->ExecNone(kTestUnitReady.data(), 6), -1);
  EXPECT_EQ(host.Notifications(), (std::vector<int32_t>{-1}));
}

TEST_F(ExportsFixture, NullPointersAreAnsweredBeforeTheCommand) {
  const DRIVERINFORMATION record = vyrhost::Host::MakeDriverInformation(scanner);
  ASSERT_EQ(host->SetDriverInformation(&record), 1);
  host.RecordNotifications();
  // Drops the opening traffic, so the zero count at the end covers just the refused calls.
  scanner.ClearLog();
  const uint8_t inquiry[6] = {0x12, 0, 0, 0, 0x24, 0};
  uint8_t data[8] = {};
  EXPECT_EQ(host->ExecRead(inquiry, nullptr, 36), -4998);
  EXPECT_EQ(host.Notifications(), (std::vector<int32_t>{-4998})) << "one notification";
  EXPECT_EQ(host->ExecWrite(nullptr, data, sizeof(data)), -4998);
  // Empties what the calls above left, so the empty list below speaks for ExecNone alone: its null
  // command answers -4996 without a notification, unlike the -4998 of ExecRead.
  host.ClearNotifications();
  EXPECT_EQ(host->ExecNone(nullptr, 6), -4996);
  EXPECT_TRUE(host.Notifications().empty());
  EXPECT_EQ(scanner.CommandCount(), 0u);
}

TEST_F(ExportsFixture, GetSenseDataCopiesAtMostFourteenBytes) {
  struct Case {
    uint32_t length;
    int32_t answer;
  };
  for (const Case c : {Case{1, 0}, Case{14, 0}, Case{18, 1}}) {
    SCOPED_TRACE(c.length);
    // Two spare bytes of 0xEE reveal a write past the given length. For length 18, 14 bytes are
    // copied (0xF0, then 13 zeros), bytes 14 to 19 stay 0xEE and the answer is 1; lengths up to 14
    // answer 0.
    Bytes buffer(c.length + 2, 0xEE);
    EXPECT_EQ(host->GetSenseData(buffer.data(), c.length), c.answer);
    Bytes expected(c.length + 2, 0xEE);
    const uint32_t copied = std::min(c.length, 14u);
    std::fill(expected.begin(), expected.begin() + copied, 0x00);
    expected[0] = 0xF0;
    EXPECT_EQ(buffer, expected);
  }
  EXPECT_EQ(host->GetSenseData(nullptr, 14), 0);
}

TEST_F(ExportsFixture, SetSenseDataTakesTheHostsBytes) {
  const uint8_t sense[3] = {0x70, 0x00, 0x03};
  // Three bytes are enough: a length below 14 is accepted, while zero length or a null pointer
  // answers 0.
  EXPECT_EQ(host->SetSenseData(sense, sizeof(sense)), 1);
  EXPECT_EQ(host->SetSenseData(sense, 0), 0);
  EXPECT_EQ(host->SetSenseData(nullptr, 14), 0);
}

TEST_F(ExportsFixture, ReserveAndReleaseAnswerOneWithoutTheScanner) {
  const DRIVERINFORMATION record = vyrhost::Host::MakeDriverInformation(scanner);
  ASSERT_EQ(host->SetDriverInformation(&record), 1);
  scanner.ClearLog();
  EXPECT_EQ(host->ReserveScanner(), 1);
  EXPECT_EQ(host->ReleaseScanner(), 1);
  EXPECT_EQ(scanner.CommandCount(), 0u);
}

// Every settings and result export reaches the family object's operation.
TEST_F(ExportsFixture, TheSettingsExportsReachTheFamilyObject) {
  SCANFILTERSETTINGS filter{};
  filter.cbSize = sizeof(filter);
  SCANFEEDSETTINGS feed{};
  feed.cbSize = sizeof(feed);
  SCANNINGRESULT result{16, 0, 0};
  PARAMETERSDECIDEDINSCAN parameters{16, 0, 0};
  DETECTEDINFORMATION page{};
  page.cbSize = sizeof(page);
  IVSImageData* image = nullptr;
  EXPECT_EQ(host->GetScanFilterSettings(&filter, 1, 0), -4996) << "no window yet";
  EXPECT_EQ(host->GetParametersDecidedInScan(&parameters, 0, 1), -4996);
  // Two answer conventions meet in this test. Here 1 means accepted and 0 refused, while the
  // settings and result calls answer 0 for success and a negative code for failure.
  EXPECT_EQ(host->SetWindowCount(1, 1), 1);
  EXPECT_EQ(host->SetSideAndWindowIDOfFollowingSettings(0, 1), 1);
  // With the count set to (1, 1), window 1 was accepted above and window 2 is refused.
  EXPECT_EQ(host->SetSideAndWindowIDOfFollowingSettings(0, 2), 0);
  EXPECT_EQ(host->SetScanFilterSettings(&filter, 0, 0), 0);
  EXPECT_EQ(host->GetScanFilterSettings(&filter, 1, 0), 0);
  EXPECT_EQ(host->GetScanFilterSettings(nullptr, 1, 0), -4501);
  EXPECT_EQ(host->ReleaseScanFilterSettings(&filter), 0);
  EXPECT_EQ(host->SetScanFeedSettings(&feed), 0);
  EXPECT_EQ(host->GetScanFeedSettings(&feed), 0);
  EXPECT_EQ(host->GetScanFeedSettings(nullptr), -4501);
  EXPECT_EQ(host->ReleaseScanFeedSettings(&feed), 0);
  EXPECT_EQ(host->GetParametersDecidedInScan(&parameters, 0, 1), 0);
  // No output stage before a scan.
  EXPECT_EQ(host->GetPageInformationA(&page), -4996);
  EXPECT_EQ(host->ReleasePageInformationA(&page), -4996);
  EXPECT_EQ(host->GetScanningResult(&result), -4996);
  EXPECT_EQ(host->ReleaseScanningResult(&result), -4996);
  EXPECT_EQ(host->GetImageData(&image), -4996);
  // The pointer is checked before the state: null gives -4501 even though a valid pointer gives
  // -4996 at this point.
  EXPECT_EQ(host->GetScanningResult(nullptr), -4501);
  EXPECT_EQ(host->AllWindowFinished(), 1);
  EXPECT_EQ(host->NotifyMessage(1, 0), 1);
  EXPECT_EQ(host->SetFedSheetCount(3), 1);
  EXPECT_EQ(host->GetFedSheetCount(), 3u);
  EXPECT_EQ(host->SupportFedSheetCount(), 1);
}

// DestroyVirtualScan takes the object out of the process at once; a command
// still running on it on another thread keeps it until it returns, and only
// then is it waited for and deleted.
TEST_F(ExportsFixture, AnExportStillRunningKeepsTheObjectUntilItReturns) {
  const DRIVERINFORMATION record = vyrhost::Host::MakeDriverInformation(scanner);
  ASSERT_EQ(host->SetDriverInformation(&record), 1);
  const Bytes stopBatch = {0xD8, 0, 0, 0, 0, 0};
  std::shared_ptr<scansim::Latch> latch = scanner.Hold({0xD8});
  // A value the product is not expected to answer, so the 0 checked later must come from the held
  // call.
  int32_t heldResult = -100;
  std::thread running([&] { heldResult = host->ExecNone(stopBatch.data(), 6); });
  // The command must be inside the scanner before the destroy starts; otherwise the destroy could
  // win the race and nothing would be running on the object.
  ASSERT_TRUE(latch->WaitEntered());

  EXPECT_EQ(host->DestroyVirtualScan(), 1);
  EXPECT_EQ(host->ExecNone(kTestUnitReady.data(), 6), -1) << "a later call gets a fresh object without a record";
  // Taken while the command is still held: a log line at this index or later was written after the
  // count, a lower index before it.
  const size_t linesAtRelease = vyrtest::ReadLines(vyrtest::InProcessLogPath()).size();
  latch->Release();
  // The join makes heldResult safe to read and has the command's last log lines written before the
  // log is read again.
  running.join();
  EXPECT_EQ(heldResult, 0);

  // After the destroy: the held command's end, then the wait and the delete.
  const std::vector<std::string> log = vyrtest::ReadLines(vyrtest::InProcessLogPath());
  // Answers log.size() when the text is not found, which is why the assertions below compare with
  // that size before the positions are used.
  auto indexOf = [&](const std::string& text, size_t from) {
    for (size_t i = from; i < log.size(); ++i) {
      if (log[i].find(text) != std::string::npos) return i;
    }
    return log.size();
  };
  size_t destroyed = log.size();
  // The last match wins, because the log also holds the destroys of SetUp and of earlier tests in
  // this process.
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i].find("] L1 DestroyVirtualScan") != std::string::npos) destroyed = i;
  }
  ASSERT_LT(destroyed, linesAtRelease);
  const size_t stopped = indexOf("Exec(out): StopBatch", destroyed);
  const size_t waited = indexOf("CVyrVS::WaitVSThreads start", destroyed);
  ASSERT_LT(stopped, log.size());
  ASSERT_LT(waited, log.size());
  EXPECT_GT(waited, stopped) << "the object was waited for only after the command returned";
  EXPECT_GE(waited, linesAtRelease) << "nothing was deleted while the command ran";
}

}  // namespace
