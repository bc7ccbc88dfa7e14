// What the scanner family does not emulate yet: the scan, its pages and
// the commands around them answer -4996 for now, send nothing and log their
// handler's name.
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
  EXPECT_EQ(pending, (std::vector<std::string>{"OnCheckScanSize", "OnDiscard", "OnObjectPositionLoad",
                                               "OnObjectPositionNextPage", "OnObjectPositionNextPage2",
                                               "OnObjectPositionUnload", "OnReadImage", "OnRescan", "OnScan"}));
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
