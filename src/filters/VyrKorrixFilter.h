// CVyrKorrixFilter: the band filter of the Korrix scanner family.
//
// The band stage hands it every band of a scanned side. Its common part
// (VyrKorrixCommonPart.cpp) corrects each band with the five steps of list
// 0; its individual part (VyrKorrixIndividualPart.cpp) runs the twenty
// steps of list 1 on each finished side, or joins a folio pair. Combined
// front/back data are split by Separate (VyrKorrixSeparate.cpp), and 12-bit
// sensor lines become 16-bit samples in scan order
// (VyrKorrixImageExtend.cpp, with the line routines of SensorLineRoutines).
// A step is reached by its ProcessList id through the object's own virtual
// operations, so a derived class's override is the one that runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "filters/VyrLumoFilter.h"
#include "imageops/libraries/VyrColorGapCorrect.h"
#include "imageops/libraries/VyrDetectSlantAndSize.h"
#include "imageops/libraries/VyrRemoveShadow.h"
#include "settings/VyrSensorDummyPixels.h"

class CVyrKorrixFilter : public CVyrLumoFilter {
 public:
  // A step operation of the common step form.
  using StepFunction = bool (CVyrKorrixFilter::*)(CVyrImageRasterAndInformation& image, uint32_t imageStatus,
                                                  uint32_t scannerSource, uint32_t driverSource, uint32_t side);
  // The two fixed step lists: 0 the common part, 1 the individual part.
  enum EListType : uint32_t { kCommonList = 0, kIndividualList = 1 };
  static constexpr uint32_t kCommonListLength = 5;
  static constexpr uint32_t kIndividualListLength = 20;
  static constexpr size_t kProcessNameLength = 256;

  explicit CVyrKorrixFilter(CVyrSetting* setting);
  ~CVyrKorrixFilter() override;

  // ---- the step lists ----
  // The id at `index` of a list; -1 outside the lists.
  static int GetFilterFuncPtr(uint32_t listType, uint32_t index);
  // The operation that serves a step id; null, after an error line, for an
  // id the band filter does not run (Folio is run by the folio walk itself).
  StepFunction ChangeListToFuncPtr(int id) const;
  // The band name of an id (debug file names); false and an empty text
  // for an id outside the list.
  static bool GetProcessListName(int id, char* name, size_t size);
  // Runs one step by id as the walks do: (image, 3, 1, 0, side).
  bool RunStep(int id, CVyrImageRasterAndInformation& image, uint32_t side);

  // ---- overrides of the framework ----
  bool Separate(CVyrImageRasterAndInformation& combined, CVyrImageRasterAndInformation& back) override;
  void SetWindowCount(uint32_t frontCount, uint32_t backCount) override;
  bool EditImageFilter_CommonPart_Simplex(uint32_t imageStatus, uint32_t side) override;
  bool EditImageFilter_CommonPart_Duplex(uint32_t imageStatus, uint32_t side) override;
  bool EditImageFilter_IndividualPart(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side,
                                      bool move) override;
  // The shadow past the sheet's edge removed within the paper's lines
  // (VyrKorrixFitToHost.cpp); a page without its findings passes.
  bool RemoveShadow(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                    uint32_t driverSource, uint32_t side) override;
  // The end of the shadow range in lines: the paper's end and bottom
  // margin, and downward with a bottom margin under 100/254 inch as far
  // past it as that inch part reaches, within the real height.
  static uint64_t ShadowRangeEnd(const CVyrImageRasterAndInformation& image, bool upward, int64_t yResolution,
                                 int64_t mud, int64_t paperEnd, int64_t bottom);
  // The two-image special filter: the offset lines cut off both sides,
  // then the pair's corners found together.
  bool SpecialFilter(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back,
                     uint32_t imageStatus) override;
  using CVyrLumoFilter::SpecialFilter;

  // ---- operations of this family ----
  virtual bool ImageExtend12To16(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                                 uint32_t driverSource, uint32_t side);
  virtual bool ImageExtend8To16(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                                uint32_t driverSource, uint32_t side);
  // 12-bit and 8-bit images to 16 bits; true whatever the conversion gave.
  virtual bool ImageExtend16(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                             uint32_t driverSource, uint32_t side);
  // ---- sheets fed turned or backwards (VyrKorrixScanDirection.cpp) ----
  // The page upright and its findings moved with it; false for a feeding
  // direction other than turned by 180 degrees (backwards or not).
  virtual bool CorrectUnusualScanningDirection(CVyrImageRasterAndInformation& image, uint32_t imageStatus,
                                               uint32_t scannerSource, uint32_t driverSource, uint32_t side);
  virtual void CorrectDetectSlantResultForUnusualScanningDirection(CVyrImageRasterAndInformation& image, int32_t angle,
                                                                   bool backward);
  virtual bool CorrectUnusualScanningDirection_ROTATE180(CVyrImageRasterAndInformation& image, uint32_t imageStatus,
                                                         uint32_t mode, uint32_t source, uint32_t side,
                                                         uint32_t direction);
  virtual bool CorrectUnusualScanningDirection_BACKWARD180(CVyrImageRasterAndInformation& image, uint32_t source);
  // ---- shading (VyrKorrixShadingSteps.cpp) ----
  // Corrects a raw band with the side's shading lines and brings it to 8
  // bits, colour in pixel order; without lines 12-bit levels only lose
  // their low bits and the step stays to be done.
  virtual bool Shading(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                       uint32_t driverSource, uint32_t side);
  // The workers: the destination takes 8-bit samples (pixel order); it may
  // be the source itself when that is 8-bit and not in plane order. False
  // when the images do not hold the lines they state.
  virtual bool ShadingGray(CVyrImageRasterAndInformation& destination, CVyrImageRasterAndInformation& source,
                           uint32_t side);
  virtual bool ShadingColor(CVyrImageRasterAndInformation& destination, CVyrImageRasterAndInformation& source,
                            uint32_t side);
  // 16-bit plane-order levels shaded into 12-bit levels.
  virtual bool Shading16(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                         uint32_t driverSource, uint32_t side);
  // ---- internal gamma (VyrKorrixInternalGamma.cpp) ----
  // The scanner's tone curve, GRC's hook, applied in place; one table per
  // side, built at the first band or a whole image. Pages of other than 8
  // or 24 bits per pixel pass unchanged.
  bool InternalGamma(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t mode, uint32_t source,
                     uint32_t required) override;
  // The window's brightness (0 is 128, at most 255) and contrast step (0
  // is 4, else contrast x 7 / 255 + 1 within 1 to 7).
  static int32_t InternalGammaBrightnessOf(uint32_t brightness);
  static int32_t InternalGammaContrastOf(uint32_t contrast);
  // The side's table for the page; false, with an error line, when a
  // curve cannot be made.
  bool BuildInternalGammaTable(const CVyrImageRasterAndInformation& image, uint32_t source, uint32_t side,
                               uint32_t required, uint8_t* table);
  // The colour-or-gray detector's thresholds from this family's sensor
  // model at the window's level (VyrKorrixInternalGamma.cpp); the
  // detector's answer (false without one).
  bool SetColorOrGrayParameter(uint32_t side, uint32_t window, uint32_t level, uint32_t intensity) override;
  bool SetColorOrGrayParameterWithGamma(uint32_t side, uint32_t window, uint32_t level, uint32_t intensity) override;
  // The builder's sensor version: 1 for the scanner's sensor versions 2
  // and 3, else 0.
  static uint32_t GetThresholdSensorVersion();
  // ---- colour gap (VyrKorrixColorGap.cpp) ----
  // Removes the colour fringes of the sensor's offset lines from a whole
  // 24-bit pixel-order page, within the paper's lines; other pages pass.
  virtual bool ColorGapCorrect(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                               uint32_t driverSource, uint32_t side);
  // The sensor-line block of a Y resolution; false for one the sensor has
  // no block for.
  static bool GetColorGapParameter(uint32_t yResolution, VYRPIXCOLORGAPPARAM& block);
  // The sRGB conversion's matrix as the colour-gap library takes it.
  static const int32_t kColorGapSrgbMatrix[9];
  // The side's wrapper; null before its first page or after a failed set-up.
  const CVyrColorGapCorrect* GetColorGapCorrect(uint32_t side) const {
    return side < kSideCount ? m_ColorGapCorrect[side].get() : nullptr;
  }
  // The page at the resolutions delivered to the host (VyrKorrixFitToHost.cpp).
  virtual bool XYResolutionsMatching(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                                     uint32_t driverSource, uint32_t side);
  // The window's moire bits for the target: bit 6 below 400 dpi, else
  // bit 7 below 300 dpi.
  bool IsMoireReductionWanted(CVyrImageRasterAndInformation& image, uint32_t source, uint32_t xResolution,
                              uint32_t yResolution) const;
  // ---- shading lines and the background image (VyrKorrixShading.cpp) ----
  // Takes a side's black and white reference lines (16-bit samples in the
  // layout of the scan's images) and turns the white one into per-sample
  // gains (4096 is 1.0) towards the shading targets. True.
  virtual bool SetShadingData(CVyrImageRasterAndInformation& black, CVyrImageRasterAndInformation& white,
                              uint32_t side);
  // Stores a line's bytes as they are into the white (gains) or the black
  // line of a side, keeping that line's image record. False for a side
  // outside front and back, or when the bytes cannot be copied.
  virtual bool SetShadingRawData(CVyrImageRasterAndInformation& image, uint32_t side, bool white);
  // Copies a side's black line and gain line out. False for a side outside
  // front and back, or when a copy fails.
  virtual bool GetShadingData(CVyrImageRasterAndInformation& black, CVyrImageRasterAndInformation& white,
                              uint32_t side);
  // Copies the side's background image (used by warp correction).
  virtual bool SetBackgroundImageData(CVyrImageRasterAndInformation& image, uint32_t side);
  const CVyrImageRasterAndInformation& GetBackgroundImageData(uint32_t side) const {
    return m_BackgroundImage[side < kSideCount ? side : 0];
  }
  // This family feeds every sheet: the feeder's shading targets apply.
  virtual bool IsFlatbedScan() const { return false; }

  // ---- four-point and slant detection (VyrKorrixFourPoint.cpp) ----
  // Status 0 first band, 1 middle band, 2 last band, 3 the whole image;
  // the last two store the corners and the auto-size rectangle (MUD).
  bool DetectSlandAnd4Points(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                             uint32_t driverSource, uint32_t side) override;
  // The four-point detection of a front/back pair in the duplex common
  // part; runs once a sheet.
  virtual bool DetectSlandAnd4PointsWidthDuplex(CVyrImageRasterAndInformation& front,
                                                CVyrImageRasterAndInformation& back, uint32_t imageStatus,
                                                uint32_t scannerSource, uint32_t driverSource);
  // The geometry of the image's window set handed to the detector.
  virtual bool PrepareDetectSlandAnd4Points(CVyrImageRasterAndInformation& image, uint32_t source);
  virtual bool PrepareDetectSlandAnd4PointsDuplex(CVyrImageRasterAndInformation& image);
  virtual bool GetDetectSlantResult(VYRPOINT& upperLeft, VYRPOINT& upperRight, VYRPOINT& lowerLeft,
                                    VYRPOINT& lowerRight, VYRPOINT& slantVector, VYRPOINT& point, VYRPOINT& size,
                                    uint32_t side, uint32_t feedingType);
  // {x, y} in pixels; the filter passes x 0 and y the paper length.
  virtual bool SetPaperLengthForDetection(VYRPOINT paperSize, uint32_t feedingType);
  // {left, right, top, bottom} in pixels; null stores nothing.
  virtual bool SetMarginsForDetection(const uint32_t* margins, uint32_t feedingType);
  virtual bool SetDetectionRange(CVyrImageRasterAndInformation& image);
  // The whole image as the sheet: corners at its edges, no slant.
  virtual bool SetWholeImageSlantResult(CVyrImageRasterAndInformation& image);
  // A side's correction values in pixels: top, left, right, bottom.
  void GetReviseValues(uint32_t side, const CVyrImageRasterAndInformation& image, int32_t revise[4]) const;
  // ---- detection thresholds (VyrKorrixDetectThresholds.cpp) ----
  // A level through the image's tone curve, at least 1; unchanged above
  // 255 or without a curve.
  uint32_t ConvertThresholdByGamma(uint32_t source, uint32_t side, uint32_t window, uint32_t level);
  // The shadow threshold through the curve and the edge threshold from the
  // background; false, both unchanged, when the curve lifts the shadow
  // threshold to 235 or more.
  bool AdjustDetectSlantThresholds(uint32_t side, uint32_t window, uint32_t source, uint32_t feedingType,
                                   uint32_t bitsPerPixel, int32_t& shadow, int32_t& edge);
  bool PrepareDetectSlandAnd4PointsCarrierSheetMode(CVyrImageRasterAndInformation& front,
                                                    CVyrImageRasterAndInformation& back, uint32_t imageStatus,
                                                    uint32_t mode, uint32_t source);
  bool HasDetectorForTesting() const { return m_DetectSlantAndSize != nullptr; }

  // The 16-bit image of a 12-bit (8-bit) one replaces its pixels; the
  // image keeps its results, states and side data.
  bool CreateExtended12To16Image(CVyrImageRasterAndInformation& image);
  bool CreateExtended8To16Image(CVyrImageRasterAndInformation& image);
  // Fills a 16-bit destination from a 12-bit packed source of the same
  // size; false, the destination untouched, when the source does not hold
  // its lines.
  bool ArrangeSensorLines(CVyrImageRaster& destination, CVyrImageRasterAndInformation& source);

  // The sensor kind of the attached scanner: its sensor type folded into
  // 0, 1 or 2.
  static uint32_t GetSensorKind();

 private:
  // The 12-bit lines of a combined image: the front into the combined
  // image's own bytes, the back into `rear`.
  void SeparateTwelveBitLines(CVyrImageRasterAndInformation& combined, CVyrImageRaster& rear, uint32_t lines,
                              uint32_t samples, const VYRDUMMYPIXELS& dummy);
  bool NormalWalk(CVyrImageRasterAndInformation& out, uint32_t side, bool move);
  bool FolioWalk(CVyrImageRasterAndInformation& out, uint32_t side, bool move);
  // Fills `out` from a working image: taken over, or copied.
  bool TakeWorkingImage(CVyrImageRasterAndInformation& out, uint32_t side, bool move, const char* failure);
  // A debug bitmap "<step band name><number>.bmp".
  static void DumpStep(CVyrImageRasterAndInformation& image, int id, uint32_t number);
  static void DumpNamed(CVyrImageRasterAndInformation& image, const char* format, uint32_t number);
  // The lamp-off image of the band's results, "LampOffImage<number>.bmp".
  static void DumpLampOff(CVyrImageRasterAndInformation& image, uint32_t number);
  // The four 12-bit shading targets (gray, red, green, blue) of the sensor
  // kind, each replaced by its registry value when one is present.
  void GetShadingTargets(uint32_t targets[4]) const;
  void WriteShadingDebugFiles(uint32_t side);
  bool IsMeasuredForItself(const CVyrImageRasterAndInformation& image) const;
  bool MakeDetector(bool duplex);
  bool EnsureDetector(uint32_t feedingType);
  CVyrDetectSlantAndSizeWithDuplex* DuplexDetector() const;
  void ReleaseDetector();
  CVyrImageRasterAndInformation* DetectionImageOf(CVyrImageRasterAndInformation& band,
                                                  CVyrImageRasterAndInformation& copy);
  bool DetectOneSide(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t mode, uint32_t side,
                     uint32_t feedingType);
  bool StoreDetectSlantResult(CVyrImageRasterAndInformation& image, uint32_t side, uint32_t feedingType,
                              const char* arguments);
  void DefaultDetectThresholds(const CVyrImageRasterAndInformation& front, int32_t& shadow, int32_t& edge) const;
  bool IsFrontTurned(const CVyrImageRasterAndInformation& front) const;
  bool SetUpDuplexDetector(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back,
                           uint32_t imageStatus, bool& wholeImageInstead);
  // The pair's thresholds (element 0 the front's unless turned) through
  // the images' tone curves; false when one of them fails.
  bool AdjustPairThresholds(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back,
                            int32_t shadows[2], int32_t edges[2], bool stopOnFailure);
  bool DetectPair(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back, uint32_t imageStatus,
                  uint32_t feedingType);
  // The first `pageLines` lines turned by 180 degrees into `turned`, as
  // many as it holds.
  static bool TurnPageLines(CVyrImageRasterAndInformation& turned, CVyrImageRasterAndInformation& image,
                            uint64_t pageLines);
  // The corrected image replaces the band; the band stays blank space or not.
  static void ReplaceWith(CVyrImageRasterAndInformation& image, CVyrImageRasterAndInformation& corrected);
  bool ShadeInPlace(CVyrImageRasterAndInformation& image, uint32_t side);
  // The band shaded into a new image that replaces it.
  bool ShadeIntoNewImage(CVyrImageRasterAndInformation& image, uint32_t side);
  bool ShadeBlankSpace(CVyrImageRasterAndInformation& destination, CVyrImageRasterAndInformation& source);
  bool ReduceUnshadedTo8Bits(CVyrImageRasterAndInformation& image);
  // The common worker: null lines shade nothing.
  bool ShadeLines(CVyrImageRasterAndInformation& destination, CVyrImageRasterAndInformation& source,
                  CVyrImageRasterAndInformation* black, CVyrImageRasterAndInformation* gains, const char* worker);
  // A copy of a shading line or background image, an empty one included.
  static bool CopyLine(CVyrImageRasterAndInformation& out, CVyrImageRasterAndInformation& line);
  // A side's wrapper loaded and given the page's block, curve, matrix and
  // direction; false, with an error line, when any of them cannot be had.
  bool SetUpColorGapCorrect(CVyrColorGapCorrect& wrapper, CVyrImageRasterAndInformation& image, uint32_t source,
                            uint32_t side, uint32_t window);
  // The page's lines the wrapper corrects: the paper's extent when the
  // page has its margins and paper size, else all of them. False for a
  // zero MUD.
  bool SetColorGapRange(CVyrColorGapCorrect& wrapper, CVyrImageRasterAndInformation& image, uint32_t side);
  // Text enhancement of the window decides the page's curve.
  bool IsTextEnhancementApplied(const CVyrImageRasterAndInformation& image, uint32_t source, uint32_t side,
                                uint32_t window) const;

 protected:
  // The detector of a detection (test seam): the two-sided form or not.
  virtual CVyrDetectSlantAndSize* CreateDetectSlantAndSize(bool duplex);
  // The shadow wrapper of one call (test seam).
  virtual std::unique_ptr<CVyrRemoveShadow> CreateRemoveShadow();
  // The detector of the side or sheet being measured; empty between them.
  std::unique_ptr<CVyrDetectSlantAndSize> m_DetectSlantAndSize;
  // Per side: the black line (once set up at 8-bit scale, a sixteenth of
  // the sensor's 12-bit dark level), the white line turned into gains,
  // and the white line as it came.
  CVyrImageRasterAndInformation m_ShadingBlack[kSideCount];
  CVyrImageRasterAndInformation m_ShadingWhite[kSideCount];
  CVyrImageRasterAndInformation m_ShadingWhiteRaw[kSideCount];
  CVyrImageRasterAndInformation m_BackgroundImage[kSideCount];
  // Per side, made at its first colour page and kept for the filter's life.
  std::unique_ptr<CVyrColorGapCorrect> m_ColorGapCorrect[kSideCount];
  // Per side: the internal gamma, and the depth its tables were built for
  // the page being read (0 until a first band or whole image builds them).
  std::unique_ptr<CVyrGamma> m_InternalGamma[kSideCount];
  uint32_t m_nInternalGammaBpp[kSideCount] = {};
};
