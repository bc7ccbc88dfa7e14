// The working state of the LED light adjustment: per side the scan mode the
// host asked for and the one the light is measured in, a working copy of the
// adjust data, and per measurement (kind, side, colour) the LED power with
// the largest and smallest sample measured and the one-line image it came
// from. The measurements and the decisions that fill it come with the light
// adjustment; this is the state itself, its set-up from the scan settings
// and its two small queries.
#pragma once

#include <cstdint>

#include "calibration/VyrPivexAdjustData.h"
#include "foundation/image/VyrRaster.h"

class CVyrSetting;

class CAdjustLightHandler {
 public:
  static constexpr uint32_t kSideCount = 2;
  static constexpr uint32_t kKindCount = 5;
  static constexpr uint32_t kColorCount = 3;
  static constexpr uint32_t kEntryCount = kKindCount * kSideCount * kColorCount;

  // The measurement kinds and colours; an entry's index is
  // 6 x kind + 3 x side + colour.
  enum EKind : uint32_t { Dark = 0, Saturate = 1, Reference1 = 2, Reference2 = 3, Target = 4 };
  enum EColor : uint32_t { Red = 0, Green = 1, Blue = 2 };
  // The image compositions of m_orgColorMode and m_targetColorMode.
  enum EColorMode : uint32_t { kBinary = 0, kGray = 1, kColor = 2 };

  static constexpr uint32_t IndexOf(uint32_t kind, uint32_t side, uint32_t color) {
    return kind * kSideCount * kColorCount + side * kColorCount + color;
  }
  // The entries in index order: kind, then side, then colour.
  enum EEntry : uint32_t {
    Dark_Front_Red, Dark_Front_Green, Dark_Front_Blue,
    Dark_Back_Red, Dark_Back_Green, Dark_Back_Blue,
    Saturate_Front_Red, Saturate_Front_Green, Saturate_Front_Blue,
    Saturate_Back_Red, Saturate_Back_Green, Saturate_Back_Blue,
    Reference1_Front_Red, Reference1_Front_Green, Reference1_Front_Blue,
    Reference1_Back_Red, Reference1_Back_Green, Reference1_Back_Blue,
    Reference2_Front_Red, Reference2_Front_Green, Reference2_Front_Blue,
    Reference2_Back_Red, Reference2_Back_Green, Reference2_Back_Blue,
    Target_Front_Red, Target_Front_Green, Target_Front_Blue,
    Target_Back_Red, Target_Back_Green, Target_Back_Blue,
  };

  struct LightData {
    uint32_t reg;  // the LED power register of the measurement, or the decided one
    uint32_t max;  // the largest sample measured
    uint32_t min;  // the smallest sample measured
  };

  CAdjustLightHandler();
  virtual ~CAdjustLightHandler();
  CAdjustLightHandler(const CAdjustLightHandler&) = delete;
  CAdjustLightHandler& operator=(const CAdjustLightHandler&) = delete;

  // From window 0 of each scanned side of the scanner's settings (the front
  // alone when the scan data list one window id): the composition, drop-out
  // and emphasis the scan asks for, and colour without either for the
  // measurements; then the working copy of `adj` and the front window's X
  // resolution. Always 0.
  int32_t Init(const CVyrSetting& scanner, CVyrStrandelAdjustData& adj);
  // True for a side the scan reads in gray or binary without drop-out and
  // emphasis (logged).
  bool IsOrgGrayNoOption(uint32_t side) const;
  // All 30 entries into the log, also in a simplex scan.
  void TraceLightData() const;

  uint32_t m_orgColorMode[kSideCount];
  uint32_t m_targetColorMode[kSideCount];
  uint32_t m_orgDropOut[kSideCount];
  uint32_t m_targetDropOut[kSideCount];
  uint32_t m_orgEmphasis[kSideCount];
  uint32_t m_targetEmphasis[kSideCount];
  CVyrStrandelAdjustData m_TempAdj;
  uint32_t m_lXResolution;
  LightData m_LightData[kEntryCount];
  rst::CVyrRaster m_OneLineImageData[kEntryCount];
};

static_assert(CAdjustLightHandler::Target_Back_Blue == CAdjustLightHandler::kEntryCount - 1);
static_assert(CAdjustLightHandler::Reference2_Back_Green ==
              CAdjustLightHandler::IndexOf(CAdjustLightHandler::Reference2, 1, CAdjustLightHandler::Green));
