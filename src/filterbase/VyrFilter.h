// CVyrFilter: the abstract base of every band and page filter.
//
// A filter belongs to one scan and is used by one pipeline thread at a
// time. It keeps what processing needs between the bands and pages of that
// scan: the settings model it reads (borrowed), one working image per side,
// the per-window processing objects (the window tables), and the detection
// results saved for other windows. It declares one virtual operation per
// processing step, so a scanner family's filter overrides only what it does
// differently, and it offers the entry points through which the stages hand
// images over.
//
// Every step first asks its state query (GetFilterState_<Step>, the files
// VyrFilterStates*.cpp): only a step in state NOTYET runs, and a step that
// ran marks its entry DONE on the image.
//
// The class is spread over several files: the object and its entry points
// here and in VyrFilter*.cpp, the step-state queries in
// VyrFilterStates*.cpp, and the processing steps under steps/.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "filterbase/ProcessList.h"
#include "filterbase/VyrBackgroundAverage.h"
#include "filterbase/VyrWindowTable.h"
#include "filterbase/steps/DetectionResultList.h"
#include "filterbase/steps/VyrCutOut.h"
#include "foundation/buffers/VyrVectorBuffer.h"
#include "foundation/results/VyrImageRasterAndInformation.h"
#include "foundation/system/RegistryKey.h"
#include "imageops/algorithms/VyrResCon.h"
#include "imageops/libraries/VyrBinalize.h"
#include "imageops/libraries/VyrDetectColorGrayBinary.h"
#include "imageops/libraries/VyrDetectColorOrGray.h"
#include "imageops/libraries/VyrDetectColorOrGrayThresholdBuilder.h"
#include "imageops/libraries/VyrDetectSize.h"
#include "imageops/libraries/VyrEdge.h"
#include "imageops/libraries/OcrDetection.h"
#include "imageops/libraries/VyrAddonFilter.h"
#include "imageops/libraries/VyrEraseBackPage.h"
#include "imageops/libraries/VyrReduceMoire.h"
#include "settings/VyrImageSetting.h"

class CVyrSetting;

// The place of a window and what the cut-out keeps around it, in pixels of
// the image: left, top, right and bottom.
struct VyrMargins {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

class CVyrFilter {
 public:
  // The settings source indices every caller passes as the scanner and
  // driver source of a step.
  static constexpr uint32_t kScannerSource = 1;
  static constexpr uint32_t kDriverSource = 0;
  static constexpr uint32_t kSideCount = 2;
  // The integer a failed required-gamma decision throws.
  static constexpr int kGenericFailure = -4996;

  // `setting`: the scan's settings model, borrowed for the filter's life;
  // never null.
  explicit CVyrFilter(CVyrSetting* setting);
  CVyrFilter(const CVyrFilter&) = delete;
  CVyrFilter& operator=(const CVyrFilter&) = delete;
  virtual ~CVyrFilter();

  // ---- entry points (VyrFilterEntryPoints.cpp) ----
  // One band or page of one side: load it, run the common part, set the
  // window id, run the individual part back into `image`.
  bool Filter(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side, uint32_t windowId);
  // Combined front and back data of one band: the two-image special filter.
  bool Filter(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back, uint32_t imageStatus);
  // The two sides of one sheet together, each as a whole page.
  bool Filter_Duplex(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back, uint32_t unused1,
                     uint32_t unused2, bool duplexCommon, uint32_t frontWindowId, uint32_t backWindowId);
  // Moves the image into the side's working image; false for a side
  // outside front and back.
  bool SetImageToEditImageFilter(CVyrImageRasterAndInformation& image, uint32_t side);
  bool SetWindowIDToEditImageFilter(uint32_t side, uint32_t windowId);
  bool DiscardImageFromEditImageFilter(uint32_t side);

  // ---- virtual operations, in the order of the filter family ----
  virtual bool Separate(CVyrImageRasterAndInformation& combined, CVyrImageRasterAndInformation& second);
  virtual void SetWindowCount(uint32_t frontCount, uint32_t backCount);
  virtual bool EditImageFilter_CommonPart_Simplex(uint32_t imageStatus, uint32_t side);
  virtual bool EditImageFilter_CommonPart_Duplex(uint32_t imageStatus, uint32_t side);
  virtual bool EditImageFilter_IndividualPart(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side,
                                              bool move);
  virtual bool ReservedHook();

  // The special band operations every concrete filter supplies.
  virtual bool SpecialFilter(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back,
                             uint32_t imageStatus) = 0;
  virtual bool SpecialFilter(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side) = 0;
  virtual bool SpecialFilter_First(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side) = 0;
  virtual bool FourPointDetectionFilter(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back) = 0;
  virtual bool FourPointDetectionFilter(CVyrImageRasterAndInformation& image, uint32_t side) = 0;
  virtual bool SpecialFilter_Second(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side) = 0;
  virtual bool PostSpecialFilter(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back,
                                 uint32_t imageStatus);

  // Steps reached by a ProcessList id, all with the common step arguments
  // (image, band status, scanner source, driver source, side). Those still
  // marked "pending" in steps/VyrFilterPendingSteps.cpp ask their state and
  // leave the page as it is until their step lands.
  virtual bool CutOut(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                      uint32_t driverSource, uint32_t side);
  virtual bool ColorToGray(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                           uint32_t driverSource, uint32_t side);
  virtual bool GrayToBinary(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                            uint32_t driverSource, uint32_t side);
  virtual bool GRC(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                   uint32_t driverSource, uint32_t side);
  virtual bool Edge(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                    uint32_t driverSource, uint32_t side);
  virtual bool DropOutColor(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                            uint32_t driverSource, uint32_t side);
  virtual bool EmphasisColor(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                             uint32_t driverSource, uint32_t side);
  virtual bool ResolutionConvert(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                                 uint32_t driverSource, uint32_t side);
  virtual bool EraseBackPage(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                             uint32_t driverSource, uint32_t side);
  virtual bool DetectColorGray(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                               uint32_t driverSource, uint32_t side);
  virtual bool DetectGrayBinary(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                                uint32_t driverSource, uint32_t side);
  virtual bool DetectResolution(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                                uint32_t driverSource, uint32_t side);
  virtual bool End(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                   uint32_t driverSource, uint32_t side);
  virtual bool IsolateNotchComplement(CVyrImageRasterAndInformation& image, uint32_t imageStatus,
                                      uint32_t scannerSource, uint32_t driverSource, uint32_t side);
  // The base answers true; the scanner family removes shadows itself.
  virtual bool RemoveShadow(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                            uint32_t driverSource, uint32_t side);
  virtual bool SRGBConversion(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                              uint32_t driverSource, uint32_t side);
  virtual bool FourPointDetection(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                                  uint32_t driverSource, uint32_t side);
  virtual bool DeskewAndAutoSizeCut(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                                    uint32_t driverSource, uint32_t side);
  // Joins the right image into the left one (a folio page).
  virtual bool Folio(CVyrImageRasterAndInformation& left, CVyrImageRasterAndInformation& right, uint32_t imageStatus);

  // ---- deskew parts (steps/VyrFilterDeskew.cpp) ----
  // Moves the four corners (in the caller's list order, which the slant
  // decides: sx < sy lists UL, LL, LR, UR, else LL, LR, UR, UL) outward by
  // the move vector {-top, -left, -right, -bottom} turned along the slant;
  // a move that leaves them out of order, or both lower corners at or above
  // the top, is undone. Products in 64 bits.
  static void TrimFourPoint(VYRPOINT* points, const int32_t* move, const VYRPOINT& slant);
  // The result's corners moved by the move vector (-b, -a, -c, -d).
  static void TrimFourPointOfSlantResult(int32_t a, int32_t b, int32_t c, int32_t d, DETECTSLANTRESULT& result);
  // The slant-removal library's slice: 50, or DEBUG_SKEWFIX_SLICE below
  // 256; through the gamma once the image's GRC is done.
  virtual uint32_t GetSkewfixSlice(CVyrImageRasterAndInformation& image);
  // The straightened page's slant result and auto size (at the new slant's
  // upper left); false without both results or without the deskew flag.
  bool CVyrFilterDeskewAndAutoSizeCutFilter_SetDetectResult(CVyrImageRasterAndInformation& image, uint32_t paperCx,
                                                            uint32_t paperCy, const DETECTSLANTRESULT& newSlant,
                                                            bool deskew, bool autoSize, bool folio);
  // The slant result built from the paper's size (pixels), then as above;
  // false too for a resolution or MUD of 0.
  bool CVyrFilterDeskewAndAutoSizeCutFilter_SetDetectResult(CVyrImageRasterAndInformation& image, uint32_t paperCx,
                                                            uint32_t paperCy, bool deskew, bool autoSize, bool folio);

  // ---- the deskew step (steps/VyrFilterDeskewStep.cpp) ----
  // Turns the page straight by its trimmed corners and rewrites its
  // results and location; with auto size the page keeps the turned paper's
  // size, else it is cut to the window. False on a failure before the
  // turn; a library failure of the turn is thrown as its code (the page
  // then as it was). Unusable corners only cut the page.
  bool CVyrFilterDeskewAndAutoSizeCutFilter(CVyrImageRasterAndInformation& image, bool deskew, bool autoSize);
  // Cuts the page to the host's window (a left-hand page from its left
  // side), then to the window's length; false for a zero MUD or
  // resolution or a window the page cannot hold.
  bool CVyrFilterDeskewAndAutoSizeCutFilter_CutOut(CVyrImageRasterAndInformation& image, bool rightHand);
  // The same straightening through the slant-removal library, one page at
  // a time across the process; no step calls it.
  bool SkewfixDeskewAndAutosize(CVyrImageRasterAndInformation& image, bool deskew, bool autoSize);
  // The binarisation slice of a deskew that also binarises: the
  // brightness's threshold, through the scanner's gamma once GRC is done,
  // clamped to 1..254; false for an unknown gamma kind or a table that is
  // not 256 entries.
  bool GetDeskewBinarizeSlice(CVyrImageRasterAndInformation& image, uint32_t& slice);
  // The straight page's location: centred in the feed path with auto
  // size, else in the host's paper area (a left-hand page at its right
  // edge). False for a zero resolution.
  bool LocateStraightPage(CVyrImageRasterAndInformation& image, bool autoSize, bool rightHand);

  // ---- detection steps (steps/VyrFilterDetect*.cpp, steps/VyrFilterFourPoint.cpp) ----
  // The slant and four-corner detection of a scanner family; true here.
  virtual bool DetectSlandAnd4Points(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                                     uint32_t driverSource, uint32_t side);
  // Paper size band by band through the [side][window] size detector of
  // the image; false on a detector failure or a band status outside 0-3.
  virtual bool DetectSize(CVyrImageRasterAndInformation& image, uint32_t imageStatus);
  // The normal chain's colour decision: selects nothing here.
  virtual bool DetectColorGrayBinary(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                                     uint32_t driverSource, uint32_t side);
  // The candidates DetectColorGray offers for the host's nAutoColor: colour
  // or gray where gray and binary are both allowed, else the value itself.
  static uint32_t ColorGrayCandidates(uint32_t autoColor);
  // The colour / gray / binary decision among the candidates of `mask`
  // (0x800000 colour, 0x80 gray, 0x01 binary); a whole page only.
  virtual bool DetectColorGrayBinaryCore(CVyrImageRasterAndInformation& image, uint32_t imageStatus,
                                         uint32_t scannerSource, uint32_t driverSource, uint32_t side, uint32_t mask);
  // Sets the thresholds, tone levels and area of the [side][window]
  // colour/gray/binary detector from the host settings [source][settingsSide][window].
  virtual bool SetColorOrGrayOrBinaryThreshold(CVyrImageRasterAndInformation& image, uint32_t scannerSource,
                                               uint32_t source, uint32_t settingsSide, uint32_t side, uint32_t window);
  // Hooks through which a scanner family installs its threshold table;
  // nothing here.
  virtual bool SetColorOrGrayParameter(uint32_t side, uint32_t window, uint32_t sensitivity, uint32_t intensity);
  virtual bool SetColorOrGrayParameterWithGamma(uint32_t side, uint32_t window, uint32_t sensitivity,
                                                uint32_t intensity);
  // The builder's table for the [side][window] colour/gray/binary
  // detector; the builder's answer (false without a detector).
  virtual bool SetColorOrGrayThresholdTable(uint32_t side, uint32_t window,
                                            CVyrDetectColorOrGrayThresholdBuilder& builder);
  // The rectangle the [side][window] size detector keeps, in units of the
  // mode-select data; false without a detector.
  virtual bool GetAutoSizeResult(uint32_t& ulx, uint32_t& uly, uint32_t& width, uint32_t& length, uint32_t side,
                                 uint32_t window);
  // The size detection's slice, 0 to 255 (registry DEBUG_DETECT_SIZE_SLICE).
  virtual uint32_t GetDetectSizeSlice(CVyrImageRasterAndInformation& image);
  // The result of the [side][window] colour-or-gray detector, which is
  // then deleted; false, both outputs 0, without one.
  virtual bool GetDetectColorOrGrayResult(uint32_t& mode, uint32_t& lines, uint32_t side, uint32_t window);
  // A slice level through the window's image-processing gamma; 0 here.
  virtual uint32_t ConvertSliceThroughGamma(uint32_t source, uint32_t side, uint32_t window, uint32_t value);

  // ---- resolution steps (steps/VyrFilterResolution*.cpp, steps/VyrFilterReduceMoire.cpp) ----
  // Both targets in dpi. Each answers true for an image without data and
  // false, image unchanged, on a failure (a reduction that produced no
  // line leaves the image empty).
  // Reduction when the image shrinks in either direction (or keeps its
  // size), else enlargement; 1-bit images always take the reduction's
  // pixel repetition.
  virtual bool NormalResolutionConvert(CVyrImageRasterAndInformation& image, uint32_t xResolution,
                                       uint32_t yResolution);
  // Through the [side][window] moire converter when the window reads at a
  // fixed resolution (true at once when it does not).
  virtual bool ResolutionConvertForReduceMoire(CVyrImageRasterAndInformation& image, uint32_t xResolution,
                                               uint32_t yResolution);
  // Cubic enlargement (CBicubic) of an 8-bit gray or colour image.
  virtual bool NormalResolutionExpansion(CVyrImageRasterAndInformation& image, uint32_t xResolution,
                                         uint32_t yResolution);
  // Box reduction and pixel repetition through the [side][window]
  // converter (CVyrResCon), made for the image unless one was prepared.
  virtual bool NormalResolutionReduction(CVyrImageRasterAndInformation& image, uint32_t xResolution,
                                         uint32_t yResolution);
  // The moire converter refused the image's resolution: the image is
  // first brought to the window's fixed read resolution (600 or 300 dpi,
  // when both its resolutions exceed it) and the converter initialised
  // again; the image's new size in the two outputs.
  bool RetryReduceMoireInitialize(CVyrImageRasterAndInformation& image, uint32_t dstWidth, uint32_t dstLength,
                                  uint32_t xResolution, uint32_t yResolution, uint32_t& srcWidth,
                                  uint32_t& srcLength);
  // The choice between the two conversions for a window's fixed read
  // resolution mode (0 none, 1 600 dpi, 2 300 dpi) and the smaller target:
  // true for the normal conversion, false for the moire one.
  static bool IsNormalResolutionConversion(uint32_t fixedMode, uint32_t resolution);

  // ---- tone steps (steps/VyrFilterThresholdTables.cpp, steps/VyrFilterBinarise.cpp,
  //      steps/VyrFilterGamma.cpp, steps/VyrFilterEdge.cpp) ----
  // The binarisation threshold of a brightness: the old or the new
  // sensor's table (sensor version 3).
  virtual uint8_t GetThresholdTable(uint8_t brightness);
  // The threshold table of the KOV2 text enhancement.
  virtual uint8_t GetThresholdTableKov2(uint8_t brightness);
  // The ABC filter's brightness: a table by ninths of the range, or the low
  // byte of the registry value ABC_Brightness when it can be read.
  virtual uint8_t GetABCBrightness(uint8_t brightness);
  static bool IsBelowFour(int32_t value) { return value < 4; }
  // The DRIVER filter settings of (side, window) ask text enhancement 1-4.
  bool IsTextEnhancementWindow(uint32_t side, uint32_t window) const;
  // Undoes the curve the scanner applied (the image's processed-gamma
  // kind) with the inverse of the SCANNER tables of the side's window 0.
  virtual bool InverseGamma(CVyrImageRasterAndInformation& image);
  // The scanner family's own curve; nothing here.
  virtual bool InternalGamma(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t mode,
                             uint32_t source, uint32_t required);
  // The host's downloaded tables of the image's side and window.
  virtual bool CustomGamma(CVyrImageRasterAndInformation& image, uint32_t required);
  // The picture-mode curve of the settings model.
  virtual bool PictureGamma(CVyrImageRasterAndInformation& image, uint32_t required);
  // A 10-bit table (1024 entries of 16 bits, high byte first: 2048 bytes)
  // reduced to 8 bits; always true.
  bool ChangeGammaTable10to8(uint8_t out[256], const uint8_t* in);
  // inverse[y]: the least input whose output reaches y; 255 past the
  // curve's last output.
  static void BuildInverseGammaTable(const uint8_t gamma[256], uint8_t inverse[256]);
  // The inverse of the SCANNER table of the side's window 0 picked by
  // `colour` (16 red, 8 green, 4 blue, 2 gray).
  bool GetInverseGammaTable(uint8_t table[256], uint32_t colour, uint32_t side, uint32_t window);
  bool GetInverseGammaTableGray(CVyrImageRasterAndInformation& image, uint32_t kind, uint8_t table[256]);
  bool GetInverseGammaTableColor(CVyrImageRasterAndInformation& image, uint32_t kind, uint8_t red[256],
                                 uint8_t green[256], uint8_t blue[256]);

  // ---- the normal chain (VyrFilterNormalChain.cpp) ----
  // The fixed order of steps for one side's band or page; no filter of the
  // product walks it. raw_NormalFilter's source indices are not passed on.
  virtual bool NormalFilter(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side);
  virtual bool raw_NormalFilter(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                                uint32_t driverSource, uint32_t side);
  // The chain over the two halves of a folio pair, step by step, their
  // colour and resolution detections made to agree.
  virtual bool NormalFilter_Folio(CVyrImageRasterAndInformation& left, CVyrImageRasterAndInformation& right,
                                  uint32_t imageStatus);
  // The cut-out record, resolution converter and moire converter of the
  // image's window for a resampled scan.
  virtual bool PrepareResamplingWindow(CVyrImageRasterAndInformation& image, bool lengthFlag);
  // Gathers a side's bands for the "RawImage" dump.
  void CollectRawImage(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side);
  // After the colour or the resolution detection (step `id`) both halves of
  // a folio page must agree: both have the result or neither does; both
  // then take the stronger mode or the larger resolution.
  static bool ReconcileFolioHalves(int id, CVyrImageRasterAndInformation& left, CVyrImageRasterAndInformation& right);

  // Hooks of filters that pass detection results on; the base only says so.
  virtual void SetPaperSizeResult(CVyrImageRasterAndInformation& image, uint32_t side);
  virtual void SetMarginResult(CVyrImageRasterAndInformation& image, uint32_t side);
  virtual bool SetPaperSizeToFourPointDetecter(CVyrImageRasterAndInformation& image, uint32_t side);
  virtual bool SetMarginToFourPointDetecter(CVyrImageRasterAndInformation& image, uint32_t side);

  // Resampling is done by the resolution steps; these two are kept for
  // callers of the older interface and only report that they were called:
  // an error line, a message box, the host's error notification with
  // kGenericFailure, which they also return. The image is left as it is.
  int32_t Resample(CVyrImageRasterAndInformation& image, uint32_t side);
  int32_t Resample(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back);

  // ---- colour steps (steps/VyrFilterColorDrop.cpp, steps/VyrFilterCustomColor.cpp,
  //      steps/VyrFilterSRGB.cpp, steps/VyrFilterEraseBackPage.cpp) ----
  // The host's custom colour of the image's window dropped out of (or
  // emphasised in) a colour page that becomes gray; the start is logged.
  virtual bool CustomColorDropOut(CVyrImageRasterAndInformation& image, uint32_t side);
  virtual bool CustomColorEmphasis(CVyrImageRasterAndInformation& image, uint32_t side);
  // Through the library's full-colour drop; false on a library failure,
  // the page keeping its results, states and side data.
  virtual bool CustomColorDropOut_Org(CVyrImageRasterAndInformation& image);
  virtual bool CustomColorEmphasis_Org(CVyrImageRasterAndInformation& image);
  // The scanner's own custom-colour filter in software (the lattice of the
  // scanner's full-colour gamma block); `dropOut` nonzero drops, 0
  // emphasises. Refused once the page went through the sRGB step.
  virtual bool CustomColorFilter_EmulateHardware(CVyrImageRasterAndInformation& image, uint32_t unused,
                                                 uint8_t dropOut);
  // The lattice cells of the custom colour of DRIVER (side, window), from
  // the SCANNER full-colour gamma block of `sideRead`'s window 0.
  virtual bool GetReadCustom(rst::CVyrVectorBuffer& data, uint32_t side, uint32_t sideRead, uint32_t window,
                             uint8_t dropOut);
  // Hue 0 to 360 (360 as 0), saturation and value 0 to 1, to red, green and
  // blue 0 to 1.
  static void HSVToRGB(double hue, double saturation, double value, double& red, double& green, double& blue);
  // The built-in sRGB matrix of the scanner's sensor over `lines` lines;
  // false for a picture flag or feeding type the matrices do not know.
  virtual bool InternalSRGBConversion(uint32_t picture, uint32_t feedingType, uint8_t* data, uint32_t width,
                                      uint32_t bytesPerLine, uint32_t lines);
  // Line padding removed; true for an image without data.
  virtual bool Packing1(CVyrImageRasterAndInformation& image);
  // The colour of the scanner's backing of a side (as the band stage
  // measured it); a side outside front and back is ignored.
  void SetBackgroundColor(const VYRBACKGROUNDAVERAGE& record, uint32_t side);
  // The side's record, the front's for a folio feeding type (both halves
  // of a folio sheet lie on the front's backing).
  void GetBackgroundColor(VYRBACKGROUNDAVERAGE& record, uint32_t side, uint32_t feedingType) const;

  // ---- punch-hole steps (steps/VyrFilterHoles.cpp, steps/VyrFilterSmallImages.cpp) ----
  // Detection keeps the library's answer in a hole holder on the image;
  // removal fills the holes and closes it. Both sides of a sheet whose
  // locations mirror each other are detected together, the other side
  // reduced, turned, cut and binarised to match (CreateSmallImages).
  bool DetectHole(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                  uint32_t driverSource, uint32_t side);
  bool DeleteHole(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                  uint32_t driverSource, uint32_t side);
  bool FillHoleArea(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                    uint32_t driverSource, uint32_t side);
  // What the two steps do once their state says NOTYET.
  bool DetectHoleBody(CVyrImageRasterAndInformation& image);
  bool DeleteHoleBody(CVyrImageRasterAndInformation& image);
  bool DetectHoleSimplex(CVyrImageRasterAndInformation& image);
  bool DetectHoleDuplex(CVyrImageRasterAndInformation& image);
  // The other side of the sheet at 100 dpi, turned and cut to the image's
  // place and made 1-bit (flavour 1).
  bool CreateSmallImages(CVyrImageRasterAndInformation& small, CVyrImageRasterAndInformation& image);
  bool CreateSmallImages_Rescon(CVyrImageRasterAndInformation& small);
  bool CreateSmallImages_Rotate(CVyrImageRasterAndInformation& small, int32_t degree);
  bool CreateSmallImages_CutOut(CVyrImageRasterAndInformation& small, int32_t ulx, int32_t uly, int32_t lrx,
                                int32_t lry);
  bool CreateSmallImages_Binarize(CVyrImageRasterAndInformation& small);
  // A reduced copy of `source` at the resolutions given into `destination`
  // (its own record and buffer); the source is not changed.
  bool CreateSmallImages_Rescon_core(CVyrImageRasterAndInformation& destination, CVyrImageRasterAndInformation& source,
                                     uint32_t xResolution, uint32_t yResolution);
  // The hole detection's level: "DEBUG_DETECT_HOLE_SLICE" (128 when unread
  // or 256 or more), through the window's gamma once the gamma is applied.
  uint32_t GetBinalizeSliceForDetectHole(CVyrImageRasterAndInformation& image);
  // That level clamped to what the library takes, 1 to 254.
  uint8_t GetHoleLevel(CVyrImageRasterAndInformation& image);

  // Sizes the window tables for the counts last given to SetWindowCount
  // and empties the tables whose objects live for one image.
  void SizeWindowResultVectors();
  // The gamma table that image processing must assume for a window: the
  // host's downloaded one when it applies, else one built from the
  // window's brightness and contrast. False when neither can be had.
  bool GetGammaTableForImageProc(uint32_t source, uint32_t side, uint32_t window, uint8_t table[256]);
  uint32_t GetWindowCount(uint32_t side) const { return side < kSideCount ? m_dwWindowCount[side] : 0; }
  // The background level the filter's creator measured for a side (zero
  // until one is given); a side outside front and back is refused.
  bool SetBackGroundAverage(uint32_t side, const VYRBACKGROUNDAVERAGE& average);
  VYRBACKGROUNDAVERAGE GetBackGroundAverage(uint32_t side) const;

  // ---- geometry steps (steps/VyrFilterRotation.cpp, steps/VyrFilterFolio.cpp,
  //      steps/VyrFilterImageLength.cpp) ----
  // Turns the page clockwise by 90, 180 or 270 degrees (any multiple of 90;
  // 0 changes nothing) into a new image, its results and location turned
  // with it. An image without data stays as it is. A 1-bit page turned a
  // quarter gets as many lines as it had pixels a line, or, with
  // `wholeByteLines`, that count rounded up to whole bytes.
  bool RotationMain(CVyrImageRasterAndInformation& image, int32_t angle, bool wholeByteLines = true);
  // The mirror and the half turn of a page marked for them (state 1 of
  // their entries, 2 once done); any other page passes unchanged.
  bool FlipHorizontal(CVyrImageRasterAndInformation& image);
  bool Rotate180(CVyrImageRasterAndInformation& image);
  // The two halves of a folio page side by side in one image of their
  // summed width and the longer length (the shorter half filled white).
  static void JoinMultivaluedLines(uint8_t* destination, const uint8_t* left, const uint8_t* right, uint32_t leftRows,
                                   uint32_t rightRows, uint32_t leftRowBytes, uint32_t rightRowBytes,
                                   uint32_t destinationBytesPerLine, uint32_t leftBytesPerLine,
                                   uint32_t rightBytesPerLine, bool white);
  static void CopyBinaryLine(uint8_t* destination, uint32_t offset, const uint8_t* source, uint32_t count);
  static void CopyBinaryLineByBit(uint8_t* destination, uint32_t offset, const uint8_t* source, uint32_t count);
  static void SetBinaryBits(uint8_t* line, uint32_t offset, uint32_t count);
  static void ClearBinaryBits(uint8_t* line, uint32_t offset, uint32_t count);
  // Page length. An image is null when it holds no data and its record is
  // that of a new empty image.
  static bool IsNullImage(CVyrImageRasterAndInformation& image);
  // Cuts surplus lines off the bottom or adds lines of the side's
  // background, to `length` lines.
  bool ImageBottomCutAndFillFilter(CVyrImageRasterAndInformation& image, uint32_t length);
  bool ExtendImageLength(CVyrImageRasterAndInformation& image, uint32_t length);
  static bool CutImageLength(CVyrImageRasterAndInformation& image, uint32_t length);
  // Paints lines first to end - 1 with the side's background.
  bool ImageBottomFillFilter(CVyrImageRasterAndInformation& image, uint32_t first, uint32_t end);

  // The lines a page lacks to the end of the scanner's window, added in
  // the side's background (steps/VyrFilterImageLength.cpp).
  bool FillLack(CVyrImageRasterAndInformation& image);
  // The image enlarged with the scanner side's background so that the
  // rectangle at (x, y) lies inside it; x and y move with the image
  // (steps/VyrFilterCutOut.cpp).
  bool EnlargeImage_ForCutout(CVyrImageRasterAndInformation& image, int32_t& x, int32_t& y, int32_t width,
                              int32_t length);
  // What a step paints into new image area: the side's stored background
  // colour (the front's in folio mode) in 8 bits, by the image's depth:
  // the fill byte of 1-bit and gray images, red | green << 8 | blue << 16
  // for colour, 0 for other depths (steps/VyrFilterFillValue.cpp).
  uint32_t GetFillValue(const CVyrImageRasterAndInformation& image, uint32_t side, uint32_t window) const;
  uint32_t GetFillValueColor(const CVyrImageRasterAndInformation& image, uint32_t side, uint32_t window) const;
  uint32_t GetFillValueGray(const CVyrImageRasterAndInformation& image, uint32_t side, uint32_t window) const;
  static uint32_t GetFillValueBinary(const CVyrImageRasterAndInformation& image);
  // A card cut to its auto-size rectangle (the part inside the image),
  // with an empty margin result; no step reaches it
  // (steps/VyrFilterCutOut.cpp).
  bool CardCutOut(CVyrImageRasterAndInformation& image, uint32_t source, uint32_t driverSource);
  bool CutOut_ImageModification(CVyrImageRasterAndInformation& image, uint32_t bandStatus, uint32_t source,
                                uint32_t side);
  // A black border of the host's (or the registry's) width in MUD around
  // the page, its margin result kept (steps/VyrFilterDummyBorder.cpp).
  bool AddDummyBlackBackground(CVyrImageRasterAndInformation& image);
  // The page's size, the size with the border, the border's top lines and
  // the fill value that paints black. False for a zero MUD or a border
  // whose size does not fit an image.
  bool ChangeNewArea(CVyrImageRasterAndInformation& image, uint32_t& width, uint32_t& length, uint32_t& x, uint32_t& y,
                     uint32_t& newWidth, uint32_t& newLength, uint32_t& top, uint32_t& fillValue);

  // ---- detection results saved between windows (steps/VyrFilterSavedResults.cpp) ----
  bool SaveDetectedInformation(CVyrImageRasterAndInformation& image);
  bool LoadDetectedInformation(CVyrImageRasterAndInformation& image);
  void ChageSpecifiedImageResult(CVyrImageRasterAndInformation& image);

  // ---- step-state queries (VyrFilterStates*.cpp), by ProcessList id ----
  // Every query answers FILTERSTATE_NOTYET, _DONE or _NOTSELECTED; outputs
  // are written on the paths the query names.
  int32_t GetFilterState_CutOffset(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_ImageExtend12To16(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_FourPointDetection(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_Shading(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_CorrectUnusualScanningDirection(CVyrImageRasterAndInformation& image, int32_t& angle,
                                                         bool& backward, uint32_t& direction);
  int32_t GetFilterState_ColorGapCorrect(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_CutOutVertical(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_SRGBConversion(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_XYResolutionsMatching(CVyrImageRasterAndInformation& image, uint32_t& xResolution,
                                               uint32_t& yResolution);
  int32_t GetFilterState_RemoveShadow(CVyrImageRasterAndInformation& image);
  // `code` is -1 when the window asks auto size and the image has no
  // auto-size result yet, else 0.
  int32_t GetFilterState_CutOut(CVyrImageRasterAndInformation& image, int32_t targetWidth, int32_t targetLength,
                                int32_t& x, int32_t& y, int32_t& width, int32_t& length, MARGINRESULT& margins,
                                int32_t& code);
  int32_t GetFilterState_CardCutOut(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_DetectColorGray(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_DetectGrayBinary(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_DetectResolution(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_ResolutionConvert(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_EraseBackPage(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_DropOutColor(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_EmphasisColor(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_ColorToGray(CVyrImageRasterAndInformation& image);
  // Throws kGenericFailure when the required gamma cannot be decided.
  int32_t GetFilterState_GRC(CVyrImageRasterAndInformation& image, uint32_t& required, uint32_t& processed);
  int32_t GetFilterState_Edge(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_GrayToBinary(CVyrImageRasterAndInformation& image, bool& autoColorDecided);
  // The isolated-dot, notch and complement flags are ORed into `flags`.
  int32_t GetFilterState_IsolateNotchComplement(CVyrImageRasterAndInformation& image, uint32_t& flags);
  int32_t GetFilterState_End(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_Deskew(CVyrImageRasterAndInformation& image, bool& deskew);
  int32_t GetFilterState_AutoSizeCut(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_Folio(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_ColorSaturation(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_BlankPageDetection(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_BlankPageDecision(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_BarcodeDetection(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_PatchcodeDetection(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_RecognizeTextOrientation(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_TextEnhancementFilter(CVyrImageRasterAndInformation& image, bool& autoColorDecided,
                                               uint32_t& mode);
  int32_t GetFilterState_EmberyFilter(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_RotationFilter(CVyrImageRasterAndInformation& image, int32_t& angle);
  int32_t GetFilterState_ScannerRotation(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_MocrDetection(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_AddDummyBlackBackground(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_FlipHorizontal(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_ImageMaskDetect(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_ImageMaskDelete(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_DetectHole(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_DeleteHole(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_AddonFilter(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_FillLack(CVyrImageRasterAndInformation& image, int32_t& lines);
  int32_t GetFilterState_Rotate180(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_CoverOpenScan(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_DetectContour(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_CorrectWarp(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_ShadingNewDT(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_MicrDetection(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_OcrDetection(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_FillHoleArea(CVyrImageRasterAndInformation& image);
  int32_t GetFilterState_ChangeBackgroundColorToBlack(CVyrImageRasterAndInformation& image);
  // The query of any id with its outputs discarded (the cut-out with the
  // image's own size as the target): what the preprocess stage asks of a
  // page before it is processed. NOTSELECTED for an id outside the list;
  // the gamma query throws as GetFilterState_GRC does.
  int32_t GetFilterStateOf(int id, CVyrImageRasterAndInformation& image);

  // ---- what the state queries share with the steps ----
  // Required gamma kind of an image (steps/VyrFilterRequiredGamma.cpp);
  // false only when automatic colour decided the image but left no
  // colour-or-gray result.
  bool GetRequiredGamma(CVyrImageRasterAndInformation& image, uint32_t& required);
  // Cut-out position (steps/VyrFilterCutOutPosition.cpp). False when it
  // cannot be had; `doesNotFit`, when given, tells a cut that was computed
  // but does not fit the image (the host's margins beyond any page), which
  // the step refuses rather than leave the page uncut.
  bool GetCutOutPosition(CVyrImageRasterAndInformation& image, uint32_t scannerSource, uint32_t driverSource,
                         int32_t targetWidth, int32_t targetLength, int32_t& x, int32_t& y, int32_t& width,
                         int32_t& length, MARGINRESULT& margins, bool* doesNotFit = nullptr);
  bool GetCutOutPosition(CVyrImageRasterAndInformation& image, uint32_t scannerSource, uint32_t driverSource,
                         int32_t& x, int32_t& y, int32_t& width, int32_t& length, VyrMargins& wanted,
                         const VyrMargins& fieldMargins);
  bool GetScanningFieldFromImage(CVyrImageRasterAndInformation& image, uint32_t scannerSource, int32_t& x, int32_t& y,
                                 int32_t& width, int32_t& length, VyrMargins& margins, int32_t& degree);
  static void RotateMarginResult(VyrMargins& margins, int32_t angle);
  bool IsEnlargeImageNeeded_ForCutout(CVyrImageRasterAndInformation& image, uint32_t scannerSource,
                                      uint32_t driverSource);
  bool EnlargeMargin_ForCutout(int32_t fieldWidth, int32_t fieldLength, int32_t fieldX, int32_t fieldY,
                               VyrMargins& fieldMargins, int32_t destinationWidth, int32_t destinationLength,
                               int32_t destinationX, int32_t destinationY, const VyrMargins& wanted,
                               CVyrImageRasterAndInformation& image);
  bool IsAddDummyBlackBackground(CVyrImageRasterAndInformation& image);
  // The cut-out's normal path (steps/VyrFilterCutOut.cpp).
  // The whole-page steps of text and imprint (steps/VyrFilterOcr.cpp,
  // VyrFilterAddon.cpp, VyrFilterAbc.cpp, VyrFilterTextEnhancement.cpp,
  // VyrFilterImageMask.cpp).
  bool OcrDetection(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                    uint32_t driverSource, uint32_t side);
  // The detector's parameters: the host's OCR area block of the page's
  // window, its rectangle from MUD to pixels; all 0 without a block.
  OCR_DETECTION_PARAM OcrDetectionParam(const CVyrImageRasterAndInformation& image, uint32_t mud) const;
  bool AddonFilter(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                   uint32_t driverSource, uint32_t side);
  // The composition of imprinted entry (head, layer) from the stored
  // imprinter blocks of `source`; false for a head and layer past the
  // blocks, an unknown format, rotation or font size.
  bool SetAddonParameter(VYRADDONCOMPOSITION& record, CVyrImageRasterAndInformation& image, uint32_t source,
                         VYRIMAGEINFO* bitmap, int32_t head, int32_t layer, const char* text, size_t textLength);
  bool ABCFilter(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                 uint32_t driverSource, uint32_t side);
  // The ABC class of a Y resolution: 0 below 150 dpi ... 6 at 600; -1 above.
  static int32_t ABCResolutionClass(uint32_t yResolution);
  // The ABC filter's record for a page `width` pixels wide in `resolutionClass`.
  static VYRPIXABCFILTER ABCParameter(uint32_t width, int32_t resolutionClass, int32_t line, int32_t stepHigh,
                                      int32_t stepLow);
  // The slice of KOV2 and FTF from a threshold table's value: 255 - t, never 0.
  static uint32_t TextEnhancementSlice(uint8_t table) { return table == 255 ? 1 : 255u - table; }
  bool TextEnhancementFilter(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                             uint32_t driverSource, uint32_t side);
  bool ImageMaskDetect(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                       uint32_t driverSource, uint32_t side);
  bool ImageMaskDelete(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                       uint32_t driverSource, uint32_t side);
  // The image mask's rotation flag: the window's and the page's turns
  // together are not a whole number of turns.
  bool ImageMaskRotationFlag(CVyrImageRasterAndInformation& image, uint32_t scannerSource, uint32_t driverSource);

  bool CutOut_Normal(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                     uint32_t driverSource, uint32_t side);

 protected:
  // The keys of an image's additional information; 0 for each when the
  // image has none.
  struct ImageKeys {
    int32_t side = 0;
    int32_t window = 0;
    int32_t feedingType = 0;
    // As settings indices: a negative value becomes one no array has.
    uint32_t Side() const { return ToIndex(side); }
    uint32_t Window() const { return ToIndex(window); }
    uint32_t FeedingType() const { return ToIndex(feedingType); }
  };
  static uint32_t ToIndex(int32_t value) { return value < 0 ? UINT32_MAX : static_cast<uint32_t>(value); }
  static ImageKeys KeysOf(const CVyrImageRasterAndInformation& image);
  // The facts the per-image settings questions read.
  static VyrImageFacts FactsOf(const CVyrImageRasterAndInformation& image);
  // The host's filter settings of the image's DRIVER window; null before
  // the version that holds the margins and the paper area.
  const SCANFILTERSETTINGS* HostFilterFieldsOf(const CVyrImageRasterAndInformation& image) const;
  // Side 0 when the image's feeding type is in folio mode, else its side.
  uint32_t GetFolioSide(const CVyrImageRasterAndInformation& image) const;
  // The image's side, exchanged when the host scans the back first.
  uint32_t GetScannerSide(const CVyrImageRasterAndInformation& image) const;
  bool IsFolioModeOf(const CVyrImageRasterAndInformation& image) const;

  // A DWORD value of the filter key; false when it cannot be read.
  bool ReadFilterValue(const char* name, uint32_t& value) const;
  // The value, or `fallback` when it cannot be read.
  uint32_t GetFilterValue(const char* name, uint32_t fallback) const;
  void WriteFilterValue(const char* name, uint32_t value);

  // The element of a window table that a step of `caller` works on, from
  // the image's side and window. An index outside the table fails with an
  // error line: the numbers come from the host.
  bool GetWindowTableIndex(const CVyrImageRasterAndInformation& image, const CVyrWindowTableBase& table,
                           const char* caller, uint32_t& side, uint32_t& window) const;
  // Makes `table` part of the filter's window tables. Tables whose objects
  // live for one image are emptied at every sizing.
  enum class TableLife { Scan, Image };
  void RegisterWindowTable(CVyrWindowTableBase& table, TableLife life);

  // A step whose operation has not been built yet: asks its state, logs
  // "<owner>::<step> exit (state=...)" and, when the step was wanted, an
  // error line that it is not available; the page is left as it is.
  bool RunPendingStep(CVyrImageRasterAndInformation& image, int id, const char* owner, const char* step);
  // The same answer logging as a query: "<query>, <state>".
  static int32_t LogState(const char* query, int32_t state);
  static int32_t LogState(const char* query, int32_t state, const char* reason);

  // ---- data model, in declaration order ----
  CRegistryKey m_hFilterKey;
  CVyrSetting* m_pSetting;
  CVyrImageRasterAndInformation m_ImageForMultiStream[kSideCount];
  uint32_t m_dwWindowCount[kSideCount];
  CVyrImageSetting m_ImageSetting;
  CDetectionResultList m_DetectionResultList;
  VYRBACKGROUNDAVERAGE m_BackGroundAverage[kSideCount];
  // The detectors of the detection steps, per side and window, kept for the
  // scan (the colour-or-gray table stays empty: no step makes one).
  CVyrWindowTable<CVyrDetectSize> m_DetectSize;
  CVyrWindowTable<CVyrDetectColorOrGray> m_DetectColorOrGray;
  CVyrWindowTable<CVyrDetectColorGrayBinary> m_DetectColorGrayBinary;
  // The resolution converters, per side and window, kept until a
  // conversion of the window's image has used them.
  CVyrWindowTable<CVyrResCon> m_ResCon;
  // The OCR detector, made by the first page that reads a field and kept
  // for the filter's life.
  std::unique_ptr<COcrDetection> m_pOcrDetection;
  CVyrWindowTable<CVyrReduceMoire> m_ReduceMoire;
  // The binarisers and edge emphasisers, per side and window, kept for the
  // scan: their records carry the library's state from band to band.
  CVyrWindowTable<CVyrBinalize> m_Binalize;
  CVyrWindowTable<CVyrEdge> m_Edge;
  // The bleed-through erasers, per side and window, kept for the scan with
  // the level they were made with.
  CVyrWindowTable<CVyrEraseBackPage> m_EraseBackPage;
  // The cut-out record of each window, kept for the scan.
  CVyrWindowTable<CVyrCutOut> m_CutOut;
  // The bands of each side gathered for the raw-image dump.
  CVyrImageRasterAndInformation m_RawImage[kSideCount];

 private:
  void OpenFilterKey();
  // The common step arguments, as one value.
  struct StepArguments {
    CVyrImageRasterAndInformation& image;
    uint32_t imageStatus;
    uint32_t scannerSource;
    uint32_t driverSource;
    uint32_t side;
  };
  // The two colour steps: ask the state through `query`, decide among
  // `mask`, mark `id` done; `name` is the step's in the log.
  bool RunColorDecision(const StepArguments& step, const char* name, int id,
                        int32_t (CVyrFilter::*query)(CVyrImageRasterAndInformation&), uint32_t mask);
  // The query named by a DRIVER filter-settings flag of (side, window).
  int32_t DecideImageMaskCore(const char* query, CVyrImageRasterAndInformation& image, int id);
  int32_t DecideHoleCore(const char* query, CVyrImageRasterAndInformation& image, int id);
  int32_t DecideDetectResolutionCore(CVyrImageRasterAndInformation& image);
  int32_t DecideDropOutOrEmphasis(const char* query, CVyrImageRasterAndInformation& image, int id);
  bool IsAutoColorDecidedFromStates(CVyrImageRasterAndInformation& image) const;
  // One step of the normal chain: its operation (null: DetectSize, which
  // takes no step arguments), label, dump name and ProcessList id.
  struct ChainStep {
    bool (CVyrFilter::*run)(CVyrImageRasterAndInformation&, uint32_t, uint32_t, uint32_t, uint32_t);
    const char* label;
    const char* dumpName;
    int id;
  };
  static constexpr size_t kNormalChainLength = 14;
  static const ChainStep kNormalChain[kNormalChainLength];
  bool RunChainStep(const ChainStep& step, CVyrImageRasterAndInformation& image, uint32_t imageStatus,
                    uint32_t side);
  // What the two custom-colour paths of the full-colour drop differ in.
  struct CustomColorKind;
  bool RunCustomColor(CVyrImageRasterAndInformation& image, const CustomColorKind& kind);
  // The primary-colour work of DropOutColor / EmphasisColor after their
  // state was asked.
  bool RunPrimaryColor(CVyrImageRasterAndInformation& image, uint32_t source, uint32_t side, bool dropOut);
  // What the resolution steps share: the image's size at the targets
  // (false, logged by `caller`, for an image without resolution), a new
  // image of `record` sharing the source's results and carrying copies of
  // its states and side data, and the location trimmed by what the
  // integer sizes cut off.
  static bool ScaledSize(CVyrImageRasterAndInformation& image, uint32_t xResolution, uint32_t yResolution,
                         const char* caller, uint32_t& width, uint32_t& length);
  static CVyrImageRasterAndInformation* NewConvertedImage(CVyrImageRasterAndInformation& source,
                                                          const VYRIMAGEINFO& record);
  // The record of the image a converter set up for `image` writes into:
  // the converter's width, enough lines for what it will give, the target
  // resolutions; and every line of `image` fed through it (the lines it
  // produced; -1, logged by `caller`, on a failure). With `pickBits` a
  // 1-bit image is reduced by picking lines and pixels.
  static VYRIMAGEINFO ConvertedRecordOf(const CVyrResCon& converter, CVyrImageRaster& image, uint32_t xResolution,
                                        uint32_t yResolution);
  static int64_t FeedConverter(CVyrResCon& converter, CVyrImageRaster& image, const char* caller,
                               bool pickBits = false);
  void TrimConvertedLocation(CVyrImageRasterAndInformation& image, uint32_t sourceWidth, uint32_t sourceLength,
                             uint32_t sourceX, uint32_t sourceY, uint32_t width, uint32_t length, uint32_t xResolution,
                             uint32_t yResolution) const;

  struct RegisteredTable {
    CVyrWindowTableBase* table;
    TableLife life;
  };
  std::vector<RegisteredTable> m_WindowTables;
};
