// What the page stage asks of its page filter.
//
// The page stage holds its filter through this interface, so that the
// stage can be run with any page filter (the family's, or a test's). The
// scanner thread sends one down the pipeline in a VYR_PAGEFILTER_OBJECT
// message of the type below; a page stage that has received none makes the
// default one (filters/VyrPageStageFilterFactory.h).
#pragma once

#include <cstdint>

#include "foundation/messages/VyrMsg.h"
#include "foundation/messages/VyrMsgQueue.h"
#include "foundation/results/VyrImageRasterAndInformation.h"

class CVyrPageStageFilter {
 public:
  virtual ~CVyrPageStageFilter() = default;

  virtual void SetWindowCount(uint32_t frontCount, uint32_t backCount) = 0;
  // A preview run neither compresses nor enlarges the page.
  virtual void SetPreview(bool preview) = 0;
  // Where a final run delivers its finished image messages; null for a
  // preview run, which leaves the page with the caller. Not owned.
  virtual void SetOutputQueue(CVyrMsgQueue* queue) = 0;
  // Runs the page steps on one side. True with `image` set to null once
  // the page has been handed on to the output queue; true with `image` kept
  // when no queue is attached; false with `image` kept after a failure.
  virtual bool PageFilter(CVyrImageRasterAndInformation*& image, uint32_t side) = 0;
  // Both sides of a sheet together. Whatever the filter hands on it moves
  // out of the two images; the caller deletes what is left.
  virtual bool PageFilter_Duplex(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back,
                                 bool duplexOutput, bool duplexFourPointDetection) = 0;
};

// The message that carries the page filter (tag VYR_PAGEFILTER_OBJECT).
using CVyrPageFilterMsg = CVyrTagPtrMsg<CVyrPageStageFilter>;
