// How a filter reaches the host's error notification. The notification
// belongs to the process's scanner object, which lives above this folder:
// the product hands in the one function that passes a code on to it, and a
// filter calls NotifyFilterError without knowing who answers.
#pragma once

#include <cstdint>

// Passes `code` to the host's error notification.
using VyrFilterErrorNotifier = void (*)(int32_t code);

// Installs the notifier (null: none, so a code goes nowhere).
void SetFilterErrorNotifier(VyrFilterErrorNotifier notifier);
// Hands `code` to the installed notifier; nothing when none is installed.
void NotifyFilterError(int32_t code);
