// CVyrDetectSize: where the paper lies in a scanned image, found band by
// band by the library's DetectWidth and added up into one rectangle: the
// paper's upper-left corner, width and length. The rectangle is handed out
// in the settings' unit of measure, or written into the image's results as
// an auto-size result and a four-corner result.
//
// The band filter keeps one detector per side and window: Initialize at
// the first band, DetectSize for every band, and for a whole page
// Initialize, DetectSize and GetDetectSizeResult at once.
//
// Every band is clipped to what it is: a finding that reaches past the
// band's lines or columns is cut back, so no count can wrap. A page on which
// no band held paper gives the whole image (0, 0, the largest width, every
// line), with an error line. Pixels become units as value x unit /
// resolution in 64 bits (at 1600 dpi and 1200 units per inch a value stays
// 3/4 of itself instead of vanishing).
#pragma once

#include <cstdint>

#include "foundation/results/VyrImageRasterAndInformation.h"
#include "foundation/system/RegistryKey.h"
#include "imageops/libraries/VyrIpBase.h"

class CVyrDetectSize : public CVyrIpBase {
 public:
  static constexpr uint32_t kNone = 0xFFFFFFFF;

  // Opens the "Filter" key of the program key (for the debug dump switch).
  CVyrDetectSize();
  ~CVyrDetectSize() override = default;

  bool raw_GetProcAddress() override;

  // Starts a page: the kept rectangle is empty.
  void Initialize();
  // Adds one band's findings; `slice` 0 to 255 (0: the band's own split).
  bool DetectSize(CVyrImageRasterAndInformation& band, uint32_t slice);
  // The kept rectangle in units of `mud`; always true.
  bool GetAutoSizeResult(uint32_t& ulx, uint32_t& uly, uint32_t& width, uint32_t& length, uint32_t mud);
  // The kept rectangle written into the image's results; false when `mud`
  // or the image's x resolution is 0.
  bool GetDetectSizeResult(CVyrImageRasterAndInformation& image, uint32_t mud);

 protected:
  struct Rectangle {
    uint64_t ulx = 0;
    uint64_t uly = 0;
    uint64_t width = 0;
    uint64_t length = 0;
  };
  // The kept rectangle in pixels.
  Rectangle KeptRectangle() const;
  Rectangle ScaledRectangle(uint32_t mud) const;
  void AddFindings(uint32_t x, uint32_t y, uint32_t width, uint32_t length, uint32_t bandWidth, uint32_t lines);
  void DumpBand(CVyrImageRasterAndInformation& band);

  uint32_t m_ulx = kNone;
  uint32_t m_uly = 0;
  uint32_t m_rulx = kNone;
  uint32_t m_maxWidth = 0;
  uint32_t m_length = 0;
  uint32_t m_tmpLength = 0;
  uint32_t m_xres = 0;
  uint32_t m_yres = 0;
  PFN_DetectWidth m_lpfnDetectWidth = nullptr;
  CRegistryKey m_hKey;
};
