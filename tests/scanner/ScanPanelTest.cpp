// The scan panel holds its control library for the life of the scanner
// object, when the library is found, and opens no window: a stand-in on
// every build, and on Windows the real library as well.
#include "scanner/ScanPanel.h"

#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "foundation/system/LibraryTestSupport.h"
#include "platform/Platform.h"
#include "scanner/VyrVSLumo.h"
#include "scanner/ProcessWindows.h"

namespace {

constexpr const char* kWidgets = CScanPanel::kControlLibraryName;

TEST(ScanPanel, TheObjectLoadsTheControlLibraryOnceAndFreesItWithItself) {
  vyrtest::RegistrySandbox sandbox({"HKCU\\" + vyrtest::RegistrySandbox::ProgramKeyPath()});
  ASSERT_EQ(vyr::platform::FindLoadedModule(kWidgets), nullptr);
  const std::string folder = vyr::platform::FolderOf(vyrtest::FixtureLibrary("widgets", kWidgets));
  vyrtest::ScopedEnvironment libraries("VYRVS_LIBRARY_PATH", folder.c_str());
  {
    CVyrVSLumo object;
    EXPECT_NE(vyr::platform::FindLoadedModule(kWidgets), nullptr);
  }
  EXPECT_EQ(vyr::platform::FindLoadedModule(kWidgets), nullptr) << "freed with the object";
}

#ifdef _WIN32
// The real control library, built beside the tests and found beside the
// module that asks: the object holds it, with its button class, for its
// life, and opens no window.
TEST(ScanPanel, TheObjectHoldsTheRealControlLibraryForItsLifeAndOpensNoWindow) {
  vyrtest::RegistrySandbox sandbox({"HKCU\\" + vyrtest::RegistrySandbox::ProgramKeyPath()});
  ASSERT_EQ(vyr::platform::FindLoadedModule(kWidgets), nullptr);
  ASSERT_FALSE(vyrtest::WindowClassRegistered("VyrDecoratedButtonClass"));
  {
    CVyrVSLumo object;
    const vyr::platform::ModuleHandle module = vyr::platform::FindLoadedModule(kWidgets);
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(vyrtest::LoadedFrom(module, vyrtest::ProgramFolder())) << "the real library, not the stand-in";
    EXPECT_TRUE(vyrtest::WindowClassRegistered("VyrDecoratedButtonClass"));
    EXPECT_EQ(vyrtest::TopLevelWindowsOfThisProcess(), 0);
  }
  // Freed once: nothing else holds it, so it is gone with its class.
  EXPECT_EQ(vyr::platform::FindLoadedModule(kWidgets), nullptr) << "freed with the object";
  EXPECT_FALSE(vyrtest::WindowClassRegistered("VyrDecoratedButtonClass"));
  EXPECT_EQ(vyrtest::TopLevelWindowsOfThisProcess(), 0);
}
#endif

// In a fresh process run from a folder of its own: the control library
// built beside the tests is found there by the search beside the module.
TEST(ScanPanel, WithoutTheControlLibraryThePanelHoldsNone) {
  vyrtest::TempFolder folder;
  vyrtest::ScopedEnvironment libraries("VYRVS_LIBRARY_PATH", folder.Path().c_str());
#ifndef _WIN32
  vyrtest::ScopedEnvironment searchPath("LD_LIBRARY_PATH", folder.Path().c_str());
#endif
  EXPECT_EQ(vyrtest::RunHelperIn(folder.Path(), "panel_probe"), "none");
}

}  // namespace
