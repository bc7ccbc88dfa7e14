// Host records exchanged through the settings exports.
//
// These are the host's own layouts: the host fills them and hands over a
// pointer, the model copies them. Every record carries its own size in its
// first field; a reader treats a field as absent unless that size reaches
// it. The layouts are pinned by static_assert because the host was built
// against them (8-byte pointers, little-endian, natural alignment).
#pragma once

#include <cstddef>
#include <cstdint>

// Versions of SCANFILTERSETTINGS, by the cbSize the host fills in. A field
// counts only when the record's cbSize reaches the version that brought it.
enum : uint32_t {
  kFilterSettingsV1 = 228,          // flags, deskew, colours, margins, MICR
  kFilterSettingsFolio = 245,       // lpFolioSetting, nFolioSettingCount
  kFilterSettingsTransfer = 257,    // nScannerTransferType, nPictureMode
  kFilterSettingsWarp = 268,        // nCoverOpenScan, nCorrectWarp
  kFilterSettingsDetection = 281,   // lpDetectionBySpecifiedImage
  kFilterSettingsFlavor = 282,      // pixel-flavour byte at 281
  kFilterSettingsExtension = 297,   // the two extension records
  kFilterSettingsElementSize = 320  // the model's own element
};

#pragma pack(push, 8)

// One element of lpFolioSetting (32 bytes). A new element binds by default.
struct FOLIOSETTING {
  uint64_t cbSize = 32;
  uint32_t nFeederType = 0;
  uint8_t bDoBind = 1;
  uint8_t bPutFrontSideInRightSide = 0;
  uint8_t reserved14[2] = {};
  int32_t nRotateAngleLeftSide = 0;
  int32_t nRotateAngleRightSide = 0;
  int32_t nRotateAngleBoundImage = 0;
  uint8_t reserved28[4] = {};
};

// The image settings of a window added for detection (32 bytes).
struct DETECTIONBYSPECIFIEDIMAGE {
  uint64_t cbSize = 32;
  uint32_t nResolution = 0;
  uint32_t nBpp = 0;
  uint32_t nBrightness = 0;
  uint32_t nContrast = 0;
  uint8_t bUseForBarcodeDetection = 0;
  uint8_t bUseForTextOrientationDetection = 0;
  uint8_t bUseForBlankPageDetection = 0;
  uint8_t bUseForPatchcodeDetection = 0;
  uint8_t reserved28[4] = {};
};

// One item of the barcode-detection record: three 32-bit values.
struct DETECTBARCODEITEM {
  uint32_t nValue[3];
};

// The sub-record of the barcode-detection record. The host's may be
// shorter; the model's copy is always 128 bytes.
struct DETECTBARCODESUBINFO {
  uint64_t cbSize;
  uint8_t* lpData;
  uint8_t reserved16[24];
  uint64_t nDataLength;
  uint8_t reserved48[80];
};

// The barcode-detection record (lpDetectBarcodeInfo, 72 bytes). Its size
// field is 32 bits wide, unlike the other records.
struct DETECTBARCODEINFO {
  uint32_t cbSize;
  uint32_t reserved4;
  DETECTBARCODESUBINFO* lpSubInfo;
  char* lpszText;
  uint8_t byFlags;  // kBarcodeAreaGiven
  uint8_t reserved25[3];
  uint32_t dwSearchCount;  // the most codes to report
  uint32_t nItemCount;
  uint32_t reserved36;
  DETECTBARCODEITEM* lpItems;
  // The area barcodes are looked for in, in pixels at the window's X
  // (left, right) and Y (top, bottom) resolution.
  int32_t nAreaLeft;
  int32_t nAreaTop;
  int32_t nAreaRight;
  int32_t nAreaBottom;
  uint32_t dwSearchOrientation;  // 1 upright, 2 lying, 3 both
  uint32_t reserved68;
};

enum : uint8_t { kBarcodeAreaGiven = 0x02 };

// Extension records added by the last host version. The model copies and
// frees them and reads none of their fields.
enum : uint32_t { kExtensionRecord1Size = 1064, kExtensionRecord2Size = 40 };

// SCANFILTERSETTINGS: the host's filter settings of one window. The host
// record ends at its cbSize; the model's element is the full 320 bytes.
// The bytes named bOwn... are reserved in the host's record; the model's
// copies mark with them the arrays that the copy allocated.
struct SCANFILTERSETTINGS {
  uint64_t cbSize;                                         // 0
  uint32_t dwFlags8;                                       // 8: kFlag8...
  uint32_t nDeskew;                                        // 12: bit 0 asks, bit 16 software variant
  uint32_t dwFlags16;                                      // 16: kFlag16...
  uint32_t reserved20;                                     // 20
  uint32_t dwFlags24;                                      // 24: bit 0 bPrescan
  uint32_t nTextEnhancement;                               // 28
  uint32_t nNotchIsolateComplement;                        // 32
  uint32_t nColorSaturationMode;                           // 36
  uint32_t reserved40;                                     // 40
  uint32_t nDetectPatchcodeType;                           // 44
  uint8_t reserved48[8];                                   // 48
  DETECTBARCODEINFO* lpDetectBarcodeInfo;                  // 56
  uint32_t reserved64;                                     // 64
  uint32_t nAutoColor;                                     // 68
  uint32_t nSensitivityOfColorGray;                        // 72
  uint32_t nIntensityOfColorGray;                          // 76
  uint32_t reserved80;                                     // 80
  uint32_t nAutoColorBinarizeMode;                         // 84
  uint8_t reserved88[8];                                   // 88
  uint32_t dwFlags96;                                      // 96: bit 0 bPreventBleedThrough
  uint32_t nIntensityOfBleedThrough;                       // 100
  uint32_t dwFlags104;                                     // 104: kFlag104...
  uint32_t reserved108;                                    // 108
  uint32_t* lpcrCustomDropoutColor;                        // 112
  uint32_t* lpcrCustomDropoutNewColor;                     // 120
  uint32_t nCustomDropoutColorCount;                       // 128
  uint32_t nCustomDropoutColorRange;                       // 132
  uint32_t* lpcrCustomEmphasisColor;                       // 136
  uint32_t* lpcrCustomEmphasisNewColor;                    // 144
  uint32_t nCustomEmphasisColorCount;                      // 152
  uint32_t nCustomEmphasisColorRange;                      // 156
  int32_t nFeedingAngle;                                   // 160
  uint32_t reserved164;                                    // 164
  int32_t nTopMargin;                                      // 168
  int32_t nBottomMargin;                                   // 172
  int32_t nLeftMargin;                                     // 176
  int32_t nRightMargin;                                    // 180
  uint8_t reserved184[8];                                  // 184
  void* lpDetectMicrInfo;                                  // 192: kept as the host's value
  uint8_t reserved200[4];                                  // 200
  int32_t nPaperAreaULX;                                   // 204: the host's paper area, MUD
  int32_t nPaperAreaULY;                                   // 208
  int32_t nPaperAreaWidth;                                 // 212
  int32_t nPaperAreaHeight;                                // 216
  uint8_t reserved220[4];                                  // 220
  uint8_t bOwnCustomDropoutColor;                          // 224
  uint8_t bOwnCustomDropoutNewColor;                       // 225
  uint8_t bOwnCustomEmphasisColor;                         // 226
  uint8_t bOwnCustomEmphasisNewColor;                      // 227
  uint32_t reserved228;                                    // 228
  FOLIOSETTING* lpFolioSetting;                            // 232
  uint32_t nFolioSettingCount;                             // 240
  uint8_t bOwnFolioSetting;                                // 244
  uint8_t reserved245[3];                                  // 245
  uint32_t nScannerTransferType;                           // 248: 1 uncompressed, 2 JPEG
  uint32_t nPictureMode;                                   // 252
  uint8_t bOwnDetectBarcodeInfo;                           // 256
  uint8_t reserved257[3];                                  // 257
  uint32_t nCoverOpenScan;                                 // 260
  uint32_t nCorrectWarp;                                   // 264
  uint32_t reserved268;                                    // 268
  DETECTIONBYSPECIFIEDIMAGE* lpDetectionBySpecifiedImage;  // 272
  uint8_t bOwnDetectionBySpecifiedImage;                   // 280
  uint8_t bBinaryPixelFlavor1;                             // 281: nonzero asks flavour 1
  uint8_t reserved282[6];                                  // 282
  void* lpExtensionRecord1;                                // 288: 1064-byte record
  uint8_t bOwnExtensionRecord1;                            // 296
  uint8_t reserved297[7];                                  // 297
  void* lpExtensionRecord2;                                // 304: 40-byte record
  uint8_t bOwnExtensionRecord2;                            // 312
  uint8_t reserved313[7];                                  // 313
};

// Bits of the flag words.
enum : uint32_t {
  kFlag8TextOrientationRecognition = 0x01,
  kFlag8BlackBorderRemoval = 0x02,
  kFlag8HoleRemoval = 0x04,
  kFlag8AutoResolutionDetection = 0x08,
  kFlag8Folio = 0x10,
  kFlag16RemoveShadow = 0x01,
  kFlag16DetectBlankPaper = 0x02,
  kFlag24Prescan = 0x01,
  kFlag96PreventBleedThrough = 0x01,
  kFlag104CustomColorDropout = 0x01,
  kFlag104CustomColorEmphasis = 0x02,
  kFlag104HsvForCustomColorEnabled = 0x04,
  kDeskewAsked = 0x00000001,
  kDeskewSoftwareVariant = 0x00010000,
};

// The host's yield callback of a manual-feed wait: called as
// (0, lpManualFeedParam) at every poll; nonzero stops the wait.
using ManualFeedYieldProc = int32_t (*)(int32_t reserved, void* param);

// SCANFEEDSETTINGS: the host's feed settings (the model keeps 88 bytes).
struct SCANFEEDSETTINGS {
  uint64_t cbSize;                              // 0
  uint32_t nManualFeed;                         // 8   (from cbSize 64)
  uint32_t reserved12;                          // 12
  ManualFeedYieldProc lpfnManualFeedYieldProc;  // 16
  void* lpManualFeedParam;                      // 24
  uint32_t nContinueScan;                       // 32: the user may answer a paper error
  uint32_t nAutoFeedWaitTime;                   // 36: ms a sheet stays in the first feeder
  uint32_t nAutoFeedWaitTimeFor2ndFeeder;       // 40: the same for the second feeder
  uint32_t nAutoNewFile;                        // 44: 1 every manual sheet, 2 on the panel's event
  uint32_t nScanPanelMode;                      // 48
  uint32_t dwFlags;                             // 52: bit 0 X, bit 1 Y specified (from 64)
  uint32_t nSpecifiedXResolution;               // 56  (from 64)
  uint32_t nSpecifiedYResolution;               // 60  (from 64)
  uint32_t nScanType;                           // 64  (from 68)
  uint32_t nBlankPageBatchSep;                  // 68  (from 72)
  uint32_t nSkewDetectLevel;                    // 72  (from 80)
  uint32_t nFeedErrorDetectionLevel;            // 76  (from 80)
  uint32_t nCarrierSheet;                       // 80  (from 84)
  uint32_t reserved84;                          // 84
};

enum : uint32_t {
  kFeedSettingsSize = 88,
  kFeedFlagUseSpecifiedXResolution = 0x01,
  kFeedFlagUseSpecifiedYResolution = 0x02,
};

#pragma pack(pop)

static_assert(sizeof(void*) == 8, "host records carry 8-byte pointers");

static_assert(sizeof(FOLIOSETTING) == 32);
static_assert(offsetof(FOLIOSETTING, nFeederType) == 8);
static_assert(offsetof(FOLIOSETTING, bDoBind) == 12);
static_assert(offsetof(FOLIOSETTING, bPutFrontSideInRightSide) == 13);
static_assert(offsetof(FOLIOSETTING, nRotateAngleLeftSide) == 16);
static_assert(offsetof(FOLIOSETTING, nRotateAngleRightSide) == 20);
static_assert(offsetof(FOLIOSETTING, nRotateAngleBoundImage) == 24);

static_assert(sizeof(DETECTIONBYSPECIFIEDIMAGE) == 32);
static_assert(offsetof(DETECTIONBYSPECIFIEDIMAGE, nResolution) == 8);
static_assert(offsetof(DETECTIONBYSPECIFIEDIMAGE, nBpp) == 12);
static_assert(offsetof(DETECTIONBYSPECIFIEDIMAGE, nBrightness) == 16);
static_assert(offsetof(DETECTIONBYSPECIFIEDIMAGE, nContrast) == 20);
static_assert(offsetof(DETECTIONBYSPECIFIEDIMAGE, bUseForBarcodeDetection) == 24);
static_assert(offsetof(DETECTIONBYSPECIFIEDIMAGE, bUseForPatchcodeDetection) == 27);

static_assert(sizeof(DETECTBARCODEITEM) == 12);
static_assert(sizeof(DETECTBARCODESUBINFO) == 128);
static_assert(offsetof(DETECTBARCODESUBINFO, lpData) == 8);
static_assert(offsetof(DETECTBARCODESUBINFO, nDataLength) == 40);
static_assert(sizeof(DETECTBARCODEINFO) == 72);
static_assert(offsetof(DETECTBARCODEINFO, lpSubInfo) == 8);
static_assert(offsetof(DETECTBARCODEINFO, lpszText) == 16);
static_assert(offsetof(DETECTBARCODEINFO, nItemCount) == 32);
static_assert(offsetof(DETECTBARCODEINFO, lpItems) == 40);
static_assert(offsetof(DETECTBARCODEINFO, byFlags) == 24);
static_assert(offsetof(DETECTBARCODEINFO, nAreaLeft) == 48);
static_assert(offsetof(DETECTBARCODEINFO, nAreaBottom) == 60);
static_assert(offsetof(DETECTBARCODEINFO, dwSearchCount) == 28 && offsetof(DETECTBARCODEINFO, nItemCount) == 32);
static_assert(offsetof(DETECTBARCODEINFO, dwSearchOrientation) == 64 && sizeof(DETECTBARCODEINFO) == 72);

static_assert(sizeof(SCANFILTERSETTINGS) == kFilterSettingsElementSize);
static_assert(offsetof(SCANFILTERSETTINGS, dwFlags8) == 8);
static_assert(offsetof(SCANFILTERSETTINGS, nDeskew) == 12);
static_assert(offsetof(SCANFILTERSETTINGS, dwFlags16) == 16);
static_assert(offsetof(SCANFILTERSETTINGS, dwFlags24) == 24);
static_assert(offsetof(SCANFILTERSETTINGS, nTextEnhancement) == 28);
static_assert(offsetof(SCANFILTERSETTINGS, nNotchIsolateComplement) == 32);
static_assert(offsetof(SCANFILTERSETTINGS, nColorSaturationMode) == 36);
static_assert(offsetof(SCANFILTERSETTINGS, nDetectPatchcodeType) == 44);
static_assert(offsetof(SCANFILTERSETTINGS, lpDetectBarcodeInfo) == 56);
static_assert(offsetof(SCANFILTERSETTINGS, nAutoColor) == 68);
static_assert(offsetof(SCANFILTERSETTINGS, nSensitivityOfColorGray) == 72);
static_assert(offsetof(SCANFILTERSETTINGS, nIntensityOfColorGray) == 76);
static_assert(offsetof(SCANFILTERSETTINGS, nAutoColorBinarizeMode) == 84);
static_assert(offsetof(SCANFILTERSETTINGS, dwFlags96) == 96);
static_assert(offsetof(SCANFILTERSETTINGS, nIntensityOfBleedThrough) == 100);
static_assert(offsetof(SCANFILTERSETTINGS, dwFlags104) == 104);
static_assert(offsetof(SCANFILTERSETTINGS, lpcrCustomDropoutColor) == 112);
static_assert(offsetof(SCANFILTERSETTINGS, lpcrCustomDropoutNewColor) == 120);
static_assert(offsetof(SCANFILTERSETTINGS, nCustomDropoutColorCount) == 128);
static_assert(offsetof(SCANFILTERSETTINGS, nCustomDropoutColorRange) == 132);
static_assert(offsetof(SCANFILTERSETTINGS, lpcrCustomEmphasisColor) == 136);
static_assert(offsetof(SCANFILTERSETTINGS, lpcrCustomEmphasisNewColor) == 144);
static_assert(offsetof(SCANFILTERSETTINGS, nCustomEmphasisColorCount) == 152);
static_assert(offsetof(SCANFILTERSETTINGS, nCustomEmphasisColorRange) == 156);
static_assert(offsetof(SCANFILTERSETTINGS, nFeedingAngle) == 160);
static_assert(offsetof(SCANFILTERSETTINGS, nTopMargin) == 168);
static_assert(offsetof(SCANFILTERSETTINGS, nBottomMargin) == 172);
static_assert(offsetof(SCANFILTERSETTINGS, nLeftMargin) == 176);
static_assert(offsetof(SCANFILTERSETTINGS, nRightMargin) == 180);
static_assert(offsetof(SCANFILTERSETTINGS, nPaperAreaULX) == 204);
static_assert(offsetof(SCANFILTERSETTINGS, nPaperAreaWidth) == 212);
static_assert(offsetof(SCANFILTERSETTINGS, nPaperAreaHeight) == 216);
static_assert(offsetof(SCANFILTERSETTINGS, lpDetectMicrInfo) == 192);
static_assert(offsetof(SCANFILTERSETTINGS, bOwnCustomDropoutColor) == 224);
static_assert(offsetof(SCANFILTERSETTINGS, bOwnCustomDropoutNewColor) == 225);
static_assert(offsetof(SCANFILTERSETTINGS, bOwnCustomEmphasisColor) == 226);
static_assert(offsetof(SCANFILTERSETTINGS, bOwnCustomEmphasisNewColor) == 227);
static_assert(offsetof(SCANFILTERSETTINGS, lpFolioSetting) == 232);
static_assert(offsetof(SCANFILTERSETTINGS, nFolioSettingCount) == 240);
static_assert(offsetof(SCANFILTERSETTINGS, bOwnFolioSetting) == 244);
static_assert(offsetof(SCANFILTERSETTINGS, nScannerTransferType) == 248);
static_assert(offsetof(SCANFILTERSETTINGS, nPictureMode) == 252);
static_assert(offsetof(SCANFILTERSETTINGS, bOwnDetectBarcodeInfo) == 256);
static_assert(offsetof(SCANFILTERSETTINGS, nCoverOpenScan) == 260);
static_assert(offsetof(SCANFILTERSETTINGS, nCorrectWarp) == 264);
static_assert(offsetof(SCANFILTERSETTINGS, lpDetectionBySpecifiedImage) == 272);
static_assert(offsetof(SCANFILTERSETTINGS, bOwnDetectionBySpecifiedImage) == 280);
static_assert(offsetof(SCANFILTERSETTINGS, bBinaryPixelFlavor1) == 281);
static_assert(offsetof(SCANFILTERSETTINGS, lpExtensionRecord1) == 288);
static_assert(offsetof(SCANFILTERSETTINGS, bOwnExtensionRecord1) == 296);
static_assert(offsetof(SCANFILTERSETTINGS, lpExtensionRecord2) == 304);
static_assert(offsetof(SCANFILTERSETTINGS, bOwnExtensionRecord2) == 312);

static_assert(sizeof(SCANFEEDSETTINGS) == kFeedSettingsSize);
static_assert(offsetof(SCANFEEDSETTINGS, nManualFeed) == 8);
static_assert(offsetof(SCANFEEDSETTINGS, lpfnManualFeedYieldProc) == 16);
static_assert(offsetof(SCANFEEDSETTINGS, lpManualFeedParam) == 24);
static_assert(offsetof(SCANFEEDSETTINGS, nContinueScan) == 32);
static_assert(offsetof(SCANFEEDSETTINGS, nAutoFeedWaitTime) == 36);
static_assert(offsetof(SCANFEEDSETTINGS, nAutoFeedWaitTimeFor2ndFeeder) == 40);
static_assert(offsetof(SCANFEEDSETTINGS, nAutoNewFile) == 44);
static_assert(offsetof(SCANFEEDSETTINGS, nScanPanelMode) == 48);
static_assert(offsetof(SCANFEEDSETTINGS, dwFlags) == 52);
static_assert(offsetof(SCANFEEDSETTINGS, nSpecifiedXResolution) == 56);
static_assert(offsetof(SCANFEEDSETTINGS, nSpecifiedYResolution) == 60);
static_assert(offsetof(SCANFEEDSETTINGS, nScanType) == 64);
static_assert(offsetof(SCANFEEDSETTINGS, nBlankPageBatchSep) == 68);
static_assert(offsetof(SCANFEEDSETTINGS, nSkewDetectLevel) == 72);
static_assert(offsetof(SCANFEEDSETTINGS, nFeedErrorDetectionLevel) == 76);
static_assert(offsetof(SCANFEEDSETTINGS, nCarrierSheet) == 80);
