// The registry key wrapper and the program key path, on a prepared registry.
#include "foundation/system/RegistryKey.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "common/TestSupport.h"

namespace platform = vyr::platform;

namespace {

constexpr const char* kKey = "Software\\Quorvel\\VyrVSRegistryKeyTest";

class RegistryKeyTest : public ::testing::Test {
 protected:
  // Sandbox paths carry the hive prefix "HKCU\", while CreateCurrentUser takes the same path
  // without it, so the prefix is added here. The test framework builds a new fixture for each
  // test, so each one gets a sandbox of its own.
  vyrtest::RegistrySandbox m_sandbox{{std::string("HKCU\\") + kKey}};
};

// The fallback has to work both with no key held at all and with a key that lacks the value. Each
// query passes a default that differs from the stored number, so a default returned by mistake
// shows.
TEST_F(RegistryKeyTest, DwordQueriesFallBackToTheDefault) {
  CRegistryKey none;
  EXPECT_EQ(none.QueryDWORDValue("Anything", 42), 42u) << "no key held";

  CRegistryKey key;
  ASSERT_EQ(key.CreateCurrentUser(kKey), 0);
  EXPECT_EQ(key.QueryDWORDValue("Missing", 7), 7u);
  ASSERT_EQ(key.SetDWORDValue(0xFFFFFFFF, "All"), 0);
  // The value was stored as "All" and is found as "all", because names are matched without regard
  // to case. 0xFFFFFFFF is an ordinary value here and no mark of failure.
  EXPECT_EQ(key.QueryDWORDValue("all", 7), 0xFFFFFFFFu);
}

// A DWORD query looks at the length of a value and not at its type. The bytes 34 12 go into the
// low end of a zeroed little-endian number and give 0x1234, for a string as well as for binary
// data.
TEST_F(RegistryKeyTest, ShortValuesOfAnyTypeFillTheLowBytes) {
  CRegistryKey key;
  ASSERT_EQ(key.CreateCurrentUser(kKey), 0);
  const uint8_t two[2] = {0x34, 0x12};
  // Written through the platform call, since the point is two raw bytes under the string type,
  // with no terminating zero added.
  ASSERT_EQ(platform::RegSetValue(key.Get(), "Two", platform::kRegSz, two, 2), 0);
  ASSERT_EQ(key.SetBinaryValue(two, 2, "TwoBinary"), 0);
  EXPECT_EQ(key.QueryDWORDValue("Two", 0), 0x1234u);
  EXPECT_EQ(key.QueryDWORDValue("TwoBinary", 0), 0x1234u);
  const uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(key.SetBinaryValue(eight, 8, "TooLong"), 0);
  EXPECT_EQ(key.QueryDWORDValue("TooLong", 9), 9u) << "a value that does not fit four bytes is a failure";
}

TEST_F(RegistryKeyTest, CreateReplacesTheHeldKeyOnlyOnSuccess) {
  CRegistryKey key;
  ASSERT_EQ(key.CreateCurrentUser(kKey), 0);
  ASSERT_EQ(key.SetDWORDValue(5, "Marker"), 0);
  CRegistryKey::HKEY held = key.Get();
  EXPECT_NE(key.Create(nullptr, "Sub"), 0) << "no parent key";
  EXPECT_EQ(key.Get(), held);
  // Reading the marker shows that the held handle still works; the comparison above only shows
  // that its value did not change.
  EXPECT_EQ(key.QueryDWORDValue("Marker", 0), 5u);
}

// A refused key path is an error result and a log line (which shows a line
// break as '?', so the line stays one line); the key held stays held.
TEST_F(RegistryKeyTest, RefusedCreateIsLoggedAndKeepsTheHeldKey) {
  CRegistryKey key;
  ASSERT_EQ(key.CreateCurrentUser(kKey), 0);
  CRegistryKey::HKEY held = key.Get();
  // The capture begins after the successful create, so the single line expected below can only
  // come from the refused call.
  vyrtest::LogCapture log;
  EXPECT_NE(key.Create(nullptr, "Sub"), 0);
  const std::vector<std::string> lines = log.Texts();
  ASSERT_EQ(lines.size(), 1u) << "no parent key";
  // A search with rfind from position 0 matches at the start of the line or not at all. The error
  // number after the bracket is left open.
  EXPECT_EQ(lines[0].rfind("CRegistryKey::Create, Sub failed (", 0), 0u) << lines[0];
#ifndef _WIN32
  // The file store cannot hold a line break in a key name.
  const std::string broken = std::string(kKey) + "\\Two\nLines";
  // The result handed to the caller and the number in the log line are the same error, 87.
  EXPECT_EQ(key.CreateCurrentUser(broken.c_str()), platform::kErrorInvalidParameter);
  EXPECT_TRUE(log.Contains("CRegistryKey::Create, " + std::string(kKey) + "\\Two?Lines failed (87)"));
#endif
  EXPECT_EQ(key.Get(), held);
}

TEST_F(RegistryKeyTest, StringsAreStoredWithTheirZeroAndReadBackTerminated) {
  CRegistryKey key;
  ASSERT_EQ(key.CreateCurrentUser(kKey), 0);
  ASSERT_EQ(key.SetStringValue("folder", "Text"), 0);
  uint8_t raw[16] = {};
  // Goes in as the capacity of the buffer and comes back as the stored byte count: six letters of
  // "folder" and the zero make 7.
  uint32_t size = sizeof(raw);
  ASSERT_EQ(key.QueryValue(raw, "Text", &size), 0);
  EXPECT_EQ(size, 7u);
  EXPECT_EQ(raw[6], 0);
  // A string stored without its zero still reads back as a terminated text.
  ASSERT_EQ(platform::RegSetValue(key.Get(), "Bare", platform::kRegSz, "abc", 3), 0);
  std::string text;
  ASSERT_EQ(key.QueryStringValue("Bare", text), 0);
  EXPECT_EQ(text, "abc");
  // These two bytes are a properly terminated text, so the type alone can be the reason for the
  // refusal.
  ASSERT_EQ(platform::RegSetValue(key.Get(), "Expand", platform::kRegExpandSz, "a\0", 2), 0);
  EXPECT_NE(key.QueryStringValue("Expand", text), 0) << "only plain strings count";
  // 300 letters and the zero are 301 bytes, more than the limit of 260 passed to the query, which
  // then reports an error and does not cut the text.
  ASSERT_EQ(platform::RegSetValue(key.Get(), "Long", platform::kRegSz, std::string(300, 'x').c_str(), 301), 0);
  EXPECT_EQ(key.QueryStringValue("Long", text, 260), platform::kErrorMoreData);
}

TEST_F(RegistryKeyTest, KeyValuesAndTheScanPanelRectangle) {
  CRegistryKey key;
  ASSERT_EQ(key.CreateCurrentUser(kKey), 0);
  // The arguments are sub key, value, name, with the value ahead of the name. Both missing levels
  // of the path are created on the way.
  ASSERT_EQ(key.SetKeyValue("Sub\\Deeper", "value", "Name"), 0);
  VYRRECT rect{1, -2, 300, 400};
  ASSERT_EQ(key.SetScanPanelRect(rect), 0);
  VYRRECT read{};
  ASSERT_EQ(key.QueryValue(read, "ScanPanelRect"), 0);
  EXPECT_EQ(std::memcmp(&read, &rect, sizeof(rect)), 0);
  CRegistryKey sub;
  // Create on an existing path opens it and leaves its values alone, otherwise the string written
  // above would be gone.
  ASSERT_EQ(sub.Create(key.Get(), "Sub\\Deeper"), 0);
  std::string text;
  ASSERT_EQ(sub.QueryStringValue("Name", text), 0);
  EXPECT_EQ(text, "value");
}

// "Top" has two children, one with a child of its own, so the delete must go down more than one
// level and across siblings. "Keep" stands beside it and must survive.
TEST_F(RegistryKeyTest, RecurseDeleteRemovesNestedKeysAndReportsAMissingOne) {
  CRegistryKey key;
  ASSERT_EQ(key.CreateCurrentUser(kKey), 0);
  ASSERT_EQ(key.SetKeyValue("Top\\Mid\\Leaf", "x", "v"), 0);
  ASSERT_EQ(key.SetKeyValue("Top\\Mid2", "y", "v"), 0);
  ASSERT_EQ(key.SetKeyValue("Keep", "z", "v"), 0);
  ASSERT_EQ(key.RecurseDeleteKey("Top"), 0);
  CRegistryKey probe;
  EXPECT_NE(probe.Create(nullptr, nullptr), 0);
  platform::RegKey opened = nullptr;
  // The check opens the key and does not use Create, which would make the missing key anew and
  // hide whether it was deleted.
  EXPECT_EQ(platform::RegOpenKey(key.Get(), "Top", &opened), platform::kErrorFileNotFound);
  ASSERT_EQ(platform::RegOpenKey(key.Get(), "Keep", &opened), 0);
  // This handle comes straight from the platform call, with no wrapper to close it.
  platform::RegCloseKey(opened);
  EXPECT_EQ(key.RecurseDeleteKey("Top"), platform::kErrorFileNotFound);
}

// After the first Close no key is held, and closing nothing counts as success.
TEST_F(RegistryKeyTest, CloseTwiceIsHarmless) {
  CRegistryKey key;
  ASSERT_EQ(key.CreateCurrentUser(kKey), 0);
  EXPECT_EQ(key.Close(), 0);
  EXPECT_EQ(key.Close(), 0);
  EXPECT_FALSE(key.IsOpen());
}

TEST(ProgramKeyPath, ModuleTitleCutsOnlyTheLastExtension) {
  char title[platform::kMaxPath];
  GetModuleTitle(title);
  EXPECT_STREQ(title, "foundation_tests");  // "foundation_tests" or "foundation_tests.exe" on disk
  std::string sep(1, platform::kPathSeparator);
  // Only the text after the last dot goes, so "vyr.vs.dll" keeps its inner dot; a name without a
  // dot stays whole.
  EXPECT_EQ(ModuleTitleOf(sep + "x" + sep + "vyr.vs.dll"), "vyr.vs");
  EXPECT_EQ(ModuleTitleOf("plain"), "plain");
  InitRegistryKeyFormat();
  char path[platform::kMaxPath];
  // The last part of the path is the module title checked at the top of this test, so renaming the
  // test program changes both expectations.
  EXPECT_STREQ(GetProgramKeyPath(path), "Software\\Quorvel\\VyrVScan\\foundation_tests");
}

}  // namespace
