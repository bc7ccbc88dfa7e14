// Helpers shared by the test programs.
#pragma once

#include <string>
#include <vector>

namespace vyrtest {

// Sets (or, with a null value, removes) an environment variable for the
// life of the object and restores the earlier state afterwards.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string m_name;
  std::string m_previous;
  bool m_hadPrevious;
};

// A fresh temporary folder, removed with everything in it afterwards.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::string& Path() const { return m_path; }
  // Path of a file in the folder.
  std::string File(const std::string& name) const;

 private:
  std::string m_path;
};

// An isolated registry for one test. On POSIX the file store moves to a
// fresh folder; on Windows (the real registry of a throw-away Wine prefix)
// the listed keys, "HIVE\\path" with HKCU or HKLM, are deleted before and
// after the test.
class RegistrySandbox {
 public:
  explicit RegistrySandbox(std::vector<std::string> keysToClear = {});
  ~RegistrySandbox();
  RegistrySandbox(const RegistrySandbox&) = delete;
  RegistrySandbox& operator=(const RegistrySandbox&) = delete;

  // The program key of the test program ("Software\\Quorvel\\VyrVScan\\<title>").
  static std::string ProgramKeyPath();

 private:
  void Clear();
  TempFolder m_folder;
  ScopedEnvironment m_env;
  std::vector<std::string> m_keys;
};

}  // namespace vyrtest
