// Settings and images for the filter tests: a settings model on an
// isolated registry with DRIVER and SCANNER windows laid out the way the
// host's and the scanner's blocks leave them, a concrete filter over it,
// and small images with the records the filters read.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "filterbase/VyrFilter.h"
#include "foundation/system/RegistryKey.h"
#include "settings/VyrSetting.h"

namespace filtertest {

constexpr uint32_t D = CVyrSetting::DRIVER;
constexpr uint32_t S = CVyrSetting::SCANNER;
constexpr uint32_t F = CVyrSetting::FRONT;
constexpr uint32_t B = CVyrSetting::BACK;

// The filter framework with the special operations every concrete filter
// supplies, doing nothing, and its protected helpers open to the tests.
class TestFilter : public CVyrFilter {
 public:
  explicit TestFilter(CVyrSetting* setting) : CVyrFilter(setting) {}
  bool SpecialFilter(CVyrImageRasterAndInformation&, CVyrImageRasterAndInformation&, uint32_t) override { return true; }
  bool SpecialFilter(CVyrImageRasterAndInformation&, uint32_t, uint32_t) override { return true; }
  bool SpecialFilter_First(CVyrImageRasterAndInformation&, uint32_t, uint32_t) override { return true; }
  bool FourPointDetectionFilter(CVyrImageRasterAndInformation&, CVyrImageRasterAndInformation&) override {
    return true;
  }
  bool FourPointDetectionFilter(CVyrImageRasterAndInformation&, uint32_t) override { return true; }
  bool SpecialFilter_Second(CVyrImageRasterAndInformation&, uint32_t, uint32_t) override { return true; }

  using CVyrFilter::GetWindowTableIndex;
  using CVyrFilter::m_ImageForMultiStream;
  using CVyrFilter::RegisterWindowTable;
  using CVyrFilter::TableLife;
};

class FilterModel {
 public:
  FilterModel() : m_sandbox({"HKCU\\" + vyrtest::RegistrySandbox::ProgramKeyPath()}) {
    m_model = std::make_unique<CVyrSetting>();
    SetMud(1200);
  }

  CVyrSetting& Model() { return *m_model; }

  // Windows per side for every source (SCANNER: one when the side has
  // any); each block gets the length of a real one, fields zero.
  void SetWindows(uint32_t front, uint32_t back) {
    for (uint32_t side : {F, B}) {
      const uint32_t count = side == F ? front : back;
      m_model->m_HostWindowCount[side] = count;
      ASSERT_TRUE(m_model->SetWindowCountAndCreateSettingClasses(side, count, 0));
      for (uint32_t source : {D, S, static_cast<uint32_t>(CVyrSetting::RESAMPLING)}) {
        for (uint32_t window = 0; window < m_model->GetWindowCount(source, side); ++window) {
          PrepareWindow(source, side, window);
        }
      }
    }
  }

  void SetMud(uint32_t mud) {
    std::vector<uint8_t> bytes(12, 0);
    bytes[8] = static_cast<uint8_t>(mud >> 8);
    bytes[9] = static_cast<uint8_t>(mud);
    ASSERT_TRUE(m_model->m_ModeSelect.Copy(bytes.data(), static_cast<uint32_t>(bytes.size())));
  }

  void SetWindowField(uint32_t source, uint32_t side, uint32_t window, uint32_t field, uint32_t value) {
    CVyrWindowData* data = m_model->WindowDataAt(source, side, window);
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->SetValue(field, value));
  }
  void SetResolution(uint32_t source, uint32_t side, uint32_t window, uint32_t x, uint32_t y) {
    SetWindowField(source, side, window, CVyrWindowData::XResolution, x);
    SetWindowField(source, side, window, CVyrWindowData::YResolution, y);
  }
  // Position and size in MUD.
  void SetArea(uint32_t source, uint32_t side, uint32_t window, int32_t ulx, int32_t uly, uint32_t width,
               uint32_t length) {
    SetWindowField(source, side, window, CVyrWindowData::UpperLeftX, static_cast<uint32_t>(ulx));
    SetWindowField(source, side, window, CVyrWindowData::UpperLeftY, static_cast<uint32_t>(uly));
    SetWindowField(source, side, window, CVyrWindowData::Width, width);
    SetWindowField(source, side, window, CVyrWindowData::Length, length);
  }
  void SetPageField(CVyrDefineScanModeData* page, uint32_t field, uint32_t value) {
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->SetValue(field, value));
  }
  void SetReadControl(uint32_t source, uint32_t side, uint32_t window, uint32_t field, uint32_t value) {
    SetPageField(m_model->ReadControlAt(source, side, window), field, value);
  }
  void SetFilterControl(uint32_t source, uint32_t side, uint32_t window, uint32_t field, uint32_t value) {
    SetPageField(m_model->FilterControlAt(source, side, window), field, value);
  }
  void SetOptionControl(uint32_t source, uint32_t side, uint32_t window, uint32_t field, uint32_t value) {
    SetPageField(m_model->OptionControlAt(source, side, window), field, value);
  }

  // The model's own element of a window (cbSize 320 unless a test lowers
  // it to play an older host version).
  SCANFILTERSETTINGS& Record(uint32_t source, uint32_t side, uint32_t window) {
    CVyrFilterSettingsElement* element = m_model->FilterSettingsAt(source, side, window);
    EXPECT_NE(element, nullptr);
    return *element->Record();
  }
  SCANFILTERSETTINGS& Driver(uint32_t side = F, uint32_t window = 0) { return Record(D, side, window); }
  // A 32-bit field of a record by byte offset (for fields the model's
  // struct keeps in its reserved runs).
  void SetRecordWord(uint32_t source, uint32_t side, uint32_t window, uint32_t offset, uint32_t value) {
    std::memcpy(reinterpret_cast<uint8_t*>(&Record(source, side, window)) + offset, &value, sizeof(value));
  }
  void SetRecordPointer(uint32_t source, uint32_t side, uint32_t window, uint32_t offset, const void* value) {
    std::memcpy(reinterpret_cast<uint8_t*>(&Record(source, side, window)) + offset, &value, sizeof(value));
  }

  // Scan data of a source: one window id (one side asked) or two.
  void SetScanData(uint32_t source, bool duplex) {
    ASSERT_TRUE(duplex ? m_model->m_ScanData[source].SetDuplex(0) : m_model->m_ScanData[source].SetSimplex(0));
  }
  // The scanner's top offset in micrometres.
  void SetTopOffset(int32_t micrometres) {
    std::vector<uint8_t> bytes(128, 0);
    const uint32_t value = static_cast<uint32_t>(micrometres);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    ASSERT_TRUE(m_model->m_ReadServiceData.Copy(bytes.data(), static_cast<uint32_t>(bytes.size())));
  }

  // A DWORD value of the filters' registry key.
  void SetFilterValue(const char* name, uint32_t value) {
    CRegistryKey key;
    ASSERT_EQ(key.CreateCurrentUser(FilterKeyPath().c_str()), 0);
    ASSERT_EQ(key.SetDWORDValue(value, name), 0);
  }
  uint32_t GetFilterValue(const char* name, uint32_t fallback) {
    CRegistryKey key;
    EXPECT_EQ(key.CreateCurrentUser(FilterKeyPath().c_str()), 0);
    return key.QueryDWORDValue(name, fallback);
  }
  static std::string FilterKeyPath() { return vyrtest::RegistrySandbox::ProgramKeyPath() + "\\Filter"; }

 private:
  void PrepareWindow(uint32_t source, uint32_t side, uint32_t window) {
    std::vector<uint8_t> bytes(64, 0);
    ASSERT_TRUE(m_model->WindowDataAt(source, side, window)->Copy(bytes.data(), 64));
    PreparePage(m_model->ReadControlAt(source, side, window), CVyrDefineScanModeData::kPageReadControl);
    PreparePage(m_model->FilterControlAt(source, side, window), CVyrDefineScanModeData::kPageFilterControl);
    PreparePage(m_model->OptionControlAt(source, side, window), CVyrDefineScanModeData::kPageOptionControl);
  }
  void PreparePage(CVyrDefineScanModeData* page, uint32_t code) {
    ASSERT_NE(page, nullptr);
    std::vector<uint8_t> bytes(CVyrDefineScanModeData::kScannerPageLength, 0);
    bytes[4] = static_cast<uint8_t>(code);
    ASSERT_TRUE(page->Copy(bytes.data(), static_cast<uint32_t>(bytes.size())));
  }

  vyrtest::RegistrySandbox m_sandbox;
  std::unique_ptr<CVyrSetting> m_model;
};

// An image of `width` x `height` with the given depth whose bytes count up.
inline void MakeImage(CVyrImageRasterAndInformation& image, int32_t width, int32_t height, int32_t bitsPerPixel,
                      int32_t xres = 300, int32_t yres = 300) {
  ASSERT_TRUE(image.CreateImage(width, height, bitsPerPixel));
  image.SetXResolution(xres);
  image.SetYResolution(yres);
  uint8_t* data = image.GetPtr();
  for (uint32_t i = 0; i < image.GetSize(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 1);
}

// The image's additional information: side, window, feeding type.
inline void SetKeys(CVyrImageRasterAndInformation& image, int32_t side, int32_t window, int32_t feedingType = 0) {
  ADDITIONALIMAGEINFORMATION info;
  info.nSide = side;
  info.nWindowID = window;
  info.nfeedingType = feedingType;
  image.SetAdditionalImageInformation(&info);
}

inline std::vector<uint8_t> Bytes(CVyrImageRasterAndInformation& image) {
  const uint8_t* data = image.GetPtr();
  return data != nullptr ? std::vector<uint8_t>(data, data + image.GetSize()) : std::vector<uint8_t>{};
}

}  // namespace filtertest
