// The Korrix family's output stage: ReplaceDriverProcess
// gives the object a CVyrKorrixDriverProcess on its page-to-output queue,
// its host-side sense data and its shared error word.
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "filters/VyrKorrixFilter.h"
#include "korrix/VyrVSKorrix.h"
#include "pipeline/VyrKorrixDriverProcess.h"

namespace {

// A Korrix object whose band-filter factory can be told to make none.
struct Korrix : CVyrVSKorrix {
  bool noFilter = false;
  int filtersMade = 0;
  CVyrKorrixFilter* CreateDriverFilterObject() override {
    // Returns before counting, so filtersMade holds only the requests that were passed on to the
    // real factory.
    if (noFilter) return nullptr;
    ++filtersMade;
    return CVyrVSKorrix::CreateDriverFilterObject();
  }
  // Null when there is no stage and also when the stage is of another type, so a non-null result
  // checks the type as well.
  CVyrKorrixDriverProcess* Stage() const { return dynamic_cast<CVyrKorrixDriverProcess*>(GetDriverProcess()); }
  std::atomic<uint32_t>* ErrorWord() { return &m_dwErrorThreadId; }
  CVyrRequestSenseData HostSense() const { return m_RequestSense[CVyrVSBase::DRIVER]; }
};

struct KorrixStageFixture : ::testing::Test {
  // Declared before korrix so that it is set up before the object is built and lasts until after
  // the object is destroyed.
  vyrtest::RegistrySandbox sandbox{{"HKCU\\" + vyrtest::RegistrySandbox::ProgramKeyPath()}};
  Korrix korrix;
};

TEST_F(KorrixStageFixture, ReplaceDriverProcessMakesAKorrixStagePointedAtTheObject) {
  ASSERT_EQ(korrix.GetDriverProcess(), nullptr);
  ASSERT_EQ(korrix.ReplaceDriverProcess(), 0);
  CVyrKorrixDriverProcess* first = korrix.Stage();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetErrorThreadIdPointer(), korrix.ErrorWord());
  EXPECT_EQ(korrix.filtersMade, 1);

  ASSERT_EQ(korrix.ReplaceDriverProcess(), 0);
  // The new pointer is not compared with first: that stage is already gone, and its address may
  // have been used again.
  EXPECT_NE(korrix.Stage(), nullptr);
  EXPECT_EQ(korrix.filtersMade, 2) << "each stage owns a filter of its own (the old one went with its stage)";
}

TEST_F(KorrixStageFixture, NoBandFilterKeepsTheStageAndAnswersMinus4996) {
  ASSERT_EQ(korrix.ReplaceDriverProcess(), 0);
  CVyrOutputStage* kept = korrix.GetDriverProcess();
  korrix.noFilter = true;
  // A failed replacement must not cost the object its working stage, hence the pointer comparison
  // that follows.
  EXPECT_EQ(korrix.ReplaceDriverProcess(), -4996);
  EXPECT_EQ(korrix.GetDriverProcess(), kept);
}

TEST_F(KorrixStageFixture, GetImageDataBetweenBatchesReachesTheStage) {
  ASSERT_EQ(korrix.ReplaceDriverProcess(), 0);
  IVSImageData* page = nullptr;
  EXPECT_EQ(korrix.GetImageData(&page), -4999);
  EXPECT_EQ(page, nullptr);
  // Sense key 5 with ASC 2Ch and ASCQ 0 is SCSI's illegal request, command sequence error: a page
  // was asked for while no batch was running.
  const CVyrRequestSenseData sense = korrix.HostSense();
  EXPECT_EQ(sense.GetValue(CVyrRequestSenseData::SenseKey), 5u);
  EXPECT_EQ(sense.GetValue(CVyrRequestSenseData::ASC), 0x2Cu);
  EXPECT_EQ(sense.GetValue(CVyrRequestSenseData::ASCQ), 0u);
}

TEST_F(KorrixStageFixture, TheFamilyDefaultKeepsTheStage) {
  ASSERT_EQ(korrix.ReplaceDriverProcess(), 0);
  CVyrOutputStage* kept = korrix.GetDriverProcess();
  // The qualified name bypasses the virtual override and runs the family's own version, which
  // reports success without touching the stage.
  EXPECT_EQ(korrix.CVyrVSLumo::ReplaceDriverProcess(), 0);
  EXPECT_EQ(korrix.GetDriverProcess(), kept);
}

}  // namespace
