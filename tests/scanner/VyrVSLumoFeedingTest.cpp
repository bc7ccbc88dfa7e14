// The feeding setup of a SCAN on the family object: detection windows in
// front of the host's windows, front and back aligned when the scanner
// reads both sides, the SCAN that goes to the scanner; the detect-document
// READ and the scanner's gamma read.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "LumoTestSupport.h"
#include "ScannerTestSupport.h"
#include "common/LogCapture.h"

namespace {

using scansim::Bytes;
using scansim::ScannerSimulator;

// The two side values must stay below 2 and differ, because they index the detection array of
// FeedingLumo directly and Tag builds its numbers from them.
constexpr uint32_t kFront = CVyrSetting::FRONT;
constexpr uint32_t kBack = CVyrSetting::BACK;
constexpr uint32_t kDriver = CVyrSetting::DRIVER;
constexpr uint32_t kResampling = CVyrSetting::RESAMPLING;
// Feeding types handed to MakeFeedingScanSetting through Feed. The flatbed value is also what
// GetFeedingType must answer after such a call.
constexpr uint32_t kFeeder = 0;
constexpr uint32_t kFlatbed = 1;
// Written to CompType of every host window, so a test can tell compression that was kept (8 bpp)
// from compression that was reset to 0 (1 bpp).
constexpr uint32_t kJpeg = 0x80;

// The family object with two seams: the settings translation, and the
// detection windows of a side in place of those the model lists.
class FeedingLumo : public CVyrVSLumo {
 public:
  // Left empty, the real translation runs. A test sets it to force a result, such as false for the
  // failure path of MakeFeedingScanSetting.
  std::function<bool()> onMakeAndSendScanSettings;
  // An optional keeps two cases apart: no value lets the model's own list through, while an empty
  // list that was set would mean a side without detection windows.
  std::optional<DetectionWindowList> detection[2];

  bool MakeAndSendScanSettings() override {
    return onMakeAndSendScanSettings ? onMakeAndSendScanSettings() : CVyrVSLumo::MakeAndSendScanSettings();
  }
  void GetDetectionWindows(uint32_t side, DetectionWindowList& list) const override {
    // The range check has to come first, since side indexes the two-element array. Any other side
    // goes on to the base class, which decides what to do with it.
    if (side < 2 && detection[side].has_value()) {
      list = *detection[side];
      return;
    }
    CVyrVSLumo::GetDetectionWindows(side, list);
  }
};

Bytes BytesOf(const CVyrCdbData& block) {
  // A block of size 0 returns early, so no range is built from the data pointer of an empty block.
  return block.GetSize() == 0 ? Bytes{} : Bytes(block.GetData(), block.GetData() + block.GetSize());
}

// Both positions count in the side's list after the detection windows have been put in front. With
// one host window and one detection window, index 0 is the new window and start 1 is the host's
// window, which has moved up.
DetectionWindowRecord DetectionRecord(int32_t index, int32_t start, uint32_t bpp, uint32_t resolution) {
  DetectionWindowRecord record;
  record.nWindowID = index;
  record.nBaseWindowID = start;
  record.DetectionBySpecifiedImage.nBpp = bpp;
  record.DetectionBySpecifiedImage.nResolution = resolution;
  return record;
}

struct FeedingFixture : ::testing::Test {
  // Members are built in the order of declaration and destroyed in reverse, so the sandbox is in
  // place before lumo is constructed and outlives it. Keep it first.
  vyrtest::RegistrySandbox sandbox{{"HKCU\\" + vyrtest::RegistrySandbox::ProgramKeyPath()}};
  FeedingLumo lumo;
  CVyrScanCDB cdb;
  CVyrScanData data;
  // These two records live in the fixture because filter settings carry pointers to them, so they
  // must outlast the helper that stores the settings. Tests also read barcode afterwards to see
  // that the host's copy was not written.
  DETECTBARCODEINFO barcode{};
  DETECTIONBYSPECIFIEDIMAGE specified{};
  vyrtest::LogCapture log;

  // The identifier (and brightness) that tells a host window apart.
  static uint32_t Tag(uint32_t side, uint32_t index) { return 0x10 * (side + 1) + index; }

  // The host's windows: 300-dpi colour, JPEG, downloaded gamma on, with
  // their three scan-mode pages; RESAMPLING holds the same window data.
  void Host(uint32_t front, uint32_t back) {
    // The counts come first: DefineWindow asserts that the window's blocks exist, and they are
    // looked up by side and index.
    ASSERT_TRUE(lumo.SetWindowCount(front, back));
    for (uint32_t side : {kFront, kBack}) {
      for (uint32_t index = 0; index < (side == kFront ? front : back); ++index) DefineWindow(side, index);
    }
  }
  void DefineWindow(uint32_t side, uint32_t index) {
    CVyrWindowData* window = lumo.WindowDataAt(kDriver, side, index);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->SetSize(64));
    const uint32_t tag = Tag(side, index);
    // The first pair spells out its type and the braced ones after it take theirs from it.
    // Brightness and contrast hold the tag as well as the identifier, so a test can see whether a
    // copied window kept its values or had them replaced.
    for (auto [field, value] : {std::pair<uint32_t, uint32_t>{CVyrWindowData::WindowIdentifier, tag},
                                {CVyrWindowData::XResolution, 300},
                                {CVyrWindowData::YResolution, 300},
                                {CVyrWindowData::Brightness, tag},
                                {CVyrWindowData::Contrast, tag},
                                {CVyrWindowData::ImageComposition, CVyrWindowData::kCompositionRGB},
                                {CVyrWindowData::Bps, 8},
                                {CVyrWindowData::CompType, kJpeg},
                                {CVyrWindowData::GRC, 1}}) {
      ASSERT_TRUE(window->SetValue(field, value));
    }
    CVyrWindowData* resampling = lumo.WindowDataAt(kResampling, side, index);
    ASSERT_NE(resampling, nullptr);
    // Copied once the last field is set, otherwise the two sources would start out different. The
    // pages below are prepared for the DRIVER source alone.
    ASSERT_TRUE(resampling->Copy(window->GetData(), window->GetSize()));
    const std::pair<CVyrDefineScanModeData*, uint32_t> pages[] = {
        {lumo.ReadControlAt(kDriver, side, index), CVyrDefineScanModeData::kPageReadControl},
        {lumo.FilterControlAt(kDriver, side, index), CVyrDefineScanModeData::kPageFilterControl},
        {lumo.OptionControlAt(kDriver, side, index), CVyrDefineScanModeData::kPageOptionControl}};
    for (auto [page, code] : pages) {
      ASSERT_NE(page, nullptr);
      // Each page gets its length before its code, and the filter page must be complete before its
      // gamma mode is set after the loop.
      ASSERT_TRUE(page->SetSize(CVyrDefineScanModeData::kScannerPageLength));
      ASSERT_TRUE(page->SetPageCode(code));
    }
    // Downloaded gamma is switched on in two places, GRC in the window data and this mode in the
    // filter page. The brightness case expects both to go off together.
    ASSERT_TRUE(lumo.FilterControlAt(kDriver, side, index)->SetColorGammaModeSide(side, true));
  }
  // Filter settings of one host window; `change` fills the record.
  void Filter(uint32_t side, uint32_t index, const std::function<void(SCANFILTERSETTINGS&)>& change) {
    // Every call starts from a zeroed record, so nothing carries over from an earlier Filter on
    // the same window: a caller that wants to keep a setting has to give it again.
    SCANFILTERSETTINGS record{};
    record.cbSize = kFilterSettingsElementSize;
    change(record);
    ASSERT_TRUE(lumo.StoreScanFilterSettings(kDriver, side, index, &record));
  }
  // A barcode area at the window's 300 dpi, and the text enhancement, auto
  // colour and resolution detection a detection image has no use for.
  void BarcodeWindow(uint32_t side, uint32_t index, int32_t top = 150) {
    // The default area divides evenly when scaled from 300 to 200 dpi, which keeps rounding out of
    // the expected values. The top is a parameter so that one case can make it too large to scale.
    barcode.cbSize = sizeof(barcode);
    barcode.byFlags = kBarcodeAreaGiven;
    barcode.nAreaLeft = 300;
    barcode.nAreaRight = 600;
    barcode.nAreaTop = top;
    barcode.nAreaBottom = 900;
    Filter(side, index, [this](SCANFILTERSETTINGS& record) {
      record.lpDetectBarcodeInfo = &barcode;
      record.nTextEnhancement = 1;
      record.nAutoColor = 1;
      record.dwFlags8 = kFlag8AutoResolutionDetection;
    });
  }
  // The host's SCAN: its window identifiers, kept as the first half keeps
  // them, and the two blocks that go to the scanner.
  void HostScan(const Bytes& ids) {
    // One byte per identifier, so the size of the list is also the SCAN's transfer length. The
    // kept list, the command block and the data block have to agree on it before Feed is called.
    ASSERT_TRUE(lumo.m_ScanData[kDriver].Copy(ids.data(), static_cast<uint32_t>(ids.size())));
    ASSERT_TRUE(cdb.SetTransferLength(static_cast<uint32_t>(ids.size())));
    ASSERT_TRUE(data.Copy(ids.data(), static_cast<uint32_t>(ids.size())));
  }
  // Both cdb and data are passed on to be rewritten in place, so a check reads the resulting SCAN
  // from the fixture after this returns.
  int32_t Feed(uint32_t feedingType) { return lumo.MakeFeedingScanSetting(feedingType, cdb, data); }

  CVyrWindowData& Window(uint32_t side, uint32_t index) {
    CVyrWindowData* window = lumo.WindowDataAt(kDriver, side, index);
    // EXPECT is used because ASSERT cannot return from a function with a result. A missing window
    // is recorded as a failure, and the static empty block gives the caller a valid reference so
    // the test can go on.
    EXPECT_NE(window, nullptr);
    static CVyrWindowData none;
    return window != nullptr ? *window : none;
  }
  // 999 stands for a field that cannot be read; no resolution, brightness, contrast or tag
  // expected here has that value, so a missing field cannot pass by accident.
  uint32_t Field(uint32_t side, uint32_t index, uint32_t field) { return Window(side, index).GetValueOr(field, 999); }
  const SCANFILTERSETTINGS& Record(uint32_t side, uint32_t index) {
    const CVyrFilterSettingsElement* element = lumo.FilterSettingsAt(kDriver, side, index);
    // Same approach as in Window: the failure is recorded and a static empty element keeps the
    // returned reference valid.
    EXPECT_NE(element, nullptr);
    static const CVyrFilterSettingsElement none;
    return *(element != nullptr ? element : &none)->Record();
  }
  uint32_t Count(uint32_t side) const { return lumo.GetWindowCount(kDriver, side); }

  // Every block of every window of both sides and sources, and the filter
  // settings' bytes.
  std::vector<Bytes> Snapshot() {
    // Blocks are appended in a fixed order of side, source and window, so two snapshots can be
    // compared directly. An added or removed window shows too, because it changes the number of
    // blocks.
    std::vector<Bytes> blocks;
    for (uint32_t side : {kFront, kBack}) {
      for (uint32_t source : {kDriver, kResampling}) {
        for (uint32_t index = 0; index < lumo.GetWindowCount(source, side); ++index) {
          blocks.push_back(BytesOf(*lumo.WindowDataAt(source, side, index)));
          blocks.push_back(BytesOf(*lumo.ReadControlAt(source, side, index)));
          blocks.push_back(BytesOf(*lumo.FilterControlAt(source, side, index)));
          blocks.push_back(BytesOf(*lumo.OptionControlAt(source, side, index)));
          for (uint32_t family = 0; family < CVyrSetting::kSendFamilyCount; ++family)
            blocks.push_back(BytesOf(*lumo.SendDataAt(family, source, side, index)));
          const auto* record = reinterpret_cast<const uint8_t*>(lumo.FilterSettingsAt(source, side, index)->Record());
          // The record is compared as raw bytes, so its pointers count as addresses and the data
          // behind them is not covered. A test that cares about the barcode area has to read it
          // through the pointer as well.
          blocks.emplace_back(record, record + kFilterSettingsElementSize);
        }
      }
    }
    return blocks;
  }
  std::vector<std::string> CopyLines() const {
    std::vector<std::string> lines;
    for (const std::string& text : log.Texts()) {
      // A match at position 0 means the text starts with the method's name. Log order is kept,
      // which lets a test check the sequence of copies; the arguments read source side,
      // destination side, source index, destination index.
      if (text.rfind("CVyrVSLumo::CopyScanSettingsBetweenTwoWindows(", 0) == 0) lines.push_back(text);
    }
    return lines;
  }
};

// ---------------------------------------------------------------- the edge cases, one table

struct FeedingCase {
  // Used as the test's name suffix, so it must be unique in the table and made of characters
  // googletest accepts in a name.
  const char* name;
  std::function<void(FeedingFixture&)> arrange;
  // Returns the code under test. Where the method answers with a bool, the lambda turns it into 0
  // or a negative number so that all cases compare in the same way.
  std::function<int32_t(FeedingFixture&)> act;
  int32_t code;
  std::function<void(FeedingFixture&)> check;
};

// The detection block of the host's first window asks a gray 200-dpi
// image for the barcode detection its window asks.
void OneFrontDetectionWindow(FeedingFixture& f) {
  // Two host windows are the smallest number for which the order of moving them up matters.
  f.Host(2, 0);
  f.BarcodeWindow(kFront, 0);
  f.specified.nResolution = 200;
  f.specified.nBpp = 8;
  f.specified.bUseForBarcodeDetection = 1;
  f.barcode.cbSize = sizeof(f.barcode);
  // This second store passes a fresh record, so the barcode pointer and text enhancement are given
  // again, while the auto colour and resolution detection set by BarcodeWindow are absent from it.
  f.Filter(kFront, 0, [&f](SCANFILTERSETTINGS& record) {
    record.lpDetectBarcodeInfo = &f.barcode;
    record.nTextEnhancement = 1;
    record.lpDetectionBySpecifiedImage = &f.specified;
  });
  f.HostScan({0x00});
}

void HoleRemovalOnFront(FeedingFixture& f) {
  // Hole removal makes the scanner read both sides even when the host asks for one, which is what
  // forces a window on the other side.
  f.Filter(kFront, 0, [](SCANFILTERSETTINGS& record) { record.dwFlags8 = kFlag8HoleRemoval; });
}

void ExpectTwoSidedScan(FeedingFixture& f) {
  // 0x1B is the SCSI SCAN command and its fifth byte is the transfer length, here 2 for the
  // identifiers 00 and 01.
  EXPECT_EQ(BytesOf(f.cdb), (Bytes{0x1B, 0x00, 0x00, 0x00, 0x02, 0x00}));
  EXPECT_EQ(BytesOf(f.data), (Bytes{0x00, 0x01}));
}

const FeedingCase kFeedingCases[] = {
    {"OneFrontDetectionWindowGoesInFrontOfTheHostsTwo", OneFrontDetectionWindow,
     [](FeedingFixture& f) { return f.Feed(kFeeder); }, 0,
     [](FeedingFixture& f) {
       EXPECT_EQ(f.Count(kFront), 3u);
       EXPECT_EQ(f.lumo.GetHostWindowCount(kFront), 2u) << "results keep the host's window ids";
       EXPECT_EQ(f.Field(kFront, 1, CVyrWindowData::WindowIdentifier), FeedingFixture::Tag(kFront, 0));
       EXPECT_EQ(f.Field(kFront, 2, CVyrWindowData::WindowIdentifier), FeedingFixture::Tag(kFront, 1));
       // Window 1 goes to 2 before 0 goes to 1. In the opposite order, window 0 would overwrite
       // window 1 before it had been saved. Window 1 then holds the host's first window and serves
       // as the source for the detection window at 0.
       EXPECT_EQ(f.CopyLines(),
                 (std::vector<std::string>{"CVyrVSLumo::CopyScanSettingsBetweenTwoWindows(Front, Front, 1, 2) start",
                                           "CVyrVSLumo::CopyScanSettingsBetweenTwoWindows(Front, Front, 0, 1) start",
                                           "CVyrVSLumo::CopyScanSettingsBetweenTwoWindows(Front, Front, 1, 0) start"}))
           << "the host's windows move highest first, then the detection window copies its start window";
       // The detection window inherits the identifier of the window it was copied from, so
       // identifiers cannot tell the two apart; composition, resolution and filter settings do.
       EXPECT_EQ(f.Field(kFront, 0, CVyrWindowData::WindowIdentifier), FeedingFixture::Tag(kFront, 0));
       EXPECT_EQ(f.Field(kFront, 0, CVyrWindowData::ImageComposition), CVyrWindowData::kCompositionGray);
       EXPECT_EQ(f.Field(kFront, 0, CVyrWindowData::XResolution), 200u);
       EXPECT_EQ(f.Field(kFront, 1, CVyrWindowData::XResolution), 300u);
       EXPECT_EQ(f.Record(kFront, 0).nTextEnhancement, 0u);
       EXPECT_EQ(f.Record(kFront, 1).nTextEnhancement, 1u) << "the host's window keeps its own settings";
       // The front now has three windows, yet the SCAN still carries one identifier: the list does
       // not grow with the detection windows.
       EXPECT_EQ(BytesOf(f.data), (Bytes{0x00}));
     }},
    {"ASecondScanFindsTheDetectionWindowsInPlaceAndChangesNothing",
     [](FeedingFixture& f) {
       OneFrontDetectionWindow(f);
       ASSERT_EQ(f.Feed(kFeeder), 0);
       // The first feed belongs to the setup. Clearing the log here means the check sees lines
       // from the second feed alone.
       f.log.Clear();
     },
     [](FeedingFixture& f) {
       // Taken inside the action because the state to compare with is the one after the first feed
       // and before the second.
       const std::vector<Bytes> before = f.Snapshot();
       const int32_t code = f.Feed(kFeeder);
       EXPECT_EQ(f.Snapshot(), before);
       return code;
     },
     0,
     [](FeedingFixture& f) {
       EXPECT_TRUE(f.log.Contains("CVyrVSLumo::AddNewWindowForDetectionSide exit(already set)"));
       EXPECT_TRUE(f.CopyLines().empty());
     }},
    {"Bpp8AtResolution200MakesAGrayWindowAndScalesTheBarcodeArea",
     [](FeedingFixture& f) {
       f.Host(1, 0);
       f.BarcodeWindow(kFront, 0);
     },
     [](FeedingFixture& f) {
       return f.lumo.ChangeNewWindowSetting(kFront, 0, DetectionRecord(0, 0, 8, 200).DetectionBySpecifiedImage) ? 0
                                                                                                                : -1;
     },
     0,
     [](FeedingFixture& f) {
       EXPECT_EQ(f.Field(kFront, 0, CVyrWindowData::ImageComposition), CVyrWindowData::kCompositionGray);
       EXPECT_EQ(f.Field(kFront, 0, CVyrWindowData::Bps), 8u);
       EXPECT_EQ(f.Field(kFront, 0, CVyrWindowData::CompType), kJpeg) << "compression kept";
       EXPECT_EQ(f.Field(kFront, 0, CVyrWindowData::XResolution), 200u);
       EXPECT_EQ(f.Field(kFront, 0, CVyrWindowData::YResolution), 200u);
       EXPECT_EQ(f.Field(kFront, 0, CVyrWindowData::Brightness), FeedingFixture::Tag(kFront, 0));
       EXPECT_EQ(f.Field(kFront, 0, CVyrWindowData::GRC), 1u) << "no brightness asked: the gamma stays";
       const SCANFILTERSETTINGS& record = f.Record(kFront, 0);
       EXPECT_EQ(record.nTextEnhancement, 0u);
       EXPECT_EQ(record.nAutoColor, 0u);
       EXPECT_EQ(record.dwFlags8 & kFlag8AutoResolutionDetection, 0u);
       ASSERT_NE(record.lpDetectBarcodeInfo, nullptr);
       // Each side is scaled by 200/300: 300 becomes 200, 600 becomes 400, 150 becomes 100 and 900
       // becomes 600.
       EXPECT_EQ(record.lpDetectBarcodeInfo->nAreaLeft, 200);
       EXPECT_EQ(record.lpDetectBarcodeInfo->nAreaRight, 400);
       EXPECT_EQ(record.lpDetectBarcodeInfo->nAreaTop, 100);
       EXPECT_EQ(record.lpDetectBarcodeInfo->nAreaBottom, 600);
       EXPECT_EQ(f.barcode.nAreaLeft, 300) << "the host's own record is never written";
     }},
    {"Bpp1MakesUncompressedLineArt", [](FeedingFixture& f) { f.Host(1, 0); },
     [](FeedingFixture& f) {
       return f.lumo.ChangeNewWindowSetting(kFront, 0, DetectionRecord(0, 0, 1, 0).DetectionBySpecifiedImage) ? 0 : -1;
     },
     0,
     [](FeedingFixture& f) {
       EXPECT_EQ(f.Field(kFront, 0, CVyrWindowData::ImageComposition), CVyrWindowData::kCompositionBiLevel);
       EXPECT_EQ(f.Field(kFront, 0, CVyrWindowData::Bps), 1u);
       // JPEG does not apply to one-bit images, so the compression taken over from the host's
       // window has to be reset along with the composition.
       EXPECT_EQ(f.Field(kFront, 0, CVyrWindowData::CompType), 0u);
       EXPECT_EQ(f.Field(kFront, 0, CVyrWindowData::XResolution), 300u) << "resolution 0 keeps the window's";
     }},
    {"BrightnessAndContrastSwitchTheDownloadedGammasOff", [](FeedingFixture& f) { f.Host(1, 0); },
     [](FeedingFixture& f) {
       // Bit depth and resolution stay 0, which means not asked, so brightness and contrast are
       // the only changes requested.
       DETECTIONBYSPECIFIEDIMAGE block{};
       block.nBrightness = 100;
       block.nContrast = 90;
       return f.lumo.ChangeNewWindowSetting(kFront, 0, block) ? 0 : -1;
     },
     0,
     [](FeedingFixture& f) {
       EXPECT_EQ(f.Field(kFront, 0, CVyrWindowData::Brightness), 100u);
       EXPECT_EQ(f.Field(kFront, 0, CVyrWindowData::Contrast), 90u);
       EXPECT_EQ(f.Field(kFront, 0, CVyrWindowData::GRC), 0u);
       EXPECT_FALSE(f.lumo.FilterControlAt(kDriver, kFront, 0)->GetColorGammaModeSide(kFront));
       EXPECT_EQ(f.Field(kFront, 0, CVyrWindowData::ImageComposition), CVyrWindowData::kCompositionRGB)
           << "bpp 0 keeps the image type";
     }},
    {"Bpp16FailsAndLeavesTheWindowUnchanged",
     [](FeedingFixture& f) {
       f.Host(1, 0);
       f.BarcodeWindow(kFront, 0);
     },
     [](FeedingFixture& f) {
       const std::vector<Bytes> before = f.Snapshot();
       // The resolution of 200 is acceptable by itself, so the unchanged snapshot shows that the
       // depth is rejected before anything is written.
       const bool changed =
           f.lumo.ChangeNewWindowSetting(kFront, 0, DetectionRecord(0, 0, 16, 200).DetectionBySpecifiedImage);
       EXPECT_EQ(f.Snapshot(), before);
       // Needed beside the snapshot, which compares the pointer to the barcode record but not the
       // area it points to.
       EXPECT_EQ(f.Record(kFront, 0).lpDetectBarcodeInfo->nAreaLeft, 300);
       return changed ? 0 : -4996;
     },
     -4996,
     [](FeedingFixture& f) { EXPECT_TRUE(f.log.Contains("CVyrVSLumo::ChangeNewWindowSetting, unknown bpp(16)")); }},
    {"ABarcodeAreaScaledBeyond32BitsFailsInsteadOfWrapping",
     [](FeedingFixture& f) {
       f.Host(1, 0);
       // Going from 300 to 600 dpi doubles the area: 2,000,000,000 would become 4,000,000,000,
       // above the 2,147,483,647 that a signed 32-bit value can hold.
       f.BarcodeWindow(kFront, 0, 2'000'000'000);
     },
     [](FeedingFixture& f) {
       return f.lumo.ChangeNewWindowSetting(kFront, 0, DetectionRecord(0, 0, 8, 600).DetectionBySpecifiedImage) ? 0
                                                                                                                : -4996;
     },
     -4996,
     [](FeedingFixture& f) {
       const DETECTBARCODEINFO* area = f.Record(kFront, 0).lpDetectBarcodeInfo;
       ASSERT_NE(area, nullptr);
       EXPECT_EQ(area->nAreaTop, 2'000'000'000);
       // The left side would scale to 600, which fits. That it still reads 300 shows that one side
       // out of range holds back the whole area.
       EXPECT_EQ(area->nAreaLeft, 300) << "no side of the area is written";
     }},
    {"ASideWithoutHostWindowsGetsNoDetectionWindow",
     [](FeedingFixture& f) {
       f.Host(1, 0);
       f.lumo.detection[kBack] = DetectionWindowList{DetectionRecord(0, 0, 8, 200)};
     },
     [](FeedingFixture& f) { return f.lumo.AddNewWindowForDetectionSide(kBack); }, 0,
     [](FeedingFixture& f) {
       EXPECT_EQ(f.Count(kBack), 0u);
       EXPECT_TRUE(f.log.Contains("CVyrVSLumo::AddNewWindowForDetectionSide exit(original count = 0)"));
     }},
    {"ARecordStartingOutsideTheSidesListFailsAndCopiesNothing",
     [](FeedingFixture& f) {
       f.Host(1, 0);
       // Start 7 lies outside the two windows the side has once the detection window is added.
       f.lumo.detection[kFront] = DetectionWindowList{DetectionRecord(0, 7, 8, 200)};
     },
     [](FeedingFixture& f) { return f.lumo.AddNewWindowForDetectionSide(kFront); }, -4996,
     [](FeedingFixture& f) {
       // The failure does not undo the insertion, so a caller that gets -4996 finds the count
       // already raised.
       EXPECT_EQ(f.Count(kFront), 2u) << "the host's window had moved up already";
       EXPECT_EQ(f.Field(kFront, 0, CVyrWindowData::XResolution), 300u) << "the detection window was never changed";
       const std::vector<Bytes> before = f.Snapshot();
       EXPECT_FALSE(f.lumo.CopyScanSettingsBetweenTwoWindows(kFront, kFront, 0, 2)) << "destination outside";
       EXPECT_FALSE(f.lumo.CopyScanSettingsBetweenTwoWindows(kFront, kFront, 0xFFFFFFFFu, 0)) << "a negative index";
       EXPECT_FALSE(f.lumo.CopyScanSettingsBetweenTwoWindows(kFront, kBack, 0, 0)) << "the back has none";
       EXPECT_FALSE(f.lumo.CopyScanSettingsBetweenTwoWindows(2, kFront, 0, 0)) << "no such side";
       EXPECT_EQ(f.Snapshot(), before);
     }},
    {"AFrontFailureIsReturnedEvenWhenTheBackSucceeds",
     [](FeedingFixture& f) {
       f.Host(1, 1);
       // Index 3 is outside the front's two windows and fails, while the back's record is valid:
       // its start 1 is the host's window after it moved up.
       f.lumo.detection[kFront] = DetectionWindowList{DetectionRecord(3, 0, 8, 200)};
       f.lumo.detection[kBack] = DetectionWindowList{DetectionRecord(0, 1, 8, 200)};
     },
     [](FeedingFixture& f) { return f.lumo.AddNewWindowForDetection(); }, -4996,
     [](FeedingFixture& f) {
       EXPECT_TRUE(
           f.log.Has(CLogFile::kLevelError,
                     "CVyrVSLumo::AddNewWindowForDetection, AddNewWindowForDetectionSide(FRONT) failed(-4996)"));
       // The back is processed after the front has failed, and its success must not replace the
       // front's code in the result.
       EXPECT_EQ(f.Count(kBack), 2u);
       EXPECT_EQ(f.Field(kBack, 0, CVyrWindowData::ImageComposition), CVyrWindowData::kCompositionGray)
           << "the back was done";
     }},
    {"OneSideAskedButBothReadGivesTheOtherSideOneWindowToDrop",
     [](FeedingFixture& f) {
       f.Host(1, 0);
       HoleRemovalOnFront(f);
       f.HostScan({0x00});
     },
     [](FeedingFixture& f) { return f.lumo.CopyScanSettingsBetweenFrontAndBack(f.cdb, f.data); }, 0,
     [](FeedingFixture& f) {
       EXPECT_EQ(f.Count(kBack), 1u);
       // The tag shows that the window began as a copy of the front's. Gamma and brightness are
       // then replaced in the copy, and the front's own window must keep its values.
       EXPECT_EQ(f.Field(kBack, 0, CVyrWindowData::WindowIdentifier), FeedingFixture::Tag(kFront, 0));
       EXPECT_EQ(f.Field(kBack, 0, CVyrWindowData::GRC), 0u) << "the scanner's own gamma";
       EXPECT_EQ(f.Field(kBack, 0, CVyrWindowData::Brightness), 64u);
       EXPECT_EQ(f.Field(kFront, 0, CVyrWindowData::Brightness), FeedingFixture::Tag(kFront, 0));
       ExpectTwoSidedScan(f);
     }},
    {"InFolioModeTheBackGetsCopiesOfBothFrontWindowsWithoutPrescan",
     [](FeedingFixture& f) {
       f.Host(2, 0);
       for (uint32_t index : {0u, 1u}) {
         f.Filter(kFront, index, [](SCANFILTERSETTINGS& record) {
           record.dwFlags8 = kFlag8Folio;
           record.dwFlags24 = kFlag24Prescan;
         });
       }
       f.HostScan({0x00, 0x01});
     },
     [](FeedingFixture& f) { return f.Feed(kFeeder); }, 0,
     [](FeedingFixture& f) {
       ASSERT_EQ(f.Count(kBack), 2u);
       for (uint32_t index : {0u, 1u}) {
         EXPECT_EQ(f.Field(kBack, index, CVyrWindowData::WindowIdentifier), FeedingFixture::Tag(kFront, index));
         // Brightness still holds the tag instead of 64, which separates a real copy from a window
         // whose image will be dropped.
         EXPECT_EQ(f.Field(kBack, index, CVyrWindowData::Brightness), FeedingFixture::Tag(kFront, index));
         // Prescan is cleared in the copies alone; the next line makes sure the front's records
         // were not changed on the way.
         EXPECT_EQ(f.Record(kBack, index).dwFlags24 & kFlag24Prescan, 0u);
         EXPECT_NE(f.Record(kFront, index).dwFlags24 & kFlag24Prescan, 0u);
       }
       // Four windows are defined by now, but the SCAN still lists two identifiers, 00 and 01.
       ExpectTwoSidedScan(f);
     }},
    {"EqualCountsCannotBeAligned",
     [](FeedingFixture& f) {
       f.Host(1, 1);
       f.HostScan({0x00});
     },
     [](FeedingFixture& f) { return f.lumo.CopyScanSettingsBetweenFrontAndBack(f.cdb, f.data); }, -4996,
     [](FeedingFixture& f) {
       // Alignment copies from one side to the other, and equal counts give it no side to fill. It
       // answers with an error and leaves the SCAN data as it was.
       EXPECT_TRUE(
           f.log.Contains("CVyrVSLumo::CopyScanSettingsBetweenFrontAndBack Front and Back WindowCount are same."));
       EXPECT_EQ(BytesOf(f.data), (Bytes{0x00}));
     }},
    {"TheFlatbedDropsTheBack",
     [](FeedingFixture& f) {
       f.Host(1, 1);
       f.HostScan({0x00, 0x01});
     },
     [](FeedingFixture& f) { return f.Feed(kFlatbed); }, 0,
     [](FeedingFixture& f) {
       EXPECT_EQ(f.Count(kBack), 0u);
       // The host's count is kept apart from the windows in use, so it still says 1 after the back
       // has been removed.
       EXPECT_EQ(f.lumo.GetHostWindowCount(kBack), 1u);
       // Both the length in the command block and the data block must shrink from two identifiers
       // to one, or they would no longer match.
       EXPECT_EQ(f.cdb.GetTransferLength(), 1u);
       EXPECT_EQ(BytesOf(f.data), (Bytes{0x00}));
       EXPECT_EQ(f.lumo.GetFeedingType(), kFlatbed);
       EXPECT_TRUE(f.lumo.ReadControlAt(kDriver, kFront, 0)->IsPlaten());
     }},
    {"AFeederWith0001ScansBothSidesAsTheHostHasThem",
     [](FeedingFixture& f) {
       f.Host(1, 1);
       f.HostScan({0x00, 0x01});
     },
     [](FeedingFixture& f) { return f.Feed(kFeeder); }, 0,
     [](FeedingFixture& f) {
       // Equal counts are an error for CopyScanSettingsBetweenFrontAndBack, but they are the
       // ordinary duplex case here, so Feed has to succeed with them.
       EXPECT_EQ(f.Count(kFront), 1u);
       EXPECT_EQ(f.Count(kBack), 1u);
       ExpectTwoSidedScan(f);
       EXPECT_FALSE(f.lumo.ReadControlAt(kDriver, kBack, 0)->IsPlaten());
     }},
    {"AFeederWith01ReadingOneSideScansWindow0",
     [](FeedingFixture& f) {
       f.Host(0, 1);
       f.HostScan({0x01});
     },
     [](FeedingFixture& f) { return f.Feed(kFeeder); }, 0,
     [](FeedingFixture& f) {
       EXPECT_EQ(f.cdb.GetTransferLength(), 1u);
       // The host asked for 01 and has a window on the back alone; the SCAN is rewritten to name
       // 00, and no front window is created for it.
       EXPECT_EQ(BytesOf(f.data), (Bytes{0x00}));
       EXPECT_EQ(f.Count(kFront), 0u);
     }},
    {"AFeederWith00ThatMustReadBothSidesAddsADiscardWindow",
     [](FeedingFixture& f) {
       f.Host(1, 0);
       HoleRemovalOnFront(f);
       f.HostScan({0x00});
     },
     [](FeedingFixture& f) { return f.Feed(kFeeder); }, 0,
     [](FeedingFixture& f) {
       EXPECT_EQ(f.Count(kBack), 1u);
       EXPECT_EQ(f.Field(kBack, 0, CVyrWindowData::Brightness), 64u);
       ExpectTwoSidedScan(f);
     }},
    {"MoreThanTwoIdentifiersCountAsBothSides",
     [](FeedingFixture& f) {
       f.Host(1, 1);
       // Three identifiers go in and two come out: the list is rewritten to 00 and 01 and the
       // transfer length drops from 3 to 2.
       f.HostScan({0x00, 0x01, 0x02});
     },
     [](FeedingFixture& f) { return f.Feed(kFeeder); }, 0, ExpectTwoSidedScan},
    {"AFailedTranslationAnswersMinus4996WithTheCountsAlreadyChanged",
     [](FeedingFixture& f) {
       f.Host(1, 1);
       f.HostScan({0x00, 0x01});
       f.lumo.onMakeAndSendScanSettings = [] { return false; };
     },
     [](FeedingFixture& f) { return f.Feed(kFlatbed); }, -4996,
     [](FeedingFixture& f) {
       // The flatbed removes the back before the settings are translated, and a failed translation
       // does not bring it back.
       EXPECT_EQ(f.Count(kBack), 0u);
       EXPECT_TRUE(f.log.Has(CLogFile::kLevelError, "CVyrVSLumo::MakeFeedingScanSetting, AllWindowFinished failed"));
     }},
};

class FeedingEdgeCases : public FeedingFixture, public ::testing::WithParamInterface<FeedingCase> {};

TEST_P(FeedingEdgeCases, Hold) {
  const FeedingCase& c = GetParam();
  c.arrange(*this);
  // A failed ASSERT inside arrange leaves only the helper it is in, so the test must stop here
  // itself; otherwise act would run on a half-built setup.
  if (HasFatalFailure()) return;
  EXPECT_EQ(c.act(*this), c.code);
  c.check(*this);
}

INSTANTIATE_TEST_SUITE_P(OfTheFeedingSetup, FeedingEdgeCases, ::testing::ValuesIn(kFeedingCases),
                         [](const ::testing::TestParamInfo<FeedingCase>& info) { return info.param.name; });

// ---------------------------------------------------------------- the following pair after a flatbed

TEST_F(FeedingFixture, AFollowingPairThatTheFlatbedMadeStaleStoresNothing) {
  scansim::ScannerSimulator scanner;
  vyrtest::Connect(lumo, scanner);
  Host(1, 1);
  // The pair is set while the back still has a window. The flatbed feed below removes that window,
  // so the pair then points at nothing.
  ASSERT_TRUE(lumo.SetSideAndWindowIDOfFollowingSettings(kBack, 1));
  HostScan({0x00, 0x01});
  ASSERT_EQ(Feed(kFlatbed), 0);
  ASSERT_EQ(Count(kBack), 0u);
  const std::vector<Bytes> before = Snapshot();

  // SCSI SEND with the length in bytes 6 to 8: 00 01 00 is 256, the size of the table below.
  const uint8_t gamma[10] = {0x2A, 0x00, 0x03, 0x00, 0x02, 0x00, 0x00, 0x01, 0x00, 0x00};
  Bytes table(256, 0x5A);
  EXPECT_EQ(lumo.ExecWrite(gamma, table.data(), static_cast<uint32_t>(table.size())), 0);
  // A window descriptor of width 0, which the scanner's unset width allows.
  Bytes descriptor(64, 0);
  // SET WINDOW with 0x40 in the last length byte, matching the 64 bytes of the descriptor.
  const uint8_t setWindow[10] = {0x24, 0, 0, 0, 0, 0, 0, 0, 0x40, 0};
  EXPECT_EQ(lumo.ExecWrite(setWindow, descriptor.data(), static_cast<uint32_t>(descriptor.size())), 0);
  SCANFILTERSETTINGS settings{};
  settings.cbSize = kFilterSettingsElementSize;
  settings.nTextEnhancement = 3;
  EXPECT_EQ(lumo.SetScanFilterSettings(&settings, 0, 0), 0);
  // All three calls answered 0, so the host sees success, yet neither the stored settings nor the
  // window count may change and no command may reach the scanner.
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(lumo.GetWindowCount(kDriver, kBack), 0u);
  EXPECT_EQ(scanner.CommandCount(), 0u);
}

// ---------------------------------------------------------------- the detect-document READ

TEST_F(FeedingFixture, DetectDocumentCountsADocumentOnlyInAFeederTheScanTypeNames) {
  ScannerSimulator scanner;
  vyrtest::Connect(lumo, scanner);
  struct Case {
    uint64_t cbSize;
    uint32_t scanType;
    uint32_t first, second;
    uint32_t feeder;
    bool detected;
  };
  // Scan type 0x1 looks at the first sheet count and reports feeder 0, 0x4 looks at the second and
  // reports feeder 2, and 0x5 takes the first when both hold sheets. At cbSize 67 the scan type no
  // longer counts, while at 68 it does. Without a detected document the feeder is 0.
  const Case cases[] = {
      {88, 0x1, 1, 0, 0, true},  {88, 0x5, 1, 1, 0, true}, {88, 0x4, 1, 1, 2, true},  {88, 0x4, 1, 0, 0, false},
      {88, 0x1, 0, 1, 0, false}, {68, 0x4, 0, 3, 2, true}, {67, 0x5, 1, 1, 0, false}, {88, 0x0, 1, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cbSize " << c.cbSize << ", scan type " << c.scanType << ", sheets " << c.first
                                    << "/" << c.second);
    SCANFEEDSETTINGS feed{};
    feed.cbSize = c.cbSize;
    feed.nScanType = c.scanType;
    ASSERT_EQ(lumo.SetScanFeedSettings(&feed), 0);
    scanner.SetFeederSheets(c.first, c.second);
    // Both outputs start with wrong values, 9 and the opposite of the expected answer, so the test
    // fails if the call leaves either of them unwritten.
    uint32_t feeder = 9;
    bool detected = !c.detected;
    EXPECT_EQ(lumo.SendReadDetectDocument(feeder, detected), 0);
    EXPECT_EQ(feeder, c.feeder);
    EXPECT_EQ(detected, c.detected);
  }
  // Cleared so that the command count below covers the failing READ alone.
  scanner.ClearLog();
  // Sense key 2 is NOT READY in SCSI. The three bytes select the READ that SendReadDetectDocument
  // sends.
  scanner.Fail({0x28, 0x00, 0x8B}, ScannerSimulator::kCheckCondition, ScannerSimulator::SenseOf(2, 4, 0));
  uint32_t feeder = 9;
  bool detected = true;
  EXPECT_EQ(lumo.SendReadDetectDocument(feeder, detected), ScannerSimulator::kCheckCondition);
  // A failed READ must still reset both outputs, so a caller that ignores the code does not see an
  // earlier document.
  EXPECT_EQ(feeder, 0u);
  EXPECT_FALSE(detected);
  ASSERT_EQ(scanner.CommandCount(), 1u);
  EXPECT_EQ(scansim::Describe(scanner.Log()[0]), "R 28 00 8B 00 00 00 00 00 01 00");
}

// ---------------------------------------------------------------- the scanner's gamma

TEST_F(FeedingFixture, ThePrimaryGammaCannotBeReadAndTheTextNamesTheTableOfTheComposition) {
  ScannerSimulator scanner;
  vyrtest::Connect(lumo, scanner);
  // The composition is read from the SCANNER source, not from the DRIVER windows that Host sets
  // up, so this window has to be filled directly.
  CVyrWindowData* window = lumo.WindowDataAt(CVyrSetting::SCANNER, kBack, 0);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->SetSize(64));
  ASSERT_TRUE(window->SetValue(CVyrWindowData::ImageComposition, CVyrWindowData::kCompositionGray));
  // Both compositions give the same -4996, so the log text is what shows which table was chosen:
  // gray for a gray window, red for an RGB one.
  EXPECT_EQ(lumo.ReadPrimaryGammaData(kBack), -4996);
  EXPECT_TRUE(
      log.Has(CLogFile::kLevelError,
              "CVyrVSLumo::ReadPrimaryGammaData, ReadGammaData_Gray(m_GrayGamma[SCANNER][side][0], Back) = -4996"));
  ASSERT_TRUE(window->SetValue(CVyrWindowData::ImageComposition, CVyrWindowData::kCompositionRGB));
  EXPECT_EQ(lumo.ReadPrimaryGammaData(kBack), -4996);
  EXPECT_TRUE(
      log.Has(CLogFile::kLevelError,
              "CVyrVSLumo::ReadPrimaryGammaData, ReadGammaData_Red(m_RedGamma[SCANNER][side][0], Back) = -4996"));
  // The refusal comes before any traffic: neither attempt sends a command to the scanner.
  EXPECT_EQ(scanner.CommandCount(), 0u);
}

}  // namespace
