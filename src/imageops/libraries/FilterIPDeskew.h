// CFilterIPDeskew: a skewed page turned upright by the four corners slant
// detection found, through the image-processing library's RotateImage and
// GetRotateImagePaperSize, with the corners after the turn reported back.
//
// The caller fills the rotation record's corners and slant (in its unit of
// measure, MUD), the fill value, the base point and, for a binary output,
// the extended flag and binarisation record, then calls IpFunc once. The
// corners become pixels as value x resolution / MUD in 64 bits; a negative
// corner converts like any other, and only a resolution or MUD that is not
// positive stops the turn. Every failure leaves the page as it was: its
// pixels, its results and its side data.
#pragma once

#include <cstdint>

#include "foundation/results/VyrImageRasterAndInformation.h"
#include "imageops/libraries/VyrIpBase.h"

// A destination for a turn: the page's format at `width` x `height`, its own
// buffer (bytes per line and size computed). False when it cannot be had.
bool CreateTurnDestination(CVyrImageRasterAndInformation& page, uint32_t width, uint32_t height,
                           CVyrImageRasterAndInformation& destination);

class CFilterIPDeskew : public CVyrIpBase {
 public:
  static constexpr int32_t kGeneralFailure = -4996;
  static constexpr int32_t kNoDestination = -4997;
  static constexpr int32_t kNotBound = -4998;

  struct PaperSize {
    uint32_t cx = 0;
    uint32_t cy = 0;
  };

  CFilterIPDeskew() = default;
  ~CFilterIPDeskew() override;

  // Clears both entry points, then loads and binds as the base does.
  bool Init() override;
  bool raw_GetProcAddress() override;

  // Turns the page; 0, or one of the codes above. The paper's size (pixels)
  // is written once the library has given it.
  int32_t IpFunc(CVyrImageRasterAndInformation& page, PaperSize& paperSize, bool sizeToPaper);
  void GetSlantResult(DETECTSLANTRESULT& result) const { result = m_SlantResult; }
  void SetBinarizeSlice(uint32_t slice);
  void SetBinarizeRecord(const VYRPIXBINARIZESLICE& record) { m_BinarizeRecord = record; }

  PFN_RotateImage m_lpfnRotateImage = nullptr;
  PFN_GetRotateImagePaperSize m_lpfnGetRotateImagePaperSize = nullptr;
  uint32_t m_BasePoint = 1;  // 0 turns about the other (right-top) corner
  ROTATEIMAGEINFO m_RotInfo;
  uint32_t m_MUD = 1200;
  uint32_t m_FillValue = 0;
  VYRPIXROTATEEXTENDED m_ExtendedRecord;
  VYRPIXBINARIZESLICE m_BinarizeRecord;
  uint8_t m_bExtended = 0;
  DETECTSLANTRESULT m_SlantResult;

 private:
  // The record as the library receives it; false when the corners could
  // not be converted (they then stay as given).
  bool PrepareRecord(const CVyrImageRasterAndInformation& page, ROTATEIMAGEINFO& record);
  bool MakeDestination(CVyrImageRasterAndInformation& page, uint32_t width, uint32_t height,
                       CVyrImageRasterAndInformation& destination);
  void NoteSlantResult(const CVyrImageRasterAndInformation& page, const ROTATEIMAGEINFO& record);
};
