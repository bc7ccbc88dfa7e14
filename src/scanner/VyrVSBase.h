// The root of the scanner object: the host's command transport.
//
// The library has no connection of its own to the scanner. The host hands
// over, in its driver information, three callbacks that carry one command
// each to the scanner (with data to it, with data from it, without data)
// and their context. This class keeps a copy of that record and is the one
// place that calls those callbacks. It also holds the command lock, the two
// sense blocks (what the library reports to the host, and what the host
// reports from the scanner), the host's error notification and the
// simulation flag.
//
// Threads: the host may call in from any thread while worker threads send
// their own commands, so the driver record, the notification pair, the
// simulation flag and the scanner-side sense block are each read and
// written whole (the first, second and fourth under a small lock of their
// own, never held while a host callback runs; the flag atomically).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "foundation/blocks/VyrRequestSenseData.h"
#include "scanner/VyrCommandLock.h"
#include "scanner/VyrPublicApi.h"

class CVyrVSBase {
 public:
  // Indexes of m_RequestSense.
  enum ESenseSource : uint32_t { DRIVER = 0, SCANNER = 1 };
  // The bytes of the host's record that are copied: its cbSize clamped to this range.
  static constexpr uint32_t kDriverInformationMinSize = VYRVS_DRIVERINFORMATION_MIN_SIZE;
  static constexpr uint32_t kDriverInformationSize = VYRVS_DRIVERINFORMATION_SIZE;
  // The lengths host sense data is kept between (see StoreHostSenseData);
  // the upper one is the largest sense length there is.
  static constexpr uint32_t kMinHostSenseLength = CVyrRequestSenseData::kSenseLength;
  static constexpr uint32_t kMaxHostSenseLength = 252;

  CVyrVSBase();
  virtual ~CVyrVSBase();
  CVyrVSBase(const CVyrVSBase&) = delete;
  CVyrVSBase& operator=(const CVyrVSBase&) = delete;

  // ---- virtual slots ----
  // Replaces m_RequestSense[SCANNER] with the bytes; false for null data or
  // length 0 (the block keeps its contents).
  virtual bool SetSenseData(const uint8_t* data, uint32_t length);
  // The scanner-event hooks that the scanner family fills; here they answer
  // 0 and touch nothing.
  virtual int32_t ReadScannerEventStatus();
  virtual int32_t GetScannerEventStatus(uint8_t* buffer, uint32_t length);
  virtual int32_t ClearScannerPanelData();

  // ---- the transport ----
  // Each answers the callback's code (0 success), -1 (and notifies -1)
  // without its callback, -4998 (and notifies -4998) for a null CDB or,
  // for write and read, null data. The command is dumped before and after,
  // and a failure logs its code and the scanner-side sense data.
  int32_t DriverExecWrite(const uint8_t* cdb, uint8_t* data, uint32_t length);
  int32_t DriverExecRead(const uint8_t* cdb, uint8_t* data, uint32_t length);
  int32_t DriverExecNone(const uint8_t* cdb, uint32_t cdbLength);

  // ---- the host's record ----
  // Refuses (false, nothing changed) a null record or one whose callbacks,
  // context or dwMaxTransferLength are zero. Otherwise replaces the stored
  // record by the first cbSize bytes of the host's, at least 36 and at most
  // 104, the rest zero. The stored cbSize is the number of bytes copied, so
  // a reader's "cbSize >= 80" asks whether the field came from the host.
  bool SetDriverInformation(const vyrapi::DRIVERINFORMATION* record);
  // A copy of the stored record, taken whole.
  vyrapi::DRIVERINFORMATION GetDriverInformation() const;
  uint32_t GetMaxTransferLength() const;

  // ---- sense data ----
  // Copies m_RequestSense[which] from its first byte into the buffer, at
  // most length bytes; true exactly when fewer than length bytes were
  // copied. False for an unknown block or a null buffer.
  bool CopySenseData(uint8_t* buffer, uint32_t length, uint32_t which) const;
  // Sense data as the host reports it (the SetSenseData export): padded
  // with zeros to kMinHostSenseLength, so every field of the fixed format
  // lies inside the block, and cut at kMaxHostSenseLength; then
  // SetSenseData. False for null data or length 0.
  bool StoreHostSenseData(const uint8_t* data, uint32_t length);
  // The scanner-side sense data, taken whole.
  CVyrRequestSenseData GetScannerSense() const;
  void SetScannerSense(const CVyrRequestSenseData& sense);

  // ---- notification and simulation ----
  void SetNotifyErrorInfo(vyrapi::VYRVS_NOTIFY_ERROR_PROC callback, void* context);
  // Calls the host's notification with the code, when one is set.
  void NotifyError(int32_t code);
  void SetSimulationMode(int32_t flag) { m_bSimulation.store(flag); }
  int32_t IsSimulationMode() const { return m_bSimulation.load(); }

 protected:
  // Snapshot of what one command needs of the record.
  struct CallbackSet {
    vyrapi::VYRVS_EXEC_PROC write;
    vyrapi::VYRVS_EXEC_PROC read;
    vyrapi::VYRVS_EXEC_NONE_PROC none;
    void* context;
  };
  CallbackSet GetCallbacks() const;

  vyrapi::DRIVERINFORMATION m_DriverInformation;  // under m_HostStateLock
  CVyrCommandLock m_CommandLock;
  // [DRIVER]: what GetSenseData reports; written by the command handlers.
  // [SCANNER]: the scanner's last sense data, stored by the host; touched
  // only through the accessors above.
  CVyrRequestSenseData m_RequestSense[2];
  vyrapi::VYRVS_NOTIFY_ERROR_PROC m_pfnNotifyError = nullptr;  // under m_HostStateLock
  void* m_pNotifyContext = nullptr;                            // under m_HostStateLock
  std::atomic<int32_t> m_bSimulation{0};

 private:
  // Write and read differ in their callback only.
  int32_t ExecWithData(vyrapi::VYRVS_EXEC_PROC callback, void* context, const uint8_t* cdb, uint8_t* data,
                       uint32_t length);
  void LogFailure(int32_t code) const;

  mutable std::mutex m_HostStateLock;
};
