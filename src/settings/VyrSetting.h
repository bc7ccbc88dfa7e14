// The settings model: everything the host asked for in a scan, and what the
// system derived from it for the scanner.
//
// Every per-window setting is kept in three copies (sources): DRIVER, what
// the host sent; SCANNER, what goes to the scanner (one window per present
// side); RESAMPLING, the copy kept beside DRIVER for the resampling stage.
// Each copy exists per side (FRONT, BACK) and window. The scanner object
// derives from this class; the stages and filters hold a pointer to it and
// read it during a scan.
//
// Index safety: source, side and window numbers reach the model from the
// host. Every member that takes them looks the element up through the
// *At() accessors below, which answer null for any index outside the
// arrays; the query then gives its failure result (0 or false) and reads or
// writes nothing.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/blocks/VyrDataBlocks.h"
#include "foundation/blocks/VyrWindowData.h"
#include "foundation/system/RegistryKey.h"
#include "settings/HostRecords.h"
#include "settings/VyrFilterSettingsElement.h"
#include "settings/VyrSettingArrays.h"

// One row of a read-resolution table: a window of `cls` that asks a
// resolution from `lowest` to `highest` is read at `read`.
struct VYRREADRESOLUTION {
  uint16_t cls;
  uint16_t lowest;
  uint16_t highest;
  uint16_t read;
};
static_assert(sizeof(VYRREADRESOLUTION) == 8);

// One row of the read/output resolution table.
struct VYRREADOUTPUTRESOLUTION {
  uint16_t cls;
  uint16_t first;
  uint16_t second;
};
static_assert(sizeof(VYRREADOUTPUTRESOLUTION) == 6);

class CVyrSetting {
 public:
  enum ESource : uint32_t { DRIVER = 0, SCANNER = 1, RESAMPLING = 2 };
  enum ESide : uint32_t { FRONT = 0, BACK = 1 };
  static constexpr uint32_t kSourceCount = 3;
  static constexpr uint32_t kSideCount = 2;
  static constexpr uint32_t kFamilyCount = kSourceCount * kSideCount;
  static constexpr uint32_t kImprinterHeadCount = 4;
  static constexpr uint32_t kFeedSettingsRecordCount = 3;
  // Windows are identified by one byte on the wire, so a side never has more.
  static constexpr uint32_t kMaxWindowCount = 256;

  // The seven SEND table families, in the order the arrays are rebuilt.
  enum ESendFamily : uint32_t {
    kSendRedGamma = 0,
    kSendGreenGamma,
    kSendBlueGamma,
    kSendGrayGamma,
    kSendFullColorGamma,
    kSendCustomDrop,
    kSendCustomEmphasis,
    kSendFamilyCount
  };
  // The data-type word that the host's SEND carries for each family.
  static uint32_t GetSendFamilyDataType(uint32_t family);
  // The family of a SEND data-type word; false for an unknown word.
  static bool FindSendFamily(uint32_t dataType, uint32_t& family);

  CVyrSetting();
  virtual ~CVyrSetting();
  CVyrSetting(const CVyrSetting&) = delete;
  CVyrSetting& operator=(const CVyrSetting&) = delete;

  // ---- VyrSettingGeometry.cpp: the virtual slots (the scanner family overrides both) ----
  // Width x XResolution / MUD, unsigned 32-bit, truncated.
  virtual uint32_t GetWidthInPixels(uint32_t source, uint32_t side, uint32_t window) const;
  // GetMaxWidth(source) x resolution / MUD; side and window are not used.
  virtual uint32_t GetMaxWidthInPixelsAtResolution(uint32_t source, uint32_t side, uint32_t window,
                                                   uint32_t resolution) const;
  // The model's own values, for callers that must bypass the overrides.
  uint32_t GetWidthInPixelsOfModel(uint32_t source, uint32_t side, uint32_t window) const;
  uint32_t GetMaxWidthInPixelsAtResolutionOfModel(uint32_t source, uint32_t resolution) const;

  // ---- VyrSetting.cpp: element lookup, null for any index outside the arrays ----
  static bool IsValidSource(uint32_t source) { return source < kSourceCount; }
  static bool IsValidSide(uint32_t side) { return side < kSideCount; }
  static uint32_t FamilyIndex(uint32_t source, uint32_t side) { return source * kSideCount + side; }
  // True when source and side are valid and the window lies inside its arrays.
  bool IsValidWindow(uint32_t source, uint32_t side, uint32_t window) const;
  uint32_t GetWindowCount(uint32_t source, uint32_t side) const;
  uint32_t GetHostWindowCount(uint32_t side) const;

  CVyrWindowData* WindowDataAt(uint32_t source, uint32_t side, uint32_t window);
  const CVyrWindowData* WindowDataAt(uint32_t source, uint32_t side, uint32_t window) const;
  CVyrDefineScanModeData* ReadControlAt(uint32_t source, uint32_t side, uint32_t window);
  const CVyrDefineScanModeData* ReadControlAt(uint32_t source, uint32_t side, uint32_t window) const;
  CVyrDefineScanModeData* FilterControlAt(uint32_t source, uint32_t side, uint32_t window);
  const CVyrDefineScanModeData* FilterControlAt(uint32_t source, uint32_t side, uint32_t window) const;
  CVyrDefineScanModeData* OptionControlAt(uint32_t source, uint32_t side, uint32_t window);
  const CVyrDefineScanModeData* OptionControlAt(uint32_t source, uint32_t side, uint32_t window) const;
  CVyrSendData* SendDataAt(uint32_t family, uint32_t source, uint32_t side, uint32_t window);
  const CVyrSendData* SendDataAt(uint32_t family, uint32_t source, uint32_t side, uint32_t window) const;
  CVyrFilterSettingsElement* FilterSettingsAt(uint32_t source, uint32_t side, uint32_t window);
  const CVyrFilterSettingsElement* FilterSettingsAt(uint32_t source, uint32_t side, uint32_t window) const;

  // Files a SEND table into element [source][side][window] of a family. A
  // table shorter than 256 bytes is refused (false, the element keeps its
  // table), so every consumer may read 256 entries; so are a null table and
  // any index outside the arrays.
  bool StoreSendTable(uint32_t family, uint32_t source, uint32_t side, uint32_t window, const uint8_t* data,
                      uint32_t size);

  // ---- VyrSettingArrays.cpp: the per-window arrays ----
  // Rebuilds the arrays of one side from the counts already stored in
  // m_WindowCount, keeping window 0 of every source and the first
  // `unchange` DRIVER windows. On failure (an index out of range, an
  // `unchange` larger than the windows that exist, an allocation) the
  // arrays and every count of the side are as they were before the call.
  bool CreateSettingClasses(uint32_t side, uint32_t count, uint32_t unchange);
  // Stores the side's counts (DRIVER and RESAMPLING `count`, SCANNER 1 or 0)
  // and rebuilds its arrays; on failure the counts stay as they were.
  bool SetWindowCountAndCreateSettingClasses(uint32_t side, uint32_t count, uint32_t unchange);

  // Test seam: called before every array allocation of the model with the
  // element count; a probe that returns false makes that allocation fail
  // as if memory had run out. Null (the default) allows all.
  using AllocationProbe = bool (*)(uint32_t elements);
  static void SetAllocationProbeForTesting(AllocationProbe probe);

  // ---- VyrSettingFilterSettings.cpp: the host's filter settings ----
  // Deep copy of a host record into element [source][side][window]; false
  // for an index outside the arrays. A null record clears the element.
  bool StoreScanFilterSettings(uint32_t source, uint32_t side, uint32_t window, const SCANFILTERSETTINGS* host);
  // Deep copy of one element onto another (each keeps its own arrays).
  bool CopyScanFilterSettingsBetween(uint32_t toSource, uint32_t toSide, uint32_t toWindow, uint32_t fromSource,
                                     uint32_t fromSide, uint32_t fromWindow);
  // bFolio of window 0 of the first present DRIVER side.
  bool IsFolio() const;
  bool IsPrescan(uint32_t source, uint32_t side) const;
  bool IsBinaryPixelFlavor1(uint32_t side, uint32_t window) const;
  uint32_t GetDeskew(uint32_t source, uint32_t side, uint32_t window) const;
  bool SetDeskew(uint32_t source, uint32_t side, uint32_t window, uint32_t value);
  uint32_t GetNotchIsolateComplement(uint32_t source, uint32_t side, uint32_t window) const;
  bool SetNotchIsolateComplement(uint32_t source, uint32_t side, uint32_t window, uint32_t value);
  uint32_t GetAutoColorBinarizeMode(uint32_t source, uint32_t side, uint32_t window) const;
  bool IsCustomColorDropout(uint32_t source, uint32_t side, uint32_t window) const;
  bool IsCustomColorEmphasis(uint32_t source, uint32_t side, uint32_t window) const;
  uint32_t GetCustomDropoutColorCount(uint32_t source, uint32_t side, uint32_t window) const;
  uint32_t GetCustomEmphasisColorCount(uint32_t source, uint32_t side, uint32_t window) const;
  uint32_t GetCustomDropoutColorRange(uint32_t source, uint32_t side, uint32_t window) const;
  uint32_t GetCustomEmphasisColorRange(uint32_t source, uint32_t side, uint32_t window) const;
  uint32_t GetFirstCustomDropoutColor(uint32_t source, uint32_t side, uint32_t window) const;
  uint32_t GetFirstCustomEmphasisColor(uint32_t source, uint32_t side, uint32_t window) const;
  uint32_t GetScannerTransferType(uint32_t source, uint32_t side, uint32_t window) const;
  uint32_t GetPictureMode(uint32_t source, uint32_t side, uint32_t window) const;
  uint32_t GetCoverOpenScan(uint32_t source, uint32_t side, uint32_t window) const;
  uint32_t GetFolioSettingCount(uint32_t source, uint32_t side, uint32_t window) const;
  const FOLIOSETTING* GetFolioSetting(uint32_t source, uint32_t side, uint32_t window) const;
  const DETECTIONBYSPECIFIEDIMAGE* GetDetectionBySpecifiedImage(uint32_t source, uint32_t side, uint32_t window) const;

  // ---- VyrSettingFeedSettings.cpp: the host's feed settings ----
  // The host's feed-settings call writes the first record without the
  // command lock while the pipeline threads read it, so the records have a
  // lock of their own: a reader never sees a half-written record.
  // Zeroes the record, copies min(host cbSize, 88) bytes and sets cbSize
  // back to 88; a null record only clears it. False for an index above 2.
  bool StoreScanFeedSettings(const SCANFEEDSETTINGS* host, uint32_t index = 0);
  // A consistent copy of a record (index above 2: a cleared record).
  SCANFEEDSETTINGS GetScanFeedSettings(uint32_t index = 0) const;
  uint32_t GetManualFeed() const;
  uint32_t GetContinueScan() const;
  uint32_t GetAutoNewFile() const;
  bool IsUseSpecifiedXResolution() const;
  bool IsUseSpecifiedYResolution() const;
  uint32_t GetSpecifiedXResolution() const;
  uint32_t GetSpecifiedYResolution() const;
  uint32_t GetScanType() const;
  uint32_t GetCarrierSheet() const;

  // ---- VyrSettingGeometry.cpp: window geometry (MUD units, pixels at a resolution) ----
  uint16_t GetMUD() const;
  uint16_t GetXResolution(uint32_t source, uint32_t side, uint32_t window) const;
  uint16_t GetYResolution(uint32_t source, uint32_t side, uint32_t window) const;
  uint32_t GetLengthInPixels(uint32_t source, uint32_t side, uint32_t window) const;
  int32_t GetULXInPixels(uint32_t source, uint32_t side, uint32_t window) const;
  int32_t GetULYInPixels(uint32_t source, uint32_t side, uint32_t window) const;
  uint32_t GetWidthInPixelsAt(uint32_t source, uint32_t side, uint32_t window, uint32_t resolution) const;
  uint32_t GetResamplingLengthInPixelsAt(uint32_t side, uint32_t window, uint32_t resolution) const;
  int32_t GetULXInPixelsAt(uint32_t source, uint32_t side, uint32_t window, uint32_t resolution) const;
  int32_t GetResamplingOffsetXInPixels(uint32_t side, uint32_t window, uint32_t resolution) const;
  int32_t GetResamplingOffsetYInPixels(uint32_t side, uint32_t window, uint32_t resolution) const;

  // Maximum sizes from the extended inquiry (0 when a divisor is 0).
  bool IsPlatenSelected() const;
  int64_t GetMaxWidth(uint32_t source) const;
  int64_t GetMaxLength() const;
  uint32_t GetMaxWidthInPixels(uint32_t source, uint32_t side, uint32_t window) const;
  uint32_t GetMaxLengthInLines(uint32_t side) const;
  int64_t GetImageWidth(uint32_t source) const;
  int64_t GetExtendedMaxLength() const;
  uint32_t GetMaxImageLengthInLines(uint32_t side) const;
  int32_t GetTopOffsetInLines() const;
  int32_t GetTopOffset() const;

  // Maxima and minimum over the windows of a side (0 without windows).
  uint16_t GetXResolution_MaxInAllWindow(uint32_t side) const;
  uint16_t GetYResolution_MaxInAllWindow(uint32_t source, uint32_t side) const;
  int32_t GetBottom_MaxInAllWindow(uint32_t source, uint32_t side) const;
  int32_t GetBottomPixel_MaxInAllWindow(uint32_t source, uint32_t side) const;
  int32_t GetTop_MinInAllWindow(uint32_t side) const;

  // ---- VyrSettingScanSides.cpp: scan sides and scan data ----
  // ScanSide: 0 front, 1 back, 2 both, 3 both with the back first.
  uint32_t GetFirstPresentSide(uint32_t source) const;
  uint32_t GetScanSide(uint32_t source) const;
  uint32_t GetScanSide(uint32_t source, uint32_t side, uint32_t window) const;
  bool SetScanSide(uint32_t source, uint32_t side, uint32_t window, uint32_t value);
  bool IsScanSideBackOnly(uint32_t source) const;
  bool IsScanSideBackFirst(uint32_t source) const;
  // The one mapping between the host's sides and the scanner's: with the
  // host's ScanSide 1 or 3 the host's back is the scanner's first (front)
  // side and the host's front its back, otherwise they are the same. The
  // settings translation sends a host side's window to its scanner side,
  // and the stream of a scanner side comes back as that host side's page.
  // A side that is neither front nor back stays as it is.
  uint32_t GetScannerSideOfHostSide(uint32_t hostSide) const;
  uint32_t GetHostSideOfScannerSide(uint32_t scannerSide) const;
  // The side a one-sided host scan asks for: the back for ScanSide 1, else
  // the first side with host windows.
  uint32_t GetOneSidedHostSide() const;
  bool IsDuplexScanData(uint32_t source) const;
  uint32_t GetCurrentSide() const { return m_nCurrentSide; }
  // The side a rescan rebuilds and a discard drops (0 front, 1 back).
  void SetCurrentSide(uint32_t side) { m_nCurrentSide = side; }
  // Front and back arrive from the scanner in one stream.
  bool IsComplexedDuplexImageScanner() const { return m_bMultiStream != 0; }

  // ---- VyrSettingImageFormat.cpp: the image format of a window ----
  uint16_t GetBitsPerPixel(uint32_t source, uint32_t side, uint32_t window) const;
  uint32_t GetSamplesPerPixel(uint32_t source, uint32_t side, uint32_t window) const;
  uint32_t GetColorClass(uint32_t source, uint32_t side, uint32_t window) const;
  bool SetColorClass(uint32_t side, uint32_t colorClass);
  uint32_t GetCompType(uint32_t source, uint32_t side, uint32_t window) const;
  uint32_t GetCompressionArgument(uint32_t source, uint32_t side, uint32_t window) const;
  uint32_t GetScannerCompressionType(uint32_t side, uint32_t window) const;
  bool IsBinaryReadNotOneBit(uint32_t side, uint32_t window) const;
  uint32_t GetRotation(uint32_t source, uint32_t side, uint32_t window) const;

  // ---- VyrSettingSideComparisons.cpp: per-side comparisons ----
  // Over the DRIVER windows of a side: true as soon as a window differs
  // from window 0; false with fewer than two windows.
  bool IsDropOutColorDifferentInSide(uint32_t side) const;
  bool IsEmphasisColorDifferentInSide(uint32_t side) const;
  bool IsCustomDropoutColorCountDifferentInSide(uint32_t side) const;
  bool IsCustomEmphasisColorCountDifferentInSide(uint32_t source, uint32_t side) const;
  bool IsImageCompositionDifferentInSide(uint32_t side) const;
  bool IsBrightnessDifferentInSide(uint32_t side) const;
  bool IsThresholdDifferentInSide(uint32_t side) const;
  bool IsContrastDifferentInSide(uint32_t side) const;
  bool IsAEModeDifferentInSide(uint32_t side) const;
  bool IsGRCDifferentInSide(uint32_t side) const;
  bool IsColorGammaModeDifferentInSide(uint32_t side) const;
  bool IsFixedReadResolutionModeDifferentInSide(uint32_t side) const;
  bool IsDeskewDifferentInSide(uint32_t side) const;
  bool IsXResolutionDifferentInSide(uint32_t side) const;
  bool IsYResolutionDifferentInSide(uint32_t side) const;
  bool IsEdgeDifferentInSide(uint32_t side) const;

  // ---- VyrSettingScanModeFields.cpp: fields of the scan-mode pages ----
  // Setters answer false for a block that is empty or too short, or an
  // index outside the arrays.
  uint32_t GetBothScanMode(uint32_t source, uint32_t side, uint32_t window) const;
  bool SetBothScanMode(uint32_t source, uint32_t side, uint32_t window, uint32_t value);
  bool IsMF(uint32_t side) const;
  bool SetMF(uint32_t source, uint32_t side, uint32_t window, bool on);
  bool IsSeparation(uint32_t side) const;
  bool SetSeparation(uint32_t source, uint32_t side, uint32_t window, bool on);
  bool IsMixture(uint32_t side) const;
  bool SetMixture(uint32_t source, uint32_t side, uint32_t window, bool on);
  uint32_t GetIntensityOfEdgeEmphasis(uint32_t source, uint32_t side, uint32_t window) const;
  bool SetIntensityOfEdgeEmphasis(uint32_t source, uint32_t side, uint32_t window, uint32_t value);
  // Bit 40h of filter-control byte 17 (front) or 18 (back), page 36h only.
  bool IsThirdColor(uint32_t source, uint32_t side, uint32_t window) const;
  bool SetThirdColor(uint32_t source, uint32_t side, uint32_t window, bool on);
  bool IsEndorser(uint32_t side, uint32_t window) const;
  bool SetEndorser(uint32_t source, uint32_t side, uint32_t window, bool on);
  bool IsBarcode(uint32_t source, uint32_t side, uint32_t window) const;
  bool SetBarcode(uint32_t source, uint32_t side, uint32_t window, bool on);
  bool IsPatchCode(uint32_t source, uint32_t side, uint32_t window) const;
  bool SetPatchCode(uint32_t source, uint32_t side, uint32_t window, bool on);
  bool IsDFDbyUSS(uint32_t side, uint32_t window) const;
  bool SetDFDbyUSS(uint32_t source, uint32_t side, uint32_t window, bool on);
  bool IsResamplingOn() const;
  bool SetResamplingOnToAllWindows(uint32_t source, bool on);

  // ---- VyrSettingWindowQueries.cpp: what one window asks ----
  bool IsAutoSize(uint32_t source, uint32_t side, uint32_t window) const;
  bool SetPlatenToAllWindows(bool on);
  bool IsBatch() const;
  uint32_t GetDropOutColor(uint32_t source, uint32_t side, uint32_t window) const;
  uint32_t GetEmphasisColor(uint32_t source, uint32_t side, uint32_t window) const;
  bool IsDropOutOrEmphasisColorSelected(uint32_t side, uint32_t window) const;
  bool ResetColorGammaMode(uint32_t side, uint32_t window);
  uint32_t GetFixedReadResolutionMode(uint32_t source, uint32_t side, uint32_t window) const;
  // Lower edge in pixels; 0 when MUD is 0.
  int32_t GetBottomPixel(uint32_t source, uint32_t side, uint32_t window) const;
  bool IsDeskewFlag16Set(uint32_t side, uint32_t window) const;

  // ---- VyrSettingAnyWindow.cpp: does any DRIVER window of either side ask ----
  bool IsAutoSizeInAnyWindow() const;
  bool IsAutoSizeOffInAnyWindow() const;
  bool IsDFDbyUSSSelected() const;
  bool IsDFDbyLengthSelected() const;
  bool IsCorrectWarpSelected() const;
  bool IsBinaryOutputOnly() const;

  // ---- VyrSettingRegistry.cpp: switches of the General key ----
  // The program's "General" key path under the current user.
  static std::string GetGeneralKeyPath();
  // A DWORD switch of the General key: absent, unreadable or FFFFFFFFh
  // counts as 0. Read anew on every call.
  uint32_t GetRegistrySwitch(const char* name) const;
  uint32_t GetDebugShadowThreshold() const;
  uint32_t GetDebugRateForShadingNewDT() const;

  // ---- VyrSettingDecisions.cpp: in the scanner or in software ----
  // Decisions over the DRIVER windows. A step is
  // left to the scanner only when every window of the side asks the same
  // and, for deskew and auto-size cut, a registry switch allows it.
  bool DoDeskewInScanner(uint32_t side) const;
  bool DoDeskewInVS(uint32_t side) const;
  bool DoDeskewInVS() const;
  // The scanner's Deskew bit (one bit for both sides): the switch is 1 and
  // every window of both sides asks deskew the scanner can do.
  bool IsScannerDeskewOn() const;
  bool DoAutosizeCutInVS(uint32_t side) const;
  bool IsFourPointDetectionNeeded(uint32_t side) const;
  bool IsFourPointDetectionNeededInWindow(uint32_t side, uint32_t window) const;
  bool DoDropOutColorInVS(uint32_t side) const;
  bool DoEmphasisColorInVS(uint32_t side) const;
  bool IsCompressionDifferentInSide(uint32_t side) const;

  // ---- VyrSettingReadComposition.cpp: which composition the scanner reads ----
  // The least the scanner must read so that every window of both sides
  // can still be produced in software.
  bool IsColorNeededForWindow(uint32_t side, uint32_t window) const;
  bool IsColorReadRequired() const;
  bool DoBinarizeInVSForWindow(uint32_t side, uint32_t window) const;
  bool DoKOV2InVS(uint32_t side, uint32_t window) const;
  bool DoABCInVS(uint32_t side, uint32_t window) const;
  bool DoKOV2InVS() const;
  bool DoABCInVS() const;
  bool IsGrayNeededForWindow(uint32_t side, uint32_t window) const;
  bool IsWindowProcessingDifferent() const;
  bool IsProcessingDifferentBetweenSides() const;
  bool IsGrayNeededByAnyWindow() const;
  bool IsGrayReadRequired() const;
  bool IsHalftoneNeededForWindow(uint32_t side, uint32_t window) const;
  bool IsHalftoneReadRequired() const;
  bool DoBinarizeInVS() const;

  // ---- VyrSettingReadResolution.cpp: at which resolutions the scanner reads ----
  // The tables are rebuilt per feeding type (0 feeder, 1 flatbed, 2
  // business card) before a scan.
  void MakeReadResolutionTables(uint32_t feedingType);
  uint16_t GetReadXResolution(uint32_t side, uint32_t window) const;
  uint16_t GetReadYResolution(uint32_t side, uint32_t window) const;
  // The composition the scanner delivers for a DRIVER window: 5, 2, 1 or 0.
  uint32_t GetReadImageComposition(uint32_t side, uint32_t window) const;
  // Resolution class of an image composition: 5 gives 0, 2 gives 1, 1 gives
  // 3, anything else 2.
  static uint32_t GetResolutionClass(uint32_t composition);
  uint16_t GetMaxReadResolution(uint32_t composition) const;
  bool IsReadResolutionDifferent() const;
  bool IsReadXResolutionDifferentInSide(uint32_t side) const;
  bool IsReadYResolutionDifferentInSide(uint32_t side) const;

  // ---- VyrDetectionWindows.cpp: detection by specified image ----
  // Types in settings/VyrDetectionWindows.h.
  // The process-wide block is shared by all threads; callers receive a copy
  // taken under its lock.
  DETECTIONBYSPECIFIEDIMAGE GetDetectionBySpecifiedImage() const;
  DETECTIONBYSPECIFIEDIMAGE GetDetectionBySpecifiedImage(class CVyrSpecifiedImageBlock& block) const;
  // The list is emptied and rebuilt from the current settings.
  void GetDetectionWindowList(uint32_t side, std::vector<struct DetectionWindowRecord>& list) const;
  void GetDetectionWindowList(uint32_t side, std::vector<struct DetectionWindowRecord>& list,
                              class CVyrSpecifiedImageBlock& block) const;
  uint32_t GetDetectionWindowCount(uint32_t side) const;
  // True when the side's list has a record with that nWindowID; `record`
  // (may be null) receives a copy of it.
  bool GetDetectionWindowInfo(uint32_t side, uint32_t window, struct DetectionWindowRecord* record) const;

  // ---- VyrGammaTable.cpp: gamma tables ----
  // Parameters in settings/VyrGammaTable.h. Picture flag,
  // then feeding type, then composition and sensor version choose one
  // tone-curve generator. They read no member.
  static bool CreateGammaTable(uint8_t* table, int32_t length, const struct GAMMATABLEPARAMETER* parameter);
  static bool CreatePictureOnGammaTable(uint8_t* table, int32_t length, int32_t nBr, int32_t nCr, uint32_t feedingType,
                                        uint32_t mode);
  static bool CreatePictureOffGammaTable(uint8_t* table, int32_t length, int32_t nBr, int32_t nCr, uint32_t feedingType,
                                         uint32_t mode);
  static bool CreatePictureOnFlatbedGammaTable(uint8_t* table, int32_t length, int32_t nBr, int32_t nCr, uint32_t mode);
  static bool CreatePictureOnFeederGammaTable(uint8_t* table, int32_t length, int32_t nBr, int32_t nCr, uint32_t mode);
  static bool CreatePictureOnBizCardGammaTable(uint8_t* table, int32_t length, int32_t nBr, int32_t nCr, uint32_t mode);
  static bool CreatePictureOffFlatbedGammaTable(uint8_t* table, int32_t length, int32_t nBr, int32_t nCr,
                                                uint32_t mode);
  static bool CreatePictureOffFeederGammaTable(uint8_t* table, int32_t length, int32_t nBr, int32_t nCr, uint32_t mode);
  static bool CreatePictureOffBizCardGammaTable(uint8_t* table, int32_t length, int32_t nBr, int32_t nCr,
                                                uint32_t mode);

  // ---- VyrSettingDecisions.cpp: fields of a DRIVER window the decisions share ----
  // A filter-settings
  // field counts only when the element reaches the first record version
  // (228); a missing element or block reads as 0.
  const SCANFILTERSETTINGS* GetDriverFilterFieldsV1(uint32_t side, uint32_t window) const;
  uint32_t GetDriverWindowValue(uint32_t side, uint32_t window, uint32_t field) const;
  uint32_t GetDriverTextEnhancement(uint32_t side, uint32_t window) const;
  uint32_t GetDriverAutoColor(uint32_t side, uint32_t window) const;

 protected:
  // Values of the first present side's window 0, and the side walk of the
  // per-side comparisons; `value` answers the compared value of a window.
  template <class Value>
  bool IsDifferentInSide(uint32_t source, uint32_t side, Value value) const;

 public:
  // Data model, in declaration order. Per-[source][side] families are
  // indexed FamilyIndex(source, side) = source x 2 + side.
  uint32_t m_WindowCount[kSourceCount][kSideCount];
  uint32_t m_HostWindowCount[kSideCount];
  CVyrWindowArray<CVyrWindowData> m_WindowData[kFamilyCount];
  CVyrModeSelectData m_ModeSelect;
  CVyrInquiryData m_InquiryData[2];  // DRIVER, SCANNER
  CVyrInquiryExData m_InquiryEx[2];  // DRIVER, SCANNER
  CVyrWindowArray<CVyrDefineScanModeData> m_ReadControlData[kFamilyCount];
  CVyrWindowArray<CVyrDefineScanModeData> m_FilterControlData[kFamilyCount];
  CVyrWindowArray<CVyrDefineScanModeData> m_OptionControlData[kFamilyCount];
  CVyrDefineScanModeData m_ScanMode3AData[2];  // DRIVER, SCANNER
  CVyrImprinterData m_ImprinterHead[2][kImprinterHeadCount];
  CVyrImprinterData m_ImprinterTextLayer[2][kImprinterHeadCount];
  CVyrImprinterData m_ImprinterBMPLayer[2][kImprinterHeadCount];
  CVyrImprinterData m_ImprinterBMPLayerInfo[2][kImprinterHeadCount];
  CVyrReadData m_ReadServiceData;
  CVyrWindowArray<CVyrSendData> m_RedGamma[kFamilyCount];
  CVyrWindowArray<CVyrSendData> m_GreenGamma[kFamilyCount];
  CVyrWindowArray<CVyrSendData> m_BlueGamma[kFamilyCount];
  CVyrWindowArray<CVyrSendData> m_GrayGamma[kFamilyCount];
  CVyrWindowArray<CVyrSendData> m_FullColorGamma[kFamilyCount];
  CVyrWindowArray<CVyrSendData> m_CustomDrop[kFamilyCount];
  CVyrWindowArray<CVyrSendData> m_CustomEmphasis[kFamilyCount];
  CVyrScanData m_ScanData[2];  // DRIVER, SCANNER
  uint32_t m_nCurrentSide;
  SCANFEEDSETTINGS m_ScanFeedSettings[kFeedSettingsRecordCount];
  CVyrWindowArray<CVyrFilterSettingsElement> m_ScanFilterSettings[kFamilyCount];
  uint8_t m_bMultiStream;
  CRegistryKey m_GeneralKey;
  std::vector<VYRREADRESOLUTION> m_ReadXResolutionTable;
  std::vector<VYRREADRESOLUTION> m_ReadYResolutionTable;
  std::vector<VYRREADOUTPUTRESOLUTION> m_ReadOutputResolutionTable;

 protected:
  // The send family arrays by family number.
  CVyrWindowArray<CVyrSendData>* SendFamily(uint32_t family);
  const CVyrWindowArray<CVyrSendData>* SendFamily(uint32_t family) const;

 private:
  void InitializeSettingClasses();
  void ReleaseSettingClasses();
  void OpenGeneralKey();

  // Guards m_ScanFeedSettings.
  mutable std::mutex m_FeedSettingsLock;
  // The counts for which each side's arrays were last built; a failed
  // rebuild puts m_WindowCount back to these.
  uint32_t m_BuiltWindowCount[kSourceCount][kSideCount];
};

// A model for the exported image filter, which runs a filter without a
// scanner; it overrides nothing. Its two extended-inquiry blocks hold 64
// zero bytes (a scanner that told nothing), and it has no window: every
// window setting a step asks of it reads as absent.
class CDummySetting : public CVyrSetting {
 public:
  static constexpr uint32_t kInquiryExSize = 64;
  CDummySetting();
};

template <class Value>
bool CVyrSetting::IsDifferentInSide(uint32_t source, uint32_t side, Value value) const {
  if (!IsValidSource(source) || !IsValidSide(side)) return false;
  const uint32_t count = m_WindowCount[source][side];
  if (count < 2) return false;
  const auto first = value(source, side, 0u);
  for (uint32_t window = 1; window < count; ++window) {
    if (value(source, side, window) != first) return true;
  }
  return false;
}
