// What the scanner thread's object is handed when it is made: the makers of
// the parts that are built on the scanner thread (the pipeline's stages)
// or beside it (the user interface's continue-scan box). The product's
// composition root fills it; an object made without them runs its threads
// with plain stages that only carry a batch to its end, and answers the
// continue-scan question No.
#pragma once

#include "acquisition/VyrContinueScanBox.h"
#include "acquisition/VyrPipelineStages.h"

struct VyrScanThreadParts {
  // Not owned; it outlives every object it is handed to.
  const CVyrPipelineStageMaker* stages = nullptr;
  VyrContinueScanBoxMaker continueScanBox = nullptr;
};
