#include "batch/SheetSupply.h"

#include <algorithm>

namespace batchbench {

SheetSupply::SheetSupply(const vyrhost::BatchSpec& spec, size_t ahead)
    : m_spec(spec), m_ahead(std::max<size_t>(ahead, 1)) {
  m_helper = std::thread([this] { KeepReady(); });
}

SheetSupply::~SheetSupply() {
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_stop = true;
  }
  m_changed.notify_all();
  m_helper.join();
}

std::string SheetSupply::Feed(scansim::ScannerSimulator& scanner, uint32_t sheets) {
  const std::string invalid = vyrhost::CheckBatchSpec(m_spec);
  if (!invalid.empty()) return invalid;
  for (uint32_t sheet = 1; sheet <= sheets; ++sheet) {
    scansim::ScannerSimulator::Sheet paper;
    const uint32_t sample = SampleOf(sheet);
    paper.make = [this, sample](const std::vector<Bytes>& windows) { return Take(sample, windows); };
    paper.giveBack = [this](Bytes&& bytes) { GiveBack(std::move(bytes)); };
    scanner.AddSheet(std::move(paper));
  }
  return "";
}

bool SheetSupply::MakeSamples(const std::vector<Bytes>& windows, std::vector<Bytes>& made) const {
  made.clear();
  for (uint32_t sample = 1; sample <= kSampleSheets; ++sample) {
    made.push_back(vyrhost::ScannerSheet(m_spec, sample, windows));
    if (made.back().empty()) return false;
  }
  return true;
}

SheetSupply::Bytes SheetSupply::Take(uint32_t sample, const std::vector<Bytes>& windows) {
  std::unique_lock<std::mutex> hold(m_mutex);
  if (m_samples == nullptr || windows != m_windows) {
    hold.unlock();
    std::vector<Bytes> made;
    if (!MakeSamples(windows, made)) return {};  // a window the simulator cannot serve
    Bytes taken = made[sample - 1];
    hold.lock();
    m_windows = windows;
    m_samples = std::make_shared<const std::vector<Bytes>>(std::move(made));
    m_ready.clear();
    m_nextSample = sample % kSampleSheets + 1;
    hold.unlock();
    m_changed.notify_all();
    return taken;
  }
  // The helper copies the sheets in feeding order; one that a failed batch
  // left unread is dropped.
  for (;;) {
    m_changed.wait(hold, [this] { return !m_ready.empty(); });
    std::pair<uint32_t, Bytes> front = std::move(m_ready.front());
    m_ready.pop_front();
    m_changed.notify_all();
    if (front.first == sample) return std::move(front.second);
    m_spare.push_back(std::move(front.second));
  }
}

void SheetSupply::GiveBack(Bytes&& bytes) {
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_spare.push_back(std::move(bytes));
  }
  m_changed.notify_all();
}

void SheetSupply::KeepReady() {
  std::unique_lock<std::mutex> hold(m_mutex);
  for (;;) {
    m_changed.wait(hold, [this] { return m_stop || (m_samples != nullptr && m_ready.size() < m_ahead); });
    if (m_stop) return;
    const uint32_t sample = m_nextSample;
    const std::shared_ptr<const std::vector<Bytes>> samples = m_samples;
    Bytes copy;
    if (!m_spare.empty()) {
      copy = std::move(m_spare.back());
      m_spare.pop_back();
    }
    hold.unlock();
    const Bytes& source = (*samples)[sample - 1];
    copy.assign(source.begin(), source.end());
    hold.lock();
    // Samples made anew meanwhile (other windows) make this copy useless.
    if (samples != m_samples) continue;
    m_ready.emplace_back(sample, std::move(copy));
    m_nextSample = sample % kSampleSheets + 1;
    m_changed.notify_all();
  }
}

}  // namespace batchbench
