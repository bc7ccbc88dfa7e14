// Blank space after a short page: the blocks the scanner object adds to the
// scan queue, their bytes and their number, for the transfers a scan can
// have.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "CalibrationTestSupport.h"
#include "common/LogCapture.h"
#include "foundation/messages/VyrImgMsg.h"
#include "pipeline/separators/SeparatorPivexType.h"

namespace vyrtest::calibration {
namespace {

// Forming the member pointer through this derived struct satisfies protected access, yet the
// pointer still applies to a plain CVyrVSKorrix, so no cast and no BlankMembers object is needed.
// Both functions return references, so tests write straight into the scanner object under test.
struct BlankMembers : CVyrVSKorrix {
  static auto& Averages(CVyrVSKorrix& k) { return k.*(&BlankMembers::m_BackGroundAverage); }
  static auto& ScanQueue(CVyrVSKorrix& k) { return k.*(&BlankMembers::m_qScanImage); }
};

// The tests' page: 64 pixels and 40 lines at 300 dpi.
constexpr uint32_t kPixels = 64;
constexpr uint32_t kLines = 40;

// A queue whose free slots are gone refuses every push.
struct QueueCloser : CVyrMsgQueue {
  // Same member pointer route as BlankMembers. The queue must already have been created by Prepare
  // when a test calls this.
  static void CloseFreeSlots(CVyrMsgQueue& queue) { (queue.*(&QueueCloser::m_FreeSlots)).close(); }
};

// Blocks keeps the boundaries between queue entries and bytes joins them in queue order. allBlank
// starts true and therefore also holds for an empty queue, so a test relying on it must first
// check that blocks isn't empty.
struct PaddedPage {
  std::vector<Bytes> blocks;
  Bytes bytes;
  bool allBlank = true;
};

struct BlankSpaceFixture : CalibrationFixture {
  CVyrMsgQueue& Queue() { return BlankMembers::ScanQueue(korrix); }

  // The scan translated, its front (and back) window set to the tests'
  // page and composition, and kept as the windows last sent.
  bool queueMade = false;
  // Leaves the scanner object ready for AddBlankSpace, and can run again for each case of a looped
  // test. A test that changes a width or composition afterwards calls SetLastSendData again. A
  // failed ASSERT in here returns from this helper only, not from the calling test.
  void Prepare(const HostScan& scan, uint32_t bps = 8) {
    UseSensorVersion(3);
    Translate(scan);
    for (uint32_t side = 0; side < korrix.m_ScanData[CVyrSetting::SCANNER].GetSize(); ++side) {
      SetScannerWidthInPixels(side, kPixels);
      // Four window units make one line at 300 dpi: 160 units are the 40 lines that AddBlankSpace
      // logs as its Length.
      ASSERT_TRUE(ScannerWindow(side).SetValue(CVyrWindowData::Length, kLines * 4));
      ASSERT_TRUE(ScannerWindow(side).SetValue(CVyrWindowData::Bps, bps));
      CVyrDefineScanModeData* page = korrix.ReadControlAt(CVyrSetting::SCANNER, side, 0);
      // With auto size on, AddBlankSpace returns false and adds nothing, so it has to be off for
      // padding to appear.
      ASSERT_TRUE(page->SetAutoSize(false));
    }
    ASSERT_TRUE(korrix.SetLastSendData());
    // Looped tests call Prepare several times on one fixture, and the queue is created only on the
    // first call.
    if (!queueMade) {
      ASSERT_TRUE(Queue().Create(1000));
      queueMade = true;
    }
  }
  // Levels are on a 12-bit scale. 8-bit padding carries the upper eight bits, so 3200 becomes 3200
  // / 16 = 200 and 1600 becomes 100.
  void SetGray(uint32_t side, uint16_t level) { BlankMembers::Averages(korrix)[side].wGray = level; }
  void SetColours(uint32_t side, uint16_t red, uint16_t green, uint16_t blue) {
    auto& average = BlankMembers::Averages(korrix)[side];
    average.wRed = red;
    average.wGreen = green;
    average.wBlue = blue;
  }
  // Empties the queue and gathers what it held, so the next case of a looped test starts with no
  // blocks left over.
  PaddedPage Drain() {
    PaddedPage page;
    CVyrMsg* message = nullptr;
    while (Queue().Pop(message, 0)) {
      // Ownership is taken before any check, so the message is freed on the continue path too.
      std::unique_ptr<CVyrMsg> owned(message);
      auto* image = dynamic_cast<CVyrImgMsg*>(message);
      EXPECT_NE(image, nullptr);
      if (image == nullptr || image->Get() == nullptr) continue;
      EXPECT_EQ(message->GetType(), static_cast<uint32_t>(VYR_MSG_IMAGE));
      CVyrImageRasterAndInformation* block = image->Get();
      page.allBlank = page.allBlank && block->IsBlankSpace();
      // The bytes are copied because the message that holds the raster is freed at the end of this
      // pass.
      Bytes bytes(block->GetPtr(), block->GetPtr() + block->GetSize());
      page.bytes.insert(page.bytes.end(), bytes.begin(), bytes.end());
      page.blocks.push_back(std::move(bytes));
    }
    return page;
  }
};

// The window needs 64 * 40 = 2560 bytes and 64 * 15 = 960 have come, so exactly 1600 bytes of
// value 200 must follow.
TEST_F(BlankSpaceFixture, AGraySimplexPageIsPaddedToItsWindowWithTheFrontsLevel) {
  Prepare(Simplex());
  SetGray(0, 3200);
  const uint32_t required = kPixels * kLines;
  const uint32_t completed = kPixels * 15;  // 15 of 40 lines came
  LogCapture log;
  EXPECT_TRUE(korrix.AddBlankSpace(completed));
  const PaddedPage page = Drain();
  ASSERT_FALSE(page.blocks.empty());
  EXPECT_TRUE(page.allBlank);
  EXPECT_EQ(page.bytes.size(), required - completed) << "the last block is cut at the window's end";
  EXPECT_EQ(page.bytes, Bytes(required - completed, 200));
  EXPECT_TRUE(log.Contains("CVyrVSKorrix::AddBlankSpace Sync=64Bytes Offset=0Lines Length=40Lines"));
  EXPECT_TRUE(log.Contains("CVyrVSKorrix::AddBlankSpace Required=2560Bytes Completed=960Bytes"));
}

// Having nothing to add has two outcomes: a complete page is a success and returns true, while
// auto size and compression are refused with false even though no byte has come.
TEST_F(BlankSpaceFixture, ACompletePageAndPagesCutOrCompressedGetNothing) {
  struct Case {
    std::string name;
    std::function<void(BlankSpaceFixture&)> change;
    uint32_t completed;
    bool result;
  };
  const std::vector<Case> cases = {
      {"complete", {}, kPixels * kLines, true},
      {"auto size",
       [](BlankSpaceFixture& f) {
         ASSERT_TRUE(f.korrix.ReadControlAt(CVyrSetting::SCANNER, 0, 0)->SetAutoSize(true));
       },
       0, false},
      {"JPEG",
       [](BlankSpaceFixture& f) { ASSERT_TRUE(f.ScannerWindow(0).SetValue(CVyrWindowData::CompType, 128)); }, 0,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare(Simplex());
    SetGray(0, 3200);
    // The complete case has an empty function, and calling that would throw.
    if (c.change) c.change(*this);
    LogCapture log;
    EXPECT_EQ(korrix.AddBlankSpace(c.completed), c.result);
    EXPECT_TRUE(Drain().blocks.empty());
    if (c.name == "complete") {
      EXPECT_TRUE(log.Contains("CVyrVSKorrix::AddBlankSpace Required=2560Bytes Completed=2560Bytes"));
    }
  }
}

// A duplex line holds both sides, 2 * 64 = 128 bytes, and 30 lines are missing, which gives 3840
// bytes.
TEST_F(BlankSpaceFixture, ADuplexGrayPageTakesEachSidesLevelInTheCombinedOrder) {
  Prepare(Duplex());
  SetGray(0, 3200);
  SetGray(1, 1600);
  const uint32_t sync = 2 * kPixels;
  ASSERT_TRUE(korrix.AddBlankSpace(sync * 10));
  const PaddedPage page = Drain();
  ASSERT_EQ(page.bytes.size(), sync * (kLines - 10));
  const uint8_t pattern[6] = {100, 100, 200, 100, 200, 200};
  // The index runs over the whole padding, so the six-byte pattern has to continue across lines
  // and blocks: 128 is not a multiple of 6, and a restart at each line would fail here. ASSERT
  // stops at the first wrong byte.
  for (size_t i = 0; i < page.bytes.size(); ++i) ASSERT_EQ(page.bytes[i], pattern[i % 6]) << i;
}

// The preprocess stage's separator reads the padding of a duplex sheet as
// the front's level on the first side and the back's on the second.
TEST_F(BlankSpaceFixture, TheSeparatorSplitsDuplexPaddingIntoEachSidesLevel) {
  Prepare(Duplex());
  // The sensor's whole line at 300 dpi, where its segments lie.
  constexpr uint32_t kSensorPositions = 2592;
  for (uint32_t side = 0; side < 2; ++side) SetScannerWidthInPixels(side, kSensorPositions);
  // The widths changed after Prepare had kept the windows, so they are kept again.
  ASSERT_TRUE(korrix.SetLastSendData());
  SetGray(0, 3200);
  SetGray(1, 1600);
  ASSERT_TRUE(korrix.AddBlankSpace(0));
  CVyrMsg* message = nullptr;
  // One block is enough here. As nothing was completed, it begins at the start of the first line.
  ASSERT_TRUE(Queue().Pop(message, 0));
  std::unique_ptr<CVyrMsg> owned(message);
  auto* image = dynamic_cast<CVyrImgMsg*>(message);
  ASSERT_TRUE(image != nullptr && image->Get() != nullptr);
  CVyrImageRasterAndInformation& block = *image->Get();
  const VYRIMAGEINFO record = *block.GetImageInfo();
  const uint64_t perSide = CSeparatorPivexType::GetOutputBytesPerSide(record);
  ASSERT_EQ(perSide, uint64_t{kSensorPositions} * block.GetHeight());
  // The marker is 85, which differs from both levels, 200 and 100, so any byte still holding it
  // was not written by the separator.
  constexpr uint8_t kUntouched = 0x55;
  Bytes first(perSide, kUntouched), second(perSide, kUntouched);
  CSeparatorPivexType separator;
  separator.Start(first.data(), first.size(), second.data(), second.size());
  separator.m_SrcImgInfo = record;
  ASSERT_GE(separator.Separate(block.GetPtr(), block.GetSize()), 0);
  const auto written = [](const Bytes& side) {
    return static_cast<size_t>(std::count_if(side.begin(), side.end(), [](uint8_t b) { return b != kUntouched; }));
  };
  // Without this check the comparisons below would also pass if the separator had written nothing
  // at all.
  ASSERT_GT(written(first), 0u);
  EXPECT_EQ(static_cast<size_t>(std::count(first.begin(), first.end(), 200)), written(first));
  EXPECT_EQ(static_cast<size_t>(std::count(second.begin(), second.end(), 100)), written(second));
  EXPECT_EQ(written(first), written(second));
}

// The offset lines add to the window's length: (40 + 30) * 128 = 8960 bytes when nothing has come
// yet.
TEST_F(BlankSpaceFixture, ADuplexPageIsRequiredWithItsTopOffsetLines) {
  Prepare(Duplex());
  SetGray(0, 3200);
  SetGray(1, 3200);
  // 2540 micrometres: 30 lines at 300 dpi.
  const Bytes service(32, 0);
  ASSERT_TRUE(korrix.m_ReadServiceData.Copy(service.data(), static_cast<uint32_t>(service.size())));
  ASSERT_TRUE(korrix.m_ReadServiceData.SetValue(CVyrReadData::ServiceTopOffset, 2540));
  ASSERT_EQ(korrix.GetTopOffsetInLines(), 30);
  LogCapture log;
  ASSERT_TRUE(korrix.AddBlankSpace(0));
  EXPECT_EQ(Drain().bytes.size(), (kLines + 30) * 2 * kPixels);
  EXPECT_TRUE(log.Contains("CVyrVSKorrix::AddBlankSpace Sync=128Bytes Offset=30Lines Length=40Lines"));
}

TEST_F(BlankSpaceFixture, TwelveBitSamplesArePackedWithTheTwelveBitLevel) {
  Prepare(Simplex(), 12);
  SetGray(0, 3200);  // C80h
  // Two 12-bit pixels share three bytes, so a line of 64 pixels takes 96 bytes.
  const uint32_t sync = kPixels * 12 / 8;
  ASSERT_TRUE(korrix.AddBlankSpace(sync * 3));
  const PaddedPage page = Drain();
  ASSERT_EQ(page.bytes.size(), sync * (kLines - 3));
  // Two pixels of C80h form the 24-bit value C80C80h, stored with its lowest byte first.
  const uint8_t packed[3] = {0x80, 0x0C, 0xC8};
  for (size_t i = 0; i < page.bytes.size(); ++i) ASSERT_EQ(page.bytes[i], packed[i % 3]) << i;
}

TEST_F(BlankSpaceFixture, EachColourPlaneTakesItsOwnLevelToItsLastByte) {
  struct Case {
    std::string name;
    bool duplex;
    uint32_t bps;
    uint32_t pixels;  // not a multiple of 6: the Part's patterns stop short of the plane's end
  };
  // At 62 pixels a plane has 62 bytes in 8-bit simplex, 124 in duplex and 93 at 12 bits. Divided
  // by 6 these leave 2, 4 and 3 bytes over, the tail that must still carry its own colour.
  for (const Case& c : {Case{"8-bit simplex", false, 8, 62}, Case{"8-bit duplex", true, 8, 62},
                        Case{"12-bit simplex", false, 12, 62}}) {
    SCOPED_TRACE(c.name);
    Prepare(Colored(c.duplex ? Duplex() : Simplex()), c.bps);
    for (uint32_t side = 0; side < (c.duplex ? 2u : 1u); ++side) {
      SetScannerWidthInPixels(side, c.pixels);
      ASSERT_TRUE(ScannerWindow(side).SetValue(CVyrWindowData::ImageComposition, 5));
    }
    ASSERT_TRUE(korrix.SetLastSendData());
    SetColours(0, 0x100, 0x200, 0x300);
    // Both sides get the same levels, so the expected byte depends on the colour plane alone and
    // not on how the sides are interleaved.
    SetColours(1, 0x100, 0x200, 0x300);
    const uint64_t plane = (uint64_t{c.bps} * c.pixels + 7) / 8 * (c.duplex ? 2 : 1);
    // The red, green and blue planes of a line follow one another, and the padding starts on a
    // line boundary because five whole lines count as completed.
    const uint64_t line = 3 * plane;
    ASSERT_TRUE(korrix.AddBlankSpace(static_cast<uint32_t>(line * 5)));
    const PaddedPage page = Drain();
    ASSERT_EQ(page.bytes.size(), line * (kLines - 5));
    for (uint64_t at = 0; at < page.bytes.size(); ++at) {
      // Example for 8-bit simplex: byte 130 of a 186-byte line lies in plane 130 / 62 = 2, so its
      // level is 300h and the byte is 30h.
      const uint64_t colour = at % line / plane;
      const uint64_t inPlane = at % line % plane;
      const uint16_t level = static_cast<uint16_t>(0x100 * (colour + 1));
      uint8_t expected = static_cast<uint8_t>(level >> 4);
      if (c.bps == 12) {
        const uint8_t packed[3] = {static_cast<uint8_t>(level & 0xFF), static_cast<uint8_t>(level >> 8),
                                   static_cast<uint8_t>(level >> 4)};
        // The three-byte packing starts afresh in each plane. Green at 200h, for instance, reads
        // 00h, 02h, 20h, and a 93-byte plane ends on a whole group.
        expected = packed[inPlane % 3];
      }
      ASSERT_EQ(page.bytes[at], expected) << "byte " << at << " colour " << colour;
    }
  }
}

TEST_F(BlankSpaceFixture, AUnitOrResolutionOfZeroAddsNothing) {
  struct Case {
    std::string name;
    std::function<void(BlankSpaceFixture&)> change;
  };
  const std::vector<Case> cases = {
      {"unit", [](BlankSpaceFixture& f) { ASSERT_TRUE(f.korrix.m_ModeSelect.SetValue(CVyrModeSelectData::MUD, 0)); }},
      {"X resolution",
       [](BlankSpaceFixture& f) { ASSERT_TRUE(f.ScannerWindow(0).SetValue(CVyrWindowData::XResolution, 0)); }},
      {"Y resolution",
       [](BlankSpaceFixture& f) { ASSERT_TRUE(f.ScannerWindow(0).SetValue(CVyrWindowData::YResolution, 0)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare(Simplex());
    SetGray(0, 3200);
    // The zero is set after a complete Prepare, so everything else the padding needs is in place.
    c.change(*this);
    LogCapture log;
    EXPECT_FALSE(korrix.AddBlankSpace(0));
    EXPECT_TRUE(Drain().blocks.empty());
    // Any error line that mentions AddBlankSpace will do, so the wording of the message can change
    // without breaking this test.
    bool logged = false;
    for (const auto& line : log.Lines())
      logged = logged || (line.level == CLogFile::kLevelError && line.text.find("AddBlankSpace") != std::string::npos);
    EXPECT_TRUE(logged);
  }
}

// With nothing completed at least one block is due, so the refused push is certain to be reached.
// It must show both as a false result and as an error in the log.
TEST_F(BlankSpaceFixture, ABlockTheQueueRefusesEndsThePaddingWithFalse) {
  Prepare(Simplex());
  SetGray(0, 3200);
  QueueCloser::CloseFreeSlots(Queue());
  LogCapture log;
  EXPECT_FALSE(korrix.AddBlankSpace(0));
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrVSKorrix::AddBlankSpace Create Push Error."));
}

}  // namespace
}  // namespace vyrtest::calibration
