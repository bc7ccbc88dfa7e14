// What the band stage asks of its band filter.
//
// The band stage holds its band filter (a CVyrFilter of the scanner family)
// through this interface, so that the stage can be run with any band
// filter. The filters wrap themselves in it (filters/VyrStageFilterAdapters.h),
// and the scanner thread sends the wrapped filter down the pipeline in a
// VYR_FILTER_OBJECT message of the type below.
//
// The filter keeps one input image per side. The stage attaches each side
// image there, runs the common part on it, and at the side's end runs the
// individual part once per window into an image of its own.
#pragma once

#include <cstdint>

#include "foundation/messages/VyrImgMsg.h"
#include "foundation/messages/VyrMsg.h"
#include "foundation/results/VyrImageRasterAndInformation.h"

class CVyrBandStageFilter {
 public:
  virtual ~CVyrBandStageFilter() = default;

  virtual void SetWindowCount(uint32_t frontCount, uint32_t backCount) = 0;
  // Moves the image into the side's input image, replacing what was there.
  virtual bool SetImageToEditImageFilter(CVyrImageRasterAndInformation& image, uint32_t side) = 0;
  virtual bool EditImageFilter_CommonPart_Simplex(uint32_t imageStatus, uint32_t side) = 0;
  // Both sides' input images together; called with the back.
  virtual bool EditImageFilter_CommonPart_Duplex(uint32_t imageStatus, uint32_t side) = 0;
  // Names the window the next individual part works for.
  virtual bool SetWindowIDToEditImageFilter(uint32_t side, uint32_t windowId) = 0;
  // Fills `image` from the side's input image (taken over when `takeOver`,
  // else copied, the input staying for a later window) and runs the
  // per-window steps.
  virtual bool EditImageFilter_IndividualPart(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side,
                                              bool takeOver) = 0;
  // Empties the side's input image; true also when it was empty.
  virtual bool DiscardImageFromEditImageFilter(uint32_t side) = 0;

  // ---- calibration data of the scan ----
  // Builds the side's shading correction from its black (first) and white
  // (second) shading lines.
  virtual bool SetShadingData(CVyrImageRasterAndInformation& black, CVyrImageRasterAndInformation& white,
                              uint32_t side) = 0;
  // The side's background average, as the shading-data message carries it.
  virtual bool SetBackgroundEntry(uint32_t side, const CVyrShadingDataMsg::Record& entry) = 0;
  // Keeps a copy of the side's background image.
  virtual bool SetBackgroundImageData(CVyrImageRasterAndInformation& image, uint32_t side) = 0;
  // Lets go of what the warp correction prepared from the previous
  // background images.
  virtual bool ReleaseContourInfo() = 0;
};

// The message that carries the band filter (tag VYR_FILTER_OBJECT).
using CVyrBandFilterMsg = CVyrTagPtrMsg<CVyrBandStageFilter>;
