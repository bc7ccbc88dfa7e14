// A one-sided scan of the host's back (read-control ScanSide 1) through the
// loaded product: the host's back is the scanner's first side, so its
// window goes to the scanner's front window, the scanner reads both sides
// (the other one with a window read only to be dropped), and the stream of
// the scanner's front comes back as the host's back page.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ProductEnvironment.h"
#include "common/BoundedCall.h"
#include "platform/Platform.h"
#include "tools/scansim/ScannerSimulator.h"
#include "tools/vyrhost/BatchSheets.h"

namespace {

using vyrhost::BatchSpec;

constexpr uint8_t kHostBrightness = 0x90;

class BackOnlyScan : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.IsReady()) << host.Error();
    host->DestroyVirtualScan();
    host.ConnectSenseSink(scanner);
    record = vyrhost::Host::MakeDriverInformation(scanner);
    // The sheets as the scanner reads them, both sides; the host's window
    // is the back's (identifier 1), one-sided.
    sheets.sheets = 1;
    sheets.duplex = true;
    sheets.bitsPerPixel = 8;
    sheets.heightMm = 120;
    sheets.brightness = kHostBrightness;
  }
  void TearDown() override {
    vyrtest::WithinSeconds("DestroyVirtualScan", 5.0, [this] { return host->DestroyVirtualScan(); });
  }
  int32_t Write(std::vector<uint8_t> cdb, std::vector<uint8_t> data) {
    return host->ExecWrite(cdb.data(), data.data(), static_cast<uint32_t>(data.size()));
  }
  void SetUpTheBackWindow() {
    ASSERT_EQ(host->SetDriverInformation(&record), 1);
    ASSERT_EQ(host->SetWindowCount(0, 1), 1);
    ASSERT_EQ(Write({0x15, 0x10, 0, 0, 0x0C, 0}, vyrhost::HostModeSelectData()), 0);
    ASSERT_EQ(host->SetSideAndWindowIDOfFollowingSettings(1, 1), 1);
    std::vector<uint8_t> window = vyrhost::HostWindowData(sheets, 1);
    ASSERT_EQ(Write({0x24, 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(window.size()), 0}, window), 0);
    for (uint8_t code : {uint8_t{0x32}, uint8_t{0x36}, uint8_t{0x30}}) {
      std::vector<uint8_t> page = vyrhost::HostScanModePage(sheets, code);
      if (code == 0x32) page[6] = 1;  // ScanSide: the back
      ASSERT_EQ(Write({0xD6, 0x10, 0, 0, static_cast<uint8_t>(page.size()), 0}, page), 0);
    }
    ASSERT_EQ(host->AllWindowFinished(), 1);
  }
  std::vector<std::string> OwnTraffic() const {
    std::vector<std::string> lines;
    for (const scansim::Command& command : scanner.Log()) {
      if (command.threadId == vyr::platform::CurrentThreadId()) lines.push_back(scansim::Describe(command));
    }
    return lines;
  }

  vyrhost::Host& host = vyrtest::ProductHost();
  scansim::ScannerSimulator scanner;
  DRIVERINFORMATION record{};
  BatchSpec sheets;
};

TEST_F(BackOnlyScan, TheHostsWindowGoesToTheScannersFrontAndTheOtherSideIsReadToBeDropped) {
  SetUpTheBackWindow();
  ASSERT_EQ(vyrhost::FeedSheets(sheets, scanner), "");
  scanner.ClearLog();
  ASSERT_EQ(host.Scan({0x01}), 0);
  const std::vector<std::string> expected = {
      "R 28 00 84 00 00 00 00 00 08 00",
      "R 28 00 8B 00 00 00 00 00 01 00",
      // Window 0, the scanner's front: the host's window (brightness 90h)
      // over the scanner's whole width.
      "W 24 00 00 00 00 00 00 00 34 00 | 00 00 00 00 00 00 00 2C 00 00 01 2C 01 2C 00 00 00 00 00 00 00 00 00 00 53 "
      "C0 00 00 16 25 90 80 80 02 08 00 00 10 00 00 00 00 00 00 00 00 00 00 00 00 88 00",
      // Window 1, the scanner's back: the copy read to be dropped, at the
      // middle brightness 40h.
      "W 24 00 00 00 00 00 00 00 34 00 | 00 00 00 00 00 00 00 2C 01 00 01 2C 01 2C 00 00 00 00 00 00 00 00 00 00 53 "
      "C0 00 00 16 25 40 80 80 02 08 00 00 10 00 00 00 00 00 00 00 00 00 00 00 00 88 00",
      "W D6 10 00 00 14 00 | 13 00 00 00 32 0E 02 01 00 00 40 00 00 00 00 00 00 00 00 00",
      "W D6 10 00 00 14 00 | 13 00 00 00 30 0E 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "W D6 10 00 00 14 00 | 13 00 00 00 36 0E 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "R 28 00 8C 00 00 00 00 00 80 00",
      "R 28 00 8C 00 00 00 00 00 80 00",
      // The filter preparation: the sheet unloaded for the sensor, the
      // light curve's stamp read (the simulator has none).
      "N 31 02 00 00 00 00 00 00 00 00",
      "R 3B 00 10 08 00 00 00 00 04 00",
      "W 1B 00 00 00 02 00 | 00 01",
  };
  EXPECT_EQ(OwnTraffic(), expected);
}

TEST_F(BackOnlyScan, TheStreamReadWithTheHostsWindowComesBackAsItsBackPage) {
  SetUpTheBackWindow();
  ASSERT_EQ(vyrhost::FeedSheets(sheets, scanner), "");
  ASSERT_EQ(host.Scan({0x01}), 0);
  ASSERT_EQ(vyrtest::WithinSeconds("OBJECT POSITION 1", 5.0, [this] { return host.ObjectPosition(1); }), 0);
  IVSImageData* image = nullptr;
  ASSERT_EQ(host->GetImageData(&image), 0);
  ASSERT_NE(image, nullptr);
  // The simulator names the sides by the scanner's sensors: its side 0 is
  // the stream of the scanner's front.
  const vyrhost::DeliveredPage scannersFront = vyrhost::ExpectedPage(sheets, 1, 0);
  ASSERT_EQ(static_cast<uint64_t>(image->GetSize()), scannersFront.data.size());
  EXPECT_TRUE(std::equal(scannersFront.data.begin(), scannersFront.data.end(), image->GetBuffer()));
  image->Release();

  DETECTEDINFORMATION information{};
  information.cbSize = sizeof(information);
  ASSERT_EQ(host->GetPageInformationA(&information), 0);
  ASSERT_NE(information.pAdditionalImageInformation, nullptr);
  EXPECT_EQ(information.pAdditionalImageInformation->nSide, 1) << "the host's back";
  host->ReleasePageInformationA(&information);

  EXPECT_NE(host.ObjectPosition(1), 0) << "one page: the dropped side does not reach the host";
}

}  // namespace
