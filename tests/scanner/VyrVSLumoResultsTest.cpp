// The results of the family object (page information, scanning result,
// parameters decided in scan, the next page) and which settings calls hold
// the command lock.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <functional>
#include <future>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "LumoTestSupport.h"
#include "common/LogCapture.h"
#include "foundation/log/LogFile.h"
#include "scanner/VyrPublicApi.h"

namespace {

using vyrtest::CountStartingWith;
using vyrtest::HostRecord;
using Parameters = vyrapi::PARAMETERSDECIDEDINSCAN;
constexpr uint32_t F = CVyrSetting::FRONT;

// One pass through the lock writes these lines in this order. Tests compare the whole list, so a
// second locking, a missing release or a changed order fails as well as no locking at all.
const std::vector<std::string> kLockLines = {"Entering CriticalSection...", "Entered CriticalSection.",
                                             "Leaving CriticalSection...", "Left CriticalSection."};

// Picks the lock lines out of a log in their original order, so whatever a call logs between them
// does not disturb the comparison with kLockLines.
std::vector<std::string> LockLinesOf(const std::vector<std::string>& lines) {
  std::vector<std::string> lock;
  for (const std::string& line : lines) {
    if (line.find("CriticalSection") != std::string::npos) lock.push_back(line);
  }
  return lock;
}

using Results = vyrtest::LumoFixture;

// All arguments are valid here, so the code can only come from the absent stage. A null argument
// would give -4501 instead.
TEST_F(Results, WithoutAnOutputStageTheResultCallsAnswerMinus4996) {
  HostRecord<DETECTEDINFORMATION> page(160);
  HostRecord<SCANNINGRESULT> result(16);
  IVSImageData* image = nullptr;
  EXPECT_EQ(lumo.GetPageInformation(page.get()), -4996);
  EXPECT_EQ(lumo.ReleasePageInformation(page.get()), -4996);
  EXPECT_EQ(lumo.GetScanningResult(result.get()), -4996);
  EXPECT_EQ(lumo.ReleaseScanningResult(result.get()), -4996);
  EXPECT_EQ(lumo.GetImageData(&image), -4996);
}

TEST_F(Results, NullRecordsAnswerMinus4501AndTouchNothing) {
  // The first pass has no stage and still expects -4501, not -4996, which fixes the order of the
  // checks: the argument is judged before the stage is looked for.
  for (bool staged : {false, true}) {
    SCOPED_TRACE(staged ? "with a stage" : "without a stage");
    if (staged) {
      vyrtest::TestStage* stage = lumo.InstallStage();
      stage->onGetImageData = [](IVSImageData**) -> int32_t {
        ADD_FAILURE() << "the stage is not asked";
        return 0;
      };
    }
    EXPECT_EQ(lumo.GetPageInformation(nullptr), -4501);
    EXPECT_EQ(lumo.ReleasePageInformation(nullptr), -4501);
    EXPECT_EQ(lumo.GetScanningResult(nullptr), -4501);
    EXPECT_EQ(lumo.ReleaseScanningResult(nullptr), -4501);
    EXPECT_EQ(lumo.GetImageData(nullptr), -4501);
  }
}

TEST_F(Results, TheScanningResultIsCopiedAsFarAsTheHostsSizeReaches) {
  vyrtest::TestStage* stage = lumo.InstallStage();
  // The host must read this answer back as the value 4 at offset 8, behind the 8-byte size field.
  stage->scanningResult.dwAnswer = SCANNINGRESULT::kContinueScanDiscardContinue;

  // Eight bytes hold the size field and nothing else. The call still succeeds, but has no room for
  // the answer and must leave the size as the host set it.
  HostRecord<SCANNINGRESULT> sizeOnly(8);
  ASSERT_EQ(lumo.GetScanningResult(sizeOnly.get()), 0);
  EXPECT_EQ(sizeOnly.Get<uint64_t>(0), 8u);

  HostRecord<SCANNINGRESULT> longer(24);
  // The marker lies right behind the 16 bytes that the result fills. It has to survive both the
  // copy and the release, although the host's size of 24 covers it.
  longer.Set<uint64_t>(16, 0x7777);
  ASSERT_EQ(lumo.GetScanningResult(longer.get()), 0);
  EXPECT_EQ(longer.Get<uint32_t>(8), 4u);
  EXPECT_EQ(longer.Get<uint64_t>(0), 24u);
  EXPECT_EQ(longer.Get<uint64_t>(16), 0x7777u) << "beyond the 16 bytes of the result";

  // The release clears the answer but neither the size field nor the bytes behind the result, so
  // the host can use the same record for the next call.
  ASSERT_EQ(lumo.ReleaseScanningResult(longer.get()), 0);
  EXPECT_EQ(longer.Get<uint32_t>(8), 0u);
  EXPECT_EQ(longer.Get<uint64_t>(0), 24u);
  EXPECT_EQ(longer.Get<uint64_t>(16), 0x7777u);
  ASSERT_EQ(lumo.ReleaseScanningResult(sizeOnly.get()), 0);
  EXPECT_EQ(sizeOnly.Get<uint64_t>(0), 8u);
}

TEST_F(Results, ThePageInformationIsADeepCopyThatTheReleaseFrees) {
  vyrtest::TestStage* stage = lumo.InstallStage();
  HostRecord<DETECTEDINFORMATION> host(160);
  // A stage without page results gives the same code as no stage at all, so a host cannot tell the
  // two apart by the answer.
  EXPECT_EQ(lumo.GetPageInformation(host.get()), -4996) << "no page results yet";

  stage->pageResults = std::make_unique<DETECTEDINFORMATION>();
  auto* autoSize = new AUTOSIZERESULT();
  autoSize->Width = 2480;
  stage->pageResults->pAutoSizeResult = autoSize;
  // HostRecord is read by byte offset, so the position of the pointer is taken from the structure
  // instead of being written as a number.
  constexpr size_t kAutoSize = offsetof(DETECTEDINFORMATION, pAutoSizeResult);
  vyrtest::LogCapture log;
  ASSERT_EQ(lumo.GetPageInformation(host.get()), 0);
  // A different address with the same Width tells a deep copy from a shared pointer. With a shared
  // pointer the host's release would act on a record that belongs to the stage's results.
  const auto* copy = host.Get<const AUTOSIZERESULT*>(kAutoSize);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, autoSize);
  EXPECT_EQ(copy->Width, 2480);
  EXPECT_TRUE(VyrHostPageInformation::IsOwnedRecord(copy));
  EXPECT_EQ(CountStartingWith(log.Texts(), " AUTOSIZERESULT: "), 1u);

  // Besides freeing the copy, the release sets the pointer in the host's block to null, so no
  // dangling pointer stays behind. The size field keeps its 160.
  ASSERT_EQ(lumo.ReleasePageInformation(host.get()), 0);
  EXPECT_EQ(host.Get<const void*>(kAutoSize), nullptr);
  EXPECT_EQ(host.Get<uint64_t>(0), 160u);
}

// The limit is inclusive: 120 bytes are refused by both the get and the release, 128 are accepted
// by both. The stage does have a result to give, so the refusal can only come from the size, and
// the null pointer shows that nothing was copied before it.
TEST_F(Results, APageInformationBlockUnder128BytesIsRefused) {
  vyrtest::TestStage* stage = lumo.InstallStage();
  stage->pageResults = std::make_unique<DETECTEDINFORMATION>();
  stage->pageResults->pAutoSizeResult = new AUTOSIZERESULT();
  HostRecord<DETECTEDINFORMATION> small(120);
  EXPECT_EQ(lumo.GetPageInformation(small.get()), -4996);
  EXPECT_EQ(small.Get<const void*>(offsetof(DETECTEDINFORMATION, pAutoSizeResult)), nullptr);
  EXPECT_EQ(lumo.ReleasePageInformation(small.get()), -4996);
  HostRecord<DETECTEDINFORMATION> smallest(128);
  EXPECT_EQ(lumo.GetPageInformation(smallest.get()), 0);
  EXPECT_EQ(lumo.ReleasePageInformation(smallest.get()), 0);
}

TEST_F(Results, GetImageDataAnswersTheStagesCode) {
  vyrtest::TestStage* stage = lumo.InstallStage();
  // Success and two different failures must come through unchanged. The end line is logged for 0
  // alone, while the four lock lines are the same for each code, so a failing stage does not leave
  // the lock held.
  for (int32_t code : {0, -4999, -4996}) {
    SCOPED_TRACE(code);
    stage->onGetImageData = [code](IVSImageData**) { return code; };
    IVSImageData* image = nullptr;
    vyrtest::LogCapture log;
    EXPECT_EQ(lumo.GetImageData(&image), code);
    EXPECT_EQ(log.Contains("CVyrVSLumo::GetImageData end"), code == 0);
    EXPECT_EQ(LockLinesOf(log.Texts()), kLockLines);
  }
}

// ------------------------------------------------------------ parameters decided in scan

struct DecidedParameters : vyrtest::LumoFixture {
  // The front has `windows` DRIVER windows; window w has brightness 10 + w
  // and contrast 20 + w.
  void Windows(uint32_t windows) {
    // The back gets no window at all, which is why side 1 counts as a bad argument in the tests
    // below.
    ASSERT_TRUE(lumo.SetWindowCount(windows, 0));
    for (uint32_t w = 0; w < windows; ++w) {
      CVyrWindowData* data = lumo.WindowDataAt(CVyrSetting::DRIVER, F, w);
      ASSERT_NE(data, nullptr);
      ASSERT_TRUE(data->SetSize(60));
      ASSERT_TRUE(data->SetValue(CVyrWindowData::Brightness, 10 + w));
      ASSERT_TRUE(data->SetValue(CVyrWindowData::Contrast, 20 + w));
    }
  }
};

TEST_F(DecidedParameters, AHostWindowIdPassesTheDetectionWindows) {
  Windows(1);
  HostRecord<Parameters> record(16);
  ASSERT_EQ(lumo.GetParametersDecidedInScan(record.get(), 0, 1), 0);
  EXPECT_EQ(record.Get<int32_t>(8), 10);
  EXPECT_EQ(record.Get<int32_t>(12), 20);

  // A scan put a detection window in front of the host's one: a halftone
  // window that asks barcodes reads them from a binary detection window.
  ASSERT_TRUE(lumo.SetWindowCountAndCreateSettingClasses(F, 2, 1));
  // The second window gets 11 and 21 against the first one's 10 and 20, so the values read back
  // tell which window was used.
  CVyrWindowData* second = lumo.WindowDataAt(CVyrSetting::DRIVER, F, 1);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(second->SetSize(60));
  ASSERT_TRUE(second->SetValue(CVyrWindowData::Brightness, 11));
  ASSERT_TRUE(second->SetValue(CVyrWindowData::Contrast, 21));
  ASSERT_TRUE(second->SetValue(CVyrWindowData::ImageComposition, CVyrWindowData::kCompositionDithered));
  DETECTBARCODEINFO barcode{};
  barcode.cbSize = sizeof(barcode);
  SCANFILTERSETTINGS filter{};
  filter.cbSize = 228;
  filter.lpDetectBarcodeInfo = &barcode;
  ASSERT_TRUE(lumo.StoreScanFilterSettings(CVyrSetting::DRIVER, F, 1, &filter));
  // Checked first because the translation below rests on it: both the dithered composition and the
  // barcode request on window 1 are needed for this count.
  ASSERT_EQ(lumo.GetDetectionWindowCount(F), 1u);

  // Host id 1 is index 0, and the one detection window moves it to index 1, hence brightness 11.
  // Id 2 would move to index 2, beyond the side's two windows, and is refused.
  ASSERT_EQ(lumo.GetParametersDecidedInScan(record.get(), 0, 1), 0);
  EXPECT_EQ(record.Get<int32_t>(8), 11) << "the front's second window";
  EXPECT_EQ(record.Get<int32_t>(12), 21);
  EXPECT_EQ(record.Get<uint64_t>(0), 16u);
  EXPECT_EQ(lumo.GetParametersDecidedInScan(record.get(), 0, 2), -4996) << "the host has one window";
}

// Before a scan adds them, a side's windows are the host's own, but the
// detection windows they will need already count: the translated index
// must still lie inside the side's windows.
TEST_F(DecidedParameters, ATranslatedIndexBeyondTheSidesWindowsIsRefused) {
  // The front has indexes 0 and 1. Host id 2 is index 1, and the detection window asked for below
  // moves it to 2, one past the end, although the id itself is within the host's count.
  Windows(2);
  ASSERT_TRUE(lumo.WindowDataAt(CVyrSetting::DRIVER, F, 1)
                  ->SetValue(CVyrWindowData::ImageComposition, CVyrWindowData::kCompositionDithered));
  DETECTBARCODEINFO barcode{};
  barcode.cbSize = sizeof(barcode);
  SCANFILTERSETTINGS filter{};
  filter.cbSize = 228;
  filter.lpDetectBarcodeInfo = &barcode;
  ASSERT_TRUE(lumo.StoreScanFilterSettings(CVyrSetting::DRIVER, F, 1, &filter));
  ASSERT_EQ(lumo.GetDetectionWindowCount(F), 1u);
  HostRecord<Parameters> record(16);
  vyrtest::LogCapture log;
  EXPECT_EQ(lumo.GetParametersDecidedInScan(record.get(), 0, 2), -4996);
  EXPECT_TRUE(log.Contains("CVyrDriverProcess::GetParametersDecidedInScan, invalid windowID(=2)"));
  // The record is still zero, so the refusal came before any field was written.
  EXPECT_EQ(record.Get<int32_t>(8), 0);
}

TEST_F(DecidedParameters, BadArgumentsAnswerMinus4996WithTheirErrorLine) {
  Windows(2);
  HostRecord<Parameters> record(16);
  struct Case {
    int32_t side;
    uint32_t windowId;
  };
  // In turn: a side above the range, a side below it, an id under the first one, which is 1, an id
  // past the two front windows, and a valid id on the back, which has none.
  for (const Case c : {Case{2, 1}, Case{-1, 1}, Case{0, 0}, Case{0, 3}, Case{1, 1}}) {
    SCOPED_TRACE(std::to_string(c.side) + ", " + std::to_string(c.windowId));
    vyrtest::LogCapture log;
    EXPECT_EQ(lumo.GetParametersDecidedInScan(record.get(), c.side, c.windowId), -4996);
    EXPECT_TRUE(log.Contains(
        "CVyrDriverProcess::GetParametersDecidedInScan, invalid windowID(=" + std::to_string(c.windowId) + ")"));
    EXPECT_EQ(record.Get<int32_t>(8), 0);
  }
  vyrtest::LogCapture log;
  // Null gives -4996 here, unlike the -4501 of the page information and scanning result calls. Its
  // own error line tells it from a bad window.
  EXPECT_EQ(lumo.GetParametersDecidedInScan(nullptr, 0, 1), -4996);
  EXPECT_TRUE(log.Contains("CVyrDriverProcess::GetParametersDecidedInScan, lpParametersDecidedInScan == NULL"));
}

TEST_F(DecidedParameters, OnlyTheFieldsTheRecordHasAreWritten) {
  Windows(1);
  // Brightness takes bytes 8 to 11 and contrast starts at 12, so a record of 12 bytes has room for
  // the first only. The call fills what fits and answers 0, and a record of just the size field is
  // no error either.
  HostRecord<Parameters> brightnessOnly(12);
  ASSERT_EQ(lumo.GetParametersDecidedInScan(brightnessOnly.get(), 0, 1), 0);
  EXPECT_EQ(brightnessOnly.Get<int32_t>(8), 10);
  HostRecord<Parameters> sizeOnly(8);
  ASSERT_EQ(lumo.GetParametersDecidedInScan(sizeOnly.get(), 0, 1), 0);
  EXPECT_EQ(sizeOnly.Get<uint64_t>(0), 8u);
}

// ------------------------------------------------------------ the command lock

using Locking = vyrtest::LumoFixture;

TEST_F(Locking, TheLockedCallsWriteTheFourLockLinesOnEveryWayOut) {
  ASSERT_TRUE(lumo.SetWindowCount(1, 1));
  lumo.InstallStage();
  HostRecord<SCANFILTERSETTINGS> filter(320);
  HostRecord<DETECTEDINFORMATION> page(160);
  HostRecord<SCANNINGRESULT> result(16);
  HostRecord<Parameters> parameters(16);
  IVSImageData* image = nullptr;
  // The return codes are ignored, since only the lock lines count here. The entries marked null,
  // beyond and bad take the early ways out, where a release of the lock is most easily forgotten.
  // The calls run in this order on shared records, so each release follows the get that may have
  // filled its record.
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"SetScanFilterSettings", [&] { lumo.SetScanFilterSettings(filter.get(), 0, 0); }},
      {"SetScanFilterSettings(null)", [&] { lumo.SetScanFilterSettings(nullptr, 0, 0); }},
      {"GetScanFilterSettings", [&] { lumo.GetScanFilterSettings(filter.get(), 1, 0); }},
      {"GetScanFilterSettings(null)", [&] { lumo.GetScanFilterSettings(nullptr, 1, 0); }},
      {"GetScanFilterSettings(beyond)", [&] { lumo.GetScanFilterSettings(filter.get(), 1, 5); }},
      {"ReleaseScanFilterSettings", [&] { lumo.ReleaseScanFilterSettings(filter.get()); }},
      {"GetPageInformation", [&] { lumo.GetPageInformation(page.get()); }},
      {"ReleasePageInformation", [&] { lumo.ReleasePageInformation(page.get()); }},
      {"GetScanningResult", [&] { lumo.GetScanningResult(result.get()); }},
      {"ReleaseScanningResult", [&] { lumo.ReleaseScanningResult(result.get()); }},
      {"GetParametersDecidedInScan", [&] { lumo.GetParametersDecidedInScan(parameters.get(), 0, 1); }},
      {"GetParametersDecidedInScan(null)", [&] { lumo.GetParametersDecidedInScan(nullptr, 0, 1); }},
      {"GetImageData", [&] { lumo.GetImageData(&image); }},
      {"SetWindowCount", [&] { lumo.SetWindowCount(1, 1); }},
      {"SetSideAndWindowIDOfFollowingSettings", [&] { lumo.SetSideAndWindowIDOfFollowingSettings(0, 1); }},
      {"SetSideAndWindowIDOfFollowingSettings(bad)", [&] { lumo.SetSideAndWindowIDOfFollowingSettings(2, 1); }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    // A fresh capture for each call keeps the lock lines of one call out of the comparison for the
    // next.
    vyrtest::LogCapture log;
    call();
    EXPECT_EQ(LockLinesOf(log.Texts()), kLockLines);
  }
}

// While one host thread waits for the next page inside the output stage, it
// holds the command lock: the calls that touch the settings model or the
// stage wait for it, the lock-free ones do not.
TEST_F(Locking, AWaitingGetImageDataHoldsBackTheLockedCallsOnly) {
  ASSERT_TRUE(lumo.SetWindowCount(1, 0));
  vyrtest::TestStage* stage = lumo.InstallStage();
  // Two one-shot latches steer the order of the threads: the first reports that the fetcher has
  // reached the stage, the second keeps it there until the test lets it go.
  std::latch entered(1);
  std::latch release(1);
  // This runs on the fetcher's thread with the command lock held. The line it logs just before
  // returning splits the captured log into the time before and after the wait, and the checks at
  // the end search for exactly this text.
  stage->onGetImageData = [&](IVSImageData**) {
    entered.count_down();
    release.wait();
    CLogFile::Printf("test stage returns");
    return 0;
  };
  // The capture starts before the fetcher, so the fetcher's own way into the lock is part of the
  // counts below.
  vyrtest::LogCapture log;
  IVSImageData* image = nullptr;
  std::thread fetcher([&] { lumo.GetImageData(&image); });
  // Until the stage has been entered the lock might still be free, and the next check would depend
  // on which thread ran first.
  entered.wait();
  // The attempt is made from a thread that does not own the lock. It must not write lock lines,
  // because the log is later expected to hold exactly four entering lines before the stage
  // returns.
  EXPECT_FALSE(lumo.CommandLock().TryLockQuietly()) << "the fetcher holds the lock";

  // Each lock-free call returns while the lock is held; a bounded wait so
  // that a call that does take it fails the test instead of hanging it.
  HostRecord<SCANFEEDSETTINGS> feed(88);
  const std::vector<std::pair<const char*, std::function<void()>>> free = {
      {"SetScanFeedSettings", [&] { lumo.SetScanFeedSettings(feed.get()); }},
      {"GetScanFeedSettings", [&] { lumo.GetScanFeedSettings(feed.get()); }},
      {"ReleaseScanFeedSettings", [&] { lumo.ReleaseScanFeedSettings(feed.get()); }},
      {"SetFedSheetCount", [&] { lumo.SetFedSheetCount(2); }},
      {"GetFedSheetCount", [&] { lumo.GetFedSheetCount(); }},
      {"SupportFedSheetCount", [&] { lumo.SupportFedSheetCount(); }},
      {"AllWindowFinished", [&] { lumo.AllWindowFinished(); }},
      {"NotifyMessage", [&] { lumo.NotifyMessage(1, 0); }},
  };
  bool allReturned = true;
  for (const auto& [name, call] : free) {
    // The call runs on its own thread and reports through the future, so this thread can give up
    // after 30 seconds. The future of a packaged_task does not block when it is destroyed, unlike
    // one from std::async.
    std::packaged_task<void()> task(call);
    std::future<void> done = task.get_future();
    std::thread caller(std::move(task));
    const bool returned = done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(returned) << name << " waited for the lock";
    if (!returned) {
      allReturned = false;
      // Lets the stage return and so frees the lock. Otherwise the stuck call would never end and
      // the join below would hang.
      release.count_down();
    }
    caller.join();
    // Once the latch is open the lock is no longer held and further calls would prove nothing. A
    // second failure would also count the latch down again, below zero, which std::latch does not
    // allow.
    if (!allReturned) break;
  }

  // The locked ones: each logs its way in and then waits.
  HostRecord<SCANFILTERSETTINGS> filter(228);
  HostRecord<DETECTEDINFORMATION> page(160);
  std::vector<std::thread> waiting;
  // Skipped when the latch has already been opened above, so that it is counted down exactly once
  // on either path.
  if (allReturned) {
    waiting.emplace_back([&] { lumo.SetScanFilterSettings(filter.get(), 0, 0); });
    waiting.emplace_back([&] { lumo.SetWindowCount(1, 0); });
    waiting.emplace_back([&] { lumo.GetPageInformation(page.get()); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Four entering lines are the fetcher's and those of the three waiting calls. The stage may
    // return only after all of them are logged; otherwise a late call could find the lock free and
    // the test would show nothing.
    while (CountStartingWith(log.Texts(), "Entering CriticalSection...") < 4 &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    // Reached after the deadline too, so the threads can finish even when a call never asked for
    // the lock. The count below then reports the failure.
    release.count_down();
  }
  // Every thread is joined before the first ASSERT that follows the fetcher's start. Leaving the
  // test earlier would destroy a running std::thread, which ends the whole program.
  for (std::thread& thread : waiting) thread.join();
  fetcher.join();

  const std::vector<std::string> lines = log.Texts();
  // The size of the log stands for "marker not found". ASSERT_LT below rules that out before the
  // index is used as a bound.
  size_t returned = lines.size();
  size_t enteredBefore = 0;
  // Counts how often the lock was obtained before the stage returned. The one expected time is the
  // fetcher's own.
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == "test stage returns") {
      returned = i;
      break;
    }
    if (lines[i] == "Entered CriticalSection.") ++enteredBefore;
  }
  ASSERT_LT(returned, lines.size());
  EXPECT_EQ(CountStartingWith(std::vector<std::string>(lines.begin(), lines.begin() + returned),
                              "Entering CriticalSection..."),
            4u)
      << "the three waiting calls had asked for the lock before the stage returned";
  EXPECT_EQ(enteredBefore, 1u) << "none of them got it while the stage waited";
  // These end lines must come after the marker, which shows that the waiting calls did their work
  // only once the lock was free. GetPageInformation is not looked for: this stage has no page
  // results, so that call fails.
  for (const char* end : {"CVyrVSLumo::SetScanFilterSettings end", "CVyrVSLumo::SetWindowCount end"}) {
    const auto at = std::find(lines.begin(), lines.end(), end);
    ASSERT_NE(at, lines.end()) << end;
    EXPECT_GT(static_cast<size_t>(at - lines.begin()), returned) << end;
  }
}

}  // namespace
