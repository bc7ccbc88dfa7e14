// The path of a run-time library built beside the benchmark program, by the
// file name the system loads it by ("vyrpix.dll" and the like).
#pragma once

#include <cstdint>
#include <string>

#include "platform/Platform.h"

namespace benchsupport {

inline std::string LibraryBeside(const char* fileName) {
  namespace plat = vyr::platform;
  char path[plat::kMaxPath];
  const uint32_t length = plat::GetModuleFileName(plat::ThisModule(), path, sizeof path);
  const std::string folder = length > 0 && length < sizeof path ? plat::FolderOf(std::string(path, length)) : "";
  return plat::JoinPath(folder, plat::NativeLibraryName(fileName));
}

}  // namespace benchsupport
