// The scanner thread under test: the Korrix object over the simulator on a
// virtual clock, with a recorder of the scanner thread's queue in place of
// the preprocess stage, and the settings of a scan as SCAN leaves them.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/BoundedCall.h"
#include "common/TestSupport.h"
#include "foundation/messages/VyrErrorMsg.h"
#include "foundation/messages/VyrImgMsg.h"
#include "foundation/messages/VyrSemaphoreMsg.h"
#include "korrix/VyrVSKorrix.h"
#include "platform/Platform.h"
#include "settings/VyrGammaTable.h"
#include "tools/scansim/ScannerSimulator.h"

namespace acqtest {

using scansim::Bytes;
using scansim::ScannerSimulator;

// The platform's clock made virtual for the life of the object: the tick
// count is what the test says, and every sleep of the library moves it on.
// The sleeps are bounded: a wait that no answer, button, sheet or time-out
// ends would sleep on for ever, and instead ends the program as hung once
// it has slept an hour of the clock since it was set.
class VirtualClock {
 public:
  static constexpr uint64_t kBoundMs = 3600u * 1000u;

  explicit VirtualClock(uint32_t start = 100000) {
    Set(start);
    vyr::platform::SetTickSourceForTesting(&Tick, &Advance);
  }
  ~VirtualClock() { vyr::platform::SetTickSourceForTesting(nullptr); }
  VirtualClock(const VirtualClock&) = delete;
  VirtualClock& operator=(const VirtualClock&) = delete;

  static uint32_t Tick() { return Now().load(); }
  static void Advance(uint32_t milliseconds) {
    Now().fetch_add(milliseconds);
    if (Slept().fetch_add(milliseconds) + milliseconds > kBoundMs) {
      vyrtest::EndProgramAsHung("a wait of the scanner thread slept an hour of the test clock");
    }
  }
  static void Set(uint32_t tick) {
    Now().store(tick);
    Slept().store(0);
  }

 private:
  static std::atomic<uint32_t>& Now() {
    static std::atomic<uint32_t> now{0};
    return now;
  }
  static std::atomic<uint64_t>& Slept() {
    static std::atomic<uint64_t> slept{0};
    return slept;
  }
};

// What the recorder saw of one message of the scanner thread.
struct Seen {
  uint32_t type = 0;
  uint32_t tag = 0;         // pointer and long messages
  uint32_t value = 0;       // VYR_MSG_TAG_LONG; the answer bits of a scanning result
  bool hasPayload = false;  // pointer messages
  VYRIMAGEINFO record{};    // image messages that carry an image
  uint32_t bytes = 0;       // their data size
  Bytes data;               // their bytes, when the recorder keeps them
  Bytes result;             // the bytes of a result block
  Bytes sense;              // an error message's sense data
  bool endCarriesError = false;
  int32_t feedingType = -1;  // of a pre-image information
  std::string filterKind;    // "preproc", "band", "page" or "none"
};

// A summary of a message; the recorder keeps the image bytes on request.
Seen Describe(CVyrMsg& message, bool keepData);
// The queue's messages now, each deleted after it was described.
std::vector<Seen> DrainQueue(CVyrMsgQueue& queue, bool keepData = false);
// The message types in order.
std::vector<uint32_t> TypesOf(const std::vector<Seen>& seen);
// The sense key and ASC/ASCQ of an error message as "k/AAh/QQh".
std::string SenseText(const Bytes& sense);

class ScanUnderTest : public CVyrVSKorrix {
 public:
  ~ScanUnderTest() override { WaitVSThreads(); }

  // ---- the recorder (the preprocess thread's body) ----
  bool keepData = false;
  // Semaphore messages are kept, as by a host that does not fetch, until
  // the test lets one go.
  bool holdSemaphores = false;

  void PreprocImageThread() override;
  // Waits until batch-done has been recorded; false when it did not come
  // in time (the batch hangs).
  bool WaitForBatchDone(uint32_t timeoutMs = 20000);
  std::vector<Seen> Recorded();
  size_t HeldSemaphores();
  // Deletes the oldest held semaphore message, which gives a page back.
  void LetOneSemaphoreGo();

  // ---- the page-limit wait ----
  // When set, the wait fails (the pass throws).
  bool failPageWait = false;
  bool ControlScanPagesStart(CVyrSemaphore& semaphore) override;
  // Waits until the loop has asked for its n-th page.
  bool WaitForPageWait(int n, uint32_t timeoutMs = 20000);

  // ---- what the tests look at and set ----
  CVyrMsgQueue& ScanQueue() { return m_qScanImage; }
  void SetAbort(bool on) { m_bAbortScan = on; }
  bool IsBatchDone() const { return m_bIsBatchDone.load(); }
  bool IsScanStop() const { return m_bScanStop.load(); }
  void SetScanStop(bool on) { m_bScanStop = on; }
  uint32_t ScanStopTick() const { return m_dwScanStopTick.load(); }
  bool IsScanThreadRunning() const { return m_bScanThreadRunning.load(); }
  void SetBackSideFirst(bool on) { m_bBackSideFirst = on; }
  void SetNewFile(bool on) { m_bNewFile = on; }
  CScanPanel& Panel() { return m_ScanPanel; }
  void SetErrorWord(uint32_t threadId) { m_dwErrorThreadId = threadId; }
  void SetFeedingType(uint32_t type) { m_nFeedingType = type; }
  uint32_t BatchPageCount() const { return m_nBatchPageCount; }
  void SetBatchPageCount(uint32_t count) { m_nBatchPageCount = count; }
  CVyrWindowData& LastSetWindow(uint32_t side) { return m_lastSetWindow[side]; }
  CVyrReadData& AutoSizeBlock() { return m_readAutoSizeResult; }
  CVyrReadData& ColorOrGrayBlock() { return m_readColorBinaryResult; }
  const CVyrScanAheadCounter& ScannerCounter() const { return m_ScanAheadCounter[0]; }
  CVyrRequestSenseData& SavedSense() { return m_SavedRequestSense; }
  void HoldErrorForContinueScan(const CVyrRequestSenseData& sense) {
    auto* message = new CVyrErrorMsg();
    message->SetSenseData(sense);
    m_pErrMsgForContinueScan.reset(message);
    m_bPushImageThenError = true;
  }
  CVyrRequestSenseData HostSense() const { return m_RequestSense[CVyrVSBase::DRIVER]; }
  const tagMICRWAVEFORMRESULT& MicrWaveform() const { return m_MicrWaveform; }
  const tagLAMPOFFIMAGERESULT& LampOffImage() const { return m_LampOffImage; }
  void SetReadNow(bool on) { m_bReadNow = on; }
  // The error held back to the batch's end for a kept page.
  const CVyrErrorMsg* HeldError() const { return m_pErrMsgForContinueScan.Get(); }
  bool IsPushImageThenError() const { return m_bPushImageThenError; }

  // The family's padding of a short page (the Korrix scanner object's own)
  // is left out unless a test asks for it: these tests follow the read
  // loop's blocks as the scanner delivered them.
  bool padShortPages = false;
  bool AddBlankSpace(uint32_t completed) override {
    return padShortPages ? CVyrVSKorrix::AddBlankSpace(completed) : CVyrVSLumoScan::AddBlankSpace(completed);
  }

  // The factory of a prescan's page filter makes none (when set).
  bool noResamplingFilter = false;
  CVyrEditPageFilter* CreateResamplingFilterObject() override {
    return noResamplingFilter ? nullptr : CVyrVSKorrix::CreateResamplingFilterObject();
  }

  // Something of the loop that throws what is not a code (the factory of
  // the preprocess filter, when set).
  bool preprocFilterThrows = false;
  CVyrMsg* CreatePreprocFilterObjectMsg() override {
    if (preprocFilterThrows) throw std::runtime_error("no preprocess filter");
    return CVyrVSKorrix::CreatePreprocFilterObjectMsg();
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<Seen> m_seen;
  std::vector<std::unique_ptr<CVyrMsg>> m_heldSemaphores;
  bool m_batchDone = false;
  int m_pageWaits = 0;
};

// The settings of a scan, written as SCAN and the settings download leave
// them: the host's (DRIVER) and the scanner's (SCANNER) window and pages of
// each scanned side, the SCAN data and the MODE SELECT unit.
struct ScanSettings {
  bool duplex = false;
  uint32_t resolution = 300;
  uint32_t composition = CVyrWindowData::kCompositionRGB;
  uint32_t bits = 8;
  uint32_t width = 9920;  // units of 1/mud inch
  uint32_t length = 14032;
  uint32_t mud = 1200;
  uint32_t compression = 0;
  uint32_t scanSide = 0;  // read control byte 6; 2 is set for a duplex scan
  bool batch = true;
  uint16_t maxDocuments = 0;
  bool autoSize = false;
  bool platen = false;
  bool colorOrGrayInScanner = false;
  bool prescanDriver = false;   // bPrescan of the host's window 0
  bool prescanScanner = false;  // and of the scanner's copy
};
void ApplyScanSettings(CVyrVSKorrix& object, const ScanSettings& settings);
// A window block (52 bytes) and a scan-mode page (20 bytes).
CVyrWindowData MakeWindow(const ScanSettings& settings, uint32_t windowId);
CVyrDefineScanModeData MakePage(uint32_t pageCode);

// The driver record of the tests: the simulator's callbacks, its failures'
// sense data stored as a host stores them.
void Connect(CVyrVSKorrix& object, ScannerSimulator& scanner, uint32_t maxTransferLength);

// The fixture: a registry of its own, the virtual clock, the simulator and
// the object, connected and with its queues.
struct ScanFixture : ::testing::Test {
  vyrtest::RegistrySandbox sandbox{{"HKCU\\" + vyrtest::RegistrySandbox::ProgramKeyPath()}};
  VirtualClock clock;
  ScannerSimulator scanner;
  std::unique_ptr<ScanUnderTest> scan = std::make_unique<ScanUnderTest>();
  uint32_t maxTransferLength = 1048576;

  void SetUp() override {
    Connect(*scan, scanner, maxTransferLength);
    ASSERT_TRUE(scan->Initialize());
  }
  // A DWORD of the program's General key.
  static void SetGeneral(const char* name, uint32_t value);
  // Runs a whole batch on the threads and waits for its end.
  void RunBatch();
  // The commands the scanner was sent, as text ("N 31 01 ...").
  std::vector<std::string> Traffic() const;
  // How many commands start with the given bytes.
  int CountCommands(const Bytes& prefix) const;
};

// Bytes of big-endian 32-bit values.
Bytes BigEndian32(std::initializer_list<uint32_t> values);

}  // namespace acqtest
