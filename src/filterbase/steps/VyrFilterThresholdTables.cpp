// The brightness tables behind the binarisation thresholds: one per sensor
// generation, the KOV2 text enhancement's, and the ABC filter's. Each maps
// the host's brightness byte to a threshold that falls as the brightness
// rises, so a brighter setting leaves fewer pixels black.
#include <algorithm>

#include "filterbase/VyrFilter.h"
#include "filterbase/VyrFilterSettingsFields.h"
#include "foundation/log/LogFile.h"
#include "settings/VyrGammaTable.h"
#include "settings/VyrSetting.h"

namespace ff = filterfields;

namespace {

// ceil(numerator / denominator) of non-negative values.
int32_t CeilDiv(int32_t numerator, int32_t denominator) { return (numerator + denominator - 1) / denominator; }

uint8_t OldSensorThreshold(uint8_t b) {
  if (b <= 128) return static_cast<uint8_t>(227 - (80 * b + 46) / 127);
  return static_cast<uint8_t>(147 - CeilDiv(111 * (b - 128), 127));
}

uint8_t NewSensorThreshold(uint8_t b) {
  if (b <= 128) return static_cast<uint8_t>(227 - (83 * b + 43) / 127);
  return static_cast<uint8_t>(144 - CeilDiv(108 * (b - 128), 127));
}

// Entries 128 to 255 of the KOV2 table.
constexpr uint8_t kKov2Upper[128] = {
    143, 142, 142, 141, 140, 139, 138, 137, 137, 136, 135, 134, 133, 133, 132, 131,  // 128-143
    130, 129, 128, 128, 127, 126, 125, 124, 124, 123, 122, 121, 120, 119, 119, 118,  // 144-159
    117, 116, 115, 115, 114, 113, 112, 111, 110, 110, 109, 108, 107, 106, 106, 105,  // 160-175
    104, 103, 102, 101, 101, 100, 99,  98,  97,  97,  96,  95,  94,  93,  92,  92,   // 176-191
    91,  90,  89,  88,  87,  87,  86,  85,  84,  83,  83,  82,  81,  80,  79,  78,   // 192-207
    78,  77,  76,  75,  74,  74,  73,  72,  71,  70,  69,  69,  68,  67,  66,  65,   // 208-223
    65,  64,  63,  62,  61,  60,  60,  59,  58,  57,  56,  56,  55,  54,  53,  52,   // 224-239
    51,  51,  50,  49,  48,  47,  47,  46,  45,  44,  43,  42,  42,  41,  40,  40,   // 240-255
};

// Row 0 is never read: the rows are 1 to 9.
constexpr uint8_t kAbcBrightness[10] = {97, 131, 123, 115, 106, 97, 88, 79, 70, 60};

}  // namespace

uint8_t CVyrFilter::GetThresholdTable(uint8_t brightness) {
  if (vyr::GetSensorVersion() == vyr::kSensorVersion3) {
    CLogFile::Printf("CVyrFilter::GetThresholdTable, new sensor");
    return NewSensorThreshold(brightness);
  }
  CLogFile::Printf("CVyrFilter::GetThresholdTable, old sensor");
  return OldSensorThreshold(brightness);
}

uint8_t CVyrFilter::GetThresholdTableKov2(uint8_t brightness) {
  if (brightness < 128) return static_cast<uint8_t>(230 - (86 * brightness + 63) / 127);
  return kKov2Upper[brightness - 128];
}

uint8_t CVyrFilter::GetABCBrightness(uint8_t brightness) {
  uint32_t value = 0;
  if (ReadFilterValue("ABC_Brightness", value)) return static_cast<uint8_t>(value & 0xFF);
  const uint32_t row = std::min<uint32_t>(uint32_t{brightness} * 9 / 256 + 1, 9);
  return kAbcBrightness[row];
}

bool CVyrFilter::IsTextEnhancementWindow(uint32_t side, uint32_t window) const {
  const uint32_t enhancement = ff::Word(*m_pSetting, CVyrSetting::DRIVER, side, window, ff::kTextEnhancement);
  return enhancement >= 1 && enhancement <= 4;
}
