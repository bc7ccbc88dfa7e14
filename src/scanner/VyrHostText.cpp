#include "scanner/VyrHostText.h"

#include <vector>

std::string GetHostText(const vyrapi::DRIVERINFORMATION& record, const char* key) {
  if (record.lpfnGetString == nullptr || key == nullptr) return std::string();
  const int32_t length = record.lpfnGetString(key, nullptr, 0, record.lpContext);
  if (length <= 0) return std::string();
  std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
  record.lpfnGetString(key, buffer.data(), static_cast<uint32_t>(buffer.size()), record.lpContext);
  buffer[static_cast<size_t>(length)] = '\0';
  return std::string(buffer.data());
}
