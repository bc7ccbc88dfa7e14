// One registry used by several processes at once, as hosts share it: no
// process may lose another's write, whatever the file system's clock says.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "common/TestSupport.h"
#include "foundation/system/LibraryTestSupport.h"
#include "foundation/system/RegistryKey.h"
#include "platform/Platform.h"
#include "platform/RegistryStore.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace plat = vyr::platform;

namespace {

constexpr const char* kKey = "Software\\Quorvel\\VyrVSCrossProcessTest";

class RegistryCrossProcessTest : public ::testing::Test {
 protected:
  // Starts the writer process; its answer is read by Result().
  void Write(const std::string& prefix, int first, int count, const std::string& result) {
    vyrtest::RunProgram(vyrtest::HelperProgram("registry_writer"),
                        {kKey, prefix, std::to_string(first), std::to_string(count), result});
  }
  static std::string ValueName(const char* prefix, int i) { return prefix + std::to_string(i); }

  vyrtest::RegistrySandbox m_sandbox{{std::string("HKCU\\") + kKey}};
  vyrtest::TempFolder m_folder;
};

// Two processes write a few hundred values each into one hive at the same
// time. A store that served a stale copy of the hive, or let two writers in
// at once, would drop the other process's values with its next save.
TEST_F(RegistryCrossProcessTest, TwoWritersAtOnceLoseNoValue) {
  constexpr int kValues = 300;
  std::thread first([&] { Write("a", 0, kValues, m_folder.File("a.txt")); });
  std::thread second([&] { Write("b", 0, kValues, m_folder.File("b.txt")); });
  first.join();
  second.join();
  EXPECT_EQ(vyrtest::ReadFile(m_folder.File("a.txt")), "ok");
  EXPECT_EQ(vyrtest::ReadFile(m_folder.File("b.txt")), "ok");

  CRegistryKey key;
  ASSERT_EQ(key.CreateCurrentUser(kKey), 0);
  int missing = 0;
  for (const char* prefix : {"a", "b"}) {
    for (int i = 0; i < kValues; ++i) {
      if (key.QueryDWORDValue(ValueName(prefix, i).c_str(), 0xFFFFFFFFu) != static_cast<uint32_t>(i)) ++missing;
    }
  }
  EXPECT_EQ(missing, 0) << "values lost or wrong";
#ifndef _WIN32
  // The file itself, read afresh, holds them all.
  plat::RegistryStore file;
  file.Parse(vyrtest::ReadFile(plat::GetEnvironment("VYRVS_REGISTRY_DIR") + "/HKEY_CURRENT_USER.reg"));
  const plat::RegistryStore::Value* value = nullptr;
  for (const char* prefix : {"a", "b"}) {
    for (int i = 0; i < kValues; ++i) {
      ASSERT_EQ(file.FindValue(kKey, ValueName(prefix, i), value), plat::kErrorSuccess) << prefix << i;
    }
  }
#endif
}

#ifndef _WIN32
// Another process saves the hive, and the file then looks exactly as before
// to stat: the same size (one DWORD for another), the same inode (reused at
// once) and the same modification time (a coarse clock). The write must
// still be seen here, and not be undone by this process's next save.
TEST_F(RegistryCrossProcessTest, SaveThatLooksUnchangedToTheFileSystemIsSeen) {
  CRegistryKey key;
  ASSERT_EQ(key.CreateCurrentUser(kKey), 0);
  ASSERT_EQ(key.SetDWORDValue(0, "S7"), 0);  // this process now holds the hive
  const std::string hive = plat::GetEnvironment("VYRVS_REGISTRY_DIR") + "/HKEY_CURRENT_USER.reg";
  const std::string kept = hive + ".kept";
  struct stat before {};
  ASSERT_EQ(::stat(hive.c_str(), &before), 0);
  ASSERT_EQ(::link(hive.c_str(), kept.c_str()), 0);  // keeps the inode for the copy below

  Write("S", 7, 1, m_folder.File("s.txt"));  // "S7" = 7 from another process
  ASSERT_EQ(vyrtest::ReadFile(m_folder.File("s.txt")), "ok");
  const std::string saved = vyrtest::ReadFile(hive);
  ASSERT_EQ(saved.size(), static_cast<size_t>(before.st_size));

  // The other process's file in the old inode, with the old time.
  const int fd = ::open(kept.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, saved.data(), saved.size()), static_cast<ssize_t>(saved.size()));
  ::close(fd);
  ASSERT_EQ(::rename(kept.c_str(), hive.c_str()), 0);
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, hive.c_str(), times, 0), 0);
  struct stat after {};
  ASSERT_EQ(::stat(hive.c_str(), &after), 0);
  ASSERT_EQ(after.st_ino, before.st_ino);
  ASSERT_EQ(after.st_size, before.st_size);
  ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

  EXPECT_EQ(key.QueryDWORDValue("S7", 99), 7u);
  ASSERT_EQ(key.SetDWORDValue(1, "Other"), 0);
  plat::RegistryStore file;
  file.Parse(vyrtest::ReadFile(hive));
  const plat::RegistryStore::Value* value = nullptr;
  ASSERT_EQ(file.FindValue(kKey, "S7", value), plat::kErrorSuccess);
  EXPECT_EQ(value->bytes[0], 7) << "the next save undid the other process's write";
}
#endif

}  // namespace
