// The intake of the host's windows and scan-mode pages: which copies of the
// settings model keep each block, at the window of the following settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KorrixTestSupport.h"
#include "common/LogCapture.h"

namespace {

using scansim::Bytes;
using vyrtest::BytesOf;

// SET WINDOW with its transfer length in bytes 6 to 8, here 38h = 56, the default size of
// Window(). The 72-byte window of a later test goes out under this same command, so there the
// command's length and the buffer's differ.
const Bytes kSetWindow = {0x24, 0, 0, 0, 0, 0, 0, 0, 0x38, 0};
// Byte 4 is the parameter length, 14h = 20, which is the size Page() builds.
const Bytes kDefineScanMode = {0xD6, 0x10, 0, 0, 0x14, 0};

// Byte 8 is the window identifier, the first byte after the eight-byte header, so length must be
// at least 9. The remaining bytes carry the fill, which lets two windows be told apart by a whole
// comparison.
Bytes Window(uint8_t id, size_t length = 56, uint8_t fill = 0x11) {
  Bytes data(length, fill);
  data[8] = id;
  return data;
}

// The page code sits at byte 4, behind a four-byte header. Bit seven of this byte is part of what
// the intake decides by, so it is passed in with the code and not added here.
Bytes Page(uint8_t pageByte, uint8_t fill) {
  Bytes data(20, fill);
  data[4] = pageByte;
  return data;
}

// Two front and three back windows, with the following settings aimed at back window 3. That
// number counts from one while the model's accessors count from zero, which is why the helpers
// below look at index 2.
struct IntakeFixture : vyrtest::KorrixFixtureBase {
  void SetUp() override {
    KorrixFixtureBase::SetUp();
    ASSERT_TRUE(korrix.SetWindowCount(2, 3));
    ASSERT_TRUE(korrix.SetSideAndWindowIDOfFollowingSettings(CVyrSetting::BACK, 3));
  }
  // The data come by value because ExecWrite takes a writable pointer; the caller's bytes stay as
  // they were and can serve as the expected value afterwards.
  int32_t Write(const Bytes& cdb, Bytes data) {
    return korrix.ExecWrite(cdb.data(), data.data(), static_cast<uint32_t>(data.size()));
  }
  // The accessor is a parameter so that one loop can serve the read, filter and option pages. The
  // result is dereferenced unchecked, so back window index 2 must exist; after SetWindowCount(2,
  // 2) this call would follow a null pointer.
  Bytes Kept(CVyrDefineScanModeData* (CVyrSetting::*at)(uint32_t, uint32_t, uint32_t), uint32_t source) {
    return BytesOf(*(korrix.*at)(source, CVyrSetting::BACK, 2));
  }
  Bytes KeptWindow(uint32_t source) { return BytesOf(*korrix.WindowDataAt(source, CVyrSetting::BACK, 2)); }
};

TEST_F(IntakeFixture, AWindowOfARescanIsKeptAsTheResamplingWindowOnlyAndAnyOtherAsTheDriverWindow) {
  struct Case {
    uint8_t id;
    bool resampling;
  };
  // The cases share one object and build on each other. Id 2, filled with 22h, must leave the
  // driver copy at id 1's 21h bytes, and id 4 must leave the resampling copy at id 3's 23h bytes.
  for (const Case& c : {Case{0, false}, Case{1, false}, Case{2, true}, Case{3, true}, Case{4, false}}) {
    SCOPED_TRACE(c.id);
    const Bytes driverBefore = KeptWindow(CVyrSetting::DRIVER);
    const Bytes resamplingBefore = KeptWindow(CVyrSetting::RESAMPLING);
    const Bytes window = Window(c.id, 56, static_cast<uint8_t>(0x20 + c.id));
    EXPECT_EQ(Write(kSetWindow, window), 0);
    EXPECT_EQ(KeptWindow(CVyrSetting::DRIVER), c.resampling ? driverBefore : window);
    EXPECT_EQ(KeptWindow(CVyrSetting::RESAMPLING), c.resampling ? window : resamplingBefore);
  }
  // Neighbouring places are checked too: neither the scanner's copy nor the driver's back window
  // at index 1 may pick up a block meant for index 2.
  EXPECT_EQ(BytesOf(*korrix.WindowDataAt(CVyrSetting::SCANNER, CVyrSetting::BACK, 0)), Bytes{})
      << "the scanner's copy is the translation's";
  EXPECT_EQ(BytesOf(*korrix.WindowDataAt(CVyrSetting::DRIVER, CVyrSetting::BACK, 1)), Bytes{});
  EXPECT_EQ(scanner.CommandCount(), 0u);
}

// The longer window goes first on purpose. Copying 56 bytes over 72 without taking the new size
// would leave 16 bytes of 31h at the end, and the comparison of whole blocks would show them.
TEST_F(IntakeFixture, ASecondWindowReplacesTheFirstWithItsOwnSize) {
  EXPECT_EQ(Write(kSetWindow, Window(0, 72, 0x31)), 0);
  EXPECT_EQ(Write(kSetWindow, Window(0, 56, 0x32)), 0);
  EXPECT_EQ(KeptWindow(CVyrSetting::DRIVER), Window(0, 56, 0x32));
}

TEST_F(IntakeFixture, ReadAndFilterPagesGoToTheRescanOnlyWithBitSevenOfTheirPageCode) {
  struct Case {
    uint8_t pageByte;
    CVyrDefineScanModeData* (CVyrSetting::*at)(uint32_t, uint32_t, uint32_t);
    bool resampling;
  };
  // The driver copy takes the page in all six cases, bit seven included. For read (32h) and filter
  // (36h) pages the resampling copy follows only when the bit is set, as in B2h = 32h + 80h; the
  // option page 30h reaches both copies with or without it.
  for (const Case& c :
       {Case{0x32, &CVyrSetting::ReadControlAt, false}, Case{0xB2, &CVyrSetting::ReadControlAt, true},
        Case{0x36, &CVyrSetting::FilterControlAt, false}, Case{0xB6, &CVyrSetting::FilterControlAt, true},
        Case{0x30, &CVyrSetting::OptionControlAt, true}, Case{0xB0, &CVyrSetting::OptionControlAt, true}}) {
    SCOPED_TRACE(c.pageByte);
    // Taken before the write because a page without bit seven must leave this copy exactly as it
    // was, whatever it held.
    const Bytes resamplingBefore = Kept(c.at, CVyrSetting::RESAMPLING);
    const Bytes page = Page(c.pageByte, c.pageByte);
    EXPECT_EQ(Write(kDefineScanMode, page), 0);
    EXPECT_EQ(Kept(c.at, CVyrSetting::DRIVER), page);
    EXPECT_EQ(Kept(c.at, CVyrSetting::RESAMPLING), c.resampling ? page : resamplingBefore);
    EXPECT_EQ(BytesOf(*(korrix.*c.at)(CVyrSetting::SCANNER, CVyrSetting::BACK, 0)), Bytes{});
  }
  EXPECT_EQ(scanner.CommandCount(), 0u);
}

TEST_F(IntakeFixture, AWindowThatTheSettingsNoLongerHaveKeepsNothing) {
  // Three back windows cut to two: the following window is gone.
  ASSERT_TRUE(korrix.SetWindowCount(2, 2));
  ASSERT_EQ(korrix.WindowDataAt(CVyrSetting::DRIVER, CVyrSetting::BACK, 2), nullptr);
  vyrtest::LogCapture log;
  // The innermost method finds no window and logs its number and side, then its caller logs the
  // failed step, and -4996 comes back to the host. Both log lines are expected, so the error may
  // not be swallowed on the way up.
  EXPECT_EQ(Write(kSetWindow, Window(0)), -4996);
  EXPECT_TRUE(log.Has(CLogFile::kLevelError,
                      "CVyrVSKorrix::ChangeSetWindow, the settings have no window 3 on side 1: nothing kept"));
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrVSLumo::OnSetWindow ChangeSetWindow(tmpSetWindow) failed"));
  // B2h is used because it would go to both the driver and the resampling copy, so the loop at the
  // end can check that neither was written.
  EXPECT_EQ(Write(kDefineScanMode, Page(0xB2, 1)), -4996);
  EXPECT_TRUE(log.Has(CLogFile::kLevelError,
                      "CVyrVSKorrix::ChangeReadControlData, the settings have no window 3 on side 1: nothing kept"));
  EXPECT_TRUE(log.Has(CLogFile::kLevelError,
                      "CVyrVSLumo::OnDefineReadControl ChangeReadControlData(defineScanModeData) failed"));
  EXPECT_EQ(Write(kDefineScanMode, Page(0x30, 1)), -4996);
  EXPECT_EQ(Write(kDefineScanMode, Page(0x36, 1)), -4996);
  // The two back windows that still exist must stay empty: a missing window may not be replaced by
  // the nearest one.
  for (uint32_t window : {0u, 1u}) {
    EXPECT_EQ(BytesOf(*korrix.WindowDataAt(CVyrSetting::DRIVER, CVyrSetting::BACK, window)), Bytes{});
    EXPECT_EQ(BytesOf(*korrix.ReadControlAt(CVyrSetting::DRIVER, CVyrSetting::BACK, window)), Bytes{});
    EXPECT_EQ(BytesOf(*korrix.ReadControlAt(CVyrSetting::RESAMPLING, CVyrSetting::BACK, window)), Bytes{});
  }
}

// A family whose hooks change or refuse.
struct HookedKorrix : vyrtest::KorrixUnderTest {
  // The common hook answers false while this is set, which the intake must take as a refusal of
  // the whole page.
  bool refuseCommon = false;
  bool ChangeReadControlDataCommon(CVyrDefineScanModeData&, uint32_t, uint32_t) override { return !refuseCommon; }
  // Records where it was called as side * 10 + window, so front window 0 gives 0 and back window 2
  // would give 12. The value 7 marks the copy this hook changed.
  bool ChangeReadControlDataForResampling(CVyrDefineScanModeData& page, uint32_t side, uint32_t window) override {
    seen.push_back(side * 10 + window);
    return page.SetValue(CVyrDefineScanModeData::ScanSide, 7);
  }
  // 99h differs from the 11h that Window() fills in, so finding it in the driver copy proves the
  // hook's change was kept.
  bool ChangeSetWindowForDriver(CVyrWindowData& window, uint32_t, uint32_t) override {
    return window.SetValue(CVyrWindowData::Bps, 0x99);
  }
  std::vector<uint32_t> seen;
};

TEST_F(IntakeFixture, TheHooksChangeOnlyTheCopiesAndARefusalKeepsNothing) {
  HookedKorrix hooked;
  vyrtest::ConnectKorrix(hooked, scanner);
  // One front window and no call that selects a side or window: the writes below land on front
  // window 0, the object's starting position.
  ASSERT_TRUE(hooked.SetWindowCount(1, 0));
  Bytes page = Page(0xB2, 0x00);
  EXPECT_EQ(hooked.ExecWrite(kDefineScanMode.data(), page.data(), 20), 0);
  // The resampling hook wrote scan side 7 into what it was given. The buffer the host passed must
  // still hold zeros, so the hook has to work on a copy; the driver's copy must keep scan side 0
  // as well.
  EXPECT_EQ(page, Page(0xB2, 0x00)) << "the host's bytes";
  EXPECT_EQ(hooked.ReadControlAt(CVyrSetting::DRIVER, CVyrSetting::FRONT, 0)->GetScanSide(), 0u);
  EXPECT_EQ(hooked.ReadControlAt(CVyrSetting::RESAMPLING, CVyrSetting::FRONT, 0)->GetScanSide(), 7u);
  // One entry means the resampling hook ran once for this page, with side 0 and window 0.
  EXPECT_EQ(hooked.seen, (std::vector<uint32_t>{0}));

  Bytes window = Window(0);
  EXPECT_EQ(hooked.ExecWrite(kSetWindow.data(), window.data(), 56), 0);
  EXPECT_EQ(hooked.WindowDataAt(CVyrSetting::DRIVER, CVyrSetting::FRONT, 0)->GetValue(CVyrWindowData::Bps), 0x99u);
  EXPECT_EQ(window, Window(0));

  hooked.refuseCommon = true;
  vyrtest::LogCapture log;
  // The 55h fill differs from the page kept earlier, so the check of the driver copy tells a
  // refused page from one that was stored before the refusal.
  Bytes refused = Page(0xB2, 0x55);
  EXPECT_EQ(hooked.ExecWrite(kDefineScanMode.data(), refused.data(), 20), -4996);
  EXPECT_EQ(BytesOf(*hooked.ReadControlAt(CVyrSetting::DRIVER, CVyrSetting::FRONT, 0)), Page(0xB2, 0x00));
  EXPECT_TRUE(log.Has(CLogFile::kLevelError,
                      "CVyrVSKorrix::ChangeReadControlData ChangeReadControlDataCommon(defineScanModeData) failed"));
}

}  // namespace
