// The sheets of a benchmark's batches, made ahead on a helper thread and
// lent to the simulator.
//
// A real scanner's transfer only writes the bytes of a READ into the
// host's buffer; the simulator, left to itself, also makes (or copies) a
// whole sheet on the scanner thread when the feeder takes it, and frees it
// there when the next one comes, which a benchmark would charge to the
// product's scanner thread. Here each sample sheet is made once, and a
// helper thread keeps a copy of each ready to lend: the feeder takes the
// copy (its bytes move, nothing is copied) and the simulator gives it back
// when it is done with the sheet (ScannerSimulator::Sheet::giveBack), to
// be lent again. So the scanner thread pays the READ transfers and nothing
// else, and no copying competes with the pipeline for memory.
//
// A batch of more sheets than the three sample sheets (text, photo, blank)
// cycles through them: sheet k lies in the feeder as sample sheet
// (k - 1) % 3 + 1, so the pages of any batch are those of the three.
//
// The sheets are made for the SET WINDOW data and the filter control page
// the scanner was given; the first sheet of the first batch is made on the
// scanner thread and tells the helper those. A batch with other windows or
// another filter control page starts over.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/scansim/ScannerSimulator.h"
#include "tools/vyrhost/BatchSheets.h"

namespace batchbench {

class SheetSupply {
 public:
  static constexpr uint32_t kSampleSheets = 3;

  explicit SheetSupply(const vyrhost::BatchSpec& spec);
  ~SheetSupply();
  SheetSupply(const SheetSupply&) = delete;
  SheetSupply& operator=(const SheetSupply&) = delete;

  // Lays `sheets` sheets in the simulator's feeder; "" on success.
  std::string Feed(scansim::ScannerSimulator& scanner, uint32_t sheets);

  // The sample sheet that lies in the feeder as sheet `sheet` (1 on).
  static uint32_t SampleOf(uint32_t sheet) { return (sheet - 1) % kSampleSheets + 1; }

 private:
  using Bytes = scansim::Bytes;
  // Sample sheet `sample` for these windows and filter control page: a
  // ready copy when the helper knows them, else made here (and the helper
  // told).
  Bytes Take(uint32_t sample, const std::vector<Bytes>& windows, const Bytes& filterControl);
  // A lent copy back from the simulator.
  void GiveBack(Bytes&& bytes);
  bool MakeSamples(const std::vector<Bytes>& windows, const Bytes& filterControl, std::vector<Bytes>& made) const;
  void KeepReady();

  const vyrhost::BatchSpec m_spec;

  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_stop = false;
  std::vector<Bytes> m_windows;  // what the samples were made for
  Bytes m_filterControl;
  // By sample sheet - 1; null until the windows are known. Never changed
  // once made (a batch with other windows makes new ones), so the helper
  // copies from them outside the lock.
  std::shared_ptr<const std::vector<Bytes>> m_samples;
  std::vector<std::deque<Bytes>> m_ready;     // copies to lend, by sample sheet - 1
  std::map<const uint8_t*, uint32_t> m_lent;  // a lent copy's bytes -> its sample sheet
  std::thread m_helper;
};

}  // namespace batchbench
