// VyrAddonFilter: stamps an imprinter's text and bitmap layers into a
// finished page through ComposeTextAndBitmap of vyrstamp.dll. It works
// out where the layers fall in pixels (millimetres and font units of the
// composition record), describes them in the stamp's records and calls it
// once. One composer per imprinted entry: construct, copy the record in,
// Page, destroy.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/image/VyrImageInfo.h"
#include "foundation/results/VyrImageRasterAndInformation.h"
#include "foundation/system/VyrLibrary.h"
#include "imageops/libraries/RuntimeImageRecord.h"
#include "runtime/vyrstamp/VyrStampApi.h"

// The composition of one imprinted entry (lengths in millimetres unless
// marked).
struct VYRADDONCOMPOSITION {
  uint64_t cbSize = 192;
  int32_t nOriginX = 0;  // pixels, subtracted after the conversion
  int32_t nOriginY = 0;
  int32_t nOffsetX = 0;  // added to every position
  int32_t nOffsetY = 0;
  uint32_t dwFormat = 0;     // 0 copy, 1 inverted copy, 2 OR
  uint32_t dwDirection = 0;  // 0-3; 1 and 3 lay the text box across
  uint32_t dwRotation = 0;   // the characters' turn, 0-3
  uint32_t dwAngleSelector = 0;
  uint32_t dwReserved40 = 0;
  uint8_t bLargeFont = 0;
  uint8_t bSmallSize = 0;
  uint8_t bEnlargedSize = 0;
  uint8_t byReserved47 = 0;
  uint32_t dwFontSize = 0;
  uint32_t dwUnitsPerInch = 0;  // must not be 0 when there is text
  char szText[100] = {};
  int32_t nTextX = 0;
  int32_t nTextY = 0;
  uint32_t dwDestinationValue = 0;
  const VYRIMAGEINFO* lpBitmap = nullptr;  // the bitmap layer, or null
  int32_t nBitmapX = 0;
  int32_t nBitmapY = 0;
  uint32_t dwHeightLimit = 0;  // x Y resolution pixels at most (0: none)
  uint32_t dwWidthLimit = 0;
};
static_assert(sizeof(VYRADDONCOMPOSITION) == 192 && offsetof(VYRADDONCOMPOSITION, dwFormat) == 24 &&
              offsetof(VYRADDONCOMPOSITION, dwAngleSelector) == 36 && offsetof(VYRADDONCOMPOSITION, bLargeFont) == 44 &&
              offsetof(VYRADDONCOMPOSITION, dwFontSize) == 48 && offsetof(VYRADDONCOMPOSITION, szText) == 56 &&
              offsetof(VYRADDONCOMPOSITION, nTextX) == 156 && offsetof(VYRADDONCOMPOSITION, dwDestinationValue) == 164 &&
              offsetof(VYRADDONCOMPOSITION, lpBitmap) == 168 && offsetof(VYRADDONCOMPOSITION, nBitmapX) == 176 &&
              offsetof(VYRADDONCOMPOSITION, dwHeightLimit) == 184 && offsetof(VYRADDONCOMPOSITION, dwWidthLimit) == 188);

class VyrAddonFilter : public virtual CVyrLibrary {
 public:
  static constexpr const char* kLibraryName = "vyrstamp.dll";
  static constexpr uint32_t kUnusable = 13;
  static constexpr uint32_t kNoMemory = 8;

  VyrAddonFilter();
  ~VyrAddonFilter() override;

  // Copies at most 192 bytes of the caller's record (cbSize stays 192).
  void SetComposition(const VYRADDONCOMPOSITION& record);
  const VYRADDONCOMPOSITION& GetComposition() const { return m_Record; }
  // 0 on success or with nothing to compose; 13 for an unusable image or
  // layout, 8 when memory runs out, else the stamp's code.
  uint32_t Page(CVyrImageRasterAndInformation& image);

  // trunc(mm x dpi x 10 / 254) + 1.
  static int32_t MillimetresToPixels(int32_t millimetres, int32_t dpi);
  static uint32_t AngleA(uint32_t direction, uint32_t rotation);
  static uint32_t AngleB(uint32_t direction, uint32_t rotation, uint32_t selector);
  // The text's box in millimetres from the text position; false without units.
  bool TextBox(VYRRECT& box) const;
  bool BitmapBox(VYRRECT& box) const;
  // The destination in pixels; false for an unusable layout.
  bool Destination(int32_t xResolution, int32_t yResolution, VYRSTAMPDESTINATION& destination) const;

 protected:
  bool HasText() const { return m_Record.szText[0] != '\0'; }
  bool HasBitmap() const { return m_Record.lpBitmap != nullptr; }

  PFN_ComposeTextAndBitmap m_lpfnComposeTextAndBitmap = nullptr;
  VYRADDONCOMPOSITION m_Record;
};
