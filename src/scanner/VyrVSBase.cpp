/*
 * Carries scanner commands to the host's callbacks and keeps the state that host and worker
 * threads share. A command takes a snapshot of the callbacks under m_HostStateLock, releases the
 * lock, checks its pointers and then calls the host between two dumps; a failure code is logged
 * with the scanner-side sense block. SetDriverInformation has to accept a record first, because
 * until then there is no callback to call. m_HostStateLock is not recursive, so code that holds it
 * must not call another method that takes it.
 */
#include "scanner/VyrVSBase.h"

#include <algorithm>
#include <cstring>

#include "foundation/log/LogFile.h"
#include "scanner/VyrCommandDump.h"
#include "scanner/VyrResultCodes.h"

// The zeroed record stands for "no callbacks yet": the null tests of the transport depend on it,
// and GetMaxTransferLength answers 0.
CVyrVSBase::CVyrVSBase() { std::memset(&m_DriverInformation, 0, sizeof(m_DriverInformation)); }

CVyrVSBase::~CVyrVSBase() = default;

// ---------------------------------------------------------------- virtual slots

bool CVyrVSBase::SetSenseData(const uint8_t* data, uint32_t length) {
  if (data == nullptr || length == 0) return false;
  std::lock_guard<std::mutex> hold(m_HostStateLock);
  return m_RequestSense[SCANNER].Copy(data, length);
}

int32_t CVyrVSBase::ReadScannerEventStatus() { return kVyrSuccess; }

int32_t CVyrVSBase::GetScannerEventStatus(uint8_t* /*buffer*/, uint32_t /*length*/) { return kVyrSuccess; }

int32_t CVyrVSBase::ClearScannerPanelData() { return kVyrSuccess; }

// ---------------------------------------------------------------- transport

CVyrVSBase::CallbackSet CVyrVSBase::GetCallbacks() const {
  std::lock_guard<std::mutex> hold(m_HostStateLock);
  // The order must match the members of CallbackSet. Write and read have the same type, so
  // swapping them would still compile and send data the wrong way.
  return {m_DriverInformation.lpfnExecWrite, m_DriverInformation.lpfnExecRead, m_DriverInformation.lpfnExecNone,
          m_DriverInformation.lpContext};
}

int32_t CVyrVSBase::DriverExecWrite(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  const CallbackSet callbacks = GetCallbacks();
  return ExecWithData(callbacks.write, callbacks.context, cdb, data, length);
}

int32_t CVyrVSBase::DriverExecRead(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  const CallbackSet callbacks = GetCallbacks();
  return ExecWithData(callbacks.read, callbacks.context, cdb, data, length);
}

int32_t CVyrVSBase::ExecWithData(vyrapi::VYRVS_EXEC_PROC callback, void* context, const uint8_t* cdb, uint8_t* data,
                                 uint32_t length) {
  if (callback == nullptr) {
    NotifyError(kVyrErrorNoCallback);
    return kVyrErrorNoCallback;
  }
  if (cdb == nullptr || data == nullptr) {
    NotifyError(kVyrErrorNullPointer);
    return kVyrErrorNullPointer;
  }
  VyrDumpCommand("Exec(in)", cdb, data, length);
  const int32_t code = callback(cdb, data, length, context);
  VyrDumpCommand("Exec(out)", cdb, data, length);
  // The sense block is read after the callback has returned, so the log includes whatever the host
  // stored during the call. The host's code is returned but not notified; NotifyError is for
  // commands refused before the call.
  if (code != kVyrSuccess) LogFailure(code);
  return code;
}

int32_t CVyrVSBase::DriverExecNone(const uint8_t* cdb, uint32_t cdbLength) {
  const CallbackSet callbacks = GetCallbacks();
  if (callbacks.none == nullptr) {
    NotifyError(kVyrErrorNoCallback);
    return kVyrErrorNoCallback;
  }
  if (cdb == nullptr) {
    NotifyError(kVyrErrorNullPointer);
    return kVyrErrorNullPointer;
  }
  VyrDumpCommandNone("Exec(in)", cdb, cdbLength);
  const int32_t code = callbacks.none(cdb, cdbLength, callbacks.context);
  VyrDumpCommandNone("Exec(out)", cdb, cdbLength);
  if (code != kVyrSuccess) LogFailure(code);
  return code;
}

void CVyrVSBase::LogFailure(int32_t code) const {
  CLogFile::Printf("Exec(out): return value = %d", code);
  VyrDumpSense("Exec(out): SenseData", GetScannerSense());
}

// ---------------------------------------------------------------- the host's record

bool CVyrVSBase::SetDriverInformation(const vyrapi::DRIVERINFORMATION* record) {
  if (record == nullptr || record->lpfnExecWrite == nullptr || record->lpfnExecRead == nullptr ||
      record->lpfnExecNone == nullptr || record->lpContext == nullptr || record->dwMaxTransferLength == 0)
    return false;
  // A cbSize of 0 copies 36 bytes, 80 copies 80 and 500 copies 104.
  const uint32_t copied =
      static_cast<uint32_t>(std::clamp<uint64_t>(record->cbSize, kDriverInformationMinSize, kDriverInformationSize));
  vyrapi::DRIVERINFORMATION stored;
  // Fields past the copied bytes become zero instead of keeping values from an earlier record. The
  // copy is built outside the lock, which then covers a single assignment.
  std::memset(&stored, 0, sizeof(stored));
  std::memcpy(&stored, record, copied);
  stored.cbSize = copied;
  std::lock_guard<std::mutex> hold(m_HostStateLock);
  m_DriverInformation = stored;
  return true;
}

vyrapi::DRIVERINFORMATION CVyrVSBase::GetDriverInformation() const {
  std::lock_guard<std::mutex> hold(m_HostStateLock);
  return m_DriverInformation;
}

uint32_t CVyrVSBase::GetMaxTransferLength() const {
  std::lock_guard<std::mutex> hold(m_HostStateLock);
  return m_DriverInformation.dwMaxTransferLength;
}

// ---------------------------------------------------------------- sense data

bool CVyrVSBase::CopySenseData(uint8_t* buffer, uint32_t length, uint32_t which) const {
  if (buffer == nullptr || which > SCANNER) return false;
  const CVyrRequestSenseData sense = which == SCANNER ? GetScannerSense() : m_RequestSense[DRIVER];
  const uint32_t copied = std::min(length, sense.GetSize());
  if (copied != 0) std::memcpy(buffer, sense.GetData(), copied);
  // With a block of 18 bytes, a length of 32 copies 18 and answers true; a length of 18 or 10
  // fills the buffer and answers false.
  return copied < length;
}

bool CVyrVSBase::StoreHostSenseData(const uint8_t* data, uint32_t length) {
  if (data == nullptr || length == 0) return false;
  uint8_t sense[kMaxHostSenseLength] = {};
  const uint32_t taken = std::min(length, kMaxHostSenseLength);
  std::memcpy(sense, data, taken);
  // The zeroed array supplies the padding: 4 bytes from the host are followed by zeros up to
  // kMinHostSenseLength, while 300 bytes keep their first 252.
  return SetSenseData(sense, std::max(taken, kMinHostSenseLength));
}

CVyrRequestSenseData CVyrVSBase::GetScannerSense() const {
  std::lock_guard<std::mutex> hold(m_HostStateLock);
  return m_RequestSense[SCANNER];
}

void CVyrVSBase::SetScannerSense(const CVyrRequestSenseData& sense) {
  std::lock_guard<std::mutex> hold(m_HostStateLock);
  m_RequestSense[SCANNER] = sense;
}

// ---------------------------------------------------------------- notification

void CVyrVSBase::SetNotifyErrorInfo(vyrapi::VYRVS_NOTIFY_ERROR_PROC callback, void* context) {
  std::lock_guard<std::mutex> hold(m_HostStateLock);
  m_pfnNotifyError = callback;
  m_pNotifyContext = context;
}

void CVyrVSBase::NotifyError(int32_t code) {
  vyrapi::VYRVS_NOTIFY_ERROR_PROC callback;
  void* context;
  {
    // The pair is read together so that a callback is not called with another one's context. The
    // lock ends with this block, which lets the callback call back into this object without a
    // deadlock.
    std::lock_guard<std::mutex> hold(m_HostStateLock);
    callback = m_pfnNotifyError;
    context = m_pNotifyContext;
  }
  if (callback != nullptr) callback(code, context);
}
