// Makes the scanner test program's allocations fail on demand, as if memory
// had run out: the global operator new of this program counts the calling
// thread's allocations while a FailingAllocations lives, lets the first
// `allowed` succeed and throws std::bad_alloc for every later one. Log lines
// written meanwhile are dropped, since keeping them would allocate (so it
// does not go together with a LogCapture).
#pragma once

#include <cstdint>

namespace vyrtest {

class FailingAllocations {
 public:
  explicit FailingAllocations(int32_t allowed);
  ~FailingAllocations();
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;

  // How many allocations were refused so far.
  int32_t Refused() const;
};

}  // namespace vyrtest
