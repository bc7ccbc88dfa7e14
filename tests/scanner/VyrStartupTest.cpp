// The one-time start-up that every export runs first.
#include "scanner/VyrStartup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "foundation/base/InstanceHandle.h"
#include "foundation/log/LogFile.h"
#include "foundation/system/RegistryKey.h"

namespace {

void Capture(void* context, uint32_t level, const char* text) {
  static_cast<std::vector<std::string>*>(context)->push_back(std::to_string(level) + " " + text);
}

// The start-up runs once per process, so one test covers it: the first call
// writes the start-up lines, every later call does nothing.
TEST(VyrStartup, FirstCallWritesTheStartUpLinesAndLaterCallsNothing) {
  vyrtest::RegistrySandbox sandbox({"HKCU\\" + vyrtest::RegistrySandbox::ProgramKeyPath()});
  std::vector<std::string> lines;
  CLogFile::SetLineSinkForTesting(&Capture, &lines);
  InitializeOnce();
  InitializeOnce();
  CLogFile::SetLineSinkForTesting(nullptr, nullptr);

  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "1 " + std::string(47, '-'));
  EXPECT_EQ(lines[1], "1 Name = scanner_tests");
  EXPECT_EQ(lines[2].rfind("1 Module = ", 0), 0u);
  EXPECT_EQ(lines[2].size(), std::string("1 Module = ").size() + 16 + 1) << "the handle at its full width";
  EXPECT_NE(GetInstanceHandle(), nullptr);
  char path[260];
  EXPECT_STREQ(GetProgramKeyPath(path), "Software\\Quorvel\\VyrVScan\\scanner_tests");
}

}  // namespace
