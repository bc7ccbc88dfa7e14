// The family layer: every command it emulates is built, and its members
// start empty.
#include <gtest/gtest.h>

#include "ScannerTestSupport.h"
#include "common/CommandRows.h"
#include "common/LogCapture.h"
#include "common/TestSupport.h"
#include "scanner/VyrVSLumo.h"

namespace {

using vyrtest::CommandRow;
using vyrtest::Via;

TEST(VyrVSLumo, EveryCommandOfTheFamilyIsBuiltAndTheLayerLeavesTheFeedBetweenSheetsToItsThread) {
  vyrtest::RegistrySandbox sandbox({"HKCU\\" + vyrtest::RegistrySandbox::ProgramKeyPath()});
  std::vector<std::string> pending;
  for (const CommandRow& row : vyrtest::AllCommandRows()) {
    // A row marked as pending in the family contributes the name of its last handler, so a single
    // unbuilt command is enough to fail the test.
    if (row.pendingInFamily) pending.push_back(row.handlers.back());
  }
  EXPECT_TRUE(pending.empty());
  // The family layer has no scanner thread: the feed between sheets is the
  // scanner thread's, and this layer refuses it without a command.
  CVyrVSLumo family;
  // The object is connected before the call, so the refusal below cannot be put down to a missing
  // scanner, and the command count of zero really says that nothing was sent.
  scansim::ScannerSimulator scanner;
  vyrtest::Connect(family, scanner);
  vyrtest::LogCapture log;
  EXPECT_EQ(family.HandleManualFeed(true), -4996);
  EXPECT_TRUE(log.Contains("CVyrVSLumo::HandleManualFeed(between sheets):not support command"));
  EXPECT_EQ(scanner.CommandCount(), 0u);
}

// Reads the family's shared members in their initial state.
struct InitialLumo : CVyrVSLumo {
  void Expect() const {
    EXPECT_TRUE(m_DriverProcess.IsNull());
    // The four flags are joined, so one that starts as true fails the check, though the message
    // does not tell which.
    EXPECT_FALSE(m_bIsBatchDone.load() || m_bAbortScan.load() || m_bScanThreadRunning.load() || m_bScanStop.load());
    EXPECT_TRUE(m_pErrMsgForContinueScan.IsNull());
    EXPECT_EQ(m_SavedRequestSense.GetSize(), 14u);
    // 0xF0 is the fixed-format response code 0x70 with the valid bit 0x80 set. The saved sense
    // thus starts as a well-formed block of 14 bytes, not as zeros.
    EXPECT_EQ(m_SavedRequestSense.GetData()[0], 0xF0);
    EXPECT_EQ(m_SavedRequestSense.GetAuxiliaryValue(), 0u);
    // The page count starts at 1, unlike the other counters here, so code that resets the state
    // must not simply zero it.
    EXPECT_EQ(m_nBatchPageCount, 1u);
    EXPECT_EQ(m_nStartSide, 0u);
    EXPECT_EQ(m_nFeedingType.load(), 0u);
    EXPECT_EQ(m_dwErrorThreadId.load(), 0u);
    // The records carry their own size from construction on. The waveform record holds a second
    // one inside it, 304 of its 328 bytes, and both sizes have to be set.
    EXPECT_EQ(m_ImprinterResult.cbSize, 32u);
    EXPECT_EQ(m_LampOffImage.cbSize, 128u);
    EXPECT_EQ(m_MicrWaveform.cbSize, 328u);
    EXPECT_EQ(m_MicrWaveform.WaveformInfo.cbSize, 304u);
    EXPECT_EQ(m_lastGammaGray[CVyrSetting::BACK].GetSize(), 256u) << "identity tables";
    // The window block has no bytes at first, while the gamma tables above are complete from the
    // start with one entry for each of 256 gray levels.
    EXPECT_EQ(m_lastSetWindow[CVyrSetting::FRONT].GetSize(), 0u);
    EXPECT_EQ(m_dwNoPageTimeout, 2000u);
    EXPECT_EQ(m_dwScanStopTimeout, 5000u);
    EXPECT_EQ(m_dwScanStopTick.load(), 0u);
    EXPECT_EQ(m_bMultiStream, 1) << "front and back arrive in one stream";
  }
};

TEST(VyrVSLumo, TheSharedStateOfAScanStartsEmpty) {
  vyrtest::RegistrySandbox sandbox({"HKCU\\" + vyrtest::RegistrySandbox::ProgramKeyPath()});
  // Nothing is called between construction and the check, so the values come from the constructor
  // and the member initializers alone.
  InitialLumo family;
  family.Expect();
}

TEST(VyrVSLumo, IsAlsoTheSettingsModelOfItsScan) {
  vyrtest::RegistrySandbox sandbox({"HKCU\\" + vyrtest::RegistrySandbox::ProgramKeyPath()});
  CVyrVSLumo family;
  // This conversion compiles only while CVyrSetting is an accessible and unambiguous base, so a
  // second copy of the settings model in the hierarchy would already break the build here.
  CVyrSetting& model = family;
  EXPECT_EQ(static_cast<void*>(&model), static_cast<void*>(static_cast<CVyrSetting*>(&family)));
  // The window count is set through the base reference and read back as the driver's count for the
  // front side.
  EXPECT_TRUE(model.SetWindowCountAndCreateSettingClasses(CVyrSetting::FRONT, 2, 0));
  EXPECT_EQ(model.GetWindowCount(CVyrSetting::DRIVER, CVyrSetting::FRONT), 2u);
}

}  // namespace
