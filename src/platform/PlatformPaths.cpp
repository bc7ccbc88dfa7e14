// Path helpers that hold on both platforms; the separators come from
// IsPathSeparator of the platform's own implementation. The application-data
// lookup's test seam lives here too, in front of both systems' lookups.
#include <atomic>
#include <cstring>

#include "platform/Platform.h"

namespace vyr::platform {

bool ContainsPathSeparator(const char* path) {
  if (path == nullptr) return false;
  for (; *path; ++path) {
    if (IsPathSeparator(*path)) return true;
  }
  return false;
}

std::string FileTitle(const std::string& path) {
  for (size_t i = path.size(); i > 0; --i) {
    if (IsPathSeparator(path[i - 1])) return path.substr(i);
#ifdef _WIN32
    if (path[i - 1] == ':') return path.substr(i);  // "C:name"
#endif
  }
  return path;
}

std::string FolderOf(const std::string& path) {
  for (size_t i = path.size(); i > 0; --i) {
    if (IsPathSeparator(path[i - 1])) return path.substr(0, i);
  }
  return {};
}

namespace {
std::atomic<ApplicationDataLookup> g_applicationDataLookup{nullptr};
}  // namespace

bool LookupApplicationDataFolder(std::string& path) {
  if (ApplicationDataLookup lookup = g_applicationDataLookup.load()) return lookup(path);
  return SystemApplicationDataFolder(path);
}

void SetApplicationDataLookupForTesting(ApplicationDataLookup lookup) { g_applicationDataLookup.store(lookup); }

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (IsPathSeparator(folder.back())) return folder + name;
  return folder + kPathSeparator + name;
}

}  // namespace vyr::platform
