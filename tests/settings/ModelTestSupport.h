// Helpers for the settings-model tests: an isolated registry per test and
// blocks with the byte layouts the host sends.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "common/TestSupport.h"
#include "settings/VyrSetting.h"

namespace modeltest {

// A model over a registry of its own: on POSIX a fresh store folder, on
// Windows the program key is deleted before and after the test.
class ModelFixture : public ::testing::Test {
 protected:
  ModelFixture()
      : m_registry({"HKCU\\" + vyrtest::RegistrySandbox::ProgramKeyPath()}), m_model(std::make_unique<CVyrSetting>()) {}

  CVyrSetting& Model() { return *m_model; }

  // Window data with a full descriptor (52 bytes) and the given fields.
  static void MakeWindow(CVyrWindowData& window, uint32_t xres, uint32_t yres, int32_t ulx, int32_t uly, uint32_t width,
                         uint32_t length, uint32_t composition = 2, uint32_t bps = 8) {
    ASSERT_TRUE(window.SetSize(52));
    ASSERT_TRUE(window.SetValue(CVyrWindowData::XResolution, xres));
    ASSERT_TRUE(window.SetValue(CVyrWindowData::YResolution, yres));
    ASSERT_TRUE(window.SetValue(CVyrWindowData::UpperLeftX, static_cast<uint32_t>(ulx)));
    ASSERT_TRUE(window.SetValue(CVyrWindowData::UpperLeftY, static_cast<uint32_t>(uly)));
    ASSERT_TRUE(window.SetValue(CVyrWindowData::Width, width));
    ASSERT_TRUE(window.SetValue(CVyrWindowData::Length, length));
    ASSERT_TRUE(window.SetValue(CVyrWindowData::ImageComposition, composition));
    ASSERT_TRUE(window.SetValue(CVyrWindowData::Bps, bps));
  }

  // A scan-mode page of the scanner's 20 bytes with its page code.
  static void MakePage(CVyrDefineScanModeData& page, uint32_t pageCode) {
    ASSERT_TRUE(page.SetSize(CVyrDefineScanModeData::kScannerPageLength));
    ASSERT_TRUE(page.SetPageCode(pageCode));
  }

  // Mode select data with the given MUD.
  void SetMUD(uint32_t mud) {
    ASSERT_TRUE(Model().m_ModeSelect.SetSize(12));
    ASSERT_TRUE(Model().m_ModeSelect.SetValue(CVyrModeSelectData::MUD, mud));
  }

  // Stores the side's counts and rebuilds its arrays.
  void SetCount(uint32_t side, uint32_t count, uint32_t unchange = 0) {
    ASSERT_TRUE(Model().SetWindowCountAndCreateSettingClasses(side, count, unchange));
  }

  vyrtest::RegistrySandbox m_registry;
  std::unique_ptr<CVyrSetting> m_model;
};

}  // namespace modeltest
