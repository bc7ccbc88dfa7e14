// A settings model on an isolated registry, with helpers that lay out
// windows the way the host's commands would leave them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "foundation/system/RegistryKey.h"
#include "settings/VyrSetting.h"

namespace vyrtest {

// Registry values used as switches: nullopt leaves the value absent.
using SwitchValue = std::optional<uint32_t>;

// Gives eight hex digits at all times, so 2 becomes "00000002" and all ones "FFFFFFFF". "absent"
// cannot be confused with any of them.
inline std::string SwitchName(const SwitchValue& value) {
  if (!value) return "absent";
  char text[16];
  std::snprintf(text, sizeof(text), "%08X", static_cast<unsigned>(*value));
  return text;
}

// Every value the switches can meet: absent, 0, 1, 2 and all ones.
inline std::vector<SwitchValue> AllSwitchValues() { return {std::nullopt, 0u, 1u, 2u, 0xFFFFFFFFu}; }

class DecisionsModel {
 public:
  static constexpr uint32_t D = CVyrSetting::DRIVER;
  static constexpr uint32_t F = CVyrSetting::FRONT;
  static constexpr uint32_t B = CVyrSetting::BACK;

  DecisionsModel()
      : m_sandbox({"HKCU\\" + RegistrySandbox::ProgramKeyPath()}), m_model(std::make_unique<CVyrSetting>()) {
    // Every model starts with a MUD of 1200; a test that needs another calls SetMud again. The
    // fatal check sits in that function because gtest allows it only where void is returned, not
    // in a constructor.
    SetMud(1200);
  }

  CVyrSetting& Model() { return *m_model; }
  const CVyrSetting& Model() const { return *m_model; }

  // Windows per side, as the host's SetWindowCount leaves them; every block
  // gets the length of a real page so all fields can be written.
  void SetWindows(uint32_t front, uint32_t back) {
    // Both sides are set on each call, so a count of 0 rebuilds that side without windows. The
    // arrays must exist before the windows are prepared, and preparing zeroes the blocks, so
    // fields have to be set after this call.
    for (uint32_t side : {F, B}) {
      const uint32_t count = side == F ? front : back;
      m_model->m_HostWindowCount[side] = count;
      ASSERT_TRUE(m_model->SetWindowCountAndCreateSettingClasses(side, count, 0));
      for (uint32_t window = 0; window < count; ++window) PrepareWindow(side, window);
    }
  }

  void SetMud(uint32_t mud) {
    std::vector<uint8_t> bytes(12, 0);
    // The value is stored high byte first in bytes 8 and 9: 1200 is 0x04B0 and gives 04 and B0.
    // Anything above 65535 loses its upper bits.
    bytes[8] = static_cast<uint8_t>(mud >> 8);
    bytes[9] = static_cast<uint8_t>(mud);
    ASSERT_TRUE(m_model->m_ModeSelect.Copy(bytes.data(), static_cast<uint32_t>(bytes.size())));
  }

  void SetWindowField(uint32_t side, uint32_t window, uint32_t field, uint32_t value) {
    CVyrWindowData* data = m_model->WindowDataAt(D, side, window);
    // A window outside the counts given to SetWindows fails here. The fatal check leaves only this
    // helper, and the calling test goes on.
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->SetValue(field, value));
  }
  void SetComposition(uint32_t side, uint32_t window, uint32_t composition) {
    SetWindowField(side, window, CVyrWindowData::ImageComposition, composition);
  }
  void SetResolution(uint32_t side, uint32_t window, uint32_t x, uint32_t y) {
    SetWindowField(side, window, CVyrWindowData::XResolution, x);
    SetWindowField(side, window, CVyrWindowData::YResolution, y);
  }
  void SetPageField(CVyrDefineScanModeData* page, uint32_t field, uint32_t value) {
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->SetValue(field, value));
  }
  void SetAutoSize(uint32_t side, uint32_t window, bool on) {
    SetPageField(m_model->ReadControlAt(D, side, window), CVyrDefineScanModeData::AutoSize, on ? 1 : 0);
  }
  void SetDropOut(uint32_t side, uint32_t window, uint32_t code) {
    // Front and back have separate fields on the filter page, so the side chooses the field as
    // well as the page.
    SetPageField(m_model->FilterControlAt(D, side, window),
                 side == F ? CVyrDefineScanModeData::DropOutColorFront : CVyrDefineScanModeData::DropOutColorBack,
                 code);
  }
  void SetEmphasis(uint32_t side, uint32_t window, uint32_t code) {
    SetPageField(m_model->FilterControlAt(D, side, window),
                 side == F ? CVyrDefineScanModeData::EmphasisColorFront : CVyrDefineScanModeData::EmphasisColorBack,
                 code);
  }
  void SetReduceMoire(uint32_t side, uint32_t window, bool bit40, bool bit80) {
    // Both fields are written on each call, so false clears what an earlier call has set.
    SetPageField(m_model->OptionControlAt(D, side, window), CVyrDefineScanModeData::ReduceMoire600, bit40 ? 1 : 0);
    SetPageField(m_model->OptionControlAt(D, side, window), CVyrDefineScanModeData::ReduceMoire300, bit80 ? 1 : 0);
  }

  // The model's own element of a DRIVER window (cbSize 320 unless a test
  // lowers it to play an older host version).
  SCANFILTERSETTINGS& Filter(uint32_t side, uint32_t window) {
    CVyrFilterSettingsElement* element = m_model->FilterSettingsAt(D, side, window);
    // Not a fatal check, since gtest allows those only in functions that return void. The window
    // must therefore exist before this is called.
    EXPECT_NE(element, nullptr);
    return *element->Record();
  }

  void SetFeed(uint64_t cbSize, uint32_t flags, uint32_t x, uint32_t y, uint32_t carrier) {
    // Zeroes all fields first, so those without a parameter reach the model as 0. The size comes
    // from the test, not from sizeof, so that other lengths can be tried.
    SCANFEEDSETTINGS feed{};
    feed.cbSize = cbSize;
    feed.dwFlags = flags;
    feed.nSpecifiedXResolution = x;
    feed.nSpecifiedYResolution = y;
    feed.nCarrierSheet = carrier;
    ASSERT_TRUE(m_model->StoreScanFeedSettings(&feed));
  }

  void SetSwitch(const char* name, const SwitchValue& value) {
    // Writes nothing, and does not remove a value that an earlier call stored under the same name.
    if (!value) return;
    CRegistryKey key;
    ASSERT_EQ(key.CreateCurrentUser(CVyrSetting::GetGeneralKeyPath().c_str()), 0);
    ASSERT_EQ(key.SetDWORDValue(*value, name), 0);
  }

  // A pointer the model only tests for null and never follows or frees.
  static void* MarkerPointer() {
    // Static, so the address stays valid and is the same on each call.
    static uint64_t marker = 0;
    return &marker;
  }

 private:
  void PrepareWindow(uint32_t side, uint32_t window) {
    std::vector<uint8_t> windowBytes(64, 0);
    ASSERT_TRUE(m_model->WindowDataAt(D, side, window)->Copy(windowBytes.data(), 64));
    PreparePage(m_model->ReadControlAt(D, side, window), CVyrDefineScanModeData::kPageReadControl);
    PreparePage(m_model->FilterControlAt(D, side, window), CVyrDefineScanModeData::kPageFilterControl);
    PreparePage(m_model->OptionControlAt(D, side, window), CVyrDefineScanModeData::kPageOptionControl);
  }
  void PreparePage(CVyrDefineScanModeData* page, uint32_t code) {
    ASSERT_NE(page, nullptr);
    std::vector<uint8_t> bytes(CVyrDefineScanModeData::kScannerPageLength, 0);
    // Byte 4 takes the page code and all others stay zero, so each field reads 0 until a test sets
    // it.
    bytes[4] = static_cast<uint8_t>(code);
    ASSERT_TRUE(page->Copy(bytes.data(), static_cast<uint32_t>(bytes.size())));
  }

  // Declared before the model, so it is built first and destroyed last, and the model lives
  // entirely within the sandbox.
  RegistrySandbox m_sandbox;
  std::unique_ptr<CVyrSetting> m_model;
};

}  // namespace vyrtest
