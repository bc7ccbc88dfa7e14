// What the family asks the scanner outside the host's commands: its status
// and STOP BATCH for the scan loop, the service data with the sensor
// versions at every scan, the settings check before the scan settings are
// translated, the clearing of the panel around a batch, and where paper
// lies before a scan.
#include "foundation/blocks/VyrCommandBlocks.h"
#include "foundation/log/LogFile.h"
#include "scanner/VyrResultCodes.h"
#include "scanner/VyrVSLumo.h"
#include "settings/VyrGammaTable.h"

namespace {

// The detect-document answer: a document in the first feeder (bit 0), in
// the second (bit 3); the host's scan type names the feeders it uses.
constexpr uint8_t kDocumentInFirstFeeder = 0x01;
constexpr uint8_t kDocumentInSecondFeeder = 0x08;
constexpr uint32_t kScanTypeFirstFeeder = 0x01;
constexpr uint32_t kScanTypeSecondFeeder = 0x04;
constexpr uint32_t kSecondFeeder = 2;

}  // namespace

// ---------------------------------------------------------------- status and STOP BATCH

int32_t CVyrVSLumo::SendGetScannerStatus(CVyrReadData& status) {
  CLogFile::Printf("CVyrVSLumo::SendGetScannerStatus start");
  CVyrGetScannerStatusCDB cdb;
  if (!status.SetSize(kStatusLength)) return kVyrErrorException;
  const int32_t code = DriverExecRead(cdb.GetData(), status.GetPtr(), kStatusLength);
  if (code != kVyrSuccess) {
    LogError("CVyrVSLumo::SendGetScannerStatus failed(iErr=%d)", code);
    return code;
  }
  CLogFile::Printf("CVyrVSLumo::SendGetScannerStatus end");
  return kVyrSuccess;
}

bool CVyrVSLumo::IsBatchProcessing() {
  CVyrReadData status;
  if (SendGetScannerStatus(status) != kVyrSuccess) return false;
  const bool batch = (status.GetData()[0] & kStatusBatchInProgress) != 0;
  CLogFile::Printf("CVyrVSLumo::IsBatchProcessing, batch in progress %d", batch ? 1 : 0);
  CLogFile::Printf("CVyrVSLumo::IsBatchProcessing returns %s", batch ? "true" : "false");
  return batch;
}

int32_t CVyrVSLumo::SendStopBatch() {
  CLogFile::Printf("CVyrVSLumo::SendStopBatch start");
  CVyrStopBatchCDB cdb;
  const int32_t code = DriverExecNone(cdb.GetData(), cdb.GetSize());
  if (code != kVyrSuccess) {
    LogError("CVyrVSLumo::SendStopBatch failed(iErr=%d)", code);
    return code;
  }
  CLogFile::Printf("CVyrVSLumo::SendStopBatch end");
  return kVyrSuccess;
}

// ---------------------------------------------------------------- service data

int32_t CVyrVSLumo::GetServiceData() {
  CVyrReadCDB cdb(CVyrReadCDB::kServiceData, 0);
  CVyrReadData service;
  if (!service.SetSize(cdb.GetTransferLength())) return kVyrErrorException;
  const int32_t code = DriverExecRead(cdb.GetData(), service.GetPtr(), service.GetSize());
  if (code != kVyrSuccess) {
    LogError("CVyrVSLumo::GetServiceData, read service data error(%d)", code);
    return code;
  }
  const uint32_t front = service.GetValue(CVyrReadData::VersionFront);
  const uint32_t back = service.GetValue(CVyrReadData::VersionBack);
  if (front != back) {
    // Front and back would need different sensor layouts; the version the
    // pipeline uses stays as it was.
    m_RequestSense[CVyrVSBase::DRIVER].SetErrorVersionMismatch();
    LogError("CVyrVSLumo::GetServiceData, different version (front=%d, back=%d)", static_cast<int>(front),
             static_cast<int>(back));
    return kVyrErrorCheckCondition;
  }
  vyr::ExchangeSensorVersion(front);
  return kVyrSuccess;
}

int32_t CVyrVSLumo::CheckScanSettings() {
  if (m_InquiryEx[SCANNER].GetSize() == 0) {
    // The same 64 bytes as the open asks for.
    if (const int32_t code = ReadExtendInquiryInto(m_InquiryEx[SCANNER], kExtendInquiryLength); code != kVyrSuccess)
      return code;
  }
  if (m_ReadServiceData.GetSize() != 0) return kVyrSuccess;
  CVyrReadCDB cdb(CVyrReadCDB::kServiceData, 0);
  if (!m_ReadServiceData.SetSize(cdb.GetTransferLength())) {
    LogError("CVyrVSLumo::CheckScanSettings m_ReadServiceData.SetSize(readCDB.GetTransferLength()) failed");
    return kVyrErrorFailed;
  }
  const int32_t code = DriverExecRead(cdb.GetData(), m_ReadServiceData.GetPtr(), m_ReadServiceData.GetSize());
  // A refused read kept nothing: the next scan asks again rather than
  // taking zeros for the scanner's service data.
  if (code != kVyrSuccess) m_ReadServiceData.SetSize(0);
  return code;
}

int32_t CVyrVSLumo::PrepareScanSettings() { return CheckScanSettings(); }

// ---------------------------------------------------------------- panel

int32_t CVyrVSLumo::ClearScanPanelBeforeScan() {
  const auto prescanOn = [this](uint32_t side) {
    return GetWindowCount(CVyrSetting::DRIVER, side) != 0 && IsPrescan(CVyrSetting::DRIVER, side);
  };
  if (!IsBatch() && !prescanOn(FRONT) && !prescanOn(BACK)) return kVyrSuccess;
  CLogFile::Printf("CVyrVSLumo::ClearScanPanelBeforeScan, before clear function");
  if (const int32_t code = ClearScannerPanelData(); code != kVyrSuccess) {
    LogError("CVyrVSLumo::ClearScanPanelBeforeScan, ClearScannerPanelData failed(%d)", code);
    return code;
  }
  CLogFile::Printf("CVyrVSLumo::ClearScanPanelBeforeScan, after clear function");
  return kVyrSuccess;
}

int32_t CVyrVSLumo::ClearScanPanelBeforeFinishScanThread() {
  if (const int32_t code = ClearScannerPanelData(); code != kVyrSuccess) {
    LogError("CVyrVSLumo::ClearScanPanelBeforeFinishScanThread, ClearScannerPanelData failed (iErr=%d)", code);
    return code;
  }
  return kVyrSuccess;
}

// ---------------------------------------------------------------- detect document

int32_t CVyrVSLumo::SendReadDetectDocument(uint32_t& feeder, bool& detected) {
  feeder = 0;
  detected = false;
  uint8_t answer = 0;
  if (const int32_t code = ReadDetectDocument(&answer, sizeof(answer)); code != kVyrSuccess) {
    LogError("CVyrVSLumo::SendReadDetectDocument, SendRead failed (iErr=%d)", code);
    return code;
  }
  // A document counts only in a feeder the host's scan type names; a
  // record without the scan type names none.
  const uint32_t scanType = GetScanType();
  if ((scanType & kScanTypeFirstFeeder) != 0 && (answer & kDocumentInFirstFeeder) != 0) {
    detected = true;
    return kVyrSuccess;
  }
  if ((scanType & kScanTypeSecondFeeder) != 0 && (answer & kDocumentInSecondFeeder) != 0) {
    feeder = kSecondFeeder;
    detected = true;
  }
  return kVyrSuccess;
}
