// INQUIRY of the Korrix object: without the command lock, a standard one
// from the scanner every time, the extended one made once with the
// sensor's dummy pixels taken out of its widths, and the model's widths
// without them.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "KorrixTestSupport.h"
#include "common/LogCapture.h"

namespace {

using scansim::Bytes;
using scansim::ScannerSimulator;

// Byte 4 is the allocation length, 0x24 = 36 bytes here and 0x40 = 64 in the extended one. It is
// only a starting value: the object puts the length of the host's buffer or its own request length
// there.
const Bytes kInquiry = {0x12, 0x00, 0x00, 0x00, 0x24, 0x00};
const Bytes kExtendedInquiry = {0x12, 0x01, 0xF0, 0x00, 0x40, 0x00};

// The casts come before the shifts so that the top byte is not shifted as a signed int. The caller
// must leave four bytes from the offset on.
uint32_t BE32At(const Bytes& bytes, size_t offset) {
  return (uint32_t{bytes[offset]} << 24) | (uint32_t{bytes[offset + 1]} << 16) | (uint32_t{bytes[offset + 2]} << 8) |
         bytes[offset + 3];
}

void PutBE32(Bytes& bytes, size_t offset, uint32_t value) {
  // The first byte is shifted by 24 and the last by 0, so that BE32At reads the same value back.
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

size_t CountOf(const ScannerSimulator& scanner, const std::string& described) {
  size_t count = 0;
  // Whole descriptions are compared, so a command with another allocation length does not count.
  for (const std::string& line : vyrtest::Traffic(scanner)) count += line == described ? 1 : 0;
  return count;
}

constexpr const char* kExtendedRead = "R 12 01 F0 00 40 00";
constexpr const char* kServiceRead = "R 28 00 8C 00 00 00 00 00 80 00";

struct InquiryFixture : vyrtest::KorrixFixtureBase {
  // The transfer length comes from the buffer, so a test changes the request by sizing the buffer
  // and can leave the CDB alone.
  int32_t Ask(const Bytes& cdb, Bytes& buffer) {
    return korrix.ExecRead(cdb.data(), buffer.data(), static_cast<uint32_t>(buffer.size()));
  }
  Bytes AskExtended(uint32_t length, int32_t* code = nullptr) {
    // The 0xEE filling makes bytes that nobody wrote stand out from zeros that were written on
    // purpose.
    Bytes buffer(length, 0xEE);
    const int32_t result = Ask(kExtendedInquiry, buffer);
    if (code != nullptr) *code = result;
    return buffer;
  }
};

TEST_F(InquiryFixture, TheExtendedWidthsLoseTheDummyPixelsOfTheSensorKind) {
  struct Case {
    uint8_t version;  // the service data's sensor version
    uint32_t width;   // the host's 10720 less the kind's dummy pixels
  };
  // Versions 0, 1 and 4 lose 512 pixels, 10720 - 512 = 10208; versions 2 and 3 lose 80, which
  // leaves 10640.
  for (const Case& c : {Case{0, 10208}, Case{1, 10208}, Case{2, 10640}, Case{3, 10640}, Case{4, 10208}}) {
    SCOPED_TRACE("version " + std::to_string(c.version));
    // Each case needs its own object, since the extended answer is kept after the first request
    // and a later sensor version would not show.
    vyrtest::KorrixUnderTest object;
    ScannerSimulator device;
    vyrtest::ConnectKorrix(object, device);
    device.SetSensorVersions(c.version, c.version);
    vyrtest::LogCapture log;
    Bytes answer(64, 0xEE);
    ASSERT_EQ(object.ExecRead(kExtendedInquiry.data(), answer.data(), 64), 0);
    EXPECT_EQ(BE32At(answer, 20), c.width);
    EXPECT_EQ(BE32At(answer, 40), c.width) << "the platen width";
    EXPECT_EQ(BE32At(answer, 48), c.width) << "the image width";
    EXPECT_EQ(BE32At(answer, 24), ScannerSimulator::kMaxLength) << "lengths stay";
    EXPECT_EQ(vyr::GetSensorVersion(), c.version);
    EXPECT_TRUE(log.Contains("Reduce dummy pixels from InquiryEx width: original width=10720, new width=" +
                             std::to_string(c.width)));
    EXPECT_TRUE(log.Contains("Reduce dummy pixels from InquiryEx Platen Width: original width=10720, new width=" +
                             std::to_string(c.width)));
    // The order matters: the inquiry is read first, then the service data that tells how much to
    // take off its widths.
    EXPECT_EQ(vyrtest::Traffic(device), (std::vector<std::string>{kExtendedRead, kServiceRead}));
  }
}

TEST_F(InquiryFixture, AWidthOfZeroStaysZero) {
  Bytes answer = ScannerSimulator::ExtendedInquiryAnswer();
  // Taking 512 from 0 in unsigned 32-bit arithmetic would wrap to 4294966784, so a zero width has
  // to be left out of the reduction. The width at offset 20 is not zero and is still reduced.
  PutBE32(answer, 40, 0);
  PutBE32(answer, 48, 0);
  scanner.Answer({0x12, 0x01, 0xF0}, answer);
  const Bytes host = AskExtended(64);
  EXPECT_EQ(BE32At(host, 40), 0u);
  EXPECT_EQ(BE32At(host, 48), 0u);
  EXPECT_EQ(BE32At(host, 20), 10208u);
}

TEST_F(InquiryFixture, AShortFirstRequestStillCachesTheWholeReducedAnswer) {
  // Ten bytes do not even reach the first width at offset 20, yet the scanner is asked for 64 and
  // the reduced answer is kept whole. Otherwise the second request would find nothing beyond byte
  // 10.
  const Bytes first = AskExtended(10);
  const Bytes second = AskExtended(64);
  EXPECT_EQ(Bytes(second.begin(), second.begin() + 10), first);
  EXPECT_EQ(BE32At(second, 20), 10208u);
  EXPECT_EQ(BE32At(second, 40), 10208u);
  EXPECT_EQ(BE32At(second, 48), 10208u);
  EXPECT_EQ(vyrtest::Traffic(scanner), (std::vector<std::string>{kExtendedRead, kServiceRead}))
      << "64 bytes asked of the scanner once";

  // Longer than the cached answer: the rest of the host's length is zero.
  const Bytes longer = AskExtended(80);
  EXPECT_EQ(Bytes(longer.begin(), longer.begin() + 64), second);
  EXPECT_EQ(Bytes(longer.begin() + 64, longer.end()), Bytes(16, 0));
  EXPECT_EQ(scanner.CommandCount(), 2u);
}

TEST_F(InquiryFixture, AFirstRequestOfMoreThanSixtyFourBytesIsAskedWhole) {
  // Sixty-four is a minimum and not a fixed size: 100 bytes still fit the CDB's one-byte length,
  // so 100 are asked for and 100 are kept.
  const Bytes first = AskExtended(100);
  EXPECT_EQ(scanner.Log()[0].cdb, (Bytes{0x12, 0x01, 0xF0, 0x00, 100, 0x00}));
  EXPECT_EQ(korrix.InquiryAnswer().size(), 100u);
  EXPECT_EQ(BE32At(first, 48), 10208u);
}

TEST_F(InquiryFixture, TheCachedAnswerStaysWhenTheSensorChanges) {
  const Bytes first = AskExtended(64);
  // Version 3 would give a width of 10640, so an unchanged 10208 and an empty log show that
  // neither the inquiry nor the sensor version is read again.
  scanner.SetSensorVersions(3, 3);
  scanner.ClearLog();
  EXPECT_EQ(AskExtended(64), first);
  EXPECT_EQ(scanner.CommandCount(), 0u);
}

TEST_F(InquiryFixture, AFailedFirstRequestCachesNothingAndTheNextAsksAgain) {
  // Two different versions, 2 and 3, make the sensor version lookup fail after the inquiry itself
  // has succeeded. The answer must not be kept in that state, as its widths are not reduced yet.
  scanner.SetSensorVersions(2, 3);
  int32_t code = 0;
  vyrtest::LogCapture log;
  const Bytes refused = AskExtended(64, &code);
  EXPECT_EQ(code, -4999);
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrVSKorrix::OnInquiry, GetSensorVersion failed"));
  EXPECT_TRUE(korrix.InquiryAnswer().empty());
  scanner.SetSensorVersions(2, 2);
  AskExtended(64, &code);
  EXPECT_EQ(code, 0);
  // One read for the refused request and one for the repeated one.
  EXPECT_EQ(CountOf(scanner, kExtendedRead), 2u);

  // A second object has the inquiry fail instead of the version lookup. The scanner's own code,
  // -31, then reaches the host unchanged.
  vyrtest::KorrixUnderTest object;
  ScannerSimulator device;
  vyrtest::ConnectKorrix(object, device);
  device.Fail({0x12, 0x01}, -31, ScannerSimulator::SenseOf(0x04, 0, 0));
  Bytes buffer(64, 0xEE);
  EXPECT_EQ(object.ExecRead(kExtendedInquiry.data(), buffer.data(), 64), -31);
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrVSKorrix::OnInquiry, GetExtendInquiry failed"));
  EXPECT_EQ(device.CommandCount(), 1u) << "no service data without the inquiry";
}

TEST_F(InquiryFixture, AStandardInquiryGoesToTheScannerEveryTimeAndIsNeverChanged) {
  for (int i = 0; i < 2; ++i) {
    Bytes answer(36, 0xEE);
    EXPECT_EQ(Ask(kInquiry, answer), 0);
    EXPECT_EQ(answer, ScannerSimulator::InquiryAnswer());
  }
  // A length of 20 shows up as 0x14 in the CDB, in place of the 0x24 that the host's command
  // carried.
  Bytes shorter(20, 0xEE);
  EXPECT_EQ(Ask(kInquiry, shorter), 0);
  const Bytes whole = ScannerSimulator::InquiryAnswer();
  EXPECT_EQ(shorter, Bytes(whole.begin(), whole.begin() + 20));
  EXPECT_EQ(vyrtest::Traffic(scanner),
            (std::vector<std::string>{"R 12 00 00 00 24 00", "R 12 00 00 00 24 00", "R 12 00 00 00 14 00"}))
      << "the allocation length is the host's length";
  EXPECT_TRUE(korrix.InquiryAnswer().empty());
}

TEST_F(InquiryFixture, AnInquiryLongerThanTheCdbCarriesIsRefusedUnlessItIsAnsweredFromTheCache) {
  // The allocation length is a single byte, so 255 is the largest that can be sent. The request is
  // refused before any traffic and the buffer keeps its filling. Once an answer is kept no CDB has
  // to be built, so the same 300 bytes are served: 64 from the answer and 236 zeros.
  Bytes large(300, 0xEE);
  EXPECT_EQ(Ask(kInquiry, large), -4997);
  EXPECT_EQ(Ask(kExtendedInquiry, large), -4997);
  EXPECT_EQ(scanner.CommandCount(), 0u);
  EXPECT_EQ(large, Bytes(300, 0xEE));
  const Bytes cached = AskExtended(64);
  scanner.ClearLog();
  EXPECT_EQ(Ask(kExtendedInquiry, large), 0);
  EXPECT_EQ(Bytes(large.begin(), large.begin() + 64), cached);
  EXPECT_EQ(Bytes(large.begin() + 64, large.end()), Bytes(236, 0));
  EXPECT_EQ(scanner.CommandCount(), 0u);

  // The 0x24 in the command is replaced by the host's length of 0, which is still a command worth
  // sending.
  EXPECT_EQ(korrix.ExecNone(kInquiry.data(), 6), 0) << "length 0: allocation 0, nothing written";
  EXPECT_EQ(scanner.Log().back().cdb, (Bytes{0x12, 0, 0, 0, 0, 0}));
}

TEST_F(InquiryFixture, InquiryTakesNoCommandLockAndANullCdbGoesToTheCore) {
  vyrtest::LogCapture log;
  Bytes answer(36, 0);
  EXPECT_EQ(Ask(kInquiry, answer), 0);
  EXPECT_TRUE(log.Contains("CVyrVSKorrix::OnCommand Inquiry!"));
  // The capture covers only the inquiry so far, so the absence of the entering line belongs to it.
  EXPECT_FALSE(log.Contains("Entering CriticalSection...")) << "no command lock";
  scanner.ClearLog();
  // OnCommand is called directly to pass a null CDB; the base class answers it with -4996 before
  // the scanner is reached.
  EXPECT_EQ(korrix.OnCommand(nullptr, 0, answer.data(), 36), -4996);
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrVS::OnCommand lpCDB == NULL"));
  EXPECT_EQ(scanner.CommandCount(), 0u);
}

// Eight hosts ask while another command holds the command lock inside the
// scanner: each gets the same answer, made by one extended INQUIRY and one
// service-data READ.
TEST_F(InquiryFixture, EightThreadsAskWhileTheCommandLockIsHeldAndTheAnswerIsMadeOnce) {
  // The simulator stops the MODE SELECT inside the command, so its thread keeps the command lock
  // until the latch is released.
  std::shared_ptr<scansim::Latch> held = scanner.Hold({0x15});
  Bytes units(12, 0);
  units[8] = 0x02, units[9] = 0x58;
  const Bytes modeSelect = {0x15, 0x10, 0, 0, 0x0C, 0};
  std::thread holder([&] { korrix.ExecWrite(modeSelect.data(), units.data(), 12); });
  // Asking may start only once the holder is inside the scanner; otherwise the inquiries could run
  // before the lock is taken and prove nothing.
  ASSERT_TRUE(held->WaitEntered());
  ASSERT_FALSE(korrix.CommandLock().TryLockQuietly()) << "MODE SELECT holds the command lock";

  constexpr int kThreads = 8;
  std::vector<std::future<std::pair<int32_t, Bytes>>> asks;
  for (int i = 0; i < kThreads; ++i) {
    // The async policy gives each request a thread of its own; a deferred one would run only when
    // its result is fetched, one after the other.
    asks.push_back(std::async(std::launch::async, [this] {
      Bytes buffer(64, 0xEE);
      const int32_t code = korrix.ExecRead(kExtendedInquiry.data(), buffer.data(), 64);
      return std::make_pair(code, buffer);
    }));
  }
  std::vector<std::pair<int32_t, Bytes>> answers;
  for (auto& ask : asks) {
    // A limit only so that a lock taken by mistake fails the test rather than hanging it.
    if (ask.wait_for(std::chrono::seconds(30)) != std::future_status::ready) break;
    answers.push_back(ask.get());
  }
  // Read before the release, this shows that the answers collected above came while the lock was
  // still held.
  const bool stillHeld = !held->IsReleased();
  held->Release();
  holder.join();
  // Futures already fetched are no longer valid and are skipped. Any left over can finish now that
  // the lock is free, and are waited for before the assertions may leave the test.
  for (auto& ask : asks)
    if (ask.valid()) ask.wait();
  ASSERT_EQ(answers.size(), static_cast<size_t>(kThreads)) << "an INQUIRY waited for the command lock";
  EXPECT_TRUE(stillHeld);
  for (const auto& [code, bytes] : answers) {
    EXPECT_EQ(code, 0);
    EXPECT_EQ(bytes, answers[0].second);
  }
  EXPECT_EQ(BE32At(answers[0].second, 20), 10208u);
  EXPECT_EQ(CountOf(scanner, kExtendedRead), 1u);
  EXPECT_EQ(CountOf(scanner, kServiceRead), 1u);
  // Three in all: the extended inquiry, the service data and the held MODE SELECT, however many
  // threads asked.
  EXPECT_EQ(scanner.CommandCount(), 3u) << "and the MODE SELECT";
}

TEST_F(InquiryFixture, TheModelsWidthsLoseTheDummyPixelsAtTheirResolution) {
  ASSERT_TRUE(korrix.OpenScanner());
  Bytes units(12, 0);
  units[8] = 0x02, units[9] = 0x58;  // 600 units per inch
  const Bytes modeSelect = {0x15, 0x10, 0, 0, 0x0C, 0};
  ASSERT_EQ(korrix.ExecWrite(modeSelect.data(), units.data(), 12), 0);
  CVyrWindowData& window = *korrix.WindowDataAt(CVyrSetting::DRIVER, CVyrSetting::FRONT, 0);
  // The driver's window gets its size first, so that there is room for the values set in it.
  ASSERT_TRUE(window.SetSize(56));
  ASSERT_TRUE(window.SetValue(CVyrWindowData::Width, 6000));
  // The dummy pixels are counted at 600 dpi and scale with the resolution: 512 become 256 at 300
  // dpi, and 80 become 40. At 400 dpi nothing is taken off: 6000 units give 4000 pixels, and 10720
  // * 400 / 600 = 7146.67 is cut to 7146.
  struct Case {
    uint32_t version;
    uint32_t resolution;
    uint32_t width;
    uint32_t maxWidth;
  };
  // 6000 units are 6000 pixels at 600 dpi and 3000 at 300; the maximum
  // width is 10720 pixels at 600 dpi.
  for (const Case& c :
       {Case{0, 600, 6000 - 512, 10720 - 512}, Case{0, 300, 3000 - 256, 5360 - 256},
        Case{2, 600, 6000 - 80, 10720 - 80}, Case{3, 300, 3000 - 40, 5360 - 40}, Case{0, 400, 4000, 7146}}) {
    SCOPED_TRACE(std::to_string(c.version) + " at " + std::to_string(c.resolution));
    // The version is set directly, without an inquiry, so one object can serve all the cases.
    vyr::ExchangeSensorVersion(c.version);
    ASSERT_TRUE(window.SetValue(CVyrWindowData::XResolution, c.resolution));
    EXPECT_EQ(korrix.GetWidthInPixels(CVyrSetting::DRIVER, CVyrSetting::FRONT, 0), c.width);
    // The model's width keeps its dummy pixels: 6000 units at 600 to the inch are 10 inches, so it
    // is ten times the resolution whatever the sensor version.
    EXPECT_EQ(korrix.GetWidthInPixelsOfModel(CVyrSetting::DRIVER, CVyrSetting::FRONT, 0), c.resolution * 10);
    EXPECT_EQ(korrix.GetMaxWidthInPixelsAtResolution(CVyrSetting::SCANNER, 1, 7, c.resolution), c.maxWidth);
  }
}

}  // namespace
