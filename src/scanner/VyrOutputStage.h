// What the scanner object asks of its output stage, the last stage of the
// pipeline.
//
// The output stage has no thread of its own: the host's calls run it on the
// host's thread under the command lock. The scanner object reaches it for
// the next page, as the host's page object or as the bytes of a READ; to
// wait for a page to start; to end a batch and to begin the next; for the
// results of the last finished page, the latest answer to the continue-scan
// question, and the scanned area of the current page that the scanner
// family answers the host. The stage itself (pipeline/VyrDriverProcess.h)
// sits above this folder, so the scanner object holds it through this
// interface.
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
  // The host's READ of image data: the next bytes of the current page; 0,
  // or -4999 with the residue (or the error's sense data) in the host-side
  // sense data.
  virtual int32_t ReadImage(uint8_t* data, uint32_t length) = 0;
  // Waits for the next page to start: 0; -5000 at the end of the batch and
  // -4999 after an error, both already told to the host's notification.
  virtual int32_t WaitForImageStart() = 0;
  // Ends what the batch still holds for the host: pumps to its batch-done
  // (waiting without a limit while the batch runs) and drops its pages.
  virtual void AbortProcess() = 0;
  // A new batch: the end and the error of the last one are forgotten, so
  // the host's fetching pumps again.
  virtual void Reset() = 0;
  // The batch's batch-done has arrived; an error message has arrived.
  virtual bool IsBatchEnded() const = 0;
  virtual bool IsErrorSeen() const = 0;
  // The page kept for a rescan of the side (0 front, 1 back) is stored
  // complete; false for any other side.
  virtual bool IsKeptPageStored(uint32_t side) const = 0;
  // The results of the last finished page; null when the stage has none.
  virtual const DETECTEDINFORMATION* GetPageResults() const = 0;
  // The latest continue-scan answer (cbSize 16).
  virtual const SCANNINGRESULT& GetScanningResult() const = 0;
  // The host's READ of the scanned area of the current page (at most
  // `length` bytes); 0 or the stage's code. A stage that keeps no scanned
  // area answers -1, as a READ the scanner does not know.
  virtual int32_t ReadScannedArea(uint8_t* /*data*/, uint32_t /*length*/) { return -1; }
  // The host's RESCAN: the current page is rebuilt from the page kept for
  // the settings model's current side; 0, or the stage's code. A stage
  // that keeps no pages answers -4996.
  virtual int32_t Rescan() { return -4996; }
  // The host's DISCARD with its data block (byte 0: 0 front, else back):
  // the kept page of that side is dropped; 0, or -4996 when there was none.
  virtual int32_t Discard(const uint8_t* /*data*/, uint32_t /*length*/) { return -4996; }
};
