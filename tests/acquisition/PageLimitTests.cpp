// The page limit: how many pages may be in flight, and the wait for the
// host when they are.
#include <gmock/gmock.h>

#include <thread>

#include "acquisition/AcquisitionTestSupport.h"

namespace acqtest {
namespace {

class PageLimitTest : public ScanFixture {
 protected:
  ScanSettings settings;  // colour A4 at 300 dpi: 3508 lines of 7440 bytes
};

TEST_F(PageLimitTest, APageIsItsLinesTimesItsLineBytes) {
  ApplyScanSettings(*scan, settings);
  EXPECT_EQ(scan->GetScanSize(), 26099520u);
}

struct LimitCase {
  const char* name;
  bool duplex;
  uint32_t compression;
  uint32_t resolution;
  uint32_t bits;
  uint32_t expected;
};

class PageLimitTableTest : public PageLimitTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(PageLimitTableTest, FromTheMemoryBudget) {
  settings.duplex = GetParam().duplex;
  settings.compression = GetParam().compression;
  settings.resolution = GetParam().resolution;
  settings.bits = GetParam().bits;
  ApplyScanSettings(*scan, settings);
  EXPECT_EQ(scan->GetMaxNumOfScanPages(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Budget, PageLimitTableTest,
                         ::testing::Values(LimitCase{"simplex", false, 0, 300, 8, 12},
                                           LimitCase{"combinedDuplex", true, 0, 300, 8, 6},
                                           LimitCase{"combinedDuplexJpeg", true, 0x80, 300, 8, 7},
                                           LimitCase{"simplexJpeg", false, 0x80, 300, 8, 13},
                                           LimitCase{"above300MB", false, 0, 1200, 16, 1},
                                           LimitCase{"above300MBDuplexJpeg", true, 0x80, 1200, 16, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RegistryCase {
  const char* name;
  uint32_t value;
  uint32_t expected;
};

class PageLimitRegistryTest : public PageLimitTest, public ::testing::WithParamInterface<RegistryCase> {};

TEST_P(PageLimitRegistryTest, MaxNumOfScanPagesReplacesItWhenAtLeastTheMinimum) {
  SetGeneral("MaxNumOfScanPages", GetParam().value);
  ApplyScanSettings(*scan, settings);
  EXPECT_EQ(scan->GetMaxNumOfScanPages(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Registry, PageLimitRegistryTest,
                         ::testing::Values(RegistryCase{"zero", 0, 12}, RegistryCase{"minusOne", 0xFFFFFFFFu, 12},
                                           RegistryCase{"one", 1, 1}, RegistryCase{"thousand", 1000, 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

// A filter that needs both sides of a sheet (here four-point detection for
// colour saturation) needs both of their pages in flight: at least 2, also
// when one page is beyond the budget or the registry asks fewer; a sheet
// whose sides share one page image needs only 1.
struct MinimumCase {
  const char* name;
  bool duplex;
  int32_t registryValue;  // -1: no value
  uint32_t expected;
};

class PageLimitMinimumTest : public PageLimitTest, public ::testing::WithParamInterface<MinimumCase> {};

TEST_P(PageLimitMinimumTest, IsTwoForAFilterThatNeedsBothSidesApart) {
  if (GetParam().registryValue >= 0) SetGeneral("MaxNumOfScanPages", static_cast<uint32_t>(GetParam().registryValue));
  settings.duplex = GetParam().duplex;
  settings.resolution = 1200;
  settings.bits = 16;  // a page above the whole budget
  ApplyScanSettings(*scan, settings);
  scan->FilterSettingsAt(CVyrSetting::DRIVER, CVyrSetting::FRONT, 0)->Record()->nColorSaturationMode = 1;
  EXPECT_EQ(scan->GetMaxNumOfScanPages(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Minimum, PageLimitMinimumTest,
                         ::testing::Values(MinimumCase{"simplex", false, -1, 2},
                                           MinimumCase{"simplexRegistryOne", false, 1, 2},
                                           MinimumCase{"simplexRegistryThree", false, 3, 3},
                                           MinimumCase{"combinedDuplex", true, -1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PageLimitTest, ThrowsForAPageOfNoBytesOrNoUnit) {
  settings.length = 0;
  ApplyScanSettings(*scan, settings);
  EXPECT_THROW(scan->GetMaxNumOfScanPages(), int32_t);
  settings.length = 14032;
  settings.mud = 0;
  ApplyScanSettings(*scan, settings);
  EXPECT_THROW(scan->GetScanSize(), int32_t);
}

// With two pages in flight and a host that fetches nothing, the third
// sheet waits until a page is handed over.
TEST_F(PageLimitTest, TheThirdSheetWaitsForAPageToBeGivenBack) {
  SetGeneral("MaxNumOfScanPages", 2);
  settings.composition = CVyrWindowData::kCompositionGray;
  settings.maxDocuments = 3;
  ApplyScanSettings(*scan, settings);
  for (int i = 0; i < 4; ++i) scanner.AddSheet(ScannerSimulator::GeneratedSheet(2480 * 10));
  scan->holdSemaphores = true;
  ASSERT_TRUE(scan->StartThread());
  ASSERT_TRUE(scan->WaitForPageWait(3));
  // The third pass waits on the semaphore: two pages held, no third load.
  EXPECT_FALSE(scan->WaitForBatchDone(200));
  EXPECT_EQ(scan->HeldSemaphores(), 2u);
  EXPECT_EQ(scanner.SheetsTaken(), 2);
  EXPECT_EQ(CountCommands({0x31, 0x01}), 2);
  scan->LetOneSemaphoreGo();
  ASSERT_TRUE(scan->WaitForBatchDone());
  scan->WaitVSThreads();
  EXPECT_EQ(scanner.SheetsTaken(), 3);
  EXPECT_EQ(scan->HeldSemaphores(), 2u);
}

// Pages held back give no unit back: the host's abort ends the wait, and
// the batch ends without a further sheet and without an error.
TEST_F(PageLimitTest, TheHostsAbortEndsTheWaitForAPageSlot) {
  SetGeneral("MaxNumOfScanPages", 2);
  settings.composition = CVyrWindowData::kCompositionGray;
  ApplyScanSettings(*scan, settings);
  for (int i = 0; i < 4; ++i) scanner.AddSheet(ScannerSimulator::GeneratedSheet(2480 * 10));
  scan->holdSemaphores = true;
  ASSERT_TRUE(scan->StartThread());
  ASSERT_TRUE(scan->WaitForPageWait(3));
  EXPECT_FALSE(scan->WaitForBatchDone(200));
  scan->SetAbort(true);
  ASSERT_TRUE(scan->WaitForBatchDone());
  scan->WaitVSThreads();
  scan->SetAbort(false);
  EXPECT_EQ(scanner.SheetsTaken(), 2);
  for (const Seen& seen : scan->Recorded()) EXPECT_NE(seen.type, VYR_MSG_ERROR);
}

TEST_F(PageLimitTest, WaitForPreviousProcessReturnsOnceItsOwnMessageIsDeleted) {
  settings.composition = CVyrWindowData::kCompositionGray;
  ApplyScanSettings(*scan, settings);
  // Nothing runs the pipeline: the test deletes what the wait pushed.
  std::thread host([this] {
    CVyrMsg* message = nullptr;
    ASSERT_TRUE(scan->ScanQueue().Pop(message, 20000));
    EXPECT_EQ(message->GetType(), VYR_MSG_SEMAPHORE);
    delete message;
  });
  EXPECT_TRUE(scan->WaitForPreviousProcess());
  host.join();
}

}  // namespace
}  // namespace acqtest
