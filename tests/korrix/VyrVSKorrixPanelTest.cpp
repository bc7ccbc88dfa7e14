// Readiness, reservation and the panel's button events of the Korrix object,
// with the simulator's buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KorrixTestSupport.h"
#include "common/LogCapture.h"
#include "common/OpenTraffic.h"

namespace {

using scansim::Bytes;
using scansim::ScannerSimulator;
using vyrtest::Traffic;

// READ with data type 84h in byte 2 and a length of 8 in byte 8, the full size of the panel's
// event block.
const Bytes kReadPanel = {0x28, 0, 0x84, 0, 0, 0, 0, 0, 0x08, 0};

// The expected log when the panel is read count times in a row and nothing else is sent.
std::vector<std::string> PanelReads(size_t count) {
  return std::vector<std::string>(count, "R 28 00 84 00 00 00 00 00 08 00");
}

struct PanelFixture : vyrtest::KorrixFixtureBase {
  // Passes the buffer's own size as the length while the command keeps asking for 8, so a test can
  // take fewer bytes than the command names.
  int32_t HostReadsPanel(Bytes& buffer) {
    return korrix.ExecRead(kReadPanel.data(), buffer.data(), static_cast<uint32_t>(buffer.size()));
  }
};

TEST_F(PanelFixture, APressReportedTwiceBeforeItIsTakenIsDeliveredOnce) {
  scanner.PressPanel({0x80});
  ASSERT_EQ(korrix.ReadScannerEventStatus(), 0);
  // The second read reports 80h again and brings 10h in byte 1. One take hands over both, and a
  // further take finds nothing, so the repeated press does not reach the host twice.
  scanner.PressPanel({0x80, 0x10});
  ASSERT_EQ(korrix.ReadScannerEventStatus(), 0);
  // Filled with EEh so that a zero the object wrote can be told from a byte it left alone.
  Bytes taken(8, 0xEE);
  EXPECT_EQ(korrix.GetScannerEventStatus(taken.data(), 8), 0);
  EXPECT_EQ(taken, (Bytes{0x80, 0x10, 0, 0, 0, 0, 0, 0}));
  Bytes again(8, 0xEE);
  EXPECT_EQ(korrix.GetScannerEventStatus(again.data(), 8), 0);
  EXPECT_EQ(again, Bytes(8, 0xEE)) << "nothing pending: nothing written";
  EXPECT_EQ(Traffic(scanner), PanelReads(2));
}

TEST_F(PanelFixture, TakingFewerBytesStillTakesAllEight) {
  scanner.PressPanel({0x40, 0x01, 0, 0, 0, 0x22});
  ASSERT_EQ(korrix.ReadScannerEventStatus(), 0);
  // The 22h in byte 5 lies beyond the three bytes asked for. It is dropped with the rest, because
  // one take empties the whole block whatever its length.
  Bytes three(3, 0xEE);
  EXPECT_EQ(korrix.GetScannerEventStatus(three.data(), 3), 0);
  EXPECT_EQ(three, (Bytes{0x40, 0x01, 0x00}));
  EXPECT_EQ(korrix.PendingPanelEvents(), Bytes(8, 0));
}

TEST_F(PanelFixture, AFailedPanelReadLeavesThePendingEventsAndGivesItsCode) {
  scanner.PressPanel({0x80});
  ASSERT_EQ(korrix.ReadScannerEventStatus(), 0);
  scanner.Fail(kReadPanel, -21, ScannerSimulator::SenseOf(0x04, 0, 0));
  EXPECT_EQ(korrix.ReadScannerEventStatus(), -21);
  // The press of the earlier, successful read must survive the failure; a failed read may neither
  // clear nor overwrite what waits for the host.
  EXPECT_EQ(korrix.PendingPanelEvents(), (Bytes{0x80, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(PanelFixture, TheHostsPanelReadGoesToTheScannerOnlyWithoutAScanAndWithoutPendingPresses) {
  // Nothing pending, no scan: the scanner answers.
  scanner.PressPanel({0x40});
  Bytes buffer(8, 0xEE);
  EXPECT_EQ(HostReadsPanel(buffer), 0);
  EXPECT_EQ(buffer, (Bytes{0x40, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(scanner.CommandCount(), 1u);

  // A scan runs and nothing is pending: 0, the buffer as it was, no command.
  scanner.ClearLog();
  korrix.SetScanThreadRunning(true);
  Bytes untouched(8, 0xEE);
  EXPECT_EQ(HostReadsPanel(untouched), 0);
  EXPECT_EQ(untouched, Bytes(8, 0xEE));
  EXPECT_EQ(scanner.CommandCount(), 0u);
  korrix.SetScanThreadRunning(false);

  // Presses pending: the host takes them, as many bytes as it asks, all eight gone.
  scanner.PressPanel({0x80, 0x10, 0x01});
  ASSERT_EQ(korrix.ReadScannerEventStatus(), 0);
  // Cleared after ReadScannerEventStatus, which sent a panel read itself; the count of 0 below
  // then speaks for the host's read alone.
  scanner.ClearLog();
  Bytes three(3, 0xEE);
  EXPECT_EQ(HostReadsPanel(three), 0);
  EXPECT_EQ(three, (Bytes{0x80, 0x10, 0x01}));
  EXPECT_EQ(korrix.PendingPanelEvents(), Bytes(8, 0));
  EXPECT_EQ(scanner.CommandCount(), 0u);
}

TEST_F(PanelFixture, ClearingReadsUntilNoButtonIsPressed) {
  struct Case {
    const char* name;
    std::function<void(ScannerSimulator&)> press;
    size_t reads;
  };
  // The read that finds no button is part of the count, so presses on three reads cost four. The
  // buttons are 80h and 40h in byte 0 and 10h in byte 1; bit 01h of byte 1 is the new-file event,
  // which does not keep the loop going and therefore takes one read.
  for (const Case& c : {Case{"nothing pressed", [](ScannerSimulator&) {}, 1},
                        Case{"a stop press, then nothing", [](ScannerSimulator& s) { s.PressPanel({0x40}); }, 2},
                        Case{"presses on three reads",
                             [](ScannerSimulator& s) {
                               s.PressPanelAt(1, {0x80});
                               s.PressPanelAt(2, {0x00, 0x10});
                               s.PressPanelAt(3, {0x40});
                             },
                             4},
                        Case{"only the new-file event",
                             [](ScannerSimulator& s) {
                               s.PressPanel({0x00, 0x01});
                             },
                             1}}) {
    SCOPED_TRACE(c.name);
    scanner.ClearLog();
    c.press(scanner);
    EXPECT_EQ(korrix.ClearScannerPanelData(), 0);
    EXPECT_EQ(Traffic(scanner), PanelReads(c.reads));
    EXPECT_EQ(korrix.PendingPanelEvents(), Bytes(8, 0)) << "what was seen is discarded";
  }
}

TEST_F(PanelFixture, AHeldButtonIsReadSixteenTimesLoggedAndDiscarded) {
  scanner.HoldPanel({0x40, 0x10});
  vyrtest::LogCapture log;
  // A button that stays down would keep the loop running without end, so it gives up after 16
  // reads. That counts as success: the answer is 0 and the pending events are emptied.
  EXPECT_EQ(korrix.ClearScannerPanelData(), 0);
  EXPECT_EQ(Traffic(scanner), PanelReads(16));
  EXPECT_TRUE(log.Has(CLogFile::kLevelError,
                      "CVyrVSKorrix::ClearScannerPanelData, buttons still pressed after 16 reads, discarded: "
                      "start=0 stop=1 save=1"));
  EXPECT_EQ(korrix.PendingPanelEvents(), Bytes(8, 0));

  // The open goes on past it.
  scanner.ClearLog();
  ASSERT_TRUE(korrix.SetScannerReady());
  EXPECT_TRUE(korrix.OpenScanner());
  // The sixteen reads come first and the usual ready and open commands follow unchanged, so a
  // stuck button delays the opening but does not prevent it.
  std::vector<std::string> expected = PanelReads(16);
  for (const std::string& command : vyrtest::ReadyAndOpenTraffic(false, false)) expected.push_back(command);
  EXPECT_EQ(Traffic(scanner), expected);
}

TEST_F(PanelFixture, AFailedPanelReadEndsTheClearingWithItsCode) {
  scanner.PressPanel({0x80});
  scanner.Fail(kReadPanel, -22, ScannerSimulator::SenseOf(0x04, 0, 0));
  // The failure falls on the first read and ends the loop at once: one command is sent and its
  // code comes back as it is, without a retry.
  EXPECT_EQ(korrix.ClearScannerPanelData(), -22);
  EXPECT_EQ(scanner.CommandCount(), 1u);
}

TEST_F(PanelFixture, TheHostsReserveUnitIsAnsweredWithoutTheScannerAndReleaseUnitPassesThrough) {
  const Bytes reserve = {0x16, 0, 0, 0, 0, 0};
  const Bytes release = {0x17, 0, 0, 0, 0, 0};
  // RESERVE UNIT from the host is answered with 0 and does not reach the scanner, while RELEASE
  // UNIT does. The object's own ReserveScanner, tested below, does send its command.
  EXPECT_EQ(korrix.ExecNone(reserve.data(), 6), 0);
  EXPECT_EQ(scanner.CommandCount(), 0u);
  EXPECT_EQ(korrix.ExecNone(release.data(), 6), 0);
  EXPECT_EQ(Traffic(scanner), (std::vector<std::string>{"N 17 00 00 00 00 00"}));
}

TEST_F(PanelFixture, ReserveAndReleaseScannerSendTheirCommandsAndAreTrueWhateverTheAnswer) {
  vyrtest::LogCapture log;
  EXPECT_TRUE(korrix.ReserveScanner());
  EXPECT_TRUE(log.Contains("CVyrVSKorrix::ReserveScanner() successfully end"));
  scanner.Fail({0x17}, -5, ScannerSimulator::SenseOf(0x05, 0x2C, 0));
  log.Clear();
  // The result is true even though the scanner refused the command. The missing "successfully end"
  // line is the trace the failure leaves here, so callers cannot learn of it from the return
  // value.
  EXPECT_TRUE(korrix.ReleaseScanner());
  EXPECT_FALSE(log.Contains("CVyrVSKorrix::ReleaseScanner() successfully end"));
  EXPECT_EQ(Traffic(scanner), (std::vector<std::string>{"N 16 00 00 00 00 00", "N 17 00 00 00 00 00"}));
}

TEST_F(PanelFixture, OnlySenseDataOfAnErrorMakeTheNextScanAdjustTheSensor) {
  struct Case {
    const char* name;
    Bytes sense;
    bool error;
  };
  const Bytes ili = scansim::ShortReadSense(100);
  // Paper running out, a reset and a short read belong to normal work and leave the flag down. The
  // additional code decides as well as the key: 3/3Ah is no error, but 3/80h, with the same key 3,
  // is one.
  for (const Case& c :
       {Case{"no sense", ScannerSimulator::SenseOf(0x00, 0x00, 0x00), false},
        Case{"no paper (3/3Ah)", ScannerSimulator::SenseOf(0x03, 0x3A, 0x00), false},
        Case{"no more paper (5/3Ah)", ScannerSimulator::SenseOf(0x05, 0x3A, 0x00), false},
        Case{"a reset (6/29h)", ScannerSimulator::UnitAttentionSense(), false}, Case{"a short read", ili, false},
        Case{"a paper jam (3/80h/00h)", ScannerSimulator::SenseOf(0x03, 0x80, 0x00), true},
        Case{"a hardware error", ScannerSimulator::SenseOf(0x04, 0x44, 0x00), true}}) {
    SCOPED_TRACE(c.name);
    // A new object for each case, since an error flag raised by one case could otherwise be seen
    // in the next.
    vyrtest::KorrixUnderTest object;
    EXPECT_TRUE(object.StoreHostSenseData(c.sense.data(), static_cast<uint32_t>(c.sense.size())));
    EXPECT_EQ(object.ErrorInPreviousBatch(), c.error);
  }
  vyrtest::KorrixUnderTest object;
  // Byte 2 says key 3, but the additional sense code belongs in byte 12, which these four bytes do
  // not reach. No paper and a jam cannot be told apart, so the flag stays down while the data are
  // still accepted.
  const uint8_t four[4] = {0xF0, 0x00, 0x03, 0x00};
  EXPECT_TRUE(object.SetSenseData(four, 4));
  EXPECT_FALSE(object.ErrorInPreviousBatch()) << "sense data too short to tell";
  EXPECT_FALSE(object.SetSenseData(nullptr, 14));
}

TEST_F(PanelFixture, TheStopMessageRecordsItsTimeAndNoOtherMessageDoes) {
  // Replaces the clock with a fixed value, so the recorded time can be compared exactly. It is not
  // 0, the value the other messages must leave in place.
  korrix.tick = 1234;
  for (uint32_t message : {0u, 2u, 7u}) {
    EXPECT_TRUE(korrix.NotifyMessage(message, 99));
    EXPECT_EQ(korrix.GetLastPageTime(), 0u);
  }
  EXPECT_TRUE(korrix.NotifyMessage(1, 0));
  EXPECT_EQ(korrix.GetLastPageTime(), 1234u);
  EXPECT_EQ(scanner.CommandCount(), 0u);
}

}  // namespace
