// Connects the diagnostics to the layers below them, which never reach up:
// the log is handed the loader of its library (the loader itself logs), and
// the message queues the dump that describes a message. The start-up calls
// it once before the first line; a program that logs without the start-up
// (a helper program, a test) calls it itself. Calling it again is harmless.
#pragma once

void ConnectDiagnostics();
