// The gamma SEND, the service-data READ and the two result READs the
// family answers itself.
//
// The host's gamma and custom-colour tables are only kept: the family
// translates them at SCAN. The service data pass through and are kept for
// the scan's settings check. The auto-size and margin results the host
// gets with the page information, so these READs answer zeros.
#include <cstring>

#include "foundation/blocks/VyrCommandBlocks.h"
#include "foundation/log/LogFile.h"
#include "scanner/VyrHostCdb.h"
#include "scanner/VyrResultCodes.h"
#include "scanner/VyrVSLumo.h"

namespace {

constexpr uint32_t kTenByteCdb = 10;

int32_t AnswerZeros(uint8_t* data, uint32_t length) {
  if (data != nullptr && length != 0) std::memset(data, 0, length);
  return kVyrSuccess;
}

}  // namespace

int32_t CVyrVSLumo::OnSendGammaData(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  CVyrSendCDB sendCdb;
  VyrCopyCdb(sendCdb, cdb, kTenByteCdb);
  if (sendCdb.GetSize() != kTenByteCdb) {
    LogError("CVyrVSLumo::OnSendGammaData SendCdb.Copy(lpCDB,SendCdb.GetCDBLen()) failed");
    return kVyrErrorFailed;
  }
  const FollowingSettings following = GetFollowingSettings();
  uint32_t family = 0;
  // A qualifier without a store, or a window the side does not have,
  // keeps nothing; the host is answered 0 either way.
  if (FindSendFamily(sendCdb.GetValue(CVyrSendCDB::QualifierLowBits), family)) {
    if (IsRefusedDuringBatch("CVyrVSLumo::OnSendGammaData")) return RefuseCommandDuringBatch();
    StoreSendTable(family, CVyrSetting::DRIVER, static_cast<uint32_t>(following.side), following.windowIndex, data,
                   length);
  }
  return kVyrSuccess;
}

int32_t CVyrVSLumo::OnReadServiceData(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  if (const int32_t code = DriverExecRead(cdb, data, length); code != kVyrSuccess) return code;
  CVyrReadCDB readCdb;
  VyrCopyCdb(readCdb, cdb, kTenByteCdb);
  if (readCdb.GetSize() != kTenByteCdb) {
    LogError("CVyrVSLumo::OnReadServiceData tempReadCDB.Copy(lpCDB, tempReadCDB.GetCDBLen()) failed");
    return kVyrErrorFailed;
  }
  // A shorter answer lacks the sensor versions: the scan reads the block itself.
  if (readCdb.GetDataTypeQualifier() != 0 || length < kServiceDataLength) return kVyrSuccess;
  if (!m_ReadServiceData.Copy(data, length)) {
    LogError("CVyrVSLumo::OnReadServiceData m_ReadServiceData.Copy(lpData, dwDataLen) failed");
    return kVyrErrorFailed;
  }
  return kVyrSuccess;
}

int32_t CVyrVSLumo::OnReadAutoSizeResult(const uint8_t*, uint8_t* data, uint32_t length) {
  return AnswerZeros(data, length);
}

int32_t CVyrVSLumo::OnReadMarginResult(const uint8_t*, uint8_t* data, uint32_t length) {
  return AnswerZeros(data, length);
}
