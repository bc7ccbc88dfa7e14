#include "foundation/messages/VyrCriticalSection.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "common/LogCapture.h"

namespace {

TEST(VyrCriticalSectionTest, GuardLogsTheFourLinesAroundTheSection) {
  vyrtest::LogCapture log;
  CVyrCriticalSection section;
  {
    CVyrCriticalSectionGuard guard(&section);
    log.Clear();  // lines before this point are the guard's entry
  }
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Leaving CriticalSection...", "Left CriticalSection."}));
  log.Clear();
  section.Lock();
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Entering CriticalSection...", "Entered CriticalSection."}));
  section.Unlock();
}

TEST(VyrCriticalSectionTest, ExcludesOtherThreads) {
  CVyrCriticalSection section;
  int counter = 0;  // guarded only by the section: a race would show under the thread sanitizer
  auto work = [&] {
    for (int i = 0; i < 2000; ++i) {
      CVyrCriticalSectionGuard guard(&section);
      ++counter;
    }
  };
  std::thread t1(work);
  std::thread t2(work);
  t1.join();
  t2.join();
  EXPECT_EQ(counter, 4000);
}

}  // namespace
