#include "scanner/VyrHostText.h"

#include <algorithm>
#include <vector>

#include "foundation/log/LogFile.h"

std::string GetHostText(const vyrapi::DRIVERINFORMATION& record, const char* key) {
  if (record.lpfnGetString == nullptr || key == nullptr) return std::string();
  const int32_t answered = record.lpfnGetString(key, nullptr, 0, record.lpContext);
  if (answered <= 0) return std::string();
  // The length is the host's word: the buffer is never made larger than any
  // text a question or a dialog shows, so a wrong answer cannot make the
  // library take gigabytes (or throw inside a dialog procedure).
  const size_t length = std::min(static_cast<size_t>(answered), kMaxHostTextLength);
  if (length < static_cast<size_t>(answered)) {
    LogError("GetHostText, the host's text for \"%s\" claims %d characters; cut at %zu", key, answered, length);
  }
  std::vector<char> buffer(length + 1, '\0');
  record.lpfnGetString(key, buffer.data(), static_cast<uint32_t>(buffer.size()), record.lpContext);
  buffer[length] = '\0';
  return std::string(buffer.data());
}
