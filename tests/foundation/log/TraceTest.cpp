// The write path of the log against entry points of the test's own, which
// record what the library would have been told.
#include "foundation/log/Trace.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/Platform.h"

namespace platform = vyr::platform;

namespace {

// What a fake library saw, in order. One instance at a time (the entry
// points are plain functions).
struct FakeJournal {
  // One string for each recorded call, such as "write 1 first 1" or "name Driver", so a test can
  // compare text and order together. Level questions are counted apart in levelQueries and do not
  // appear here.
  std::vector<std::string> events;
  // Looking up a level that is not listed inserts false, so levels other than 1, 3 and 5 count as
  // off.
  std::map<uint32_t, bool> enabled{{1, true}, {3, true}, {5, true}};
  std::map<std::thread::id, std::string> names;
  uint32_t levelQueries = 0;
  uint32_t lastErrorWhileWriting = 0;
  static FakeJournal* current;
};
FakeJournal* FakeJournal::current = nullptr;

// The handle only has to be non-null; the other entry points ignore it and go through
// FakeJournal::current.
void* Create(void*) { return &FakeJournal::current; }
void Release(void*) { FakeJournal::current->events.push_back("release"); }
uint32_t Write(void*, const char* text, uint32_t level) {
  FakeJournal& j = *FakeJournal::current;
  platform::SetLastErrorValue(0xDEAD);  // the library may change it; the caller must not see that
  // Null text turns the call into a question about the level, with the query bit masked off before
  // the lookup. The two uses answer in opposite senses: 1 means enabled for a question, while 0
  // means written for a line.
  if (text == nullptr) {
    ++j.levelQueries;
    return j.enabled[level & ~kVyrJournalLevelQuery] ? 1 : 0;
  }
  j.events.push_back("write " + std::to_string(level) + " " + text);
  return 0;
}
uint32_t GetPath(char* buffer, uint32_t size) {
  std::snprintf(buffer, size, "%s", "journal-folder");
  return 1;
}
uint32_t SetName(void*, const char* name, uint32_t) {
  FakeJournal::current->names[std::this_thread::get_id()] = name;
  FakeJournal::current->events.push_back(std::string("name ") + name);
  return 1;
}
// Leaves the buffer alone and only says whether the calling thread has a name, which is enough to
// decide if a default one is needed.
uint32_t GetName(void*, char*, uint32_t, uint32_t) {
  return FakeJournal::current->names.count(std::this_thread::get_id()) ? 1 : 0;
}
uint32_t RemoveName(void*, uint32_t) {
  FakeJournal::current->names.erase(std::this_thread::get_id());
  FakeJournal::current->events.push_back("remove");
  return 1;
}

// Plays the loader and lets a test fail each stage by itself: not ready yet, library absent, or
// one entry point lacking. The load counter shows how often the library was searched for.
class FakeSource : public CTrace::EntryPointSource {
 public:
  bool present = true;
  bool ready = true;    // false: no loader handed over yet
  std::string missing;  // an entry point the library lacks
  int loads = 0;
  bool IsReady() const override { return ready; }
  bool Load() override {
    ++loads;
    return present;
  }
  void* Resolve(const char* name) override {
    // Checked before the table, so a single name can be withheld while the others still resolve.
    if (missing == name) return nullptr;
    static const std::map<std::string, void*> table = {
        {"VyrInfoCreateInfoHandle", reinterpret_cast<void*>(&Create)},
        {"VyrInfoReleaseInfoHandle", reinterpret_cast<void*>(&Release)},
        {"VyrInfoWriteLogA", reinterpret_cast<void*>(&Write)},
        {"VyrInfoGetLogPathA", reinterpret_cast<void*>(&GetPath)},
        {"VyrInfoSetThreadNameA", reinterpret_cast<void*>(&SetName)},
        {"VyrInfoGetThreadNameA", reinterpret_cast<void*>(&GetName)},
        {"VyrInfoRemoveThreadName", reinterpret_cast<void*>(&RemoveName)},
    };
    auto it = table.find(name);
    return it == table.end() ? nullptr : it->second;
  }
};

class LogBinding : public ::testing::Test {
 protected:
  // The entry points reach the journal only through this pointer, so it is set before the test
  // body runs. It is cleared after the body, when the local CTrace objects have already released
  // their handles into the journal.
  LogBinding() { FakeJournal::current = &m_journal; }
  ~LogBinding() override { FakeJournal::current = nullptr; }

  // The format positions count the hidden this as argument 1, which makes format the 4th and the
  // variable arguments start at the 5th.
  bool Line(CTrace& trace, uint32_t level, const char* format, ...) VYR_PRINTF_FORMAT(4, 5) {
    va_list args;
    va_start(args, format);
    bool ok = trace.VWriteLine(level, format, args);
    va_end(args);
    return ok;
  }

  FakeJournal m_journal;
  FakeSource m_source;
};

TEST_F(LogBinding, AnUnnamedThreadIsNamedDriverBeforeItsFirstLine) {
  CTrace trace(&m_source);
  // Nothing calls Init here: the first line binds the library itself, and the thread is named
  // once, not again for the second line.
  ASSERT_TRUE(Line(trace, 1, "first %d", 1));
  ASSERT_TRUE(Line(trace, 1, "second"));
  EXPECT_EQ(m_journal.events, (std::vector<std::string>{"name Driver", "write 1 first 1", "write 1 second"}));
}

// Lines written before the start-up hands over the loader are not written,
// and they do not use up the one attempt to bind.
TEST_F(LogBinding, LinesBeforeTheLoaderIsHandedOverLeaveTheBindingForLater) {
  CTrace trace(&m_source);
  // While not ready, the line fails without a Load call. The counter is still 0 afterwards, and
  // the later line brings it to 1.
  m_source.ready = false;
  EXPECT_FALSE(Line(trace, 1, "early"));
  EXPECT_FALSE(trace.IsBound());
  EXPECT_EQ(m_source.loads, 0);
  m_source.ready = true;
  ASSERT_TRUE(Line(trace, 1, "later"));
  EXPECT_EQ(m_source.loads, 1);
  EXPECT_EQ(m_journal.events, (std::vector<std::string>{"name Driver", "write 1 later"}));
}

TEST_F(LogBinding, ANamedThreadKeepsItsName) {
  CTrace trace(&m_source);
  // Also binds on demand; the line that follows finds the name and adds no "name Driver" event.
  ASSERT_TRUE(trace.SetThreadName("Scanner"));
  ASSERT_TRUE(Line(trace, 3, "x"));
  EXPECT_EQ(m_journal.events, (std::vector<std::string>{"name Scanner", "write 3 x"}));
  trace.RemoveThreadName();
  EXPECT_EQ(m_journal.events.back(), "remove");
}

TEST_F(LogBinding, ASwitchedOffLevelIsNotFormattedWhileOthersStillWrite) {
  CTrace trace(&m_source);
  // Binds first, because a level is only asked about once the library is bound; without this line
  // the bad pointer below would be formatted.
  ASSERT_TRUE(Line(trace, 1, "bind"));
  m_journal.enabled[1] = false;
  // A %s with a bad pointer would crash if the line were formatted.
  EXPECT_FALSE(Line(trace, 1, "%s", reinterpret_cast<const char*>(1)));
  EXPECT_TRUE(Line(trace, 3, "error %s", "line"));
  EXPECT_EQ(m_journal.events.back(), "write 3 error line");
  EXPECT_FALSE(trace.IsLevelEnabled(1));
  EXPECT_TRUE(trace.IsLevelEnabled(3));
}

TEST_F(LogBinding, TheFirstLineIsFormattedBeforeBindingEvenWhenItsLevelIsOff) {
  m_journal.enabled[1] = false;
  CTrace trace(&m_source);
  EXPECT_TRUE(Line(trace, 1, "very first"));
  EXPECT_EQ(m_journal.levelQueries, 0u) << "no level question before the library is bound";
  EXPECT_EQ(m_journal.events.back(), "write 1 very first");
}

TEST_F(LogBinding, LinesUpTo1023CharactersPassWholeAndLongerOnesAreCut) {
  CTrace trace(&m_source);
  // 1023 characters and the ending zero make 1024 bytes, the longest text that passes uncut. The
  // 5000 characters further down come out as their first 1023.
  std::string exact(1023, 'a');
  ASSERT_TRUE(Line(trace, 1, "%s", exact.c_str()));
  EXPECT_EQ(m_journal.events.back(), "write 1 " + exact);
  std::string longer(5000, 'b');
  ASSERT_TRUE(Line(trace, 1, "%s", longer.c_str()));
  EXPECT_EQ(m_journal.events.back(), "write 1 " + std::string(1023, 'b'));
}

TEST_F(LogBinding, TextWithPercentSignsGoesOutAsData) {
  CTrace trace(&m_source);
  ASSERT_TRUE(trace.WriteText(1, "100% %s %n done"));
  EXPECT_EQ(m_journal.events.back(), "write 1 100% %s %n done");
}

TEST_F(LogBinding, NoCallChangesTheCallersLastError) {
  CTrace trace(&m_source);
  // Write sets the value to 0xDEAD on each call, so 1234 survives only if it is saved and restored
  // around the library. The first line also covers the binding itself.
  platform::SetLastErrorValue(1234);
  Line(trace, 1, "a");
  trace.WriteText(3, "b");
  trace.IsLevelEnabled(1);
  trace.SetThreadName("Band");
  trace.RemoveThreadName();
  char folder[260];
  trace.GetLogFolder(folder, sizeof(folder));
  EXPECT_EQ(platform::GetLastErrorValue(), 1234u);
}

TEST_F(LogBinding, AMissingLibraryWritesNothingAndIsSearchedForOnce) {
  m_source.present = false;
  CTrace trace(&m_source);
  std::vector<std::thread> threads;
  // Four threads race for the first binding, and the main thread tries again after them; all five
  // attempts together may cause one Load only.
  for (int i = 0; i < 4; ++i) threads.emplace_back([&] { EXPECT_FALSE(Line(trace, 3, "lost too")); });
  for (auto& t : threads) t.join();
  platform::SetLastErrorValue(77);  // after the joins, which may change it on Windows
  EXPECT_FALSE(Line(trace, 1, "lost"));
  EXPECT_EQ(platform::GetLastErrorValue(), 77u);
  EXPECT_EQ(m_source.loads, 1);
  EXPECT_TRUE(m_journal.events.empty());
}

TEST_F(LogBinding, ALibraryLackingAnEntryPointIsNotBound) {
  // Six of the seven entry points still resolve, yet the binding is refused as a whole and no call
  // reaches the journal.
  m_source.missing = "VyrInfoGetThreadNameA";
  CTrace trace(&m_source);
  EXPECT_FALSE(trace.Init());
  EXPECT_FALSE(Line(trace, 1, "lost"));
  EXPECT_TRUE(m_journal.events.empty());
}

TEST_F(LogBinding, TheLogFolderComesFromTheLibrary) {
  CTrace trace(&m_source);
  char folder[260] = {};
  ASSERT_TRUE(trace.GetLogFolder(folder, sizeof(folder)));
  EXPECT_STREQ(folder, "journal-folder");
}

TEST_F(LogBinding, DestroyingABoundBindingReleasesTheHandle) {
  {
    // The inner scope ends the binding while the journal is still current, so the release event
    // can be recorded and checked.
    CTrace trace(&m_source);
    ASSERT_TRUE(trace.Init());
  }
  EXPECT_EQ(m_journal.events.back(), "release");
}

}  // namespace
