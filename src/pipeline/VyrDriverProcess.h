// The output stage: the last stage of the pipeline, which turns the
// messages of one page into the page the host fetches.
//
// It has no thread: GetImageData, READ and OBJECT POSITION pump its input
// queue (the queue the page stage fills) on the host's thread, under the
// command lock. It keeps the results of the last finished page and the
// latest continue-scan answer, which the host copies out through the
// scanner object's page-information and scanning-result calls.
//
// Declared here is what the scanner object reads of the stage. The stage's
// construction, its message handlers, the page assembly, READ and the
// rescan path come with the pipeline; until then the scanner object holds
// no output stage and its result calls answer -4996.
#pragma once

#include <cstdint>

#include "foundation/messages/VyrProcess.h"
#include "foundation/results/VyrDetectedInformation.h"
#include "foundation/results/VyrDetectionResults.h"
#include "scanner/VyrOutputStage.h"

class CVyrDriverProcess : public CVyrProcess, public CVyrOutputStage {
 public:
  using CVyrProcess::CVyrProcess;

  // Pumps the queue to the end of the page's results and hands the page to
  // the host (see CVyrOutputStage).
  int32_t GetImageData(IVSImageData** imageData) override;
  const DETECTEDINFORMATION* GetPageResults() const override { return m_PageResults.GetDetectedInformation(); }
  const SCANNINGRESULT& GetScanningResult() const override { return m_ScanningResult; }

 protected:
  // The results block of the last finished page, shared with its image.
  CVyrDetectedInformation m_PageResults;
  // The last continue-scan answer.
  SCANNINGRESULT m_ScanningResult;
};
