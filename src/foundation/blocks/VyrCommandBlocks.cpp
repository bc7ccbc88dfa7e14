/*
 * Holds the default bytes of each command and the tables that say where its changeable fields lie.
 * A constructor, or MakeCDB for the scan mode query, writes the bytes with SetBytes; field reads
 * and writes then use an enum id from the header as the position in the table that GetFieldTable
 * returns. Table order must therefore follow the enum, not the byte order. The bytes have to be in
 * place before any field is set, because writing them again resets every field. READ and SEND
 * share one table, and the imprinter command has a table but no default bytes.
 */
#include "foundation/blocks/VyrCommandBlocks.h"

#include <array>

namespace {

using Field = CVyrFieldDescriptor;
using namespace vyrfield;


// Most commands keep their one changeable length in byte 4.
constexpr Field kByte4Table[] = {Byte(4)};

// The page code takes only the low six bits of byte 2, which is enough for the largest page in the
// header, 3Ah. The length is byte 4.
constexpr Field kGetScanModeTable[] = {Bits(2, 0x3F), Byte(4)};
constexpr Field kObjectPositionTable[] = {Bits(1, 0x1F)};
// Id 0 is the three-byte length at bytes 6-8 and id 1 the four-byte address at bytes 2-5. Swapping
// the entries to follow byte order would swap the two setters.
constexpr Field kGetMemoryTable[] = {BE24(6), BE32(2)};
// Byte 4 is reachable in two ways: as three bit fields (ids 1-3) and as the first byte of the
// big-endian word at bytes 4-5 (id 5). Writing the word replaces the bit fields. A word of 8500h,
// for example, reads back as bit 7 set, bit 6 clear and low bits 5.
constexpr Field kTransferTable[] = {Byte(2), Bits(4, 0x80), Bits(4, 0x40), Bits(4, 0x3F), BE24(6), BE16(4)};
constexpr Field kImprinterTable[] = {Byte(2), BE16(4)};

constexpr uint8_t kInquiry[] = {0x12, 0x00, 0x00, 0x00, 0x00, 0x00};
// Differs from the plain inquiry in bit 0 of byte 1, the bit IsCDBEx tests, and in the page code
// in byte 2.
constexpr uint8_t kInquiryEx[] = {0x12, 0x01, 0xF0, 0x00, 0x00, 0x00};
// Byte 4 is the parameter list length, so a fresh block announces 12 bytes.
constexpr uint8_t kModeSelect[] = {0x15, 0x10, 0x00, 0x00, 0x0C, 0x00};
constexpr uint8_t kSetWindow[] = {0x24, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x34, 0x00};
constexpr uint8_t kDefineScanMode[] = {0xD6, 0x10, 0x00, 0x00, 0x14, 0x00};
constexpr uint8_t kGetScanMode[] = {0xD5, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr uint8_t kObjectPosition[] = {0x31, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr uint8_t kStopBatch[] = {0xD8, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr uint8_t kGetScannerStatus[] = {0xC5, 0x00, 0x00, 0x00, 0x08, 0x00};
// Bytes 6-8 are the transfer length, so a fresh SEND announces 34h = 52 bytes until
// SetTransferLength or PrepareGammaHeader replaces it.
constexpr uint8_t kSend[] = {0x2A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x34, 0x00};
constexpr uint8_t kScan[] = {0x1B, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr uint8_t kCheckScanSize[] = {0xC6, 0x00, 0x00, 0x00, 0x00, 0x00};
// Rescan and discard carry a transfer length of 1, which the constructors
// write through the field engine after these bytes.
constexpr uint8_t kRescan[] = {0xC3, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr uint8_t kDiscard[] = {0xC4, 0x00, 0x00, 0x00, 0x00, 0x00};
// Byte 8 holds 20h = 32, the size of the block CVyrAdjustData builds. The class names no field for
// it, so the two sizes must be kept equal by hand.
constexpr uint8_t kSetAdjustData[] = {0xE1, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00};
constexpr uint8_t kGetMemory[] = {0x3B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr uint8_t kErrorClear[] = {0xC7, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr uint8_t kRead[] = {0x28, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

struct CommandName {
  uint8_t opcode;
  const char* name;
};

// Searched from the front, so a code entered twice would answer with its first name. The order is
// otherwise free.
constexpr CommandName kCommandNames[] = {
    {0x00, "TestUnitReady"},  {0x03, "RequestSense"}, {0x12, "Inquiry"},
    {0x15, "ModeSelect"},     {0x16, "ReserveUnit"},  {0x17, "ReleaseUnit"},
    {0x1A, "ModeSense"},      {0x1B, "Scan"},         {0x1C, "ReceiveDiagnostic"},
    {0x1D, "SendDiagnostic"}, {0x24, "SetWindow"},    {0x25, "GetWindow"},
    {0x28, "Read"},           {0x2A, "Send"},         {0x31, "ObjectPosition"},
    {0xC3, "Rescan"},         {0xC4, "Discard"},      {0xC6, "CheckScanSize"},
    {0xC7, "ErrorClear"},     {0xD5, "GetScanMode"},  {0xD6, "DefineScanMode"},
    {0xD8, "StopBatch"},      {0xD9, "SleepControl"}, {0xE0, "GetAdjustData"},
    {0xE1, "SetAdjustData"},  {0xE4, "GetImprinter"}, {0xE5, "SetImprinter"},
    {0xFF, "Service"},
};

}  // namespace

// Answers a string literal in every case, so the result is never null, stays valid for the whole
// run and must not be freed.
const char* GetCdbCommandName(uint8_t opcode) {
  for (const CommandName& entry : kCommandNames) {
    if (entry.opcode == opcode) return entry.name;
  }
  return "UnknownCommand";
}

// The table is local to this source file; this function is how the inline GetFieldTable overrides
// of READ and SEND in the header reach it.
CVyrCdbData::FieldTable CVyrTransferFields::Table() { return kTransferTable; }

// ---------------------------------------------------------------- INQUIRY

CVyrInquiryCDB::CVyrInquiryCDB() { SetBytes(kInquiry); }

CVyrCdbData::FieldTable CVyrInquiryCDB::GetFieldTable() const { return kByte4Table; }

// Byte 1 is read directly, not through the field table, so the size is checked first. A block
// taken over from the host may be empty or shorter than two bytes.
bool CVyrInquiryCDB::IsCDBEx() const {
  if (GetSize() < 2) return false;
  return (GetData()[1] & 0x01) != 0;
}

// Replaces all six bytes, so an allocation length set earlier is back to 0 and has to be set after
// this call.
bool CVyrInquiryCDB::MakeCDBEx() { return SetBytes(kInquiryEx); }

// ---------------------------------------------------------------- MODE SELECT, SET WINDOW, scan modes

CVyrModeSelectCDB::CVyrModeSelectCDB() { SetBytes(kModeSelect); }
CVyrCdbData::FieldTable CVyrModeSelectCDB::GetFieldTable() const { return kByte4Table; }

CVyrSetWindowCDB::CVyrSetWindowCDB() { SetBytes(kSetWindow); }

CVyrDefineScanModeCDB::CVyrDefineScanModeCDB() { SetBytes(kDefineScanMode); }
CVyrCdbData::FieldTable CVyrDefineScanModeCDB::GetFieldTable() const { return kByte4Table; }

// Until this has run the block is empty and both setters are refused. Running it again puts the
// page code and the length back to 0.
bool CVyrGetScanModeCDB::MakeCDB() { return SetBytes(kGetScanMode); }
CVyrCdbData::FieldTable CVyrGetScanModeCDB::GetFieldTable() const { return kGetScanModeTable; }

// ---------------------------------------------------------------- OBJECT POSITION, STOP BATCH, status

CVyrObjectPositionCDB::CVyrObjectPositionCDB(uint32_t positionType) {
  // The field is written only once the bytes exist. During construction the virtual GetFieldTable
  // resolves to this class's own override, so the id finds the right table. Position type 1 gives
  // 31 01 followed by eight zero bytes.
  if (SetBytes(kObjectPosition)) SetValue(PositionType, positionType);
}

CVyrObjectPositionCDB::CVyrObjectPositionCDB(const uint8_t* bytes, uint32_t length) {
  if (bytes != nullptr && length != 0) Copy(bytes, length);
}

CVyrCdbData::FieldTable CVyrObjectPositionCDB::GetFieldTable() const { return kObjectPositionTable; }

CVyrStopBatchCDB::CVyrStopBatchCDB() { SetBytes(kStopBatch); }

CVyrGetScannerStatusCDB::CVyrGetScannerStatusCDB() { SetBytes(kGetScannerStatus); }
CVyrCdbData::FieldTable CVyrGetScannerStatusCDB::GetFieldTable() const { return kByte4Table; }

// ---------------------------------------------------------------- SEND

CVyrSendCDB::CVyrSendCDB() { SetBytes(kSend); }

// Fills in a block that already holds the SEND bytes. For the back side, code 5 and 256 bytes,
// byte 2 becomes 03, byte 4 becomes 80h + 40h + 05h = C5h, and bytes 6-8 become 00 01 00. Fields
// written before a refusal stay written.
bool CVyrSendCDB::PrepareGammaHeader(uint32_t side, uint32_t qualifierCode, uint32_t length, bool markFullColor) {
  if (qualifierCode == 0) return false;
  if (!SetValue(TransferDataType, kDataTypeGamma)) return false;
  // Bit 7 is only ever set here, never cleared. When the step is skipped for code 28 the bit keeps
  // its former value; on a fresh block byte 4 then ends as 1Ch for the front and 5Ch for the back.
  if (markFullColor || qualifierCode != kQualifierFullColor) {
    if (!SetValue(QualifierBit7, 1)) return false;
  }
  // Written for both sides, so a block reused for the front loses the bit of an earlier back
  // header. Any side other than kVyrSideBack counts as front.
  if (!SetValue(QualifierBit6, side == kVyrSideBack ? 1 : 0)) return false;
  if (!SetValue(QualifierLowBits, qualifierCode)) return false;
  return SetValue(TransferLength, length);
}

// ---------------------------------------------------------------- SCAN and its relatives

CVyrScanCDB::CVyrScanCDB() { SetBytes(kScan); }
CVyrCdbData::FieldTable CVyrScanCDB::GetFieldTable() const { return kByte4Table; }

// The SCAN constructor has already run and left its own bytes; this call replaces them, operation
// code included.
CVyrCheckScanSizeCDB::CVyrCheckScanSizeCDB() { SetBytes(kCheckScanSize); }

// Names its table outright instead of going through GetFieldTable. That table is the one SCAN uses
// too, so id 0 is byte 4 by either route.
uint32_t CVyrCheckScanSizeCDB::GetOwnValue(uint32_t id) const { return GetValueIn(kByte4Table, id); }

bool CVyrCheckScanSizeCDB::SetOwnValue(uint32_t id, uint32_t value) { return SetValueIn(kByte4Table, id, value); }

CVyrRescanCDB::CVyrRescanCDB() {
  // The finished block is C3 00 00 00 01 00. The length is skipped if the bytes could not be
  // stored.
  if (SetBytes(kRescan)) SetValue(TransferLength, 1);
}
CVyrCdbData::FieldTable CVyrRescanCDB::GetFieldTable() const { return kByte4Table; }

CVyrDiscardCDB::CVyrDiscardCDB() {
  if (SetBytes(kDiscard)) SetValue(TransferLength, 1);
}
CVyrCdbData::FieldTable CVyrDiscardCDB::GetFieldTable() const { return kByte4Table; }

// ---------------------------------------------------------------- adjust data, memory, error clear

CVyrSetAdjustDataCDB::CVyrSetAdjustDataCDB() { SetBytes(kSetAdjustData); }

CVyrGetMemoryCDB::CVyrGetMemoryCDB() { SetBytes(kGetMemory); }
CVyrCdbData::FieldTable CVyrGetMemoryCDB::GetFieldTable() const { return kGetMemoryTable; }

CVyrErrorClearCDB::CVyrErrorClearCDB() { SetBytes(kErrorClear); }

// ---------------------------------------------------------------- READ

CVyrReadCDB::CVyrReadCDB(uint32_t dataType, uint32_t qualifier) { SetDataType(dataType, qualifier); }

// An answer of 0 tells SetDataType to leave the length alone. The qualifier matters only for
// detection results: 80h with qualifier 5 gives 32 bytes, with qualifier 0 it gives 16, the room
// four 32-bit values need.
uint32_t CVyrReadCDB::DefaultTransferLength(uint32_t dataType, uint32_t qualifier) {
  switch (dataType) {
    case kDetectionResult:
      // The slant-related qualifiers answer in the long format.
      return (qualifier == 5 || qualifier == 7 || qualifier == 21 || qualifier == 23) ? 32 : 16;
    case kPanelData:
    case kColorOrGray:
      return 8;
    case kType85:
    case kPaperInFeeder:
      return 1;
    case kServiceData:
      return 128;
    case kType8E:
      return 98;
    case kType9B:
      return 16;
    // Document detection (8Bh) and type 0 end here, so their callers have to set the transfer
    // length themselves.
    default:
      return 0;
  }
}

// Starts again from the default bytes, so a transfer length set earlier is lost. Type 80h with
// qualifier 5 gives 28 00 80 00 00 05 00 00 20 00.
bool CVyrReadCDB::SetDataType(uint32_t dataType, uint32_t qualifier) {
  if (!SetBytes(kRead)) return false;
  const uint32_t length = DefaultTransferLength(dataType, qualifier);
  if (length != 0) {
    // For these two types the type goes in ahead of the length, so a refused length leaves a block
    // that already names its type. The later write repeats the same value.
    if (dataType == kDetectionResult || dataType == kServiceData) {
      if (!SetValue(TransferDataType, dataType)) return false;
    }
    if (!SetValue(TransferLength, length)) return false;
  }
  if (!SetValue(TransferDataType, dataType)) return false;
  return SetValue(DataTypeQualifier, qualifier);
}

// Clearing the qualifier word zeroes bytes 4 and 5, and with them the three qualifier bit fields.
bool CVyrReadCDB::SetTransferDataType(uint32_t dataType) {
  if (!SetValue(TransferDataType, dataType)) return false;
  return SetValue(DataTypeQualifier, 0);
}

// ---------------------------------------------------------------- imprinter

CVyrCdbData::FieldTable CVyrImprinterCDB::GetFieldTable() const { return kImprinterTable; }
