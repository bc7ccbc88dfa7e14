/*
 * vyrvs.h - the exported interface of the VyrVS virtual scanner library
 * (vyrvs.dll on Windows, libvyrvs.so on Linux).
 *
 * A scanner driver (the host) loads the library by file name and binds the
 * 32 exports below by name (on Windows also by ordinal, given beside each
 * prototype). It hands over its command callbacks with
 * SetDriverInformation, then sends SCSI-style command blocks through
 * ExecWrite, ExecRead and ExecNone and configures a scan through the
 * settings exports.
 *
 * Plain C11. Every record crosses the boundary in the layout of a 64-bit
 * process: little-endian, natural alignment, 8-byte pointers; the layouts
 * are pinned by the static assertions at the end. Every record but
 * DRIVERINFORMATION starts with its own size; a reader treats a field
 * beyond the stated size as absent. All arguments and results are 32-bit
 * unless they are pointers. Functions return 0 for success and a negative
 * code for failure unless stated otherwise; "boolean" results are 1 or 0.
 */
#ifndef VYRVS_H
#define VYRVS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define VYRVS_STATIC_ASSERT(condition, message) static_assert(condition, message)
extern "C" {
#else
#define VYRVS_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#endif

/* ------------------------------------------------------------ result codes */

#define VYRVS_OK 0
#define VYRVS_ERROR_NO_CALLBACK (-1)        /* a command callback is missing */
#define VYRVS_ERROR_FAILED (-4996)          /* generic failure, unsupported command */
#define VYRVS_ERROR_EXCEPTION (-4997)       /* allocation or copy failure, unexpected exception */
#define VYRVS_ERROR_NULL_POINTER (-4998)    /* null CDB or data pointer */
#define VYRVS_ERROR_CHECK_CONDITION (-4999) /* GetSenseData gives the reason */
#define VYRVS_ERROR_NO_MORE_IMAGES (-5000)
#define VYRVS_ERROR_NULL_RECORD (-4501) /* a record getter was given a null pointer */
#define VYRVS_ERROR_MANUAL_FEED_STOPPED (-4526)

/* ------------------------------------------------------------ host callbacks */

/* Sends one command to the scanner; its data goes to the scanner
 * (lpfnExecWrite) or comes from it into the buffer (lpfnExecRead). The CDB
 * length follows from the operation code. 0 when the command completed;
 * nonzero when it failed, after storing the scanner's sense data through
 * SetSenseData. */
typedef int32_t (*VYRVS_EXEC_PROC)(const uint8_t* lpCDB, uint8_t* lpData, uint32_t dwDataLen, void* lpContext);
/* Sends one command without data. */
typedef int32_t (*VYRVS_EXEC_NONE_PROC)(const uint8_t* lpCDB, uint32_t dwCDBLen, void* lpContext);
/* The host's text for a key text: asked with a null buffer and size 0 for
 * the length n, then with a buffer of n + 1 characters. */
typedef int32_t (*VYRVS_GET_STRING_PROC)(const char* lpszKey, char* lpBuffer, uint32_t dwBufferSize, void* lpContext);
/* Fills maximum, minimum and an enabled flag of brightness (kind 1) or
 * contrast (kind 2) for the prescan dialog. */
typedef int32_t (*VYRVS_GET_VALUE_INFO_PROC)(int32_t nKind, int32_t* lpMax, int32_t* lpMin, int32_t* lpEnabled,
                                             void* lpContext);
/* Converts brightness (kind 1) or contrast (kind 2): direction 0 host to
 * dialog units, 1 back. */
typedef int32_t (*VYRVS_CONVERT_VALUE_PROC)(int32_t nKind, int32_t nValue, int32_t* lpResult, int32_t nDirection,
                                            void* lpContext);
/* The host's user-interface language id (primary language in the low 10 bits). */
typedef int32_t (*VYRVS_GET_LANGUAGE_PROC)(void* lpContext);
/* Told about errors: -1, -4996, -4997, -4998, -4999 and -5000. */
typedef void (*VYRVS_NOTIFY_ERROR_PROC)(int32_t nCode, void* lpContext);
/* Called as (0, lpManualFeedParam) while a manual-feed wait runs; nonzero stops it. */
typedef int32_t (*VYRVS_MANUAL_FEED_YIELD_PROC)(int32_t nReserved, void* lpManualFeedParam);

/* ------------------------------------------------------------ driver information */

/* The host's callbacks. The size field follows the callbacks, their context
 * and dwMaxTransferLength: the library copies cbSize bytes, at least 36 and
 * at most 104, so a shorter record leaves the later callbacks absent. The
 * first five fields must be nonzero. */
typedef struct DRIVERINFORMATION {
  VYRVS_EXEC_PROC lpfnExecWrite;              /* 0x00 */
  VYRVS_EXEC_PROC lpfnExecRead;               /* 0x08 */
  VYRVS_EXEC_NONE_PROC lpfnExecNone;          /* 0x10 */
  void* lpContext;                            /* 0x18: last argument of every callback */
  uint32_t dwMaxTransferLength;               /* 0x20: largest data length of one command */
  uint32_t dwReserved24;                      /* 0x24 */
  uint64_t cbSize;                            /* 0x28 */
  VYRVS_GET_STRING_PROC lpfnGetString;        /* 0x30: optional */
  VYRVS_GET_STRING_PROC lpfnReserved1;        /* 0x38: never called */
  VYRVS_GET_STRING_PROC lpfnReserved2;        /* 0x40: never called */
  VYRVS_GET_VALUE_INFO_PROC lpfnGetValueInfo; /* 0x48: optional, from cbSize 80 */
  VYRVS_CONVERT_VALUE_PROC lpfnConvertValue;  /* 0x50: optional, from cbSize 88 */
  VYRVS_GET_LANGUAGE_PROC lpfnGetLanguage;    /* 0x58: optional, read by the dialogs from cbSize 104 */
  uint64_t qwReserved60;                      /* 0x60 */
} DRIVERINFORMATION;

#define VYRVS_DRIVERINFORMATION_MIN_SIZE 36
#define VYRVS_DRIVERINFORMATION_SIZE 104

/* ------------------------------------------------------------ filter settings */

/* One element of lpFolioSetting. */
typedef struct FOLIOSETTING {
  uint64_t cbSize; /* 32 */
  uint32_t nFeederType;
  uint8_t bDoBind;
  uint8_t bPutFrontSideInRightSide;
  uint8_t byReserved14[2];
  int32_t nRotateAngleLeftSide;
  int32_t nRotateAngleRightSide;
  int32_t nRotateAngleBoundImage;
  uint8_t byReserved28[4];
} FOLIOSETTING;

/* The image of an extra detection window. 0 keeps the window's value. */
typedef struct DETECTIONBYSPECIFIEDIMAGE {
  uint64_t cbSize; /* 32 */
  uint32_t resolution;
  uint32_t bpp; /* 0, 1, 8 or 24 */
  uint32_t brightness;
  uint32_t contrast;
  uint8_t bUseForBarcodeDetection;
  uint8_t bUseForTextOrientationDetection;
  uint8_t bUseForBlankPageDetection;
  uint8_t bUseForPatchcodeDetection;
  uint8_t byReserved28[4];
} DETECTIONBYSPECIFIEDIMAGE;

typedef struct DETECTBARCODEITEM {
  uint32_t dwValue[3];
} DETECTBARCODEITEM;

typedef struct DETECTBARCODESUBINFO {
  uint64_t cbSize; /* 128 */
  uint8_t* lpData;
  uint8_t byReserved16[24];
  uint64_t nDataLength; /* bytes at lpData */
  uint8_t byReserved48[80];
} DETECTBARCODESUBINFO;

typedef struct DETECTBARCODEINFO {
  uint64_t cbSize; /* 72; the low 32 bits are read */
  DETECTBARCODESUBINFO* lpSubInfo;
  char* lpszText;
  uint8_t byFlags; /* bit 1: the area below is given */
  uint8_t byReserved25[7];
  uint32_t nItemCount;
  uint32_t dwReserved36;
  DETECTBARCODEITEM* lpItems;
  int32_t nAreaLeft; /* pixels at the window's resolution */
  int32_t nAreaTop;
  int32_t nAreaRight;
  int32_t nAreaBottom;
  uint64_t qwReserved64;
} DETECTBARCODEINFO;

/* Sizes at which the groups of SCANFILTERSETTINGS begin. */
#define VYRVS_FILTER_SETTINGS_SIZE_BASE 228
#define VYRVS_FILTER_SETTINGS_SIZE_FOLIO 245
#define VYRVS_FILTER_SETTINGS_SIZE_TRANSFER 257
#define VYRVS_FILTER_SETTINGS_SIZE_WARP 268
#define VYRVS_FILTER_SETTINGS_SIZE_DETECTION 281
#define VYRVS_FILTER_SETTINGS_SIZE_ADDITIONAL 297
#define VYRVS_FILTER_SETTINGS_SIZE_OCR 313
#define VYRVS_FILTER_SETTINGS_SIZE 320

/* Bits of the flag words, by the word's offset. */
#define VYRVS_FLAGS8_TEXT_ORIENTATION_RECOGNITION 0x01u
#define VYRVS_FLAGS8_BLACK_BORDER_REMOVAL 0x02u
#define VYRVS_FLAGS8_HOLE_REMOVAL 0x04u
#define VYRVS_FLAGS8_AUTO_RESOLUTION_DETECTION 0x08u
#define VYRVS_FLAGS8_FOLIO 0x10u
#define VYRVS_FLAGS16_REMOVE_SHADOW 0x01u
#define VYRVS_FLAGS16_DETECT_BLANK_PAPER 0x02u
#define VYRVS_FLAGS24_PRESCAN 0x01u
#define VYRVS_FLAGS64_BACKGROUND_COLOR 0x01u
#define VYRVS_FLAGS96_PREVENT_BLEED_THROUGH 0x01u
#define VYRVS_FLAGS104_CUSTOM_COLOR_DROPOUT 0x01u
#define VYRVS_FLAGS104_CUSTOM_COLOR_EMPHASIS 0x02u
#define VYRVS_FLAGS104_HSV_FOR_CUSTOM_COLOR 0x04u
#define VYRVS_FLAGS164_FEEDING_BACKWARD 0x01u
#define VYRVS_FLAGS184_EMBERY_FILTER 0x01u

/* The image processing the host wants for one window of one side. The
 * bOwn... bytes are zero in the host's own records; a nonzero one marks an
 * array that the library allocated in a record it filled (GetScanFilterSettings)
 * and releases with ReleaseScanFilterSettings or the next time it fills that
 * record. */
typedef struct SCANFILTERSETTINGS {
  uint64_t cbSize;                                        /* 0x000 */
  uint32_t dwFlags8;                                      /* 0x008: VYRVS_FLAGS8_... */
  int32_t nDeskew;                                        /* 0x00C */
  uint32_t dwFlags16;                                     /* 0x010: VYRVS_FLAGS16_... */
  int32_t nIntensityOfDetectBlankPaper;                   /* 0x014 */
  uint32_t dwFlags24;                                     /* 0x018: VYRVS_FLAGS24_... */
  int32_t nTextEnhancement;                               /* 0x01C */
  int32_t nNotchIsolateComplement;                        /* 0x020 */
  int32_t nColorSaturationMode;                           /* 0x024 */
  uint32_t crSaturation;                                  /* 0x028 */
  int32_t nDetectPatchcodeType;                           /* 0x02C */
  int32_t nDetectPatchcodeOrientation;                    /* 0x030 */
  uint32_t dwReserved34;                                  /* 0x034 */
  DETECTBARCODEINFO* lpDetectBarcodeInfo;                 /* 0x038 */
  uint32_t dwFlags64;                                     /* 0x040: VYRVS_FLAGS64_... */
  int32_t nAutoColor;                                     /* 0x044 */
  int32_t nSensitivityOfColorGray;                        /* 0x048 */
  int32_t nIntensityOfColorGray;                          /* 0x04C */
  int32_t nIntensityOfGrayBinary;                         /* 0x050 */
  int32_t nAutoColorBinarizeMode;                         /* 0x054 */
  int32_t nAutoColorKovBrightness;                        /* 0x058 */
  int32_t nAutoColorKovContrast;                          /* 0x05C */
  uint32_t dwFlags96;                                     /* 0x060: VYRVS_FLAGS96_... */
  int32_t nIntensityOfBleedThrough;                       /* 0x064 */
  uint32_t dwFlags104;                                    /* 0x068: VYRVS_FLAGS104_... */
  uint32_t dwReserved6C;                                  /* 0x06C */
  uint32_t* lpcrCustomDropoutColor;                       /* 0x070 */
  uint32_t* lpcrCustomDropoutNewColor;                    /* 0x078 */
  uint32_t nCustomDropoutColorCount;                      /* 0x080 */
  int32_t nCustomDropoutColorRange;                       /* 0x084 */
  uint32_t* lpcrCustomEmphasisColor;                      /* 0x088 */
  uint32_t* lpcrCustomEmphasisNewColor;                   /* 0x090 */
  uint32_t nCustomEmphasisColorCount;                     /* 0x098 */
  int32_t nCustomEmphasisColorRange;                      /* 0x09C */
  int32_t nFeedingAngle;                                  /* 0x0A0 */
  uint32_t dwFlags164;                                    /* 0x0A4: VYRVS_FLAGS164_... */
  int32_t nTopMargin;                                     /* 0x0A8 */
  int32_t nBottomMargin;                                  /* 0x0AC */
  int32_t nLeftMargin;                                    /* 0x0B0 */
  int32_t nRightMargin;                                   /* 0x0B4 */
  uint32_t dwFlags184;                                    /* 0x0B8: VYRVS_FLAGS184_... */
  int32_t nEmberyFilterLevel;                             /* 0x0BC */
  void* lpDetectMicrInfo;                                 /* 0x0C0: copies keep the host's pointer */
  int32_t nAddDummyBlackBackground;                       /* 0x0C8 */
  int32_t nPaperAreaULX;                                  /* 0x0CC */
  int32_t nPaperAreaULY;                                  /* 0x0D0 */
  int32_t nPaperAreaWidth;                                /* 0x0D4 */
  int32_t nPaperAreaHeight;                               /* 0x0D8 */
  int32_t nSliceOfGrayBinary;                             /* 0x0DC */
  uint8_t bOwnCustomDropoutColor;                         /* 0x0E0 */
  uint8_t bOwnCustomDropoutNewColor;                      /* 0x0E1 */
  uint8_t bOwnCustomEmphasisColor;                        /* 0x0E2 */
  uint8_t bOwnCustomEmphasisNewColor;                     /* 0x0E3 */
  uint32_t dwReservedE4;                                  /* 0x0E4 */
  FOLIOSETTING* lpFolioSetting;                           /* 0x0E8: from 245 */
  uint32_t nFolioSettingCount;                            /* 0x0F0 */
  uint8_t bOwnFolioSetting;                               /* 0x0F4 */
  uint8_t byReservedF5[3];                                /* 0x0F5 */
  int32_t nScannerTransferType;                           /* 0x0F8: from 257 */
  int32_t nPictureMode;                                   /* 0x0FC */
  uint8_t bOwnDetectBarcodeInfo;                          /* 0x100 */
  uint8_t byReserved101[3];                               /* 0x101 */
  int32_t nCoverOpenScan;                                 /* 0x104: from 268 */
  int32_t nCorrectWarp;                                   /* 0x108 */
  uint32_t dwReserved10C;                                 /* 0x10C */
  DETECTIONBYSPECIFIEDIMAGE* lpDetectionBySpecifiedImage; /* 0x110: from 281 */
  uint8_t bOwnDetectionBySpecifiedImage;                  /* 0x118 */
  uint8_t bBinaryPixelFlavor1;                            /* 0x119: nonzero asks 1-bit flavour 1 */
  uint8_t byReserved11A[6];                               /* 0x11A */
  void* lpAdditionalInfo;                                 /* 0x120: 1064-byte record, from 297 */
  uint8_t bOwnAdditionalInfo;                             /* 0x128 */
  uint8_t byReserved129[7];                               /* 0x129 */
  void* lpDetectOcrInfo;                                  /* 0x130: 40-byte record, from 313 */
  uint8_t bOwnDetectOcrInfo;                              /* 0x138 */
  uint8_t byReserved139[7];                               /* 0x139 */
} SCANFILTERSETTINGS;

/* ------------------------------------------------------------ feed settings */

#define VYRVS_FEED_SETTINGS_SIZE 88
#define VYRVS_FEED_USE_SPECIFIED_X_RESOLUTION 0x01u
#define VYRVS_FEED_USE_SPECIFIED_Y_RESOLUTION 0x02u

/* How sheets are fed and waited for. Size steps: 64, 68, 72, 80, 84, 88. */
typedef struct SCANFEEDSETTINGS {
  uint64_t cbSize;                                      /* 0x00 */
  int32_t nManualFeed;                                  /* 0x08 */
  uint32_t dwReserved0C;                                /* 0x0C */
  VYRVS_MANUAL_FEED_YIELD_PROC lpfnManualFeedYieldProc; /* 0x10 */
  void* lpManualFeedParam;                              /* 0x18 */
  int32_t nContinueScan;                                /* 0x20 */
  int32_t nAutoFeedWaitTime;                            /* 0x24 */
  int32_t nAutoFeedWaitTimeFor2ndFeeder;                /* 0x28 */
  int32_t nAutoNewFile;                                 /* 0x2C */
  int32_t nScanPanelMode;                               /* 0x30 */
  uint32_t dwSpecifiedResolutionFlags;                  /* 0x34: VYRVS_FEED_USE_... */
  int32_t nSpecifiedXResolution;                        /* 0x38 */
  int32_t nSpecifiedYResolution;                        /* 0x3C */
  int32_t nScanType;                                    /* 0x40: from 68 */
  int32_t nBlankPageBatchSep;                           /* 0x44: from 72 */
  int32_t nSkewDetectLevel;                             /* 0x48: from 80 */
  int32_t nFeedErrorDetectionLevel;                     /* 0x4C: from 80 */
  int32_t nCarrierSheet;                                /* 0x50: from 84 */
  uint32_t dwReserved54;                                /* 0x54 */
} SCANFEEDSETTINGS;

/* ------------------------------------------------------------ results of a scan */

#define VYRVS_CONTINUE_SCAN_CANCEL 0x1u
#define VYRVS_CONTINUE_SCAN_SAVE_CONTINUE 0x2u
#define VYRVS_CONTINUE_SCAN_DISCARD_CONTINUE 0x4u

/* The answer to the continue-scan question of the latest page. */
typedef struct SCANNINGRESULT {
  uint64_t cbSize;   /* 16 */
  uint32_t dwAnswer; /* VYRVS_CONTINUE_SCAN_... */
  uint32_t dwReserved;
} SCANNINGRESULT;

/* Values of a host window as the scan decided them. */
typedef struct PARAMETERSDECIDEDINSCAN {
  uint64_t cbSize; /* 16; never changed by the library */
  int32_t nBrightness;
  int32_t nContrast;
} PARAMETERSDECIDEDINSCAN;

typedef struct VYRPOINT {
  int32_t x;
  int32_t y;
} VYRPOINT;

typedef struct VYRRECT {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
} VYRRECT;

/* The description of an image. */
typedef struct VYRIMAGEINFO {
  uint64_t cbSize; /* 128 */
  uint8_t* lpData;
  int32_t lExtra1;
  int32_t lExtra2;
  int32_t lWidth;  /* pixels */
  int32_t lHeight; /* lines */
  int32_t lSync;   /* bytes per line */
  uint32_t dwReserved36;
  uint64_t ullDataSize;
  int32_t lBps;      /* bits per sample */
  int32_t lSpp;      /* samples per pixel */
  int32_t lRGBOrder; /* 0 pixel order, 1 line order */
  int32_t lXResolution;
  int32_t lYResolution;
  int32_t lFileType;
  int32_t lCompType; /* 0 raw, 128 JPEG */
  int32_t lCompArgument;
  int32_t lPixelFlavor;
  int32_t lRealImageHeight;
  uint8_t byReserved88[40];
} VYRIMAGEINFO;

typedef struct TEXTORIENTATIONRESULT {
  uint64_t cbSize; /* 16 */
  int32_t nTextAngle;
  uint32_t dwReserved;
} TEXTORIENTATIONRESULT;

typedef struct BARCODEDATA {
  uint64_t cbSize; /* 48 */
  int32_t nBarcodeType;
  uint32_t dwReserved12;
  char* lpszText;
  VYRRECT rcBarcode;
  int32_t nOrientation;
  uint8_t bOwner;
  uint8_t byReserved45[3];
} BARCODEDATA;

typedef struct BARCODERESULT {
  uint64_t cbSize; /* 32 */
  BARCODEDATA* lpBarcodeData;
  int32_t nBarcodeCount;
  int32_t nUnitX;
  int32_t nUnitY;
  uint8_t bOwner;
  uint8_t byReserved29[3];
} BARCODERESULT;

typedef struct DETECTSLANTRESULT {
  uint64_t cbSize; /* 48 */
  VYRPOINT UpperLeft;
  VYRPOINT UpperRight;
  VYRPOINT LowerLeft;
  VYRPOINT LowerRight;
  VYRPOINT SlantVector;
} DETECTSLANTRESULT;

typedef struct PAPERSIZERESULT {
  uint64_t cbSize; /* 24 */
  int32_t UpperLeftX;
  int32_t UpperLeftY;
  int32_t Width;
  int32_t Length;
} PAPERSIZERESULT;

typedef struct AUTOSIZERESULT {
  uint64_t cbSize; /* 24 */
  int32_t UpperLeftX;
  int32_t UpperLeftY;
  int32_t Width;
  int32_t Length;
} AUTOSIZERESULT;

typedef struct MARGINRESULT {
  uint64_t cbSize; /* 24 */
  int32_t LeftMargin;
  int32_t TopMargin;
  int32_t RightMargin;
  int32_t BottomMargin;
} MARGINRESULT;

typedef struct BLANKPAGERESULT {
  uint64_t cbSize; /* 32 */
  uint8_t bIsBlankPage;
  uint8_t byReserved9[3];
  int32_t NumberOfChangePointX;
  int32_t NumberOfChangePointY;
  int32_t BlankPageDetectType;
  int32_t BlankPageDetectXResolution;
  int32_t BlankPageDetectYResolution;
} BLANKPAGERESULT;

typedef struct COLORORGRAYRESULT {
  uint64_t cbSize; /* 24 */
  int32_t nImageMode;
  int32_t nReserved12;
  int32_t nColorLines;
  int32_t nReserved20;
} COLORORGRAYRESULT;

typedef struct COLORSATURATIONRESULT {
  uint64_t cbSize; /* 16 */
  uint32_t crResult;
  uint32_t dwReserved;
} COLORSATURATIONRESULT;

typedef struct RESOLUTIONRESULT {
  uint64_t cbSize; /* 24 */
  int32_t ResultDPI;
  int32_t nMain;
  int32_t nSub;
  uint32_t dwReserved;
} RESOLUTIONRESULT;

typedef struct DETECTPATCHCODERESULT {
  uint64_t cbSize;            /* 24 */
  int32_t nDetectedPatchcode; /* 1 to 6, 0 for none */
  int32_t nDetectedAutoNewFile;
  uint8_t byReserved16[8];
} DETECTPATCHCODERESULT;

typedef struct ADDITIONALIMAGEINFORMATION {
  uint64_t cbSize; /* 24 */
  int32_t nSide;   /* 0 front, 1 back */
  int32_t nWindowID;
  int32_t nfeedingType;
  uint32_t dwReserved;
} ADDITIONALIMAGEINFORMATION;

/* The MICR line; its size field is 32 bits wide. */
typedef struct DETECTMICRRESULT {
  uint32_t cbSize; /* 4632 */
  int32_t nFont;
  int32_t nValue;
  char szText[4620];
} DETECTMICRRESULT;

typedef struct IMPRINTEDDATA {
  uint64_t cbSize; /* 32 */
  int32_t nValue;
  int32_t nLength;
  uint8_t* lpData;
  uint8_t bOwner;
  uint8_t byReserved25[7];
} IMPRINTEDDATA;

typedef struct tagIMPRINTERRESULT {
  uint64_t cbSize; /* 32 */
  int32_t countHeadID;
  int32_t countLayer;
  IMPRINTEDDATA** lppImprintedData; /* countHeadID arrays of countLayer entries */
  uint8_t bOwner;
  uint8_t byReserved25[7];
} IMPRINTERRESULT;

/* An image taken with the lamp off, laid out as VYRIMAGEINFO. */
typedef struct tagLAMPOFFIMAGERESULT {
  VYRIMAGEINFO Image; /* cbSize 128 */
} LAMPOFFIMAGERESULT;

typedef struct tagMICRWAVEFORMINFO {
  uint64_t cbSize; /* 304 */
  uint8_t byData[296];
} MICRWAVEFORMINFO;

typedef struct tagMICRWAVEFORMRESULT {
  uint64_t cbSize; /* 328 */
  uint8_t* lpData;
  uint32_t dwDataLength;
  uint32_t dwReserved20;
  MICRWAVEFORMINFO WaveformInfo;
} MICRWAVEFORMRESULT;

typedef struct OCRRESULT {
  uint64_t cbSize; /* 56 */
  uint16_t nCandidateCount;
  uint16_t nCharCount;
  uint32_t dwReserved12;
  uint8_t* lpFirstCandidate;
  uint8_t* lpFirstCandidateSub;
  uint8_t* lpSecondCandidate;
  uint8_t* lpSecondCandidateSub;
  VYRRECT* lpCharRect;
} OCRRESULT;

/* The page information of GetPageInformationA: the library fills every
 * slot the host's cbSize covers with records it allocated, which
 * ReleasePageInformationA frees. */
typedef struct DETECTEDINFORMATION {
  uint64_t cbSize; /* 160 */
  uint64_t qwReserved8;
  VYRIMAGEINFO* pImageInfo;
  TEXTORIENTATIONRESULT* pTextOrientationResult;
  BARCODERESULT* pBarcodeResult;
  DETECTSLANTRESULT* pDetectSlantResult;
  PAPERSIZERESULT* pPaperSizeResult;
  AUTOSIZERESULT* pAutoSizeResult;
  MARGINRESULT* pMarginResult;
  BLANKPAGERESULT* pBlankPageResult;
  COLORORGRAYRESULT* pColorOrGrayResult;
  COLORSATURATIONRESULT* pColorSaturationResult;
  RESOLUTIONRESULT* pResolutionResult;
  DETECTPATCHCODERESULT* pPatchcodeResult;
  ADDITIONALIMAGEINFORMATION* pAdditionalImageInformation;
  DETECTMICRRESULT* pMicrResult;
  IMPRINTERRESULT* pImprinterResult;       /* from cbSize 136 */
  LAMPOFFIMAGERESULT* pLampOffImageResult; /* from cbSize 144 */
  MICRWAVEFORMRESULT* pMicrWaveformResult; /* from cbSize 160 */
  OCRRESULT* pOcrResult;                   /* from cbSize 160 */
} DETECTEDINFORMATION;

/* The page object of GetImageData: one finished page, owned by the host
 * until it calls Release (after which the object must not be used). The
 * host calls its 16 operations by position; a C host through the table
 * that the object's first member points to, passing the object first; a
 * C++ host through the virtual operations of the same order.
 *
 *  0 GetBuffer        first byte of the pixel data; for a page kept in a
 *                     temporary file (GetFileType 1) its zero-terminated
 *                     path; null when neither can be had
 *  1 GetInfoWord16    the 32-bit word at offset 16 of the image record
 *  2 GetInfoWord20    the 32-bit word at offset 20
 *  3 GetWidth         pixels          4 GetHeight       lines
 *  5 GetSync          bytes per line (per colour plane line, RGB order 1)
 *  6 GetSize          bytes of the pixel data or of the compressed stream
 *  7 GetBps           bits per sample 8 GetSpp          samples per pixel
 *  9 GetRGBOrder      0 pixel order, 1 colour planes line by line
 * 10 GetXResolution   11 GetYResolution (dots per inch)
 * 12 GetFileType      1 when the page is in a temporary file
 * 13 GetCompType      0 uncompressed, 128 JPEG
 * 14 GetCompArgument
 * 15 Release          ends the object (0)
 *
 * GetSize is always GetHeight lines of the line's bytes (GetSync, times 3
 * for RGB order 1) for an uncompressed page. A page that READ has taken
 * the front of comes as what READ left of it, from its next whole line on:
 * its height is those lines, and the part of the line the last READ
 * stopped in is in neither. A compressed page that READ has begun comes as
 * the rest of its code.
 */
#if defined(__cplusplus) && !defined(VYRVS_C_INTERFACE)
struct IVSImageData {
  virtual uint8_t* GetBuffer() = 0;
  virtual int32_t GetInfoWord16() = 0;
  virtual int32_t GetInfoWord20() = 0;
  virtual int32_t GetWidth() = 0;
  virtual int32_t GetHeight() = 0;
  virtual int32_t GetSync() = 0;
  virtual int32_t GetSize() = 0;
  virtual int32_t GetBps() = 0;
  virtual int32_t GetSpp() = 0;
  virtual int32_t GetRGBOrder() = 0;
  virtual int32_t GetXResolution() = 0;
  virtual int32_t GetYResolution() = 0;
  virtual int32_t GetFileType() = 0;
  virtual int32_t GetCompType() = 0;
  virtual int32_t GetCompArgument() = 0;
  virtual int32_t Release() = 0;

 protected:
  ~IVSImageData() {}
};
#else
typedef struct IVSImageData IVSImageData;
typedef struct IVSImageDataVtbl {
  uint8_t* (*GetBuffer)(IVSImageData* This);
  int32_t (*GetInfoWord16)(IVSImageData* This);
  int32_t (*GetInfoWord20)(IVSImageData* This);
  int32_t (*GetWidth)(IVSImageData* This);
  int32_t (*GetHeight)(IVSImageData* This);
  int32_t (*GetSync)(IVSImageData* This);
  int32_t (*GetSize)(IVSImageData* This);
  int32_t (*GetBps)(IVSImageData* This);
  int32_t (*GetSpp)(IVSImageData* This);
  int32_t (*GetRGBOrder)(IVSImageData* This);
  int32_t (*GetXResolution)(IVSImageData* This);
  int32_t (*GetYResolution)(IVSImageData* This);
  int32_t (*GetFileType)(IVSImageData* This);
  int32_t (*GetCompType)(IVSImageData* This);
  int32_t (*GetCompArgument)(IVSImageData* This);
  int32_t (*Release)(IVSImageData* This);
} IVSImageDataVtbl;
struct IVSImageData {
  const IVSImageDataVtbl* lpVtbl;
};
#endif

/* ------------------------------------------------------------ exports (ordinal) */

int32_t ExecWrite(const uint8_t* lpCDB, uint8_t* lpData, uint32_t dwDataLen);      /* 1 */
int32_t ExecRead(const uint8_t* lpCDB, uint8_t* lpData, uint32_t dwDataLen);       /* 2 */
int32_t ExecNone(const uint8_t* lpCDB, uint32_t dwCDBLen);                         /* 3 */
int32_t CreateVirtualScan(void);                                                   /* 4 */
int32_t DestroyVirtualScan(void);                                                  /* 5 */
int32_t SetDriverInformation(const DRIVERINFORMATION* lpDriverInformation);        /* 6 */
int32_t SetSenseData(const uint8_t* lpData, uint32_t dwLength);                    /* 7 */
int32_t GetSenseData(uint8_t* lpBuffer, uint32_t dwLength);                        /* 8 */
void SetSimulationMode(int32_t bSimulation);                                       /* 9 */
int32_t IsSimulationMode(void);                                                    /* 10 */
void SetNotifyErrorInfo(VYRVS_NOTIFY_ERROR_PROC lpfnNotifyError, void* lpContext); /* 11 */
int32_t ReleaseScanner(void);                                                      /* 12 */
int32_t ReserveScanner(void);                                                      /* 13 */
int32_t SetScanFilterSettings(const SCANFILTERSETTINGS* lpSettings, uint32_t dwReserved1,
                              uint32_t dwReserved2);                                                          /* 14 */
int32_t GetScanFilterSettings(SCANFILTERSETTINGS* lpSettings, int32_t bFront, uint32_t nWindowIndex);         /* 15 */
int32_t ReleaseScanFilterSettings(SCANFILTERSETTINGS* lpSettings);                                            /* 16 */
int32_t GetPageInformationA(DETECTEDINFORMATION* lpInformation);                                              /* 17 */
int32_t ReleasePageInformationA(DETECTEDINFORMATION* lpInformation);                                          /* 18 */
int32_t SetWindowCount(uint32_t nFrontCount, uint32_t nBackCount);                                            /* 19 */
int32_t SetSideAndWindowIDOfFollowingSettings(int32_t nSide, uint32_t nWindowID);                             /* 20 */
int32_t AllWindowFinished(void);                                                                              /* 21 */
int32_t GetScanningResult(SCANNINGRESULT* lpResult);                                                          /* 22 */
int32_t ReleaseScanningResult(SCANNINGRESULT* lpResult);                                                      /* 23 */
int32_t SetScanFeedSettings(const SCANFEEDSETTINGS* lpSettings);                                              /* 24 */
int32_t GetScanFeedSettings(SCANFEEDSETTINGS* lpSettings);                                                    /* 25 */
int32_t ReleaseScanFeedSettings(SCANFEEDSETTINGS* lpSettings);                                                /* 26 */
int32_t NotifyMessage(uint32_t nMessage, uint32_t nParameter);                                                /* 27 */
int32_t GetImageData(IVSImageData** lppImageData);                                                            /* 28 */
int32_t GetParametersDecidedInScan(PARAMETERSDECIDEDINSCAN* lpParameters, int32_t nSide, uint32_t nWindowID); /* 29 */
int32_t SetFedSheetCount(uint32_t nCount);                                                                    /* 30 */
uint32_t GetFedSheetCount(void);                                                                              /* 31 */
int32_t SupportFedSheetCount(void);                                                                           /* 32 */

/* The image API: images in memory that the host creates, puts through the
 * sRGB conversion, resizes, saves and releases, independent of scanning.
 * A handle is the library's; the host gives each back with
 * VSReleaseHandle (null is ignored). Failures answer null or 0. */
/* A new image of the record's format (bytes per line 0: the line's own
 * bytes); the record comes back with the data pointer and sizes. */
void* VSCreateImageRaster(VYRIMAGEINFO* lpImageInfo);              /* 33 */
/* Mode 1: the source copied into the destination and converted to sRGB. */
int32_t VSFilter(uint32_t nMode, void* hDestination, void* hSource); /* 34 */
/* The source resized into the destination's size (same format). */
int32_t VSResize(void* hDestination, void* hSource); /* 35 */
/* A BMP under the file-name part of the name, in the temporary folder. */
int32_t VSSaveImageRasterA(void* hImage, const char* lpszFileName);    /* 36 */
int32_t VSSaveImageRasterW(void* hImage, const wchar_t* lpszFileName); /* 37: saves nothing, 0 */
void VSReleaseHandle(void* hHandle);                                   /* 38 */

/* Pointer types for hosts that bind the exports at run time. */
typedef int32_t (*PFN_ExecWrite)(const uint8_t*, uint8_t*, uint32_t);
typedef int32_t (*PFN_ExecRead)(const uint8_t*, uint8_t*, uint32_t);
typedef int32_t (*PFN_ExecNone)(const uint8_t*, uint32_t);
typedef int32_t (*PFN_CreateVirtualScan)(void);
typedef int32_t (*PFN_DestroyVirtualScan)(void);
typedef int32_t (*PFN_SetDriverInformation)(const DRIVERINFORMATION*);
typedef int32_t (*PFN_SetSenseData)(const uint8_t*, uint32_t);
typedef int32_t (*PFN_GetSenseData)(uint8_t*, uint32_t);
typedef void (*PFN_SetSimulationMode)(int32_t);
typedef int32_t (*PFN_IsSimulationMode)(void);
typedef void (*PFN_SetNotifyErrorInfo)(VYRVS_NOTIFY_ERROR_PROC, void*);
typedef int32_t (*PFN_ReleaseScanner)(void);
typedef int32_t (*PFN_ReserveScanner)(void);
typedef int32_t (*PFN_SetScanFilterSettings)(const SCANFILTERSETTINGS*, uint32_t, uint32_t);
typedef int32_t (*PFN_GetScanFilterSettings)(SCANFILTERSETTINGS*, int32_t, uint32_t);
typedef int32_t (*PFN_ReleaseScanFilterSettings)(SCANFILTERSETTINGS*);
typedef int32_t (*PFN_GetPageInformationA)(DETECTEDINFORMATION*);
typedef int32_t (*PFN_ReleasePageInformationA)(DETECTEDINFORMATION*);
typedef int32_t (*PFN_SetWindowCount)(uint32_t, uint32_t);
typedef int32_t (*PFN_SetSideAndWindowIDOfFollowingSettings)(int32_t, uint32_t);
typedef int32_t (*PFN_AllWindowFinished)(void);
typedef int32_t (*PFN_GetScanningResult)(SCANNINGRESULT*);
typedef int32_t (*PFN_ReleaseScanningResult)(SCANNINGRESULT*);
typedef int32_t (*PFN_SetScanFeedSettings)(const SCANFEEDSETTINGS*);
typedef int32_t (*PFN_GetScanFeedSettings)(SCANFEEDSETTINGS*);
typedef int32_t (*PFN_ReleaseScanFeedSettings)(SCANFEEDSETTINGS*);
typedef int32_t (*PFN_NotifyMessage)(uint32_t, uint32_t);
typedef int32_t (*PFN_GetImageData)(IVSImageData**);
typedef int32_t (*PFN_GetParametersDecidedInScan)(PARAMETERSDECIDEDINSCAN*, int32_t, uint32_t);
typedef int32_t (*PFN_SetFedSheetCount)(uint32_t);
typedef uint32_t (*PFN_GetFedSheetCount)(void);
typedef int32_t (*PFN_SupportFedSheetCount)(void);
typedef void* (*PFN_VSCreateImageRaster)(VYRIMAGEINFO*);
typedef int32_t (*PFN_VSFilter)(uint32_t, void*, void*);
typedef int32_t (*PFN_VSResize)(void*, void*);
typedef int32_t (*PFN_VSSaveImageRasterA)(void*, const char*);
typedef int32_t (*PFN_VSSaveImageRasterW)(void*, const wchar_t*);
typedef void (*PFN_VSReleaseHandle)(void*);

/* The scanner interface's exports (ordinals 1 to 32); the image API's
 * follow them (33 to 38). */
#define VYRVS_EXPORT_COUNT 32
#define VYRVS_IMAGE_EXPORT_FIRST 33
#define VYRVS_IMAGE_EXPORT_COUNT 6

/* ------------------------------------------------------------ layouts */

VYRVS_STATIC_ASSERT(sizeof(void*) == 8, "the records are those of a 64-bit process");
#if !defined(__cplusplus) || defined(VYRVS_C_INTERFACE)
VYRVS_STATIC_ASSERT(sizeof(IVSImageDataVtbl) == 16 * sizeof(void*), "IVSImageData has 16 operations");
VYRVS_STATIC_ASSERT(offsetof(IVSImageDataVtbl, Release) == 15 * sizeof(void*), "Release is operation 15");
VYRVS_STATIC_ASSERT(sizeof(IVSImageData) == sizeof(void*), "IVSImageData holds its table pointer alone");
#endif

VYRVS_STATIC_ASSERT(sizeof(DRIVERINFORMATION) == 104, "DRIVERINFORMATION is 104 bytes");
VYRVS_STATIC_ASSERT(offsetof(DRIVERINFORMATION, lpfnExecRead) == 8, "DRIVERINFORMATION.lpfnExecRead");
VYRVS_STATIC_ASSERT(offsetof(DRIVERINFORMATION, lpfnExecNone) == 16, "DRIVERINFORMATION.lpfnExecNone");
VYRVS_STATIC_ASSERT(offsetof(DRIVERINFORMATION, lpContext) == 24, "DRIVERINFORMATION.lpContext");
VYRVS_STATIC_ASSERT(offsetof(DRIVERINFORMATION, dwMaxTransferLength) == 32, "DRIVERINFORMATION.dwMaxTransferLength");
VYRVS_STATIC_ASSERT(offsetof(DRIVERINFORMATION, cbSize) == 40, "DRIVERINFORMATION.cbSize");
VYRVS_STATIC_ASSERT(offsetof(DRIVERINFORMATION, lpfnGetString) == 48, "DRIVERINFORMATION.lpfnGetString");
VYRVS_STATIC_ASSERT(offsetof(DRIVERINFORMATION, lpfnGetValueInfo) == 72, "DRIVERINFORMATION.lpfnGetValueInfo");
VYRVS_STATIC_ASSERT(offsetof(DRIVERINFORMATION, lpfnConvertValue) == 80, "DRIVERINFORMATION.lpfnConvertValue");
VYRVS_STATIC_ASSERT(offsetof(DRIVERINFORMATION, lpfnGetLanguage) == 88, "DRIVERINFORMATION.lpfnGetLanguage");

VYRVS_STATIC_ASSERT(sizeof(FOLIOSETTING) == 32, "FOLIOSETTING is 32 bytes");
VYRVS_STATIC_ASSERT(offsetof(FOLIOSETTING, bDoBind) == 12, "FOLIOSETTING.bDoBind");
VYRVS_STATIC_ASSERT(offsetof(FOLIOSETTING, nRotateAngleLeftSide) == 16, "FOLIOSETTING.nRotateAngleLeftSide");
VYRVS_STATIC_ASSERT(offsetof(FOLIOSETTING, nRotateAngleBoundImage) == 24, "FOLIOSETTING.nRotateAngleBoundImage");
VYRVS_STATIC_ASSERT(sizeof(DETECTIONBYSPECIFIEDIMAGE) == 32, "DETECTIONBYSPECIFIEDIMAGE is 32 bytes");
VYRVS_STATIC_ASSERT(offsetof(DETECTIONBYSPECIFIEDIMAGE, bUseForBarcodeDetection) == 24,
                    "DETECTIONBYSPECIFIEDIMAGE.bUseForBarcodeDetection");
VYRVS_STATIC_ASSERT(sizeof(DETECTBARCODEITEM) == 12, "DETECTBARCODEITEM is 12 bytes");
VYRVS_STATIC_ASSERT(sizeof(DETECTBARCODESUBINFO) == 128, "DETECTBARCODESUBINFO is 128 bytes");
VYRVS_STATIC_ASSERT(offsetof(DETECTBARCODESUBINFO, nDataLength) == 40, "DETECTBARCODESUBINFO.nDataLength");
VYRVS_STATIC_ASSERT(sizeof(DETECTBARCODEINFO) == 72, "DETECTBARCODEINFO is 72 bytes");
VYRVS_STATIC_ASSERT(offsetof(DETECTBARCODEINFO, byFlags) == 24, "DETECTBARCODEINFO.byFlags");
VYRVS_STATIC_ASSERT(offsetof(DETECTBARCODEINFO, nItemCount) == 32, "DETECTBARCODEINFO.nItemCount");
VYRVS_STATIC_ASSERT(offsetof(DETECTBARCODEINFO, lpItems) == 40, "DETECTBARCODEINFO.lpItems");
VYRVS_STATIC_ASSERT(offsetof(DETECTBARCODEINFO, nAreaLeft) == 48, "DETECTBARCODEINFO.nAreaLeft");

VYRVS_STATIC_ASSERT(sizeof(SCANFILTERSETTINGS) == VYRVS_FILTER_SETTINGS_SIZE, "SCANFILTERSETTINGS is 320 bytes");
VYRVS_STATIC_ASSERT(offsetof(SCANFILTERSETTINGS, nDeskew) == 0x0C, "SCANFILTERSETTINGS.nDeskew");
VYRVS_STATIC_ASSERT(offsetof(SCANFILTERSETTINGS, lpDetectBarcodeInfo) == 0x38,
                    "SCANFILTERSETTINGS.lpDetectBarcodeInfo");
VYRVS_STATIC_ASSERT(offsetof(SCANFILTERSETTINGS, dwFlags64) == 0x40, "SCANFILTERSETTINGS.dwFlags64");
VYRVS_STATIC_ASSERT(offsetof(SCANFILTERSETTINGS, dwFlags104) == 0x68, "SCANFILTERSETTINGS.dwFlags104");
VYRVS_STATIC_ASSERT(offsetof(SCANFILTERSETTINGS, lpcrCustomDropoutColor) == 0x70,
                    "SCANFILTERSETTINGS.lpcrCustomDropoutColor");
VYRVS_STATIC_ASSERT(offsetof(SCANFILTERSETTINGS, nCustomDropoutColorCount) == 0x80,
                    "SCANFILTERSETTINGS.nCustomDropoutColorCount");
VYRVS_STATIC_ASSERT(offsetof(SCANFILTERSETTINGS, lpcrCustomEmphasisColor) == 0x88,
                    "SCANFILTERSETTINGS.lpcrCustomEmphasisColor");
VYRVS_STATIC_ASSERT(offsetof(SCANFILTERSETTINGS, nCustomEmphasisColorCount) == 0x98,
                    "SCANFILTERSETTINGS.nCustomEmphasisColorCount");
VYRVS_STATIC_ASSERT(offsetof(SCANFILTERSETTINGS, nFeedingAngle) == 0xA0, "SCANFILTERSETTINGS.nFeedingAngle");
VYRVS_STATIC_ASSERT(offsetof(SCANFILTERSETTINGS, nTopMargin) == 0xA8, "SCANFILTERSETTINGS.nTopMargin");
VYRVS_STATIC_ASSERT(offsetof(SCANFILTERSETTINGS, lpDetectMicrInfo) == 0xC0, "SCANFILTERSETTINGS.lpDetectMicrInfo");
VYRVS_STATIC_ASSERT(offsetof(SCANFILTERSETTINGS, nSliceOfGrayBinary) == 0xDC, "SCANFILTERSETTINGS.nSliceOfGrayBinary");
VYRVS_STATIC_ASSERT(offsetof(SCANFILTERSETTINGS, bOwnCustomDropoutColor) == 0xE0,
                    "SCANFILTERSETTINGS.bOwnCustomDropoutColor");
VYRVS_STATIC_ASSERT(offsetof(SCANFILTERSETTINGS, lpFolioSetting) == 0xE8, "SCANFILTERSETTINGS.lpFolioSetting");
VYRVS_STATIC_ASSERT(offsetof(SCANFILTERSETTINGS, bOwnFolioSetting) == 0xF4, "SCANFILTERSETTINGS.bOwnFolioSetting");
VYRVS_STATIC_ASSERT(offsetof(SCANFILTERSETTINGS, nScannerTransferType) == 0xF8,
                    "SCANFILTERSETTINGS.nScannerTransferType");
VYRVS_STATIC_ASSERT(offsetof(SCANFILTERSETTINGS, bOwnDetectBarcodeInfo) == 0x100,
                    "SCANFILTERSETTINGS.bOwnDetectBarcodeInfo");
VYRVS_STATIC_ASSERT(offsetof(SCANFILTERSETTINGS, nCoverOpenScan) == 0x104, "SCANFILTERSETTINGS.nCoverOpenScan");
VYRVS_STATIC_ASSERT(offsetof(SCANFILTERSETTINGS, lpDetectionBySpecifiedImage) == 0x110,
                    "SCANFILTERSETTINGS.lpDetectionBySpecifiedImage");
VYRVS_STATIC_ASSERT(offsetof(SCANFILTERSETTINGS, bBinaryPixelFlavor1) == 0x119,
                    "SCANFILTERSETTINGS.bBinaryPixelFlavor1");
VYRVS_STATIC_ASSERT(offsetof(SCANFILTERSETTINGS, lpAdditionalInfo) == 0x120, "SCANFILTERSETTINGS.lpAdditionalInfo");
VYRVS_STATIC_ASSERT(offsetof(SCANFILTERSETTINGS, lpDetectOcrInfo) == 0x130, "SCANFILTERSETTINGS.lpDetectOcrInfo");
VYRVS_STATIC_ASSERT(offsetof(SCANFILTERSETTINGS, bOwnDetectOcrInfo) == 0x138, "SCANFILTERSETTINGS.bOwnDetectOcrInfo");

VYRVS_STATIC_ASSERT(sizeof(SCANFEEDSETTINGS) == VYRVS_FEED_SETTINGS_SIZE, "SCANFEEDSETTINGS is 88 bytes");
VYRVS_STATIC_ASSERT(offsetof(SCANFEEDSETTINGS, lpfnManualFeedYieldProc) == 0x10,
                    "SCANFEEDSETTINGS.lpfnManualFeedYieldProc");
VYRVS_STATIC_ASSERT(offsetof(SCANFEEDSETTINGS, nContinueScan) == 0x20, "SCANFEEDSETTINGS.nContinueScan");
VYRVS_STATIC_ASSERT(offsetof(SCANFEEDSETTINGS, nScanPanelMode) == 0x30, "SCANFEEDSETTINGS.nScanPanelMode");
VYRVS_STATIC_ASSERT(offsetof(SCANFEEDSETTINGS, nScanType) == 0x40, "SCANFEEDSETTINGS.nScanType");
VYRVS_STATIC_ASSERT(offsetof(SCANFEEDSETTINGS, nCarrierSheet) == 0x50, "SCANFEEDSETTINGS.nCarrierSheet");

VYRVS_STATIC_ASSERT(sizeof(SCANNINGRESULT) == 16, "SCANNINGRESULT is 16 bytes");
VYRVS_STATIC_ASSERT(offsetof(SCANNINGRESULT, dwAnswer) == 8, "SCANNINGRESULT.dwAnswer");
VYRVS_STATIC_ASSERT(sizeof(PARAMETERSDECIDEDINSCAN) == 16, "PARAMETERSDECIDEDINSCAN is 16 bytes");
VYRVS_STATIC_ASSERT(offsetof(PARAMETERSDECIDEDINSCAN, nBrightness) == 8, "PARAMETERSDECIDEDINSCAN.nBrightness");
VYRVS_STATIC_ASSERT(offsetof(PARAMETERSDECIDEDINSCAN, nContrast) == 12, "PARAMETERSDECIDEDINSCAN.nContrast");

VYRVS_STATIC_ASSERT(sizeof(VYRIMAGEINFO) == 128, "VYRIMAGEINFO is 128 bytes");
VYRVS_STATIC_ASSERT(offsetof(VYRIMAGEINFO, lWidth) == 24, "VYRIMAGEINFO.lWidth");
VYRVS_STATIC_ASSERT(offsetof(VYRIMAGEINFO, ullDataSize) == 40, "VYRIMAGEINFO.ullDataSize");
VYRVS_STATIC_ASSERT(offsetof(VYRIMAGEINFO, lYResolution) == 64, "VYRIMAGEINFO.lYResolution");
VYRVS_STATIC_ASSERT(offsetof(VYRIMAGEINFO, lRealImageHeight) == 84, "VYRIMAGEINFO.lRealImageHeight");
VYRVS_STATIC_ASSERT(sizeof(TEXTORIENTATIONRESULT) == 16, "TEXTORIENTATIONRESULT is 16 bytes");
VYRVS_STATIC_ASSERT(sizeof(BARCODEDATA) == 48, "BARCODEDATA is 48 bytes");
VYRVS_STATIC_ASSERT(offsetof(BARCODEDATA, rcBarcode) == 24, "BARCODEDATA.rcBarcode");
VYRVS_STATIC_ASSERT(offsetof(BARCODEDATA, bOwner) == 44, "BARCODEDATA.bOwner");
VYRVS_STATIC_ASSERT(sizeof(BARCODERESULT) == 32, "BARCODERESULT is 32 bytes");
VYRVS_STATIC_ASSERT(offsetof(BARCODERESULT, bOwner) == 28, "BARCODERESULT.bOwner");
VYRVS_STATIC_ASSERT(sizeof(DETECTSLANTRESULT) == 48, "DETECTSLANTRESULT is 48 bytes");
VYRVS_STATIC_ASSERT(sizeof(PAPERSIZERESULT) == 24, "PAPERSIZERESULT is 24 bytes");
VYRVS_STATIC_ASSERT(sizeof(AUTOSIZERESULT) == 24, "AUTOSIZERESULT is 24 bytes");
VYRVS_STATIC_ASSERT(sizeof(MARGINRESULT) == 24, "MARGINRESULT is 24 bytes");
VYRVS_STATIC_ASSERT(sizeof(BLANKPAGERESULT) == 32, "BLANKPAGERESULT is 32 bytes");
VYRVS_STATIC_ASSERT(offsetof(BLANKPAGERESULT, NumberOfChangePointX) == 12, "BLANKPAGERESULT.NumberOfChangePointX");
VYRVS_STATIC_ASSERT(sizeof(COLORORGRAYRESULT) == 24, "COLORORGRAYRESULT is 24 bytes");
VYRVS_STATIC_ASSERT(sizeof(COLORSATURATIONRESULT) == 16, "COLORSATURATIONRESULT is 16 bytes");
VYRVS_STATIC_ASSERT(sizeof(RESOLUTIONRESULT) == 24, "RESOLUTIONRESULT is 24 bytes");
VYRVS_STATIC_ASSERT(sizeof(DETECTPATCHCODERESULT) == 24, "DETECTPATCHCODERESULT is 24 bytes");
VYRVS_STATIC_ASSERT(sizeof(ADDITIONALIMAGEINFORMATION) == 24, "ADDITIONALIMAGEINFORMATION is 24 bytes");
VYRVS_STATIC_ASSERT(sizeof(DETECTMICRRESULT) == 4632, "DETECTMICRRESULT is 4632 bytes");
VYRVS_STATIC_ASSERT(offsetof(DETECTMICRRESULT, szText) == 12, "DETECTMICRRESULT.szText");
VYRVS_STATIC_ASSERT(sizeof(IMPRINTEDDATA) == 32, "IMPRINTEDDATA is 32 bytes");
VYRVS_STATIC_ASSERT(offsetof(IMPRINTEDDATA, lpData) == 16, "IMPRINTEDDATA.lpData");
VYRVS_STATIC_ASSERT(sizeof(IMPRINTERRESULT) == 32, "IMPRINTERRESULT is 32 bytes");
VYRVS_STATIC_ASSERT(offsetof(IMPRINTERRESULT, lppImprintedData) == 16, "IMPRINTERRESULT.lppImprintedData");
VYRVS_STATIC_ASSERT(sizeof(LAMPOFFIMAGERESULT) == 128, "LAMPOFFIMAGERESULT is 128 bytes");
VYRVS_STATIC_ASSERT(sizeof(MICRWAVEFORMINFO) == 304, "MICRWAVEFORMINFO is 304 bytes");
VYRVS_STATIC_ASSERT(sizeof(MICRWAVEFORMRESULT) == 328, "MICRWAVEFORMRESULT is 328 bytes");
VYRVS_STATIC_ASSERT(offsetof(MICRWAVEFORMRESULT, WaveformInfo) == 24, "MICRWAVEFORMRESULT.WaveformInfo");
VYRVS_STATIC_ASSERT(sizeof(OCRRESULT) == 56, "OCRRESULT is 56 bytes");
VYRVS_STATIC_ASSERT(offsetof(OCRRESULT, lpCharRect) == 48, "OCRRESULT.lpCharRect");

VYRVS_STATIC_ASSERT(sizeof(DETECTEDINFORMATION) == 160, "DETECTEDINFORMATION is 160 bytes");
VYRVS_STATIC_ASSERT(offsetof(DETECTEDINFORMATION, pImageInfo) == 16, "DETECTEDINFORMATION.pImageInfo");
VYRVS_STATIC_ASSERT(offsetof(DETECTEDINFORMATION, pAutoSizeResult) == 56, "DETECTEDINFORMATION.pAutoSizeResult");
VYRVS_STATIC_ASSERT(offsetof(DETECTEDINFORMATION, pMicrResult) == 120, "DETECTEDINFORMATION.pMicrResult");
VYRVS_STATIC_ASSERT(offsetof(DETECTEDINFORMATION, pImprinterResult) == 128, "DETECTEDINFORMATION.pImprinterResult");
VYRVS_STATIC_ASSERT(offsetof(DETECTEDINFORMATION, pLampOffImageResult) == 136,
                    "DETECTEDINFORMATION.pLampOffImageResult");
VYRVS_STATIC_ASSERT(offsetof(DETECTEDINFORMATION, pMicrWaveformResult) == 144,
                    "DETECTEDINFORMATION.pMicrWaveformResult");
VYRVS_STATIC_ASSERT(offsetof(DETECTEDINFORMATION, pOcrResult) == 152, "DETECTEDINFORMATION.pOcrResult");

#ifdef __cplusplus
}
#endif

#endif /* VYRVS_H */
