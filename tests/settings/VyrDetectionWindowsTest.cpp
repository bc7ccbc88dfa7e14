// Detection by specified image and the detection-window list.
#include "settings/VyrDetectionWindows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "settings/VyrDecisionsTestModel.h"

namespace {

using vyrtest::DecisionsModel;
constexpr uint32_t F = CVyrSetting::FRONT;
constexpr uint32_t B = CVyrSetting::BACK;

// Every call hands out the same static record, so windows that ask for barcodes share one address.
// Only the size is filled in: these tests use the pointer being non-null as the request for
// barcode detection, and nothing in the record itself matters.
DETECTBARCODEINFO* BarcodeRecord() {
  static DETECTBARCODEINFO record{};
  record.cbSize = sizeof(DETECTBARCODEINFO);
  return &record;
}

// Sets only three fields and leaves the rest to the type's own initial values. The depth of 8 is a
// filler that the registry test relies on as the host's value and the threading test overwrites.
DETECTIONBYSPECIFIEDIMAGE HostBlock(uint32_t resolution, uint8_t barcode) {
  DETECTIONBYSPECIFIEDIMAGE block;
  block.nResolution = resolution;
  block.nBpp = 8;
  block.bUseForBarcodeDetection = barcode;
  return block;
}

// The block object passed in carries state from call to call, so the order of the steps matters:
// zeros first, then the host's 200, then that 200 again when there is no usable host pointer. A
// fresh block object per test keeps one test's values out of the next.
TEST(SpecifiedImageBlock, ZerosUntilAHostBlockWhichThenStays) {
  DecisionsModel m;
  m.SetWindows(1, 0);
  CVyrSpecifiedImageBlock block;
  DETECTIONBYSPECIFIEDIMAGE b = m.Model().GetDetectionBySpecifiedImage(block);
  EXPECT_EQ(b.cbSize, 32u);
  EXPECT_EQ(b.nResolution, 0u);
  EXPECT_EQ(b.bUseForBarcodeDetection, 0);

  DETECTIONBYSPECIFIEDIMAGE host = HostBlock(200, 1);
  m.Filter(F, 0).lpDetectionBySpecifiedImage = &host;
  b = m.Model().GetDetectionBySpecifiedImage(block);
  EXPECT_EQ(b.nResolution, 200u);
  EXPECT_EQ(b.bUseForBarcodeDetection, 1);

  // Settings without a host block keep what was seen last.
  m.Filter(F, 0).lpDetectionBySpecifiedImage = nullptr;
  b = m.Model().GetDetectionBySpecifiedImage(block);
  EXPECT_EQ(b.nResolution, 200u);
  // A record below version 281 carries no host block.
  host.nResolution = 400;
  // The pointer is set again before the size is lowered, so the size alone decides. At 280, one
  // byte short of 281, the new 400 is ignored and 200 stays; at 320 the same pointer is followed
  // and 400 appears.
  m.Filter(F, 0).lpDetectionBySpecifiedImage = &host;
  m.Filter(F, 0).cbSize = 280;
  EXPECT_EQ(m.Model().GetDetectionBySpecifiedImage(block).nResolution, 200u);
  m.Filter(F, 0).cbSize = 320;
  EXPECT_EQ(m.Model().GetDetectionBySpecifiedImage(block).nResolution, 400u);
  m.Filter(F, 0).lpDetectionBySpecifiedImage = nullptr;
}

// Registry values are laid over the host's block field by field. Here 300 replaces the host's 150,
// while a zero depth and an absent contrast leave the host's 8 and 9 alone.
TEST(SpecifiedImageBlock, RegistryOverridesReadOnceAndNeverClear) {
  DecisionsModel m;
  m.SetWindows(0, 1);  // first present side is the back
  m.SetSwitch("SPECIFIED_IMAGE_RESOLUTION", 300u);
  m.SetSwitch("SPECIFIED_IMAGE_BPP", 0u);
  m.SetSwitch("SPECIFIED_IMAGE_CONTRAST", 0xFFFFFFFFu);  // counts as absent
  // Any nonzero switch value turns the use flag on, and the flag is stored as 1, not as the 5
  // given here.
  m.SetSwitch("USE_SPECIFIED_IMAGE_FOR_BLANKPAGE", 5u);
  DETECTIONBYSPECIFIEDIMAGE host = HostBlock(150, 0);
  host.nContrast = 9;
  m.Filter(B, 0).lpDetectionBySpecifiedImage = &host;
  CVyrSpecifiedImageBlock block;
  DETECTIONBYSPECIFIEDIMAGE b = m.Model().GetDetectionBySpecifiedImage(block);
  EXPECT_EQ(b.nResolution, 300u);  // replaced
  EXPECT_EQ(b.nBpp, 8u);           // zero override keeps the host's
  EXPECT_EQ(b.nContrast, 9u);
  EXPECT_EQ(b.bUseForBlankPageDetection, 1);
  EXPECT_EQ(b.bUseForPatchcodeDetection, 0);
  // Fixed at the first call: a later registry change does nothing.
  m.SetSwitch("SPECIFIED_IMAGE_RESOLUTION", 600u);
  // This switch was missing at the first call, and that absence is remembered too, so setting it
  // now must not turn the flag on.
  m.SetSwitch("USE_SPECIFIED_IMAGE_FOR_PATCHCODE", 1u);
  b = m.Model().GetDetectionBySpecifiedImage(block);
  EXPECT_EQ(b.nResolution, 300u);
  EXPECT_EQ(b.bUseForPatchcodeDetection, 0);
  // The host block is declared after the model and is therefore destroyed before it. Clearing the
  // pointer keeps the model from holding a dead address while it is torn down.
  m.Filter(B, 0).lpDetectionBySpecifiedImage = nullptr;
}

// Each host block carries a relation between its fields that a mixture of two blocks would break:
// resolution equals depth, and 100 goes with barcode flag 1 while 200 goes with 0. The zero block
// seen before the first write satisfies both relations as well, so an early reader raises no false
// alarm.
TEST(SpecifiedImageBlock, ConcurrentWritersAndReadersSeeWholeBlocks) {
  DecisionsModel m;
  m.SetWindows(1, 0);
  CVyrSpecifiedImageBlock block;
  DETECTIONBYSPECIFIEDIMAGE a = HostBlock(100, 1);
  a.nBpp = 100;
  DETECTIONBYSPECIFIEDIMAGE c = HostBlock(200, 0);
  c.nBpp = 200;
  std::atomic<bool> torn{false};
  // All three threads start together so their calls overlap rather than
  // run one after another while the later threads are still being created.
  std::atomic<int> ready{0};
  auto worker = [&](const DETECTIONBYSPECIFIEDIMAGE* host) {
    ready.fetch_add(1);
    while (ready.load() < 3) std::this_thread::yield();
    // A thread with a host block offers it on every third pass, 6667 times out of 20000, and
    // otherwise passes null to read back whatever was kept last. The third thread has no block at
    // all and only reads.
    for (int i = 0; i < 20000; ++i) {
      const DETECTIONBYSPECIFIEDIMAGE seen = block.Update(i % 3 == 0 ? host : nullptr, m.Model());
      // A resolution of 100 beside a depth of 200 would mean that one writer's fields were seen
      // together with the other's.
      if (seen.nResolution != seen.nBpp) torn = true;
      if ((seen.nResolution == 100) != (seen.bUseForBarcodeDetection == 1)) torn = true;
    }
  };
  std::thread t1(worker, &a);
  std::thread t2(worker, &c);
  std::thread t3(worker, nullptr);
  t1.join();
  t2.join();
  t3.join();
  EXPECT_FALSE(torn.load());
}

// ------------------------------------------------------------------- list

class DetectionList : public ::testing::Test {
 protected:
  // Host windows per side; N equals H before windows are added.
  void Windows(uint32_t front, uint32_t back) { m.SetWindows(front, back); }
  // Builds the list with the fixture's own block rather than the process-wide one. Repeated calls
  // within one test share that block, so a host block seen by one call is still in force at the
  // next, and registry switches must be set before the first call.
  DetectionWindowList List(uint32_t side) {
    DetectionWindowList list;
    list.push_back({});  // must be emptied first
    m.Model().GetDetectionWindowList(side, list, block);
    return list;
  }
  DecisionsModel m;
  CVyrSpecifiedImageBlock block;
};

TEST_F(DetectionList, NoHostWindowsNoRecords) {
  Windows(0, 0);
  EXPECT_TRUE(List(F).empty());
  EXPECT_TRUE(List(B).empty());
  EXPECT_EQ(m.Model().GetDetectionWindowCount(F), 0u);
  // A null output pointer is accepted here because there is no record to deliver.
  EXPECT_FALSE(m.Model().GetDetectionWindowInfo(F, 0, nullptr));
}

// One use flag turns the per-window records into a single record for the side. Only window 1 asks
// for barcodes, yet both host windows appear as destinations, since the one specified image serves
// them all.
TEST_F(DetectionList, SpecifiedImageForBarcodeCoversAllHostWindows) {
  Windows(2, 0);
  m.SetSwitch("USE_SPECIFIED_IMAGE_FOR_BARCODE", 1u);
  m.Filter(F, 1).lpDetectBarcodeInfo = BarcodeRecord();
  // Halftone windows would otherwise get binary-barcode records.
  for (uint32_t w : {0u, 1u}) m.SetComposition(F, w, CVyrWindowData::kCompositionDithered);
  const DetectionWindowList list = List(F);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].nWindowID, 0);
  EXPECT_EQ(list[0].nBaseWindowID, 0);
  EXPECT_EQ(list[0].DetectionBySpecifiedImage.bUseForBarcodeDetection, 1);
  ASSERT_EQ(list[0].DestinationList.size(), 2u);
  EXPECT_EQ(list[0].DestinationList[1].nWindowID, 1);
  EXPECT_EQ(list[0].DestinationList[1].nKind, kDetectionKindSpecifiedImage);
  m.Filter(F, 1).lpDetectBarcodeInfo = nullptr;
}

// Without a use flag each halftone window gets its own record with a single destination. The base
// is the window count less the host count: 2 - 2 = 0 at first, then 4 - 2 = 2 once two windows
// have been added, which moves the destinations from 0 and 1 to 2 and 3.
TEST_F(DetectionList, BinaryBarcodeRecordsBeforeAndAfterAdding) {
  Windows(2, 0);
  for (uint32_t w : {0u, 1u}) {
    m.SetComposition(F, w, CVyrWindowData::kCompositionDithered);
    m.Filter(F, w).lpDetectBarcodeInfo = BarcodeRecord();
  }
  DetectionWindowList list = List(F);
  ASSERT_EQ(list.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(list[i].nWindowID, i);
    EXPECT_EQ(list[i].nBaseWindowID, 0);
    // No host block was given, so this depth of 1 comes from the binary record itself and not from
    // the kept block.
    EXPECT_EQ(list[i].DetectionBySpecifiedImage.nBpp, 1u);
    EXPECT_EQ(list[i].DetectionBySpecifiedImage.bUseForBarcodeDetection, 1);
    ASSERT_EQ(list[i].DestinationList.size(), 1u);
    EXPECT_EQ(list[i].DestinationList[0].nWindowID, i);
    EXPECT_EQ(list[i].DestinationList[0].nKind, kDetectionKindBinaryBarcode);
  }
  // The scanner core adds the two windows in front and moves the host's
  // windows behind them.
  ASSERT_TRUE(m.Model().SetWindowCountAndCreateSettingClasses(F, 4, 2));
  for (uint32_t w = 2; w < 4; ++w) {
    // Window 2 takes the settings of window 0 and window 3 those of window 1. The barcode request
    // travels with them; without it the moved windows would get no records.
    ASSERT_TRUE(m.Model().CopyScanFilterSettingsBetween(CVyrSetting::DRIVER, F, w, CVyrSetting::DRIVER, F, w - 2));
    std::vector<uint8_t> bytes(64, 0);
    ASSERT_TRUE(m.Model().WindowDataAt(CVyrSetting::DRIVER, F, w)->Copy(bytes.data(), 64));
    m.SetComposition(F, w, CVyrWindowData::kCompositionDithered);
  }
  list = List(F);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].nBaseWindowID, 2);
  EXPECT_EQ(list[0].DestinationList[0].nWindowID, 2);
  EXPECT_EQ(list[1].DestinationList[0].nWindowID, 3);
  // The rebuild deep-copied the barcode records: every element owns its
  // copy now and frees it itself.
}

struct BarcodeWindowCase {
  const char* name;
  uint32_t composition;
  uint32_t textEnhancement;
  uint32_t autoColor;
  uint32_t binarizeMode;
  bool record;
};

// A halftone window qualifies only with text enhancement at 0. A colour window needs both the 0x01
// bit and binarize mode 2: mode 1 fails, and so does 0x80, which shows that a merely nonzero
// auto-colour value is not enough.
const BarcodeWindowCase kBarcodeWindows[] = {
    {"HalftoneNoEnhancement", CVyrWindowData::kCompositionDithered, 0, 0, 0, true},
    {"HalftoneWithEnhancement", CVyrWindowData::kCompositionDithered, 2, 0, 0, false},
    {"LineArt", CVyrWindowData::kCompositionBiLevel, 0, 0, 0, false},
    {"AutoBinaryErrorDiffusion", CVyrWindowData::kCompositionRGB, 0, 0x01, 2, true},
    {"AutoBinarySimple", CVyrWindowData::kCompositionRGB, 0, 0x01, 1, false},
    {"ErrorDiffusionWithoutAutoBinary", CVyrWindowData::kCompositionRGB, 0, 0x80, 2, false},
};

class BarcodeWindowTable : public ::testing::TestWithParam<BarcodeWindowCase> {};

// The list is built twice with only the barcode pointer changed in between, so a record in the
// second list is due to the request and not to the window's composition alone.
TEST_P(BarcodeWindowTable, WhichWindowsGetABinaryDetectionWindow) {
  const BarcodeWindowCase& c = GetParam();
  DecisionsModel m;
  m.SetWindows(1, 0);
  m.SetComposition(F, 0, c.composition);
  SCANFILTERSETTINGS& f = m.Filter(F, 0);
  f.nTextEnhancement = c.textEnhancement;
  f.nAutoColor = c.autoColor;
  f.nAutoColorBinarizeMode = c.binarizeMode;
  CVyrSpecifiedImageBlock block;
  DetectionWindowList list;
  m.Model().GetDetectionWindowList(F, list, block);
  EXPECT_TRUE(list.empty()) << "no barcode asked";
  f.lpDetectBarcodeInfo = BarcodeRecord();
  m.Model().GetDetectionWindowList(F, list, block);
  EXPECT_EQ(list.size(), c.record ? 1u : 0u);
  f.lpDetectBarcodeInfo = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Cases, BarcodeWindowTable, ::testing::ValuesIn(kBarcodeWindows),
                         [](const ::testing::TestParamInfo<BarcodeWindowCase>& info) {
                           // GoogleTest appends this to the test name, so each row's name must be
                           // unique and hold only letters, digits or underscores.
                           return std::string(info.param.name);
                         });

// Three detections are requested, but a request alone yields nothing here. Once the host block
// sets the patchcode flag, one record appears, even though its resolution is 0.
TEST_F(DetectionList, OtherDetectionsNeedTheirUseFlag) {
  Windows(1, 0);
  m.Filter(F, 0).dwFlags16 |= kFlag16DetectBlankPaper;
  m.Filter(F, 0).nDetectPatchcodeType = 3;
  m.Filter(F, 0).dwFlags8 |= kFlag8TextOrientationRecognition;
  EXPECT_TRUE(List(F).empty());  // no use flag, and these make no per-window record
  DETECTIONBYSPECIFIEDIMAGE host = HostBlock(0, 0);
  host.bUseForPatchcodeDetection = 1;
  m.Filter(F, 0).lpDetectionBySpecifiedImage = &host;
  const DetectionWindowList list = List(F);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].DetectionBySpecifiedImage.bUseForPatchcodeDetection, 1);
  m.Filter(F, 0).lpDetectionBySpecifiedImage = nullptr;
}

// The back window's own filter asks for nothing. With folio set on the front, the barcode request
// is read from the front filter while the halftone check uses the back window's composition, so
// the back gets a record and the front, being line art, does not.
TEST_F(DetectionList, FolioLooksAtTheFrontChoicesAndTheBackWindows) {
  Windows(1, 1);
  m.Filter(F, 0).dwFlags8 |= kFlag8Folio;
  m.Filter(F, 0).lpDetectBarcodeInfo = BarcodeRecord();  // front asks barcodes
  m.SetComposition(F, 0, CVyrWindowData::kCompositionBiLevel);
  m.SetComposition(B, 0, CVyrWindowData::kCompositionDithered);  // back window is halftone
  const DetectionWindowList list = List(B);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].nSide, 1);
  EXPECT_EQ(list[0].DestinationList[0].nSide, 1);
  EXPECT_TRUE(List(F).empty());  // the front window itself is line art
  m.Filter(F, 0).lpDetectBarcodeInfo = nullptr;
}

TEST(DetectionInfo, FindsTheRecordOfAWindow) {
  DecisionsModel m;
  m.SetWindows(1, 0);
  m.SetComposition(F, 0, CVyrWindowData::kCompositionDithered);
  m.Filter(F, 0).lpDetectBarcodeInfo = BarcodeRecord();
  // The process-wide block: a fresh process has no registry use flags here.
  DetectionWindowRecord record;
  ASSERT_TRUE(m.Model().GetDetectionWindowInfo(F, 0, &record));
  EXPECT_EQ(record.DestinationList.size(), 1u);
  // The side has one window and one record, so index 1 finds nothing and the call reports false.
  EXPECT_FALSE(m.Model().GetDetectionWindowInfo(F, 1, &record));
  EXPECT_EQ(m.Model().GetDetectionWindowCount(F), 1u);
  m.Filter(F, 0).lpDetectBarcodeInfo = nullptr;
}

}  // namespace

namespace {

// A host count above the side's window count (the counts of a side being
// rebuilt) must not wrap the first-window index around.
TEST(DetectionListGuards, HostCountAboveWindowCountGivesNoRecords) {
  DecisionsModel m;
  m.SetWindows(1, 0);
  m.SetComposition(F, 0, CVyrWindowData::kCompositionDithered);
  m.Filter(F, 0).lpDetectBarcodeInfo = BarcodeRecord();
  // Only the host count is changed, leaving one window against three host windows. In unsigned
  // 32-bit arithmetic 1 - 3 is 4294967294, so the counts must be compared before subtracting.
  // Window 0 would otherwise qualify for a record, which makes the empty list meaningful.
  m.Model().m_HostWindowCount[F] = 3;
  CVyrSpecifiedImageBlock block;
  DetectionWindowList list;
  m.Model().GetDetectionWindowList(F, list, block);
  EXPECT_TRUE(list.empty());
  // Per-side data such as the host counts is indexed by the side number, so an unknown side has to
  // be turned away before any lookup.
  m.Model().GetDetectionWindowList(7, list, block);  // no such side
  EXPECT_TRUE(list.empty());
  m.Filter(F, 0).lpDetectBarcodeInfo = nullptr;
}

}  // namespace
