// A benchmark's own registry: a temporary folder named after the program
// and its process becomes the registry's home before the first log line,
// and goes when the program ends. Most runs also switch the log's levels
// off there (the log library reads its level mask when it binds), so that
// a run measures the work and not its logging.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/Platform.h"

namespace benchsupport {

class PrivateRegistry {
 public:
  // Makes the folder "vyrvs-<name>-bench-<process>" and points the
  // registry at it.
  void Open(const std::string& name) {
    namespace plat = vyr::platform;
    m_folder = std::filesystem::temp_directory_path() /
               ("vyrvs-" + name + "-bench-" + std::to_string(plat::CurrentProcessId()));
    std::filesystem::create_directories(m_folder);
    setenv("VYRVS_REGISTRY_DIR", m_folder.string().c_str(), 1);
  }
  ~PrivateRegistry() {
    if (m_folder.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }

 private:
  std::filesystem::path m_folder;
};

// The log library's level mask 0 in the registry now in use.
inline void SwitchLogOff() {
  namespace plat = vyr::platform;
  plat::RegKey key = nullptr;
  if (plat::RegCreateKey(plat::HiveCurrentUser(), "Software\\Quorvel\\VyrJournal", &key) == plat::kErrorSuccess) {
    const uint32_t noLevels = 0;
    plat::RegSetValue(key, "LevelMask", plat::kRegDword, &noLevels, sizeof(noLevels));
    plat::RegCloseKey(key);
  }
}

}  // namespace benchsupport
