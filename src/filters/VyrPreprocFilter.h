// CVyrPreprocFilter: the page filter of the preprocess stage.
//
// The scanner may deliver a page as a JPEG stream. Before the band stage
// sees the page, this filter decides whether it can stay JPEG all the way
// to the host (every step of the band and page filters is settled, nothing
// asks for its pixels) or must be decoded now. A page that stays JPEG gets
// the real page size written into its frame header, since a scanner may
// leave it open; a page that must be decoded is decoded into a raw raster.
//
// The preprocess stage writes the expected width, height and stream size
// of a side (InitializePageFilter) before it runs the filter on a JPEG
// page of that side.
#pragma once

#include <cstdint>
#include <memory>

#include "filterbase/VyrFilter.h"
#include "filterbase/stage/VyrPreprocFilterInterface.h"
#include "imageops/codecs/DecompJpeg.h"

class CVyrPreprocFilter : public CVyrFilter, public CVyrPreprocFilterInterface {
 public:
  // Loads the JPEG codec library at once; without it JPEG pages that must
  // be decoded fail.
  explicit CVyrPreprocFilter(CVyrSetting* setting);
  ~CVyrPreprocFilter() override;

  // What the preprocess stage knows of a JPEG side: the page's width and
  // height and the bytes the scanner sent. False for a side outside front
  // and back.
  bool SetJpegData(uint32_t side, int32_t width, int32_t height, uint64_t size) override;
  int32_t GetWidthForJpegData(uint32_t side) const { return side < kSideCount ? m_widthForJpegData[side] : 0; }
  int32_t GetHeightForJpegData(uint32_t side) const { return side < kSideCount ? m_heightForJpegData[side] : 0; }
  uint64_t GetSizeForJpegData(uint32_t side) const { return side < kSideCount ? m_sizeForJpegData[side] : 0; }

  // One side of a sheet, or both sides of a duplex sheet.
  bool PageFilter(CVyrImageRasterAndInformation& image);
  bool PageFilterDuplex(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back) override;
  // Keeps a JPEG page as JPEG (with its frame size written) when
  // `onlyJpegAcceptedProcess` is set and the window asks JPEG; decodes it
  // otherwise. Raw pages pass untouched.
  bool PageFilterCore(CVyrImageRasterAndInformation& image, bool onlyJpegAcceptedProcess) override;
  // True when nothing left to do needs the page's pixels: every step of
  // the band and page lists but the end step is settled, the scanner
  // reported no sense data for the page and no prescan is asked.
  bool IsOnlyJpegAcceptedProcess(CVyrImageRasterAndInformation& image) override;
  // Decodes a JPEG page of a side the scanner sends as JPEG; the page
  // keeps its results, states and side data.
  bool DeCompressionFilter(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side);

  // ---- the special band operations: nothing to do on a page ----
  bool SpecialFilter(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back,
                     uint32_t imageStatus) override;
  bool SpecialFilter(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side) override;
  bool SpecialFilter_First(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side) override;
  bool FourPointDetectionFilter(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back) override;
  bool FourPointDetectionFilter(CVyrImageRasterAndInformation& image, uint32_t side) override;
  bool SpecialFilter_Second(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side) override;

 protected:
  // Writes the expected size into the stream's frame header and describes
  // the page by it; the buffer is cut to the bytes the scanner sent.
  bool KeepAsJpeg(CVyrImageRasterAndInformation& image, uint32_t side);

  int32_t m_widthForJpegData[kSideCount];
  int32_t m_heightForJpegData[kSideCount];
  uint64_t m_sizeForJpegData[kSideCount];
  std::unique_ptr<CDecompJpeg> m_pDecompJpeg;
};
