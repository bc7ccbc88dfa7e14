// CImageExpansion: enlarges a whole page by two or by four into a
// temporary file, which the page then lives in (file mode: the output
// stage hands the file to the host).
//
// Method. 8-bit gray and 24-bit colour pages are enlarged by CBicubic to
// the required size, one line at a time into the file. 1-bit pages are
// enlarged by repeating every pixel and every line `factor` times,
// bit-exactly: whole source bytes through a table, the rest bit by bit,
// clipped to the required width; the pixels past `factor` x the source
// width and the padding bits of the last byte take the last source
// pixel, and lines missing to the required height repeat the last line.
// Cost: one pass over the output, one output line of memory.
//
// On failure every step logs, the temporary file is removed and the page
// is unchanged.
#pragma once

#include <cstdint>

#include "foundation/results/VyrImageRasterAndInformation.h"

class CImageExpansion {
 public:
  // The size the page must have after enlarging.
  void SetRequiredSize(int32_t width, int32_t height);
  bool CheckSettings() const;
  bool Double(CVyrImageRasterAndInformation& image);
  bool Quadruple(CVyrImageRasterAndInformation& image);

  // One 1-bit line of `sourceWidth` pixels enlarged into `out`
  // (ceil(width / 8) bytes) as described above.
  static void ExpandBits(uint8_t* out, uint32_t width, const uint8_t* source, uint32_t sourceWidth,
                         uint32_t factor);

 private:
  bool Expand(CVyrImageRasterAndInformation& image, uint32_t factor, const char* name);

  int32_t m_width = 0;
  int32_t m_height = 0;
};
