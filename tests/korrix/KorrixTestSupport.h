// The Korrix object of the tests: the simulator as its scanner, a clock the
// test sets and waits that only count, a stage the test may install in
// place of the pipeline's, and the members the tests look at.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/TestStage.h"
#include "common/TestSupport.h"
#include "korrix/VyrVSKorrix.h"
#include "scanner/VyrScanCommandGuard.h"
#include "settings/VyrGammaTable.h"
#include "tools/scansim/ScannerSimulator.h"

namespace vyrtest {

class KorrixUnderTest : public CVyrVSKorrix {
 public:
  uint32_t tick = 0;
  std::vector<uint32_t> waits;
  std::function<int32_t(KorrixUnderTest&)> onReplaceDriverProcess;

  uint32_t CurrentTickCount() const override { return tick; }
  void WaitMilliseconds(uint32_t milliseconds) override { waits.push_back(milliseconds); }
  int32_t ReplaceDriverProcess() override {
    return onReplaceDriverProcess ? onReplaceDriverProcess(*this) : CVyrVSKorrix::ReplaceDriverProcess();
  }
  // The sensor adjustment as a test decides it; unset: the object's own.
  std::function<int32_t()> onAdjustImageSensor;
  int32_t AdjustImageSensor() override {
    return onAdjustImageSensor ? onAdjustImageSensor() : CVyrVSKorrix::AdjustImageSensor();
  }

  TestStage* InstallStage() {
    auto* stage = new TestStage();
    m_DriverProcess.reset(stage);
    return stage;
  }
  CVyrOutputStage* Stage() { return m_DriverProcess.Get(); }
  void DropStage() { m_DriverProcess.reset(nullptr); }
  void SetScanThreadRunning(bool running) { m_bScanThreadRunning.store(running); }
  std::vector<uint8_t> PendingPanelEvents() const { return {m_PanelEvents, m_PanelEvents + kPanelEventBytes}; }
  bool ErrorInPreviousBatch() const { return m_bErrorInPreviousBatch.load(); }
  bool FlatbedInformationRead() const { return m_bFlatbedInformationRead; }
  std::vector<uint8_t> InquiryAnswer() const {
    return m_InquiryData.GetSize() == 0
               ? std::vector<uint8_t>{}
               : std::vector<uint8_t>(m_InquiryData.GetData(), m_InquiryData.GetData() + m_InquiryData.GetSize());
  }
  CVyrCommandLock& CommandLock() { return m_CommandLock; }
  void SetFeedingType(uint32_t type) { m_nFeedingType.store(type); }
  uint32_t FeedingType() const { return m_nFeedingType.load(); }
  // Runs `work` as the SCAN handling runs it: inside the guard it holds.
  template <class Work>
  auto InScanCommand(Work work) {
    CVyrScanCommandGuard guard(m_bInScanCommand);
    return work();
  }
};

// The simulator's callbacks, and its failures' sense data stored in the
// object as a host stores them.
inline void ConnectKorrix(CVyrVSKorrix& object, scansim::ScannerSimulator& scanner,
                          uint32_t maxTransferLength = 65536) {
  vyrapi::DRIVERINFORMATION record;
  std::memset(&record, 0, sizeof(record));
  record.lpfnExecWrite = &scansim::ScannerSimulator::ExecWrite;
  record.lpfnExecRead = &scansim::ScannerSimulator::ExecRead;
  record.lpfnExecNone = &scansim::ScannerSimulator::ExecNone;
  record.lpContext = scanner.Context();
  record.dwMaxTransferLength = maxTransferLength;
  record.cbSize = sizeof(record);
  ASSERT_TRUE(object.SetDriverInformation(&record));
  scanner.SetSenseSink([&object](const uint8_t* sense, uint32_t length) { object.StoreHostSenseData(sense, length); });
}

inline std::vector<std::string> Traffic(const scansim::ScannerSimulator& scanner) {
  std::vector<std::string> lines;
  for (const scansim::Command& command : scanner.Log()) lines.push_back(scansim::Describe(command));
  return lines;
}

// Keeps the process-wide sensor version of one test from the next.
struct SensorVersionGuard {
  uint32_t before = vyr::GetSensorVersion();
  ~SensorVersionGuard() { vyr::ExchangeSensorVersion(before); }
};

struct KorrixFixtureBase : ::testing::Test {
  RegistrySandbox sandbox{{"HKCU\\" + RegistrySandbox::ProgramKeyPath()}};
  SensorVersionGuard version;
  scansim::ScannerSimulator scanner;
  KorrixUnderTest korrix;
  void SetUp() override { ConnectKorrix(korrix, scanner); }
};

inline scansim::Bytes BytesOf(const CVyrCdbData& block) {
  return block.GetSize() == 0 ? scansim::Bytes{} : scansim::Bytes(block.GetData(), block.GetData() + block.GetSize());
}

}  // namespace vyrtest
