// The log writer library, bound the way the log binds it: by path, through
// its seven entry points.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/TestSupport.h"
#include "foundation/system/LibraryTestSupport.h"
#include "foundation/system/RegistryKey.h"
#include "runtime/vyrjournal/VyrJournalApi.h"

namespace plat = vyr::platform;

namespace {

constexpr const char* kSettingsKey = "Software\\Quorvel\\VyrJournal";
constexpr uint32_t kNoMask = 0xFFFFFFFFu;  // leave "LevelMask" unset

// Function is named by the caller, since it cannot be deduced from the arguments. An absent entry
// point comes back as null, which SetUp checks for all seven at once.
template <typename Function>
Function Resolve(plat::ModuleHandle module, const char* name) {
  return reinterpret_cast<Function>(plat::GetProcAddress(module, name));
}

// The line ends are dropped, a last line without one is kept, and empty text gives no lines, so
// the size of the result is the record count.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Gives each test a freshly resolved set of entry points, a sandboxed settings key and its own log
// folder. Tests write through the library and then judge the result by reading the log file back
// with Records.
class VyrJournalTest : public ::testing::Test {
 protected:
  // If an ASSERT fails here, the test body is skipped but TearDown still runs, so TearDown has to
  // cope with a null module.
  void SetUp() override {
    m_module = plat::LoadLibraryPath(vyrtest::BuiltLibrary("", "vyrjournal.dll").c_str());
    ASSERT_NE(m_module, nullptr);
    create = Resolve<PFN_VyrInfoCreateInfoHandle>(m_module, "VyrInfoCreateInfoHandle");
    release = Resolve<PFN_VyrInfoReleaseInfoHandle>(m_module, "VyrInfoReleaseInfoHandle");
    write = Resolve<PFN_VyrInfoWriteLogA>(m_module, "VyrInfoWriteLogA");
    getLogPath = Resolve<PFN_VyrInfoGetLogPathA>(m_module, "VyrInfoGetLogPathA");
    setThreadName = Resolve<PFN_VyrInfoSetThreadNameA>(m_module, "VyrInfoSetThreadNameA");
    getThreadName = Resolve<PFN_VyrInfoGetThreadNameA>(m_module, "VyrInfoGetThreadNameA");
    removeThreadName = Resolve<PFN_VyrInfoRemoveThreadName>(m_module, "VyrInfoRemoveThreadName");
    ASSERT_TRUE(create && release && write && getLogPath && setThreadName && getThreadName && removeThreadName);
  }

  void TearDown() override {
    // Handles go first, because release is code inside the library and cannot be called once it is
    // unloaded.
    for (void* handle : m_handles) release(handle);
    if (m_module != nullptr) plat::FreeLibrary(m_module);
  }

  // Has to run before create or getLogPath, which take their settings from this key. A failed
  // ASSERT returns to the caller without ending the test.
  void Configure(uint32_t mask, const std::string& folder) {
    CRegistryKey key;
    ASSERT_EQ(key.CreateCurrentUser(kSettingsKey), 0);
    ASSERT_EQ(key.SetStringValue(folder.c_str(), "LogFolder"), 0);
    if (mask != kNoMask) {
      ASSERT_EQ(key.SetDWORDValue(mask, "LevelMask"), 0);
    }
  }

  // A handle for the test program itself: its log is "<program title>.log".
  void* Open(uint32_t mask = kNoMask) {
    Configure(mask, m_folder.Path());
    void* handle = create(plat::ThisModule());
    // Kept for TearDown; a test that releases the handle itself must also take it out of this
    // list.
    if (handle != nullptr) m_handles.push_back(handle);
    return handle;
  }

  std::vector<std::string> Records() const {
    char path[1024];
    const uint32_t length = plat::GetModuleFileName(plat::ThisModule(), path, sizeof path);
    // A length that reaches the buffer size means the path was cut, and an empty path is used
    // instead of a truncated one.
    std::string title = plat::FileTitle(std::string(path, length < sizeof path ? length : 0));
    // Without a dot rfind gives npos, and substr then keeps the whole title.
    title = title.substr(0, title.rfind('.'));  // "foundation_tests" with or without ".exe"
    return SplitLines(vyrtest::ReadFile(m_folder.File(title + ".log")));
  }

  PFN_VyrInfoCreateInfoHandle create = nullptr;
  PFN_VyrInfoReleaseInfoHandle release = nullptr;
  PFN_VyrInfoWriteLogA write = nullptr;
  PFN_VyrInfoGetLogPathA getLogPath = nullptr;
  PFN_VyrInfoSetThreadNameA setThreadName = nullptr;
  PFN_VyrInfoGetThreadNameA getThreadName = nullptr;
  PFN_VyrInfoRemoveThreadName removeThreadName = nullptr;

  vyrtest::RegistrySandbox m_registry{{std::string("HKCU\\") + kSettingsKey}};
  vyrtest::TempFolder m_folder;
  plat::ModuleHandle m_module = nullptr;
  std::vector<void*> m_handles;
};

// A mask with the levels it must let through and those it must stop. The text in what becomes part
// of the test name, so it may hold only letters, digits and underscores.
struct LevelCase {
  const char* what;
  uint32_t mask;
  std::vector<uint32_t> on;
  std::vector<uint32_t> off;
};

class JournalLevelTest : public VyrJournalTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(JournalLevelTest, QuestionAndWriteFollowTheMask) {
  const LevelCase& c = GetParam();
  void* handle = Open(c.mask);
  ASSERT_NE(handle, nullptr);
  for (uint32_t level : c.on) {
    // The two calls succeed in opposite senses: a question answers non-zero when the level is on,
    // a write answers 0 when the record was accepted.
    EXPECT_NE(write(handle, nullptr, level | kVyrJournalLevelQuery), 0u) << "level " << level;
    EXPECT_EQ(write(handle, ("on " + std::to_string(level)).c_str(), level), 0u) << "level " << level;
  }
  for (uint32_t level : c.off) {
    EXPECT_EQ(write(handle, nullptr, level | kVyrJournalLevelQuery), 0u) << "level " << level;
    EXPECT_NE(write(handle, ("off " + std::to_string(level)).c_str(), level), 0u) << "level " << level;
  }
  const std::vector<std::string> records = Records();
  // Equal counts prove that none of the refused writes left a record behind.
  ASSERT_EQ(records.size(), c.on.size());
  for (size_t i = 0; i < c.on.size(); ++i) {
    // Only the end is compared, for example " L3 on 3", since the time and thread id before it
    // vary from run to run.
    const std::string tail = " L" + std::to_string(c.on[i]) + " on " + std::to_string(c.on[i]);
    ASSERT_GE(records[i].size(), tail.size());
    EXPECT_EQ(records[i].substr(records[i].size() - tail.size()), tail);
  }
}

// Bit n of the mask switches level n: 0x08 is bit 3 alone, and 0x80000003 is bits 0, 1 and 31.
// Levels 32 and 0x3FFFFFFF have no bit and must be refused; reduced modulo 32 they would become 0
// and 31, both on in that row, so a wrapped shift would show.
const LevelCase kLevelCases[] = {
    {"default_mask", kNoMask, {1, 3, 5}, {0, 2, 4, 6, 31}},
    {"errors_only", 0x08, {3}, {1, 5}},
    {"information_only", 0x02, {1}, {3, 5}},
    {"lowest_and_highest_bits", 0x80000003, {0, 1, 31}, {2, 3, 32, 0x3FFFFFFF}},
    {"nothing", 0, {}, {1, 3, 5}},
};
INSTANTIATE_TEST_SUITE_P(Masks, JournalLevelTest, ::testing::ValuesIn(kLevelCases),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(VyrJournalTest, RecordCarriesTimeThreadIdNameAndLevel) {
  void* handle = Open();
  ASSERT_NE(handle, nullptr);
  ASSERT_NE(setThreadName(handle, "Scanner", 0), 0u);
  ASSERT_EQ(write(handle, "first line", 1), 0u);
  const std::vector<std::string> records = Records();
  ASSERT_EQ(records.size(), 1u);
  const std::regex format(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[(\d+)\] \[Scanner\] L1 first line)");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(records[0], match, format)) << records[0];
  // The captured number must be the id of this very thread, not just any digits.
  EXPECT_EQ(match[1].str(), std::to_string(plat::CurrentThreadId()));
}

// Two host processes of one module title write one log file at once: every
// record of both arrives once and whole. The records are longer than a
// stream buffer, so each one leaves in more than one write.
TEST_F(VyrJournalTest, TwoProcessesSharingTheFileLoseAndTearNoRecord) {
  constexpr int kRecords = 300;
  constexpr size_t kLength = 6000;
  // The test opens no handle of its own; the folder is only stored in the settings, where the two
  // helper processes find it.
  Configure(kNoMask, m_folder.Path());
  // Each helper gets its tag, the record count, the record length and a private file in which it
  // reports "ok".
  auto writer = [&](const std::string& tag) {
    vyrtest::RunProgram(vyrtest::HelperProgram("journal_writer"),
                        {tag, std::to_string(kRecords), std::to_string(kLength), m_folder.File(tag + ".txt")});
  };
  // One thread for each program, so that the two run side by side instead of one after the other.
  std::thread first(writer, "one");
  std::thread second(writer, "two");
  first.join();
  second.join();
  EXPECT_EQ(vyrtest::ReadFile(m_folder.File("one.txt")), "ok");
  EXPECT_EQ(vyrtest::ReadFile(m_folder.File("two.txt")), "ok");

  // The text after the level is matched by hand: a regular expression over
  // thousands of characters overflows a thread's stack on Windows.
  std::map<std::string, int> seen;
  int torn = 0;
  const std::regex head(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[\d+\] \[-\])");
  for (const std::string& record : SplitLines(vyrtest::ReadFile(m_folder.File("journal_writer.log")))) {
    const size_t level = record.find(" L1 ");
    std::istringstream text(level == std::string::npos ? std::string() : record.substr(level + 4));
    std::string tag;
    // If no tag can be read, the number is not read either and i stays -1, which the check below
    // rejects.
    int i = -1;
    text >> tag >> i;
    const std::string id = tag + " " + std::to_string(i);
    // The conditions run left to right, so the text is cut only when a level was found. A whole
    // text is exactly 6000 characters: for "one 27" that is 6 for the id, a space, and 5993 times
    // 'b', because 27 % 26 is 1. The check on i also keeps the letter within a to z.
    const bool whole = level != std::string::npos && std::regex_match(record.substr(0, level), head) &&
                       (tag == "one" || tag == "two") && i >= 0 &&
                       record.substr(level + 4) == id + " " + std::string(kLength - id.size() - 1, 'a' + i % 26);
    if (whole) {
      ++seen[id];
    } else {
      ++torn;
    }
  }
  EXPECT_EQ(torn, 0);
  int missing = 0, repeated = 0;
  for (const char* tag : {"one", "two"}) {
    for (int i = 0; i < kRecords; ++i) {
      // An id that was never seen is inserted with count 0 and adds to missing; a count above 1
      // adds to repeated. Both comparisons add 0 or 1.
      const int count = seen[std::string(tag) + " " + std::to_string(i)];
      missing += count == 0;
      repeated += count > 1;
    }
  }
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(repeated, 0);
}

TEST_F(VyrJournalTest, TextIsWrittenAsDataNotAsFormat) {
  void* handle = Open();
  ASSERT_NE(handle, nullptr);
  // If this were used as a format, "%%x" would shrink to "%x" and the other specifiers would fetch
  // arguments that do not exist.
  const std::string text = "100% %s %n %d %%x %p";
  ASSERT_EQ(write(handle, text.c_str(), 3), 0u);
  const std::vector<std::string> records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].substr(records[0].size() - text.size()), text);
}

TEST_F(VyrJournalTest, ThreadNamesBelongToTheirThread) {
  void* handle = Open();
  ASSERT_NE(handle, nullptr);
  removeThreadName(handle, 0);  // the library outlives a test while the log holds it
  EXPECT_EQ(getThreadName(handle, nullptr, 0, 0), 0u);
  ASSERT_NE(setThreadName(handle, "Base", 0), 0u);
  EXPECT_NE(getThreadName(handle, nullptr, 0, 0), 0u);

  char name[16] = "garbage";
  // The result is the name's length without its zero, 4 for "Base". With a null buffer and size 0,
  // as above, the call only tells whether there is a name.
  EXPECT_EQ(getThreadName(handle, name, sizeof name, 0), 4u);
  EXPECT_STREQ(name, "Base");
  // "Base" needs 5 bytes with its zero. The call must then return 0 and empty the buffer, not
  // leave "abc" or a shortened name in it.
  char small[4] = "abc";
  EXPECT_EQ(getThreadName(handle, small, sizeof small, 0), 0u);  // no room for the zero
  EXPECT_STREQ(small, "");

  // Both start at values the checks below reject, so a thread that did nothing would fail the
  // test.
  uint32_t otherBefore = 1;
  uint32_t otherAfter = 0;
  std::string otherName;
  std::thread other([&] {
    otherBefore = getThreadName(handle, nullptr, 0, 0);
    setThreadName(handle, "Band", 0);
    char buffer[16] = {};
    otherAfter = getThreadName(handle, buffer, sizeof buffer, 0);
    otherName = buffer;
    write(handle, "from band", 1);
  });
  // The results are read only after the join, which also puts the record from this thread ahead of
  // "unnamed" in the file.
  other.join();
  EXPECT_EQ(otherBefore, 0u);
  EXPECT_EQ(otherAfter, 4u);
  EXPECT_EQ(otherName, "Band");
  // The name set in the other thread must not have replaced the one of this thread.
  EXPECT_EQ(getThreadName(handle, name, sizeof name, 0), 4u);
  EXPECT_STREQ(name, "Base");

  EXPECT_NE(removeThreadName(handle, 0), 0u);
  EXPECT_EQ(getThreadName(handle, nullptr, 0, 0), 0u);
  // A second removal finds nothing to remove and says so with 0.
  EXPECT_EQ(removeThreadName(handle, 0), 0u);
  ASSERT_EQ(write(handle, "unnamed", 1), 0u);

  const std::vector<std::string> records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_NE(records[0].find("] [Band] L1 from band"), std::string::npos) << records[0];
  EXPECT_NE(records[1].find("] [-] L1 unnamed"), std::string::npos) << records[1];
}

// Eight threads share one handle within a single process, unlike the two-process test, where each
// program has its own.
TEST_F(VyrJournalTest, ConcurrentWritesNeverInterleave) {
  void* handle = Open();
  ASSERT_NE(handle, nullptr);
  constexpr int kThreads = 8;
  constexpr int kLines = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      setThreadName(handle, ("Worker" + std::to_string(t)).c_str(), 0);
      // A long payload of the thread's own letter, so any mixing shows.
      const std::string payload(400, static_cast<char>('a' + t));
      for (int i = 0; i < kLines; ++i) write(handle, (std::to_string(i) + ":" + payload).c_str(), 1);
    });
  }
  for (std::thread& thread : threads) thread.join();

  // One digit is enough for the thread number because there are only 8 workers. The three groups
  // are worker, line number and payload.
  const std::regex format(R"(.* \[\d+\] \[Worker(\d)\] L1 (\d+):([a-z]+))");
  std::map<int, int> nextLine;
  const std::vector<std::string> records = Records();
  // 8 threads times 300 lines make 2400 records; fewer would mean lost lines, more would mean
  // split ones.
  ASSERT_EQ(records.size(), static_cast<size_t>(kThreads * kLines));
  for (const std::string& record : records) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(record, match, format)) << record.substr(0, 80);
    const int thread = std::stoi(match[1].str());
    EXPECT_EQ(match[3].str(), std::string(400, static_cast<char>('a' + thread)));
    // Each thread's lines keep their order.
    EXPECT_EQ(std::stoi(match[2].str()), nextLine[thread]++);
  }
}

TEST_F(VyrJournalTest, LogPathIsTheConfiguredFolder) {
  Configure(kNoMask, m_folder.Path());
  char buffer[kVyrJournalPathSize];
  const uint32_t length = getLogPath(buffer, sizeof buffer);
  ASSERT_NE(length, 0u);
  EXPECT_EQ(std::string(buffer), m_folder.Path());
  char small[4] = "abc";
  EXPECT_EQ(getLogPath(small, sizeof small), 0u);
  // As with thread names, a buffer that is too small is emptied.
  EXPECT_STREQ(small, "");
}

TEST_F(VyrJournalTest, LogPathDefaultsToTheTemporaryFolder) {
  char buffer[kVyrJournalPathSize];
  ASSERT_NE(getLogPath(buffer, sizeof buffer), 0u);
  // The expected path carries no trailing separator. A path of one character is left as it is, so
  // a root folder does not become empty.
  std::string temp = plat::TempFolder();
  while (temp.size() > 1 && plat::IsPathSeparator(temp.back())) temp.pop_back();
  EXPECT_EQ(std::string(buffer), temp);
}

TEST_F(VyrJournalTest, FileIsNamedAfterTheModuleTitleUpToItsLastDot) {
  Configure(kNoMask, m_folder.Path());
  vyrtest::TempFolder libraries;
  // A copy with a second dot in its name, to tell the last dot from the first: the log must be
  // called after "vyr.probe", not "vyr".
  ASSERT_TRUE(
      vyrtest::PlaceLibrary(vyrtest::FixtureLibrary("probe", "vyrprobe.dll"), libraries.Path(), "vyr.probe.dll"));
  plat::ModuleHandle dotted = plat::LoadLibraryPath(plat::JoinPath(libraries.Path(), "vyr.probe.dll").c_str());
  ASSERT_NE(dotted, nullptr);
  void* handle = create(dotted);
  ASSERT_NE(handle, nullptr);
  // TearDown releases this handle after the module it was made for has been unloaded below, so a
  // handle has to outlive its module.
  m_handles.push_back(handle);
  ASSERT_EQ(write(handle, "dotted", 1), 0u);
  // The platform may decorate the library name, so the expected log name is derived from the
  // native one, and the next check only looks for "vyr.probe.log" within it.
  const std::string native = plat::NativeLibraryName("vyr.probe.dll");
  const std::string logName = native.substr(0, native.rfind('.')) + ".log";
  ASSERT_NE(logName.find("vyr.probe.log"), std::string::npos);
  EXPECT_NE(vyrtest::ReadFile(m_folder.File(logName)).find("L1 dotted"), std::string::npos) << logName;
  plat::FreeLibrary(dotted);
}

TEST_F(VyrJournalTest, WritesWithoutTextOrHandleAreNotAccepted) {
  void* handle = Open();
  ASSERT_NE(handle, nullptr);
  EXPECT_NE(write(handle, nullptr, 1), 0u);  // no question bit: a write of nothing
  release(handle);
  // Keeps TearDown from releasing the same handle a second time.
  m_handles.clear();
  // The stale value is passed on purpose: the library has to recognise that it is no longer a
  // handle. Each call then reports failure in its own sense, non-zero for the write but 0 for the
  // question and the naming.
  EXPECT_NE(write(handle, "after release", 1), 0u);
  EXPECT_EQ(write(handle, nullptr, 1 | kVyrJournalLevelQuery), 0u);
  EXPECT_EQ(setThreadName(handle, "Page", 0), 0u);
  EXPECT_EQ(setThreadName(nullptr, "Page", 0), 0u);
  // None of the refused calls may have left a record, not even the one made while the handle was
  // still open.
  EXPECT_TRUE(Records().empty());
}

}  // namespace
