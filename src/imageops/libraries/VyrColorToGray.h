// CVyrColorToGray: 24-bit colour (pixel order) to 8-bit gray with the
// system's own weights, 307 : 604 : 113 out of 1024, in one pass; it needs
// no library.
#pragma once

#include "foundation/results/VyrImageRasterAndInformation.h"
#include "imageops/libraries/VyrIpBase.h"

class CVyrColorToGray : public CVyrIpBase {
 public:
  CVyrColorToGray() = default;
  ~CVyrColorToGray() override = default;

  bool raw_GetProcAddress() override { return true; }

  // In place: the gray image takes over the image's results, states and
  // side data. False for anything but pixel-order 24-bit colour in memory.
  static bool ColorToGray(CVyrImageRasterAndInformation& image);
  // Into `destination` (reused when it is 8-bit of the source's size),
  // which shares the source's results and carries copies of its states
  // and side data: the source keeps its own.
  static bool ColorToGray(CVyrImageRasterAndInformation& source, CVyrImageRasterAndInformation& destination);

  // The gray of pixel bytes b0, b1, b2.
  static uint8_t GrayOf(const uint8_t* pixel) {
    return static_cast<uint8_t>((307u * pixel[0] + 604u * pixel[1] + 113u * pixel[2]) >> 10);
  }
  // The results shared, the states and side data copied from `source`.
  static bool CopyInformation(CVyrImageRasterAndInformation& destination, CVyrImageRasterAndInformation& source);
};
