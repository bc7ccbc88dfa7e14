// Detection-result records: everything learned about a page besides its
// pixels, kept in small size-prefixed records.
//
// The records travel to the host as page information, so their layouts are
// an external format: every offset and width is pinned by the static_asserts
// at the end of this file. Each record starts with its own size; a reader
// treats a field beyond that size as absent, and copying a record copies the
// smaller of the source's size and the destination's own size.
//
// This header holds the plain records (no owned memory), which copy by
// assignment. The records that own memory live in VyrOwnedResults.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/base/VyrRect.h"

// A point in the host's measurement unit (or pixels where a record says
// so), y downward; rectangles are VYRRECT.
struct VYRPOINT {
  int32_t x;
  int32_t y;
};

// The operations every plain record shares. T derives from it, so the base
// adds no bytes and the record stays standard-layout and trivially copyable.
template <class T>
struct CVyrPlainResult {
  // Every byte after cbSize back to 0, cbSize to the own size.
  void Clear() {
    T& self = static_cast<T&>(*this);
    std::memset(static_cast<void*>(&self), 0, sizeof(T));
    self.cbSize = sizeof(T);
  }

  // Copies min(source size, own size) bytes; the fields the source does not
  // reach read as absent, so they become 0 here too. cbSize ends as the own
  // size. Nothing happens for a null source or the record itself.
  void Assign(const T* source) {
    T& self = static_cast<T&>(*this);
    if (source == nullptr || source == &self) {
      return;
    }
    const uint64_t stated = source->cbSize;
    const size_t count = stated < sizeof(T) ? static_cast<size_t>(stated) : sizeof(T);
    unsigned char* target = reinterpret_cast<unsigned char*>(&self);
    std::memcpy(target, source, count);
    std::memset(target + count, 0, sizeof(T) - count);
    self.cbSize = sizeof(T);
  }

  // True when the record's stated size reaches the field at `offset`.
  bool Covers(size_t offset, size_t width) const { return static_cast<const T&>(*this).cbSize >= offset + width; }
};

struct TEXTORIENTATIONRESULT : CVyrPlainResult<TEXTORIENTATIONRESULT> {
  uint64_t cbSize = 16;
  int32_t nTextAngle = 0;
  uint32_t dwReserved = 0;
};

struct DETECTSLANTRESULT : CVyrPlainResult<DETECTSLANTRESULT> {
  uint64_t cbSize = 48;
  VYRPOINT UpperLeft = {};
  VYRPOINT UpperRight = {};
  VYRPOINT LowerLeft = {};
  VYRPOINT LowerRight = {};
  VYRPOINT SlantVector = {};
};

// The paper area found by the scanner.
struct PAPERSIZERESULT : CVyrPlainResult<PAPERSIZERESULT> {
  uint64_t cbSize = 24;
  int32_t UpperLeftX = 0;
  int32_t UpperLeftY = 0;
  int32_t Width = 0;
  int32_t Length = 0;
};

// The paper area found by the system's own size detection (same layout).
struct AUTOSIZERESULT : CVyrPlainResult<AUTOSIZERESULT> {
  uint64_t cbSize = 24;
  int32_t UpperLeftX = 0;
  int32_t UpperLeftY = 0;
  int32_t Width = 0;
  int32_t Length = 0;
};

struct MARGINRESULT : CVyrPlainResult<MARGINRESULT> {
  uint64_t cbSize = 24;
  int32_t LeftMargin = 0;
  int32_t TopMargin = 0;
  int32_t RightMargin = 0;
  int32_t BottomMargin = 0;
};

struct BLANKPAGERESULT : CVyrPlainResult<BLANKPAGERESULT> {
  uint64_t cbSize = 32;
  uint8_t bIsBlankPage = 0;
  uint8_t abPadding[3] = {};
  int32_t NumberOfChangePointX = 0;
  int32_t NumberOfChangePointY = 0;
  // 1 when the counts come from the scanner. The type and the resolutions
  // are read only from records of at least 32 bytes.
  int32_t BlankPageDetectType = 0;
  int32_t BlankPageDetectXResolution = 0;
  int32_t BlankPageDetectYResolution = 0;

  bool HasDetectDetails() const { return cbSize >= 32; }
  int32_t GetDetectType() const { return HasDetectDetails() ? BlankPageDetectType : 0; }
  int32_t GetDetectXResolution() const { return HasDetectDetails() ? BlankPageDetectXResolution : 0; }
  int32_t GetDetectYResolution() const { return HasDetectDetails() ? BlankPageDetectYResolution : 0; }
};

// Binarise mode codes carried by nImageMode.
enum : int32_t {
  kImageModeDefault = 0,
  kImageModeSimpleBinary = 1,
  kImageModeErrorDiffusion = 2,
  kImageModeGray = 3,
  kImageModeColor = 4,
  kImageModeKov1 = 101,
  kImageModeKov2 = 102,
  kImageModeFtf = 103,
  kImageModeAbc = 104,
};

struct COLORORGRAYRESULT : CVyrPlainResult<COLORORGRAYRESULT> {
  uint64_t cbSize = 24;
  int32_t nImageMode = 0;
  int32_t nReserved1 = 0;
  int32_t nColorLines = 0;
  int32_t nReserved2 = 0;
};

struct COLORSATURATIONRESULT : CVyrPlainResult<COLORSATURATIONRESULT> {
  uint64_t cbSize = 16;
  uint32_t crResult = 0;
  uint32_t dwReserved = 0;
};

struct RESOLUTIONRESULT : CVyrPlainResult<RESOLUTIONRESULT> {
  uint64_t cbSize = 24;
  int32_t ResultDPI = 0;
  int32_t nMain = 0;
  int32_t nSub = 0;
  uint32_t dwReserved = 0;
};

struct DETECTPATCHCODERESULT : CVyrPlainResult<DETECTPATCHCODERESULT> {
  uint64_t cbSize = 24;
  int32_t nDetectedPatchcode = 0;  // 1 to 6, 0 for none
  int32_t nDetectedAutoNewFile = 0;
  uint8_t abReserved[8] = {};
};

struct ADDITIONALIMAGEINFORMATION : CVyrPlainResult<ADDITIONALIMAGEINFORMATION> {
  uint64_t cbSize = 24;
  int32_t nSide = 0;  // 0 front, 1 back
  int32_t nWindowID = 0;
  int32_t nfeedingType = 0;
  uint32_t dwReserved = 0;
};

// The MICR line. Its size field is 32 bits wide, unlike every other record.
struct DETECTMICRRESULT : CVyrPlainResult<DETECTMICRRESULT> {
  static constexpr size_t kTextCapacity = 4620;

  uint32_t cbSize = 4632;
  int32_t nFont = 0;
  int32_t nValue = 0;
  char szText[kTextCapacity] = {};

  // Length of the text within what the record's size covers; a text without
  // its NUL ends at the record's end.
  size_t TextLength() const;
};

// The MICR line is bank data (account and cheque numbers): logs and dumps
// show it masked, the last four characters kept and every other one
// replaced by '*'. A text of four characters or fewer is masked whole.
// Writes at most outSize bytes including the NUL; answers the masked length.
size_t MaskMicrText(const DETECTMICRRESULT& record, char* out, size_t outSize);
// The same masking of any bank text of `length` characters.
size_t MaskBankText(const char* text, size_t length, char* out, size_t outSize);

// The answer to a continue-scan question.
struct SCANNINGRESULT {
  static constexpr uint32_t kContinueScanCancel = 0x1;
  static constexpr uint32_t kContinueScanSaveContinue = 0x2;
  static constexpr uint32_t kContinueScanDiscardContinue = 0x4;

  uint64_t cbSize = 16;
  uint32_t dwAnswer = 0;
  uint32_t dwReserved = 0;

  bool IsCancel() const { return (dwAnswer & kContinueScanCancel) != 0; }
  bool IsSaveContinue() const { return (dwAnswer & kContinueScanSaveContinue) != 0; }
  bool IsDiscardContinue() const { return (dwAnswer & kContinueScanDiscardContinue) != 0; }
  // Every byte after cbSize to 0; cbSize is kept.
  void Clear() {
    dwAnswer = 0;
    dwReserved = 0;
  }
};

// ---- layout of the external format ----
static_assert(sizeof(VYRPOINT) == 8 && sizeof(VYRRECT) == 16);
static_assert(sizeof(TEXTORIENTATIONRESULT) == 16 && offsetof(TEXTORIENTATIONRESULT, nTextAngle) == 8);
static_assert(sizeof(DETECTSLANTRESULT) == 48 && offsetof(DETECTSLANTRESULT, UpperLeft) == 8 &&
              offsetof(DETECTSLANTRESULT, UpperRight) == 16 && offsetof(DETECTSLANTRESULT, LowerLeft) == 24 &&
              offsetof(DETECTSLANTRESULT, LowerRight) == 32 && offsetof(DETECTSLANTRESULT, SlantVector) == 40);
static_assert(sizeof(PAPERSIZERESULT) == 24 && offsetof(PAPERSIZERESULT, UpperLeftX) == 8 &&
              offsetof(PAPERSIZERESULT, UpperLeftY) == 12 && offsetof(PAPERSIZERESULT, Width) == 16 &&
              offsetof(PAPERSIZERESULT, Length) == 20);
static_assert(sizeof(AUTOSIZERESULT) == 24 && offsetof(AUTOSIZERESULT, UpperLeftX) == 8 &&
              offsetof(AUTOSIZERESULT, UpperLeftY) == 12 && offsetof(AUTOSIZERESULT, Width) == 16 &&
              offsetof(AUTOSIZERESULT, Length) == 20);
static_assert(sizeof(MARGINRESULT) == 24 && offsetof(MARGINRESULT, LeftMargin) == 8 &&
              offsetof(MARGINRESULT, TopMargin) == 12 && offsetof(MARGINRESULT, RightMargin) == 16 &&
              offsetof(MARGINRESULT, BottomMargin) == 20);
static_assert(sizeof(BLANKPAGERESULT) == 32 && offsetof(BLANKPAGERESULT, bIsBlankPage) == 8 &&
              offsetof(BLANKPAGERESULT, NumberOfChangePointX) == 12 &&
              offsetof(BLANKPAGERESULT, NumberOfChangePointY) == 16 &&
              offsetof(BLANKPAGERESULT, BlankPageDetectType) == 20 &&
              offsetof(BLANKPAGERESULT, BlankPageDetectXResolution) == 24 &&
              offsetof(BLANKPAGERESULT, BlankPageDetectYResolution) == 28);
static_assert(sizeof(COLORORGRAYRESULT) == 24 && offsetof(COLORORGRAYRESULT, nImageMode) == 8 &&
              offsetof(COLORORGRAYRESULT, nReserved1) == 12 && offsetof(COLORORGRAYRESULT, nColorLines) == 16);
static_assert(sizeof(COLORSATURATIONRESULT) == 16 && offsetof(COLORSATURATIONRESULT, crResult) == 8);
static_assert(sizeof(RESOLUTIONRESULT) == 24 && offsetof(RESOLUTIONRESULT, ResultDPI) == 8 &&
              offsetof(RESOLUTIONRESULT, nMain) == 12 && offsetof(RESOLUTIONRESULT, nSub) == 16);
static_assert(sizeof(DETECTPATCHCODERESULT) == 24 && offsetof(DETECTPATCHCODERESULT, nDetectedPatchcode) == 8 &&
              offsetof(DETECTPATCHCODERESULT, nDetectedAutoNewFile) == 12);
static_assert(sizeof(ADDITIONALIMAGEINFORMATION) == 24 && offsetof(ADDITIONALIMAGEINFORMATION, nSide) == 8 &&
              offsetof(ADDITIONALIMAGEINFORMATION, nWindowID) == 12 &&
              offsetof(ADDITIONALIMAGEINFORMATION, nfeedingType) == 16);
static_assert(sizeof(DETECTMICRRESULT) == 4632 && offsetof(DETECTMICRRESULT, nFont) == 4 &&
              offsetof(DETECTMICRRESULT, nValue) == 8 && offsetof(DETECTMICRRESULT, szText) == 12);
static_assert(sizeof(SCANNINGRESULT) == 16 && offsetof(SCANNINGRESULT, dwAnswer) == 8);
