// The stage each pipeline thread runs.
#include <gtest/gtest.h>

#include "foundation/messages/VyrMsgQueue.h"
#include "pipeline/VyrEditImageProcess.h"
#include "pipeline/VyrEditPageImageProcess.h"
#include "pipeline/VyrPipelineStageFactory.h"
#include "pipeline/VyrPreprocImageProcess.h"

namespace {

// Asks one factory for the preprocess, band and page stages over the same two queues and checks
// the class of each by its run-time type.
TEST(PipelineStageFactory, EachThreadGetsItsOwnStage) {
  // Declared ahead of the stages, so both queues outlive the stages given their addresses.
  CVyrMsgQueue from;
  CVyrMsgQueue to;
  const CVyrPipelineStageFactory stages;
  const auto preprocess = stages.CreateStage(VyrPipelineStage::Preprocess, &from, &to, nullptr);
  const auto band = stages.CreateStage(VyrPipelineStage::Band, &from, &to, nullptr);
  const auto page = stages.CreateStage(VyrPipelineStage::Page, &from, &to, nullptr);
  // A cast of null gives null, so a stage that was not created fails here too.
  EXPECT_NE(dynamic_cast<CVyrPreprocImageProcess*>(preprocess.get()), nullptr);
  EXPECT_NE(dynamic_cast<CVyrEditImageProcess*>(band.get()), nullptr);
  EXPECT_NE(dynamic_cast<CVyrEditPageImageProcess*>(page.get()), nullptr);
}

}  // namespace
