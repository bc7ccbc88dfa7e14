// Helpers of the tests of the run-time libraries: where the fixtures are,
// copying a library under the name the system uses, capturing log lines and
// running a second process.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/LogCapture.h"
#include "common/TestSupport.h"
#include "foundation/log/LogFile.h"
#include "foundation/system/RegistryKey.h"
#include "platform/Platform.h"

namespace vyrtest {

// The folder of the running test program, with its separator.
inline std::string ProgramFolder() {
  char path[vyr::platform::kMaxPath];
  const uint32_t length = vyr::platform::GetModuleFileName(vyr::platform::ThisModule(), path, sizeof path);
  if (length == 0 || length >= sizeof path) return {};
  return vyr::platform::FolderOf(std::string(path, length));
}

// A file built beside the tests, named as the system stores a library that
// is called `name` ("vyrgate.dll" -> "libvyrgate.so" on POSIX).
inline std::string BuiltLibrary(const std::string& subFolder, const std::string& name) {
  std::string folder = ProgramFolder();
  if (!subFolder.empty()) folder = vyr::platform::JoinPath(folder, subFolder);
  return vyr::platform::JoinPath(folder, vyr::platform::NativeLibraryName(name));
}

inline std::string FixtureLibrary(const std::string& fixture, const std::string& name) {
  return BuiltLibrary(vyr::platform::JoinPath("fixtures", fixture), name);
}

// Copies a library file into `folder` as the library `name`; answers whether
// it is there.
inline bool PlaceLibrary(const std::string& source, const std::string& folder, const std::string& name) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::string target = vyr::platform::JoinPath(folder, vyr::platform::NativeLibraryName(name));
  std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, ec);
  return !ec && std::filesystem::exists(target);
}

// Whether the file `path` lies directly inside `folder` (file names compared
// as the system compares them).
inline ::testing::AssertionResult FileInFolder(const std::string& path, const std::string& folder) {
  const auto normal = [](const std::string& text) {
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(text, ec);
    std::string result = (ec ? std::filesystem::path(text) : canonical).lexically_normal().string();
    for (char& c : result) {
      if (vyr::platform::IsPathSeparator(c)) c = '/';
#ifdef _WIN32
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');  // file names ignore case there
#endif
    }
    while (!result.empty() && result.back() == '/') result.pop_back();
    return result;
  };
  if (normal(vyr::platform::FolderOf(path)) == normal(folder)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "loaded from " << path << ", expected in " << folder;
}

// Whether the module was loaded from a file inside `folder`.
inline ::testing::AssertionResult LoadedFrom(vyr::platform::ModuleHandle module, const std::string& folder) {
  char path[1024];
  const uint32_t length = vyr::platform::GetModuleFileName(module, path, sizeof path);
  if (module == nullptr || length == 0 || length >= sizeof path)
    return ::testing::AssertionFailure() << "no module file name, expected one in " << folder;
  return FileInFolder(std::string(path, length), folder);
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs a program with arguments and waits for it to end.
inline void RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  std::fflush(nullptr);
  vyr::platform::RunProcessAndWait(program, arguments);
}

// The program file of a helper program built beside the tests.
inline std::string HelperProgram(const std::string& title) {
#ifdef _WIN32
  return ProgramFolder() + title + ".exe";
#else
  return ProgramFolder() + title;
#endif
}

// Copies the helper program `title` built beside the tests into `folder`
// and runs it from there with `arguments` and a result file last: what it
// wrote, or a text that names the failure. A program run from a folder of
// its own finds nothing beside itself that the test did not put there.
inline std::string RunHelperIn(const std::string& folder, const std::string& title,
                               std::vector<std::string> arguments = {}) {
  const std::string program = vyr::platform::JoinPath(folder, vyr::platform::FileTitle(HelperProgram(title)));
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!std::filesystem::exists(program) && !std::filesystem::copy_file(HelperProgram(title), program, ec)) {
    return "no helper: " + ec.message();
  }
  const std::string result = vyr::platform::JoinPath(folder, "result.txt");
  std::filesystem::remove(result, ec);
  arguments.push_back(result);
  std::fflush(nullptr);
  const int code = vyr::platform::RunProcessAndWait(program, arguments);
  if (code != 0) return "helper failed with " + std::to_string(code);
  return ReadFile(result);
}

// A copy of a helper program in a fresh folder that holds nothing but the
// log library, which logs into that folder: a machine on which no step of
// the library search finds any other run-time library.
class LonelyProgram {
 public:
  explicit LonelyProgram(const std::string& title) : m_title(title) {}

  // Copies the program and the log library and points the log at the folder.
  void Prepare() {
    const std::string program = HelperProgram(m_title);
    m_copy = vyr::platform::JoinPath(m_folder.Path(), vyr::platform::FileTitle(program));
    std::error_code ec;
    ASSERT_TRUE(std::filesystem::copy_file(program, m_copy, ec)) << program;
    ASSERT_TRUE(PlaceLibrary(BuiltLibrary("", "vyrjournal.dll"), m_folder.Path(), "vyrjournal.dll"));
    CRegistryKey settings;
    ASSERT_EQ(settings.CreateCurrentUser("Software\\Quorvel\\VyrJournal"), 0);
    ASSERT_EQ(settings.SetStringValue(m_folder.Path().c_str(), "LogFolder"), 0);
    ASSERT_EQ(settings.SetDWORDValue(0x0A, "LevelMask"), 0);
  }
  // Runs the copy with the arguments and a result file; answers its text.
  std::string Run(std::vector<std::string> arguments) {
    const std::string result = m_folder.File("result.txt");
    arguments.push_back(result);
    RunProgram(m_copy, arguments);
    return ReadFile(result);
  }
  std::string Log() const { return ReadFile(m_folder.File(m_title + ".log")); }

 private:
  std::string m_title;
  RegistrySandbox m_registry{{"HKCU\\Software\\Quorvel\\VyrJournal"}};
  ScopedEnvironment m_noSeam{"VYRVS_LIBRARY_PATH", nullptr};
  TempFolder m_folder;
  std::string m_copy;
};

}  // namespace vyrtest
