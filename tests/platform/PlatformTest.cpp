// The platform layer as its callers use it, on both platforms.
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "common/TestSupport.h"

namespace platform = vyr::platform;

namespace {

// Given without the hive, which the calls take separately; the sandbox wants it in front. Its
// three levels are the starting point for the depth count in the path limit test.
constexpr const char* kTestKey = "Software\\Quorvel\\VyrVSPlatformTest";

// The underscore keeps the names apart: thread 1, index 11 gives "v1_11" and thread 11, index 1
// gives "v11_1".
std::string ValueName(int thread, int index) {
  std::string name = "v";
  name += std::to_string(thread);
  name += '_';
  name += std::to_string(index);
  return name;
}

// Tests in this fixture count on the test key being absent when they start: one expects its first
// creation to report a new key, another expects that opening it fails.
class PlatformRegistry : public ::testing::Test {
 protected:
  vyrtest::RegistrySandbox m_sandbox{{std::string("HKCU\\") + kTestKey}};
};

TEST_F(PlatformRegistry, CreateQuerySetEnumerateAndDelete) {
  platform::RegKey key = nullptr;
  bool created = false;
  ASSERT_EQ(platform::RegCreateKey(platform::HiveCurrentUser(), kTestKey, &key, &created), 0);
  EXPECT_TRUE(created);
  uint32_t value = 0x12345678;
  ASSERT_EQ(platform::RegSetValue(key, "Number", platform::kRegDword, &value, 4), 0);

  // The size is both input and output. With room for 2 bytes the query fails, but it reports the 4
  // bytes needed, so a caller can enlarge its buffer and ask again.
  uint32_t type = 0, size = 2, read = 0;
  EXPECT_EQ(platform::RegQueryValue(key, "number", &type, &read, &size), platform::kErrorMoreData);
  EXPECT_EQ(size, 4u);
  size = 4;
  // The value was stored as "Number"; the queries use other spellings because names are matched
  // without regard to case.
  ASSERT_EQ(platform::RegQueryValue(key, "NUMBER", &type, &read, &size), 0);
  EXPECT_EQ(type, platform::kRegDword);
  EXPECT_EQ(read, value);
  EXPECT_EQ(platform::RegQueryValue(key, "Missing", &type, &read, &size), platform::kErrorFileNotFound);

  platform::RegKey child = nullptr;
  // One call creates both levels. The enumeration that follows lists direct sub-keys, so it finds
  // "Child" at index 0 and nothing at index 1.
  ASSERT_EQ(platform::RegCreateKey(key, "Child\\Grandchild", &child), 0);
  platform::RegCloseKey(child);
  char name[64];
  ASSERT_EQ(platform::RegEnumKey(key, 0, name, sizeof(name)), 0);
  EXPECT_STREQ(name, "Child");
  EXPECT_EQ(platform::RegEnumKey(key, 1, name, sizeof(name)), platform::kErrorNoMoreItems);
  // Deletion goes from the bottom up: "Child" can be removed once "Grandchild" is gone.
  EXPECT_NE(platform::RegDeleteKey(key, "Child"), 0) << "a key with sub-keys is not deleted";
  EXPECT_EQ(platform::RegDeleteKey(key, "Child\\Grandchild"), 0);
  EXPECT_EQ(platform::RegDeleteKey(key, "Child"), 0);
  EXPECT_EQ(platform::RegOpenKey(key, "Child", &child), platform::kErrorFileNotFound);
  platform::RegCloseKey(key);
}

// A key opened for reading reads, and refuses every change through it.
TEST_F(PlatformRegistry, KeyOpenedForReadingRefusesChanges) {
  // The key and its value are made through a writable handle first, since the read-only handles
  // below could not add them.
  platform::RegKey writable = nullptr;
  ASSERT_EQ(platform::RegCreateKey(platform::HiveCurrentUser(), kTestKey, &writable), 0);
  uint32_t value = 7;
  ASSERT_EQ(platform::RegSetValue(writable, "Kept", platform::kRegDword, &value, 4), 0);
  platform::RegCloseKey(writable);

  // Both ways of getting a read-only handle are tried. Creating a key that already exists opens
  // it, and the access asked for must hold there as well.
  for (bool create : {false, true}) {
    platform::RegKey key = nullptr;
    const int32_t opened =
        create ? platform::RegCreateKey(platform::HiveCurrentUser(), kTestKey, &key, nullptr, platform::kKeyRead)
               : platform::RegOpenKey(platform::HiveCurrentUser(), kTestKey, &key, platform::kKeyRead);
    ASSERT_EQ(opened, 0);
    uint32_t read = 0, size = 4, type = 0;
    EXPECT_EQ(platform::RegQueryValue(key, "Kept", &type, &read, &size), 0);
    EXPECT_EQ(read, 7u);
    char name[64];
    // The key holds a value but no sub-key, and values do not show up in a key enumeration.
    EXPECT_EQ(platform::RegEnumKey(key, 0, name, sizeof(name)), platform::kErrorNoMoreItems);
    EXPECT_EQ(platform::RegSetValue(key, "New", platform::kRegDword, &value, 4), platform::kErrorAccessDenied);
    EXPECT_EQ(platform::RegDeleteValue(key, "Kept"), platform::kErrorAccessDenied);
    platform::RegCloseKey(key);
  }
  // Looks again through a fresh handle: the refused write must have left no "New", and the refused
  // deletion must have left "Kept".
  platform::RegKey key = nullptr;
  ASSERT_EQ(platform::RegOpenKey(platform::HiveCurrentUser(), kTestKey, &key), 0);
  uint32_t type = 0, size = 0;
  EXPECT_EQ(platform::RegQueryValue(key, "New", &type, nullptr, &size), platform::kErrorFileNotFound);
  // Without a data buffer the query still succeeds, which makes it a test for presence.
  EXPECT_EQ(platform::RegQueryValue(key, "Kept", &type, nullptr, &size), 0);
  platform::RegCloseKey(key);
}

// The file store refuses what it could not write so that it reads back the
// same: a key name with a line break, longer than 255 characters, or a path
// deeper than 512 levels. Nothing of the refused path is created.
TEST_F(PlatformRegistry, KeyPathsTheStoreCannotHoldAreRefused) {
#ifdef _WIN32
  GTEST_SKIP() << "the system registry keeps its own rules";
#else
  std::string deepest = kTestKey;  // three levels
  // Starts from the 3 levels of the test key and adds 509, which makes exactly 512, the deepest
  // path allowed.
  for (int level = 3; level < 512; ++level) deepest += "\\k";
  // One path for each refusal: a line feed, a carriage return, a name of 256 characters, and a
  // path of 513 levels.
  const std::string refused[] = {std::string(kTestKey) + "\\Two\nLines", std::string(kTestKey) + "\\A\rB",
                                 std::string(kTestKey) + "\\" + std::string(256, 'n'), deepest + "\\k"};
  for (const std::string& path : refused) {
    platform::RegKey key = nullptr;
    EXPECT_EQ(platform::RegCreateKey(platform::HiveCurrentUser(), path.c_str(), &key),
              platform::kErrorInvalidParameter);
    EXPECT_EQ(key, nullptr);
  }
  platform::RegKey key = nullptr;
  // Even the test key, the valid beginning of the refused paths, must not exist. This shows that a
  // path is checked as a whole before any level is created, and it has to be asked before the
  // successful creations below.
  EXPECT_EQ(platform::RegOpenKey(platform::HiveCurrentUser(), kTestKey, &key), platform::kErrorFileNotFound);
  ASSERT_EQ(platform::RegCreateKey(platform::HiveCurrentUser(), deepest.c_str(), &key), 0);
  platform::RegCloseKey(key);
  platform::RegKey name = nullptr;
  // A name of 255 characters is the longest accepted, one less than the refused one above.
  const std::string longest = std::string(kTestKey) + "\\" + std::string(255, 'n');
  ASSERT_EQ(platform::RegCreateKey(platform::HiveCurrentUser(), longest.c_str(), &name), 0);
  platform::RegCloseKey(name);
#endif
}

// Four threads write 25 values each into the same key through handles of their own. If one writer
// saved an outdated view of the key over another's, some of the 100 values would be missing at the
// end.
TEST_F(PlatformRegistry, ConcurrentWritersLoseNoValue) {
  constexpr int kThreads = 4, kValues = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      platform::RegKey key = nullptr;
      // A failed assertion here leaves the lambda, not the test, so the threads are still joined.
      ASSERT_EQ(platform::RegCreateKey(platform::HiveCurrentUser(), kTestKey, &key), 0);
      for (int i = 0; i < kValues; ++i) {
        const std::string name = ValueName(t, i);
        // Encodes writer and index, so thread 3 stores 3024 at index 24, and a value that ended up
        // under another name would be noticed.
        uint32_t v = uint32_t(t * 1000 + i);
        EXPECT_EQ(platform::RegSetValue(key, name.c_str(), platform::kRegDword, &v, 4), 0);
      }
      platform::RegCloseKey(key);
    });
  }
  // The values are read back after all writers have finished and closed their handles.
  for (auto& thread : threads) thread.join();
  platform::RegKey key = nullptr;
  ASSERT_EQ(platform::RegOpenKey(platform::HiveCurrentUser(), kTestKey, &key), 0);
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kValues; ++i) {
      const std::string name = ValueName(t, i);
      uint32_t v = 0, size = 4, type = 0;
      ASSERT_EQ(platform::RegQueryValue(key, name.c_str(), &type, &v, &size), 0) << name;
      EXPECT_EQ(v, uint32_t(t * 1000 + i));
    }
  }
  platform::RegCloseKey(key);
}

// The title keeps its extension and any dots in it, the folder keeps its trailing separator, and
// joining adds a separator where the folder does not end in one already.
TEST(PlatformPaths, TitlesFoldersAndJoins) {
  std::string sep(1, platform::kPathSeparator);
  std::string path = sep + "a" + sep + "b.c.dll";
  EXPECT_EQ(platform::FileTitle(path), "b.c.dll");
  EXPECT_EQ(platform::FolderOf(path), sep + "a" + sep);
  EXPECT_EQ(platform::JoinPath(sep + "a", "x"), sep + "a" + sep + "x");
  EXPECT_EQ(platform::JoinPath(sep + "a" + sep, "x"), sep + "a" + sep + "x");
  EXPECT_EQ(platform::FileTitle("plain"), "plain");
  EXPECT_TRUE(platform::ContainsPathSeparator(path.c_str()));
  EXPECT_FALSE(platform::ContainsPathSeparator("vyrjournal.dll"));
}

TEST(PlatformModules, ThisModuleHasAFileNameAndLoadsRefuseMissingLibraries) {
  char buffer[platform::kMaxPath];
  uint32_t n = platform::GetModuleFileName(platform::ThisModule(), buffer, sizeof(buffer));
  ASSERT_GT(n, 0u);
  // A length below the buffer size means the name was not cut short; the next test covers the
  // other case.
  ASSERT_LT(n, sizeof(buffer));
  // Ties the test to the name of its executable, which must contain "platform_tests".
  EXPECT_NE(std::string(buffer).find("platform_tests"), std::string::npos) << buffer;
  EXPECT_EQ(platform::LoadLibraryPath("no-such-library-anywhere.dll"), nullptr);
  // Read straight after the failed load, before another platform call can change the error value.
  EXPECT_NE(platform::GetLastErrorValue(), 0u);
  EXPECT_EQ(platform::FindLoadedModule("no-such-library-anywhere.dll"), nullptr);
}

TEST(PlatformModules, ModuleFileNameCutToASmallBufferStaysTerminated) {
  char buffer[8];
  // Filled with a non-zero byte, so a terminator found at the end must have been written by the
  // call.
  std::memset(buffer, 'x', sizeof(buffer));
  uint32_t n = platform::GetModuleFileName(platform::ThisModule(), buffer, sizeof(buffer));
  // A result equal to the buffer size is the sign of a cut name. The executable's name alone is
  // longer than the 7 characters that fit here.
  EXPECT_EQ(n, sizeof(buffer));
  EXPECT_EQ(buffer[sizeof(buffer) - 1], '\0');
}

TEST(PlatformProcess, OnceGuardAnswersTrueOnlyForTheFirstCall) {
  // The process id keeps test programs running at the same time from taking each other's guard.
  std::string name = "VyrVS_test_guard_" + std::to_string(platform::CurrentProcessId());
  EXPECT_TRUE(platform::CreateNamedOnceGuard(name.c_str()));
  EXPECT_FALSE(platform::CreateNamedOnceGuard(name.c_str()));
}

// A call made from inside the body with the same name must come back with false at once. If it
// waited for the body to end, the thread would wait for itself.
TEST(PlatformProcess, NamedOnceRunsItsBodyOnceAndANestedCallPasses) {
  const std::string name = "VyrVS_test_once_" + std::to_string(platform::CurrentProcessId());
  int runs = 0;
  // Starts as true so that the false expected below can come from the nested call alone.
  bool nested = true;
  EXPECT_TRUE(platform::RunNamedOnce(name.c_str(), [&] {
    ++runs;
    nested = platform::RunNamedOnce(name.c_str(), [&] { ++runs; });
  }));
  EXPECT_FALSE(nested);
  EXPECT_FALSE(platform::RunNamedOnce(name.c_str(), [&] { ++runs; }));
  EXPECT_EQ(runs, 1);
  // A name the plain guard took counts as run.
  const std::string guarded = name + "_guard";
  EXPECT_TRUE(platform::CreateNamedOnceGuard(guarded.c_str()));
  EXPECT_FALSE(platform::RunNamedOnce(guarded.c_str(), [&] { ++runs; }));
  EXPECT_EQ(runs, 1);
}

// The body holds until the second caller is about to wait (or, were it not
// to wait, has come back); the second must come back only once the body
// has finished.
std::mutex g_onceMutex;
// Signals a change of either flag below; both flags are written under g_onceMutex.
std::condition_variable g_onceChanged;
bool g_secondWaits = false;
bool g_secondReturned = false;

// Sets the flag under the mutex before notifying, so the waiting body cannot miss the change
// between its check and its sleep.
void NoteSecondWaits(const char*) {
  std::lock_guard<std::mutex> lock(g_onceMutex);
  g_secondWaits = true;
  g_onceChanged.notify_all();
}

TEST(PlatformProcess, NamedOnceMakesASecondThreadWaitForTheEnd) {
  const std::string name = "VyrVS_test_once_wait_" + std::to_string(platform::CurrentProcessId());
  std::atomic<bool> inside{false};
  std::atomic<bool> finished{false};
  // Installed before either thread starts, so the second caller's wait cannot go unnoticed.
  platform::SetOnceWaitObserverForTesting(&NoteSecondWaits);
  std::thread first([&] {
    platform::RunNamedOnce(name.c_str(), [&] {
      // Tells the main thread that the body is running. The second thread is started after that,
      // so it cannot become the one that runs the body.
      inside = true;
      std::unique_lock<std::mutex> lock(g_onceMutex);
      // Waiting for either flag keeps the test from hanging: if the second caller returned too
      // early, the body would still end and the check on finishedWhenBack would fail.
      g_onceChanged.wait(lock, [] { return g_secondWaits || g_secondReturned; });
      finished = true;
    });
  });
  while (!inside.load()) std::this_thread::yield();
  bool ran = true;
  bool finishedWhenBack = false;
  std::thread second([&] {
    ran = platform::RunNamedOnce(name.c_str(), [] {});
    // Taken right after the return and before g_secondReturned is set, since that flag would let
    // the body finish and hide an early return.
    finishedWhenBack = finished.load();
    std::lock_guard<std::mutex> lock(g_onceMutex);
    g_secondReturned = true;
    g_onceChanged.notify_all();
  });
  second.join();
  first.join();
  platform::SetOnceWaitObserverForTesting(nullptr);
  EXPECT_TRUE(g_secondWaits);
  EXPECT_TRUE(finishedWhenBack) << "the second caller came back while the body ran";
  EXPECT_FALSE(ran);
}

// The step counter forces one order: the other thread sets 99, this thread sets 1234, the other
// thread reads, then this one reads. With a value shared between threads the other one would see
// 1234.
TEST(PlatformProcess, LastErrorIsPerThread) {
  std::atomic<int> step{0};
  uint32_t seenByOther = 0;
  std::thread other([&] {
    platform::SetLastErrorValue(99);
    step = 1;
    while (step.load() != 2) std::this_thread::yield();
    seenByOther = platform::GetLastErrorValue();
    step = 3;
  });
  while (step.load() != 1) std::this_thread::yield();
  platform::SetLastErrorValue(1234);
  step = 2;
  while (step.load() != 3) std::this_thread::yield();
  EXPECT_EQ(platform::GetLastErrorValue(), 1234u);
  other.join();
  EXPECT_EQ(seenByOther, 99u);
}

// The file is created along with its name, so a second call with the same prefix finds that name
// taken and has to choose another.
TEST(PlatformProcess, TempFileNamesAreUniqueAndCreated) {
  vyrtest::TempFolder folder;
  std::string first, second;
  ASSERT_TRUE(platform::CreateTempFileName(folder.Path(), "VYR", first));
  ASSERT_TRUE(platform::CreateTempFileName(folder.Path(), "VYR", second));
  EXPECT_NE(first, second);
  EXPECT_TRUE(platform::FileExists(first));
  EXPECT_NE(platform::FileTitle(first).find("VYR"), std::string::npos);
}

TEST(PlatformProcess, MachineMutexExcludesASecondHolder) {
  std::string name = "test_" + std::to_string(platform::CurrentProcessId());
  platform::MachineMutex first(name);
  // The contenders run in threads of their own, because on Windows the thread that owns a mutex
  // may acquire it again.
  ASSERT_TRUE(first.Acquire(0xFFFFFFFFu));
  // Starts as true, so the false checked first must be the result of the failed attempt.
  std::atomic<bool> secondGot{true};
  std::thread([&] {
    platform::MachineMutex second(name);
    secondGot = second.Acquire(50);
  }).join();
  // The contender has been joined by now, so its whole attempt fell in the time the first holder
  // had the mutex.
  EXPECT_FALSE(secondGot.load());
  first.Release();
  std::thread([&] {
    platform::MachineMutex second(name);
    secondGot = second.Acquire(1000);
    // Given back by the thread that acquired it, before that thread ends.
    second.Release();
  }).join();
  EXPECT_TRUE(secondGot.load());
}

// Looks at the first and last byte of a block of 1048576 bytes, so the whole length has to be
// usable. A size of zero yields no block.
TEST(PlatformMemory, VirtualBlocksAreZeroedAndWritable) {
  constexpr size_t kSize = 1 << 20;
  auto* block = static_cast<uint8_t*>(platform::VirtualAllocate(kSize));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[0], 0);
  EXPECT_EQ(block[kSize - 1], 0);
  block[kSize - 1] = 7;
  platform::VirtualRelease(block, kSize);
  EXPECT_EQ(platform::VirtualAllocate(0), nullptr);
}

// Pages moved between blocks keep their bytes, and a range made of pages
// from two blocks (two mappings) moves in one call; where the system
// cannot move pages the call says so.
TEST(PlatformMemory, PagesMoveBetweenBlocksWithTheirBytes) {
  const size_t page = platform::VirtualPageSize();
  ASSERT_GT(page, 0u);
  // A power of two shares no bit with the number below it, for example 4096 & 4095 is 0.
  ASSERT_EQ(page & (page - 1), 0u) << "a power of two";
  constexpr size_t kPages = 64;
  const size_t size = kPages * page;
  auto* first = static_cast<uint8_t*>(platform::VirtualAllocate(size));
  auto* second = static_cast<uint8_t*>(platform::VirtualAllocate(size));
  auto* gathered = static_cast<uint8_t*>(platform::VirtualAllocate(size));
  ASSERT_TRUE(first != nullptr && second != nullptr && gathered != nullptr);
  // The two blocks get different bytes, so every check below shows which block a page came from.
  std::memset(first, 0x11, size);
  std::memset(second, 0x22, size);
  // Where pages cannot be moved, the call must report failure. The blocks are released before the
  // skip, which leaves the test at once.
  if (!platform::CanMoveVirtualPages()) {
    EXPECT_FALSE(platform::VirtualMove(first, page, gathered));
    for (auto* block : {first, second, gathered}) platform::VirtualRelease(block, size);
    GTEST_SKIP() << "this system does not move pages";
  }
  // Half of each block into one range: two mappings side by side.
  const size_t half = size / 2;
  ASSERT_TRUE(platform::VirtualMove(first, half, gathered));
  // The upper half of the second block goes to the upper half of the range. Of its 64 pages, 0 to
  // 31 now hold 0x11 and 32 to 63 hold 0x22.
  ASSERT_TRUE(platform::VirtualMove(second + half, half, gathered + half));
  EXPECT_EQ(gathered[0], 0x11);
  EXPECT_EQ(gathered[half - 1], 0x11);
  EXPECT_EQ(gathered[half], 0x22);
  EXPECT_EQ(gathered[size - 1], 0x22);
  // Across both mappings, not on a boundary of either, into the first
  // block's moved-out half.
  auto* target = static_cast<uint8_t*>(platform::VirtualAllocate(size));
  ASSERT_NE(target, nullptr);
  // The range covers pages 29 to 37: three pages from the first block and six from the second.
  // Placed from page 1 of the target, they fill pages 1 to 3 with 0x11 and pages 4 to 9 with 0x22,
  // while pages 0 and 10 stay zero.
  const size_t from = half - 3 * page;
  const size_t length = 9 * page;
  ASSERT_TRUE(platform::VirtualMove(gathered + from, length, target + page));
  EXPECT_EQ(target[0], 0) << "the target's own pages before the moved ones stay";
  EXPECT_EQ(target[page], 0x11);
  EXPECT_EQ(target[4 * page - 1], 0x11);
  EXPECT_EQ(target[4 * page], 0x22);
  EXPECT_EQ(target[10 * page - 1], 0x22);
  EXPECT_EQ(target[10 * page], 0);
  EXPECT_EQ(gathered[from - 1], 0x11) << "the pages before the moved range stay";
  EXPECT_EQ(gathered[from + length], 0x22) << "the pages after it stay";
  // The halves that were never moved are still in place: the upper one of the first block and the
  // lower one of the second.
  EXPECT_EQ(first[half], 0x11);
  EXPECT_EQ(second[0], 0x22);
  // Releasing a range with holes in it is allowed.
  for (auto* block : {first, second, gathered, target}) platform::VirtualRelease(block, size);
}

}  // namespace

namespace {

// The test program starts itself as the child, so no other executable is needed.
TEST(PlatformProcess, RunsAProgramWithArgumentsAndAnswersItsExitCode) {
  char self[platform::kMaxPath];
  ASSERT_GT(platform::GetModuleFileName(platform::ThisModule(), self, sizeof(self)), 0u);
  vyrtest::TempFolder folder;
  std::string output = folder.File("listed with spaces.xml");
  // The child writes its test list to a path with blanks: it arrives whole.
  EXPECT_EQ(platform::RunProcessAndWait(self, {"--gtest_filter=PlatformPaths.*", "--gtest_output=xml:" + output}), 0);
  EXPECT_TRUE(platform::FileExists(output));
  // A program that cannot be started gives -1, which sets it apart from the child's 0.
  EXPECT_EQ(platform::RunProcessAndWait(folder.File("no-such-program"), {}), -1);
}

}  // namespace
