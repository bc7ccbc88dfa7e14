#include "batch/SerialWork.h"

#include <cstring>

#include "foundation/messages/VyrImgMsg.h"
#include "foundation/messages/VyrMsgQueue.h"
#include "imageops/codecs/CompJpeg.h"

namespace batchbench {

namespace {

std::unique_ptr<CVyrImageRasterAndInformation> MakeImage(const vyrhost::DeliveredPage& page) {
  auto image = std::make_unique<CVyrImageRasterAndInformation>();
  VYRIMAGEINFO info = VyrEmptyImageInfo();
  info.lWidth = static_cast<int32_t>(page.width);
  info.lHeight = static_cast<int32_t>(page.height);
  info.lBps = 8;
  info.lSpp = page.bitsPerPixel == 24 ? 3 : 1;
  info.lXResolution = static_cast<int32_t>(page.xResolution);
  info.lYResolution = static_cast<int32_t>(page.yResolution);
  if (!image->CreateImageEx(&info) || image->GetSize() != page.data.size()) return nullptr;
  std::memcpy(image->GetPtr(), page.data.data(), page.data.size());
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

}  // namespace batchbench
