// Ctrl-C (SIGINT, the console's break) as a host takes it: the first ends
// the batch between two pages, so the pages so far stay whole and the
// scanner is unloaded; a second one ends the program at once (exit 130),
// which can leave no cut file under a page's name either, since pages are
// written under a temporary name first.
//
// The host double is a test program, not part of the product, so it asks
// the system directly instead of widening the product's platform layer.
#pragma once

namespace vyrhost {

// The exit code of a program ended by Ctrl-C, as shells report it.
constexpr int kInterruptedExitCode = 130;

// Starts watching. Call it before the product starts a thread: on POSIX
// the signal is then blocked in every thread and taken by a thread of its
// own, so no wait inside the product is broken off by it.
void WatchForInterrupt();
// True once Ctrl-C came.
bool InterruptRequested();

}  // namespace vyrhost
