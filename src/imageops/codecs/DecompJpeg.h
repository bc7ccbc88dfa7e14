// CDecompJpeg: decodes a JPEG page delivered by the scanner into a raw
// raster through the codec library.
//
// Method. The expected page size is written into the stream's frame header
// (a scanner may leave the height 0 until the end), the codec describes the
// decoded image by event 3, the handler builds the output image from that
// description and answers its buffer, and the codec writes the lines only
// there. The decoded image then replaces the caller's. Cost: the decoding
// plus one page of output.
#pragma once

#include <cstdint>

#include "foundation/image/VyrRaster.h"
#include "foundation/results/VyrImageRasterAndInformation.h"
#include "imageops/codecs/BaseJpeg.h"

class CDecompJpeg : public CBaseJpeg {
 public:
  CDecompJpeg() = default;
  ~CDecompJpeg() override;

  // Decodes the stream held by `image` (a JFIF stream or a JPEG image
  // block). A width or height above 0 (at most 65500 is written) replaces
  // the frame header's; the resolutions above 0 replace the stream's. On
  // success the image holds the decoded raster (its detection results,
  // states and side data are the new image's: a caller that keeps them
  // takes them aside first) and `receiver` takes what the codec handed out
  // besides the lines. 0, or a failure result with the image unchanged.
  int32_t Process(CVyrImageRasterAndInformation& image, int32_t width, int32_t height, int32_t xResolution,
                  int32_t yResolution, rst::CVyrRaster& receiver);

 protected:
  int32_t OnCodecEvent(uint32_t event, void* data, uint32_t size) override;
  int32_t OnImageInfo(VYRJPEGIMAGEINFO* record, uint32_t size) override;
  int32_t OnData(const uint8_t* data, uint32_t size) override;

 private:
  bool CreateOutputImage(const CVyrImageRasterAndInformation& image, int32_t width, int32_t height);
  void DeleteOutputImage();

  CVyrImageRasterAndInformation* m_pOutImage = nullptr;
  rst::CVyrRaster m_SideData;
  int32_t m_nStatus = 0;
  uint32_t m_nXRes = 0;
  uint32_t m_nYRes = 0;
  bool m_bDescribed = false;
};
