// A settings model as the calibration finds it after a translated SCAN:
// window 0 of each scanner side with its filter-control page, the host's
// filter settings, and the scanner's SCAN data.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "common/TestSupport.h"
#include "settings/VyrSetting.h"

namespace calibrationtest {

struct CalibrationModel {
  vyrtest::RegistrySandbox registry{{"HKCU\\" + vyrtest::RegistrySandbox::ProgramKeyPath()}};
  std::unique_ptr<CVyrSetting> model = std::make_unique<CVyrSetting>();

  CVyrSetting& Model() { return *model; }

  // Both sides with one window, the scan simplex or duplex.
  void Sides(bool duplex) {
    ASSERT_TRUE(Model().SetWindowCountAndCreateSettingClasses(CVyrSetting::FRONT, 1, 0));
    ASSERT_TRUE(Model().SetWindowCountAndCreateSettingClasses(CVyrSetting::BACK, duplex ? 1 : 0, 0));
    ASSERT_TRUE(duplex ? Model().m_ScanData[CVyrSetting::SCANNER].SetDuplex(0)
                       : Model().m_ScanData[CVyrSetting::SCANNER].SetSimplex(0));
    for (uint32_t side = 0; side < (duplex ? 2u : 1u); ++side) {
      Window(side, 300, 2);
      CVyrDefineScanModeData* page = Model().FilterControlAt(CVyrSetting::SCANNER, side, 0);
      ASSERT_NE(page, nullptr);
      ASSERT_TRUE(page->SetSize(CVyrDefineScanModeData::kScannerPageLength));
      ASSERT_TRUE(page->SetPageCode(0x36));
    }
  }

  // Window 0 of a scanner side.
  void Window(uint32_t side, uint32_t resolution, uint32_t composition) {
    CVyrWindowData* window = Model().WindowDataAt(CVyrSetting::SCANNER, side, 0);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->SetSize(52));
    ASSERT_TRUE(window->SetValue(CVyrWindowData::XResolution, resolution));
    ASSERT_TRUE(window->SetValue(CVyrWindowData::YResolution, resolution));
    ASSERT_TRUE(window->SetValue(CVyrWindowData::ImageComposition, composition));
  }

  // The scanner's drop-out and emphasis bytes of a side.
  void Colors(uint32_t side, uint32_t dropOut, uint32_t emphasis) {
    using P = CVyrDefineScanModeData;
    CVyrDefineScanModeData* page = Model().FilterControlAt(CVyrSetting::SCANNER, side, 0);
    ASSERT_TRUE(page->SetValue(side == 0 ? P::DropOutColorFront : P::DropOutColorBack, dropOut));
    ASSERT_TRUE(page->SetValue(side == 0 ? P::EmphasisColorFront : P::EmphasisColorBack, emphasis));
  }

  // The host's filter settings of window 0 of a side, asking custom colours.
  void CustomColors(uint32_t side, bool dropOut, bool emphasis) {
    SCANFILTERSETTINGS record;
    std::memset(&record, 0, sizeof(record));
    record.cbSize = 228;
    record.dwFlags104 = (dropOut ? kFlag104CustomColorDropout : 0u) | (emphasis ? kFlag104CustomColorEmphasis : 0u);
    ASSERT_TRUE(Model().StoreScanFilterSettings(CVyrSetting::DRIVER, side, 0, &record));
  }
};

}  // namespace calibrationtest
