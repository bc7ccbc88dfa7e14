// The sheets of a benchmark's batches, made ahead on a helper thread.
//
// A real scanner's transfer only writes the bytes of a READ into the
// host's buffer; the simulator, left to itself, also makes (or copies) a
// whole sheet on the scanner thread when the feeder takes it, and frees it
// there when the next one comes, which a benchmark would charge to the
// product's scanner thread. Here a helper thread keeps the next sheets
// ready, each a copy of a sheet made once, and the simulator gives every
// sheet's bytes back when it is done with them, so that the helper copies
// the next sheet into memory already in use: taking a sheet from the
// feeder only moves its bytes, and letting it go only moves them back.
//
// A batch of more sheets than the three sample sheets (text, photo, blank)
// cycles through them: sheet k lies in the feeder as sample sheet
// (k - 1) % 3 + 1, so the pages of any batch are those of the three.
//
// The sheets are made for the SET WINDOW data the scanner was given; the
// first sheet of the first batch is made on the scanner thread and tells
// the helper those windows. A batch with other windows starts over.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tools/scansim/ScannerSimulator.h"
#include "tools/vyrhost/BatchSheets.h"

namespace batchbench {

class SheetSupply {
 public:
  static constexpr uint32_t kSampleSheets = 3;

  // Sheets for batches of `spec`, up to `ahead` of them kept ready.
  SheetSupply(const vyrhost::BatchSpec& spec, size_t ahead);
  ~SheetSupply();
  SheetSupply(const SheetSupply&) = delete;
  SheetSupply& operator=(const SheetSupply&) = delete;

  // Lays `sheets` sheets in the simulator's feeder; "" on success.
  std::string Feed(scansim::ScannerSimulator& scanner, uint32_t sheets);

  // The sample sheet that lies in the feeder as sheet `sheet` (1 on).
  static uint32_t SampleOf(uint32_t sheet) { return (sheet - 1) % kSampleSheets + 1; }

 private:
  using Bytes = scansim::Bytes;
  // The bytes of sample sheet `sample` for these windows: ready-made when
  // the helper knows the windows, else made here (and the helper told).
  Bytes Take(uint32_t sample, const std::vector<Bytes>& windows);
  // Memory of a sheet the simulator is done with, for the next copy.
  void GiveBack(Bytes&& bytes);
  // Makes the sample sheets for the windows (under no lock); false when
  // the simulator cannot serve them.
  bool MakeSamples(const std::vector<Bytes>& windows, std::vector<Bytes>& made) const;
  void KeepReady();

  const vyrhost::BatchSpec m_spec;
  const size_t m_ahead;

  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_stop = false;
  std::vector<Bytes> m_windows;                    // what the samples were made for
  // By sample sheet - 1; null until the windows are known. Never changed
  // once made (a batch with other windows makes new ones), so the helper
  // copies from them outside the lock.
  std::shared_ptr<const std::vector<Bytes>> m_samples;
  uint32_t m_nextSample = 1;                       // what the helper copies next
  std::deque<std::pair<uint32_t, Bytes>> m_ready;  // (sample sheet, its bytes), in feeding order
  std::vector<Bytes> m_spare;                      // given back, to be copied into
  std::thread m_helper;
};

}  // namespace batchbench
