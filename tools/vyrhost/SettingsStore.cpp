/*
 * Gives the run a settings store and a scratch folder, and takes down what it made at the end. The
 * scratch folder comes first, because a private POSIX store lives inside it; Open then points the
 * registry at the store, by an environment variable on POSIX or by redirecting HKEY_CURRENT_USER
 * on Windows. A failure on the way leaves its text in m_error, which IsReady tests. SetUserDword
 * is static and writes to whichever store is in force when it is called.
 */
#include "tools/vyrhost/SettingsStore.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/Platform.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>

#include <cstdlib>
#endif

namespace vyrhost {

namespace {

// A fresh folder under the temporary folder; empty when none can be made.
std::string MakeScratchFolder() {
  static std::atomic<unsigned> made{0};
  std::error_code code;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(code);
  if (code) return "";
#ifdef _WIN32
  const unsigned long process = GetCurrentProcessId();
#else
  const unsigned long process = static_cast<unsigned long>(getpid());
#endif
  const auto stamp = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  // Each attempt takes a new number from made. create_directory returns false for a folder that
  // already exists, so one left by somebody else is passed over and not adopted.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path folder =
        temp / ("vyrhost-" + std::to_string(process) + "-" + std::to_string(stamp) + "-" + std::to_string(made++));
    if (std::filesystem::create_directory(folder, code)) return folder.string();
  }
  return "";
}

}  // namespace

SettingsStore::SettingsStore(const std::string& place) : m_scratch(MakeScratchFolder()) {
  if (m_scratch.empty()) {
    m_error = "cannot make a folder in the temporary folder";
    return;
  }
  Open(place);
}

SettingsStore::~SettingsStore() {
  Close();
  std::error_code code;
  // The overload with an error code reports a failed removal instead of throwing, since an
  // exception leaving a destructor would end the program.
  if (!m_scratch.empty()) std::filesystem::remove_all(m_scratch, code);
}

#ifdef _WIN32

const char* SettingsStore::UsageText() {
  return "the registry to use and change: HKCU (the user's own), or a key path under it that stands in "
         "for it; without it a private key is used and removed after the run";
}

void SettingsStore::Open(const std::string& place) {
  // m_key stays null and m_private false, so Close has nothing to undo and the user's own registry
  // is left in place.
  if (place == "HKCU" || place == "hkcu") return;
  m_private = place.empty();
  m_keyPath = m_private ? "Software\\Quorvel\\VyrHost\\Private\\" + std::to_string(GetCurrentProcessId()) : place;
  HKEY key = nullptr;
  const DWORD options = m_private ? REG_OPTION_VOLATILE : REG_OPTION_NON_VOLATILE;
  LONG status = RegCreateKeyExA(HKEY_CURRENT_USER, m_keyPath.c_str(), 0, nullptr, options, KEY_ALL_ACCESS, nullptr,
                                &key, nullptr);
  // The key has to be opened before this call; from here on HKEY_CURRENT_USER means the key
  // itself, for this whole process.
  if (status == ERROR_SUCCESS) status = RegOverridePredefKey(HKEY_CURRENT_USER, key);
  if (status != ERROR_SUCCESS) {
    if (key != nullptr) RegCloseKey(key);
    m_error = "cannot use the registry key " + m_keyPath + " (error " + std::to_string(status) + ")";
    return;
  }
  m_key = key;
}

void SettingsStore::Close() {
  if (m_key == nullptr) return;
  RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
  RegCloseKey(static_cast<HKEY>(m_key));
  if (m_private) RegDeleteTreeA(HKEY_CURRENT_USER, m_keyPath.c_str());
}

#else

const char* SettingsStore::UsageText() {
  return "the registry folder to use and change (the user's own is ~/.config/vyrvs/registry); without it "
         "a private one is used and removed after the run";
}

void SettingsStore::Open(const std::string& place) {
  m_private = place.empty();
  const std::string folder = m_private ? (std::filesystem::path(m_scratch) / "registry").string() : place;
  std::error_code code;
  std::filesystem::create_directories(folder, code);
  if (code || setenv("VYRVS_REGISTRY_DIR", folder.c_str(), 1) != 0)
    m_error = "cannot use the registry folder " + folder + (code ? " (" + code.message() + ")" : "");
}

void SettingsStore::Close() {}

#endif

bool SettingsStore::SetUserDword(const std::string& path, const char* name, uint32_t value) {
#ifdef _WIN32
  HKEY key = nullptr;
  LONG status = RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_ALL_ACCESS, nullptr, &key, nullptr);
  // Windows refuses a lasting key under a volatile one, which is the case under the private store,
  // so the same path is tried again as volatile.
  if (status == ERROR_CHILD_MUST_BE_VOLATILE) {
    status = RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr);
  }
  if (status != ERROR_SUCCESS) return false;
  const DWORD data = value;
  status = RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data));
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
#else
  vyr::platform::RegKey key = nullptr;
  if (vyr::platform::RegCreateKey(vyr::platform::HiveCurrentUser(), path.c_str(), &key) != vyr::platform::kErrorSuccess) return false;
  const bool set =
      vyr::platform::RegSetValue(key, name, vyr::platform::kRegDword, &value, sizeof(value)) == vyr::platform::kErrorSuccess;
  vyr::platform::RegCloseKey(key);
  return set;
#endif
}

}  // namespace vyrhost
