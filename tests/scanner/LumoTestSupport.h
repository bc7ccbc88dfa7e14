// The family object of the settings tests, with a test output stage that a
// test installs in place of the pipeline's.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/HostRecord.h"
#include "common/TestStage.h"
#include "common/TestSupport.h"
#include "scanner/VyrVSLumo.h"

namespace vyrtest {

class LumoUnderTest : public CVyrVSLumo {
 public:
  // What ReplaceDriverProcess does instead of the family default, when set.
  std::function<int32_t(LumoUnderTest&)> onReplaceDriverProcess;

  // The object owns the stage; the pointer stays valid while it lives.
  TestStage* InstallStage() {
    auto* stage = new TestStage();
    m_DriverProcess.reset(stage);
    return stage;
  }
  CVyrOutputStage* Stage() { return m_DriverProcess.Get(); }
  // Holds the stage without owning it.
  void LendStage(CVyrOutputStage* stage) {
    m_DriverProcess.reset(stage);
    m_DriverProcess.Detach();
  }
  int32_t ReplaceDriverProcess() override {
    return onReplaceDriverProcess ? onReplaceDriverProcess(*this) : CVyrVSLumo::ReplaceDriverProcess();
  }
  CVyrCommandLock& CommandLock() { return m_CommandLock; }
  const CVyrFilterSettingsElement& Stored(uint32_t side, uint32_t window) const {
    const CVyrFilterSettingsElement* element = FilterSettingsAt(CVyrSetting::DRIVER, side, window);
    EXPECT_NE(element, nullptr);
    static const CVyrFilterSettingsElement empty;
    return element != nullptr ? *element : empty;
  }
};

struct LumoFixture : ::testing::Test {
  RegistrySandbox sandbox{{"HKCU\\" + RegistrySandbox::ProgramKeyPath()}};
  LumoUnderTest lumo;
};

// The lines that follow the first line equal to `first`, up to and with
// the first line equal to `last`.
inline std::vector<std::string> LinesBetween(const std::vector<std::string>& lines, const std::string& first,
                                             const std::string& last) {
  std::vector<std::string> between;
  bool inside = false;
  for (const std::string& line : lines) {
    if (!inside) {
      inside = line == first;
      continue;
    }
    between.push_back(line);
    if (line == last) break;
  }
  return between;
}

inline size_t CountStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
  size_t count = 0;
  for (const std::string& line : lines) count += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return count;
}

}  // namespace vyrtest
