// Per-image settings: the questions a filter or stage asks about one image
// or one feeding (folio joining, duplex reading, margins added for
// detection, the resolution delivered to the host, text-enhancement mode).
//
// The object holds nothing but the settings model; it is made on the stack
// wherever it is needed. Its answers depend on the feeding type of the scan
// (0 feeder, 1 flatbed, 2 business card) or on what the image records.
#pragma once

#include <cstdint>

class CVyrSetting;
class CVyrImageRasterAndInformation;

// What the image questions read of an image: its additional image
// information (side, window within the side, feeding type; 0 when absent),
// its colour-or-gray and resolution results, its format, and the states of
// four processing steps (0 NOTYET, 1 DONE, 2 NOTSELECTED).
struct VyrImageFacts {
  int32_t nSide = 0;
  int32_t nWindowID = 0;
  int32_t nfeedingType = 0;
  int32_t nImageMode = 0;  // of the colour-or-gray result, 0 when absent
  bool hasResolutionResult = false;
  int32_t ResultDPI = 0;
  uint32_t bitsPerSample = 0;
  uint32_t samplesPerPixel = 0;
  uint32_t stateDetectColorGray = 0;
  uint32_t stateDetectGrayBinary = 0;
  uint32_t stateDetectResolution = 0;
  uint32_t stateDeskewAndAutoSizeCut = 0;
};

// The step ids under which an image keeps the four states above; they
// belong to the filters' processing list.
struct VyrImageStepIds {
  int detectColorGray;
  int detectGrayBinary;
  int detectResolution;
  int deskewAndAutoSizeCut;
};

class CVyrImageSetting {
 public:
  explicit CVyrImageSetting(const CVyrSetting* setting) : m_pSetting(setting) {}

  // Reads the facts of an image.
  static VyrImageFacts FactsOf(const CVyrImageRasterAndInformation& image, const VyrImageStepIds& steps);

  // ---- feeding-type questions ----
  bool IsFolioMode(uint32_t feedingType) const;
  bool IsHoleRemovalSelected(uint32_t feedingType) const;
  bool IsDuplexFilterOn(uint32_t feedingType) const;
  bool IsFourPointDetectionOrFolio(uint32_t feedingType) const;
  bool IsDuplexReadingNeeded(uint32_t feedingType) const;
  bool IsCopyFrontToBackNeeded(uint32_t feedingType) const;
  // Whether the system makes the side's binary image itself from a gray read.
  bool DoBinarizeInVS(uint32_t side, uint32_t feedingType) const;
  // The scanner core keeps its SCANNER scan data when this is true; the
  // model never asks for that.
  bool IsScanSideChangedForScanner(uint32_t feedingType) const;

  // ---- image questions ----
  bool IsFourPointDetectionNeededForImage(const VyrImageFacts& image) const;
  bool IsCutToWindowAreaNeeded(const VyrImageFacts& image) const;
  bool IsDeskewNeededForImage(const VyrImageFacts& image) const;
  int32_t GetScannerSide(const VyrImageFacts& image) const;
  int32_t GetFeedingAngle(const VyrImageFacts& image) const;
  bool IsFolioFrontSideInRight(const VyrImageFacts& image) const;
  bool IsImageOnRightSide(const VyrImageFacts& image) const;
  int32_t GetFolioRotateAngleLeftSide(const VyrImageFacts& image) const;
  int32_t GetFolioRotateAngleRightSide(const VyrImageFacts& image) const;
  bool IsTextEnhancementMode1(const VyrImageFacts& image) const;
  bool IsTextEnhancementMode2(const VyrImageFacts& image) const;
  bool IsTextEnhancementMode3(const VyrImageFacts& image) const;
  // The resolution the host receives; false (after an error line) when a
  // detected resolution is 0, or without a settings model.
  bool GetXResolutionDeliveringToDriver(const VyrImageFacts& image, uint32_t side, uint32_t window,
                                        uint32_t& resolution) const;
  bool GetYResolutionDeliveringToDriver(const VyrImageFacts& image, uint32_t side, uint32_t window,
                                        uint32_t& resolution) const;
  // The SCANNER window's rotation, or 0 when a quarter turn would not fit
  // the scanner's maximum width at the given image width.
  uint32_t GetRotation(uint32_t side, uint32_t width) const;

  // ---- margins added around a window for detection (MUD units) ----
  // Negative values reach before the window's start. Each throws the int
  // -4996 after an error line when the window's resolution or MUD is 0.
  int32_t GetVSAddingTopMargin(uint32_t side, uint32_t window, uint32_t feedingType, bool keepPosition) const;
  int32_t GetVSAddingBottomMargin(uint32_t side, uint32_t window, uint32_t feedingType) const;
  int32_t GetVSAddingLeftMargin(uint32_t side, uint32_t window, uint32_t feedingType, bool keepPosition) const;
  int32_t GetVSAddingRightMargin(uint32_t side, uint32_t window, uint32_t feedingType, bool keepPosition) const;
  bool IsVSAddingMarginNeeded() const;
  static uint32_t GetVSAddingMarginInMillimetres(uint32_t feedingType);

 private:
  bool IsTextEnhancementMode(const VyrImageFacts& image, uint32_t mode) const;
  const struct FOLIOSETTING* FindFolioElement(const VyrImageFacts& image) const;
  // The band in MUD units at resolution `resolution`, after the checks
  // that throw.
  int32_t MarginBand(const char* operation, const char* resolutionName, uint32_t side, uint32_t window,
                     uint32_t feedingType, uint32_t resolution) const;

  const CVyrSetting* m_pSetting;
};
