// The settings traces. The top-level fields are read through the public
// layout, which names every field (its offsets are pinned against the
// library's own in VyrPublicRecordsPin.cpp).
#include "scanner/VyrSettingsTrace.h"

#include <cstring>

#include "foundation/log/LogFile.h"
#include "scanner/VyrPublicApi.h"

namespace {

// Turns a masked bit into 0 or 1, so the log doesn't show the bit's weight: flags 6 with bit 4
// gives 1, not 4.
int Bit(uint32_t flags, uint32_t bit) { return (flags & bit) != 0 ? 1 : 0; }

// Widens a pointer to the type that %llu and %llX expect, whatever the platform's pointer width.
// Null comes out as 0.
unsigned long long Address(const void* pointer) {
  return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pointer));
}

// Any non-zero byte counts as TRUE, so the exact value of the byte is lost here.
const char* TrueFalse(uint8_t value) { return value != 0 ? "TRUE" : "FALSE"; }

// Both arrays share one count, and each array that is not null must hold at least that many
// values, as nothing here can check it. Old and new colours are interleaved: with both present and
// a count of 2 the order is name[0], newName[0], name[1], newName[1]. A count of 0 prints nothing.
void TraceColors(const char* name, const char* newName, const uint32_t* colors, const uint32_t* newColors,
                 uint32_t count) {
  // With neither array there is nothing to print whatever the count says, so the loop is not
  // entered.
  if (colors == nullptr && newColors == nullptr) return;
  for (uint32_t i = 0; i < count; ++i) {
    if (colors != nullptr) CLogFile::Printf("%s[%d] = 0x%08x", name, static_cast<int>(i), colors[i]);
    if (newColors != nullptr) CLogFile::Printf("%s[%d] = 0x%08x", newName, static_cast<int>(i), newColors[i]);
  }
}

// Takes plain values and addresses from the received record but colour values from the stored one.
// An address line and the element lines below it can therefore describe different memory. The
// caller has already checked that the record's size reaches this group.
void TraceBaseGroup(const vyrapi::SCANFILTERSETTINGS& r, const SCANFILTERSETTINGS& stored) {
  // Several switches share one flag word, named in the public layout by its byte offset, so each
  // is picked out with its own mask.
  CLogFile::Printf("bTextOrientationRecognition = %d", Bit(r.dwFlags8, VYRVS_FLAGS8_TEXT_ORIENTATION_RECOGNITION));
  CLogFile::Printf("bBlackBorderRemoval = %d", Bit(r.dwFlags8, VYRVS_FLAGS8_BLACK_BORDER_REMOVAL));
  CLogFile::Printf("bHoleRemoval = %d", Bit(r.dwFlags8, VYRVS_FLAGS8_HOLE_REMOVAL));
  CLogFile::Printf("bAutoResolutionDetection = %d", Bit(r.dwFlags8, VYRVS_FLAGS8_AUTO_RESOLUTION_DETECTION));
  CLogFile::Printf("bFolio = %d", Bit(r.dwFlags8, VYRVS_FLAGS8_FOLIO));
  CLogFile::Printf("nDeskew = %d", r.nDeskew);
  CLogFile::Printf("bRemoveShadow = %d", Bit(r.dwFlags16, VYRVS_FLAGS16_REMOVE_SHADOW));
  CLogFile::Printf("bDetectBlankPaper = %d", Bit(r.dwFlags16, VYRVS_FLAGS16_DETECT_BLANK_PAPER));
  CLogFile::Printf("nIntensityOfDetectBlankPaper = %d", r.nIntensityOfDetectBlankPaper);
  CLogFile::Printf("bPrescan = %d", Bit(r.dwFlags24, VYRVS_FLAGS24_PRESCAN));
  CLogFile::Printf("nTextEnhancement = %d", r.nTextEnhancement);
  CLogFile::Printf("nNotchIsolateComplement = %d", r.nNotchIsolateComplement);
  CLogFile::Printf("nColorSaturationMode = %d", r.nColorSaturationMode);
  CLogFile::Printf("crSaturation = %d", static_cast<int>(r.crSaturation));
  CLogFile::Printf("nDetectPatchcodeType = %d", r.nDetectPatchcodeType);
  CLogFile::Printf("nDetectPatchcodeOrientation = %d", r.nDetectPatchcodeOrientation);
  // Printed in decimal, unlike the other addresses of this group: 0x1000 appears here as 4096.
  // Only the address is logged; nothing behind the pointer is read.
  CLogFile::Printf("lpDetectBarcodeInfo = %llu", Address(r.lpDetectBarcodeInfo));
  CLogFile::Printf("bBackgroundColor = %d", Bit(r.dwFlags64, VYRVS_FLAGS64_BACKGROUND_COLOR));
  CLogFile::Printf("nAutoColor = %d", r.nAutoColor);
  CLogFile::Printf("nSensitivityOfColorGray = %d", r.nSensitivityOfColorGray);
  CLogFile::Printf("nIntensityOfColorGray = %d", r.nIntensityOfColorGray);
  CLogFile::Printf("nIntensityOfGrayBinary = %d", r.nIntensityOfGrayBinary);
  CLogFile::Printf("nAutoColorBinarizeMode = %d", r.nAutoColorBinarizeMode);
  CLogFile::Printf("nAutoColorKovBrightness = %d", r.nAutoColorKovBrightness);
  CLogFile::Printf("nAutoColorKovContrast = %d", r.nAutoColorKovContrast);
  CLogFile::Printf("bPreventBleedThrough = %d", Bit(r.dwFlags96, VYRVS_FLAGS96_PREVENT_BLEED_THROUGH));
  CLogFile::Printf("nIntensityOfBleedThrough = %d", r.nIntensityOfBleedThrough);
  CLogFile::Printf("bCustomColorDropout = %d", Bit(r.dwFlags104, VYRVS_FLAGS104_CUSTOM_COLOR_DROPOUT));
  CLogFile::Printf("bCustomColorEmphasis = %d", Bit(r.dwFlags104, VYRVS_FLAGS104_CUSTOM_COLOR_EMPHASIS));
  CLogFile::Printf("bHsvForCustomColorEnabled = %d", Bit(r.dwFlags104, VYRVS_FLAGS104_HSV_FOR_CUSTOM_COLOR));
  CLogFile::Printf("lpcrCustomDropoutColor = 0x%016llX", Address(r.lpcrCustomDropoutColor));
  CLogFile::Printf("lpcrCustomDropoutNewColor = 0x%016llX", Address(r.lpcrCustomDropoutNewColor));
  CLogFile::Printf("nCustomDropoutColorCount = %d", static_cast<int>(r.nCustomDropoutColorCount));
  CLogFile::Printf("nCustomDropoutColorRange = %d", r.nCustomDropoutColorRange);
  // Bounded by the stored count, since that is the count that goes with the arrays being read. The
  // count logged above is the received one.
  TraceColors("lpcrCustomDropoutColor", "lpcrCustomDropoutNewColor", stored.lpcrCustomDropoutColor,
              stored.lpcrCustomDropoutNewColor, stored.nCustomDropoutColorCount);
  CLogFile::Printf("lpcrCustomEmphasisColor = 0x%016llX", Address(r.lpcrCustomEmphasisColor));
  CLogFile::Printf("lpcrCustomEmphasisNewColor = 0x%016llX", Address(r.lpcrCustomEmphasisNewColor));
  CLogFile::Printf("nCustomEmphasisColorCount = %d", static_cast<int>(r.nCustomEmphasisColorCount));
  CLogFile::Printf("nCustomEmphasisColorRange = %d", r.nCustomEmphasisColorRange);
  TraceColors("lpcrCustomEmphasisColor", "lpcrCustomEmphasisNewColor", stored.lpcrCustomEmphasisColor,
              stored.lpcrCustomEmphasisNewColor, stored.nCustomEmphasisColorCount);
  CLogFile::Printf("nFeedingAngle = %d", r.nFeedingAngle);
  CLogFile::Printf("bFeedingBackward = %d", Bit(r.dwFlags164, VYRVS_FLAGS164_FEEDING_BACKWARD));
  CLogFile::Printf("nTopMargin = %d", r.nTopMargin);
  CLogFile::Printf("nBottomMargin = %d", r.nBottomMargin);
  CLogFile::Printf("nLeftMargin = %d", r.nLeftMargin);
  CLogFile::Printf("nRightMargin = %d", r.nRightMargin);
  CLogFile::Printf("bEmberyFilter = %d", Bit(r.dwFlags184, VYRVS_FLAGS184_EMBERY_FILTER));
  CLogFile::Printf("nEmberyFilterLevel = %d", r.nEmberyFilterLevel);
  // As with the barcode record, the trace stops at the address and does not follow it.
  CLogFile::Printf("lpDetectMicrInfo = 0x%016llX", Address(r.lpDetectMicrInfo));
  CLogFile::Printf("nAddDummyBlackBackground = %d", r.nAddDummyBlackBackground);
  CLogFile::Printf("nPaperAreaULX = %d", r.nPaperAreaULX);
  CLogFile::Printf("nPaperAreaULY = %d", r.nPaperAreaULY);
  CLogFile::Printf("nPaperAreaWidth = %d", r.nPaperAreaWidth);
  CLogFile::Printf("nPaperAreaHeight = %d", r.nPaperAreaHeight);
  CLogFile::Printf("nSliceOfGrayBinary = %d", r.nSliceOfGrayBinary);
}

// The received count is logged even when no array was stored, so a count without elements still
// shows in the log.
void TraceFolio(const vyrapi::SCANFILTERSETTINGS& r, const SCANFILTERSETTINGS& stored) {
  CLogFile::Printf("nFolioSettingCount = %d", static_cast<int>(r.nFolioSettingCount));
  // The count alone does not prove that there is an array: a stored count above 0 beside a null
  // pointer would make the loop read through null.
  if (stored.lpFolioSetting == nullptr) return;
  for (uint32_t i = 0; i < stored.nFolioSettingCount; ++i) {
    const FOLIOSETTING& folio = stored.lpFolioSetting[i];
    const int n = static_cast<int>(i);
    // The element's own cbSize is only reported. The loop steps by the library's FOLIOSETTING
    // size, so the stored elements must be laid out as a plain array of that type.
    CLogFile::Printf("lpFolioSetting[%d].cbSize = %d", n, static_cast<int>(folio.cbSize));
    CLogFile::Printf("lpFolioSetting[%d].nFeederType = %d", n, static_cast<int>(folio.nFeederType));
    CLogFile::Printf("lpFolioSetting[%d].bPutFrontSideInRightSide = %s", n, TrueFalse(folio.bPutFrontSideInRightSide));
    CLogFile::Printf("lpFolioSetting[%d].bDoBind = %s", n, TrueFalse(folio.bDoBind));
    CLogFile::Printf("lpFolioSetting[%d].nRotateAngleLeftSide = %d", n, folio.nRotateAngleLeftSide);
    CLogFile::Printf("lpFolioSetting[%d].nRotateAngleRightSide = %d", n, folio.nRotateAngleRightSide);
    CLogFile::Printf("lpFolioSetting[%d].nRotateAngleBoundImage = %d", n, folio.nRotateAngleBoundImage);
  }
}

// Logs the received address first, then the fields of the stored block. A null stored block ends
// the group after the address line, even if the received pointer was set.
void TraceDetection(const vyrapi::SCANFILTERSETTINGS& r, const SCANFILTERSETTINGS& stored) {
  CLogFile::Printf("lpDetectionBySpecifiedImage = %016llx", Address(r.lpDetectionBySpecifiedImage));
  const DETECTIONBYSPECIFIEDIMAGE* block = stored.lpDetectionBySpecifiedImage;
  if (block == nullptr) return;
  // Logged but not tested: the fields below are read whatever it says, so the stored block must be
  // a complete DETECTIONBYSPECIFIEDIMAGE.
  CLogFile::Printf("lpDetectionBySpecifiedImage->cbSize = %d", static_cast<int>(block->cbSize));
  CLogFile::Printf("lpDetectionBySpecifiedImage->resolution = %d", static_cast<int>(block->nResolution));
  CLogFile::Printf("lpDetectionBySpecifiedImage->bpp = %d", static_cast<int>(block->nBpp));
  CLogFile::Printf("lpDetectionBySpecifiedImage->brightness = %d", static_cast<int>(block->nBrightness));
  CLogFile::Printf("lpDetectionBySpecifiedImage->contrast = %d", static_cast<int>(block->nContrast));
  // These four switches are printed as raw numbers, not through Bit or TrueFalse, so a value of 2
  // shows as 2.
  CLogFile::Printf("lpDetectionBySpecifiedImage->bUseForBarcodeDetection = %d", block->bUseForBarcodeDetection);
  CLogFile::Printf("lpDetectionBySpecifiedImage->bUseForTextOrientationDetection = %d",
                   block->bUseForTextOrientationDetection);
  CLogFile::Printf("lpDetectionBySpecifiedImage->bUseForBlankPageDetection = %d", block->bUseForBlankPageDetection);
  CLogFile::Printf("lpDetectionBySpecifiedImage->bUseForPatchcodeDetection = %d", block->bUseForPatchcodeDetection);
}

}  // namespace

// Lets a caller skip the work of a trace. The trace functions below do not ask this themselves.
bool IsSettingsTraceEnabled() { return CLogFile::IsLevelEnabled(kSettingsTraceLevel); }

// Prints one group of fields for each size threshold that cbSize reaches. The whole record is
// copied first, whatever cbSize says, so `received` must be a full-sized record and not a shorter
// one straight from the host. A cbSize below the base threshold leaves just the start, size and
// end lines, provided the other thresholds are higher.
void TraceScanFilterSettings(const SCANFILTERSETTINGS& received, const SCANFILTERSETTINGS& stored, const char* sideName,
                             uint32_t windowIndex) {
  vyrapi::SCANFILTERSETTINGS r;
  // The copy has to fill `r` exactly: a larger source type would lose its tail, and a larger
  // target would leave fields uninitialised. Copying the bytes also avoids reading one record type
  // through a pointer to another, which the language does not allow.
  static_assert(sizeof(r) == sizeof(received));
  std::memcpy(static_cast<void*>(&r), &received, sizeof(r));
  const uint64_t size = r.cbSize;
  CLogFile::Printf("---- SetScanFilterSettings start (%s, %d) ----", sideName, static_cast<int>(windowIndex));
  CLogFile::Printf("cbSize = %d", static_cast<int>(size));
  // The tests are not nested: each group depends on its own threshold alone.
  if (size >= VYRVS_FILTER_SETTINGS_SIZE_BASE) TraceBaseGroup(r, stored);
  if (size >= VYRVS_FILTER_SETTINGS_SIZE_FOLIO) TraceFolio(r, stored);
  if (size >= VYRVS_FILTER_SETTINGS_SIZE_TRANSFER) {
    CLogFile::Printf("nScannerTransferType = %d", r.nScannerTransferType);
    CLogFile::Printf("nPictureMode = %d", r.nPictureMode);
  }
  if (size >= VYRVS_FILTER_SETTINGS_SIZE_WARP) {
    CLogFile::Printf("nCoverOpenScan = %d", r.nCoverOpenScan);
    CLogFile::Printf("nCorrectWarp = %d", r.nCorrectWarp);
  }
  if (size >= VYRVS_FILTER_SETTINGS_SIZE_DETECTION) TraceDetection(r, stored);
  CLogFile::Printf("---- SetScanFilterSettings end ----");
}

// Works like the filter trace, but takes the size from `hostSize` instead of the record's cbSize
// and needs no stored copy, because no pointer is followed. A size of 72 prints the first group,
// nScanType and nBlankPageBatchSep, then goes to the end line.
void TraceScanFeedSettings(const SCANFEEDSETTINGS& received, uint64_t hostSize) {
  vyrapi::SCANFEEDSETTINGS r;
  static_assert(sizeof(r) == sizeof(received));
  std::memcpy(static_cast<void*>(&r), &received, sizeof(r));
  CLogFile::Printf("---- SetScanFeedSettings start ----");
  // Narrowed for the log only; the tests below use all 64 bits. A size of 0x100000001 would print
  // as 1 and still pass each of them.
  CLogFile::Printf("cbSize = %d", static_cast<int>(hostSize));
  // The first group is all or nothing: a size of 63 prints none of its fields.
  if (hostSize >= 64) {
    CLogFile::Printf("nManualFeed = %d", r.nManualFeed);
    // A function pointer does not convert to const void* by itself, so Address cannot take it and
    // the cast is written out here.
    CLogFile::Printf("lpfnManualFeedYieldProc = %016llX",
                     static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(r.lpfnManualFeedYieldProc)));
    CLogFile::Printf("lpManualFeedParam = %016llX", Address(r.lpManualFeedParam));
    CLogFile::Printf("nContinueScan = %d", r.nContinueScan);
    CLogFile::Printf("nAutoFeedWaitTime = %d", r.nAutoFeedWaitTime);
    CLogFile::Printf("nAutoFeedWaitTimeFor2ndFeeder = %d", r.nAutoFeedWaitTimeFor2ndFeeder);
    CLogFile::Printf("nAutoNewFile = %d", r.nAutoNewFile);
    CLogFile::Printf("nScanPanelMode = %d", r.nScanPanelMode);
    CLogFile::Printf("nSpecifiedXResolution = %d", r.nSpecifiedXResolution);
    CLogFile::Printf("nSpecifiedYResolution = %d", r.nSpecifiedYResolution);
  }
  if (hostSize >= 68) CLogFile::Printf("nScanType = %d", r.nScanType);
  if (hostSize >= 72) CLogFile::Printf("nBlankPageBatchSep = %d", r.nBlankPageBatchSep);
  // Both fields wait for the full 80 bytes, so a size of 76 shows neither.
  if (hostSize >= 80) {
    CLogFile::Printf("nSkewDetectLevel = %d", r.nSkewDetectLevel);
    CLogFile::Printf("nFeedErrorDetectionLevel = %d", r.nFeedErrorDetectionLevel);
  }
  if (hostSize >= 84) CLogFile::Printf("nCarrierSheet = %d", r.nCarrierSheet);
  // Printed for every size, so each start line gets its end line even when no field was logged.
  CLogFile::Printf("---- SetScanFeedSettings end ----");
}
