// The stage each pipeline thread runs.
#include <gtest/gtest.h>

#include "acquisition/VyrPipelineStages.h"
#include "foundation/messages/VyrMsgQueue.h"
#include "pipeline/VyrEditImageProcess.h"
#include "pipeline/VyrEditPageImageProcess.h"
#include "pipeline/VyrPreprocImageProcess.h"

namespace {

TEST(PipelineStageFactory, EachThreadGetsItsOwnStage) {
  CVyrMsgQueue from;
  CVyrMsgQueue to;
  const auto preprocess = CreatePipelineStage(VyrPipelineStage::Preprocess, &from, &to, nullptr);
  const auto band = CreatePipelineStage(VyrPipelineStage::Band, &from, &to, nullptr);
  const auto page = CreatePipelineStage(VyrPipelineStage::Page, &from, &to, nullptr);
  EXPECT_NE(dynamic_cast<CVyrPreprocImageProcess*>(preprocess.get()), nullptr);
  EXPECT_NE(dynamic_cast<CVyrEditImageProcess*>(band.get()), nullptr);
  EXPECT_NE(dynamic_cast<CVyrEditPageImageProcess*>(page.get()), nullptr);
}

}  // namespace
