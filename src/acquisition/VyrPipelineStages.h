// The stages the preprocess, band and page threads run.
//
// The stage classes are built on this folder (src/pipeline), so the
// scanner thread's object is handed what makes them when it is made
// (VyrScanThreadParts.h); the product hands it the pipeline's own.
#pragma once

#include <memory>

#include "foundation/messages/VyrProcess.h"

class CVyrMsgQueue;
class CVyrVS;

enum class VyrPipelineStage { Preprocess, Band, Page };

class CVyrPipelineStageMaker {
 public:
  virtual ~CVyrPipelineStageMaker() = default;
  // A new stage of the kind between the two queues; the page stage talks
  // to `scanner` (its panel, ERROR CLEAR and sense data). Null when it
  // cannot be made.
  virtual std::unique_ptr<CVyrProcess> CreateStage(VyrPipelineStage stage, CVyrMsgQueue* from, CVyrMsgQueue* to,
                                                   CVyrVS* scanner) const = 0;
};
