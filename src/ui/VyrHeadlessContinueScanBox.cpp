/*
 * Logs the question of the continue-scan box and then lets the caller's callback answer it, since
 * there is no window.
 */
#include "ui/VyrHeadlessContinueScanBox.h"

#include "foundation/log/LogFile.h"
#include "platform/Platform.h"

CVyrHeadlessContinueScanBox::CVyrHeadlessContinueScanBox(WaitProc wait)
    : m_pfnWait(wait != nullptr ? wait : vyr::platform::SleepMilliseconds) {}

int32_t CVyrHeadlessContinueScanBox::Run(const std::string& body, const std::string& caption, uint32_t style,
                                         PollProc poll, void* context) {
  CLogFile::Printf("CVsMsgBox, caption=\"%s\", style=%08Xh, text=\"%s\"", caption.c_str(), style, body.c_str());
  m_nPolls = 0;
  if (poll == nullptr) {
    CLogFile::Printf("CVsMsgBox, no poll callback: answered No");
    return kAnswerNo;
  }
  for (;;) {
    // As the box's timer: the first poll comes one interval after the box opened.
    m_pfnWait(kPollIntervalMs);
    ++m_nPolls;
    // Zero means no answer yet, and other values are returned unchanged. Replies of 0, 0 and 6
    // make three waits and three polls, and Run returns 6.
    if (const int32_t answer = poll(context); answer != 0) {
      CLogFile::Printf("CVsMsgBox, answered %d", answer);
      return answer;
    }
  }
}
