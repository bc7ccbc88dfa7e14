// What the preprocess stage asks of its preprocess filter beyond the band
// filter framework.
//
// The scanner thread hands the stage its preprocess filter as a CVyrFilter
// (the framework answers the step-state queries and takes the window
// counts); the stage reaches the filter's own page operations through this
// interface, which the preprocess filter (filters/VyrPreprocFilter.h)
// implements. A filter without it cannot preprocess a
// page, and the stage refuses it.
#pragma once

#include <cstdint>

#include "foundation/results/VyrImageRasterAndInformation.h"

class CVyrPreprocFilterInterface {
 public:
  // The expected width, height and byte size of a JPEG page of a side
  // (0 front, 1 back); false for another side.
  virtual bool SetJpegData(uint32_t side, int32_t width, int32_t height, uint64_t size) = 0;
  // One side: a JPEG page stays JPEG when `onlyJpegAcceptedProcess` says
  // that nothing left needs its pixels, else it is decoded.
  virtual bool PageFilterCore(CVyrImageRasterAndInformation& image, bool onlyJpegAcceptedProcess) = 0;
  // Both sides of a sheet; false when their feeding types differ.
  virtual bool PageFilterDuplex(CVyrImageRasterAndInformation& first, CVyrImageRasterAndInformation& second) = 0;
  // True when every step still to run on the page accepts a JPEG image.
  virtual bool IsOnlyJpegAcceptedProcess(CVyrImageRasterAndInformation& image) = 0;

 protected:
  // The filter is owned and deleted as a CVyrFilter, never through this.
  ~CVyrPreprocFilterInterface() = default;
};
