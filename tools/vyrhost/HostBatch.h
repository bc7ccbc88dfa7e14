// A batch scanned as a scanner driver scans one through the product: the
// host double sets up its windows, lays the sample sheets in the
// simulator's feeder, sends SCAN and takes every page until the batch end.
//
// The host's side of a scan, in the order a driver keeps:
//   SetDriverInformation (opens the scanner), SetWindowCount, MODE SELECT
//   with the measurement unit (1/1200 inch), then per window
//   SetSideAndWindowIDOfFollowingSettings, SET WINDOW and the three DEFINE
//   SCAN MODE pages (read control with the scanned sides, filter control,
//   option control), then AllWindowFinished and SCAN with the window
//   identifiers (00 for the front, 00 01 for both sides);
//   per page OBJECT POSITION 1 (load) and GetImageData, until the load
//   answers that the feeder is empty (CHECK CONDITION with no paper,
//   3/3Ah, or the product's notification that no page is left).
// Pages are handed to the caller one at a time and then dropped, so a long
// batch holds no more of them than the product does.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/scansim/ScannerSimulator.h"
#include "tools/vyrhost/BatchSheets.h"
#include "tools/vyrhost/PageFiles.h"
#include "tools/vyrhost/VyrHost.h"

namespace vyrhost {

// One page as the host received it: its sheet (1 on) and side (0 front).
struct ScannedPage {
  uint32_t sheet = 0;
  uint32_t side = 0;
  uint32_t window = 0;  // of its side, 0 first (BatchSpec::secondWindowResolution)
  DeliveredPage page;
};

struct BatchOutcome {
  int32_t scanCode = 0;  // what SCAN answered
  uint32_t pages = 0;
  uint64_t bytes = 0;   // of all pages as delivered
  bool ended = false;   // the batch end came after the last page
  int32_t endCode = 0;  // the answer that ended the page loop
  std::string failure;  // the step that failed, with the sense data; empty for a whole batch
  double seconds = 0;   // from SCAN to the batch end
  // The batch was stopped by the caller between two pages: the host
  // unloaded (OBJECT POSITION 0), which answered `unloadCode`.
  bool stopped = false;
  int32_t unloadCode = 0;
};

class HostBatch {
 public:
  HostBatch(Host& host, scansim::ScannerSimulator& scanner);
  // Destroys the scanner object the batch opened, while the simulator it
  // calls still answers (its last commands flush the scanner's events).
  ~HostBatch();
  HostBatch(const HostBatch&) = delete;
  HostBatch& operator=(const HostBatch&) = delete;

  // Opens the scanner and sets up the windows the batch asks for; "" on success,
  // else the step that failed with its answer.
  std::string Prepare(const BatchSpec& spec);
  // Lays the batch's sheets in the simulator's feeder; "" on success.
  std::string Feed(const BatchSpec& spec, SheetCache* cache = nullptr);
  // SCAN, then every page until the batch end, each handed to `onPage` as
  // it arrives. The simulator's feeder must hold the batch's sheets.
  BatchOutcome Run(const BatchSpec& spec, const std::function<void(const ScannedPage&)>& onPage);
  // Asked before each page is loaded: true ends the batch there, as a host
  // ends one (OBJECT POSITION 0, which stops the product's scan and waits
  // for its threads). The pages delivered so far stay delivered.
  void StopWhen(std::function<bool()> stop) { m_stop = std::move(stop); }

  // The page a page object holds, as a driver copies it out (colour planes
  // interleaved, a page kept in a file read from it).
  static bool CopyPage(IVSImageData& image, DeliveredPage& page);

 private:
  int32_t Write(const std::vector<uint8_t>& cdb, std::vector<uint8_t> data) const;
  std::string SendWindow(const BatchSpec& spec, int32_t side, uint32_t window = 0);
  // Side and window of the page GetImageData just gave, from its page
  // information; false when the product tells none.
  bool AskSideAndWindow(ScannedPage& scanned) const;
  // A DWORD of the product's General key, read when the scanner is opened.
  bool SetGeneralValue(const char* name, uint32_t value) const;
  // A DWORD of the product's "Filter" key, as the host's user would set it.
  bool SetFilterValue(const char* name, uint32_t value) const;
  bool SetProductValue(const char* keyName, const char* name, uint32_t value) const;
  // The product's sense data say no paper (3/3Ah): the feeder is empty.
  bool IsNoPaper() const;
  // The product told the host that no page is left (-5000).
  bool NotifiedBatchEnd() const;
  // A step that failed with its code and the product's sense data.
  std::string FailedWithSense(const std::string& step, int32_t code) const;

  Host& m_host;
  scansim::ScannerSimulator& m_scanner;
  DRIVERINFORMATION m_record;
  std::function<bool()> m_stop;
  // The barcode request the filter settings point to, kept for the batch
  // (the product reads it while it scans).
  std::vector<DETECTBARCODEITEM> m_barcodeTypes;
  std::string m_barcodeLibrary;
  DETECTBARCODEINFO m_barcodeRequest{};
};

// The product's log switched on (every level) or off for this process,
// before the product writes its first line.
void SetProductLog(bool on);
// The log's level mask (bit n: level n; 1 << 3 the error lines alone).
void SetProductLogLevels(uint32_t levels);
constexpr uint32_t kLogErrorLevels = 1u << 3;

}  // namespace vyrhost
