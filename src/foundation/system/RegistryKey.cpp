// The registry key wrapper and the program key path.
#include "foundation/system/RegistryKey.h"

#include "foundation/base/InstanceHandle.h"
#include "foundation/log/LogFile.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace platform = vyr::platform;

namespace {
// A key path as a log line can hold it: a control character would break the
// line, so it shows as '?'.
std::string Printable(const char* path) {
  // A std::string must not be built from a null pointer, so a null path is replaced by a text that
  // can be logged.
  std::string text = path != nullptr ? path : "(null)";
  for (char& c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would pass as below 0x20; the cast
    // keeps them unchanged in the log.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return text;
}
}  // namespace

int32_t CRegistryKey::Create(HKEY parent, const char* subKey) {
  HKEY key = nullptr;
  int32_t code = platform::RegCreateKey(parent, subKey, &key, nullptr, platform::kKeyAllAccess);
  if (code != platform::kErrorSuccess) {
    LogError("CRegistryKey::Create, %s failed (%d)", Printable(subKey).c_str(), static_cast<int>(code));
    return code;
  }
  // The old key is closed only after the new one is open, so `parent` may be the very key this
  // object holds.
  Close();
  m_hKey = key;
  return platform::kErrorSuccess;
}

int32_t CRegistryKey::CreateCurrentUser(const char* subKey) { return Create(platform::HiveCurrentUser(), subKey); }
int32_t CRegistryKey::CreateLocalMachine(const char* subKey) { return Create(platform::HiveLocalMachine(), subKey); }
int32_t CRegistryKey::CreateClassesRoot(const char* subKey) { return Create(platform::HiveClassesRoot(), subKey); }

// The member is cleared even when the close reports a failure, so a second call, or the destructor
// after it, finds null and does nothing.
int32_t CRegistryKey::Close() {
  if (m_hKey == nullptr) return platform::kErrorSuccess;
  int32_t code = platform::RegCloseKey(m_hKey);
  m_hKey = nullptr;
  return code;
}

// Ownership passes to the caller, who must close the key; the destructor then has nothing left to
// close.
CRegistryKey::HKEY CRegistryKey::Detach() {
  HKEY key = m_hKey;
  m_hKey = nullptr;
  return key;
}

// The default stands in for a failed read only: a stored 0 comes back as 0.
uint32_t CRegistryKey::QueryDWORDValue(const char* name, uint32_t defaultValue) const {
  uint32_t value = 0;
  return QueryValue(value, name) == platform::kErrorSuccess ? value : defaultValue;
}

// On entry `size` holds the capacity of the buffer. The stored type is dropped here;
// QueryTypedValue hands it out. With no key open, neither buffer nor size is touched.
int32_t CRegistryKey::QueryValue(void* buffer, const char* name, uint32_t* size) const {
  if (m_hKey == nullptr) return platform::kErrorInvalidHandle;
  uint32_t type = 0;
  return platform::RegQueryValue(m_hKey, name, &type, buffer, size);
}

// Whatever the stored type: at most four bytes, the bytes not read stay
// zero. A longer value does not fit and counts as a failure.
int32_t CRegistryKey::QueryValue(uint32_t& value, const char* name) const {
  uint8_t bytes[4] = {};
  uint32_t size = sizeof(bytes);
  int32_t code = QueryValue(bytes, name, &size);
  if (code == platform::kErrorSuccess) {
    // The first byte is the lowest, whatever the byte order of the machine: 2C 01 00 00 gives
    // 0x12C, which is 300. On failure `value` keeps what it held.
    value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
  }
  return code;
}

int32_t CRegistryKey::QueryValue(VYRRECT& rect, const char* name) const {
  // Reading into a local copy leaves the caller's rectangle unchanged when the read fails.
  VYRRECT read{};
  uint32_t size = sizeof(read);
  int32_t code = QueryValue(&read, name, &size);
  if (code == platform::kErrorSuccess) rect = read;
  return code;
}

void* CRegistryKey::QueryValue(const char* name, void* buffer, uint32_t* size) const {
  return QueryValue(buffer, name, size) == platform::kErrorSuccess ? buffer : nullptr;
}

int32_t CRegistryKey::QueryTypedValue(const char* name, uint32_t* type, void* buffer, uint32_t* size) const {
  if (m_hKey == nullptr) return platform::kErrorInvalidHandle;
  return platform::RegQueryValue(m_hKey, name, type, buffer, size);
}

// `text` is assigned only at the end, so every failure leaves it as it was. The limit counts a
// stored terminating zero too: with 260 bytes, a terminated string can have 259 characters.
int32_t CRegistryKey::QueryStringValue(const char* name, std::string& text, uint32_t maxBytes) const {
  if (m_hKey == nullptr) return platform::kErrorInvalidHandle;
  std::string buffer(maxBytes, '\0');
  uint32_t size = maxBytes;
  uint32_t type = 0;
  int32_t code = platform::RegQueryValue(m_hKey, name, &type, buffer.data(), &size);
  if (code != platform::kErrorSuccess) return code;
  if (type != platform::kRegSz) return platform::kErrorInvalidParameter;
  // A stored string need not carry its terminating zero: stop at the first
  // zero or at the end of what was read, whichever comes first.
  buffer.resize(size);
  // For the stored bytes "abc" and a zero, size is 4, the zero is found at 3 and the text becomes
  // "abc".
  size_t end = buffer.find('\0');
  if (end != std::string::npos) buffer.resize(end);
  text = buffer;
  return platform::kErrorSuccess;
}

int32_t CRegistryKey::SetDWORDValue(uint32_t value, const char* name) {
  if (m_hKey == nullptr) return platform::kErrorInvalidHandle;
  // Lowest byte first, the order in which QueryValue puts the number together again: 300 is stored
  // as 2C 01 00 00.
  uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  return platform::RegSetValue(m_hKey, name, platform::kRegDword, bytes, sizeof(bytes));
}

int32_t CRegistryKey::SetStringValue(const char* text, const char* name) {
  if (m_hKey == nullptr) return platform::kErrorInvalidHandle;
  if (text == nullptr) return platform::kErrorInvalidParameter;
  // The terminating zero is stored as well, so "abc" takes 4 bytes and an empty text takes 1.
  return platform::RegSetValue(m_hKey, name, platform::kRegSz, text, uint32_t(std::strlen(text) + 1));
}

int32_t CRegistryKey::SetBinaryValue(const void* data, uint32_t size, const char* name) {
  if (m_hKey == nullptr) return platform::kErrorInvalidHandle;
  return platform::RegSetValue(m_hKey, name, platform::kRegBinary, data, size);
}

// The temporary key closes itself on return. The sub-key is created before the text is checked, so
// a null text fails but leaves the sub-key behind.
int32_t CRegistryKey::SetKeyValue(HKEY parent, const char* subKey, const char* text, const char* name) {
  CRegistryKey key;
  int32_t code = key.Create(parent, subKey);
  if (code != platform::kErrorSuccess) return code;
  return key.SetStringValue(text, name);
}

int32_t CRegistryKey::SetKeyValue(const char* subKey, const char* text, const char* name) {
  if (m_hKey == nullptr) return platform::kErrorInvalidHandle;
  return SetKeyValue(m_hKey, subKey, text, name);
}

int32_t CRegistryKey::SetScanPanelRect(const VYRRECT& rect) {
  // The bytes are stored as they lie in memory, so the layout of VYRRECT is the stored format;
  // changing it makes values already stored unreadable as rectangles.
  return SetBinaryValue(&rect, sizeof(rect), "ScanPanelRect");
}

int32_t CRegistryKey::RecurseDeleteKey(const char* subKey) {
  if (m_hKey == nullptr) return platform::kErrorInvalidHandle;
  return RecurseDeleteKey(m_hKey, subKey);
}

// Works depth first: each sub-key is emptied and deleted before its parent. The first failure ends
// the whole run, and what was deleted up to then stays deleted.
int32_t CRegistryKey::RecurseDeleteKey(HKEY parent, const char* subKey) {
  CRegistryKey key;
  HKEY opened = nullptr;
  int32_t code = platform::RegOpenKey(parent, subKey, &opened, platform::kKeyAllAccess);
  if (code != platform::kErrorSuccess) return code;
  // From here on the holder closes the handle on every early return.
  key.Attach(opened);
  // Always index 0: every deletion moves the next sub-key to the front.
  char name[257];
  while ((code = platform::RegEnumKey(opened, 0, name, sizeof(name))) == platform::kErrorSuccess) {
    code = RecurseDeleteKey(opened, name);
    // Going on would never end: a sub-key that cannot be deleted stays at index 0 and would be
    // listed again.
    if (code != platform::kErrorSuccess) return code;
  }
  // Only the end of the list proves the key empty; any other enumeration error stops before the
  // delete.
  if (code != platform::kErrorNoMoreItems) return code;
  // Releases this function's own handle before the key it refers to is deleted.
  key.Close();
  return platform::RegDeleteKey(parent, subKey);
}

// ---------------------------------------------------------------- module and key path
namespace {
std::atomic<bool> g_keyFormatSet{false};
constexpr const char* kProgramKeyFormat = "Software\\Quorvel\\VyrVScan\\%s";
constexpr size_t kBufferChars = platform::kMaxPath;
}  // namespace

// Until this has run, GetProgramKeyPath answers an empty path. OpenFilterKey composes its own path
// and does not depend on it.
void InitRegistryKeyFormat() { g_keyFormatSet.store(true); }

std::string ModuleTitleOf(const std::string& path) {
  std::string title = platform::FileTitle(path);
  size_t dot = title.rfind('.');
  if (dot != std::string::npos) title.resize(dot);
  return title;
}

char* GetModuleTitle(char* buffer) {
  buffer[0] = '\0';
  char path[kBufferChars + 1] = {};
  uint32_t length = platform::GetModuleFileName(OwnModuleHandle(), path, kBufferChars);
  // A length that reaches the limit is treated as a cut path, and the title stays empty as set
  // above.
  if (length == 0 || length >= kBufferChars) return buffer;
  std::string title = ModuleTitleOf(path);
  if (title.size() >= kBufferChars) title.resize(kBufferChars - 1);
  std::memcpy(buffer, title.c_str(), title.size() + 1);
  return buffer;
}

char* GetProgramKeyPath(char* buffer) {
  char title[kBufferChars];
  GetModuleTitle(title);
  if (!g_keyFormatSet.load()) {
    buffer[0] = '\0';  // the format is empty until the start-up sets it
    return buffer;
  }
  // A title too long for the buffer leaves the path cut at its end.
  if (std::snprintf(buffer, kBufferChars, kProgramKeyFormat, title) < 0) buffer[0] = '\0';
  return buffer;
}

bool OpenFilterKey(CRegistryKey& key) {
  key.Close();
  char title[kBufferChars] = {};
  GetModuleTitle(title);
  char path[2 * kBufferChars] = {};
  // The fixed parts take 26 and 7 characters and the title at most 259, so 292 and the zero fit
  // into the doubled buffer.
  std::snprintf(path, sizeof(path), "Software\\Quorvel\\VyrVScan\\%s\\Filter", title);
  CRegistryKey opened;
  if (opened.CreateCurrentUser(path) != platform::kErrorSuccess) return false;
  // Attach overwrites without closing, hence the Close at the start. Detach empties `opened`,
  // whose destructor would otherwise close the key just handed over.
  key.Attach(opened.Detach());
  return true;
}
