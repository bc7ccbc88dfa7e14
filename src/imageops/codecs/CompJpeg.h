// CCompJpeg: codes a finished 8-bit gray or RGB page as JPEG through the
// codec library and sends the code down the pipeline, one image message per
// chunk the codec hands out, each with the JFIF density set to the page's
// resolution.
//
// Method. The codec asks for the page by event 3 (the whole page in memory)
// or, in line mode, by events 1 and 2 (a description, then one line at a
// time); every chunk of code (event 4) becomes a compressed image that
// shares the page's detection results. Cost: the coding itself plus one
// copy of the code.
//
// Enlargement on the way: with a zoom of 2 or 4 in line mode the codec is
// handed the page enlarged to SetEnlargedSize's size by the embedded
// CBicubic, one line per request, and the code carries the enlarged size
// and resolutions. Any other zoom than 1.0, 2.0 and 4.0, and a zoom fed as
// a whole image, is answered VYR_E_NOTIMPL.
#pragma once

#include <cstdint>

#include "foundation/messages/VyrMsgQueue.h"
#include "foundation/results/VyrImageRasterAndInformation.h"
#include "imageops/algorithms/Bicubic.h"
#include "imageops/codecs/BaseJpeg.h"

class CCompJpeg : public CBaseJpeg {
 public:
  CCompJpeg() = default;
  ~CCompJpeg() override = default;

  // The owner's settings for the next page.
  void SetQueue(CVyrMsgQueue* queue) { m_pQueue = queue; }
  void SetZoom(double zoom) { m_dZoom = zoom; }
  void SetLineMode(bool lineMode) { m_bLineMode = lineMode; }
  void SetEnlargedSize(uint32_t width, uint32_t height) {
    m_nDstWidth = width;
    m_nDstHeight = height;
  }
  double GetZoom() const { return m_dZoom; }
  bool IsLineMode() const { return m_bLineMode; }

  // Codes the page and pushes its code: 0, or a failure result. The page
  // itself is not changed.
  int32_t Process(CVyrImageRasterAndInformation& image);

 protected:
  int32_t OnCodecEvent(uint32_t event, void* data, uint32_t size) override;
  int32_t OnImageInfo(VYRJPEGIMAGEINFO* record, uint32_t size) override;
  int32_t OnData(const uint8_t* data, uint32_t size) override { return CompBuffer(data, size); }

 private:
  void PrepareOutputImage(CVyrImageRasterAndInformation& image);
  int32_t DecompStart(VYRJPEGIMAGEINFO* record, uint32_t size);
  int32_t DecompLine(uint8_t* buffer, uint32_t size);
  int32_t DecompLineDouble(uint8_t* buffer, uint32_t size);
  int32_t DecompLineQuadruple(uint8_t* buffer, uint32_t size);
  // The next enlarged line into the codec's buffer; false when none came.
  bool EnlargedLine(uint8_t* buffer, uint32_t size, int32_t zoom);
  bool IsEnlarging() const { return m_dZoom == 2.0 || m_dZoom == 4.0; }
  int32_t CompBuffer(const uint8_t* data, uint32_t size);
  bool IsZoomOne() const { return m_dZoom == 1.0; }

  CVyrImageRasterAndInformation m_OutputImage;
  VYRIMAGEINFO m_SrcInfo = VyrEmptyImageInfo();  // the page during Process, its size clamped
  const VYRIMAGEINFO* m_pSrcInfo = nullptr;
  int32_t m_nStatus = 0;
  bool m_bLineMode = false;
  uint32_t m_nReadOffset = 0;
  double m_dZoom = 1.0;
  uint32_t m_nDstWidth = 0;
  uint32_t m_nDstHeight = 0;
  CVyrMsgQueue* m_pQueue = nullptr;
  uint64_t m_nCodeBytes = 0;  // bytes of code pushed for the page
  CBicubic m_Bicubic;         // the enlarger of a zoomed page, while Process runs
};
