// Marks the host's SCAN handling for as long as it runs.
//
// Some scan settings are made differently when they go out with SCAN than
// when the scanner thread makes them again before a manually fed sheet (the
// scanner's batch separation is one). The SCAN handling holds this guard on
// its stack; the flag is set while it lives and put back when it goes, on
// every way out, an exception included. The flag is atomic because the
// scanner thread may read it while the host's thread is inside SCAN.
#pragma once

#include <atomic>

class CVyrScanCommandGuard {
 public:
  explicit CVyrScanCommandGuard(std::atomic<bool>& inScanCommand) noexcept
      : m_inScanCommand(inScanCommand), m_wasSet(inScanCommand.exchange(true)) {}
  // A SCAN handled inside another (which the command lock allows) leaves
  // the flag set for the outer one.
  ~CVyrScanCommandGuard() { m_inScanCommand.store(m_wasSet); }

  CVyrScanCommandGuard(const CVyrScanCommandGuard&) = delete;
  CVyrScanCommandGuard& operator=(const CVyrScanCommandGuard&) = delete;

 private:
  std::atomic<bool>& m_inScanCommand;
  const bool m_wasSet;
};
