// The host's text for an English key text, through its text callback.
//
// Every text a dialog or a question shows is the host's translation: the
// callback is asked first with a null buffer for the length, then with a
// buffer one longer. No callback, or a length of 0 or less, gives an empty
// text. A second answer longer than the first is cut where the first ended;
// a length beyond kMaxHostTextLength is cut there (with an error line).
#pragma once

#include <cstddef>
#include <string>

#include "scanner/VyrPublicApi.h"

// Far beyond any caption, message or button text.
constexpr size_t kMaxHostTextLength = 65535;

std::string GetHostText(const vyrapi::DRIVERINFORMATION& record, const char* key);
