// The user of the machine-wide lock library (vyrgate).
#pragma once

#include <cstdint>

#include "foundation/system/VyrLibrary.h"

// The machine-wide lock that keeps engines which must never run twice at
// once on the machine apart, across every process.
class CVyrLockUser : public CVyrLibrary {
 public:
  using EnterFunction = uint32_t (*)(uint32_t lockId, uint32_t timeoutMs);
  using LeaveFunction = uint32_t (*)(uint32_t lockId);

  CVyrLockUser() = default;
  ~CVyrLockUser() override = default;

  // True when the lock library is loaded and both entry points were found.
  virtual bool Init();
  // Blocks until no other thread of any process holds lock 0.
  void Lock();
  void Unlock();

 private:
  EnterFunction m_pfnEnter = nullptr;
  LeaveFunction m_pfnLeave = nullptr;
};
