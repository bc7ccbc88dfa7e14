// One open registry key, and the program key path under which the system
// keeps its configuration.
//
// Every operation answers the registry's result code (0 for success) unless
// stated otherwise; failures are returned, never thrown.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/base/VyrRect.h"
#include "platform/Platform.h"

class CRegistryKey {
 public:
  using HKEY = vyr::platform::RegKey;

  CRegistryKey() = default;
  ~CRegistryKey() { Close(); }
  CRegistryKey(const CRegistryKey&) = delete;
  CRegistryKey& operator=(const CRegistryKey&) = delete;

  // Opens the sub-key, creating it when missing. On failure the key held so
  // far stays held.
  int32_t Create(HKEY parent, const char* subKey);
  int32_t CreateCurrentUser(const char* subKey);
  int32_t CreateLocalMachine(const char* subKey);
  int32_t CreateClassesRoot(const char* subKey);
  int32_t Close();

  void Attach(HKEY key) { m_hKey = key; }
  HKEY Detach();
  HKEY Get() const { return m_hKey; }
  bool IsOpen() const { return m_hKey != nullptr; }

  // A 32-bit value whatever its stored type (at most four bytes, the bytes
  // not read are zero); the default on any failure.
  uint32_t QueryDWORDValue(const char* name, uint32_t defaultValue) const;
  // Reads into the caller's buffer; `size` is updated.
  int32_t QueryValue(void* buffer, const char* name, uint32_t* size) const;
  int32_t QueryValue(uint32_t& value, const char* name) const;
  int32_t QueryValue(VYRRECT& rect, const char* name) const;
  // The buffer on success, null on failure.
  void* QueryValue(const char* name, void* buffer, uint32_t* size) const;
  // The value's type and bytes as stored.
  int32_t QueryTypedValue(const char* name, uint32_t* type, void* buffer, uint32_t* size) const;
  // A string value (REG_SZ only) of at most `maxBytes` bytes, terminated.
  int32_t QueryStringValue(const char* name, std::string& text, uint32_t maxBytes = 260) const;

  int32_t SetDWORDValue(uint32_t value, const char* name);
  void SetDWORDValueNoResult(uint32_t value, const char* name) { SetDWORDValue(value, name); }
  int32_t SetStringValue(const char* text, const char* name);
  int32_t SetBinaryValue(const void* data, uint32_t size, const char* name);
  int32_t SetKeyValue(const char* subKey, const char* text, const char* name);
  static int32_t SetKeyValue(HKEY parent, const char* subKey, const char* text, const char* name);
  int32_t SetScanPanelRect(const VYRRECT& rect);

  // Deletes the sub-key with everything below it.
  int32_t RecurseDeleteKey(const char* subKey);

 private:
  static int32_t RecurseDeleteKey(HKEY parent, const char* subKey);

  HKEY m_hKey = nullptr;
};

// Sets the program key format "Software\Quorvel\VyrVScan\%s".
void InitRegistryKeyFormat();
// The file title of a path without its last extension ("a.b.dll" -> "a.b").
std::string ModuleTitleOf(const std::string& path);
// This library's file title without its last extension, copied into
// `buffer` (at least 260 characters); `buffer` is returned.
char* GetModuleTitle(char* buffer);
// The program key format filled with the module title (at least 260).
char* GetProgramKeyPath(char* buffer);
// Opens, creating it when missing, the current user's sub-key "Filter" of
// the program key "Software\Quorvel\VyrVScan\<module title>" into `key`
// (any key it held is closed first). The filter objects and the detectors
// that read its values open it this way; a key that cannot be had leaves
// `key` closed, so every value reads as absent. False then.
bool OpenFilterKey(CRegistryKey& key);
