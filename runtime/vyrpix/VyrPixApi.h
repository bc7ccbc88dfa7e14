// The image-processing library (vyrpix.dll / libvyrpix.so): every entry
// point, its pointer type and every record that crosses between the library
// and the wrappers that load it. Both sides build on this header, so each
// layout is pinned below.
//
// Conventions of every entry point:
//   - images travel as pointers to 128-byte VYRPIXIMAGEINFO copies, the
//     destination first and the source second, then the operation's own
//     parameter record, which starts with its size (cbSize, u32) and is
//     refused unless that size is the record's own (GetGammaData alone
//     fills a bare table instead);
//   - the answer is a 32-bit code, VYRPIX_OK (0) for success, except for
//     DetectWidth and EraseBackPage, which answer nonzero for success and 0
//     for failure;
//   - IpGetLastError answers the code of the calling thread's last call
//     (0 after a success), so a caller that only has a yes or no can ask why;
//   - a refused call writes nothing: no pixel, no result field;
//   - nothing is written past a destination's lines x bytes per line;
//   - the library keeps no state of its own between calls: what a page needs
//     from band to band lives in the caller's record (spare bytes, or a
//     handle the record holds).
//
// Images served: 8-bit gray and 24-bit colour in pixel order, unless an
// entry point says otherwise (the page detectors serve 1-bit pages too). 16-bit samples and plane-ordered colour are
// refused with VYRPIX_E_FORMAT.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "runtime/vyrjournal/VyrJournalApi.h"  // VYR_RUNTIME_EXPORT

// ---------------------------------------------------------------- codes

enum : uint32_t {
  VYRPIX_OK = 0,
  VYRPIX_E_NULL = 0x0101,         // a null image or record, or an image without data
  VYRPIX_E_RECORD_SIZE = 0x0102,  // a record whose cbSize is not its own
  VYRPIX_E_GEOMETRY = 0x0103,     // width or height not above 0, lines shorter than the pixels,
                                  // data size below lines x bytes per line
  VYRPIX_E_FORMAT = 0x0104,       // a sample depth or layout the entry point does not serve
  VYRPIX_E_PARAMETER = 0x0105,    // a parameter outside its range
  VYRPIX_E_MEMORY = 0x0106,       // working memory could not be had
  VYRPIX_E_HANDLE = 0x0107,       // a call that needs a handle the record does not hold
  VYRPIX_E_MODE = 0x0108,         // a mode word the entry point does not know
  VYRPIX_E_NOT_FOUND = 0x0109,    // nothing to find: no paper in the page
  VYRPIX_E_INTERNAL = 0x01FF,     // anything else went wrong inside
};

// ---------------------------------------------------------------- the image

constexpr uint64_t kVyrPixImageInfoSize = 128;
constexpr int32_t kVyrPixPixelOrder = 0;  // the samples of a pixel side by side
constexpr int32_t kVyrPixLineOrder = 1;   // each line a red, a green and a blue plane line

struct VYRPIXIMAGEINFO {
  uint64_t cbSize = kVyrPixImageInfoSize;
  uint8_t* lpData = nullptr;
  int32_t lExtra1 = 0;
  int32_t lExtra2 = 0;
  int32_t lWidth = 0;   // pixels
  int32_t lHeight = 0;  // lines
  int32_t lSync = 0;    // bytes per line
  uint32_t dwReserved36 = 0;
  uint64_t ullDataSize = 0;  // bytes from lpData on
  int32_t lBps = 0;          // bits per sample
  int32_t lSpp = 0;          // samples per pixel
  int32_t lRGBOrder = 0;     // kVyrPixPixelOrder or kVyrPixLineOrder
  int32_t lXResolution = 0;  // dots per inch
  int32_t lYResolution = 0;
  int32_t lFileType = 0;
  int32_t lCompType = 0;
  int32_t lCompArgument = 0;
  int32_t lPixelFlavor = 0;
  int32_t lRealImageHeight = 0;
  uint8_t byReserved88[40] = {};
};
static_assert(sizeof(void*) == 8, "the records carry 8-byte pointers");
static_assert(sizeof(VYRPIXIMAGEINFO) == kVyrPixImageInfoSize);
static_assert(std::is_standard_layout_v<VYRPIXIMAGEINFO> && std::is_trivially_copyable_v<VYRPIXIMAGEINFO>);
static_assert(offsetof(VYRPIXIMAGEINFO, lpData) == 8 && offsetof(VYRPIXIMAGEINFO, lExtra1) == 16 &&
              offsetof(VYRPIXIMAGEINFO, lExtra2) == 20 && offsetof(VYRPIXIMAGEINFO, lWidth) == 24 &&
              offsetof(VYRPIXIMAGEINFO, lHeight) == 28 && offsetof(VYRPIXIMAGEINFO, lSync) == 32 &&
              offsetof(VYRPIXIMAGEINFO, dwReserved36) == 36 && offsetof(VYRPIXIMAGEINFO, ullDataSize) == 40 &&
              offsetof(VYRPIXIMAGEINFO, lBps) == 48 && offsetof(VYRPIXIMAGEINFO, lSpp) == 52 &&
              offsetof(VYRPIXIMAGEINFO, lRGBOrder) == 56 && offsetof(VYRPIXIMAGEINFO, lXResolution) == 60 &&
              offsetof(VYRPIXIMAGEINFO, lYResolution) == 64 && offsetof(VYRPIXIMAGEINFO, lFileType) == 68 &&
              offsetof(VYRPIXIMAGEINFO, lCompType) == 72 && offsetof(VYRPIXIMAGEINFO, lCompArgument) == 76 &&
              offsetof(VYRPIXIMAGEINFO, lPixelFlavor) == 80 && offsetof(VYRPIXIMAGEINFO, lRealImageHeight) == 84 &&
              offsetof(VYRPIXIMAGEINFO, byReserved88) == 88);

// A colour as the records carry it: red | green << 8 | blue << 16.
constexpr uint32_t VyrPixColor(uint32_t red, uint32_t green, uint32_t blue) {
  return (red & 0xFF) | (green & 0xFF) << 8 | (blue & 0xFF) << 16;
}

// ---------------------------------------------------------------- DetectWidth

// Where the paper lies in one band. A pixel is paper when it lies across
// the slice from the backing, which the outer columns show; slice 0 takes
// the band's own Otsu threshold. Columns and rows count as paper when they
// hold more paper pixels than a noise floor. All four outputs 0: no paper
// in the band.
struct VYRPIXDETECTWIDTH {
  uint32_t cbSize = sizeof(VYRPIXDETECTWIDTH);
  uint32_t dwX = 0;  // out: first paper column
  uint32_t dwY = 0;  // out: first paper line
  uint32_t dwWidth = 0;
  uint32_t dwLength = 0;
  uint8_t byReserved20[20] = {};
  uint32_t dwSlice = 0;  // in: 0 to 255
  uint32_t dwReserved44 = 0;
};
static_assert(sizeof(VYRPIXDETECTWIDTH) == 48 && std::is_standard_layout_v<VYRPIXDETECTWIDTH>);
static_assert(offsetof(VYRPIXDETECTWIDTH, dwX) == 4 && offsetof(VYRPIXDETECTWIDTH, dwY) == 8 &&
              offsetof(VYRPIXDETECTWIDTH, dwWidth) == 12 && offsetof(VYRPIXDETECTWIDTH, dwLength) == 16 &&
              offsetof(VYRPIXDETECTWIDTH, dwSlice) == 40);

// ---------------------------------------------------------------- DetectColorMode

// Results and candidates of the colour-mode decision (dwSetting, dwResult).
constexpr uint32_t kVyrPixModeBinary = 0x000001;
constexpr uint32_t kVyrPixModeGray = 0x000080;
constexpr uint32_t kVyrPixModeColor = 0x800000;
// Threshold kinds: the colour threshold from the sensitivity, or a table
// indexed by the brightest channel of the pixel.
constexpr uint32_t kVyrPixThresholdExplicit = 2;
constexpr uint32_t kVyrPixThresholdTable = 3;
// The mode word of a whole-page decision.
constexpr uint32_t kVyrPixColorModePage = 5;
// The option word below 300 dpi.
constexpr uint32_t kVyrPixLowResolutionOption = 0x10000005;

struct VYRPIXCOLORMODEPARAM {  // record 2: the colour side of the decision
  uint32_t cbSize = sizeof(VYRPIXCOLORMODEPARAM);
  uint32_t dwReserved4 = 0;
  uint32_t dwColorLines = 0;  // out: lines that hold colour
  uint8_t byReserved12[12] = {};
  uint32_t dwMode = 0;  // kVyrPixColorModePage for a call
  uint32_t dwWidth = 0;
  uint32_t dwLength = 0;
  uint32_t dwXResolution = 0;
  uint32_t dwYResolution = 0;
  uint32_t dwThresholdKind = 0;  // kVyrPixThresholdExplicit or kVyrPixThresholdTable
  uint8_t byReserved48[12] = {};
  uint8_t byThreshold[256] = {};  // kind 3
  uint32_t dwReserved316 = 0;
  uint32_t dwSensitivity = 0;  // kind 2: 1 (most colour) to 7; 0 is 4
  uint32_t dwIntensity = 0;    // per mille of the area that colour must exceed; 0 is 5
  uint32_t dwOption = 0;       // kVyrPixLowResolutionOption below 300 dpi; carried, the decision does not read it
  uint32_t dwReserved332 = 0;
  uint32_t dwReserved336 = 0;
  uint32_t dwReserved340 = 0;
  uint32_t dwReserved344 = 0;
  uint32_t dwReserved348 = 0;
  uint32_t dwAreaWidth = 0;  // the detection area; length 0: every line
  uint32_t dwAreaLength = 0;
  uint32_t dwAreaTop = 0;
  uint32_t dwReserved364 = 0;
};
static_assert(sizeof(VYRPIXCOLORMODEPARAM) == 368 && std::is_standard_layout_v<VYRPIXCOLORMODEPARAM>);
static_assert(offsetof(VYRPIXCOLORMODEPARAM, dwColorLines) == 8 && offsetof(VYRPIXCOLORMODEPARAM, dwMode) == 24 &&
              offsetof(VYRPIXCOLORMODEPARAM, dwWidth) == 28 && offsetof(VYRPIXCOLORMODEPARAM, dwYResolution) == 40 &&
              offsetof(VYRPIXCOLORMODEPARAM, dwThresholdKind) == 44 &&
              offsetof(VYRPIXCOLORMODEPARAM, byThreshold) == 60 &&
              offsetof(VYRPIXCOLORMODEPARAM, dwSensitivity) == 320 &&
              offsetof(VYRPIXCOLORMODEPARAM, dwIntensity) == 324 && offsetof(VYRPIXCOLORMODEPARAM, dwOption) == 328 &&
              offsetof(VYRPIXCOLORMODEPARAM, dwReserved340) == 340 &&
              offsetof(VYRPIXCOLORMODEPARAM, dwAreaWidth) == 352 &&
              offsetof(VYRPIXCOLORMODEPARAM, dwAreaLength) == 356 && offsetof(VYRPIXCOLORMODEPARAM, dwAreaTop) == 360);

struct VYRPIXBINARYPARAM {  // record 3: the gray-or-binary side
  uint32_t cbSize = sizeof(VYRPIXBINARYPARAM);
  uint32_t dwReserved4 = 0;
  uint32_t dwBlock = 0;  // out: 1 when the mask kept the page from the mode it looked like
  uint8_t byReserved12[12] = {};
  uint32_t dwWidth = 0;
  uint32_t dwLength = 0;
  uint32_t dwXResolution = 0;
  uint32_t dwYResolution = 0;
  uint32_t dwBase = 0;         // the gray-binary base level, 136 (carried; the levels below are what count)
  uint32_t dwParameter = 0;    // per mille of the area mid-tones must stay under; 0 is 20
  uint8_t byWhiteFrom = 0xFF;  // the tone curve is white from this level on
  uint8_t byLower = 0;         // mid-tones lie above this level ...
  uint8_t byUpper = 0;         // ... and below this one
  uint8_t byReserved51 = 0;
  uint32_t dwAreaWidth = 0;
  uint32_t dwAreaLength = 0;
  uint32_t dwAreaTop = 0;
  uint32_t dwAreaLeft = 0;  // insets from the left and right edge
  uint32_t dwAreaRight = 0;
};
static_assert(sizeof(VYRPIXBINARYPARAM) == 72 && std::is_standard_layout_v<VYRPIXBINARYPARAM>);
static_assert(offsetof(VYRPIXBINARYPARAM, dwBlock) == 8 && offsetof(VYRPIXBINARYPARAM, dwWidth) == 24 &&
              offsetof(VYRPIXBINARYPARAM, dwYResolution) == 36 && offsetof(VYRPIXBINARYPARAM, dwBase) == 40 &&
              offsetof(VYRPIXBINARYPARAM, dwParameter) == 44 && offsetof(VYRPIXBINARYPARAM, byWhiteFrom) == 48 &&
              offsetof(VYRPIXBINARYPARAM, byLower) == 49 && offsetof(VYRPIXBINARYPARAM, byUpper) == 50 &&
              offsetof(VYRPIXBINARYPARAM, dwAreaWidth) == 52 && offsetof(VYRPIXBINARYPARAM, dwAreaLength) == 56 &&
              offsetof(VYRPIXBINARYPARAM, dwAreaTop) == 60 && offsetof(VYRPIXBINARYPARAM, dwAreaLeft) == 64 &&
              offsetof(VYRPIXBINARYPARAM, dwAreaRight) == 68);

// Record 1: what the caller allows and what the library decided.
struct VYRPIXCOLORMODE {
  uint32_t cbSize = sizeof(VYRPIXCOLORMODE);
  uint32_t dwSetting = 0;  // candidates: kVyrPixMode... bits
  uint32_t dwResult = 0;   // out: one kVyrPixMode... value
  uint32_t dwReserved12 = 0;
  VYRPIXCOLORMODEPARAM* pColor = nullptr;
  VYRPIXBINARYPARAM* pBinary = nullptr;
};
static_assert(sizeof(VYRPIXCOLORMODE) == 32 && std::is_standard_layout_v<VYRPIXCOLORMODE>);
static_assert(offsetof(VYRPIXCOLORMODE, dwSetting) == 4 && offsetof(VYRPIXCOLORMODE, dwResult) == 8 &&
              offsetof(VYRPIXCOLORMODE, pColor) == 16 && offsetof(VYRPIXCOLORMODE, pBinary) == 24);

// ---------------------------------------------------------------- IsColorImage

// Modes of the band-by-band colour-or-gray decision. Init (image null)
// makes the handle, band and last band add a band (the last one decides),
// page decides one whole page, release (image null) frees the handle.
enum : uint32_t {
  kVyrPixColorOrGrayInit = 0,
  kVyrPixColorOrGrayBand = 1,
  kVyrPixColorOrGrayLastBand = 3,
  kVyrPixColorOrGrayRelease = 4,
  kVyrPixColorOrGrayPage = 5,
};

struct VYRPIXCOLORORGRAY {
  uint32_t cbSize = sizeof(VYRPIXCOLORORGRAY);
  uint32_t dwResult = 0;      // out: nonzero for colour
  uint32_t dwColorLines = 0;  // out
  uint32_t dwReserved12 = 0;
  uint64_t ullHandle = 0;  // the library's, from init to release
  uint32_t dwMode = 0;
  uint32_t dwWidth = 0;
  uint32_t dwLength = 0;
  uint32_t dwXResolution = 0;
  uint32_t dwYResolution = 0;
  uint32_t dwThresholdKind = 0;
  uint8_t byReserved48[12] = {};
  uint8_t byThreshold[256] = {};
  uint32_t dwReserved316 = 0;
  uint32_t dwSensitivity = 0;  // as in VYRPIXCOLORMODEPARAM
  uint32_t dwIntensity = 0;
  uint32_t dwStarted = 0;  // 1 after init
  uint32_t dwReserved332 = 0;
  uint32_t dwReserved336 = 0;
  uint32_t dwReserved340 = 0;
  // The library's own: what the bands of the current page added up to.
  uint8_t byLibrary344[24] = {};
};
static_assert(sizeof(VYRPIXCOLORORGRAY) == 368 && std::is_standard_layout_v<VYRPIXCOLORORGRAY>);
static_assert(offsetof(VYRPIXCOLORORGRAY, dwResult) == 4 && offsetof(VYRPIXCOLORORGRAY, dwColorLines) == 8 &&
              offsetof(VYRPIXCOLORORGRAY, ullHandle) == 16 && offsetof(VYRPIXCOLORORGRAY, dwMode) == 24 &&
              offsetof(VYRPIXCOLORORGRAY, dwWidth) == 28 && offsetof(VYRPIXCOLORORGRAY, dwYResolution) == 40 &&
              offsetof(VYRPIXCOLORORGRAY, dwThresholdKind) == 44 && offsetof(VYRPIXCOLORORGRAY, byThreshold) == 60 &&
              offsetof(VYRPIXCOLORORGRAY, dwSensitivity) == 320 && offsetof(VYRPIXCOLORORGRAY, dwIntensity) == 324 &&
              offsetof(VYRPIXCOLORORGRAY, dwStarted) == 328 && offsetof(VYRPIXCOLORORGRAY, dwReserved340) == 340 &&
              offsetof(VYRPIXCOLORORGRAY, byLibrary344) == 344);

// ---------------------------------------------------------------- DetectResolution

// The resolution that suits a page's text: the least of 150, 200, 300, 400
// and 600 dpi at which the median glyph height reaches 20 pixels, never
// above the page's own resolution.
constexpr uint32_t kVyrPixResolutionDetect = 4;

struct VYRPIXRESOLUTION {
  uint32_t cbSize = sizeof(VYRPIXRESOLUTION);
  uint32_t dwMode = 0;  // kVyrPixResolutionDetect
  uint8_t byReserved8[12] = {};
  uint32_t dwWidth = 0;
  uint32_t dwHeight = 0;
  uint32_t dwXResolution = 0;
  uint32_t dwYResolution = 0;
  int32_t lReserved36 = -1;  // the three are carried, not read
  int32_t lReserved40 = -1;
  int32_t lReserved44 = -1;
  uint32_t dwResult = 0;  // out: dots per inch
  uint32_t dwMain = 0;    // out: median glyph height, pixels
  uint32_t dwSub = 0;     // out: median stroke width, pixels
  uint32_t dwLeft = 0;    // insets in pixels
  uint32_t dwRight = 0;
  uint32_t dwTop = 0;
  uint32_t dwBottom = 0;
  uint32_t dwReserved76 = 0;
};
static_assert(sizeof(VYRPIXRESOLUTION) == 80 && std::is_standard_layout_v<VYRPIXRESOLUTION>);
static_assert(offsetof(VYRPIXRESOLUTION, dwMode) == 4 && offsetof(VYRPIXRESOLUTION, dwWidth) == 20 &&
              offsetof(VYRPIXRESOLUTION, dwYResolution) == 32 && offsetof(VYRPIXRESOLUTION, lReserved36) == 36 &&
              offsetof(VYRPIXRESOLUTION, dwResult) == 48 && offsetof(VYRPIXRESOLUTION, dwMain) == 52 &&
              offsetof(VYRPIXRESOLUTION, dwSub) == 56 && offsetof(VYRPIXRESOLUTION, dwLeft) == 60 &&
              offsetof(VYRPIXRESOLUTION, dwRight) == 64 && offsetof(VYRPIXRESOLUTION, dwTop) == 68 &&
              offsetof(VYRPIXRESOLUTION, dwBottom) == 72);

// ---------------------------------------------------------------- EraseBackPage

// Show-through of the other side: near-neutral pixels (max - min <= 24)
// lighter than white - 16 x level become white, white being the brightest
// peak of the band's histogram.
struct VYRPIXERASEBACKPAGE {
  uint32_t cbSize = sizeof(VYRPIXERASEBACKPAGE);
  uint32_t dwLevel = 4;       // 0 to 15
  uint32_t dwReserved8 = 30;  // carried, not read
  uint32_t dwReserved12[8] = {};
};
static_assert(sizeof(VYRPIXERASEBACKPAGE) == 44 && std::is_standard_layout_v<VYRPIXERASEBACKPAGE>);
static_assert(offsetof(VYRPIXERASEBACKPAGE, dwLevel) == 4 && offsetof(VYRPIXERASEBACKPAGE, dwReserved8) == 8);

// ---------------------------------------------------------------- RemoveShadow

// The shadow below (or, against the feed, above) the sheet: from the start
// line on, in the direction given, a line darker than the mean of the 8
// lines before it by more than the threshold takes their mean.
constexpr uint32_t kVyrPixShadowDefaultThreshold = 24;
constexpr uint32_t kVyrPixShadowLinesBefore = 8;

struct VYRPIXREMOVESHADOW {
  uint32_t cbSize = sizeof(VYRPIXREMOVESHADOW);
  uint32_t dwLowResolution = 0;  // 1 at 150 dpi and below; carried, not read
  uint32_t dwReserved8 = 0;
  uint32_t dwReserved12 = 0;
  uint32_t dwThreshold = 0;  // 0 is kVyrPixShadowDefaultThreshold
  uint32_t dwUpward = 0;     // 0: from the start line downward; 1: upward
  uint32_t dwStartLine = 0;
  uint32_t dwReserved28 = 0;
};
static_assert(sizeof(VYRPIXREMOVESHADOW) == 32 && std::is_standard_layout_v<VYRPIXREMOVESHADOW>);
static_assert(offsetof(VYRPIXREMOVESHADOW, dwThreshold) == 16 && offsetof(VYRPIXREMOVESHADOW, dwUpward) == 20 &&
              offsetof(VYRPIXREMOVESHADOW, dwStartLine) == 24);

// ---------------------------------------------------------------- ColorSaturation

// The colour of the sheet's saturated pixels (HSV saturation of at least
// 64 out of 255) inside the four corners, away from edges steeper than the
// edge threshold: their mean (kind 0), the mean of the fullest 30-degree hue
// bin (kind 1), or the mean of those within 15 degrees of the given colour's
// hue (kind 2). 0 when no pixel qualifies.
constexpr uint32_t kVyrPixSaturationMeasure = 4;
enum : uint32_t {
  kVyrPixSaturationAll = 0,
  kVyrPixSaturationFullestHue = 1,
  kVyrPixSaturationGivenHue = 2,
};

struct VYRPIXCOLORSATURATION {
  uint32_t cbSize = sizeof(VYRPIXCOLORSATURATION);
  uint32_t dwMode = 0;  // kVyrPixSaturationMeasure
  uint32_t dwReserved8 = 0;
  uint32_t dwReserved12 = 0;
  int32_t lReserved16 = -1;
  uint32_t dwEdgeThreshold = 0;  // 0xFFFFFFFF: no pixel is an edge
  int32_t lCorners[8] = {};      // upper left, upper right, lower left, lower right; x then y, pixels
  uint32_t dwKind = 0;
  uint32_t dwLevel = 0;   // kind 2: the colour whose hue is asked
  uint32_t dwResult = 0;  // out: a VyrPixColor
  uint32_t dwReserved68 = 0;
};
static_assert(sizeof(VYRPIXCOLORSATURATION) == 72 && std::is_standard_layout_v<VYRPIXCOLORSATURATION>);
static_assert(offsetof(VYRPIXCOLORSATURATION, lReserved16) == 16 &&
              offsetof(VYRPIXCOLORSATURATION, dwEdgeThreshold) == 20 &&
              offsetof(VYRPIXCOLORSATURATION, lCorners) == 24 && offsetof(VYRPIXCOLORSATURATION, dwKind) == 56 &&
              offsetof(VYRPIXCOLORSATURATION, dwLevel) == 60 && offsetof(VYRPIXCOLORSATURATION, dwResult) == 64);

// ---------------------------------------------------------------- GetGammaData, GammaFuncEx

// A tone table: y = clamp(128 + c (x - 128) + brightness), c = 2^((level - 4) / 2),
// so level 4 (c = 1) with brightness 0 is the identity, level 1 flattens
// (c 0.35) and level 7 steepens (c 2.83). The kinds are those the band
// filters ask for (colour, gray, picture, binary); each gets the same curve.
constexpr uint32_t kVyrPixGammaLength = 256;
enum : uint32_t {
  kVyrPixGammaKindColor = 24,
  kVyrPixGammaKindGray = 8,
  kVyrPixGammaKindPicture = 129,
  kVyrPixGammaKindBinary = 1,
};
constexpr int32_t kVyrPixGammaLevelLeast = 1;
constexpr int32_t kVyrPixGammaLevelIdentity = 4;
constexpr int32_t kVyrPixGammaLevelMost = 7;

// The tables GammaFuncEx maps an image through: table 0 alone for 8-bit
// gray; tables 0, 1 and 2 on red, green and blue. A null table leaves its
// channel as it is.
struct VYRPIXGAMMATABLE {
  uint32_t cbSize = sizeof(VYRPIXGAMMATABLE);
  uint32_t dwReserved4 = 0;
  uint8_t* lpTable[3] = {};
};
static_assert(sizeof(VYRPIXGAMMATABLE) == 32 && std::is_standard_layout_v<VYRPIXGAMMATABLE>);
static_assert(offsetof(VYRPIXGAMMATABLE, lpTable) == 8);

// ---------------------------------------------------------------- ReduceMoire

// Resolution conversion that keeps a halftone screen from beating with the
// new pixel grid. Method: a separable binomial low-pass of 2r - 1 taps for
// a reduction by about r (the nearest whole ratio, r of at most 12; none
// when enlarging or for r = 1) takes out what the target grid cannot hold,
// then area averaging (each destination pixel the coverage-weighted mean of
// the source pixels under it, weights in 1/256) resamples. Across the line
// the ratio is the widths', down the page the heights'.
//
// Modes: init builds the four states the record then holds (both images
// null); first, middle and last band feed a page band by band (the last
// band's source ends with dwSavedLine2 lines of room that carry no data);
// page converts a whole image, height x dwDstHeight / dwSrcHeight lines;
// release frees the states. Each call writes the lines it produced into the
// destination copy's height; a band holds back what the vertical filter
// still needs and says how many lines in dwSavedLine2.
enum : uint32_t {
  kVyrPixMoireInit = 0,
  kVyrPixMoireFirstBand = 1,
  kVyrPixMoireMiddleBand = 2,
  kVyrPixMoireLastBand = 3,
  kVyrPixMoireRelease = 4,
  kVyrPixMoirePage = 5,
};

struct VYRPIXREDUCEMOIRE {
  uint32_t cbSize = sizeof(VYRPIXREDUCEMOIRE);
  uint32_t dwMode = 0;
  uint8_t byReserved8[24] = {};
  uint32_t dwDstXResolution = 0;
  uint32_t dwDstYResolution = 0;
  uint32_t dwDstWidth = 0;
  uint32_t dwDstHeight = 0;
  uint32_t dwSrcXResolution = 0;
  uint32_t dwSrcYResolution = 0;
  uint32_t dwSrcWidth = 0;
  uint32_t dwSrcHeight = 0;
  // The library's states, from init to release.
  uint64_t ullMaskFilterV = 0;
  uint64_t ullResolutionConvertV = 0;
  uint64_t ullMaskFilterH = 0;
  uint64_t ullResolutionConvertH = 0;
  uint32_t dwSavedLine2 = 0;  // out: source lines held back between bands
  uint32_t dwReserved100 = 0;
};
static_assert(sizeof(VYRPIXREDUCEMOIRE) == 104 && std::is_standard_layout_v<VYRPIXREDUCEMOIRE>);
static_assert(offsetof(VYRPIXREDUCEMOIRE, dwMode) == 4 && offsetof(VYRPIXREDUCEMOIRE, dwDstXResolution) == 32 &&
              offsetof(VYRPIXREDUCEMOIRE, dwDstYResolution) == 36 && offsetof(VYRPIXREDUCEMOIRE, dwDstWidth) == 40 &&
              offsetof(VYRPIXREDUCEMOIRE, dwDstHeight) == 44 && offsetof(VYRPIXREDUCEMOIRE, dwSrcXResolution) == 48 &&
              offsetof(VYRPIXREDUCEMOIRE, dwSrcYResolution) == 52 && offsetof(VYRPIXREDUCEMOIRE, dwSrcWidth) == 56 &&
              offsetof(VYRPIXREDUCEMOIRE, dwSrcHeight) == 60 && offsetof(VYRPIXREDUCEMOIRE, ullMaskFilterV) == 64 &&
              offsetof(VYRPIXREDUCEMOIRE, ullResolutionConvertV) == 72 &&
              offsetof(VYRPIXREDUCEMOIRE, ullMaskFilterH) == 80 &&
              offsetof(VYRPIXREDUCEMOIRE, ullResolutionConvertH) == 88 &&
              offsetof(VYRPIXREDUCEMOIRE, dwSavedLine2) == 96);

// ---------------------------------------------------------------- BinalizeRectEx

// 8-bit gray or 24-bit colour (pixel order; taken to gray by the weights
// 307 : 604 : 113 out of 1024) into 1 bit per pixel, a set bit black (pixel
// flavour 0 of the system's records), the
// first pixel of a line in the top bit of its first byte. Methods:
//   0, 4  black where gray < dwThreshold1;
//   1     Floyd-Steinberg error diffusion at dwThreshold1; the error that
//         the last line passes on is kept in the record's handle, so the
//         bands of a page join as one image until ReleaseBinalizeHandle;
//   8     Sauvola: T = m (1 + k (s / 128 - 1)), k = 0.1 + dwThreshold2 / 512,
//         m and s the mean and standard deviation of a square window of
//         resolution / 12 pixels (odd) about the pixel, clipped to the image;
//   9     the window's mean - 8 - dwThreshold2 / 8;
//         for 8 and 9, T is then moved by (dwThreshold1 - 127) / 2, so a
//         lower first threshold (a brighter setting) still lightens;
//   13    bilinear enlargement to twice the width and height, then 0;
//   11, 12  each pixel repeated 2 x 2, then 1 or 0.
// The destination has the source's size (twice it for 11 to 13), 1 bit.
enum : uint32_t {
  kVyrPixBinalizeThreshold = 0,
  kVyrPixBinalizeDiffusion = 1,
  kVyrPixBinalizeColorThreshold = 4,
  kVyrPixBinalizeLocalContrast = 8,
  kVyrPixBinalizeLocalMean = 9,
  kVyrPixBinalizeDoubledDiffusion = 11,
  kVyrPixBinalizeDoubledThreshold = 12,
  kVyrPixBinalizeSmoothDoubled = 13,
};

struct VYRPIXBINALIZE {
  uint32_t cbSize = sizeof(VYRPIXBINALIZE);
  uint32_t dwMethod = 0;
  uint32_t dwThreshold1 = 0;
  uint32_t dwThreshold2 = 0;
  uint32_t dwReserved16 = 0;
  uint32_t dwReserved20 = 0;
  uint64_t ullHandle = 0;  // the library's: the diffusion's error line
};
static_assert(sizeof(VYRPIXBINALIZE) == 32 && std::is_standard_layout_v<VYRPIXBINALIZE>);
static_assert(offsetof(VYRPIXBINALIZE, dwMethod) == 4 && offsetof(VYRPIXBINALIZE, dwThreshold1) == 8 &&
              offsetof(VYRPIXBINALIZE, dwThreshold2) == 12 && offsetof(VYRPIXBINALIZE, dwReserved16) == 16 &&
              offsetof(VYRPIXBINALIZE, ullHandle) == 24);

// ---------------------------------------------------------------- EdgeFunc

// Edge emphasis by unsharp masking: p + (level / 2) (p - blur), clamped,
// the blur a 3 x 3 box for levels 1 and 2 and a 5 x 5 binomial for 3 to 5,
// each channel of colour on its own (kVyrPixEdgeColor added to the level).
// Bands: the start pass holds back the 1 or 2 lines the blur still needs
// from below and writes the lines it gave into the destination's height;
// the continue pass gives as many lines as it gets; the finish pass gives
// the held lines and the band (the page's last line repeated below it).
// The held lines live behind the record's handle, made by
// CreateEdgeFuncHandle or by the first start pass and freed only by
// ReleaseEdgeFuncHandle; CreateEdgeFuncHandle makes a new one whatever the
// record holds, so a handle already there is the caller's to release first.
constexpr uint32_t kVyrPixEdgeLevelLeast = 1;
constexpr uint32_t kVyrPixEdgeLevelMost = 5;
constexpr uint32_t kVyrPixEdgeColor = 512;
constexpr uint64_t kVyrPixEdgeColorMode = 5;

struct VYRPIXEDGE {
  uint32_t cbSize = sizeof(VYRPIXEDGE);
  uint32_t dwLevel = 0;    // 1 to 5, plus kVyrPixEdgeColor for colour
  uint32_t dwStarted = 0;  // set by a start pass; the caller clears it for a page
  uint32_t dwReserved12 = 0;
  uint64_t ullColorMode = 0;  // kVyrPixEdgeColorMode once a colour page came
  uint64_t ullHandle = 0;     // the library's
  uint8_t byReserved32[24] = {};
};
static_assert(sizeof(VYRPIXEDGE) == 56 && std::is_standard_layout_v<VYRPIXEDGE>);
static_assert(offsetof(VYRPIXEDGE, dwLevel) == 4 && offsetof(VYRPIXEDGE, dwStarted) == 8 &&
              offsetof(VYRPIXEDGE, ullColorMode) == 16 && offsetof(VYRPIXEDGE, ullHandle) == 24);

// ---------------------------------------------------------------- BinFilter

// Noise and notch cleaning of 1-bit images, in bit values (what a bit
// means is the caller's): each rule reads the source's 3 x 3 neighbourhood.
//   0x0001 / 0x0002  a value-1 / value-0 pixel with 3 of its 4 neighbours of
//                    value 0 / 1 takes their value (a notch in a stroke of
//                    value 0 / 1 is filled);
//   0x0004 / 0x0008  a single pixel of value 0 / 1 whose 8 neighbours are
//                    all of the other value is removed;
//   0x0100 / 0x0200  a one-pixel gap in a stroke of value 0 / 1 (the pixel
//                    between two opposite neighbours of that value) is
//                    bridged;
//   0x1000           majority smoothing instead: a pixel flips when at
//                    least 8 - level of its 8 neighbours differ from it,
//                    level (1 to 3) in the low four bits; 0x2000 is carried.
// The dot erasers' bits of the caller's setting word, 0x0010 and 0x0020,
// may come along and are carried too.
// Bands hold back one line (start gives one line fewer, finish one more).
constexpr uint32_t kVyrPixBinNotch0 = 0x0001;
constexpr uint32_t kVyrPixBinNotch1 = 0x0002;
constexpr uint32_t kVyrPixBinDot0 = 0x0004;
constexpr uint32_t kVyrPixBinDot1 = 0x0008;
constexpr uint32_t kVyrPixBinBridge0 = 0x0100;
constexpr uint32_t kVyrPixBinBridge1 = 0x0200;
constexpr uint32_t kVyrPixBinMajority = 0x1000;
constexpr uint32_t kVyrPixBinMajorityLevelMask = 0x000F;
constexpr uint32_t kVyrPixBinCarried = 0x0030;

struct VYRPIXBINFILTER {
  uint32_t cbSize = sizeof(VYRPIXBINFILTER);
  uint32_t dwFlags = 0;
  uint64_t ullHandle = 0;  // the library's: the held line
  uint8_t byReserved16[16] = {};
};
static_assert(sizeof(VYRPIXBINFILTER) == 32 && std::is_standard_layout_v<VYRPIXBINFILTER>);
static_assert(offsetof(VYRPIXBINFILTER, dwFlags) == 4 && offsetof(VYRPIXBINFILTER, ullHandle) == 8);

// ---------------------------------------------------------------- EraseDot

// Isolated dots of one colour in a 1-bit image: 8-connected groups of that
// colour that fit in a square of max(1, resolution / 75) pixels (4 at 300
// dpi) and that the other colour surrounds (a group touching the image's
// left or right edge, its top or its bottom is kept) take the other colour.
// The colour is bIsWhite read against the source's pixel flavour: on
// flavour 0 (a set bit black) value 1 - bIsWhite, on flavour 1 (a set bit
// white) value bIsWhite. Bands hold back dot size + 1 lines. Every
// entry answers in *lines the lines it writes (it may be null for
// EraseDot); with a null destination a call only answers that and keeps
// its state, so the caller can size the destination first.
struct VYRPIXERASEDOT {
  uint32_t cbSize = sizeof(VYRPIXERASEDOT);
  uint32_t bIsWhite = 0;
  uint64_t ullHandle = 0;  // the library's: the held lines
};
static_assert(sizeof(VYRPIXERASEDOT) == 16 && std::is_standard_layout_v<VYRPIXERASEDOT>);
static_assert(offsetof(VYRPIXERASEDOT, bIsWhite) == 4 && offsetof(VYRPIXERASEDOT, ullHandle) == 8);
// ---------------------------------------------------------------- CountEdge

// A rectangle in pixels, right and bottom exclusive.
struct VYRPIXRECT {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};
static_assert(sizeof(VYRPIXRECT) == 16);

// Binarisation method of CountEdge: black below the slice (gray, or the
// brightness of colour); a 1-bit page as it is.
constexpr uint32_t kVyrPixCountEdgeSliceMethod = 10;

// Change points of a page: neighbours of opposite colour inside the
// rectangle (clipped to the page; an empty one counts nothing), counted
// between horizontal neighbours (dwEdgeX) and vertical ones (dwEdgeY). Which
// colour a 1-bit page's set bit is does not change the counts.
struct COUNT_EDGE_INFO {
  uint32_t dwSize = sizeof(COUNT_EDGE_INFO);
  uint32_t dwBinarizeMethod = kVyrPixCountEdgeSliceMethod;
  uint32_t dwBinarizeBrightness_Slice = 128;    // 0 to 255
  uint32_t dwBinarizeContrast_NextSlice = 128;  // kept for the caller; the slice method reads one slice
  VYRPIXRECT rEct;
  uint32_t dwEdgeX = 0;  // out
  uint32_t dwEdgeY = 0;  // out
};
static_assert(sizeof(COUNT_EDGE_INFO) == 40 && std::is_standard_layout_v<COUNT_EDGE_INFO>);
static_assert(offsetof(COUNT_EDGE_INFO, dwBinarizeMethod) == 4 &&
              offsetof(COUNT_EDGE_INFO, dwBinarizeBrightness_Slice) == 8 &&
              offsetof(COUNT_EDGE_INFO, dwBinarizeContrast_NextSlice) == 12 && offsetof(COUNT_EDGE_INFO, rEct) == 16 &&
              offsetof(COUNT_EDGE_INFO, dwEdgeX) == 32 && offsetof(COUNT_EDGE_INFO, dwEdgeY) == 36);

// ---------------------------------------------------------------- IsBlankPageEx2

// The black pixels of a whole page and its change points (as CountEdge
// counts them over the whole page). Gray and colour are black below the
// slice; a 1-bit page's set bit is black unless dwSetBitWhite is 1. The
// share fields are the caller's: the library reads none of them.
struct VYRPIXBLANKPAGE {
  uint32_t cbSize = sizeof(VYRPIXBLANKPAGE);
  uint32_t dwBlackPixels = 0;  // out
  uint32_t dwReserved8 = 0;
  uint32_t dwSlice = 128;  // 0 to 255
  uint32_t dwPercent = 0;  // the caller's share, wNumerator x 100 / wDenominator
  uint16_t wNumerator = 0;
  uint16_t wDenominator = 0;
  uint32_t dwSetBitWhite = 0;  // 0 or 1
  uint8_t byReserved28[32] = {};
  uint32_t dwOption = 0;  // the caller's
  uint32_t dwEdgeX = 0;   // out
  uint32_t dwEdgeY = 0;   // out
  uint8_t byReserved72[12] = {};
};
static_assert(sizeof(VYRPIXBLANKPAGE) == 84 && std::is_standard_layout_v<VYRPIXBLANKPAGE>);
static_assert(offsetof(VYRPIXBLANKPAGE, dwBlackPixels) == 4 && offsetof(VYRPIXBLANKPAGE, dwSlice) == 12 &&
              offsetof(VYRPIXBLANKPAGE, dwPercent) == 16 && offsetof(VYRPIXBLANKPAGE, wNumerator) == 20 &&
              offsetof(VYRPIXBLANKPAGE, wDenominator) == 22 && offsetof(VYRPIXBLANKPAGE, dwSetBitWhite) == 24 &&
              offsetof(VYRPIXBLANKPAGE, dwOption) == 60 && offsetof(VYRPIXBLANKPAGE, dwEdgeX) == 64 &&
              offsetof(VYRPIXBLANKPAGE, dwEdgeY) == 68);

// ---------------------------------------------------------------- DetectPatchCode

// Patch codes: four bars, each narrow (0.08 inch) or wide (0.20 inch),
// read in the order of dwKind, first bar first:
//   1 W W N N   2 W N N W   3 W N W N   4 N W W N   5 N W N W   6 N N W W
// A bar counts when its width lies within 35% of its kind's; the bars
// stand apart by 0.03 to 0.5 inch, with 0.1 inch of paper (or the area's
// edge) before the first and after the last, and the same code reads on
// lines across the bars over 2 inches of their length.
enum : uint32_t {
  kVyrPixPatchDown = 0,   // bars lying across the sheet, read down the columns, the first nearest the top
  kVyrPixPatchRight = 1,  // bars upright, read along the rows, the first nearest the left
  kVyrPixPatchUp = 2,     // as 0 from the bottom
  kVyrPixPatchLeft = 3,   // as 1 from the right
};
constexpr uint32_t kVyrPixPatchTypes = 0x3F;       // bit k - 1 asks for patch k; none of them asks for all
constexpr double kVyrPixPatchSearchInches = 3.75;  // GetPatchSearchArea: the leading part of the page

// Gray and colour are black below dwSlice; a 1-bit page's set bit is black
// in pixel flavour 0 (the system's own), white in flavour 1.
struct VYRPIXPATCHCODE {
  uint32_t cbSize = sizeof(VYRPIXPATCHCODE);
  uint32_t dwSlice = 128;  // 0 to 255
  VYRPIXRECT rArea;        // clipped to the page; an empty area finds nothing
  uint32_t dwKind = kVyrPixPatchDown;
  uint32_t dwTypes = 0;
  uint32_t dwResult = 0;  // out: 1 to 6, 0 for none
};
static_assert(sizeof(VYRPIXPATCHCODE) == 36 && std::is_standard_layout_v<VYRPIXPATCHCODE>);
static_assert(offsetof(VYRPIXPATCHCODE, dwSlice) == 4 && offsetof(VYRPIXPATCHCODE, rArea) == 8 &&
              offsetof(VYRPIXPATCHCODE, dwKind) == 24 && offsetof(VYRPIXPATCHCODE, dwTypes) == 28 &&
              offsetof(VYRPIXPATCHCODE, dwResult) == 32);

// ---------------------------------------------------------------- DetectOutline, ImageMask

// The outline of a sheet on a darker backing. DetectOutline looks at the
// first and the last line with paper and every eighth line between them
// (8, 16, ...): a line's first and last paper pixel (gray or colour
// brighter than dwLevel + 32; on a 1-bit page the white pixels, the set
// bits in flavour 1 and the clear bits in flavour 0) become a point of the
// left edge (lpFirst) and of the right edge (lpSecond); lines without
// paper give no point. The arrays are the library's until ReleaseOutline
// (dwHeld nonzero while it holds them); a record that already holds some
// has them freed first. ImageMask whitens everything outside an outline,
// the library's or a caller's copy: between two points of an edge the
// edge runs straight, past the last point it stays for the eight lines
// up to the next sampled one, and lines beyond any point are whitened
// whole. The points go in line order, one per line at most.
struct VYRPIXPOINT {
  int32_t x = 0;
  int32_t y = 0;
};
static_assert(sizeof(VYRPIXPOINT) == 8);

constexpr uint32_t kVyrPixOutlineStep = 8;     // lines between sampled lines
constexpr uint32_t kVyrPixOutlineMargin = 32;  // paper lies this far above the level
struct VYRPIXOUTLINE {
  uint32_t cbSize = sizeof(VYRPIXOUTLINE);
  uint32_t dwCount4 = 0;  // the caller's
  uint32_t dwCount8 = 0;  // the caller's
  uint32_t dwHeld = 0;    // nonzero while the library holds the arrays
  VYRPIXPOINT* lpFirst = nullptr;
  uint32_t dwFirstCount = 0;
  uint32_t dwReserved28 = 0;
  VYRPIXPOINT* lpSecond = nullptr;
  uint32_t dwSecondCount = 0;
  uint32_t dwLevel = 0;    // 0 to 255: the backing's level
  uint32_t dwOption = 0;   // the caller's
  uint32_t dwRotated = 0;  // the caller's
  uint8_t byReserved56[8] = {};
};
static_assert(sizeof(VYRPIXOUTLINE) == 64 && std::is_standard_layout_v<VYRPIXOUTLINE>);
static_assert(offsetof(VYRPIXOUTLINE, dwCount4) == 4 && offsetof(VYRPIXOUTLINE, dwCount8) == 8 &&
              offsetof(VYRPIXOUTLINE, dwHeld) == 12 && offsetof(VYRPIXOUTLINE, lpFirst) == 16 &&
              offsetof(VYRPIXOUTLINE, dwFirstCount) == 24 && offsetof(VYRPIXOUTLINE, lpSecond) == 32 &&
              offsetof(VYRPIXOUTLINE, dwSecondCount) == 40 && offsetof(VYRPIXOUTLINE, dwLevel) == 44 &&
              offsetof(VYRPIXOUTLINE, dwOption) == 48 && offsetof(VYRPIXOUTLINE, dwRotated) == 52);

// ---------------------------------------------------------------- ABCFilter

// Background flattening: each sample is divided by the largest sample of
// its channel within a square of lLine x lBlock pixels around it (the
// paper's own level there) and scaled to 255, so shaded or tinted paper
// turns white while ink keeps its contrast to it. The square's side is at
// least 1 and at most kVyrPixAbcLargestSide. The other fields are the
// caller's settings, kept as they are.
constexpr int32_t kVyrPixAbcLargestSide = 4096;
struct VYRPIXABCFILTER {
  uint64_t cbSize = sizeof(VYRPIXABCFILTER);
  uint64_t ullReserved8 = 0;
  uint32_t dwMode = 0;
  int32_t lLine = 1;
  int32_t lSettings24[9] = {};  // offsets 24 to 59
  int32_t lBlock = 16;          // offset 60
  int32_t lSettings64[6] = {};  // offsets 64 to 87
};
static_assert(sizeof(VYRPIXABCFILTER) == 88 && std::is_standard_layout_v<VYRPIXABCFILTER>);
static_assert(offsetof(VYRPIXABCFILTER, dwMode) == 16 && offsetof(VYRPIXABCFILTER, lLine) == 20 &&
              offsetof(VYRPIXABCFILTER, lSettings24) == 24 && offsetof(VYRPIXABCFILTER, lBlock) == 60 &&
              offsetof(VYRPIXABCFILTER, lSettings64) == 64);

// ---------------------------------------------------------------- entry points

#ifdef VYR_PIX_IMPLEMENTATION
#define VYR_PIX_API VYR_RUNTIME_EXPORT
#else
#define VYR_PIX_API extern "C"
#endif

VYR_PIX_API uint32_t IpGetLastError();
// Nonzero on success.
VYR_PIX_API uint32_t DetectWidth(const VYRPIXIMAGEINFO* image, VYRPIXDETECTWIDTH* record);
VYR_PIX_API uint32_t DetectColorMode(const VYRPIXIMAGEINFO* image, VYRPIXCOLORMODE* record);
// `image` is null for init and release.
VYR_PIX_API uint32_t IsColorImage(const VYRPIXIMAGEINFO* image, VYRPIXCOLORORGRAY* record);
VYR_PIX_API uint32_t DetectResolution(const VYRPIXIMAGEINFO* image, VYRPIXRESOLUTION* record);
// Nonzero on success. `destination` and `source` may be the same image.
VYR_PIX_API uint32_t EraseBackPage(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                   VYRPIXERASEBACKPAGE* record);
// Works in place.
VYR_PIX_API uint32_t RemoveShadow(VYRPIXIMAGEINFO* image, VYRPIXREMOVESHADOW* record);
VYR_PIX_API uint32_t ColorSaturation(const VYRPIXIMAGEINFO* image, VYRPIXCOLORSATURATION* record);
// Fills `table` (length kVyrPixGammaLength) for `bpp` 8 or 24; a refused
// call leaves it as it was.
VYR_PIX_API uint32_t GetGammaData(uint8_t* table, uint32_t length, uint32_t bpp, uint32_t kind, int32_t brightness,
                                  int32_t level);
// Maps `source` through the tables into `destination` (the same image may
// be both): width x samples bytes of every line, the padding untouched.
// Gray, or colour in pixel or line order.
VYR_PIX_API uint32_t GammaFuncEx(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                 const VYRPIXGAMMATABLE* record);
VYR_PIX_API uint32_t ReduceMoire(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                 VYRPIXREDUCEMOIRE* record);
// Release entries, each of one state of the record (mode release; the
// images are not read): the field is zeroed.
VYR_PIX_API uint32_t MaskFilterH(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                 VYRPIXREDUCEMOIRE* record);
VYR_PIX_API uint32_t MaskFilterV(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                 VYRPIXREDUCEMOIRE* record);
VYR_PIX_API uint32_t ResolutionConvertH(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                        VYRPIXREDUCEMOIRE* record);
VYR_PIX_API uint32_t ResolutionConvertV(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                        VYRPIXREDUCEMOIRE* record);
// Serve 1-bit pages too.
VYR_PIX_API uint32_t CountEdge(const VYRPIXIMAGEINFO* image, COUNT_EDGE_INFO* record);
VYR_PIX_API uint32_t IsBlankPageEx2(const VYRPIXIMAGEINFO* image, VYRPIXBLANKPAGE* record);
// Serve 1-bit pages too. GetPatchSearchArea sets rArea to the leading
// kVyrPixPatchSearchInches of the page in the reading order of dwKind.
VYR_PIX_API uint32_t DetectPatchCode(const VYRPIXIMAGEINFO* image, VYRPIXPATCHCODE* record);
VYR_PIX_API uint32_t GetPatchSearchArea(const VYRPIXIMAGEINFO* image, VYRPIXPATCHCODE* record);
// Serve 1-bit pages too. DetectOutline finding no paper answers
// VYRPIX_E_NOT_FOUND with no arrays held; ImageMask refusing an outline
// writes no pixel; ReleaseOutline refuses arrays the library did not hand
// out (VYRPIX_E_PARAMETER) and leaves them alone.
VYR_PIX_API uint32_t DetectOutline(const VYRPIXIMAGEINFO* image, VYRPIXOUTLINE* outline);
VYR_PIX_API uint32_t ImageMask(VYRPIXIMAGEINFO* image, const VYRPIXOUTLINE* outline);
VYR_PIX_API uint32_t ReleaseOutline(VYRPIXOUTLINE* outline);
// `destination` has the source's geometry; it may be the source itself.
VYR_PIX_API uint32_t ABCFilter(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source, VYRPIXABCFILTER* record);

// Into a 1-bit destination of the method's size.
VYR_PIX_API uint32_t BinalizeRectEx(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                    VYRPIXBINALIZE* record);
VYR_PIX_API uint32_t CreateBinalizeHandle(VYRPIXBINALIZE* record);
VYR_PIX_API uint32_t ReleaseBinalizeHandle(VYRPIXBINALIZE* record);
// `destination` and `source` may be the same image (start and continue).
VYR_PIX_API uint32_t EdgeFuncStartEx(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                     VYRPIXEDGE* record);
VYR_PIX_API uint32_t EdgeFuncContEx(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                    VYRPIXEDGE* record);
VYR_PIX_API uint32_t EdgeFuncFinishEx(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                      VYRPIXEDGE* record);
VYR_PIX_API uint32_t EdgeFuncEx(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source, VYRPIXEDGE* record);
VYR_PIX_API uint32_t CreateEdgeFuncHandle(VYRPIXEDGE* record);
VYR_PIX_API uint32_t ReleaseEdgeFuncHandle(VYRPIXEDGE* record);
VYR_PIX_API uint32_t BinFilterStart(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                    VYRPIXBINFILTER* record);
VYR_PIX_API uint32_t BinFilterCont(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                   VYRPIXBINFILTER* record);
VYR_PIX_API uint32_t BinFilterEnd(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                  VYRPIXBINFILTER* record);
VYR_PIX_API uint32_t BinFilter(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source, VYRPIXBINFILTER* record);
VYR_PIX_API uint32_t ReleaseBinFilterHandle(VYRPIXBINFILTER* record);
// `destination` null: *lines only (see VYRPIXERASEDOT).
VYR_PIX_API uint32_t EraseDotStart(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                   VYRPIXERASEDOT* record, int32_t* lines);
VYR_PIX_API uint32_t EraseDotCont(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                  VYRPIXERASEDOT* record, int32_t* lines);
VYR_PIX_API uint32_t EraseDotEnd(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                 VYRPIXERASEDOT* record, int32_t* lines);
VYR_PIX_API uint32_t EraseDot(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source, VYRPIXERASEDOT* record,
                              int32_t* lines);
VYR_PIX_API uint32_t ReleaseEraseDotHandle(VYRPIXERASEDOT* record);

using PFN_IpGetLastError = uint32_t (*)();
using PFN_DetectWidth = uint32_t (*)(const VYRPIXIMAGEINFO* image, VYRPIXDETECTWIDTH* record);
using PFN_DetectColorMode = uint32_t (*)(const VYRPIXIMAGEINFO* image, VYRPIXCOLORMODE* record);
using PFN_IsColorImage = uint32_t (*)(const VYRPIXIMAGEINFO* image, VYRPIXCOLORORGRAY* record);
using PFN_DetectResolution = uint32_t (*)(const VYRPIXIMAGEINFO* image, VYRPIXRESOLUTION* record);
using PFN_EraseBackPage = uint32_t (*)(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                       VYRPIXERASEBACKPAGE* record);
using PFN_RemoveShadow = uint32_t (*)(VYRPIXIMAGEINFO* image, VYRPIXREMOVESHADOW* record);
using PFN_ColorSaturation = uint32_t (*)(const VYRPIXIMAGEINFO* image, VYRPIXCOLORSATURATION* record);
using PFN_GetGammaData = uint32_t (*)(uint8_t* table, uint32_t length, uint32_t bpp, uint32_t kind,
                                      int32_t brightness, int32_t level);
using PFN_GammaFuncEx = uint32_t (*)(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                     const VYRPIXGAMMATABLE* record);
// ReduceMoire and its four release entries.
using PFN_ReduceMoire = uint32_t (*)(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                     VYRPIXREDUCEMOIRE* record);
using PFN_BinalizeRectEx = uint32_t (*)(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                        VYRPIXBINALIZE* record);
using PFN_BinalizeHandle = uint32_t (*)(VYRPIXBINALIZE* record);
using PFN_EdgeFunc = uint32_t (*)(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source, VYRPIXEDGE* record);
using PFN_EdgeFuncHandle = uint32_t (*)(VYRPIXEDGE* record);
using PFN_BinFilter = uint32_t (*)(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                   VYRPIXBINFILTER* record);
using PFN_BinFilterHandle = uint32_t (*)(VYRPIXBINFILTER* record);
using PFN_EraseDot = uint32_t (*)(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                  VYRPIXERASEDOT* record, int32_t* lines);
using PFN_EraseDotHandle = uint32_t (*)(VYRPIXERASEDOT* record);
using PFN_CountEdge = uint32_t (*)(const VYRPIXIMAGEINFO* image, COUNT_EDGE_INFO* record);
using PFN_IsBlankPageEx2 = uint32_t (*)(const VYRPIXIMAGEINFO* image, VYRPIXBLANKPAGE* record);
using PFN_DetectPatchCode = uint32_t (*)(const VYRPIXIMAGEINFO* image, VYRPIXPATCHCODE* record);
using PFN_GetPatchSearchArea = uint32_t (*)(const VYRPIXIMAGEINFO* image, VYRPIXPATCHCODE* record);
using PFN_DetectOutline = uint32_t (*)(const VYRPIXIMAGEINFO* image, VYRPIXOUTLINE* outline);
using PFN_ImageMask = uint32_t (*)(VYRPIXIMAGEINFO* image, const VYRPIXOUTLINE* outline);
using PFN_ReleaseOutline = uint32_t (*)(VYRPIXOUTLINE* outline);
using PFN_ABCFilter = uint32_t (*)(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                   VYRPIXABCFILTER* record);

// ================================================================ sheet corrections
//
// Colour-gap correction and warp correction. Both keep what a page needs
// between calls behind a handle (a number of the library's own, never an
// address: a handle the library did not give, or one already released, is
// refused).

constexpr uint32_t VYRPIX_E_NO_CONTOUR = 0x0120;  // DetectContour found no paper edge

// ---------------------------------------------------------------- ColorGapCorrect

// The sensor's geometry: values 1 to 3 are where the red, green and blue
// lines lie along the paper path, in 1/64 line; values 4 to 13 are carried
// and not read. Each plane is resampled linearly by (v - v_green) / 64
// lines: corrected line y of a plane is the plane at y + (v - v_green) / 64.
// Offsets beyond kVyrPixColorGapMaxOffset lines are refused.
constexpr uint32_t kVyrPixColorGapMaxOffset = 16;
struct VYRPIXCOLORGAPPARAM {
  uint32_t cbSize = sizeof(VYRPIXCOLORGAPPARAM);
  uint32_t dwRedPosition = 0;
  uint32_t dwGreenPosition = 0;
  uint32_t dwBluePosition = 0;
  uint32_t dwReserved16[10] = {};
};
static_assert(sizeof(VYRPIXCOLORGAPPARAM) == 56 && std::is_standard_layout_v<VYRPIXCOLORGAPPARAM>);
static_assert(offsetof(VYRPIXCOLORGAPPARAM, dwRedPosition) == 4 &&
              offsetof(VYRPIXCOLORGAPPARAM, dwGreenPosition) == 8 &&
              offsetof(VYRPIXCOLORGAPPARAM, dwBluePosition) == 12 && offsetof(VYRPIXCOLORGAPPARAM, dwReserved16) == 16);

// A page is corrected in one call or band by band. The first call of a
// band-by-band page (final flag 0, no handle) makes the handle; every call
// gives back fewer lines than it took, as many as it holds (dwHeldLines:
// the reach of the largest offset, rounded up, plus one); the call with the
// final flag 1 gives back every line still held and releases the handle
// (ullHandle becomes 0). A page in one call (final flag 1, no handle) makes
// no handle. The last call's source may have 0 lines: it then only gives
// back the held lines. The geometry, parameter block, gamma table, matrix
// and direction of the first call hold for the whole page.
//
// The destination receives the corrected lines, its height and data size
// set to them; it may be the source's own memory (the call then works in
// place), and must hold the lines the call gives back. 24-bit colour in
// pixel order only.
//
// Tone: a gamma table (256 entries, the tone curve already applied to the
// image) makes the interpolation run on values mapped back through its
// inverse, and the curve is applied again after it; a matrix (three rows of
// three, 1024 = 1.0, already applied to the image before the curve) is
// undone before the interpolation and applied again after it. A table that
// is not monotonic, or a matrix without an inverse, is refused.
struct VYRPIXCOLORGAP {
  uint32_t cbSize = sizeof(VYRPIXCOLORGAP);
  uint8_t byFinal = 0;  // 1: give back every line
  uint8_t byReserved5[3] = {};
  uint32_t dwHeldLines = 0;  // out: lines taken and not yet given back
  uint32_t dwReserved12 = 0;
  uint64_t ullHandle = 0;
  const VYRPIXCOLORGAPPARAM* pParameter = nullptr;
  uint8_t byReserved32[28] = {};
  uint32_t dwUpsideDown = 0;  // 1: the side is turned by 180 degrees, the offsets are reversed
  const uint8_t* pGamma = nullptr;
  uint32_t dwGammaLength = 0;  // 256, or 0 for none
  int32_t lMatrix[9] = {};
  uint8_t byMatrixOn = 0;
  uint8_t byReserved113[7] = {};
};
static_assert(sizeof(VYRPIXCOLORGAP) == 120 && std::is_standard_layout_v<VYRPIXCOLORGAP>);
static_assert(offsetof(VYRPIXCOLORGAP, byFinal) == 4 && offsetof(VYRPIXCOLORGAP, dwHeldLines) == 8 &&
              offsetof(VYRPIXCOLORGAP, ullHandle) == 16 && offsetof(VYRPIXCOLORGAP, pParameter) == 24 &&
              offsetof(VYRPIXCOLORGAP, dwUpsideDown) == 60 && offsetof(VYRPIXCOLORGAP, pGamma) == 64 &&
              offsetof(VYRPIXCOLORGAP, dwGammaLength) == 72 && offsetof(VYRPIXCOLORGAP, lMatrix) == 76 &&
              offsetof(VYRPIXCOLORGAP, byMatrixOn) == 112);

// ---------------------------------------------------------------- warp correction

// The warp gamma of a side: the level of every column of the side's
// sheet-free reference image (the backing as the sensor sees it), against
// which DetectContour tells paper from backing. Reference columns are
// stretched over an image of another width. The entry points of this group
// answer nonzero (a handle, or 1) for success and 0 for failure;
// IpGetLastError says why.
struct VYRPIXWARPGAMMA {
  uint32_t cbSize = sizeof(VYRPIXWARPGAMMA);
  uint32_t dwStatistic = 0;  // how a column's level is taken: set by InitializeWarpGammaInfo
  uint32_t dwColumns = 0;    // out: the reference's columns
  uint32_t dwMeanLevel = 0;  // out: the mean of the column levels
  uint8_t byReserved16[32] = {};
};
static_assert(sizeof(VYRPIXWARPGAMMA) == 48 && std::is_standard_layout_v<VYRPIXWARPGAMMA>);
static_assert(offsetof(VYRPIXWARPGAMMA, dwStatistic) == 4 && offsetof(VYRPIXWARPGAMMA, dwColumns) == 8 &&
              offsetof(VYRPIXWARPGAMMA, dwMeanLevel) == 12);
enum : uint32_t { kVyrPixWarpLevelMedian = 1, kVyrPixWarpLevelMean = 2 };

// The page contour: per column the paper's top and bottom, where the
// brightness leaves the column's reference level by more than the
// threshold for a run of lines, each smoothed by a running median over
// dwMedianWidth thousandths of an inch of columns; and the first and last
// paper columns (columns where the paper holds over the median's width).
// InitializeWarpContourInfo sets the defaults; the caller sets the gamma.
struct VYRPIXWARPCONTOUR {
  uint32_t cbSize = sizeof(VYRPIXWARPCONTOUR);
  uint32_t dwReserved4 = 0;
  uint64_t ullGamma = 0;        // the side's warp gamma
  uint32_t dwThreshold = 0;     // levels; default 32 (an eighth of the range)
  uint32_t dwMedianWidth = 0;   // 1/1000 inch; default 100
  uint32_t dwRunLines = 0;      // lines the brightness must stay off the backing; default 3
  uint32_t dwReserved28 = 0;
  uint32_t dwFirstColumn = 0;   // out: the first paper column
  uint32_t dwLastColumn = 0;    // out: the last paper column
  uint32_t dwHighestTop = 0;    // out: the least top of the paper columns
  uint32_t dwMedianLength = 0;  // out: the median of their lengths (bottom - top + 1)
  uint8_t byReserved48[144] = {};
};
static_assert(sizeof(VYRPIXWARPCONTOUR) == 192 && std::is_standard_layout_v<VYRPIXWARPCONTOUR>);
static_assert(offsetof(VYRPIXWARPCONTOUR, ullGamma) == 8 && offsetof(VYRPIXWARPCONTOUR, dwThreshold) == 16 &&
              offsetof(VYRPIXWARPCONTOUR, dwMedianWidth) == 20 && offsetof(VYRPIXWARPCONTOUR, dwRunLines) == 24 &&
              offsetof(VYRPIXWARPCONTOUR, dwFirstColumn) == 32 && offsetof(VYRPIXWARPCONTOUR, dwLastColumn) == 36 &&
              offsetof(VYRPIXWARPCONTOUR, dwHighestTop) == 40 && offsetof(VYRPIXWARPCONTOUR, dwMedianLength) == 44);

// Why DetectContour failed: its code and a text of the library's (static,
// never to be freed). Null, or filled only on failure.
struct VYRPIXWARPERROR {
  uint32_t cbSize = sizeof(VYRPIXWARPERROR);
  uint8_t byReserved4[16] = {};
  int32_t lCode = 0;
  const char* lpText = nullptr;
};
static_assert(sizeof(VYRPIXWARPERROR) == 32 && std::is_standard_layout_v<VYRPIXWARPERROR>);
static_assert(offsetof(VYRPIXWARPERROR, lCode) == 20 && offsetof(VYRPIXWARPERROR, lpText) == 24);

// The correction: each paper column is mapped linearly (top to bottom)
// onto the highest top and the median length of the contour; what lies
// outside the paper is the background colour (dwFillOutside 1) or the
// source's own pixels (0). Lines above dwTopFillLines are the caller's and
// are not written. The corrected box (dwReportBox 1) is written in pixels,
// right and bottom exclusive. Gray, and colour in pixel or line order; the
// destination has the source's geometry and is not its memory.
struct VYRPIXWARPCORRECT {
  uint32_t cbSize = sizeof(VYRPIXWARPCORRECT);
  uint32_t dwReserved4 = 0;
  uint64_t ullContour = 0;
  uint8_t byReserved16[8] = {};
  uint32_t dwFillOutside = 1;  // 0 or 1
  uint32_t dwBackground = 0;   // a VyrPixColor; gray images take its red
  uint32_t dwReserved32 = 0;
  uint32_t dwReportBox = 1;  // 0 or 1
  uint32_t dwReserved40 = 0;
  uint32_t dwTopFillLines = 0;
  uint32_t dwLeft = 0;  // out
  uint32_t dwRight = 0;
  uint32_t dwTop = 0;
  uint32_t dwBottom = 0;
};
static_assert(sizeof(VYRPIXWARPCORRECT) == 64 && std::is_standard_layout_v<VYRPIXWARPCORRECT>);
static_assert(offsetof(VYRPIXWARPCORRECT, ullContour) == 8 && offsetof(VYRPIXWARPCORRECT, dwFillOutside) == 24 &&
              offsetof(VYRPIXWARPCORRECT, dwBackground) == 28 && offsetof(VYRPIXWARPCORRECT, dwReportBox) == 36 &&
              offsetof(VYRPIXWARPCORRECT, dwTopFillLines) == 44 && offsetof(VYRPIXWARPCORRECT, dwLeft) == 48 &&
              offsetof(VYRPIXWARPCORRECT, dwRight) == 52 && offsetof(VYRPIXWARPCORRECT, dwTop) == 56 &&
              offsetof(VYRPIXWARPCORRECT, dwBottom) == 60);

// ---------------------------------------------------------------- entry points of the corrections

VYR_PIX_API uint32_t ColorGapCorrect(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                     VYRPIXCOLORGAP* record);
// Releases the record's handle mid-page (held lines are dropped); 0 after.
VYR_PIX_API uint32_t ReleaseColorGapHandle(VYRPIXCOLORGAP* record);
// Nonzero on success.
VYR_PIX_API uint32_t InitializeWarpGammaInfo(VYRPIXWARPGAMMA* record);
// The warp gamma's handle, 0 on failure.
VYR_PIX_API uint64_t CreateGammaForWarpCorrection(const VYRPIXIMAGEINFO* reference, VYRPIXWARPGAMMA* record);
// Nonzero on success.
VYR_PIX_API uint32_t ReleaseGammaForWarpCorrection(uint64_t gamma);
// Nonzero on success.
VYR_PIX_API uint32_t InitializeWarpContourInfo(VYRPIXWARPCONTOUR* record);
// The contour's handle, 0 on failure (the error record, when given, says why).
VYR_PIX_API uint64_t DetectContour(const VYRPIXIMAGEINFO* image, VYRPIXWARPCONTOUR* record, VYRPIXWARPERROR* error);
// Nonzero on success.
VYR_PIX_API uint32_t ReleaseWarpCorrectionHandle(uint64_t contour);
// A code, VYRPIX_OK for success.
VYR_PIX_API uint32_t CorrectWarp(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                 VYRPIXWARPCORRECT* record);

using PFN_ColorGapCorrect = uint32_t (*)(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                         VYRPIXCOLORGAP* record);
using PFN_ReleaseColorGapHandle = uint32_t (*)(VYRPIXCOLORGAP* record);
using PFN_InitializeWarpGammaInfo = uint32_t (*)(VYRPIXWARPGAMMA* record);
using PFN_CreateGammaForWarpCorrection = uint64_t (*)(const VYRPIXIMAGEINFO* reference, VYRPIXWARPGAMMA* record);
using PFN_ReleaseGammaForWarpCorrection = uint32_t (*)(uint64_t gamma);
using PFN_InitializeWarpContourInfo = uint32_t (*)(VYRPIXWARPCONTOUR* record);
using PFN_DetectContour = uint64_t (*)(const VYRPIXIMAGEINFO* image, VYRPIXWARPCONTOUR* record,
                                       VYRPIXWARPERROR* error);
using PFN_ReleaseWarpCorrectionHandle = uint32_t (*)(uint64_t contour);
using PFN_CorrectWarp = uint32_t (*)(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                     VYRPIXWARPCORRECT* record);

// ---------------------------------------------------------------- DetectSlantAndSizeEx

// Where a sheet lies in a scanned image: its four corners, the rectangle
// that holds them and its slant vector (right-top corner less left-top), in
// pixels. One entry point serves two records, told apart by their size and
// kind: the slant-and-size record (kind 13) and the cover-open record
// (kind 12).
//
// Slant and size. Mode 0 makes the handle from the image's description
// (its data is not read); modes 1, 2 and 3 add the first, middle and last
// band; mode 5 takes a whole image (with or without a handle); mode 6 asks
// the results of the bands given so far (the image may be empty); mode 4
// frees the handle (the image may be null). Each band keeps, per line, the
// first and last pixel brighter than the threshold and, per column, the
// first and last such line, in page lines less record A's cut-offset lines.
// Modes 3, 5 and 6 fit a least-squares line to each edge (refitted without
// the points over 3 pixels off it), take the corners where the lines meet
// and write the results. The threshold of a side is the first of its
// background, then edge threshold that is given (record C, -1: not given);
// none given: halfway between the backing level of the outer columns and the
// paper. Revisions move an edge outward by their pixels. With carrier-sheet
// mode (record B) the handle keeps the band's gray levels; the carrier is
// found first, then the document inside it. A page with no paper reports
// the whole image and the slant (width, 0). Upside-down flags leave the
// geometry alone: the page and its results are turned later.
constexpr uint32_t kVyrPixSlantKind = 13;
constexpr uint32_t kVyrPixCoverOpenKind = 12;
constexpr uint32_t kVyrPixSlantOptions = 31;
enum : uint32_t {
  kVyrPixSlantSetImage = 0,
  kVyrPixSlantFirstBand = 1,
  kVyrPixSlantMiddleBand = 2,
  kVyrPixSlantLastBand = 3,
  kVyrPixSlantRelease = 4,
  kVyrPixSlantPage = 5,
  kVyrPixSlantResult = 6,
};
// Carrier-sheet mode's bits of record C's option flags.
constexpr uint32_t kVyrPixCarrierSheetOptionMask = 0x1C;
// The largest paper side the library reports.
constexpr int32_t kVyrPixMaxPaperSide = 65535;

// Four corners in the records' order.
struct VYRPIXFOURPOINTS {
  VYRPIXPOINT leftTop;
  VYRPIXPOINT rightTop;
  VYRPIXPOINT leftBottom;
  VYRPIXPOINT rightBottom;
};
static_assert(sizeof(VYRPIXFOURPOINTS) == 32);

struct VYRPIXSLANTSENSOR {  // record A
  uint32_t cbSize = sizeof(VYRPIXSLANTSENSOR);
  VYRPIXPOINT leftSensor;
  VYRPIXPOINT rightSensor;
  uint32_t dwCutOffsetLines = 0;  // lines the page lost at its top before the first band
  uint8_t bySensorOption = 0;
  uint8_t byReserved25[7] = {};
};
static_assert(sizeof(VYRPIXSLANTSENSOR) == 32 && std::is_standard_layout_v<VYRPIXSLANTSENSOR>);
static_assert(offsetof(VYRPIXSLANTSENSOR, leftSensor) == 4 && offsetof(VYRPIXSLANTSENSOR, rightSensor) == 12 &&
              offsetof(VYRPIXSLANTSENSOR, dwCutOffsetLines) == 20 &&
              offsetof(VYRPIXSLANTSENSOR, bySensorOption) == 24);

struct VYRPIXSLANTPAPER {  // record B: the paper and, in duplex, the back side
  uint32_t cbSize = sizeof(VYRPIXSLANTPAPER);
  uint32_t dwFront = 0;
  uint32_t dwPaperWidth = 0;  // pixels
  uint32_t dwPaperLength = 0;
  uint32_t dwTopMargin = 0;
  uint32_t dwBottomMargin = 0;
  uint32_t dwLeftMargin = 0;
  uint32_t dwRightMargin = 0;
  uint32_t dwDuplex = 0;
  uint32_t dwReserved36 = 0;
  const VYRPIXIMAGEINFO* lpBackImage = nullptr;  // the back's band of a duplex call
  uint8_t byReserved48[24] = {};
  int32_t lBackRect[4] = {};  // left, top, width, height
  VYRPIXFOURPOINTS backCorners;
  VYRPIXPOINT backSlant;
  uint32_t dwCarrierSheet = 0;
  uint32_t dwReserved132 = 0;
};
static_assert(sizeof(VYRPIXSLANTPAPER) == 136 && std::is_standard_layout_v<VYRPIXSLANTPAPER>);
static_assert(offsetof(VYRPIXSLANTPAPER, dwPaperWidth) == 8 && offsetof(VYRPIXSLANTPAPER, dwTopMargin) == 16 &&
              offsetof(VYRPIXSLANTPAPER, dwRightMargin) == 28 && offsetof(VYRPIXSLANTPAPER, dwDuplex) == 32 &&
              offsetof(VYRPIXSLANTPAPER, lpBackImage) == 40 && offsetof(VYRPIXSLANTPAPER, lBackRect) == 72 &&
              offsetof(VYRPIXSLANTPAPER, backCorners) == 88 && offsetof(VYRPIXSLANTPAPER, backSlant) == 120 &&
              offsetof(VYRPIXSLANTPAPER, dwCarrierSheet) == 128);

struct VYRPIXCARRIERSHEET {  // one carrier-sheet size
  uint32_t cbSize = sizeof(VYRPIXCARRIERSHEET);
  uint32_t dwKind = 3;
  uint32_t dwColorA = 0;  // one level in bits 0-7, 8-15 and 16-23
  uint32_t dwColorB = 0;
  uint32_t dwValues[5] = {};
  uint32_t dwExtra[4] = {};
};
static_assert(sizeof(VYRPIXCARRIERSHEET) == 52 && std::is_standard_layout_v<VYRPIXCARRIERSHEET>);
static_assert(offsetof(VYRPIXCARRIERSHEET, dwColorA) == 8 && offsetof(VYRPIXCARRIERSHEET, dwValues) == 16 &&
              offsetof(VYRPIXCARRIERSHEET, dwExtra) == 36);

constexpr int32_t kVyrPixNotGiven = -1;
struct VYRPIXSLANTDETECT {  // record C: thresholds and revisions, -1 until given
  uint32_t cbSize = sizeof(VYRPIXSLANTDETECT);
  uint32_t dwReserved4 = 0;
  int32_t lBackgroundThreshold[2] = {kVyrPixNotGiven, kVyrPixNotGiven};  // front, back
  int32_t lEdgeThreshold[2] = {kVyrPixNotGiven, kVyrPixNotGiven};
  int32_t lShadowThreshold[2] = {kVyrPixNotGiven, kVyrPixNotGiven};
  int32_t lFrontRevise[4] = {kVyrPixNotGiven, kVyrPixNotGiven, kVyrPixNotGiven, kVyrPixNotGiven};  // top, left,
  int32_t lBackRevise[4] = {kVyrPixNotGiven, kVyrPixNotGiven, kVyrPixNotGiven, kVyrPixNotGiven};   // right, bottom
  uint8_t byUpsideDown = 0;
  uint8_t byUpsideDownBack = 0;
  uint8_t byReserved66[2] = {};
  uint32_t dwOptionFlags = 0;
  uint32_t dwWormSize = 0;
  uint8_t byReserved76[12] = {};
  int32_t lCarrierEdgeThreshold[2] = {};
  int32_t lCarrierShadowThreshold[2] = {};
  const VYRPIXCARRIERSHEET* lpCarrierSheets = nullptr;
  uint32_t dwCarrierSheets = 0;
  uint32_t dwReserved116 = 0;
};
static_assert(sizeof(VYRPIXSLANTDETECT) == 120 && std::is_standard_layout_v<VYRPIXSLANTDETECT>);
static_assert(offsetof(VYRPIXSLANTDETECT, lBackgroundThreshold) == 8 &&
              offsetof(VYRPIXSLANTDETECT, lEdgeThreshold) == 16 &&
              offsetof(VYRPIXSLANTDETECT, lShadowThreshold) == 24 && offsetof(VYRPIXSLANTDETECT, lFrontRevise) == 32 &&
              offsetof(VYRPIXSLANTDETECT, lBackRevise) == 48 && offsetof(VYRPIXSLANTDETECT, byUpsideDown) == 64 &&
              offsetof(VYRPIXSLANTDETECT, dwOptionFlags) == 68 && offsetof(VYRPIXSLANTDETECT, dwWormSize) == 72 &&
              offsetof(VYRPIXSLANTDETECT, lCarrierEdgeThreshold) == 88 &&
              offsetof(VYRPIXSLANTDETECT, lCarrierShadowThreshold) == 96 &&
              offsetof(VYRPIXSLANTDETECT, lpCarrierSheets) == 104 &&
              offsetof(VYRPIXSLANTDETECT, dwCarrierSheets) == 112);

struct VYRPIXSLANTSIZE {  // the main record
  uint32_t cbSize = sizeof(VYRPIXSLANTSIZE);
  uint32_t dwKind = kVyrPixSlantKind;
  uint64_t ullHandle = 0;
  uint32_t dwMode = 0;
  uint32_t dwOptions = kVyrPixSlantOptions;
  int32_t lRect[4] = {};  // left, top, width, height
  VYRPIXFOURPOINTS corners;
  VYRPIXPOINT slant;
  VYRPIXSLANTSENSOR* lpSensor = nullptr;
  VYRPIXSLANTPAPER* lpPaper = nullptr;
  VYRPIXSLANTDETECT* lpDetect = nullptr;  // may be null: nothing given
};
static_assert(sizeof(VYRPIXSLANTSIZE) == 104 && std::is_standard_layout_v<VYRPIXSLANTSIZE>);
static_assert(offsetof(VYRPIXSLANTSIZE, ullHandle) == 8 && offsetof(VYRPIXSLANTSIZE, dwMode) == 16 &&
              offsetof(VYRPIXSLANTSIZE, dwOptions) == 20 && offsetof(VYRPIXSLANTSIZE, lRect) == 24 &&
              offsetof(VYRPIXSLANTSIZE, corners) == 40 && offsetof(VYRPIXSLANTSIZE, slant) == 72 &&
              offsetof(VYRPIXSLANTSIZE, lpSensor) == 80 && offsetof(VYRPIXSLANTSIZE, lpPaper) == 88 &&
              offsetof(VYRPIXSLANTSIZE, lpDetect) == 96);

// Cover open: mode 5 takes the lamp-off image (scaled bilinearly to the
// image) from every sample, clamped at 0, in place; mode 4 frees the
// handle (none is made: it only clears the field).
struct VYRPIXCOVEROPEN {
  uint32_t cbSize = sizeof(VYRPIXCOVEROPEN);
  uint32_t dwKind = kVyrPixCoverOpenKind;
  uint64_t ullHandle = 0;
  uint32_t dwMode = kVyrPixSlantPage;
  uint8_t byReserved20[60] = {};
  int32_t lReserved80[2] = {-1, -1};
  uint32_t dwLampOffWidth = 0;
  uint32_t dwLampOffHeight = 0;
  uint32_t dwLampOffXResolution = 0;
  uint32_t dwReserved100 = 0;
  const VYRPIXIMAGEINFO* lpLampOff = nullptr;
};
static_assert(sizeof(VYRPIXCOVEROPEN) == 112 && std::is_standard_layout_v<VYRPIXCOVEROPEN>);
static_assert(offsetof(VYRPIXCOVEROPEN, dwMode) == 16 && offsetof(VYRPIXCOVEROPEN, lReserved80) == 80 &&
              offsetof(VYRPIXCOVEROPEN, dwLampOffWidth) == 88 && offsetof(VYRPIXCOVEROPEN, dwLampOffXResolution) == 96 &&
              offsetof(VYRPIXCOVEROPEN, lpLampOff) == 104);

// ---------------------------------------------------------------- RotateImage, GetRotateImagePaperSize

// The page turned upright by the angle of its top edge (left-top to
// right-top corner): each destination pixel is mapped back into the source
// about the base corner (left-top at the destination's left-top, or
// right-top at its right-top) and sampled bilinearly in 16.16 fixed point
// (byPrecise 1) or at the nearest pixel; what falls outside the source is
// the fill colour. The corners and slant after the turn are written. In
// extended mode (flag bits 0 and 2 and the extended record) the angle in
// radians is written too; the destination keeps the page's depth.
// GetRotateImagePaperSize: the mean lengths of opposite edges.
constexpr uint32_t kVyrPixRotateExtendedFlags = 0x5;
struct VYRPIXROTATEEXTENDED {
  uint32_t cbSize = sizeof(VYRPIXROTATEEXTENDED);
  uint32_t dwReserved4 = 0;
  const void* lpBinarize = nullptr;
  uint32_t dwValue16 = 150;
  uint32_t dwValue20 = 0;
  double dRadian = 0;  // out
};
static_assert(sizeof(VYRPIXROTATEEXTENDED) == 32 && std::is_standard_layout_v<VYRPIXROTATEEXTENDED>);
static_assert(offsetof(VYRPIXROTATEEXTENDED, lpBinarize) == 8 && offsetof(VYRPIXROTATEEXTENDED, dRadian) == 24);

struct VYRPIXBINARIZESLICE {
  uint32_t cbSize = sizeof(VYRPIXBINARIZESLICE);
  uint32_t dwReserved4 = 0;
  uint32_t dwSlice = 0;
  uint32_t dwSlice2 = 0;
  uint8_t byReserved16[16] = {};
};
static_assert(sizeof(VYRPIXBINARIZESLICE) == 32 && offsetof(VYRPIXBINARIZESLICE, dwSlice) == 8);

enum : uint8_t { kVyrPixBaseLeftTop = 0, kVyrPixBaseRightTop = 1 };
struct ROTATEIMAGEINFO {
  uint64_t cbSize = sizeof(ROTATEIMAGEINFO);
  VYRPIXPOINT leftTop;  // in
  VYRPIXPOINT leftBottom;
  VYRPIXPOINT rightTop;
  VYRPIXPOINT rightBottom;
  VYRPIXPOINT slant;
  uint32_t dwBitsPerPixel = 0;  // of the source
  uint32_t dwWidth = 0;         // of the source
  uint32_t dwPaperWidth = 0;    // out of GetRotateImagePaperSize; the destination's width for RotateImage
  uint32_t dwPaperHeight = 0;
  uint8_t byBase = kVyrPixBaseLeftTop;
  uint8_t byPrecise = 0;
  uint8_t byReserved66[22] = {};
  uint8_t byValue88 = 0;
  uint8_t byReserved89[3] = {};
  uint32_t dwValue92 = 0;
  uint32_t dwFill = 0;  // a VyrPixColor; gray takes its red
  uint32_t dwFlags = 0;
  VYRPIXPOINT leftTopAfter;  // out
  VYRPIXPOINT leftBottomAfter;
  VYRPIXPOINT rightTopAfter;
  VYRPIXPOINT rightBottomAfter;
  VYRPIXPOINT slantAfter;
  VYRPIXROTATEEXTENDED* lpExtended = nullptr;
  uint32_t dwExtended[4] = {};
};
static_assert(sizeof(ROTATEIMAGEINFO) == 168 && std::is_standard_layout_v<ROTATEIMAGEINFO>);
static_assert(offsetof(ROTATEIMAGEINFO, leftTop) == 8 && offsetof(ROTATEIMAGEINFO, leftBottom) == 16 &&
              offsetof(ROTATEIMAGEINFO, rightTop) == 24 && offsetof(ROTATEIMAGEINFO, rightBottom) == 32 &&
              offsetof(ROTATEIMAGEINFO, slant) == 40 && offsetof(ROTATEIMAGEINFO, dwBitsPerPixel) == 48 &&
              offsetof(ROTATEIMAGEINFO, dwWidth) == 52 && offsetof(ROTATEIMAGEINFO, dwPaperWidth) == 56 &&
              offsetof(ROTATEIMAGEINFO, dwPaperHeight) == 60 && offsetof(ROTATEIMAGEINFO, byBase) == 64 &&
              offsetof(ROTATEIMAGEINFO, byPrecise) == 65 && offsetof(ROTATEIMAGEINFO, byValue88) == 88 &&
              offsetof(ROTATEIMAGEINFO, dwValue92) == 92 && offsetof(ROTATEIMAGEINFO, dwFill) == 96 &&
              offsetof(ROTATEIMAGEINFO, dwFlags) == 100 && offsetof(ROTATEIMAGEINFO, leftTopAfter) == 104 &&
              offsetof(ROTATEIMAGEINFO, leftBottomAfter) == 112 && offsetof(ROTATEIMAGEINFO, rightTopAfter) == 120 &&
              offsetof(ROTATEIMAGEINFO, rightBottomAfter) == 128 && offsetof(ROTATEIMAGEINFO, slantAfter) == 136 &&
              offsetof(ROTATEIMAGEINFO, lpExtended) == 144 && offsetof(ROTATEIMAGEINFO, dwExtended) == 152);

// ---------------------------------------------------------------- entry points of slant and rotation

// A code, VYRPIX_OK for success. `record` is a VYRPIXSLANTSIZE or a
// VYRPIXCOVEROPEN.
VYR_PIX_API uint32_t DetectSlantAndSizeEx(const VYRPIXIMAGEINFO* image, void* record);
VYR_PIX_API uint32_t RotateImage(const VYRPIXIMAGEINFO* source, VYRPIXIMAGEINFO* destination, ROTATEIMAGEINFO* record);
VYR_PIX_API uint32_t GetRotateImagePaperSize(ROTATEIMAGEINFO* record);

using PFN_DetectSlantAndSizeEx = uint32_t (*)(const VYRPIXIMAGEINFO* image, void* record);
using PFN_RotateImage = uint32_t (*)(const VYRPIXIMAGEINFO* source, VYRPIXIMAGEINFO* destination,
                                     ROTATEIMAGEINFO* record);
using PFN_GetRotateImagePaperSize = uint32_t (*)(ROTATEIMAGEINFO* record);
// ================================================================ colour drop-out and emphasis
//
// A 24-bit colour source becomes an 8-bit gray destination of its width and
// height. A pixel that is not selected takes the system's gray,
// (307 r + 604 g + 113 b) >> 10; a selected pixel takes its strongest
// channel for drop-out (a light ink fades into the paper) or its weakest
// for emphasis (it stands out dark). What selects a pixel is kept behind a
// handle (a number of the library's own, never an address).
//
// Hue, saturation and value of a pixel, in whole units: v = max(r, g, b),
// s = (v - min) x 255 / v truncated (0 when v is 0), hue in degrees 0..359
// by the usual six sectors, truncated (0 when max = min).

// ---------------------------------------------------------------- full-colour drop

// The target colour of a drop: its hue H, and the least saturation and
// value given. A pixel is selected when its hue lies within range / 2
// (integer division) of H, the distance taken round the circle (a distance
// above 180 counts as 360 minus it), its saturation is at least
// max(16, saturation / 2) and its value at least value / 2. Colours are
// red in bits 0-7, green 8-15, blue 16-23; with several colours a pixel
// near any of them is selected. The hue range is 0 to 360.
constexpr uint32_t kVyrPixFullColorDropMaxColors = 64;
constexpr uint32_t kVyrPixFullColorDropLeastSaturation = 16;
struct VYRPIXFULLCOLORDROP {
  uint32_t cbSize = sizeof(VYRPIXFULLCOLORDROP);
  uint32_t dwReserved4 = 0;
  uint64_t ullHandle = 0;  // CreateFullColorDropHandle's
  const uint32_t* lpColors = nullptr;
  const void* lpReserved24 = nullptr;
  uint32_t bDropOut = 0;  // 1 drop-out, 0 emphasis
  uint32_t dwColorCount = 0;
  uint32_t dwHueRange = 0;
  uint32_t dwReserved44 = 0;  // 1 from the caller; carried, not read
  uint8_t bySaturation = 0;
  uint8_t byValue = 0;
  uint8_t byReserved50[6] = {};
};
static_assert(sizeof(VYRPIXFULLCOLORDROP) == 56 && std::is_standard_layout_v<VYRPIXFULLCOLORDROP>);
static_assert(offsetof(VYRPIXFULLCOLORDROP, ullHandle) == 8 && offsetof(VYRPIXFULLCOLORDROP, lpColors) == 16 &&
              offsetof(VYRPIXFULLCOLORDROP, bDropOut) == 32 && offsetof(VYRPIXFULLCOLORDROP, dwColorCount) == 36 &&
              offsetof(VYRPIXFULLCOLORDROP, dwHueRange) == 40 && offsetof(VYRPIXFULLCOLORDROP, bySaturation) == 48 &&
              offsetof(VYRPIXFULLCOLORDROP, byValue) == 49);

// ---------------------------------------------------------------- custom colour lattice

// The colour cube cut into 8 x 8 x 8 cells of 32 levels: a pixel lies in
// cell (r >> 5, g >> 5, b >> 5). The record lists the selected cells as
// entries i << 8 | j << 4 | k (red, green, blue cell, each 0 to 7), at most
// 512 of them; the lattice is 9 x 9 x 9 points (bit 31 of the mode word and
// the three sizes say so). Bit 0 of the mode word: 1 emphasis, 0 drop-out.
constexpr uint32_t kVyrPixLatticeMode9 = 0x80000000u;
constexpr uint32_t kVyrPixLatticeEmphasis = 0x01;
constexpr uint32_t kVyrPixLatticePoints = 9;
constexpr uint32_t kVyrPixLatticeCells = 512;
struct VYRPIXCUSTOMCOLOR {
  uint32_t cbSize = sizeof(VYRPIXCUSTOMCOLOR);
  uint32_t dwReserved4 = 0;
  uint64_t ullHandle = 0;  // CreateCustomColorHandle's: the selected cells
  uint32_t dwReserved16 = 0;
  uint32_t dwMode = 0;
  uint32_t dwLatticeSize[3] = {};
  uint32_t dwReserved36[3] = {};
  uint32_t dwEntryCount = 0;
  uint32_t dwReserved52 = 0;
  const uint16_t* lpEntries = nullptr;
  uint8_t byReserved64[16] = {};
};
static_assert(sizeof(VYRPIXCUSTOMCOLOR) == 80 && std::is_standard_layout_v<VYRPIXCUSTOMCOLOR>);
static_assert(offsetof(VYRPIXCUSTOMCOLOR, ullHandle) == 8 && offsetof(VYRPIXCUSTOMCOLOR, dwMode) == 20 &&
              offsetof(VYRPIXCUSTOMCOLOR, dwLatticeSize) == 24 && offsetof(VYRPIXCUSTOMCOLOR, dwEntryCount) == 48 &&
              offsetof(VYRPIXCUSTOMCOLOR, lpEntries) == 56);

// A new handle with no target yet; 0 when none can be had.
VYR_PIX_API uint64_t CreateFullColorDropHandle();
// Gives the record's handle its target (colours, range, saturation, value).
VYR_PIX_API uint32_t SetFullColorDropInfo(VYRPIXFULLCOLORDROP* record);
VYR_PIX_API uint32_t FullColorDropFilterImage(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                              VYRPIXFULLCOLORDROP* record);
// Frees the record's handle and zeroes it; a handle of 0 is no error.
VYR_PIX_API uint32_t ReleaseFullColorDropHandle(VYRPIXFULLCOLORDROP* record);
// Reads the record's cells into a new handle of the record.
VYR_PIX_API uint32_t CreateCustomColorHandle(VYRPIXCUSTOMCOLOR* record);
VYR_PIX_API uint32_t CustomColorProcess(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                        VYRPIXCUSTOMCOLOR* record);
VYR_PIX_API uint32_t ReleaseCustomColorHandle(VYRPIXCUSTOMCOLOR* record);

using PFN_CreateFullColorDropHandle = uint64_t (*)();
using PFN_FullColorDropRecord = uint32_t (*)(VYRPIXFULLCOLORDROP* record);
using PFN_FullColorDropFilterImage = uint32_t (*)(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                                  VYRPIXFULLCOLORDROP* record);
using PFN_CustomColorHandle = uint32_t (*)(VYRPIXCUSTOMCOLOR* record);
using PFN_CustomColorProcess = uint32_t (*)(VYRPIXIMAGEINFO* destination, const VYRPIXIMAGEINFO* source,
                                            VYRPIXCUSTOMCOLOR* record);
