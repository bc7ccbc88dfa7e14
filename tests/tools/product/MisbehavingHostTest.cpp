// A host that misbehaves while a batch runs, through the loaded product: it
// destroys the object or unloads while pages are still on their way or a
// question waits for the user. Each such call must return in bounded time
// (a hang ends the program, BoundedCall.h) and leave nothing behind (the
// native build's leak check runs when the program ends).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ProductEnvironment.h"
#include "common/BoundedCall.h"
#include "platform/Platform.h"
#include "tools/vyrhost/HostBatch.h"

namespace {

using vyrhost::BatchSpec;

constexpr double kBoundSeconds = 5.0;

// Short gray sheets: many of them are read quickly, and the queues between
// the stages fill long before the feeder is empty.
BatchSpec ShortGraySheets(uint32_t sheets) {
  BatchSpec spec;
  spec.sheets = sheets;
  spec.bitsPerPixel = 8;
  spec.heightMm = 40;
  return spec;
}

class MisbehavingHost : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.IsReady()) << host.Error();
    host->DestroyVirtualScan();
    batch = std::make_unique<vyrhost::HostBatch>(host, scanner);
  }
  void TearDown() override {
    vyrtest::WithinSeconds("DestroyVirtualScan after the test", kBoundSeconds,
                           [this] { return host->DestroyVirtualScan(); });
    batch.reset();
  }

  // Opens the scanner, sets the windows up, fills the feeder and sends SCAN.
  void StartBatch(const BatchSpec& spec) {
    ASSERT_EQ(batch->Prepare(spec), "");
    ASSERT_EQ(batch->Feed(spec), "");
    ASSERT_EQ(host.Scan(vyrhost::HostScanWindows(spec)), 0);
  }
  // The front window asks for a prescan: the page stage shows each page
  // and waits for the user's answer (here, without a dialog window, for the
  // scanner's panel buttons, which nobody presses).
  void AskForAPrescan() {
    SCANFILTERSETTINGS filter;
    std::memset(&filter, 0, sizeof(filter));
    filter.cbSize = sizeof(filter);
    filter.dwFlags24 = VYRVS_FLAGS24_PRESCAN;
    ASSERT_EQ(host->SetSideAndWindowIDOfFollowingSettings(0, 1), 1);
    ASSERT_EQ(host->SetScanFilterSettings(&filter, 0, 0), 0);
  }
  int PanelReads() const {
    int reads = 0;
    for (const scansim::Command& command : scanner.Log())
      reads += scansim::Describe(command) == "R 28 00 84 00 00 00 00 00 08 00" ? 1 : 0;
    return reads;
  }
  // A batch of short gray sheets whose front window asks for a prescan,
  // started.
  BatchSpec StartPrescanBatch(uint32_t sheets) {
    const BatchSpec spec = ShortGraySheets(sheets);
    EXPECT_EQ(batch->Prepare(spec), "");
    AskForAPrescan();
    EXPECT_EQ(batch->Feed(spec), "");
    EXPECT_EQ(host.Scan(vyrhost::HostScanWindows(spec)), 0);
    return spec;
  }
  // Until the question has polled the panel a few times.
  void WaitForTheQuestion() {
    vyrtest::WithinSeconds("the question's first polls", kBoundSeconds, [this] {
      while (PanelReads() < 4) std::this_thread::yield();
    });
  }

  // The next page as a driver takes it: its width and height, or (0, 0)
  // once the batch has ended.
  std::pair<uint32_t, uint32_t> NextPage() {
    const int32_t loaded =
        vyrtest::WithinSeconds("OBJECT POSITION 1", kBoundSeconds, [this] { return host.ObjectPosition(1); });
    if (loaded != 0) return {0, 0};
    IVSImageData* image = nullptr;
    if (host->GetImageData(&image) != 0 || image == nullptr) return {0, 0};
    const std::pair<uint32_t, uint32_t> size{static_cast<uint32_t>(image->GetWidth()),
                                             static_cast<uint32_t>(image->GetHeight())};
    image->Release();
    return size;
  }
  int32_t CheckScanSize() {
    const uint8_t cdb[6] = {0xC6, 0, 0, 0, 0, 0};
    return host->ExecNone(cdb, sizeof(cdb));
  }
  // The commands this thread sent to the scanner since the log was cleared.
  std::vector<std::string> OwnTraffic() const {
    std::vector<std::string> lines;
    for (const scansim::Command& command : scanner.Log()) {
      if (command.threadId == vyr::platform::CurrentThreadId()) lines.push_back(scansim::Describe(command));
    }
    return lines;
  }
  // The host-side sense key and ASC as "k/AA".
  std::string HostSense() const {
    uint8_t sense[14] = {};
    host->GetSenseData(sense, sizeof(sense));
    char text[16];
    std::snprintf(text, sizeof(text), "%X/%02X", sense[2] & 0x0F, sense[12]);
    return text;
  }

  vyrhost::Host& host = vyrtest::ProductHost();
  scansim::ScannerSimulator scanner;
  std::unique_ptr<vyrhost::HostBatch> batch;
};

TEST_F(MisbehavingHost, DestroyWhileTheBatchStillTakesSheetsEndsItFirst) {
  StartBatch(ShortGraySheets(60));
  // The host fetches nothing: the scanner thread and the stages sit on
  // full queues and on the page limit.
  vyrtest::WithinSeconds("the first sheets", kBoundSeconds, [this] {
    while (scanner.SheetsTaken() < 5) std::this_thread::yield();
  });
  const int32_t destroyed = vyrtest::WithinSeconds("DestroyVirtualScan during a batch", kBoundSeconds,
                                                   [this] { return host->DestroyVirtualScan(); });
  EXPECT_EQ(destroyed, 1);
  EXPECT_LT(scanner.SheetsTaken(), 60) << "the batch was ended, not read to its end";
  const int taken = scanner.SheetsTaken();
  scanner.ClearLog();
  EXPECT_EQ(host->CreateVirtualScan(), 1) << "a fresh object";
  EXPECT_EQ(scanner.SheetsTaken(), taken) << "no thread of the destroyed object reads on";
}

TEST_F(MisbehavingHost, DestroyAfterSomePagesWereFetchedEndsTheBatchToo) {
  const BatchSpec spec = ShortGraySheets(60);
  StartBatch(spec);
  for (int page = 0; page < 3; ++page) {
    ASSERT_EQ(host.ObjectPosition(1), 0);
    IVSImageData* image = nullptr;
    ASSERT_EQ(host->GetImageData(&image), 0);
    ASSERT_NE(image, nullptr);
    image->Release();
  }
  EXPECT_EQ(vyrtest::WithinSeconds("DestroyVirtualScan during a batch", kBoundSeconds,
                                   [this] { return host->DestroyVirtualScan(); }),
            1);
}

// A host call that ends the batch while the page stage waits for the
// answer to a prescan, under the command lock where the call takes it:
// the unload, a new SCAN (which ends a batch that still delivers first)
// and the destroy.
struct QuestionCase {
  const char* name;
  std::function<int32_t(vyrhost::Host&, const BatchSpec&)> call;
  int32_t expected;
};

class DuringAQuestion : public MisbehavingHost, public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(DuringAQuestion, TheHostsCallReturnsInBoundedTime) {
  const BatchSpec spec = StartPrescanBatch(2);
  WaitForTheQuestion();
  EXPECT_EQ(vyrtest::WithinSeconds(std::string(GetParam().name) + " during a question", kBoundSeconds,
                                   [&] { return GetParam().call(host, spec); }),
            GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, DuringAQuestion,
    ::testing::Values(
        QuestionCase{"ObjectPosition0", [](vyrhost::Host& h, const BatchSpec&) { return h.ObjectPosition(0); }, 0},
        QuestionCase{"Scan", [](vyrhost::Host& h, const BatchSpec& s) { return h.Scan(vyrhost::HostScanWindows(s)); },
                     0},
        QuestionCase{"DestroyVirtualScan", [](vyrhost::Host& h, const BatchSpec&) { return h->DestroyVirtualScan(); },
                     1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MisbehavingHost, AfterAnUnloadDuringAQuestionTheBatchHasEnded) {
  StartPrescanBatch(2);
  WaitForTheQuestion();
  ASSERT_EQ(vyrtest::WithinSeconds("OBJECT POSITION 0", kBoundSeconds, [this] { return host.ObjectPosition(0); }), 0);
  IVSImageData* image = nullptr;
  EXPECT_EQ(host->GetImageData(&image), -4999);
  EXPECT_EQ(image, nullptr);
}

// A prescan's page is processed as every page is (by the prescan's own
// page filter, there being no band stage): the window, not the scanner's
// whole raw line.
TEST_F(MisbehavingHost, APrescanAcceptedAtThePanelDeliversTheWindowsSize) {
  const BatchSpec spec = StartPrescanBatch(1);
  WaitForTheQuestion();
  scanner.HoldPanel({0x80, 0, 0, 0, 0, 0, 0, 0});  // start: scan with these settings
  ASSERT_EQ(vyrtest::WithinSeconds("OBJECT POSITION 1 after the answer", kBoundSeconds,
                                   [this] { return host.ObjectPosition(1); }),
            0);
  IVSImageData* image = nullptr;
  ASSERT_EQ(host->GetImageData(&image), 0);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(static_cast<uint32_t>(image->GetWidth()), vyrhost::WindowPixels(spec.widthMm, spec.resolution));
  EXPECT_EQ(static_cast<uint32_t>(image->GetHeight()), vyrhost::WindowPixels(spec.heightMm, spec.resolution));
  image->Release();
}

// Between the pages of a running batch the calls that would rebuild the
// settings model under the stages are refused, and the batch's pages stay
// those it started with; CHECK SCAN SIZE is answered from the settings
// the batch scans with and sends the scanner nothing.
TEST_F(MisbehavingHost, SettingsCallsBetweenThePagesAreRefusedAndTheBatchKeepsItsPages) {
  // More sheets than the queues between the stages hold: the batch still
  // runs while the host calls.
  BatchSpec spec = ShortGraySheets(40);
  spec.widthMm = 100;
  spec.heightMm = 20;
  ASSERT_EQ(batch->Prepare(spec), "");
  ASSERT_EQ(batch->Feed(spec), "");
  const int32_t sizeAnswer = CheckScanSize();
  ASSERT_EQ(host.Scan(vyrhost::HostScanWindows(spec)), 0);
  const std::pair<uint32_t, uint32_t> first = NextPage();
  ASSERT_NE(first.first, 0u);
  ASSERT_EQ(NextPage(), first);

  EXPECT_EQ(host->SetWindowCount(2, 0), 0);
  EXPECT_EQ(host->SetSideAndWindowIDOfFollowingSettings(0, 1), 0);
  SCANFILTERSETTINGS filter;
  std::memset(&filter, 0, sizeof(filter));
  filter.cbSize = sizeof(filter);
  filter.nLeftMargin = 500;
  EXPECT_EQ(host->SetScanFilterSettings(&filter, 0, 0), -4996);
  BatchSpec finer = spec;
  finer.resolution = 600;
  std::vector<uint8_t> window = vyrhost::HostWindowData(finer, 0);
  const uint8_t setWindow[10] = {0x24, 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(window.size()), 0};
  EXPECT_EQ(host->ExecWrite(setWindow, window.data(), static_cast<uint32_t>(window.size())), -4999);
  EXPECT_EQ(HostSense(), "5/2C") << "a command out of sequence";
  scanner.ClearLog();
  EXPECT_EQ(CheckScanSize(), sizeAnswer);
  EXPECT_TRUE(OwnTraffic().empty()) << ::testing::PrintToString(OwnTraffic());

  uint32_t pages = 2;
  for (std::pair<uint32_t, uint32_t> page = NextPage(); page.first != 0; page = NextPage()) {
    EXPECT_EQ(page, first) << "page " << pages + 1;
    ++pages;
  }
  EXPECT_EQ(pages, spec.sheets);
  EXPECT_EQ(host->SetWindowCount(1, 0), 1) << "after the batch the settings are taken again";
}

// Margins at the ends of their 32 bits in the host's filter settings: the
// cut-out refuses what does not fit the page, and the page fails instead of
// being cut at a wrapped position.
TEST_F(MisbehavingHost, HostMarginsBeyondAnyPageFailThePage) {
  const BatchSpec spec = ShortGraySheets(1);
  ASSERT_EQ(batch->Prepare(spec), "");
  SCANFILTERSETTINGS filter;
  std::memset(&filter, 0, sizeof(filter));
  filter.cbSize = sizeof(filter);
  filter.nLeftMargin = INT32_MIN;
  filter.nTopMargin = INT32_MIN;
  filter.nRightMargin = INT32_MIN;
  filter.nBottomMargin = INT32_MIN;
  ASSERT_EQ(host->SetScanFilterSettings(&filter, 0, 0), 0);
  ASSERT_EQ(batch->Feed(spec), "");
  ASSERT_EQ(host.Scan(vyrhost::HostScanWindows(spec)), 0);
  EXPECT_EQ(NextPage(), (std::pair<uint32_t, uint32_t>{0, 0}));
  EXPECT_EQ(HostSense(), "7/01") << "the page failed inside the library";
}

// A host that READs the front of the page and then takes it with
// GetImageData walks the object by its lines: its size and its lines
// agree, the object holding what the READs left from the next whole line.
class ReadThenGetImageData : public MisbehavingHost, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(ReadThenGetImageData, ThePageObjectsSizeAndLinesAgree) {
  const BatchSpec spec = ShortGraySheets(1);
  StartBatch(spec);
  ASSERT_EQ(host.ObjectPosition(1), 0);
  const uint32_t taken = GetParam();
  std::vector<uint8_t> read(taken);
  const uint8_t cdb[10] = {0x28,
                           0,
                           0,
                           0,
                           0,
                           0,
                           static_cast<uint8_t>(taken >> 16),
                           static_cast<uint8_t>(taken >> 8),
                           static_cast<uint8_t>(taken),
                           0};
  ASSERT_EQ(host->ExecRead(cdb, read.data(), taken), 0);
  IVSImageData* image = nullptr;
  ASSERT_EQ(host->GetImageData(&image), 0);
  ASSERT_NE(image, nullptr);
  const vyrhost::DeliveredPage expected = vyrhost::ExpectedPage(spec, 1, 0);
  const uint32_t line = expected.bytesPerLine;
  const uint32_t skipped = (taken + line - 1) / line;  // lines READ took or began
  EXPECT_EQ(static_cast<int64_t>(image->GetSize()), int64_t{image->GetHeight()} * image->GetSync());
  EXPECT_EQ(static_cast<uint32_t>(image->GetSync()), line);
  EXPECT_EQ(static_cast<uint32_t>(image->GetHeight()), expected.height - skipped);
  ASSERT_EQ(static_cast<uint64_t>(image->GetSize()), expected.data.size() - uint64_t{skipped} * line);
  EXPECT_TRUE(std::equal(image->GetBuffer(), image->GetBuffer() + image->GetSize(),
                         expected.data.begin() + uint64_t{skipped} * line))
      << "the lines after those READ took";
  EXPECT_TRUE(std::equal(read.begin(), read.end(), expected.data.begin())) << "READ had the page's front";
  image->Release();
}

INSTANTIATE_TEST_SUITE_P(BytesRead, ReadThenGetImageData, ::testing::Values(36u, 354u, 2480u, 5000u),
                         [](const auto& info) { return std::to_string(info.param); });

}  // namespace
