// The READs the Korrix object answers itself, the flatbed poll before a
// window on the platen, and the correction of a page's image information.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "KorrixTestSupport.h"
#include "common/HostRecord.h"
#include "common/LogCapture.h"

namespace {

using scansim::Bytes;
using scansim::ScannerSimulator;
using vyrtest::Traffic;

// Builds a ten-byte SCSI READ(10) command. The qualifier goes big-endian into bytes 4 and 5, the
// transfer length into the 24 bits of bytes 6 to 8, so a length above 0xFFFFFF would lose its top
// byte. ReadCdb(0x80, 0x0165, 16) gives 28 00 80 00 01 65 00 00 10 00.
Bytes ReadCdb(uint8_t type, uint16_t qualifier, uint32_t length) {
  return {0x28,
          0,
          type,
          0,
          static_cast<uint8_t>(qualifier >> 8),
          static_cast<uint8_t>(qualifier),
          static_cast<uint8_t>(length >> 16),
          static_cast<uint8_t>(length >> 8),
          static_cast<uint8_t>(length),
          0};
}

// Byte 8 is the parameter length: 0x38 is 56, the size of the window SetWindow() sends. In the
// command below, 0x14 is 20, the size of the page in SelectPlaten(). Change a size in both places.
const Bytes kSetWindow = {0x24, 0, 0, 0, 0, 0, 0, 0, 0x38, 0};
const Bytes kDefineScanMode = {0xD6, 0x10, 0, 0, 0x14, 0};
// One poll is this pair in this order: a one-byte READ of type 8B, then an INQUIRY for vital
// product page F0 with room for 0x40 = 64 bytes. The text has to match what Traffic() renders,
// byte for byte.
constexpr const char* kDetectDocumentRead = "R 28 00 8B 00 00 00 00 00 01 00";
constexpr const char* kExtendedRead = "R 12 01 F0 00 40 00";

struct ReadFixture : vyrtest::KorrixFixtureBase {
  // The length is passed apart from the one encoded in the CDB, so callers give the same number
  // twice.
  int32_t Read(const Bytes& cdb, Bytes& buffer, uint32_t length) {
    return korrix.ExecRead(cdb.data(), buffer.data(), length);
  }
};

TEST_F(ReadFixture, TheScannedAreaIsTheStagesAndMinusOneWithoutOne) {
  const Bytes area = ReadCdb(0x80, 0x0065, 16);
  // The 0xEE filler makes a stray write visible: a refused read has to leave all 16 bytes as they
  // were.
  Bytes buffer(16, 0xEE);
  EXPECT_EQ(Read(area, buffer, 16), -1);
  EXPECT_EQ(buffer, Bytes(16, 0xEE));

  vyrtest::TestStage* stage = korrix.InstallStage();
  uint32_t asked = 0;
  stage->onReadScannedArea = [&asked](uint8_t* data, uint32_t length) {
    asked = length;
    data[15] = 0x42;
    return 0;
  };
  EXPECT_EQ(Read(area, buffer, 16), 0);
  EXPECT_EQ(asked, 16u);
  EXPECT_EQ(buffer[15], 0x42);

  // 0165h shares its low byte with 0065h, so this fails if only one byte of the qualifier is
  // compared. Resetting asked shows that the stage is not even called.
  asked = 0;
  EXPECT_EQ(Read(ReadCdb(0x80, 0x0165, 16), buffer, 16), -1) << "qualifier 165h is not the scanned area";
  EXPECT_EQ(asked, 0u);
  EXPECT_EQ(scanner.CommandCount(), 0u);
}

TEST_F(ReadFixture, TheDetectionReadsAnswerZerosAndTheColourBinaryOneNeedsAStage) {
  for (uint16_t qualifier : {5, 100}) {
    SCOPED_TRACE(qualifier);
    // The buffer is eight bytes longer than the read, so the 0xEE tail proves that zeroing stops
    // at the requested 32 bytes.
    Bytes buffer(40, 0xEE);
    EXPECT_EQ(Read(ReadCdb(0x80, qualifier, 32), buffer, 32), 0) << "also without a stage";
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 32), Bytes(32, 0));
    EXPECT_EQ(Bytes(buffer.begin() + 32, buffer.end()), Bytes(8, 0xEE));
  }
  Bytes colorBinary(12, 0xEE);
  EXPECT_EQ(Read(ReadCdb(0x9A, 0, 8), colorBinary, 8), -1);
  EXPECT_EQ(colorBinary, Bytes(12, 0xEE));
  korrix.InstallStage();
  EXPECT_EQ(Read(ReadCdb(0x9A, 0, 8), colorBinary, 8), 0);
  EXPECT_EQ(Bytes(colorBinary.begin(), colorBinary.begin() + 8), Bytes(8, 0));
  EXPECT_EQ(Bytes(colorBinary.begin() + 8, colorBinary.end()), Bytes(4, 0xEE));
  EXPECT_EQ(scanner.CommandCount(), 0u);
}

TEST_F(ReadFixture, AReadCdbShorterThanTenBytesIsRefused) {
  const Bytes area = ReadCdb(0x80, 0x0065, 16);
  vyrtest::LogCapture log;
  // Six is the CDB length handed over, although the array holds ten bytes. The refusal comes
  // before anything reaches the scanner.
  EXPECT_EQ(korrix.ExecNone(area.data(), 6), -4996);
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrVSKorrix::OnRead readCdb.Copy(lpCDB,readCdb.GetCDBLen()) failed"));
  EXPECT_EQ(scanner.CommandCount(), 0u);
}

// The flatbed: a window on the platen (the Platen bit of the front's
// read-control page) waits for the scanner's platen size.
struct FlatbedFixture : ReadFixture {
  // Opening the scanner sends commands of its own, so the log is cleared last and the tests count
  // from zero.
  void SetUp() override {
    ReadFixture::SetUp();
    ASSERT_TRUE(korrix.OpenScanner());
    ASSERT_TRUE(korrix.SetWindowCount(1, 0));
    ASSERT_TRUE(korrix.SetSideAndWindowIDOfFollowingSettings(CVyrSetting::FRONT, 1));
    scanner.ClearLog();
  }
  // Goes through ExecWrite like a host's own page, so the bit lands in the settings of the side
  // and window chosen in SetUp(). An ASSERT here leaves only this helper, not the calling test.
  void SelectPlaten(bool on) {
    Bytes page(20, 0);
    page[4] = 0x32;
    page[10] = on ? 0x10 : 0x00;
    ASSERT_EQ(korrix.ExecWrite(kDefineScanMode.data(), page.data(), 20), 0);
  }
  int32_t SetWindow(uint8_t id = 0) {
    Bytes window(56, 0);
    window[8] = id;
    window[33] = 5;
    return korrix.ExecWrite(kSetWindow.data(), window.data(), 56);
  }
  // A window that was refused leaves this entry at another size. The check only means something
  // while no earlier SetWindow() in the same test has succeeded.
  bool WindowKept() const { return korrix.WindowDataAt(CVyrSetting::DRIVER, CVyrSetting::FRONT, 0)->GetSize() == 56; }
};

TEST_F(FlatbedFixture, AFeederWindowNeverPolls) {
  SelectPlaten(false);
  EXPECT_EQ(SetWindow(), 0);
  EXPECT_EQ(scanner.CommandCount(), 0u);
  EXPECT_FALSE(korrix.FlatbedInformationRead());
}

TEST_F(FlatbedFixture, AnOldRevisionOrTheSimulationModeNeverPolls) {
  SelectPlaten(true);
  EXPECT_EQ(SetWindow(), 0) << "the simulator's revision is 1.00";
  // The flag means the question is settled, not that a platen was found: it is set here without a
  // single command.
  EXPECT_TRUE(korrix.FlatbedInformationRead());
  EXPECT_EQ(SetWindow(), 0);
  EXPECT_EQ(scanner.CommandCount(), 0u);

  // A fresh object is needed because the fixture's flag is already set. The revision is changed
  // before OpenScanner(), so no separate GetInquiry() follows.
  vyrtest::KorrixUnderTest object;
  ScannerSimulator device;
  vyrtest::ConnectKorrix(object, device);
  device.SetRevision("2.00");
  ASSERT_TRUE(object.OpenScanner());
  object.SetSimulationMode(1);
  EXPECT_EQ(object.GetFlatbedInformation(), 0);
  EXPECT_TRUE(object.FlatbedInformationRead());
  // Leaving simulation mode does not clear the flag, so even a 2.00 scanner is not polled
  // afterwards.
  object.SetSimulationMode(0);
  device.ClearLog();
  EXPECT_EQ(object.GetFlatbedInformation(), 0);
  EXPECT_EQ(device.CommandCount(), 0u) << "never again";
}

TEST_F(FlatbedFixture, AShortExtendedInquirySucceedsAtOnceOnTheFallbackPlaten) {
  scanner.SetRevision("2.00");
  // The scanner was opened at revision 1.00; the new revision counts only once the inquiry is
  // repeated.
  ASSERT_TRUE(korrix.GetInquiry());
  // 44 bytes is less than the 64 asked for. Such an answer ends the polling on the first round,
  // without a wait, and fixed platen sizes are used.
  scanner.Answer({0x12, 0x01, 0xF0}, ScannerSimulator::ShortExtendedInquiryAnswer(44));
  SelectPlaten(true);
  scanner.ClearLog();
  EXPECT_EQ(SetWindow(), 0);
  EXPECT_EQ(Traffic(scanner), (std::vector<std::string>{kDetectDocumentRead, kExtendedRead}));
  EXPECT_TRUE(korrix.FlatbedInformationRead());
  EXPECT_EQ(korrix.m_InquiryEx[CVyrSetting::SCANNER].GetPlatenWidth(), 10208u);
  EXPECT_EQ(korrix.m_InquiryEx[CVyrSetting::SCANNER].GetPlatenLength(), 14028u);
  EXPECT_TRUE(korrix.waits.empty());
  EXPECT_TRUE(WindowKept());
}

TEST_F(FlatbedFixture, APlatenThatAppearsAtTheThirdPollTakesThreePolls) {
  scanner.SetRevision("2.00");
  ASSERT_TRUE(korrix.GetInquiry());
  SelectPlaten(true);
  scanner.SetPlatenAfterPolls(3);
  scanner.ClearLog();
  EXPECT_EQ(SetWindow(), 0);
  EXPECT_EQ(Traffic(scanner), (std::vector<std::string>{kDetectDocumentRead, kExtendedRead, kDetectDocumentRead,
                                                        kExtendedRead, kDetectDocumentRead, kExtendedRead}));
  // Waits fall between polls: three polls, two waits, none after the one that finds the platen.
  EXPECT_EQ(korrix.waits, (std::vector<uint32_t>{500, 500}));
  EXPECT_TRUE(korrix.FlatbedInformationRead());
  scanner.ClearLog();
  EXPECT_EQ(SetWindow(), 0);
  EXPECT_EQ(scanner.CommandCount(), 0u) << "once per object";
}

TEST_F(FlatbedFixture, APlatenThatNeverAppearsCostsTwentyPollsAndIsPolledAgainNextTime) {
  scanner.SetRevision("2.00");
  ASSERT_TRUE(korrix.GetInquiry());
  SelectPlaten(true);
  scanner.SetPlatenAfterPolls(1000);
  scanner.ClearLog();
  EXPECT_EQ(SetWindow(), 0);
  // Twenty polls of two commands each. The wait also follows the last poll, hence twenty waits
  // rather than nineteen. Giving up is no error: the window is kept, but the flag stays false, so
  // the next window pays the full 40 commands again.
  EXPECT_EQ(scanner.CommandCount(), 40u);
  EXPECT_EQ(korrix.waits, std::vector<uint32_t>(20, 500));
  EXPECT_FALSE(korrix.FlatbedInformationRead());
  EXPECT_TRUE(WindowKept());
  scanner.ClearLog();
  EXPECT_EQ(SetWindow(), 0);
  EXPECT_EQ(scanner.CommandCount(), 40u);
}

TEST_F(FlatbedFixture, AFailedPollEndsItAndTheWindowIsNotKept) {
  scanner.SetRevision("2.00");
  ASSERT_TRUE(korrix.GetInquiry());
  SelectPlaten(true);
  // The code of a failed document read reaches the caller unchanged, whereas a failed extended
  // inquiry is reported as -1 and its -42 is lost.
  scanner.Fail({0x28, 0, 0x8B}, -41, ScannerSimulator::SenseOf(0x02, 0x04, 0x00));
  EXPECT_EQ(SetWindow(), -41);
  EXPECT_FALSE(WindowKept());
  scanner.Fail({0x12, 0x01}, -42, ScannerSimulator::SenseOf(0x02, 0x04, 0x00));
  EXPECT_EQ(SetWindow(), -1) << "a failed extended INQUIRY";
  EXPECT_FALSE(WindowKept());
  EXPECT_EQ(vyrtest::BytesOf(korrix.m_InquiryEx[CVyrSetting::SCANNER]), ScannerSimulator::ExtendedInquiryAnswer())
      << "the copy the open read stays";
  EXPECT_FALSE(korrix.FlatbedInformationRead());
}

// The image information of a page, as the core has filled it.
VYRIMAGEINFO Info(int32_t height, int32_t yResolution, int32_t sync = 100) {
  VYRIMAGEINFO info;
  info.lWidth = 100;
  info.lHeight = height;
  info.lSync = sync;
  info.lBps = 8;
  info.lSpp = 1;
  info.lXResolution = 300;
  info.lYResolution = yResolution;
  return info;
}

struct ImageInfoFixture : vyrtest::KorrixFixtureBase {
  // Sets the scanner's copy of the read-control page for one side only. The page is given its 20
  // bytes before the bit is set in it.
  void SetAutoSize(uint32_t side) {
    CVyrDefineScanModeData& page = *korrix.ReadControlAt(CVyrSetting::SCANNER, side, 0);
    ASSERT_TRUE(page.SetSize(20));
    ASSERT_TRUE(page.SetAutoSize(true));
  }
  // Both sides get a window, but the record is set for the given side alone. cbSize is the size
  // the host claims for its record.
  void AskDeskew(uint32_t side, uint32_t cbSize) {
    ASSERT_TRUE(korrix.SetWindowCount(1, 1));
    ASSERT_TRUE(korrix.SetSideAndWindowIDOfFollowingSettings(static_cast<int32_t>(side), 1));
    vyrtest::HostRecord<SCANFILTERSETTINGS> record(cbSize);
    record.Set<uint32_t>(offsetof(SCANFILTERSETTINGS, nDeskew), 1);
    ASSERT_EQ(korrix.SetScanFilterSettings(record.get(), 0, 0), 0);
  }
};

TEST_F(ImageInfoFixture, APageThatMayBeCutIsReadAtLeastOneCentimetreHighAndEveryHeightIsEven) {
  SetAutoSize(CVyrSetting::BACK);
  struct Case {
    uint32_t side;
    int32_t height;
    int32_t yResolution;
    int32_t expected;
  };
  // One centimetre is the resolution divided by 2.54, rounded down: 118 lines at 300 dpi, 236 at
  // 600. The back has auto size, so 100 rises to 118, while 119 is above the minimum and is only
  // rounded down to even. The front has no such minimum: 3 becomes 2, and -5 is lifted to the
  // floor of two lines.
  for (const Case& c : {Case{CVyrSetting::BACK, 100, 300, 118}, Case{CVyrSetting::BACK, 300, 300, 300},
                        Case{CVyrSetting::BACK, 0, 600, 236}, Case{CVyrSetting::BACK, 119, 300, 118},
                        Case{CVyrSetting::FRONT, 3, 300, 2}, Case{CVyrSetting::FRONT, 301, 300, 300},
                        Case{CVyrSetting::FRONT, -5, 300, 2}}) {
    SCOPED_TRACE(std::to_string(c.side) + ": " + std::to_string(c.height));
    VYRIMAGEINFO info = Info(c.height, c.yResolution);
    EXPECT_TRUE(korrix.CompleteImageInfo(info, c.side));
    EXPECT_EQ(info.lHeight, c.expected);
  }
}

TEST_F(ImageInfoFixture, AHeightOfLessThanTwoLinesBecomesTwoWithItsLine) {
  vyrtest::LogCapture log;
  VYRIMAGEINFO info = Info(1, 300);
  EXPECT_TRUE(korrix.CompleteImageInfo(info, CVyrSetting::FRONT));
  EXPECT_EQ(info.lHeight, 2);
  EXPECT_TRUE(log.Contains("Height needs at least two lines."));
  EXPECT_EQ(log.IndexOf("Height needs at least two lines."), 0);
  ASSERT_EQ(log.Lines().size(), 2u);
  // rfind with position 0 tests for a prefix; what follows "Image=" is left out of the comparison.
  // The logged height is already the corrected one.
  EXPECT_EQ(log.Lines()[1].text.rfind("CreateImageRasterObject : Width=100, Height=2, Sync=100, Bps=8, Spp=1, "
                                      "XRes=300, YRes=300, Order=0, Image=",
                                      0),
            0u);
}

TEST_F(ImageInfoFixture, AHostAskingDeskewInARecordThatHoldsItRaisesTheHeightToo) {
  AskDeskew(CVyrSetting::FRONT, 228);
  VYRIMAGEINFO info = Info(50, 600);
  EXPECT_TRUE(korrix.CompleteImageInfo(info, CVyrSetting::FRONT));
  // 600 / 2.54 is 236.2, so 50 lines become 236 without auto size being set.
  EXPECT_EQ(info.lHeight, 236);
  VYRIMAGEINFO back = Info(50, 600);
  EXPECT_TRUE(korrix.CompleteImageInfo(back, CVyrSetting::BACK));
  EXPECT_EQ(back.lHeight, 50) << "the back asks nothing";
}

TEST_F(ImageInfoFixture, ALineThatDoesNotFitOneTransferIsRefused) {
  vyrtest::KorrixUnderTest object;
  ScannerSimulator device;
  // The last argument is the transfer limit that lSync is held against. It is inclusive: 4096
  // passes, 4097 does not, and zero or negative line sizes are refused as well.
  vyrtest::ConnectKorrix(object, device, 4096);
  for (int32_t sync : {0, 4097, -1}) {
    SCOPED_TRACE(sync);
    VYRIMAGEINFO info = Info(100, 300, sync);
    EXPECT_FALSE(object.CompleteImageInfo(info, CVyrSetting::FRONT));
    EXPECT_EQ(info.lHeight, 100) << "untouched";
  }
  VYRIMAGEINFO fits = Info(100, 300, 4096);
  EXPECT_TRUE(object.CompleteImageInfo(fits, CVyrSetting::FRONT));
}

}  // namespace
