// Window geometry: pixel conversions with their truncation and wrap rules,
// maximum sizes from the extended inquiry, scan sides, compression and the
// per-side comparisons; and the scanner family's width overrides, which
// must never wrap below zero.
#include <gtest/gtest.h>

#include "ModelTestSupport.h"
#include "settings/VyrSensorDummyPixels.h"

namespace {

using modeltest::ModelFixture;
using S = CVyrSetting;

// Shared helpers for the geometry tests. Positions and sizes are stored in units of 1/MUD inch, so
// the tests set the MUD, then the window count, then the window blocks, and compare the pixel
// values with results worked out by hand.
class SettingGeometryTest : public ModelFixture {
 protected:
  CVyrWindowData& Window(uint32_t source, uint32_t side, uint32_t w) {
    CVyrWindowData* window = Model().WindowDataAt(source, side, w);
    // A fatal ASSERT is not possible in a method that returns a value, so callers must ask only
    // for elements that exist: window 0, or windows already made by SetCount.
    EXPECT_NE(window, nullptr);
    return *window;
  }
  // Extended inquiry of `size` bytes with base resolutions and sizes.
  void SetInquiry(uint32_t source, uint32_t size, uint32_t base, uint32_t maxWidth, uint32_t maxLength,
                  uint32_t extendedMaxLength = 0) {
    CVyrInquiryExData& inquiry = Model().m_InquiryEx[source];
    // The block must have its size before values go in, since the size decides which fields it
    // holds.
    ASSERT_TRUE(inquiry.SetSize(size));
    // A shorter block has no base resolutions, so the base argument is ignored for it and the
    // model falls back to its own value.
    if (size >= 45) {
      ASSERT_TRUE(inquiry.SetValue(CVyrInquiryExData::BaseXResolution, base));
      ASSERT_TRUE(inquiry.SetValue(CVyrInquiryExData::BaseYResolution, base));
    }
    ASSERT_TRUE(inquiry.SetValue(CVyrInquiryExData::MaxWidth, maxWidth));
    ASSERT_TRUE(inquiry.SetValue(CVyrInquiryExData::MaxLength, maxLength));
    // The extended maximum length lies further back than the base resolutions and is left out of
    // shorter blocks in the same way.
    if (size >= 56) {
      ASSERT_TRUE(inquiry.SetValue(CVyrInquiryExData::ExtendedMaxLength, extendedMaxLength));
    }
  }
};

// Inputs first, then the expected pixels. Positions are signed and may be negative, while widths
// and lengths are unsigned, and that decides how each conversion truncates or wraps.
struct PixelCase {
  const char* name;
  uint32_t mud, xres, yres;
  int32_t ulx, uly;
  uint32_t width, length;
  uint32_t widthPixels, lengthPixels;
  int32_t ulxPixels, ulyPixels;
  int32_t bottomPixel;
};

class SettingPixelTest : public SettingGeometryTest, public ::testing::WithParamInterface<PixelCase> {};

TEST_P(SettingPixelTest, ConvertsUnitsToPixels) {
  const PixelCase& c = GetParam();
  SetMUD(c.mud);
  SetCount(S::FRONT, 1);
  MakeWindow(Window(S::DRIVER, S::FRONT, 0), c.xres, c.yres, c.ulx, c.uly, c.width, c.length);
  EXPECT_EQ(Model().GetWidthInPixels(S::DRIVER, S::FRONT, 0), c.widthPixels);
  // The plain model gives the same width for both calls; they part only in a class that overrides
  // GetWidthInPixels, as DummyPixelSetting does below.
  EXPECT_EQ(Model().GetWidthInPixelsOfModel(S::DRIVER, S::FRONT, 0), c.widthPixels);
  EXPECT_EQ(Model().GetLengthInPixels(S::DRIVER, S::FRONT, 0), c.lengthPixels);
  EXPECT_EQ(Model().GetULXInPixels(S::DRIVER, S::FRONT, 0), c.ulxPixels);
  EXPECT_EQ(Model().GetULYInPixels(S::DRIVER, S::FRONT, 0), c.ulyPixels);
  // The lower edge is the converted position plus the converted length. For -1 and 1200 units,
  // -0.25 becomes 0 and 300 is added, giving 300; converting the sum 1199 at once would give 299.
  // For 3 and 5 units, 0 + 1 gives 1, where the sum would give 2.
  EXPECT_EQ(Model().GetBottomPixel(S::DRIVER, S::FRONT, 0), c.bottomPixel);
  // Asked at the window's own resolution, the variants with an explicit resolution must agree with
  // the plain ones.
  EXPECT_EQ(Model().GetWidthInPixelsAt(S::DRIVER, S::FRONT, 0, c.xres), c.widthPixels);
  EXPECT_EQ(Model().GetULXInPixelsAt(S::DRIVER, S::FRONT, 0, c.xres), c.ulxPixels);
}

// In ProductWraps, 20001h x 8000h is 100008000h; the top bit is lost in 32 bits and 8000h remains,
// which a MUD of 1 leaves unchanged. A calculation in 64 bits would fail this row.
INSTANTIATE_TEST_SUITE_P(Edges, SettingPixelTest,
                         ::testing::Values(
                             // 8.5 inch at 1200 units per inch and 300 dpi.
                             PixelCase{"LetterWidth", 1200, 300, 300, 0, 0, 10200, 13200, 2550, 3300, 0, 0, 3300},
                             // Negative positions truncate toward zero: -5 x 300 / 1200 = -1.25.
                             PixelCase{"NegativePosition", 1200, 300, 300, -5, -5, 1200, 1200, 300, 300, -1, -1, 299},
                             // The two terms of the lower edge round separately.
                             PixelCase{"BottomRoundsTermsApart", 1200, 300, 300, 0, -1, 1200, 1200, 300, 300, 0, 0,
                                       300},
                             PixelCase{"BottomRoundsDown", 1200, 300, 300, 0, 3, 5, 5, 1, 1, 0, 0, 1},
                             // The unsigned product wraps before the division.
                             PixelCase{"ProductWraps", 1, 0x8000, 1, 0, 0, 0x20001, 1, 0x8000, 1, 0, 0, 1},
                             // A MUD of 0 has no pixel size; nothing divides by it.
                             PixelCase{"ZeroMud", 0, 300, 300, 100, 100, 1200, 1200, 0, 0, 0, 0, 0}),
                         [](const ::testing::TestParamInfo<PixelCase>& info) { return std::string(info.param.name); });

TEST_F(SettingGeometryTest, ResamplingOffsetsAreSignedDifferences) {
  SetMUD(1200);
  SetCount(S::FRONT, 1);
  MakeWindow(Window(S::DRIVER, S::FRONT, 0), 300, 300, 1200, 2400, 100, 100);
  MakeWindow(Window(S::RESAMPLING, S::FRONT, 0), 300, 300, 600, 2405, 100, 4800);
  // Resampling position less driver position: (600 - 1200) x 200 / 1200 = -100. The resolution
  // passed in counts, not the window's 300, which would give -150.
  EXPECT_EQ(Model().GetResamplingOffsetXInPixels(S::FRONT, 0, 200), -100);
  // (2405 - 2400) x 240 / 1200 = 1, so the difference is taken in units before it is converted.
  EXPECT_EQ(Model().GetResamplingOffsetYInPixels(S::FRONT, 0, 240), 1);
  // 4800 x 150 / 1200 = 600; a length is used as it stands and not as a difference.
  EXPECT_EQ(Model().GetResamplingLengthInPixelsAt(S::FRONT, 0, 150), 600u);
}

TEST_F(SettingGeometryTest, MaximumSizesFromTheExtendedInquiry) {
  SetMUD(1200);
  SetCount(S::FRONT, 1);
  MakeWindow(Window(S::DRIVER, S::FRONT, 0), 300, 300, 0, 0, 100, 100);
  MakeWindow(Window(S::SCANNER, S::FRONT, 0), 300, 300, 0, 0, 100, 100);
  SetInquiry(S::SCANNER, 64, 600, 5100, 8400);
  // The inquiry counts in its base resolution and the result is in MUD units: 5100 x 1200 / 600 =
  // 10200, and likewise 8400 becomes 16800.
  EXPECT_EQ(Model().GetMaxWidth(S::SCANNER), 10200);
  EXPECT_EQ(Model().GetMaxLength(), 16800);
  // 10200 units at 200 dpi are 1700 pixels. The length below uses the window's own 300 dpi
  // instead: 16800 x 300 / 1200 = 4200.
  EXPECT_EQ(Model().GetMaxWidthInPixelsAtResolution(S::SCANNER, 0, 0, 200), 1700u);
  EXPECT_EQ(Model().GetMaxLengthInLines(S::FRONT), 4200u);
  // A 44-byte block divides by its fallback base resolution of 1200.
  SetInquiry(S::DRIVER, 44, 0, 5100, 8400);
  EXPECT_EQ(Model().GetMaxWidth(S::DRIVER), 5100);
  // With a base of 1200 the units stay 5100, and 5100 x 300 / 1200 = 1275.
  EXPECT_EQ(Model().GetMaxWidthInPixels(S::DRIVER, S::FRONT, 0), 1275u);
  // The platen of the first window selects the platen sizes (fallback 0 here).
  CVyrDefineScanModeData* read = Model().ReadControlAt(S::DRIVER, S::FRONT, 0);
  MakePage(*read, 0x32);
  ASSERT_TRUE(read->SetPlaten(true));
  Model().m_WindowCount[S::SCANNER][S::FRONT] = 1;
  EXPECT_TRUE(Model().IsPlatenSelected());
  EXPECT_EQ(Model().GetMaxWidth(S::DRIVER), 0);
  // No inquiry for the resampling copy, and a zero base divides nothing.
  EXPECT_EQ(Model().GetMaxWidth(S::RESAMPLING), 0);
}

TEST_F(SettingGeometryTest, MaxImageLengthInLines) {
  SetMUD(1200);
  SetCount(S::FRONT, 1);
  MakeWindow(Window(S::SCANNER, S::FRONT, 0), 300, 300, 0, 0, 100, 100);
  SetInquiry(S::SCANNER, 64, 600, 5100, 8400, 0);
  // An extended maximum of 0 counts as none, so the larger K stays in force; K halves below, where
  // the extended length is 16800 against a maximum of 8400.
  EXPECT_EQ(Model().GetMaxImageLengthInLines(S::FRONT), 4459u);  // K = 30000
  // Extended length twice the maximum: K = 15000, (300 x 1900 + 253) / 254.
  SetInquiry(S::SCANNER, 64, 600, 5100, 8400, 16800);
  // Adding 253 before dividing by 254 rounds up: 570000 / 254 is just over 2244, so the result is
  // 2245.
  EXPECT_EQ(Model().GetMaxImageLengthInLines(S::FRONT), 2245u);
}

TEST_F(SettingGeometryTest, TopOffsetFollowsTheScannedSide) {
  SetMUD(1200);
  SetCount(S::FRONT, 1);
  SetCount(S::BACK, 1);
  // The two sides get different resolutions, so that the line count reveals which side was used.
  MakeWindow(Window(S::SCANNER, S::FRONT, 0), 300, 300, 0, 0, 100, 100);
  MakeWindow(Window(S::SCANNER, S::BACK, 0), 600, 600, 0, 0, 100, 100);
  ASSERT_TRUE(Model().m_ReadServiceData.SetSize(128));
  ASSERT_TRUE(Model().m_ReadServiceData.SetValue(CVyrReadData::ServiceTopOffset, 2540));  // 0.1 inch
  MakePage(*Model().ReadControlAt(S::SCANNER, S::FRONT, 0), 0x32);
  // 0.1 inch at the front's 300 dpi is 30 lines, and in units it is 1200 / 10 = 120.
  EXPECT_EQ(Model().GetTopOffsetInLines(), 30);
  EXPECT_EQ(Model().GetTopOffset(), 120);
  // Scan side 1 makes the back the scanned side, so the same offset is now counted at 600 dpi and
  // gives 60 lines.
  ASSERT_TRUE(Model().SetScanSide(S::SCANNER, S::FRONT, 0, 1));
  EXPECT_EQ(Model().GetTopOffsetInLines(), 60);
}

TEST_F(SettingGeometryTest, ScanSidesOfTheFirstPresentSide) {
  // The front keeps a count of 0, so the back is the first present side and its scan side is the
  // one that decides.
  SetCount(S::BACK, 1);
  MakePage(*Model().ReadControlAt(S::DRIVER, S::BACK, 0), 0x32);
  ASSERT_TRUE(Model().SetScanSide(S::DRIVER, S::BACK, 0, 1));
  EXPECT_EQ(Model().GetFirstPresentSide(S::DRIVER), static_cast<uint32_t>(S::BACK));
  EXPECT_TRUE(Model().IsScanSideBackOnly(S::DRIVER));
  EXPECT_TRUE(Model().IsScanSideBackFirst(S::DRIVER));
  // Scan side 3 starts with the back but is not limited to it, so back-only turns false while
  // back-first stays true.
  ASSERT_TRUE(Model().SetScanSide(S::DRIVER, S::BACK, 0, 3));
  EXPECT_FALSE(Model().IsScanSideBackOnly(S::DRIVER));
  EXPECT_TRUE(Model().IsScanSideBackFirst(S::DRIVER));
  // Duplex is answered from the scan data of the source and not from the window counts, which stay
  // the same through both checks.
  ASSERT_TRUE(Model().m_ScanData[S::DRIVER].SetSimplex(0));
  EXPECT_FALSE(Model().IsDuplexScanData(S::DRIVER));
  ASSERT_TRUE(Model().m_ScanData[S::DRIVER].SetDuplex(0));
  EXPECT_TRUE(Model().IsDuplexScanData(S::DRIVER));
}

// One mapping between the host's sides and the scanner's: exchanged for
// ScanSide 1 and 3, the host's back being the scanner's first side.
TEST_F(SettingGeometryTest, HostAndScannerSidesAreExchangedForTheBackFirst) {
  SetCount(S::FRONT, 1);
  // The host's count is kept apart from m_WindowCount, so it is filled in by hand here.
  Model().m_HostWindowCount[S::FRONT] = 1;
  MakePage(*Model().ReadControlAt(S::DRIVER, S::FRONT, 0), 0x32);
  for (uint32_t scanSide : {0u, 1u, 2u, 3u}) {
    SCOPED_TRACE(scanSide);
    ASSERT_TRUE(Model().SetScanSide(S::DRIVER, S::FRONT, 0, scanSide));
    const bool exchanged = scanSide == 1 || scanSide == 3;
    EXPECT_EQ(Model().GetScannerSideOfHostSide(S::FRONT), exchanged ? S::BACK : S::FRONT);
    EXPECT_EQ(Model().GetScannerSideOfHostSide(S::BACK), exchanged ? S::FRONT : S::BACK);
    EXPECT_EQ(Model().GetHostSideOfScannerSide(S::FRONT), exchanged ? S::BACK : S::FRONT);
    EXPECT_EQ(Model().GetScannerSideOfHostSide(2), 2u) << "no side to exchange";
    // Scan side 3 also exchanges the sides, yet only 1 makes the back the single side; all other
    // values give the front.
    EXPECT_EQ(Model().GetOneSidedHostSide(), scanSide == 1 ? S::BACK : S::FRONT);
  }
}

TEST_F(SettingGeometryTest, ImageFormatAndCompression) {
  SetCount(S::FRONT, 2);
  MakeWindow(Window(S::DRIVER, S::FRONT, 0), 300, 300, 0, 0, 1, 1, 5, 8);
  MakeWindow(Window(S::DRIVER, S::FRONT, 1), 300, 300, 0, 0, 1, 1, 0, 1);
  MakeWindow(Window(S::SCANNER, S::FRONT, 0), 300, 300, 0, 0, 1, 1, 2, 8);
  // Composition 5 has three samples of 8 bits each, which gives the 24.
  EXPECT_EQ(Model().GetBitsPerPixel(S::DRIVER, S::FRONT, 0), 24);
  EXPECT_EQ(Model().GetSamplesPerPixel(S::DRIVER, S::FRONT, 0), 3u);
  EXPECT_EQ(Model().GetColorClass(S::DRIVER, S::FRONT, 0), 2u);
  EXPECT_EQ(Model().GetColorClass(S::SCANNER, S::FRONT, 0), 1u);
  // Window 1 wants composition 0 at 1 bit while the scanner's window delivers 8 bits, so its
  // binary image does not arrive as one bit. Window 0 is a colour window, so the question does not
  // apply.
  EXPECT_TRUE(Model().IsBinaryReadNotOneBit(S::FRONT, 1));
  EXPECT_FALSE(Model().IsBinaryReadNotOneBit(S::FRONT, 0));
  // The reverse of GetColorClass: class 2 becomes composition 5 in the scanner's window. Classes
  // end at 2, so 3 is refused.
  EXPECT_TRUE(Model().SetColorClass(S::FRONT, 2));
  EXPECT_EQ(Window(S::SCANNER, S::FRONT, 0).GetValue(CVyrWindowData::ImageComposition), 5u);
  EXPECT_FALSE(Model().SetColorClass(S::FRONT, 3));

  struct Case {
    uint32_t compType, transferType, expected;
  };
  // The window's 128 wins over any transfer type; otherwise type 1 gives 0, type 2 gives 128, and
  // 0 or an unknown type such as 7 leaves CompType as it is.
  for (const Case& c :
       {Case{128, 1, 128}, Case{0, 1, 0}, Case{3, 1, 0}, Case{0, 2, 128}, Case{3, 0, 3}, Case{4, 7, 4}}) {
    ASSERT_TRUE(Window(S::DRIVER, S::FRONT, 0).SetValue(CVyrWindowData::CompType, c.compType));
    SCANFILTERSETTINGS host{};
    // Large enough to hold the transfer type. With the 245 used further down, the field lies
    // outside the record and is ignored.
    host.cbSize = 257;
    host.nScannerTransferType = c.transferType;
    ASSERT_TRUE(Model().StoreScanFilterSettings(S::DRIVER, S::FRONT, 0, &host));
    EXPECT_EQ(Model().GetScannerCompressionType(S::FRONT, 0), c.expected) << c.compType << "/" << c.transferType;
  }
  // A record without the transfer type leaves the window's compression.
  SCANFILTERSETTINGS old{};
  old.cbSize = 245;
  ASSERT_TRUE(Model().StoreScanFilterSettings(S::DRIVER, S::FRONT, 0, &old));
  // CompType is still 4 from the last row of the loop, and without a transfer type that value
  // passes through.
  EXPECT_EQ(Model().GetScannerCompressionType(S::FRONT, 0), 4u);
}

TEST_F(SettingGeometryTest, RotationDropsTheSelectiveBit) {
  SetCount(S::FRONT, 1);
  CVyrWindowData& window = Window(S::DRIVER, S::FRONT, 0);
  MakeWindow(window, 300, 300, 0, 0, 1, 1);
  // 805Ah is bit 15 plus 5Ah; with the bit masked off, 5Ah = 90 degrees is left.
  ASSERT_TRUE(window.SetValue(CVyrWindowData::Rotation, 0x805A));
  EXPECT_EQ(Model().GetRotation(S::DRIVER, S::FRONT, 0), 90u);
  EXPECT_EQ(Model().GetRotation(S::SCANNER, S::FRONT, 0), 0u);  // empty block
}

TEST_F(SettingGeometryTest, PerSideComparisonsAndMaxima) {
  SetMUD(1200);
  // No windows: nothing differs and every extreme is 0.
  EXPECT_FALSE(Model().IsXResolutionDifferentInSide(S::FRONT));
  EXPECT_EQ(Model().GetTop_MinInAllWindow(S::FRONT), 0);
  EXPECT_EQ(Model().GetBottom_MaxInAllWindow(S::DRIVER, S::FRONT), 0);
  SetCount(S::FRONT, 1);
  MakeWindow(Window(S::DRIVER, S::FRONT, 0), 300, 300, 0, 600, 1200, 1200);
  EXPECT_FALSE(Model().IsXResolutionDifferentInSide(S::FRONT));  // one window never differs
  // The unchange of 1 keeps window 0 as filled above, so only windows 1 and 2 have to be filled
  // again.
  SetCount(S::FRONT, 3, 1);
  MakeWindow(Window(S::DRIVER, S::FRONT, 1), 300, 600, 0, -120, 1200, 2400);
  MakeWindow(Window(S::DRIVER, S::FRONT, 2), 400, 300, 0, 1200, 1200, 1200);
  EXPECT_TRUE(Model().IsXResolutionDifferentInSide(S::FRONT));
  EXPECT_TRUE(Model().IsYResolutionDifferentInSide(S::FRONT));
  EXPECT_FALSE(Model().IsImageCompositionDifferentInSide(S::FRONT));
  EXPECT_FALSE(Model().IsBrightnessDifferentInSide(S::FRONT));
  EXPECT_EQ(Model().GetXResolution_MaxInAllWindow(S::FRONT), 400);
  EXPECT_EQ(Model().GetYResolution_MaxInAllWindow(S::DRIVER, S::FRONT), 600);
  // The lower edges are 1800, 2280 and 2400 units, so window 2 gives the maximum here.
  EXPECT_EQ(Model().GetBottom_MaxInAllWindow(S::DRIVER, S::FRONT), 2400);
  // In pixels the windows reach 450, 1140 and 600, each at its own Y resolution. Window 1 now
  // leads, so the maximum in pixels cannot be derived from the maximum in units.
  EXPECT_EQ(Model().GetBottomPixel_MaxInAllWindow(S::DRIVER, S::FRONT), 1140);  // 1200 - 60
  // The comparison has to be signed; taken as unsigned, -120 would be a huge value and 600 would
  // come out as the minimum.
  EXPECT_EQ(Model().GetTop_MinInAllWindow(S::FRONT), -120);

  // Custom colour flags count as colour code 4 against the page's byte.
  for (uint32_t w = 0; w < 3; ++w) {
    CVyrDefineScanModeData* page = Model().FilterControlAt(S::DRIVER, S::FRONT, w);
    MakePage(*page, 0x36);
    ASSERT_TRUE(page->SetDropOutColorSide(S::FRONT, 4));
  }
  // All three page bytes hold code 4 and no record has the custom flag yet, so the side agrees.
  EXPECT_FALSE(Model().IsDropOutColorDifferentInSide(S::FRONT));
  SCANFILTERSETTINGS custom{};
  custom.cbSize = 228;
  custom.dwFlags104 = kFlag104CustomColorDropout;
  ASSERT_TRUE(Model().StoreScanFilterSettings(S::DRIVER, S::FRONT, 2, &custom));
  // The page byte of window 2 now says 1, but its custom flag makes it count as 4 like the others.
  // Window 1 has no such flag, so the change to 2 below does make a difference.
  ASSERT_TRUE(Model().FilterControlAt(S::DRIVER, S::FRONT, 2)->SetDropOutColorSide(S::FRONT, 1));
  EXPECT_FALSE(Model().IsDropOutColorDifferentInSide(S::FRONT));
  ASSERT_TRUE(Model().FilterControlAt(S::DRIVER, S::FRONT, 1)->SetDropOutColorSide(S::FRONT, 2));
  EXPECT_TRUE(Model().IsDropOutColorDifferentInSide(S::FRONT));
  // The picture mode of a window counts as GRC on.
  ASSERT_TRUE(Window(S::DRIVER, S::FRONT, 0).SetValue(CVyrWindowData::GRC, 1));
  ASSERT_TRUE(Window(S::DRIVER, S::FRONT, 1).SetValue(CVyrWindowData::GRC, 1));
  SCANFILTERSETTINGS picture{};
  // The picture mode counts only in a record of sufficient size. Windows 0 and 1 have GRC set in
  // the window block and window 2 has it through its picture mode, so all three agree.
  picture.cbSize = 257;
  picture.nPictureMode = 1;
  ASSERT_TRUE(Model().StoreScanFilterSettings(S::DRIVER, S::FRONT, 2, &picture));
  EXPECT_FALSE(Model().IsGRCDifferentInSide(S::FRONT));
  EXPECT_TRUE(Model().IsDeskewDifferentInSide(S::FRONT) == false);
}

// The scanner family's overrides of the two width slots, as a double: the
// base value less the sensor's dummy pixels at the resolution.
class DummyPixelSetting : public CVyrSetting {
 public:
  uint32_t sensorVersion = 0;
  // The qualified call to the base class gives the full width and avoids calling this override
  // again. The subtraction uses the window's own resolution.
  uint32_t GetWidthInPixels(uint32_t source, uint32_t side, uint32_t window) const override {
    return VyrWidthLessDummyPixels(CVyrSetting::GetWidthInPixels(source, side, window), sensorVersion,
                                   GetXResolution(source, side, window));
  }
  uint32_t GetMaxWidthInPixelsAtResolution(uint32_t source, uint32_t side, uint32_t window,
                                           uint32_t resolution) const override {
    // The resolution asked for picks the row of dummy pixels, so neither the result nor the row
    // depends on the window's own resolution.
    return VyrWidthLessDummyPixels(CVyrSetting::GetMaxWidthInPixelsAtResolution(source, side, window, resolution),
                                   sensorVersion, resolution);
  }
};

struct DummyCase {
  uint32_t sensorVersion, resolution, width, expected;
};

class DummyPixelTest : public ::testing::TestWithParam<DummyCase> {};

TEST_P(DummyPixelTest, SubtractsDummyPixelsWithoutWrapping) {
  const DummyCase& c = GetParam();
  // Declared before the model and therefore destroyed after it, so the sandbox is in place for the
  // model's whole life.
  vyrtest::RegistrySandbox registry({"HKCU\\" + vyrtest::RegistrySandbox::ProgramKeyPath()});
  DummyPixelSetting model;
  model.sensorVersion = c.sensorVersion;
  ASSERT_TRUE(model.m_ModeSelect.SetSize(12));
  // With the MUD equal to the resolution the conversion changes nothing, so c.width serves both as
  // units and as pixels.
  ASSERT_TRUE(model.m_ModeSelect.SetValue(CVyrModeSelectData::MUD, c.resolution));  // 1 unit = 1 pixel
  CVyrWindowData* window = model.WindowDataAt(S::DRIVER, S::FRONT, 0);
  ASSERT_TRUE(window->SetSize(52));
  ASSERT_TRUE(window->SetValue(CVyrWindowData::XResolution, c.resolution));
  ASSERT_TRUE(window->SetValue(CVyrWindowData::Width, c.width));
  // Calling through a base reference shows that both slots are virtual; otherwise the full width
  // would come back.
  const CVyrSetting& base = model;  // callers reach the slots through the base
  EXPECT_EQ(base.GetWidthInPixels(S::DRIVER, S::FRONT, 0), c.expected);
  // This call skips the override and keeps the full width, dummy pixels included.
  EXPECT_EQ(base.GetWidthInPixelsOfModel(S::DRIVER, S::FRONT, 0), c.width);
  ASSERT_TRUE(model.m_InquiryEx[S::SCANNER].SetSize(64));
  ASSERT_TRUE(model.m_InquiryEx[S::SCANNER].SetValue(CVyrInquiryExData::BaseXResolution, c.resolution));
  ASSERT_TRUE(model.m_InquiryEx[S::SCANNER].SetValue(CVyrInquiryExData::MaxWidth, c.width));
  // Side 1, window 7 has no element. The answer must still be right, because the maximum needs
  // only the inquiry of the source and the resolution passed in.
  EXPECT_EQ(base.GetMaxWidthInPixelsAtResolution(S::SCANNER, 1, 7, c.resolution), c.expected);
}

// The first row takes 256 from 2806 and leaves 2550. A width of 100 is less than 256 and ends at 0
// instead of wrapping, and 80 less 80 tests the exact edge.
INSTANTIATE_TEST_SUITE_P(SensorTable, DummyPixelTest,
                         ::testing::Values(DummyCase{0, 300, 2806, 2550},  // 11 + 234 + 11
                                           DummyCase{1, 600, 5612, 5100},  // version 1 is type 0: 512
                                           DummyCase{2, 600, 5180, 5100},  // type 1: 48 + 0 + 32
                                           DummyCase{3, 300, 2590, 2550},  // type 2: 40
                                           DummyCase{0, 200, 1700, 1700},  // no row: nothing subtracted
                                           DummyCase{0, 300, 100, 0},      // narrower than the dummy pixels
                                           DummyCase{2, 600, 80, 0}, DummyCase{3, 600, 80, 0}));

TEST(SensorDummyPixelsTest, TableRows) {
  // The lookup takes a sensor type and not a version, so the 3 below is a type without a row and
  // gives a total of 0, although version 3 is a valid sensor of type 2.
  EXPECT_EQ(VyrLookupDummyPixels(0, 600).Total(), 512u);
  EXPECT_EQ(VyrLookupDummyPixels(1, 300).left, 24u);
  EXPECT_EQ(VyrLookupDummyPixels(2, 600).right, 80u);
  EXPECT_EQ(VyrLookupDummyPixels(3, 600).Total(), 0u);
  // Versions 0 and 1 share type 0 and later ones are one lower in type, so a version must go
  // through this mapping before the table is asked.
  EXPECT_EQ(VyrSensorTypeOfVersion(2), 1u);
  EXPECT_EQ(VyrSensorTypeOfVersion(3), 2u);
  EXPECT_EQ(VyrSensorTypeOfVersion(1), 0u);
}

}  // namespace
