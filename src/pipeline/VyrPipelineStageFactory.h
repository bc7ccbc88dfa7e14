// The stages of the pipeline threads: page assembly, band and page
// processing, made for the scanner thread's object (its stage maker).
#pragma once

#include "acquisition/VyrPipelineStages.h"
#include "pipeline/VyrEditPageImageProcess.h"

class CVyrPipelineStageFactory final : public CVyrPipelineStageMaker {
 public:
  // `prescanController` makes the page stage's prescan dialog controller;
  // without one a prescan cannot be shown and fails its page.
  explicit CVyrPipelineStageFactory(CVyrEditPageImageProcess::PrescanControllerFactory prescanController = nullptr);

  std::unique_ptr<CVyrProcess> CreateStage(VyrPipelineStage stage, CVyrMsgQueue* from, CVyrMsgQueue* to,
                                           CVyrVS* scanner) const override;

 private:
  const CVyrEditPageImageProcess::PrescanControllerFactory m_PrescanController;
};
