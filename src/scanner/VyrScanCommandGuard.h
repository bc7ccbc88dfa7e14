// The in-OnScanEx flag for the length of one scope.
//
// The family's settings translation asks whether it runs inside the SCAN
// command's first half; the flag must be clear again on every way out of
// it, a thrown one included, so the first half holds this guard.
#pragma once

#include <atomic>

class CVyrScanCommandGuard {
 public:
  explicit CVyrScanCommandGuard(std::atomic<bool>& flag) : m_flag(flag) { m_flag.store(true); }
  ~CVyrScanCommandGuard() { m_flag.store(false); }
  CVyrScanCommandGuard(const CVyrScanCommandGuard&) = delete;
  CVyrScanCommandGuard& operator=(const CVyrScanCommandGuard&) = delete;

 private:
  std::atomic<bool>& m_flag;
};
