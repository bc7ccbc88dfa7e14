/*
 * Gives a test its own process-wide state and puts the old one back when the object dies: an
 * environment variable, a temporary folder, or a registry built on both. The registry sandbox
 * makes its folder, points VYRVS_REGISTRY_DIR at it and, on Windows, clears the listed keys. On
 * destruction it clears them again, then restores the variable, and removes the folder last.
 */
#include "common/TestSupport.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <random>

#include "foundation/system/RegistryKey.h"
#include "platform/Platform.h"

namespace platform = vyr::platform;

namespace vyrtest {

ScopedEnvironment::ScopedEnvironment(const char* name, const char* value) : m_name(name) {
  m_previous = platform::GetEnvironment(name);
  m_hadPrevious = !m_previous.empty();
  platform::SetEnvironment(name, value);
}

ScopedEnvironment::~ScopedEnvironment() {
  platform::SetEnvironment(m_name.c_str(), m_hadPrevious ? m_previous.c_str() : nullptr);
}

TempFolder::TempFolder() {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    auto candidate = base / ("vyrvs-test-" + std::to_string(platform::CurrentProcessId()) + "-" +
                             std::to_string(counter++) + "-" + std::to_string(random() % 100000));
    std::error_code ec;
    // A name already taken also gives false, so the folder kept is one this call made and
    // remove_all may delete it whole.
    if (std::filesystem::create_directory(candidate, ec)) {
      m_path = candidate.string();
      return;
    }
  }
}

TempFolder::~TempFolder() {
  std::error_code ec;
  std::filesystem::remove_all(m_path, ec);
}

std::string TempFolder::File(const std::string& name) const { return platform::JoinPath(m_path, name); }

RegistrySandbox::RegistrySandbox(std::vector<std::string> keysToClear)
    : m_env("VYRVS_REGISTRY_DIR", m_folder.Path().c_str()), m_keys(std::move(keysToClear)) {
  Clear();
}

RegistrySandbox::~RegistrySandbox() { Clear(); }

std::string RegistrySandbox::ProgramKeyPath() {
  char title[platform::kMaxPath];
  GetModuleTitle(title);
  return std::string("Software\\Quorvel\\VyrVScan\\") + title;
}

void RegistrySandbox::Clear() {
#ifdef _WIN32
  for (const std::string& key : m_keys) {
    // A key without the HKLM prefix goes to the current user's hive. The path is what follows the
    // first backslash: HKCU\Software\X gives Software\X.
    platform::RegKey hive = key.rfind("HKLM\\", 0) == 0 ? platform::HiveLocalMachine() : platform::HiveCurrentUser();
    std::string path = key.substr(key.find('\\') + 1);
    CRegistryKey parent;
    parent.Attach(hive);
    parent.RecurseDeleteKey(path.c_str());
    parent.Detach();
  }
#endif
}

}  // namespace vyrtest
