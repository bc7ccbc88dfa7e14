// The file operations, the application-data folder and the local time in
// seconds that files stamped across processes rely on.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "common/TestSupport.h"
#include "platform/Platform.h"

namespace platform = vyr::platform;

namespace {

// Binary mode keeps the bytes as stored on both platforms. A file that cannot be opened gives an
// empty string, the same as an empty file.
std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Replaces what the file held before. The stream closes on return, so the contents are written out
// before the next file operation.
void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
}

// Success means the folder was made by this call. An existing folder, a missing parent and an
// empty path all give false, and the missing parent is not created on the way.
TEST(PlatformFiles, CreateFolderMakesOneFolderWhoseParentExists) {
  vyrtest::TempFolder folder;
  const std::string child = folder.File("child");
  EXPECT_TRUE(platform::CreateFolder(child));
  EXPECT_TRUE(platform::FileExists(child));
  EXPECT_FALSE(platform::CreateFolder(child)) << "already there";
  EXPECT_FALSE(platform::CreateFolder(platform::JoinPath(folder.File("missing"), "grandchild"))) << "no parent";
  EXPECT_FALSE(platform::FileExists(folder.File("missing")));
  EXPECT_FALSE(platform::CreateFolder(""));
}

// The new file is moved, not copied, so its old name is gone afterwards. When there is nothing to
// move, the target must keep its contents.
TEST(PlatformFiles, ReplaceFileWithPutsTheNewFileInTheOldOnesPlace) {
  vyrtest::TempFolder folder;
  const std::string target = folder.File("table.dat");
  const std::string fresh = folder.File("table.tmp");
  WriteAll(target, "old contents");
  WriteAll(fresh, "new");
  ASSERT_TRUE(platform::ReplaceFileWith(fresh, target));
  EXPECT_EQ(ReadAll(target), "new");
  EXPECT_FALSE(platform::FileExists(fresh));
  EXPECT_FALSE(platform::ReplaceFileWith(folder.File("none.tmp"), target)) << "nothing to move";
  EXPECT_EQ(ReadAll(target), "new");
}

// The local time in seconds since 1601 differs from the universal time by
// the zone's offset, a whole number of quarter hours of at most 14 hours.
TEST(PlatformTime, LocalSecondsAreTheUniversalOnesMovedByTheZoneOffset) {
  // The 369 years between the two epochs have 134774 days, times 86400 seconds.
  constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
  const int64_t local = static_cast<int64_t>(platform::LocalTimeInSeconds());
  const int64_t universal = static_cast<int64_t>(std::time(nullptr)) + kSecondsFrom1601To1970;
  const int64_t offset = local - universal;
  // One second of slack on both limits, because the two clocks are read one after the other and a
  // second may tick over between them.
  EXPECT_LE(offset, 14 * 3600 + 1);
  EXPECT_GE(offset, -14 * 3600 - 1);
  // The remainder of a negative number is negative in C++, so 900 is added before the second
  // division: an offset of -3601 gives -1, then 899. That is one second short of a quarter hour
  // and passes as a tick between the two readings.
  const int64_t quarter = ((offset % 900) + 900) % 900;
  EXPECT_TRUE(quarter <= 1 || quarter == 899) << "offset " << offset;
}

uint64_t FixedSeconds() { return 13400000000u; }

TEST(PlatformTime, TheSeamAnswersInPlaceOfTheClockUntilRemoved) {
  platform::SetLocalSecondsSourceForTesting(&FixedSeconds);
  EXPECT_EQ(platform::LocalTimeInSeconds(), 13400000000u);
  // Null brings back the real clock. The source is shared by the whole process, so leaving it set
  // would reach later tests.
  platform::SetLocalSecondsSourceForTesting(nullptr);
  EXPECT_NE(platform::LocalTimeInSeconds(), 13400000000u);
}

// Fails without touching the path, so the test can see that the caller's value survives.
bool NoApplicationData(std::string&) { return false; }

TEST(PlatformApplicationData, TheSeamAnswersInPlaceOfTheSystem) {
  platform::SetApplicationDataLookupForTesting(&NoApplicationData);
  std::string path = "kept";
  EXPECT_FALSE(platform::LookupApplicationDataFolder(path));
  EXPECT_EQ(path, "kept");
  platform::SetApplicationDataLookupForTesting(nullptr);
  // Where POSIX looks (Windows asks its shell).
  vyrtest::TempFolder folder;
  // Points the POSIX lookup at a temporary folder, so that the test does not create anything in
  // the user's own data folder.
  vyrtest::ScopedEnvironment appData("VYRVS_APPDATA", folder.Path().c_str());
  std::string system;
  // With the seam removed, the lookup must succeed or fail just as the direct system call does;
  // the folders themselves are not compared.
  EXPECT_EQ(platform::LookupApplicationDataFolder(path), platform::SystemApplicationDataFolder(system));
}

#ifdef _WIN32
TEST(PlatformApplicationData, TheShellAnswersAnExistingFolder) {
  std::string path;
  ASSERT_TRUE(platform::SystemApplicationDataFolder(path));
  EXPECT_FALSE(path.empty());
  EXPECT_TRUE(platform::FileExists(path));
}
#else
// Two levels are missing here, "data" and "user", and both are made, whereas CreateFolder makes a
// single level.
TEST(PlatformApplicationData, TheEnvironmentNamesTheFolderWhichIsMadeWhenMissing) {
  vyrtest::TempFolder folder;
  const std::string wanted = platform::JoinPath(folder.File("data"), "user");
  vyrtest::ScopedEnvironment appData("VYRVS_APPDATA", wanted.c_str());
  std::string path;
  ASSERT_TRUE(platform::SystemApplicationDataFolder(path));
  EXPECT_EQ(path, wanted);
  EXPECT_TRUE(platform::FileExists(wanted));
}

// A plain file stands where the parent folder should be, so creation has to fail. The path must
// then stay as the caller had it.
TEST(PlatformApplicationData, AFolderThatCannotBeMadeIsNone) {
  vyrtest::TempFolder folder;
  WriteAll(folder.File("plain-file"), "x");
  const std::string below = platform::JoinPath(folder.File("plain-file"), "data");
  vyrtest::ScopedEnvironment appData("VYRVS_APPDATA", below.c_str());
  std::string path = "kept";
  EXPECT_FALSE(platform::SystemApplicationDataFolder(path));
  EXPECT_EQ(path, "kept");
}
#endif

}  // namespace
