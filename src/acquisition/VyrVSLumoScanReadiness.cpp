// Whether the scanner is ready for the next sheet, asked after a sheet's
// results: READ of data type A1h (2 bytes, bit 0 of the first byte set when
// ready), polled up to "ScannerNextReadyTimeLimit" milliseconds.
//
// The poll sleeps between its READs, one READ per 100 ms at most, so a
// scanner that takes its time costs a READ every 100 ms rather than a
// thread spinning at the highest priority. The first READ goes out at
// once; the poll gives up once the limit has passed since it began
// (unsigned 32-bit tick differences, so a wrap of the tick count is harmless).
#include <algorithm>

#include "acquisition/VyrVSLumoScan.h"
#include "foundation/blocks/VyrCommandBlocks.h"
#include "foundation/log/LogFile.h"
#include "scanner/VyrResultCodes.h"

namespace {

constexpr uint8_t kReadyBit = 0x01;

}  // namespace

int32_t CVyrVSLumoScan::CheckScannerReadyToNextRead() {
  if (m_GeneralKey.QueryDWORDValue("CancelCheckNextRead", 0) != 0) return 1;
  if (IsScannerReadyToNextRead()) return 1;
  CLogFile::Printf("IsScannerReadyToNextRead() is failed! process is aborted!");
  if (GetScannerSense().IsILISet()) {
    // The page's last READ came short and nothing failed since: the
    // scanner holds more paper than the page it sent.
    CLogFile::Printf("!m_RequestSense[SCANNER].IsILISet()");
    SendDoubleFeedError();
  } else if (!ScannerError()) {
    FailScan("CVyrVSLumo::ScannerError() error");
  }
  return m_bPushImageThenError ? 1 : 0;
}

bool CVyrVSLumoScan::IsScannerReadyToNextRead() {
  CVyrReadCDB cdb;
  if (!cdb.SetTransferDataType(CVyrReadCDB::kPaperInFeeder))
    FailScan("cdb.SetTransferDataType(CVyrReadCDB::DataType::IsPaperInFeeder, failed!");
  if (!cdb.SetTransferLength(kReadinessReplyLength)) FailScan("IsScannerReadyToNextRead() SetTransferLength failed!");
  CVyrReadData reply;
  if (!reply.SetSize(kReadinessReplyLength)) FailScan("data.setSize failed!");
  CLogFile::Printf("Transfer Length is %d", static_cast<int32_t>(cdb.GetTransferLength()));

  // Read as a signed value: 0 or less asks for no poll at all.
  const int32_t limit =
      static_cast<int32_t>(m_GeneralKey.QueryDWORDValue("ScannerNextReadyTimeLimit", kDefaultNextReadyTimeLimitMs));
  const uint32_t start = CurrentTickCount();
  CLogFile::Printf("start=%d, pre=%d, current=%d", static_cast<int32_t>(start),
                   static_cast<int32_t>(start - kReadinessIntervalMs), static_cast<int32_t>(start));
  bool ready = false;
  if (limit > 0) {
    const uint32_t span = static_cast<uint32_t>(limit);
    for (;;) {
      if (DriverExecRead(cdb.GetData(), reply.GetPtr(), reply.GetSize()) != kVyrSuccess) break;
      if ((reply.GetData()[0] & kReadyBit) != 0) {
        ready = true;
        break;
      }
      const uint32_t elapsed = CurrentTickCount() - start;
      if (elapsed >= span) break;
      WaitMilliseconds(std::min(kReadinessIntervalMs, span - elapsed));
    }
  }

  // The sense data of a sheet's first side are kept for its second side,
  // which reports the first side's error when it has none of its own.
  const CVyrRequestSenseData current = GetScannerSense();
  if (m_bBackSideFirst) {
    if (!m_SavedRequestSense.IsNoSense() && !m_SavedRequestSense.IsILISet()) {
      SetScannerSense(m_SavedRequestSense);
      LogError("CVyrVSLumo::IsScannerReadyToNextRead, copy front RequestSense to back");
    }
  } else {
    m_SavedRequestSense = current;
  }
  return ready;
}
