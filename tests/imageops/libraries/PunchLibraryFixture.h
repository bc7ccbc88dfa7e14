// A test build of the punch-hole library for the punch-hole gate: the gate
// loads it from its fixture folder (and loads it again after the test), and
// the test binds the same copy to see and script its calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/TestSupport.h"
#include "foundation/system/LibraryTestSupport.h"
#include "imageops/libraries/HoleRemoval.h"
#include "platform/Platform.h"

namespace punchtest {

class PunchLibrary {
 public:
  // "punchfault" (watches and scripts calls) or "punchnoclose".
  explicit PunchLibrary(const std::string& fixture)
      : m_env("VYRVS_LIBRARY_PATH", vyr::platform::FolderOf(vyrtest::FixtureLibrary(fixture, "punchfix.dll")).c_str()),
        m_module(vyr::platform::LoadLibraryPath(vyrtest::FixtureLibrary(fixture, "punchfix.dll").c_str())),
        m_watching(fixture == "punchfault") {
    EXPECT_NE(m_module, nullptr) << fixture;
    CHoleRemoval::Instance().UnloadForTesting();
    if (m_watching) Bind<void (*)(const char*, int32_t)>("VyrPunchSetFault")(nullptr, 0);
  }
  ~PunchLibrary() {
    if (m_watching) Bind<void (*)(const char*, int32_t)>("VyrPunchSetFault")(nullptr, 0);
    CHoleRemoval::Instance().UnloadForTesting();
    if (m_module != nullptr) vyr::platform::FreeLibrary(m_module);
  }
  PunchLibrary(const PunchLibrary&) = delete;
  PunchLibrary& operator=(const PunchLibrary&) = delete;

  template <class F>
  F Bind(const char* name) const {
    auto f = reinterpret_cast<F>(vyr::platform::GetProcAddress(m_module, name));
    EXPECT_NE(f, nullptr) << name;
    return f;
  }
  // The entry's calls so far (in this process).
  uint32_t Calls(const char* entry) const { return Bind<uint32_t (*)(const char*)>("VyrPunchCalls")(entry); }
  // Handles of both kinds still open.
  int32_t Live() const { return Bind<int32_t (*)()>("VyrPunchLiveHandles")(); }
  // The level a live handle's detection ran at, -1 for none.
  int32_t LevelOf(void* handle) const {
    return Bind<int32_t (*)(uint64_t)>("VyrPunchLevelOfHandle")(reinterpret_cast<uintptr_t>(handle));
  }
  // The entry's calls run, and then answer `answer`.
  void ForceAnswer(const char* entry, int32_t answer) const {
    Bind<void (*)(const char*, int32_t)>("VyrPunchForceAnswer")(entry, answer);
  }

 private:
  vyrtest::ScopedEnvironment m_env;
  vyr::platform::ModuleHandle m_module;
  bool m_watching;
};

}  // namespace punchtest
