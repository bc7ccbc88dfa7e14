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
    scanner.AddSheet(std::move(paper));
  }
  return "";
}

SheetSupply::Bytes SheetSupply::Take(uint32_t sample, const std::vector<Bytes>& windows) {
  std::unique_lock<std::mutex> hold(m_mutex);
  if (!m_windowsKnown || windows != m_windows) {
    hold.unlock();
    Bytes made = m_cache.Sheet(m_spec, sample, windows);
    hold.lock();
    m_windows = windows;
    m_windowsKnown = true;
    m_ready.clear();
    m_nextSample = sample % kSampleSheets + 1;
    hold.unlock();
    m_changed.notify_all();
    return made;
  }
  // The helper makes the sheets in feeding order; one that a failed batch
  // left unread is dropped.
  for (;;) {
    m_changed.wait(hold, [this] { return !m_ready.empty(); });
    std::pair<uint32_t, Bytes> front = std::move(m_ready.front());
    m_ready.pop_front();
    m_changed.notify_all();
    if (front.first == sample) return std::move(front.second);
  }
}

void SheetSupply::KeepReady() {
  std::unique_lock<std::mutex> hold(m_mutex);
  for (;;) {
    m_changed.wait(hold, [this] { return m_stop || (m_windowsKnown && m_ready.size() < m_ahead); });
    if (m_stop) return;
    const uint32_t sample = m_nextSample;
    const std::vector<Bytes> windows = m_windows;
    hold.unlock();
    Bytes made = m_cache.Sheet(m_spec, sample, windows);
    hold.lock();
    // Windows that changed meanwhile make this sheet useless.
    if (windows != m_windows) continue;
    m_ready.emplace_back(sample, std::move(made));
    m_nextSample = sample % kSampleSheets + 1;
    m_changed.notify_all();
  }
}

}  // namespace batchbench
