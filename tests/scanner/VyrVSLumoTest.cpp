// What the scanner family does not emulate yet: the scan-size check, rescan,
// discard and the next-page request answer -4996 for now, send nothing and
// log their handler's name; so does the manual feed between sheets.
#include <gtest/gtest.h>

#include "ScannerTestSupport.h"
#include "common/CommandRows.h"
#include "common/LogCapture.h"
#include "common/TestSupport.h"
#include "scanner/VyrVSLumo.h"

namespace {

using vyrtest::CommandRow;
using vyrtest::Via;

TEST(VyrVSLumo, TheHandlersNotBuiltYetAnswerMinus4996AndSendNothing) {
  vyrtest::RegistrySandbox sandbox({"HKCU\\" + vyrtest::RegistrySandbox::ProgramKeyPath()});
  CVyrVSLumo family;
  scansim::ScannerSimulator scanner;
  vyrtest::Connect(family, scanner);
  std::vector<std::string> pending;
  for (const CommandRow& row : vyrtest::AllCommandRows()) {
    if (!row.pendingInFamily) continue;
    const std::string handler = row.handlers.back();
    SCOPED_TRACE(handler + ": " + scansim::HexOf(row.cdb));
    vyrtest::LogCapture log;
    scansim::Bytes data = row.data;
    const int32_t code = row.via == Via::None
                             ? family.ExecNone(row.cdb.data(), static_cast<uint32_t>(row.cdb.size()))
                             : family.ExecWrite(row.cdb.data(), data.data(), static_cast<uint32_t>(data.size()));
    EXPECT_EQ(code, -4996);
    EXPECT_TRUE(log.Contains("CVyrVSLumo::" + handler + ":not support command"));
    if (std::find(pending.begin(), pending.end(), handler) == pending.end()) pending.push_back(handler);
  }
  EXPECT_EQ(scanner.CommandCount(), 0u);
  // The list of what is not built yet.
  std::sort(pending.begin(), pending.end());
  EXPECT_EQ(pending, (std::vector<std::string>{"OnCheckScanSize", "OnDiscard", "OnObjectPositionNextPage",
                                               "OnObjectPositionNextPage2", "OnRescan"}));
  // And of the manual feed, everything after its first try.
  vyrtest::LogCapture log;
  EXPECT_EQ(family.HandleManualFeed(true), -4996);
  EXPECT_TRUE(log.Contains("CVyrVSLumo::HandleManualFeed(between sheets):not support command"));
  EXPECT_EQ(scanner.CommandCount(), 0u);
}

// Reads the family's shared members in their initial state.
struct InitialLumo : CVyrVSLumo {
  void Expect() const {
    EXPECT_TRUE(m_DriverProcess.IsNull());
    EXPECT_FALSE(m_bIsBatchDone.load() || m_bAbortScan.load() || m_bScanThreadRunning.load() || m_bScanStop.load());
    EXPECT_TRUE(m_pErrMsgForContinueScan.IsNull());
    EXPECT_EQ(m_SavedRequestSense.GetSize(), 14u);
    EXPECT_EQ(m_SavedRequestSense.GetData()[0], 0xF0);
    EXPECT_EQ(m_SavedRequestSense.GetAuxiliaryValue(), 0u);
    EXPECT_EQ(m_nBatchPageCount, 1u);
    EXPECT_EQ(m_nStartSide, 0u);
    EXPECT_EQ(m_nFeedingType.load(), 0u);
    EXPECT_EQ(m_dwErrorThreadId.load(), 0u);
    EXPECT_EQ(m_ImprinterResult.cbSize, 32u);
    EXPECT_EQ(m_LampOffImage.cbSize, 128u);
    EXPECT_EQ(m_MicrWaveform.cbSize, 328u);
    EXPECT_EQ(m_MicrWaveform.WaveformInfo.cbSize, 304u);
    EXPECT_EQ(m_lastGammaGray[CVyrSetting::BACK].GetSize(), 256u) << "identity tables";
    EXPECT_EQ(m_lastSetWindow[CVyrSetting::FRONT].GetSize(), 0u);
    EXPECT_EQ(m_dwNoPageTimeout, 2000u);
    EXPECT_EQ(m_dwScanStopTimeout, 5000u);
    EXPECT_EQ(m_dwScanStopTick.load(), 0u);
    EXPECT_EQ(m_bMultiStream, 1) << "front and back arrive in one stream";
  }
};

TEST(VyrVSLumo, TheSharedStateOfAScanStartsEmpty) {
  vyrtest::RegistrySandbox sandbox({"HKCU\\" + vyrtest::RegistrySandbox::ProgramKeyPath()});
  InitialLumo family;
  family.Expect();
}

TEST(VyrVSLumo, IsAlsoTheSettingsModelOfItsScan) {
  vyrtest::RegistrySandbox sandbox({"HKCU\\" + vyrtest::RegistrySandbox::ProgramKeyPath()});
  CVyrVSLumo family;
  CVyrSetting& model = family;
  EXPECT_EQ(static_cast<void*>(&model), static_cast<void*>(static_cast<CVyrSetting*>(&family)));
  EXPECT_TRUE(model.SetWindowCountAndCreateSettingClasses(CVyrSetting::FRONT, 2, 0));
  EXPECT_EQ(model.GetWindowCount(CVyrSetting::DRIVER, CVyrSetting::FRONT), 2u);
}

}  // namespace
