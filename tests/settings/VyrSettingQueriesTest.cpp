// Window queries, any-window predicates, the registry values of the General
// key and the feed-settings record, each on a model over a prepared
// registry of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ModelTestSupport.h"

namespace {

using modeltest::ModelFixture;
using S = CVyrSetting;

class SettingQueriesTest : public ModelFixture {
 protected:
  CVyrDefineScanModeData& Page(CVyrDefineScanModeData* page, uint32_t code) {
    EXPECT_NE(page, nullptr);
    MakePage(*page, code);
    return *page;
  }
  void StoreFilter(uint32_t side, uint32_t w, uint64_t cbSize, uint32_t flags104, uint32_t deskew = 0,
                   uint32_t textEnhancement = 0, uint32_t correctWarp = 0) {
    SCANFILTERSETTINGS host{};
    host.cbSize = cbSize;
    host.dwFlags104 = flags104;
    host.nDeskew = deskew;
    host.nTextEnhancement = textEnhancement;
    host.nCorrectWarp = correctWarp;
    ASSERT_TRUE(Model().StoreScanFilterSettings(S::DRIVER, side, w, &host));
    // The model's elements always carry 320; an element that claims less
    // (as a host-sized buffer does) must gate its fields by that size.
    if (cbSize < 228) Model().FilterSettingsAt(S::DRIVER, side, w)->Record()->cbSize = cbSize;
  }
};

TEST_F(SettingQueriesTest, DropOutAndEmphasisColorsFoldInCustomFlags) {
  SetCount(S::BACK, 1);
  CVyrDefineScanModeData& page = Page(Model().FilterControlAt(S::DRIVER, S::BACK, 0), 0x36);
  ASSERT_TRUE(page.SetDropOutColorSide(S::BACK, 2));
  ASSERT_TRUE(page.SetEmphasisColorSide(S::BACK, 3));
  ASSERT_TRUE(page.SetDropOutColorSide(S::FRONT, 1));  // the front's byte of the same page
  struct Case {
    uint64_t cbSize;
    uint32_t flags;
    uint32_t dropOut, emphasis;
  };
  for (const Case& c :
       {Case{228, kFlag104CustomColorDropout, 4, 3}, Case{228, kFlag104CustomColorEmphasis, 2, 4},
        Case{200, kFlag104CustomColorDropout | kFlag104CustomColorEmphasis, 2, 3}, Case{320, 0, 2, 3}}) {
    StoreFilter(S::BACK, 0, c.cbSize, c.flags);
    EXPECT_EQ(Model().GetDropOutColor(S::DRIVER, S::BACK, 0), c.dropOut) << c.cbSize << "/" << c.flags;
    EXPECT_EQ(Model().GetEmphasisColor(S::DRIVER, S::BACK, 0), c.emphasis) << c.cbSize << "/" << c.flags;
  }
}

TEST_F(SettingQueriesTest, DropOutOrEmphasisSelectedNeedsTheFilterPage) {
  SetCount(S::FRONT, 1);
  CVyrDefineScanModeData* page = Model().FilterControlAt(S::DRIVER, S::FRONT, 0);
  MakePage(*page, 0x36);
  EXPECT_FALSE(Model().IsDropOutOrEmphasisColorSelected(S::FRONT, 0));
  ASSERT_TRUE(page->SetColorGammaModeSide(S::FRONT, true));
  EXPECT_TRUE(Model().IsDropOutOrEmphasisColorSelected(S::FRONT, 0));
  EXPECT_FALSE(Model().IsDropOutOrEmphasisColorSelected(S::BACK, 0));
  // Another page: the bytes do not count, the custom flags do.
  ASSERT_TRUE(page->SetPageCode(0x32));
  EXPECT_FALSE(Model().IsDropOutOrEmphasisColorSelected(S::FRONT, 0));
  EXPECT_FALSE(Model().ResetColorGammaMode(S::FRONT, 0));
  EXPECT_EQ(page->GetData()[17] & 0x80, 0x80);  // nothing written
  StoreFilter(S::FRONT, 0, 228, kFlag104CustomColorEmphasis);
  EXPECT_TRUE(Model().IsDropOutOrEmphasisColorSelected(S::FRONT, 0));
  // Back on the filter page, the reset clears only the colour-gamma bit.
  ASSERT_TRUE(page->SetPageCode(0x36));
  ASSERT_TRUE(page->SetThirdColorSide(S::FRONT, true));
  EXPECT_TRUE(Model().ResetColorGammaMode(S::FRONT, 0));
  EXPECT_EQ(page->GetData()[17], 0x40);
  // A page too short for the side's byte is left alone.
  CVyrDefineScanModeData* shortPage = Model().FilterControlAt(S::DRIVER, S::FRONT, 0);
  ASSERT_TRUE(shortPage->SetSize(18));
  EXPECT_FALSE(Model().ResetColorGammaMode(S::BACK, 0));
}

TEST_F(SettingQueriesTest, PlatenWriteKeepsTheOtherBits) {
  SetCount(S::FRONT, 2);
  SetCount(S::BACK, 1);
  for (auto [side, w] : {std::pair{0u, 0u}, std::pair{0u, 1u}, std::pair{1u, 0u}}) {
    CVyrDefineScanModeData& page = Page(Model().ReadControlAt(S::DRIVER, side, w), 0x32);
    page.At(10) = 0xFF;
  }
  EXPECT_TRUE(Model().SetPlatenToAllWindows(false));
  for (auto [side, w] : {std::pair{0u, 0u}, std::pair{0u, 1u}, std::pair{1u, 0u}}) {
    EXPECT_EQ(Model().ReadControlAt(S::DRIVER, side, w)->GetData()[10], 0xEF);
  }
  EXPECT_TRUE(Model().SetPlatenToAllWindows(true));
  EXPECT_EQ(Model().ReadControlAt(S::DRIVER, S::BACK, 0)->GetData()[10], 0xFF);
  // A block shorter than 11 bytes stops the walk with false; blocks before
  // it keep the new bit.
  ASSERT_TRUE(Model().ReadControlAt(S::DRIVER, S::FRONT, 1)->SetSize(10));
  EXPECT_FALSE(Model().SetPlatenToAllWindows(false));
  EXPECT_EQ(Model().ReadControlAt(S::DRIVER, S::FRONT, 0)->GetData()[10], 0xEF);
  EXPECT_EQ(Model().ReadControlAt(S::DRIVER, S::BACK, 0)->GetData()[10], 0xFF);
}

TEST_F(SettingQueriesTest, BatchAutoSizeAndFixedResolution) {
  SetCount(S::BACK, 1);  // no front window: the back's window 0 answers
  CVyrDefineScanModeData& read = Page(Model().ReadControlAt(S::DRIVER, S::BACK, 0), 0x32);
  ASSERT_TRUE(read.SetBatch(true));
  EXPECT_TRUE(Model().IsBatch());
  EXPECT_FALSE(Model().IsAutoSize(S::DRIVER, S::BACK, 0));
  ASSERT_TRUE(read.SetAutoSize(true));
  EXPECT_TRUE(Model().IsAutoSize(S::DRIVER, S::BACK, 0));
  CVyrDefineScanModeData& option = Page(Model().OptionControlAt(S::DRIVER, S::BACK, 0), 0x30);
  struct Case {
    uint8_t byte9;
    uint32_t mode;
  };
  for (const Case& c : {Case{0x00, 0}, Case{0x40, 1}, Case{0x80, 2}, Case{0xC0, 1}, Case{0x3F, 0}}) {
    option.At(9) = c.byte9;
    EXPECT_EQ(Model().GetFixedReadResolutionMode(S::DRIVER, S::BACK, 0), c.mode) << int(c.byte9);
  }
}

TEST_F(SettingQueriesTest, DeskewFlag16NeedsBothBits) {
  SetCount(S::FRONT, 1);
  struct Case {
    uint64_t cbSize;
    uint32_t deskew;
    bool expected;
  };
  for (const Case& c :
       {Case{228, 0x10001, true}, Case{228, 0x10000, false}, Case{228, 0x00001, false}, Case{200, 0x10001, false}}) {
    StoreFilter(S::FRONT, 0, c.cbSize, 0, c.deskew);
    EXPECT_EQ(Model().IsDeskewFlag16Set(S::FRONT, 0), c.expected) << c.cbSize << "/" << c.deskew;
  }
}

TEST_F(SettingQueriesTest, AnyWindowPredicatesWalkBothSides) {
  // No windows at all.
  EXPECT_FALSE(Model().IsAutoSizeInAnyWindow());
  EXPECT_FALSE(Model().IsAutoSizeOffInAnyWindow());
  EXPECT_TRUE(Model().IsBinaryOutputOnly());
  EXPECT_FALSE(Model().IsDFDbyUSSSelected());

  SetCount(S::BACK, 2);  // back-only scan
  for (uint32_t w = 0; w < 2; ++w) {
    Page(Model().ReadControlAt(S::DRIVER, S::BACK, w), 0x32);
    Page(Model().OptionControlAt(S::DRIVER, S::BACK, w), 0x30);
    MakeWindow(*Model().WindowDataAt(S::DRIVER, S::BACK, w), 300, 300, 0, 0, 1, 1, 0, 1);
  }
  ASSERT_TRUE(Model().ReadControlAt(S::DRIVER, S::BACK, 1)->SetAutoSize(true));
  ASSERT_TRUE(Model().OptionControlAt(S::DRIVER, S::BACK, 1)->SetDFDbyUSS(true));
  EXPECT_TRUE(Model().IsAutoSizeInAnyWindow());
  EXPECT_TRUE(Model().IsAutoSizeOffInAnyWindow());
  EXPECT_TRUE(Model().IsDFDbyUSSSelected());
  EXPECT_FALSE(Model().IsDFDbyLengthSelected());
  EXPECT_TRUE(Model().IsBinaryOutputOnly());

  // A colour window with text enhancement beside line art stays binary.
  MakeWindow(*Model().WindowDataAt(S::DRIVER, S::BACK, 0), 300, 300, 0, 0, 1, 1, 5, 8);
  StoreFilter(S::BACK, 0, 228, 0, 0, 2);
  EXPECT_TRUE(Model().IsBinaryOutputOnly());
  StoreFilter(S::BACK, 0, 228, 0, 0, 0);
  EXPECT_FALSE(Model().IsBinaryOutputOnly());
  StoreFilter(S::BACK, 0, 228, 0, 0, 1);
  MakeWindow(*Model().WindowDataAt(S::DRIVER, S::BACK, 1), 300, 300, 0, 0, 1, 1, 2, 8);
  EXPECT_FALSE(Model().IsBinaryOutputOnly());

  // Warp correction exists from version 268 on.
  StoreFilter(S::BACK, 1, 257, 0, 0, 0, 1);
  EXPECT_FALSE(Model().IsCorrectWarpSelected());
  StoreFilter(S::BACK, 1, 268, 0, 0, 0, 1);
  EXPECT_TRUE(Model().IsCorrectWarpSelected());
  // Windows beyond the count are not asked.
  Model().m_WindowCount[S::DRIVER][S::BACK] = 1;
  EXPECT_FALSE(Model().IsCorrectWarpSelected());
  EXPECT_FALSE(Model().IsDFDbyUSSSelected());
}

TEST_F(SettingQueriesTest, FolioPrescanAndFlavourAccessors) {
  SetCount(S::BACK, 1);
  SCANFILTERSETTINGS host{};
  host.cbSize = 282;
  host.dwFlags8 = kFlag8Folio;
  host.dwFlags24 = kFlag24Prescan;
  host.bBinaryPixelFlavor1 = 1;
  ASSERT_TRUE(Model().StoreScanFilterSettings(S::DRIVER, S::BACK, 0, &host));
  EXPECT_TRUE(Model().IsFolio());  // the first present side is the back
  EXPECT_TRUE(Model().IsPrescan(S::DRIVER, S::BACK));
  EXPECT_FALSE(Model().IsPrescan(S::SCANNER, S::BACK));
  EXPECT_TRUE(Model().IsBinaryPixelFlavor1(S::BACK, 0));
  host.cbSize = 281;  // the flavour byte is not part of this version
  ASSERT_TRUE(Model().StoreScanFilterSettings(S::DRIVER, S::BACK, 0, &host));
  EXPECT_FALSE(Model().IsBinaryPixelFlavor1(S::BACK, 0));
  // Copies between windows own their own arrays.
  ASSERT_TRUE(Model().CopyScanFilterSettingsBetween(S::RESAMPLING, S::BACK, 0, S::DRIVER, S::BACK, 0));
  EXPECT_TRUE(Model().IsPrescan(S::RESAMPLING, S::BACK));
  EXPECT_FALSE(Model().CopyScanFilterSettingsBetween(S::RESAMPLING, S::BACK, 5, S::DRIVER, S::BACK, 0));
}

TEST_F(SettingQueriesTest, FeedSettingsCopyTheHostSize) {
  struct Case {
    uint64_t cbSize;
    uint32_t manualFeed, scanType, carrierSheet, specifiedX;
    bool useX;
  };
  for (const Case& c : {Case{40, 0, 0, 0, 0, false}, Case{64, 1, 0, 0, 400, true}, Case{68, 1, 2, 0, 400, true},
                        Case{84, 1, 2, 1, 400, true}, Case{200, 1, 2, 1, 400, true}}) {
    SCANFEEDSETTINGS host{};
    host.cbSize = c.cbSize;
    host.nManualFeed = 1;
    host.dwFlags = kFeedFlagUseSpecifiedXResolution;
    host.nSpecifiedXResolution = 400;
    host.nScanType = 2;
    host.nCarrierSheet = 1;
    ASSERT_TRUE(Model().StoreScanFeedSettings(&host));
    const SCANFEEDSETTINGS copy = Model().GetScanFeedSettings();
    EXPECT_EQ(copy.cbSize, 88u);
    // The model reads its own copy, whose size always passes: a field the
    // host's record did not reach is simply 0.
    EXPECT_EQ(Model().GetManualFeed(), c.cbSize >= 12 ? 1u : 0u) << c.cbSize;
    EXPECT_EQ(Model().GetScanType(), c.scanType) << c.cbSize;
    EXPECT_EQ(Model().GetCarrierSheet(), c.carrierSheet) << c.cbSize;
    EXPECT_EQ(Model().GetSpecifiedXResolution(), c.specifiedX) << c.cbSize;
    EXPECT_EQ(Model().IsUseSpecifiedXResolution(), c.useX) << c.cbSize;
    EXPECT_FALSE(Model().IsUseSpecifiedYResolution());
  }
  ASSERT_TRUE(Model().StoreScanFeedSettings(nullptr));
  EXPECT_EQ(Model().GetManualFeed(), 0u);
  EXPECT_EQ(Model().GetScanFeedSettings().cbSize, 88u);
  EXPECT_FALSE(Model().StoreScanFeedSettings(nullptr, 3));
}

TEST_F(SettingQueriesTest, FeedSettingsReadersNeverSeeAHalfWrittenRecord) {
  // The writer stores records whose every field carries the same number;
  // a reader that saw a record mid-copy would find two numbers in it.
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!stop) {
      const SCANFEEDSETTINGS r = Model().GetScanFeedSettings();
      if (r.nManualFeed != r.nScanType || r.nScanType != r.nCarrierSheet || r.nCarrierSheet != r.reserved84) ++torn;
    }
  });
  for (uint32_t i = 0; i < 20000; ++i) {
    SCANFEEDSETTINGS host{};
    host.cbSize = 88;
    host.nManualFeed = host.nScanType = host.nCarrierSheet = host.reserved84 = i;
    Model().StoreScanFeedSettings(&host);
  }
  stop = true;
  reader.join();
  EXPECT_EQ(torn.load(), 0);
}

class SettingRegistryTest : public ModelFixture {
 protected:
  // Writes a value of any type into the model's General key.
  void WriteValue(const char* name, uint32_t type, const void* data, uint32_t size) {
    CRegistryKey key;
    ASSERT_EQ(key.CreateCurrentUser(CVyrSetting::GetGeneralKeyPath().c_str()), 0);
    ASSERT_EQ(vyr::platform::RegSetValue(key.Get(), name, type, data, size), 0);
  }
};

TEST_F(SettingRegistryTest, GeneralKeyLiesUnderTheProgramKey) {
  EXPECT_EQ(CVyrSetting::GetGeneralKeyPath(), vyrtest::RegistrySandbox::ProgramKeyPath() + "\\General");
  EXPECT_TRUE(Model().m_GeneralKey.IsOpen());
}

TEST_F(SettingRegistryTest, DebugValuesReadFourBytesWhateverTheirType) {
  EXPECT_EQ(Model().GetDebugShadowThreshold(), 0u);  // absent
  const uint32_t forty = 40;
  WriteValue("DEBUG_SHADOW_THRESHOLD", vyr::platform::kRegDword, &forty, 4);
  EXPECT_EQ(Model().GetDebugShadowThreshold(), 40u);
  const uint64_t wide = 5;
  WriteValue("DEBUG_SHADOW_THRESHOLD", vyr::platform::kRegQword, &wide, 8);
  EXPECT_EQ(Model().GetDebugShadowThreshold(), 0u);  // longer than four bytes
  WriteValue("DEBUG_SHADOW_THRESHOLD", vyr::platform::kRegSz, "7", 2);
  EXPECT_EQ(Model().GetDebugShadowThreshold(), 55u);  // '7' and its terminator
  const uint32_t allOnes = 0xFFFFFFFF;
  WriteValue("DEBUG_SHADOW_THRESHOLD", vyr::platform::kRegDword, &allOnes, 4);
  EXPECT_EQ(Model().GetDebugShadowThreshold(), 0u);
  const uint32_t rate = 3;
  WriteValue("DEBUG_RATE_FOR_SHADING_NEWDT", vyr::platform::kRegDword, &rate, 4);
  EXPECT_EQ(Model().GetDebugRateForShadingNewDT(), 3u);
  EXPECT_EQ(Model().GetRegistrySwitch("DEBUG_RATE_FOR_SHADING_NEWDT"), 3u);
  EXPECT_EQ(Model().GetRegistrySwitch(nullptr), 0u);
}

TEST_F(SettingRegistryTest, WithoutAKeyEverySwitchReadsAbsent) {
  const uint32_t forty = 40;
  WriteValue("DEBUG_SHADOW_THRESHOLD", vyr::platform::kRegDword, &forty, 4);
  Model().m_GeneralKey.Close();
  EXPECT_EQ(Model().GetDebugShadowThreshold(), 0u);
  // A dummy model answers the same slots as the model.
  CDummySetting dummy;
  EXPECT_EQ(dummy.GetWidthInPixels(S::DRIVER, S::FRONT, 0), 0u);
  EXPECT_EQ(dummy.GetDebugShadowThreshold(), 40u);
}

}  // namespace
