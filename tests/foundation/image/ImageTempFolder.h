// A fresh temporary folder that the system's temporary-folder lookup
// answers while the object lives (TMPDIR on POSIX, TMP and TEMP on Windows).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "platform/Platform.h"

namespace vyrtest {

class ImageTempFolder {
 public:
  ImageTempFolder()
      : m_tmpdir("TMPDIR", m_folder.Path().c_str()),
        m_tmp("TMP", m_folder.Path().c_str()),
        m_temp("TEMP", m_folder.Path().c_str()) {}

  const std::string& Path() const { return m_folder.Path(); }
  std::string File(const std::string& name) const { return m_folder.File(name); }

  // The names of the files in the folder.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path(), error)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

 private:
  TempFolder m_folder;
  ScopedEnvironment m_tmpdir;
  ScopedEnvironment m_tmp;
  ScopedEnvironment m_temp;
};

}  // namespace vyrtest
