// CVyrHeadlessContinueScanBox: the continue-scan box where the library has
// no windows to show it in (every build but Windows).
//
// Nothing is drawn and no user can click: the box waits, polling its
// callback every 500 ms on the platform's clock, until the callback gives
// an answer (the scanner's start button Yes, its stop button No, or the
// host's abort No). A box without a callback could never be answered, so
// it answers No at once, which ends the batch instead of hanging it.
// The texts go to the log, so a reader sees what would have been asked.
#pragma once

#include <cstdint>
#include <string>

#include "acquisition/VyrContinueScanBox.h"

class CVyrHeadlessContinueScanBox : public CVyrContinueScanBox {
 public:
  // The pause between two polls; the platform's sleep unless a test gives
  // its own.
  using WaitProc = void (*)(uint32_t milliseconds);

  explicit CVyrHeadlessContinueScanBox(WaitProc wait = nullptr);

  int32_t Run(const std::string& body, const std::string& caption, uint32_t style, PollProc poll,
              void* context) override;

  // Polls made by the last Run.
  uint32_t PollCount() const { return m_nPolls; }

 private:
  WaitProc m_pfnWait;
  uint32_t m_nPolls = 0;
};
