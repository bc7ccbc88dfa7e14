// A settings model of one window a side with the host's unit of measure,
// on a registry of the benchmark's own with the log off, for benchmarks of
// a single filter step.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PrivateRegistry.h"
#include "settings/VyrSetting.h"

namespace benchsupport {

class OneWindowModel {
 public:
  OneWindowModel(const std::string& name, uint32_t mud) {
    m_registry.Open(name);
    SwitchLogOff();
    m_setting = std::make_unique<CVyrSetting>();
    std::vector<uint8_t> modeSelect(12, 0);
    modeSelect[8] = static_cast<uint8_t>(mud >> 8);
    modeSelect[9] = static_cast<uint8_t>(mud);
    m_setting->m_ModeSelect.Copy(modeSelect.data(), static_cast<uint32_t>(modeSelect.size()));
    for (uint32_t side : {0u, 1u}) m_setting->SetWindowCountAndCreateSettingClasses(side, 1, 0);
  }
  CVyrSetting* Get() { return m_setting.get(); }

 private:
  PrivateRegistry m_registry;
  std::unique_ptr<CVyrSetting> m_setting;
};

}  // namespace benchsupport
