// CVyrDetectColorGrayBinary: whether a page is colour, gray or binary, and
// which binarisation a binary page takes, through the library's
// DetectColorMode.
//
// The band filter keeps one per side and window and sets it up again for
// every page: thresholds (explicit, or a table from a builder), the tone
// curve's white point and the mid-tone levels, the detection area, then
// Init and Page. Init reloads the library and rewrites the setting, the
// image values, the mode and the option word; the thresholds, the table,
// the tone bytes and the area stay until they are set again.
#pragma once

#include <cstdint>

#include "foundation/results/VyrImageRasterAndInformation.h"
#include "imageops/libraries/VyrDetectColorOrGrayThresholdBuilder.h"
#include "imageops/libraries/VyrIpBase.h"

class CVyrDetectColorGrayBinary : public CVyrIpBase {
 public:
  // The gray-binary base level the records carry.
  static constexpr uint32_t kGrayBinaryBase = 136;
  // Binary kinds: error diffusion, KOV1, KOV2, FTF; anything else simple.
  enum : uint32_t { kErrorDiffusion = 2, kKov1 = 3, kKov2 = 4, kFtf = 5 };

  CVyrDetectColorGrayBinary();
  ~CVyrDetectColorGrayBinary() override = default;

  bool raw_GetProcAddress() override;
  // Loads and binds, then takes the page's values; `dpi` below 300 sets
  // the low-resolution option. No library call.
  bool Init(uint32_t setting, uint32_t width, uint32_t length, uint32_t xResolution, uint32_t yResolution,
            uint32_t dpi);
  // Explicit thresholds (threshold kind 2); `base` is the gray-binary base.
  void SetColorGrayThreshold(uint32_t sensitivity, uint32_t intensity, uint32_t base, uint32_t binaryParameter,
                             uint32_t binaryKind);
  // The builder's table (threshold kind 3 when it filled one); the
  // builder's answer.
  bool SetThresholdTable(CVyrDetectColorOrGrayThresholdBuilder& builder);
  // The level from which `table` (256 entries) stays white, and the two
  // mid-tone levels.
  void SetGammaTableInfo(const uint8_t table[256], uint8_t lower, uint8_t upper);
  // The area to look at, from the image's margins and paper size (units of
  // `mud`); nothing changes without both results or with `mud` 0.
  void SetDetectArea(CVyrImageRasterAndInformation& image, uint32_t mud);
  // The decision for the whole page, recorded in the image's
  // colour-or-gray result; false when the library refuses.
  bool Page(CVyrImageRasterAndInformation& image);
  void GetDetectColorGrayBinary(uint32_t* result, uint32_t* cline, uint32_t* block) const;

 protected:
  static const char* BinaryKindName(uint32_t kind);
  static int32_t BinaryImageMode(uint32_t kind);

  VYRPIXCOLORMODE m_Record1;
  VYRPIXCOLORMODEPARAM m_Record2;
  VYRPIXBINARYPARAM m_Record3;
  uint32_t m_dwBinaryKind = 0;
  PFN_DetectColorMode m_lpfnDetectColorMode = nullptr;
};
