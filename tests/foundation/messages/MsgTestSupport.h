// Messages that count their own deletions, for the queue and stage tests.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/messages/VyrMsg.h"

namespace vyrtest {

class CountedMsg : public CVyrMsg {
 public:
  CountedMsg(uint32_t type, std::atomic<int>* deletions, int serial = 0)
      : CVyrMsg(type), m_deletions(deletions), m_serial(serial) {}
  ~CountedMsg() override {
    if (m_deletions) ++*m_deletions;
  }
  int Serial() const { return m_serial; }

 private:
  std::atomic<int>* m_deletions;
  int m_serial;
};

inline int SerialOf(const CVyrMsg* msg) {
  auto* counted = dynamic_cast<const CountedMsg*>(msg);
  return counted ? counted->Serial() : -1;
}

}  // namespace vyrtest
