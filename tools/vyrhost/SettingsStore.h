// The settings store the host double and the product it loads use: never
// the user's own unless asked. By default a private store is made for the
// run and removed after it (POSIX: a registry folder of its own, named to
// the product by VYRVS_REGISTRY_DIR; Windows: a volatile key that stands
// in for HKEY_CURRENT_USER in this process), with a scratch folder beside
// it for files nobody keeps.
//
// The host double is a test program, not part of the product, so it asks
// the system directly instead of widening the product's platform layer.
#pragma once

#include <cstdint>
#include <string>

namespace vyrhost {

class SettingsStore {
 public:
  // `place` empty: a private store. Else the store to use and keep: the
  // registry folder (POSIX); on Windows "HKCU" for the user's own
  // registry, or a key path under it that stands in for it.
  explicit SettingsStore(const std::string& place);
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  bool IsReady() const { return m_error.empty(); }
  const std::string& Error() const { return m_error; }
  bool IsPrivate() const { return m_private; }
  // A folder of the run's own, removed after it.
  const std::string& ScratchFolder() const { return m_scratch; }

  // What the usage says of the option, for this build.
  static const char* UsageText();
  // A DWORD of the current user's settings at `path`, its keys made as
  // needed; under the private store of Windows (a volatile key) the keys
  // are made volatile, as the system asks of a volatile key's children.
  static bool SetUserDword(const std::string& path, const char* name, uint32_t value);

 private:
  // The system's part: the store taken into use, and given up.
  void Open(const std::string& place);
  void Close();

  bool m_private = false;
  std::string m_error;
  std::string m_scratch;
  void* m_key = nullptr;  // Windows: the key standing in for HKEY_CURRENT_USER
  std::string m_keyPath;  // Windows: the private key's path, removed after the run
};

}  // namespace vyrhost
