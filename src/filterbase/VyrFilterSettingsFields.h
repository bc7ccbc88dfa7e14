// The fields of the host's filter settings that the filters read, by byte
// offset and the record version that brought them.
//
// The model keeps every window's record as a 320-byte element whose cbSize
// tells which version the host filled; a field counts only when cbSize
// reaches its version and reads 0 otherwise. Several fields the filters
// read have no name in the model's struct (they sit in its reserved runs),
// so all are read here the same way: by offset.
#pragma once

#include <cstdint>
#include <cstring>

#include "settings/HostRecords.h"
#include "settings/VyrSetting.h"

namespace filterfields {

struct Field {
  uint32_t offset;
  uint32_t version;  // 0: read whatever the size
};

constexpr Field kFlags8 = {8, kFilterSettingsV1};
constexpr uint32_t kTextOrientationRecognitionBit = 0x01;
constexpr uint32_t kHoleRemovalBit = 0x04;
constexpr uint32_t kAutoResolutionDetectionBit = 0x08;
constexpr Field kDeskew = {12, kFilterSettingsV1};
constexpr uint32_t kDeskewBit = 0x01;
constexpr Field kFlags16 = {16, kFilterSettingsV1};
constexpr uint32_t kRemoveShadowBit = 0x01;
constexpr uint32_t kDetectBlankPaperBit = 0x02;
constexpr Field kIntensityOfDetectBlankPaper = {20, kFilterSettingsV1};
constexpr Field kTextEnhancement = {28, kFilterSettingsV1};
constexpr Field kNotchIsolateComplement = {32, kFilterSettingsV1};
constexpr Field kColorSaturationMode = {36, kFilterSettingsV1};
constexpr Field kDetectPatchcodeType = {44, kFilterSettingsV1};
constexpr Field kDetectPatchcodeOrientation = {48, kFilterSettingsV1};
constexpr Field kDetectBarcodeInfo = {56, 0};
constexpr Field kAutoColor = {68, kFilterSettingsV1};
constexpr Field kSensitivityOfColorGray = {72, kFilterSettingsV1};
constexpr Field kIntensityOfColorGray = {76, kFilterSettingsV1};
constexpr Field kIntensityOfGrayBinary = {80, kFilterSettingsV1};
constexpr Field kAutoColorBinarizeMode = {84, kFilterSettingsV1};
constexpr Field kFlags96 = {96, kFilterSettingsV1};
constexpr uint32_t kPreventBleedThroughBit = 0x01;
constexpr Field kIntensityOfBleedThrough = {100, kFilterSettingsV1};
constexpr Field kFlags104 = {104, kFilterSettingsV1};
constexpr uint32_t kHsvForCustomColorBit = 0x04;
constexpr Field kCustomDropoutColorRange = {132, kFilterSettingsV1};
constexpr Field kCustomEmphasisColorRange = {156, kFilterSettingsV1};
constexpr Field kFeedingBackward = {164, kFilterSettingsV1};
constexpr Field kTopMargin = {168, kFilterSettingsV1};
constexpr Field kBottomMargin = {172, kFilterSettingsV1};
constexpr Field kLeftMargin = {176, kFilterSettingsV1};
constexpr Field kRightMargin = {180, kFilterSettingsV1};
constexpr Field kEmberyFilter = {184, kFilterSettingsV1};
constexpr Field kAddDummyBlackBackground = {200, kFilterSettingsV1};
constexpr Field kPaperAreaULY = {208, kFilterSettingsV1};  // MUD
constexpr Field kSliceOfGrayBinary = {220, kFilterSettingsV1};
constexpr Field kPictureMode = {252, kFilterSettingsTransfer};
constexpr Field kCoverOpenScan = {260, kFilterSettingsWarp};
constexpr Field kCorrectWarp = {264, kFilterSettingsWarp};
constexpr Field kDetectOcrInfo = {304, kFilterSettingsExtension};

// The record of a window, or null outside the model's arrays.
inline const SCANFILTERSETTINGS* RecordOf(const CVyrSetting& setting, uint32_t source, uint32_t side, uint32_t window) {
  const CVyrFilterSettingsElement* element = setting.FilterSettingsAt(source, side, window);
  return element != nullptr ? element->Record() : nullptr;
}

inline bool Present(const SCANFILTERSETTINGS* record, Field field, uint32_t width) {
  return record != nullptr && record->cbSize >= field.version && field.offset + width <= sizeof(SCANFILTERSETTINGS);
}

inline uint32_t Word(const SCANFILTERSETTINGS* record, Field field) {
  if (!Present(record, field, sizeof(uint32_t))) return 0;
  uint32_t value = 0;
  std::memcpy(&value, reinterpret_cast<const uint8_t*>(record) + field.offset, sizeof(value));
  return value;
}

inline int32_t SignedWord(const SCANFILTERSETTINGS* record, Field field) {
  return static_cast<int32_t>(Word(record, field));
}

inline bool Pointer(const SCANFILTERSETTINGS* record, Field field) {
  if (!Present(record, field, sizeof(void*))) return false;
  const void* value = nullptr;
  std::memcpy(&value, reinterpret_cast<const uint8_t*>(record) + field.offset, sizeof(value));
  return value != nullptr;
}

// A field of window (source, side, window).
inline uint32_t Word(const CVyrSetting& setting, uint32_t source, uint32_t side, uint32_t window, Field field) {
  return Word(RecordOf(setting, source, side, window), field);
}
inline bool Bit(const CVyrSetting& setting, uint32_t source, uint32_t side, uint32_t window, Field field,
                uint32_t mask) {
  return (Word(setting, source, side, window, field) & mask) != 0;
}
inline bool Pointer(const CVyrSetting& setting, uint32_t source, uint32_t side, uint32_t window, Field field) {
  return Pointer(RecordOf(setting, source, side, window), field);
}

}  // namespace filterfields
