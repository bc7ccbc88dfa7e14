// The preprocess stage on a 300 dpi A4 colour sheet, against memcpy of the
// same bytes into fresh memory in the same run:
//   - a duplex sheet as the scanner sends it, one combined stream of 3508
//     lines of three 5616-byte planes (59 MB) in read blocks of about 1 MB,
//     from the page-start messages to the two page images;
//   - a simplex sheet (2808-byte planes) whose blocks are put into image
//     order and appended.
// The pages are made and first touched inside the measured part, as they
// are in a scan; the blocks are made outside it. The log is bound with its
// levels off, as in a production run without logging.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "PrivateRegistry.h"
#include "filters/VyrPreprocFilter.h"
#include "foundation/buffers/VyrVectorBuffer.h"
#include "foundation/diagnostics/DiagnosticsSetup.h"
#include "foundation/messages/VyrImgMsg.h"
#include "foundation/system/RegistryKey.h"
#include "pipeline/VyrPreprocImageProcess.h"
#include "platform/Platform.h"
#include "settings/VyrGammaTable.h"
#include "settings/VyrSetting.h"

namespace {

namespace plat = vyr::platform;

constexpr int32_t kLines = 3508;
constexpr int32_t kSidePixels = 2808;  // one side of the sensor line at 300 dpi
constexpr int32_t kBlockLines = 64;    // 64 x 3 x 5616 bytes: about 1 MB per read
constexpr uint32_t kMud = 1200;

// A private registry with the log's levels off, made before the first line.
void PrepareQuietRun() {
  static benchsupport::PrivateRegistry registry;
  registry.Open("preproc");
  benchsupport::SwitchLogOff();
  InitRegistryKeyFormat();
  ConnectDiagnostics();
}
std::once_flag g_quietOnce;

void SetPage(CVyrDefineScanModeData* page, uint32_t code) {
  std::vector<uint8_t> bytes(CVyrDefineScanModeData::kScannerPageLength, 0);
  bytes[4] = static_cast<uint8_t>(code);
  page->Copy(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// One 300 dpi colour window per side for host and scanner, the sensor's
// width of one side, an A4 length.
std::unique_ptr<CVyrSetting> MakeSettings(bool duplex) {
  auto setting = std::make_unique<CVyrSetting>();
  std::vector<uint8_t> mode(12, 0);
  mode[8] = kMud >> 8;
  mode[9] = kMud & 0xFF;
  setting->m_ModeSelect.Copy(mode.data(), static_cast<uint32_t>(mode.size()));
  for (uint32_t side : {CVyrSetting::FRONT, CVyrSetting::BACK}) {
    setting->m_HostWindowCount[side] = 1;
    setting->SetWindowCountAndCreateSettingClasses(side, 1, 0);
    for (uint32_t source : {CVyrSetting::DRIVER, CVyrSetting::SCANNER}) {
      CVyrWindowData* window = setting->WindowDataAt(source, side, 0);
      std::vector<uint8_t> bytes(64, 0);
      window->Copy(bytes.data(), 64);
      window->SetValue(CVyrWindowData::XResolution, 300);
      window->SetValue(CVyrWindowData::YResolution, 300);
      window->SetValue(CVyrWindowData::Width, kSidePixels * kMud / 300);
      window->SetValue(CVyrWindowData::Length, kLines * kMud / 300);
      window->SetValue(CVyrWindowData::Bps, 8);
      window->SetValue(CVyrWindowData::ImageComposition, CVyrWindowData::kCompositionRGB);
      SetPage(setting->ReadControlAt(source, side, 0), CVyrDefineScanModeData::kPageReadControl);
      SetPage(setting->FilterControlAt(source, side, 0), CVyrDefineScanModeData::kPageFilterControl);
      SetPage(setting->OptionControlAt(source, side, 0), CVyrDefineScanModeData::kPageOptionControl);
    }
  }
  for (uint32_t source : {CVyrSetting::DRIVER, CVyrSetting::SCANNER}) {
    if (duplex) {
      setting->m_ScanData[source].SetDuplex(0);
    } else {
      setting->m_ScanData[source].SetSimplex(0);
    }
  }
  setting->m_bMultiStream = 1;
  return setting;
}

VYRIMAGEINFO BlockRecord(int32_t lines, bool duplex) {
  VYRIMAGEINFO info = VyrEmptyImageInfo();
  info.lWidth = kSidePixels * (duplex ? 2 : 1);
  info.lHeight = lines;
  info.lSync = info.lWidth;
  info.lBps = 8;
  info.lSpp = 3;
  info.lRGBOrder = LINE_ORDER;
  info.lXResolution = 300;
  info.lYResolution = 300;
  return info;
}

uint64_t SheetBytes(bool duplex) { return uint64_t{kLines} * 3 * kSidePixels * (duplex ? 2 : 1); }

// The messages of one sheet as the scanner thread pushes them.
void QueueSheet(CVyrMsgQueue& input, bool duplex) {
  const VYRIMAGEINFO start = BlockRecord(1, duplex);
  for (uint32_t side = 0; side < (duplex ? 2u : 1u); ++side) {
    auto* pre = new CVyrImgMsg(VYR_MSG_PRE_IMAGE_INFORMATION);
    auto* image = new CVyrImageRasterAndInformation;
    image->CreateImageEx(&start);
    pre->reset(image);
    input.Push(pre, 0);
    input.Push(new CVyrImgMsg(VYR_MSG_IMAGE_START), 0);
    input.Push(new CVyrTagLongMsg(VYR_SCANSIDE, side), 0);
  }
  for (int32_t line = 0; line < kLines; line += kBlockLines) {
    const VYRIMAGEINFO record = BlockRecord(std::min(kBlockLines, kLines - line), duplex);
    auto* block = new CVyrImageRasterAndInformation;
    block->CreateImageEx(&record);
    std::memset(block->GetPtr(), line & 0xFF, block->GetSize());
    auto* msg = new CVyrImgMsg(VYR_MSG_IMAGE);
    msg->reset(block);
    input.Push(msg, 0);
  }
  input.Push(new CVyrMsg(VYR_MSG_IMAGE_DONE), 0);
  for (uint32_t side = 0; side < (duplex ? 2u : 1u); ++side) input.Push(new CVyrImageInfoEndMsg(), 0);
}

void RunStage(benchmark::State& state, bool duplex) {
  std::call_once(g_quietOnce, PrepareQuietRun);
  vyr::ExchangeSensorVersion(0);
  std::unique_ptr<CVyrSetting> setting = MakeSettings(duplex);
  std::atomic<uint32_t> errorWord{0};
  for (auto _ : state) {
    state.PauseTiming();
    CVyrMsgQueue input;
    CVyrMsgQueue output;
    input.Create(1000);
    output.Create(1000);
    input.DisableTrace();
    output.DisableTrace();
    CVyrPreprocImageProcess stage(&input, &output);
    stage.SetSetting(setting.get());
    stage.SetErrorThreadIdPointer(&errorWord);
    input.Push(new CVyrTagPtrMsg<CVyrFilter>(VYR_PREPROC_OBJECT, new CVyrPreprocFilter(setting.get())), 0);
    QueueSheet(input, duplex);
    state.ResumeTiming();
    while (!input.IsEmpty()) stage.ProcessMessage();
    state.PauseTiming();
    if (errorWord.load() != 0 || output.GetCount() != (duplex ? 14 : 7)) {
      state.SkipWithError("the sheet did not leave the stage whole");
      break;
    }
    output.Flush();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * SheetBytes(duplex)));
}

// The floor: the sheet's bytes copied once into fresh memory, taken from
// the system the way a page buffer is (so both pay its first touch).
void MemcpyFresh(benchmark::State& state, bool duplex) {
  const uint64_t bytes = SheetBytes(duplex);
  const std::vector<uint8_t> source(bytes, 0x5A);
  for (auto _ : state) {
    rst::CVyrVectorBuffer target;
    if (!target.SetSize(static_cast<uint32_t>(bytes))) {
      state.SkipWithError("no memory for the sheet");
      break;
    }
    std::memcpy(target.GetPtr(), source.data(), bytes);
    benchmark::DoNotOptimize(target.GetPtr());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_MemcpyFreshDuplexSheet(benchmark::State& state) { MemcpyFresh(state, true); }
void BM_StageDuplexSheet(benchmark::State& state) { RunStage(state, true); }
void BM_MemcpyFreshSimplexSheet(benchmark::State& state) { MemcpyFresh(state, false); }
void BM_StageSimplexSheet(benchmark::State& state) { RunStage(state, false); }

}  // namespace

BENCHMARK(BM_MemcpyFreshDuplexSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageDuplexSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyFreshSimplexSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageSimplexSheet)->Unit(benchmark::kMillisecond);
