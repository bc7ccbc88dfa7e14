// OnCommand and the dispatch tree of the host's commands, with the default
// of every handler: the command passes through to the scanner unchanged.
//
// The tree is plain switches, one per table: the operation code, then the
// data type of READ and SEND, the page code of DEFINE SCAN MODE, the kind of
// SET IMPRINTER, the position type of OBJECT POSITION and the sub-code of
// SERVICE. Each level copies from the host's buffers only what it may read
// (VyrHostCdb.h), and a field beyond that raises std::out_of_range, which
// OnCommand answers with -4997 like anything else thrown.
#include <algorithm>
#include <optional>

#include "foundation/blocks/VyrCommandBlocks.h"
#include "foundation/diagnostics/LogDump.h"
#include "foundation/log/LogFile.h"
#include "scanner/VyrCommandDump.h"
#include "scanner/VyrHostCdb.h"
#include "scanner/VyrResultCodes.h"
#include "scanner/VyrVS.h"

namespace {

// Operation codes with a handler.
enum : uint8_t {
  kOpTestUnitReady = 0x00,
  kOpRequestSense = 0x03,
  kOpInquiry = 0x12,
  kOpModeSelect = 0x15,
  kOpReserveUnit = 0x16,
  kOpReleaseUnit = 0x17,
  kOpModeSense = 0x1A,
  kOpScan = 0x1B,
  kOpReceiveDiagnostic = 0x1C,
  kOpSendDiagnostic = 0x1D,
  kOpSetWindow = 0x24,
  kOpGetWindow = 0x25,
  kOpRead = 0x28,
  kOpSend = 0x2A,
  kOpObjectPosition = 0x31,
  kOpRescan = 0xC3,
  kOpDiscard = 0xC4,
  kOpC5 = 0xC5,
  kOpCheckScanSize = 0xC6,
  kOpGetScanMode = 0xD5,
  kOpDefineScanMode = 0xD6,
  kOpStopBatch = 0xD8,
  kOpSleepControl = 0xD9,
  kOpGetAdjustData = 0xE0,
  kOpSetAdjustData = 0xE1,
  kOpGetImprinter = 0xE4,
  kOpSetImprinter = 0xE5,
  kOpService = 0xFF,
};

// READ data types and their qualifiers.
constexpr uint32_t kReadImage = 0x00;
constexpr uint32_t kReadDetection = 0x80;
constexpr uint32_t kReadPanel = 0x84;
constexpr uint32_t kReadMicrWaveform = 0x86;
constexpr uint32_t kReadServiceData = 0x8C;
constexpr uint32_t kReadColorBinary = 0x9A;
// The qualifiers count only for kReadDetection; OnRead does not look at them for the other data
// types.
constexpr uint32_t kQualifierAutoSize = 0x0000;
constexpr uint32_t kQualifierMargin = 0x0001;
constexpr uint32_t kQualifierDetect = 0x0005;
constexpr uint32_t kQualifierDetectExtended = 0x0064;

// OBJECT POSITION types.
constexpr uint32_t kPositionUnload = 0x00;
constexpr uint32_t kPositionLoad = 0x01;
constexpr uint32_t kPositionType2 = 0x02;
constexpr uint32_t kPositionNextPage = 0x11;
constexpr uint32_t kPositionNextPage2 = 0x12;

// The number of bytes taken from the host's CDB to choose a route. For OBJECT POSITION it is an
// upper limit, because there the given length counts too.
constexpr uint32_t kTenByteCdb = 10;

// What SERVICE does with a sub-code.
enum class ServiceRoute { Read, Write, None, Refused };

// Picks the callback for a SERVICE command from its sub-code alone. A sub-code that is not listed
// is refused, so a new one reaches the scanner only after it is added to the right group here. The
// values 0xC3, 0xC4 and 0xC5 are sub-codes in this table and have nothing to do with the operation
// codes of the same value.
ServiceRoute RouteOfService(uint8_t subCode) {
  switch (subCode) {
    case 0x29:
    case 0x47:
    case 0x49:
    case 0x4D:
    case 0x52:
    case 0x55:
    case 0xCF:
      return ServiceRoute::Read;
    case 0x48:
    case 0x4A:
    case 0x4E:
    case 0x50:
    case 0x53:
    case 0x5E:
    case 0x5F:
      return ServiceRoute::Write;
    case 0x65:
    case 0xC3:
    case 0xC4:
    case 0xC5:
    case 0xC7:
    case 0xFC:
      return ServiceRoute::None;
    default:
      return ServiceRoute::Refused;
  }
}

}  // namespace

// ---------------------------------------------------------------- OnCommand

int32_t CVyrVS::OnCommand(const uint8_t* cdb, uint32_t cdbLength, uint8_t* data, uint32_t dataLength) {
  // The guard lives until OnCommand returns, so the dispatch, the host's callback and the logging
  // of the outcome all run under it. It stands outside the try block, so the catch handler runs
  // under it as well.
  CVyrCommandLockGuard hold(m_CommandLock);
  try {
    // This must come before the dumps and before DispatchCommand, which reads cdb[0] without a
    // test of its own. The refusal is logged but does not reach NotifyError, unlike a null CDB
    // that the transport finds.
    if (cdb == nullptr) {
      LogError("CVyrVS::OnCommand lpCDB == NULL");
      return kVyrErrorFailed;
    }
    // Stays alive to the end of the try block and so spans the dumps and the CDB copies that the
    // handlers make.
    CVyrHostCdbScope hostCdb(cdb, cdbLength);
    VyrDumpCommand("OnCommand(driver in)", cdb, data, dataLength);
    // An empty optional means that no handler exists for the operation code. It is kept apart from
    // the result codes because a handler may return any int32_t, errors included. An unsupported
    // command therefore ends with kVyrErrorFailed and without an outcome dump.
    const std::optional<int32_t> code = DispatchCommand(cdb, cdbLength, data, dataLength);
    if (!code) {
      LogError("OnCommand:not support command");
      return kVyrErrorFailed;
    }
    LogCommandOutcome(cdb, data, dataLength, *code);
    return *code;
  } catch (...) {
    // Catches whatever the handlers, the copies or the dumps throw, so that no exception crosses
    // into the host. The command may or may not have reached the scanner by then, as the throw can
    // come before or after the callback.
    LogError("unKnown throw error");
    return kVyrErrorException;
  }
}

// Runs after the handler, so for a read the dump shows the data as the callback left it. On
// failure both sense blocks are logged: the scanner's through its locked accessor, the driver's
// directly, since OnCommand still holds the command lock.
void CVyrVS::LogCommandOutcome(const uint8_t* cdb, uint8_t* data, uint32_t dataLength, int32_t code) {
  VyrDumpCommand("OnCommand(driver out)", cdb, data, dataLength);
  if (code == kVyrSuccess) return;
  CLogFile::Printf("OnCommand(driver out): return value = %d", code);
  VyrDumpSense("OnCommand(driver out): SenseData(scanner)", GetScannerSense());
  VyrDumpSense("OnCommand(driver out): SenseData(driver)", m_RequestSense[DRIVER]);
}

// The first level of the tree. Handlers of commands without data get the CDB length, because the
// callback for those commands takes it; handlers with data do not, because the write and read
// callbacks have no parameter for it. SERVICE gets both, as its sub-code decides the direction
// later. For a command without data, a buffer that the host gave is dropped here.
std::optional<int32_t> CVyrVS::DispatchCommand(const uint8_t* cdb, uint32_t cdbLength, uint8_t* data,
                                               uint32_t dataLength) {
  // The first byte is read whatever cdbLength says, since the length can be 0 for a command that
  // came in through ExecWrite or ExecRead.
  switch (cdb[0]) {
    case kOpTestUnitReady:
      return OnTestUnitReady(cdb, cdbLength);
    case kOpRequestSense:
      return OnRequestSense(cdb, data, dataLength);
    case kOpInquiry:
      return OnInquiry(cdb, data, dataLength);
    case kOpModeSelect:
      return OnModeSelect(cdb, data, dataLength);
    case kOpReserveUnit:
      return OnReserveUnit(cdb, cdbLength);
    case kOpReleaseUnit:
      return OnReleaseUnit(cdb, cdbLength);
    case kOpModeSense:
      return OnModeSense(cdb, data, dataLength);
    case kOpScan:
      return OnScan(cdb, data, dataLength);
    case kOpReceiveDiagnostic:
      return OnReceiveDiagnostic(cdb, data, dataLength);
    case kOpSendDiagnostic:
      return OnSendDiagnostic(cdb, cdbLength);
    case kOpSetWindow:
      return OnSetWindow(cdb, data, dataLength);
    case kOpGetWindow:
      return OnGetWindow(cdb, data, dataLength);
    case kOpRead:
      return OnRead(cdb, data, dataLength);
    case kOpSend:
      return OnSend(cdb, data, dataLength);
    case kOpObjectPosition:
      return OnObjectPosition(cdb, cdbLength);
    case kOpRescan:
      return OnRescan(cdb, data, dataLength);
    case kOpDiscard:
      return OnDiscard(cdb, data, dataLength);
    case kOpC5:
      return OnCommandC5(cdb, data, dataLength);
    case kOpCheckScanSize:
      return OnCheckScanSize(cdb, data, dataLength);
    case kOpGetScanMode:
      return OnGetScanMode(cdb, data, dataLength);
    case kOpDefineScanMode:
      return OnDefineScanModeCommand(cdb, data, dataLength);
    case kOpStopBatch:
      return OnStopBatch(cdb, cdbLength);
    case kOpSleepControl:
      return OnSleepControl(cdb, cdbLength);
    case kOpGetAdjustData:
      return OnGetAdjustData(cdb, data, dataLength);
    case kOpSetAdjustData:
      return OnSetAdjustData(cdb, data, dataLength);
    case kOpGetImprinter:
      return OnGetImprinter(cdb, data, dataLength);
    case kOpSetImprinter:
      return OnSetImprinter(cdb, data, dataLength);
    case kOpService:
      return OnService(cdb, cdbLength, data, dataLength);
    default:
      return std::nullopt;
  }
}

// The length goes through VyrEffectiveCdbLength before it is sent. The OBJECT POSITION handlers do
// not use this method and send the length exactly as given.
int32_t CVyrVS::PassThroughNone(const uint8_t* cdb, uint32_t cdbLength) {
  return DriverExecNone(cdb, VyrEffectiveCdbLength(cdb, cdbLength));
}

// ---------------------------------------------------------------- READ

int32_t CVyrVS::OnRead(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  // OnCommand has already refused a null CDB, so this matters for a direct call; the copy below
  // needs a real pointer.
  if (cdb == nullptr) {
    LogError("CVyrVS::OnRead readCdb.Copy(lpCDB,readCdb.GetCDBLen() failed");
    return kVyrErrorFailed;
  }
  // The copy serves only to choose the route. The handlers receive the host's own pointer, so the
  // bytes that go out are the host's and not a rebuilt CDB.
  CVyrReadCDB readCdb;
  VyrCopyCdb(readCdb, cdb, kTenByteCdb);
  // Data type 0x80 with qualifier 0x0064 goes to OnReadDetectResult, while 0x80 with 0x0002 is
  // answered with kVyrErrorUnlisted. An unknown data type such as 0x81 is treated differently from
  // an unknown qualifier: it is sent to the scanner unchanged.
  switch (readCdb.GetTransferDataType()) {
    case kReadImage:
      return OnReadImage(cdb, data, length);
    case kReadDetection:
      switch (readCdb.GetDataTypeQualifier()) {
        case kQualifierAutoSize:
          return OnReadAutoSizeResult(cdb, data, length);
        case kQualifierMargin:
          return OnReadMarginResult(cdb, data, length);
        case kQualifierDetect:
        case kQualifierDetectExtended:
          return OnReadDetectResult(cdb, data, length);
        default:
          return kVyrErrorUnlisted;  // nothing is sent
      }
    case kReadPanel:
      return OnReadPanelData(cdb, data, length);
    case kReadMicrWaveform:
      return OnReadMicrWaveform(cdb, data, length);
    case kReadServiceData:
      return OnReadServiceData(cdb, data, length);
    case kReadColorBinary:
      return OnReadColorBinaryResult(cdb, data, length);
    default:
      return DriverExecRead(cdb, data, length);
  }
}

// Like the other READ handlers below, this gives the host's own buffer to the read callback, so
// nothing has to be copied back afterwards.
int32_t CVyrVS::OnReadImage(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  return DriverExecRead(cdb, data, length);
}
int32_t CVyrVS::OnReadServiceData(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  return DriverExecRead(cdb, data, length);
}
int32_t CVyrVS::OnReadAutoSizeResult(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  return DriverExecRead(cdb, data, length);
}
int32_t CVyrVS::OnReadMarginResult(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  return DriverExecRead(cdb, data, length);
}
int32_t CVyrVS::OnReadDetectResult(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  return DriverExecRead(cdb, data, length);
}
int32_t CVyrVS::OnReadColorBinaryResult(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  return DriverExecRead(cdb, data, length);
}
int32_t CVyrVS::OnReadMicrWaveform(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  return DriverExecRead(cdb, data, length);
}
int32_t CVyrVS::OnReadPanelData(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  return DriverExecRead(cdb, data, length);
}

// ---------------------------------------------------------------- SEND

int32_t CVyrVS::OnSend(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  if (cdb == nullptr) {
    LogError("CVyrVS::OnSend SendCdb.Copy(lpCDB,SendCdb.GetCDBLen() failed");
    return kVyrErrorFailed;
  }
  CVyrSendCDB sendCdb;
  VyrCopyCdb(sendCdb, cdb, kTenByteCdb);
  // Gamma data is the one type with its own handler. Other types go straight to the write
  // callback, and no type is refused at this level.
  if (sendCdb.GetTransferDataType() == CVyrSendCDB::kDataTypeGamma) return OnSendGammaData(cdb, data, length);
  return DriverExecWrite(cdb, data, length);
}

int32_t CVyrVS::OnSendGammaData(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  return DriverExecWrite(cdb, data, length);
}

// ---------------------------------------------------------------- DEFINE SCAN MODE

int32_t CVyrVS::OnDefineScanModeCommand(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  // Only forwards; the checks on the data and the choice by page code are in OnDefineScanMode.
  return OnDefineScanMode(cdb, data, length);
}

// Chooses by the page code inside the data, not by a field of the CDB. The CDB is not examined
// here, and a null one is refused by ExecWithData with kVyrErrorNullPointer.
int32_t CVyrVS::OnDefineScanMode(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  CVyrDefineScanModeData page;
  // The pointer and the length are tested first, so Copy is called only with a buffer that has at
  // least one byte. In each of the three cases nothing is sent.
  if (data == nullptr || length == 0 || !page.Copy(data, length)) {
    LogError("CVyrVS::OnDefineScanMode tmpDefineScanMode.Copy(lpData,dwDataLen) failed");
    return kVyrErrorFailed;
  }
  // The page code is the low six bits of byte 4, after the parameter header.
  switch (page.GetValue(CVyrDefineScanModeData::PageCode)) {
    // A byte 4 of 0xBA gives page code 0x3A, because its top two bits are not part of the code.
    case CVyrDefineScanModeData::kPageOptionControl:
      return OnDefineOptionControl(cdb, page);
    case CVyrDefineScanModeData::kPageReadControl:
      return OnDefineReadControl(cdb, page);
    case CVyrDefineScanModeData::kPageFilterControl:
      return OnDefineFilterControl(cdb, page);
    case CVyrDefineScanModeData::kPage3A:
      return OnDefineScanModePage3A(cdb, page);
    default:
      // An unlisted page is sent from the host's buffer with the host's length, whereas the listed
      // ones are sent from the local copy.
      return DriverExecWrite(cdb, data, length);
  }
}

// The page belongs to OnDefineScanMode and lives only until this call returns, so the reference
// must not be kept. What goes out is the copy's bytes and size: a change made to the block here
// would reach the scanner and leave the host's buffer as it was. The same holds for the other page
// handlers.
int32_t CVyrVS::OnDefineReadControl(const uint8_t* cdb, CVyrDefineScanModeData& data) {
  return DriverExecWrite(cdb, data.GetPtr(), data.GetSize());
}
int32_t CVyrVS::OnDefineFilterControl(const uint8_t* cdb, CVyrDefineScanModeData& data) {
  return DriverExecWrite(cdb, data.GetPtr(), data.GetSize());
}
int32_t CVyrVS::OnDefineOptionControl(const uint8_t* cdb, CVyrDefineScanModeData& data) {
  return DriverExecWrite(cdb, data.GetPtr(), data.GetSize());
}
int32_t CVyrVS::OnDefineScanModePage3A(const uint8_t* cdb, CVyrDefineScanModeData& data) {
  return DriverExecWrite(cdb, data.GetPtr(), data.GetSize());
}

// ---------------------------------------------------------------- SET IMPRINTER

int32_t CVyrVS::OnSetImprinter(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  // The data is checked before the CDB, so when both are null the data message is the one logged.
  // Either failure ends the command before anything is sent.
  CVyrImprinterData layer;
  if (data == nullptr || length == 0 || !layer.Copy(data, length)) {
    LogError("CVyrVS::OnSetImprinter tmpImprinterData.Copy(lpData,dwDataLen) failed");
    return kVyrErrorFailed;
  }
  if (cdb == nullptr) {
    LogError("CVyrVS::OnSetImprinter tmpImprinterCDB.Copy(lpData,dwDataLen) failed");
    return kVyrErrorFailed;
  }
  CVyrImprinterCDB imprinterCdb;
  VyrCopyCdb(imprinterCdb, cdb, kTenByteCdb);
  // The kind comes from the CDB here, while DEFINE SCAN MODE finds its page code in the data. The
  // layer is copied in either case, even if the default branch then sends the host's buffer.
  switch (imprinterCdb.GetPageCode()) {
    case CVyrImprinterCDB::kPageHead:
      return OnImprinterHead(cdb, layer);
    case CVyrImprinterCDB::kPageTextLayer:
      return OnImprinterTextLayer(cdb, layer);
    case CVyrImprinterCDB::kPageBitmapLayer:
      return OnImprinterBitmapLayer(cdb, layer);
    case CVyrImprinterCDB::kPageBitmapLayerInfo:
      return OnImprinterBitmapLayerInfo(cdb, layer);
    default:
      return DriverExecWrite(cdb, data, length);
  }
}

// As with the scan mode pages, the four imprinter handlers send the caller's local copy with its
// own size, and the reference is valid only during the call.
int32_t CVyrVS::OnImprinterHead(const uint8_t* cdb, CVyrImprinterData& data) {
  return DriverExecWrite(cdb, data.GetPtr(), data.GetSize());
}
int32_t CVyrVS::OnImprinterTextLayer(const uint8_t* cdb, CVyrImprinterData& data) {
  return DriverExecWrite(cdb, data.GetPtr(), data.GetSize());
}
int32_t CVyrVS::OnImprinterBitmapLayer(const uint8_t* cdb, CVyrImprinterData& data) {
  return DriverExecWrite(cdb, data.GetPtr(), data.GetSize());
}
int32_t CVyrVS::OnImprinterBitmapLayerInfo(const uint8_t* cdb, CVyrImprinterData& data) {
  return DriverExecWrite(cdb, data.GetPtr(), data.GetSize());
}

// ---------------------------------------------------------------- OBJECT POSITION

int32_t CVyrVS::OnObjectPosition(const uint8_t* cdb, uint32_t cdbLength) {
  // The CDB is taken with its given length: through ExecWrite or ExecRead
  // (length 0) it has no position type, which is out of range.
  CVyrObjectPositionCDB positionCdb(nullptr, 0);
  // The smaller of the two lengths is copied: 6 given bytes copy 6, and 12 copy 10. With a null
  // CDB or length 0 the block stays empty.
  if (cdb != nullptr && cdbLength != 0) VyrCopyCdb(positionCdb, cdb, std::min(cdbLength, kTenByteCdb));
  // With an empty block this throws before anything is sent, and OnCommand answers
  // kVyrErrorException. The length test above must therefore not be replaced by a fixed ten bytes,
  // or such a command would be sent with length 0.
  switch (positionCdb.GetValue(CVyrObjectPositionCDB::PositionType)) {
    case kPositionUnload:
      return OnObjectPositionUnload(cdb, cdbLength);
    case kPositionLoad:
      return OnObjectPositionLoad(cdb, cdbLength);
    case kPositionType2:
      return OnObjectPositionType2(cdb, cdbLength);
    case kPositionNextPage:
      return OnObjectPositionNextPage(cdb, cdbLength);
    case kPositionNextPage2:
      return OnObjectPositionNextPage2(cdb, cdbLength);
    default:
      // An unlisted position type is not refused; it goes to the scanner with the length the host
      // gave.
      return DriverExecNone(cdb, cdbLength);
  }
}

// The five position handlers pass cdbLength on as it is. Through OnCommand it is at least 1 here,
// since length 0 has already failed on the position type.
int32_t CVyrVS::OnObjectPositionUnload(const uint8_t* cdb, uint32_t cdbLength) {
  return DriverExecNone(cdb, cdbLength);
}
int32_t CVyrVS::OnObjectPositionLoad(const uint8_t* cdb, uint32_t cdbLength) { return DriverExecNone(cdb, cdbLength); }
int32_t CVyrVS::OnObjectPositionNextPage(const uint8_t* cdb, uint32_t cdbLength) {
  return DriverExecNone(cdb, cdbLength);
}
int32_t CVyrVS::OnObjectPositionNextPage2(const uint8_t* cdb, uint32_t cdbLength) {
  return DriverExecNone(cdb, cdbLength);
}
int32_t CVyrVS::OnObjectPositionType2(const uint8_t* cdb, uint32_t cdbLength) { return DriverExecNone(cdb, cdbLength); }

// ---------------------------------------------------------------- SERVICE

int32_t CVyrVS::OnService(const uint8_t* cdb, uint32_t cdbLength, uint8_t* data, uint32_t length) {
  // Expects a CDB that the caller has tested for null, as OnCommand does; the handler has no test
  // of its own.
  CVyrCdbData_ serviceCdb;
  VyrCopyCdb(serviceCdb, cdb, kTenByteCdb);
  // The sub-code is byte 2. With 0x47 there the data is read from the scanner, with 0x48 it is
  // written to it, with 0x65 the command goes without data, and 0x00 is refused.
  switch (RouteOfService(serviceCdb.At(2))) {
    case ServiceRoute::Read:
      return DriverExecRead(cdb, data, length);
    case ServiceRoute::Write:
      return DriverExecWrite(cdb, data, length);
    // Sent without data even when the host gave some.
    case ServiceRoute::None:
      return PassThroughNone(cdb, cdbLength);
    // Each route has its own case and there is no default, so a compiler that checks switches over
    // enums can report a route added later without a case.
    case ServiceRoute::Refused:
      break;
  }
  // Reached for refused sub-codes. No callback is called, so neither the scanner nor the error
  // notification hears of the command.
  return kVyrErrorUnlisted;
}

// ---------------------------------------------------------------- plain pass-through

int32_t CVyrVS::OnModeSelect(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  // In this group the choice of callback is the whole handler: write when the host's data goes to
  // the scanner, read when the scanner fills the host's buffer. The wrong one would still compile,
  // since both take the same arguments.
  return DriverExecWrite(cdb, data, length);
}
// There is no split by page code on this side; only SET IMPRINTER looks at the page.
int32_t CVyrVS::OnGetImprinter(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  return DriverExecRead(cdb, data, length);
}
// SCAN is sent as a command with data, so a null buffer is refused by ExecWithData with
// kVyrErrorNullPointer. A length of 0 with a valid pointer is passed on.
int32_t CVyrVS::OnScan(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  return DriverExecWrite(cdb, data, length);
}
// Although it is a check, its data goes to the scanner, hence the write callback. The outcome
// comes back as the callback's code.
int32_t CVyrVS::OnCheckScanSize(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  return DriverExecWrite(cdb, data, length);
}
int32_t CVyrVS::OnRescan(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  return DriverExecWrite(cdb, data, length);
}
int32_t CVyrVS::OnDiscard(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  return DriverExecWrite(cdb, data, length);
}
int32_t CVyrVS::OnSetWindow(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  return DriverExecWrite(cdb, data, length);
}
int32_t CVyrVS::OnSetAdjustData(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  return DriverExecWrite(cdb, data, length);
}
int32_t CVyrVS::OnInquiry(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  return DriverExecRead(cdb, data, length);
}
// The answer comes from the scanner by way of the host. Neither block of m_RequestSense is read or
// changed here.
int32_t CVyrVS::OnRequestSense(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  return DriverExecRead(cdb, data, length);
}
int32_t CVyrVS::OnGetWindow(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  return DriverExecRead(cdb, data, length);
}
// Passes on whichever page the host asks for; only DEFINE SCAN MODE tells the pages apart.
int32_t CVyrVS::OnGetScanMode(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  return DriverExecRead(cdb, data, length);
}
int32_t CVyrVS::OnGetAdjustData(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  return DriverExecRead(cdb, data, length);
}
int32_t CVyrVS::OnReceiveDiagnostic(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  return DriverExecRead(cdb, data, length);
}
int32_t CVyrVS::OnModeSense(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  return DriverExecRead(cdb, data, length);
}
// Uses the read callback, so the host must supply a buffer, as for the other reads.
int32_t CVyrVS::OnCommandC5(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  return DriverExecRead(cdb, data, length);
}
// This handler and the five below send no data and leave the length to PassThroughNone. A failure
// code from the host comes back unchanged.
int32_t CVyrVS::OnTestUnitReady(const uint8_t* cdb, uint32_t cdbLength) { return PassThroughNone(cdb, cdbLength); }
int32_t CVyrVS::OnReserveUnit(const uint8_t* cdb, uint32_t cdbLength) { return PassThroughNone(cdb, cdbLength); }
// Takes the path without data, whereas RECEIVE DIAGNOSTIC reads into the host's buffer.
int32_t CVyrVS::OnSendDiagnostic(const uint8_t* cdb, uint32_t cdbLength) { return PassThroughNone(cdb, cdbLength); }
int32_t CVyrVS::OnReleaseUnit(const uint8_t* cdb, uint32_t cdbLength) { return PassThroughNone(cdb, cdbLength); }
int32_t CVyrVS::OnStopBatch(const uint8_t* cdb, uint32_t cdbLength) { return PassThroughNone(cdb, cdbLength); }
int32_t CVyrVS::OnSleepControl(const uint8_t* cdb, uint32_t cdbLength) { return PassThroughNone(cdb, cdbLength); }
