#include "batch/SerialWork.h"

#include <cstring>

#include <mutex>

#include "foundation/diagnostics/DiagnosticsSetup.h"
#include "foundation/messages/VyrImgMsg.h"
#include "foundation/messages/VyrMsgQueue.h"
#include "foundation/system/RegistryKey.h"
#include "imageops/codecs/CompJpeg.h"
#include "korrix/VyrVSKorrix.h"
#include "pipeline/VSImageData.h"
#include "pipeline/VyrPipelineStageFactory.h"
#include "tools/scansim/ScannerSimulator.h"
#include "ui/VyrPrescanControllerFactory.h"

namespace batchbench {

namespace {

// A page as the page stage holds it when it codes it: colour in pixel
// order (the band stage interleaves the planes at shading), gray as it is;
// lines without padding.
std::unique_ptr<CVyrImageRasterAndInformation> MakeImage(const vyrhost::DeliveredPage& page) {
  auto image = std::make_unique<CVyrImageRasterAndInformation>();
  VYRIMAGEINFO info = VyrEmptyImageInfo();
  const bool colour = page.bitsPerPixel == 24;
  const uint32_t lineBytes = page.width * (colour ? 3 : 1);
  info.lWidth = static_cast<int32_t>(page.width);
  info.lHeight = static_cast<int32_t>(page.height);
  info.lBps = 8;
  info.lSpp = colour ? 3 : 1;
  info.lRGBOrder = PIXEL_ORDER;
  info.lSync = static_cast<int32_t>(lineBytes);
  info.lXResolution = static_cast<int32_t>(page.xResolution);
  info.lYResolution = static_cast<int32_t>(page.yResolution);
  if (!image->CreateImageEx(&info) || page.bytesPerLine < lineBytes ||
      uint64_t{page.bytesPerLine} * page.height > page.data.size()) {
    return nullptr;
  }
  for (uint32_t y = 0; y < page.height; ++y) {
    std::memcpy(image->GetPtr() + uint64_t{y} * lineBytes, page.data.data() + uint64_t{y} * page.bytesPerLine,
                lineBytes);
  }
  image->RefreshImageInfo();
  return image;
}

// Pops and deletes what the compressor pushed; answers the bytes of code.
int64_t Drain(CVyrMsgQueue& queue) {
  int64_t bytes = 0;
  CVyrMsg* message = nullptr;
  while (queue.Pop(message, 0)) {
    if (auto* image = dynamic_cast<CVyrImgMsg*>(message); image != nullptr && image->Get() != nullptr)
      bytes += static_cast<int64_t>(image->Get()->GetSize());
    delete message;
  }
  return bytes;
}

}  // namespace

struct SerialJpegEncodes::Work {
  std::vector<std::unique_ptr<CVyrImageRasterAndInformation>> pages;
  CVyrMsgQueue queue;
  CCompJpeg compressor;
};

SerialJpegEncodes::SerialJpegEncodes() : m_work(std::make_unique<Work>()) { m_work->queue.DisableTrace(); }
SerialJpegEncodes::~SerialJpegEncodes() = default;

bool SerialJpegEncodes::Prepare(const std::vector<vyrhost::DeliveredPage>& pages, uint32_t quality) {
  if (!m_work->queue.Create(1000) || m_work->compressor.Init() != 0) return false;
  for (const vyrhost::DeliveredPage& page : pages) {
    auto image = MakeImage(page);
    if (image == nullptr) return false;
    m_work->pages.push_back(std::move(image));
  }
  m_work->compressor.SetQueue(&m_work->queue);
  m_work->compressor.SetQuality(static_cast<int32_t>(quality));
  return !m_work->pages.empty();
}

int64_t SerialJpegEncodes::EncodeAll() {
  int64_t bytes = 0;
  for (const auto& page : m_work->pages) {
    if (m_work->compressor.Process(*page) != 0) return -1;
    bytes += Drain(m_work->queue);
  }
  return bytes;
}

namespace {

// The stage maker the product's export hands its scanner objects. Without
// one each stage thread only passes the messages on, so a duplex batch's
// combined stream reaches the host unseparated: one page a sheet, and the
// host's load after the batch's last page meets the empty feeder (-4999,
// sense 3/3Ah/00h) where it expected the next side.
VyrScanThreadParts ProductParts() {
  static const auto* stages = new CVyrPipelineStageFactory(&CreatePrescanController);
  VyrScanThreadParts parts;
  parts.stages = stages;
  return parts;
}

// The scanner object whose four thread bodies run one after another on
// the scanner thread.
class SerialKorrix : public CVyrVSKorrix {
 public:
  SerialKorrix() : CVyrVSKorrix(ProductParts()) {}
  ~SerialKorrix() override { WaitVSThreads(); }
  void ScanImageThread() override {
    CVyrVSKorrix::ScanImageThread();
    CVyrVSKorrix::PreprocImageThread();
    if (CVyrVSKorrix::IsEditImageThreadNeeded()) CVyrVSKorrix::EditImageThread();
    CVyrVSKorrix::EditPageImageThread();
  }
  void PreprocImageThread() override {}
  void EditImageThread() override {}
  void EditPageImageThread() override {}
  // Room for every message of a batch, as no stage pops while the one
  // before it runs.
  bool EnlargeQueues(uint32_t slots) {
    return m_qScanImage.Create(slots) && m_qPreprocImage.Create(slots) && m_qEditImage.Create(slots) &&
           m_qEditPageImage.Create(slots);
  }
};

constexpr uint32_t kQueueSlots = 1u << 16;
// What OBJECT POSITION answers when no page is left.
constexpr int32_t kNoMoreImages = -5000;

}  // namespace

struct SerialStages::Work {
  vyrhost::BatchSpec spec;
  scansim::ScannerSimulator scanner;
  SerialKorrix object;
};

SerialStages::SerialStages() : m_work(nullptr) {
  // What the product's exports do first, once per process: the registry
  // keys' names and the log, before the scanner object reads either.
  static std::once_flag prepared;
  std::call_once(prepared, [] {
    InitRegistryKeyFormat();
    ConnectDiagnostics();
  });
  m_work = std::make_unique<Work>();
}
SerialStages::~SerialStages() = default;

std::string SerialStages::Prepare(const vyrhost::BatchSpec& spec) {
  m_work->spec = spec;
  SerialKorrix& object = m_work->object;
  scansim::ScannerSimulator& scanner = m_work->scanner;
  scanner.KeepImageDataInLog(false);
  vyrapi::DRIVERINFORMATION record;
  std::memset(&record, 0, sizeof(record));
  record.lpfnExecWrite = &scansim::ScannerSimulator::ExecWrite;
  record.lpfnExecRead = &scansim::ScannerSimulator::ExecRead;
  record.lpfnExecNone = &scansim::ScannerSimulator::ExecNone;
  record.lpContext = scanner.Context();
  record.dwMaxTransferLength = spec.maxTransferLength;
  record.cbSize = sizeof(record);
  // As the export does: the queues, the host's record, the scanner made
  // ready and opened (which makes the output stage).
  scanner.SetSenseSink([&object](const uint8_t* sense, uint32_t length) { object.StoreHostSenseData(sense, length); });
  if (!object.Initialize() || !object.SetDriverInformation(&record) || !object.SetScannerReady() ||
      !object.OpenScanner())
    return "the scanner object cannot be opened";
  if (!object.EnlargeQueues(kQueueSlots)) return "the queues cannot be enlarged";
  if (!object.SetWindowCount(1, spec.duplex ? 1 : 0)) return "SetWindowCount failed";
  const auto write = [&object](std::vector<uint8_t> cdb, std::vector<uint8_t> data) {
    return object.ExecWrite(cdb.data(), data.data(), static_cast<uint32_t>(data.size()));
  };
  if (write({0x15, 0x10, 0, 0, 0x0C, 0}, vyrhost::HostModeSelectData()) != 0) return "MODE SELECT failed";
  for (int32_t side = 0; side < (spec.duplex ? 2 : 1); ++side) {
    if (!object.SetSideAndWindowIDOfFollowingSettings(side, 1)) return "SetSideAndWindowIDOfFollowingSettings failed";
    const std::vector<uint8_t> window = vyrhost::HostWindowData(spec, static_cast<uint8_t>(side));
    if (write({0x24, 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(window.size()), 0}, window) != 0)
      return "SET WINDOW failed";
    for (uint8_t code : {uint8_t{0x32}, uint8_t{0x36}, uint8_t{0x30}}) {
      const std::vector<uint8_t> page = vyrhost::HostScanModePage(spec, code);
      if (write({0xD6, 0x10, 0, 0, static_cast<uint8_t>(page.size()), 0}, page) != 0) return "DEFINE SCAN MODE failed";
    }
  }
  if (!object.AllWindowFinished()) return "AllWindowFinished failed";
  return "";
}

int64_t SerialStages::RunBatch(std::string& failure, SheetSupply& sheets) {
  SerialKorrix& object = m_work->object;
  failure = sheets.Feed(m_work->scanner, m_work->spec.sheets);
  if (!failure.empty()) return -1;
  std::vector<uint8_t> windows = vyrhost::HostScanWindows(m_work->spec);
  const uint8_t scan[6] = {0x1B, 0, 0, 0, static_cast<uint8_t>(windows.size()), 0};
  const int32_t scanned = object.ExecWrite(scan, windows.data(), static_cast<uint32_t>(windows.size()));
  if (scanned != 0) {
    failure = "SCAN answered " + std::to_string(scanned);
    return -1;
  }
  int64_t pages = 0;
  const int64_t expected = int64_t{m_work->spec.sheets} * (m_work->spec.duplex ? 2 : 1);
  const uint8_t load[10] = {0x31, 0x01, 0, 0, 0, 0, 0, 0, 0, 0};
  for (;;) {
    const int32_t positioned = object.ExecNone(load, sizeof(load));
    // After the last page the load finds the feeder empty.
    if (positioned == kNoMoreImages || (positioned != 0 && pages == expected)) break;
    IVSImageData* image = nullptr;
    const int32_t code = positioned == 0 ? object.GetImageData(&image) : positioned;
    if (code != 0 || image == nullptr) {
      failure = "page " + std::to_string(pages + 1) + " answered " + std::to_string(code);
      return -1;
    }
    image->Release();
    ++pages;
  }
  object.WaitVSThreads();
  return pages;
}

}  // namespace batchbench
