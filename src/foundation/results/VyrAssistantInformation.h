// tagASSISTANTINFORMATION: the per-page side data that processing steps
// leave on an image for later steps: the gamma the scanner already applied,
// a pending punch-hole handle, where the image lies on the sheet, the
// request-sense mark, the temporary file of an image in file mode, the
// warp-correction contour, the page outline and the binarise mode.
//
// The temporary file and the hole handle have exactly one owner; the contour
// holder is shared and counts its owners (ContourHandle.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/results/ContourHandle.h"
#include "foundation/results/HoleHandle.h"
#include "foundation/results/VyrDetectionResults.h"
#include "foundation/image/VyrImageInfo.h"

// Gamma the scanner already applied (nProcessedGamma).
enum : uint32_t {
  NO_GAMMA_PROCESSED = 0,
  SIMPLE_BINARY_GAMMA_PROCESSED = 1,
  DITHER_GAMMA_PROCESSED = 2,
  GRAY_GAMMA_PROCESSED = 3,
  COLOR_GAMMA_PROCESSED = 4,
};

// The rectangle of the sheet that an image shows, in pixels, and the
// image's rotation against the sheet (0, 90, 180 or 270).
struct IMAGELOCATION : CVyrPlainResult<IMAGELOCATION> {
  uint64_t cbSize = 32;
  int32_t ulx = 0;
  int32_t uly = 0;
  int32_t lrx = 0;
  int32_t lry = 0;
  int32_t degree = 0;
  int32_t nSpare = 0;
};

// An image as it lies in a temporary file: its description (whose cbSize
// holds the size of this whole record) and the file's path.
struct tagFILEINFORMATION {
  static constexpr size_t kPathCapacity = 261;
  static constexpr uint64_t kOwnSize = 392;

  VYRIMAGEINFO ImageInfo = MakeEmptyInfo();
  char szFilePath[kPathCapacity] = {};
  uint8_t abPadding[3] = {};

  // lFileType 1: the file exists and belongs to the image.
  bool HasFile() const { return ImageInfo.lFileType == VYR_FILETYPE_TEMPFILE; }
  // Everything zero except cbSize.
  void Zero();

 private:
  static VYRIMAGEINFO MakeEmptyInfo() {
    VYRIMAGEINFO info{};
    info.cbSize = kOwnSize;
    return info;
  }
};

// The page outline found by the image mask.
struct tagOUTLINEINFORMATION {
  uint32_t cbSize = 64;
  uint32_t dwPadding = 0;
  uint64_t ullValue = 0;          // carried along for the outline detection
  VYRPOINT* lpPoints1 = nullptr;  // owned, nPointCount1 points
  int32_t nPointCount1 = 0;
  uint32_t dwPadding2 = 0;
  VYRPOINT* lpPoints2 = nullptr;  // owned, nPointCount2 points
  int32_t nPointCount2 = 0;
  uint8_t abReserved[20] = {};
};

struct tagASSISTANTINFORMATION {
  uint64_t cbSize = 536;
  uint32_t nProcessedGamma = NO_GAMMA_PROCESSED;
  uint32_t dwPadding = 0;
  CHoleHandle* pHoleHandle = nullptr;  // owned; null when no detection is pending
  IMAGELOCATION ImageLocation;
  uint8_t bRequestSense = 0;
  uint8_t abPadding[7] = {};
  tagFILEINFORMATION FileInfo;
  CContourHandle* pContourHandle = nullptr;  // shared, counted
  tagOUTLINEINFORMATION OutlineInfo;
  uint32_t nBinarizeMode = 0;
  uint32_t dwPadding2 = 0;

  tagASSISTANTINFORMATION() = default;
  ~tagASSISTANTINFORMATION() { Clear(); }
  tagASSISTANTINFORMATION(const tagASSISTANTINFORMATION&) = delete;
  tagASSISTANTINFORMATION& operator=(const tagASSISTANTINFORMATION&) = delete;

  // Closes the hole handle, deletes the file, drops the contour, frees the
  // outline and zeroes the location. Gamma, request sense and binarise mode
  // keep their values.
  void Clear();
  // Deletes the temporary file when this image owns one; FileInfo is then
  // empty.
  void DeleteFileInfo();
  // Deletes the own file, then takes the record's description and path.
  void SetFileInfo(const tagFILEINFORMATION& record);
  // As SetFileInfo; the record is emptied, so the file has one owner.
  void MoveFileInfo(tagFILEINFORMATION& record);
  // Deletes the own file and, when the record names one, copies it to a new
  // temporary file that this image owns. False when the copy failed (no
  // file is then kept, and no empty temporary file is left behind).
  bool CopyFileInfo(const tagFILEINFORMATION& record);
  // An own copy of the outline and its point arrays.
  bool SetOutlineInfo(const tagOUTLINEINFORMATION& record);
  // Stores the holder without a new reference, dropping the one held.
  void SetContourHandle(CContourHandle* holder);
  // Stores the holder and counts this image as one more owner.
  CContourHandle* ShareContourHandle(CContourHandle* holder);

  // Closes and deletes the hole handle.
  void DeleteHoleHandle();
  void FreeOutline();
};

static_assert(sizeof(IMAGELOCATION) == 32 && offsetof(IMAGELOCATION, ulx) == 8 &&
              offsetof(IMAGELOCATION, degree) == 24);
static_assert(sizeof(tagFILEINFORMATION) == 392 && offsetof(tagFILEINFORMATION, szFilePath) == 128);
static_assert(sizeof(tagOUTLINEINFORMATION) == 64 && offsetof(tagOUTLINEINFORMATION, ullValue) == 8 &&
              offsetof(tagOUTLINEINFORMATION, lpPoints1) == 16 && offsetof(tagOUTLINEINFORMATION, nPointCount1) == 24 &&
              offsetof(tagOUTLINEINFORMATION, lpPoints2) == 32 && offsetof(tagOUTLINEINFORMATION, nPointCount2) == 40);
static_assert(sizeof(tagASSISTANTINFORMATION) == 536 && offsetof(tagASSISTANTINFORMATION, nProcessedGamma) == 8 &&
              offsetof(tagASSISTANTINFORMATION, pHoleHandle) == 16 &&
              offsetof(tagASSISTANTINFORMATION, ImageLocation) == 24 &&
              offsetof(tagASSISTANTINFORMATION, bRequestSense) == 56 &&
              offsetof(tagASSISTANTINFORMATION, FileInfo) == 64 &&
              offsetof(tagASSISTANTINFORMATION, pContourHandle) == 456 &&
              offsetof(tagASSISTANTINFORMATION, OutlineInfo) == 464 &&
              offsetof(tagASSISTANTINFORMATION, nBinarizeMode) == 528);
