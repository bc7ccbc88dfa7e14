// What the scanner object asks of its output stage, the last stage of the
// pipeline.
//
// The output stage has no thread of its own: the host's calls run it on the
// host's thread under the command lock. The scanner object reaches it for
// the next page as the host's page object, the results of the last finished
// page, the latest answer to the continue-scan question, and the scanned
// area of the current page that the scanner family answers the host. The stage itself (pipeline/VyrDriverProcess.h)
// sits above this folder, so the scanner object holds it through this interface.
#pragma once

#include <cstdint>

#include "foundation/results/VyrDetectedInformation.h"
#include "foundation/results/VyrDetectionResults.h"

// The page object that GetImageData hands to the host.
class IVSImageData;

class CVyrOutputStage {
 public:
  virtual ~CVyrOutputStage() = default;

  // Waits for the next page and hands it over; 0, or the stage's code
  // (-4996 no page, -4999 check condition, -4501 null pointer). The wait
  // has no limit: the page thread fills the stage's queue.
  virtual int32_t GetImageData(IVSImageData** imageData) = 0;
  // The results of the last finished page; null when the stage has none.
  virtual const DETECTEDINFORMATION* GetPageResults() const = 0;
  // The latest continue-scan answer (cbSize 16).
  virtual const SCANNINGRESULT& GetScanningResult() const = 0;
  // The host's READ of the scanned area of the current page (at most
  // `length` bytes); 0 or the stage's code. A stage that keeps no scanned
  // area answers -1, as a READ the scanner does not know.
  virtual int32_t ReadScannedArea(uint8_t* /*data*/, uint32_t /*length*/) { return -1; }
};
