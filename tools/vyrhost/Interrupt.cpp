/*
 * Counts Ctrl-C through one atomic flag: a console handler on Windows, or a detached sigwait
 * thread on POSIX, calls Take, and InterruptRequested reads what Take has set.
 */
#include "tools/vyrhost/Interrupt.h"

#include <atomic>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <thread>
#endif

namespace vyrhost {

namespace {

std::atomic<bool> g_requested{false};

void Take() {
  // exchange hands back the old value, so when two calls race, one sees false and returns while
  // the other ends the process.
  if (g_requested.exchange(true)) {
#ifdef _WIN32
    ExitProcess(kInterruptedExitCode);
#else
    _exit(kInterruptedExitCode);
#endif
  }
}

#ifdef _WIN32
BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  Take();
  return TRUE;
}
#endif

}  // namespace

void WatchForInterrupt() {
#ifdef _WIN32
  SetConsoleCtrlHandler(&OnConsoleControl, TRUE);
#else
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
  std::thread([set] {
    for (;;) {
      int signal = 0;
      if (sigwait(&set, &signal) == 0 && signal == SIGINT) Take();
    }
  }).detach();
#endif
}

bool InterruptRequested() { return g_requested.load(); }

}  // namespace vyrhost
