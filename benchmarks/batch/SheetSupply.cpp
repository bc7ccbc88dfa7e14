/*
 * Lends sample sheets to the simulator from a stock that a helper thread refills. Feed only queues
 * callbacks; Take and GiveBack run when the simulator calls them, moving a sheet's bytes out of
 * m_ready and back, with m_lent noting which are out. m_mutex guards that state, and m_changed
 * wakes waiters on both sides, each rechecking its own condition. The queued sheets hold a pointer
 * to this object, so it must outlive their use.
 */
#include "batch/SheetSupply.h"

#include <utility>

namespace batchbench {

SheetSupply::SheetSupply(const vyrhost::BatchSpec& spec) : m_spec(spec), m_ready(kSampleSheets) {
  m_helper = std::thread([this] { KeepReady(); });
}

SheetSupply::~SheetSupply() {
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    // Set under the lock, so the helper cannot miss the wake between testing m_stop and going to
    // sleep.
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
    paper.make = [this, sample](const std::vector<Bytes>& windows, const Bytes& filterControl) {
      return Take(sample, windows, filterControl);
    };
    paper.giveBack = [this](Bytes&& bytes) { GiveBack(std::move(bytes)); };
    scanner.AddSheet(std::move(paper));
  }
  return "";
}

bool SheetSupply::MakeSamples(const std::vector<Bytes>& windows, const Bytes& filterControl,
                              std::vector<Bytes>& made) const {
  made.clear();
  for (uint32_t sample = 1; sample <= kSampleSheets; ++sample) {
    made.push_back(vyrhost::ScannerSheet(m_spec, sample, windows, filterControl));
    if (made.back().empty()) return false;
  }
  return true;
}

SheetSupply::Bytes SheetSupply::Take(uint32_t sample, const std::vector<Bytes>& windows, const Bytes& filterControl) {
  std::unique_lock<std::mutex> hold(m_mutex);
  if (m_samples == nullptr || windows != m_windows || filterControl != m_filterControl) {
    hold.unlock();
    std::vector<Bytes> made;
    if (!MakeSamples(windows, filterControl, made)) return {};  // a window the simulator cannot serve
    // Copied before `made` is moved into m_samples below. The slow making runs unlocked, so
    // GiveBack and the helper are not held up.
    Bytes taken = made[sample - 1];
    hold.lock();
    m_windows = windows;
    m_filterControl = filterControl;
    m_samples = std::make_shared<const std::vector<Bytes>>(std::move(made));
    for (auto& copies : m_ready) copies.clear();
    m_lent.clear();
    hold.unlock();
    m_changed.notify_all();
    return taken;
  }
  std::deque<Bytes>& copies = m_ready[sample - 1];
  // The helper makes no second copy of a sample that is lent out, so in that case only GiveBack,
  // or new samples and a refill, can end this wait.
  m_changed.wait(hold, [&copies] { return !copies.empty(); });
  Bytes lent = std::move(copies.front());
  copies.pop_front();
  // Moving a vector keeps its buffer, so this address still identifies the sheet when it comes
  // back.
  m_lent[lent.data()] = sample;
  hold.unlock();
  m_changed.notify_all();
  return lent;
}

void SheetSupply::GiveBack(Bytes&& bytes) {
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    const auto lent = m_lent.find(bytes.data());
    // The sheet the scanner thread made itself, or one lent before the
    // samples were made again: dropped.
    if (lent == m_lent.end()) return;
    m_ready[lent->second - 1].push_back(std::move(bytes));
    m_lent.erase(lent);
  }
  m_changed.notify_all();
}

void SheetSupply::KeepReady() {
  std::unique_lock<std::mutex> hold(m_mutex);
  for (;;) {
    // A copy of every sample ready or lent out; the helper makes what is
    // missing, which in a steady run is nothing.
    const auto missing = [this]() -> int {
      if (m_samples == nullptr) return -1;
      for (uint32_t sample = 1; sample <= kSampleSheets; ++sample) {
        bool lent = false;
        for (const auto& entry : m_lent) lent = lent || entry.second == sample;
        if (m_ready[sample - 1].empty() && !lent) return static_cast<int>(sample);
      }
      return -1;
    };
    m_changed.wait(hold, [&] { return m_stop || missing() > 0; });
    if (m_stop) return;
    const uint32_t sample = static_cast<uint32_t>(missing());
    // This shared pointer keeps the samples alive through the unlocked copy, even if Take replaces
    // m_samples meanwhile.
    const std::shared_ptr<const std::vector<Bytes>> samples = m_samples;
    hold.unlock();
    Bytes copy = (*samples)[sample - 1];
    hold.lock();
    // Samples made anew meanwhile (other windows) make this copy useless.
    if (samples == m_samples) m_ready[sample - 1].push_back(std::move(copy));
    m_changed.notify_all();
  }
}

}  // namespace batchbench
