// The output stage in resampling mode: each side's page is kept for the
// host's RESCAN and DISCARD, READ serves only the page a RESCAN rebuilt.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "OutputStageTestSupport.h"
#include "common/TestSupport.h"
#include "foundation/system/RegistryKey.h"
#include "platform/Platform.h"
#include "scanner/VyrScannerObject.h"
#include "scanner/VyrVSLumo.h"

namespace {

using stagetest::MakeImage;
using stagetest::NotifyRecorder;

// A page pushed here stays in the queue until a test pumps it or Rescan does. Each test then looks
// at two places: the kept page of a side, and the current page that READ serves.
class Resampling : public stagetest::StageFixture {
 protected:
  // The base comes first because it builds the model's stage and begins the batch. The settings
  // change after that, so the stage has to look them up while it works, not at construction.
  void SetUp() override {
    StageFixture::SetUp();
    // The family's scanner sends front and back in one stream.
    Model().m_bMultiStream = 1;
    SetCount(CVyrSetting::FRONT, 1);
    SetCount(CVyrSetting::BACK, 1);
    CVyrDefineScanModeData& option = *Model().OptionControlAt(CVyrSetting::DRIVER, CVyrSetting::FRONT, 0);
    MakePage(option, CVyrDefineScanModeData::kPageOptionControl);
    ASSERT_TRUE(option.SetValue(CVyrDefineScanModeData::ResamplingOn, 1));
    // Without this check a switch that did not take effect would let the tests run in the ordinary
    // mode and fail for unclear reasons.
    ASSERT_TRUE(Model().IsResamplingOn());
    VyrScannerRef object = GetVirtualScan();
    ASSERT_NE(object, nullptr);
    object->SetNotifyErrorInfo(&NotifyRecorder::Callback, &m_recorder);
  }
  // The callback points at m_recorder, so it is cleared before the fixture goes. The null test
  // matters because googletest runs TearDown even after SetUp has failed.
  void TearDown() override {
    if (VyrScannerRef object = FindVirtualScan()) object->SetNotifyErrorInfo(nullptr, nullptr);
    RemoveVirtualScan();
    StageFixture::TearDown();
  }

  // Pumps everything queued, as the host's calls would.
  void PumpAll() {
    while (m_queue.GetCount() > 0) m_stage->ProcessMessage();
  }
  // One READ through the stage's READ of the host.
  std::vector<uint8_t> Read(uint32_t length, int32_t& code) {
    std::vector<uint8_t> bytes(length, 0xEE);
    code = m_stage->ReadImage(bytes.data(), length);
    return bytes;
  }
  // A kept-page side set of one image, its bytes in `bytes`.
  void PushPage(int32_t side, uint8_t seed, std::vector<uint8_t>& bytes, int32_t xres = 300) {
    // One chunk of 16 * 4 pixels at 8 bits, 64 bytes. They are copied before the push, since the
    // image belongs to the stage's messages afterwards.
    CVyrImageRasterAndInformation* image = MakeImage(16, 4, 8, seed, side, 0, xres, xres);
    bytes = stagetest::BytesOf(*image);
    PushSide(stagetest::SideOf({image}, side));
  }
  // The host's DISCARD carries the side as one data byte.
  int32_t Discard(uint8_t side) { return m_stage->Discard(&side, 1); }

  NotifyRecorder m_recorder;
};

TEST_F(Resampling, AReadRightAfterThePagesEndIsRefusedUntilARescan) {
  std::vector<uint8_t> bytes;
  PushPage(0, 1, bytes);
  PumpAll();
  ASSERT_NE(m_stage->GetKeptPage(0), nullptr);
  EXPECT_TRUE(m_stage->GetKeptPage(0)->IsStored()) << "the page is kept";
  EXPECT_EQ(m_stage->GetCurrentImage(), nullptr) << "the current page is not touched";
  int32_t code = 0;
  Read(16, code);
  EXPECT_EQ(code, -4999);
  EXPECT_TRUE(SenseIs(5, 0x2C, 0x00));
}

// A RESCAN serves the kept page, whether the page was pumped in before it
// or the RESCAN pumps it in itself; the first RESCAN of a batch has no
// current page to empty and makes one.
class RescanServes : public Resampling, public ::testing::WithParamInterface<bool> {};

TEST_P(RescanServes, ThenReadDeliversTheKeptPageAndItsResidue) {
  std::vector<uint8_t> bytes;
  PushPage(0, 3, bytes);
  // With false the page is still queued at Rescan, which then has to process the messages itself.
  if (GetParam()) PumpAll();
  ASSERT_EQ(m_stage->GetCurrentImage(), nullptr);
  ASSERT_EQ(m_stage->Rescan(), 0);
  int32_t code = 0;
  EXPECT_EQ(Read(static_cast<uint32_t>(bytes.size()), code), bytes);
  EXPECT_EQ(code, 0);
  // The page is drained: the next READ reports its whole length as residue.
  Read(8, code);
  EXPECT_EQ(code, -4999);
  // Nothing is left to deliver, so the residue is 8 requested minus 0 delivered.
  EXPECT_EQ(m_sense.GetValueOr(CVyrRequestSenseData::Information, 0), 8u);
  // The kept page stays: a second RESCAN serves it again.
  ASSERT_EQ(m_stage->Rescan(), 0);
  EXPECT_EQ(Read(static_cast<uint32_t>(bytes.size()), code), bytes);
  EXPECT_EQ(code, 0);
  // The drained READ may have told the host -4999, so the list need not be empty; what must not be
  // its last entry is the failure code of a RESCAN.
  EXPECT_TRUE(m_recorder.codes.empty() || m_recorder.codes.back() != -4996);
}

INSTANTIATE_TEST_SUITE_P(PumpedBefore, RescanServes, ::testing::Bool());

TEST_F(Resampling, RescanServesTheCurrentSidesPage) {
  std::vector<uint8_t> front;
  std::vector<uint8_t> back;
  PushPage(0, 5, front);
  PushPage(1, 9, back);
  PumpAll();
  // The model's side selects the page, not the order of arrival: the back came last, yet the front
  // is served again after the switch to 0.
  Model().SetCurrentSide(1);
  ASSERT_EQ(m_stage->Rescan(), 0);
  int32_t code = 0;
  EXPECT_EQ(Read(static_cast<uint32_t>(back.size()), code), back);
  Model().SetCurrentSide(0);
  ASSERT_EQ(m_stage->Rescan(), 0);
  EXPECT_EQ(Read(static_cast<uint32_t>(front.size()), code), front);
}

TEST_F(Resampling, DiscardOfAnEmptySideFailsAndOfAKeptFrontDropsItAndTheCurrentPage) {
  std::vector<uint8_t> bytes;
  PushPage(0, 2, bytes);
  PumpAll();
  EXPECT_EQ(Discard(1), -4996) << "the back has no kept page";
  // The rescan succeeds, so the failed discard of the back left the front alone. It also creates a
  // current page, giving the next discard both pages to drop.
  ASSERT_EQ(m_stage->Rescan(), 0);
  EXPECT_EQ(Discard(0), 0);
  // The kept page object itself remains after a discard; it is emptied, not deleted.
  EXPECT_EQ(m_stage->GetKeptPage(0)->GetSize(), 0u);
  EXPECT_FALSE(m_stage->GetKeptPage(0)->IsStored());
  EXPECT_EQ(m_stage->GetCurrentImage(), nullptr);
  int32_t code = 0;
  Read(4, code);
  EXPECT_EQ(code, -4999);
  EXPECT_TRUE(SenseIs(5, 0x2C, 0x00));
  EXPECT_EQ(Discard(0), -4996) << "discarded once";
}

TEST_F(Resampling, DiscardWithoutDataBytesNamesTheFront) {
  std::vector<uint8_t> bytes;
  PushPage(0, 2, bytes);
  PumpAll();
  // No pointer and a length of 0 are accepted and mean side 0.
  EXPECT_EQ(m_stage->Discard(nullptr, 0), 0);
  EXPECT_EQ(m_stage->GetKeptPage(0)->GetSize(), 0u);
}

TEST_F(Resampling, RescanAtTheEndOfTheBatchAnswersMinus4999AndTellsTheHost) {
  PushBatchDone();
  EXPECT_EQ(m_stage->Rescan(), -4999);
  EXPECT_TRUE(SenseIs(5, 0x2C, 0x00));
  // The exact list shows that the host is told once, not once per message processed.
  EXPECT_EQ(m_recorder.codes, (std::vector<int32_t>{-4999}));
}

TEST_F(Resampling, RescanAfterAnErrorKeepsTheErrorsSense) {
  Push(stagetest::ErrorMessage(3, 0x8000));
  EXPECT_EQ(m_stage->Rescan(), -4999);
  // Code 0x8000 splits into ASC 0x80 and ASCQ 0x00. The 5/2C/00 of a batch's end must not replace
  // it.
  EXPECT_TRUE(SenseIs(3, 0x80, 0x00));
  EXPECT_EQ(m_recorder.codes, (std::vector<int32_t>{-4999}));
}

TEST_F(Resampling, TheEndOfTheBatchDropsTheKeptPages) {
  std::vector<uint8_t> bytes;
  PushPage(0, 2, bytes);
  PushBatchDone();
  PumpAll();
  EXPECT_FALSE(m_stage->GetKeptPage(0)->IsStored());
  EXPECT_EQ(m_stage->GetKeptPage(0)->GetSize(), 0u);
}

// The resample step hands the page over as it was kept only when the
// RESCAN asks for that page's resolution and composition.
struct AskedWindow {
  // The name becomes part of the test's name, so it has to be unique and made of letters and
  // digits.
  const char* name;
  uint32_t xres;
  uint32_t composition;
  uint32_t bps;
  int32_t expected;
};

class ResampleStep : public Resampling, public ::testing::WithParamInterface<AskedWindow> {};

TEST_P(ResampleStep, RebuildsOnlyThePageAsKept) {
  const AskedWindow& row = GetParam();
  // The kept page has 300 dpi and 8-bit gray, the defaults of PushPage. A window at 200 dpi
  // differs in resolution alone and one with composition 5 in composition alone; each is enough
  // for -4996.
  MakeWindow(*Model().WindowDataAt(CVyrSetting::RESAMPLING, CVyrSetting::FRONT, 0), row.xres, row.xres, 0, 0, 1000,
             1000, row.composition, row.bps);
  std::vector<uint8_t> bytes;
  PushPage(0, 4, bytes);
  PumpAll();
  EXPECT_EQ(m_stage->Rescan(), row.expected);
  if (row.expected == 0) {
    int32_t code = 0;
    EXPECT_EQ(Read(static_cast<uint32_t>(bytes.size()), code), bytes);
  } else {
    EXPECT_EQ(m_recorder.codes, (std::vector<int32_t>{-4996}));
    int32_t code = 0;
    Read(4, code);
    EXPECT_EQ(code, -4999) << "no page is shown";
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, ResampleStep,
                         ::testing::Values(AskedWindow{"SameGray", 300, 2, 8, 0},
                                           AskedWindow{"OtherResolution", 200, 2, 8, -4996},
                                           AskedWindow{"Colour", 300, 5, 8, -4996},
                                           AskedWindow{"Binary", 300, 0, 1, -4996}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Resampling, WithoutACombinedStreamNothingIsKept) {
  // Resampling stays switched on here, so this shows that the option alone does not make the stage
  // keep pages.
  Model().m_bMultiStream = 0;
  std::vector<uint8_t> bytes;
  PushPage(0, 2, bytes);
  PumpAll();
  EXPECT_EQ(m_stage->GetKeptPage(0)->GetSize(), 0u);
  EXPECT_FALSE(m_stage->GetKeptPage(0)->IsStored());
}

class ResamplingDump : public Resampling {
 protected:
  // The registry value is written before the base SetUp, so it is in place when the stage is
  // built.
  void SetUp() override {
    CRegistryKey key;
    ASSERT_EQ(key.CreateCurrentUser((vyrtest::RegistrySandbox::ProgramKeyPath() + "\\Filter").c_str()), 0);
    ASSERT_EQ(key.SetDWORDValue(3, "Resampling"), 0);
    Resampling::SetUp();
  }
  // The folder is declared first: the variables below need its path, and members are destroyed in
  // reverse order, so they are restored before it goes. TMPDIR serves POSIX systems, TMP and TEMP
  // serve Windows.
  vyrtest::TempFolder m_temp;
  vyrtest::ScopedEnvironment m_tmpdir{"TMPDIR", m_temp.Path().c_str()};
  vyrtest::ScopedEnvironment m_tmp{"TMP", m_temp.Path().c_str()};
  vyrtest::ScopedEnvironment m_tempVar{"TEMP", m_temp.Path().c_str()};
};

TEST_F(ResamplingDump, TheKeptFrontIsWrittenBeforeItIsRebuilt) {
  std::vector<uint8_t> bytes;
  PushPage(0, 6, bytes);
  PumpAll();
  ASSERT_EQ(m_stage->Rescan(), 0);
  EXPECT_TRUE(vyr::platform::FileExists(m_temp.File("beforeResamplingFront[03].bmp")));
  // Only a front page was kept and rebuilt, so no file for the back may appear.
  EXPECT_FALSE(vyr::platform::FileExists(m_temp.File("beforeResamplingBack[03].bmp")));
}

}  // namespace
