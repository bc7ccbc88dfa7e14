/*
 * Builds and reads a fixed-format SCSI sense block on top of the CVyrCdbData field engine. Field
 * ids index a descriptor table that gives the byte offset and mask, so reads and writes by id both
 * go through that table. The presets funnel into SetPreset, and the sense tests compare key and
 * code through IsSenseCode, the mirror of SetSenseCode. The auxiliary value lives beside the bytes
 * and is never part of them.
 */
#include "foundation/blocks/VyrRequestSenseData.h"

namespace {

using Field = CVyrFieldDescriptor;

// Rows are looked up by EField value, so their order must match the enum. The static_assert below
// checks only the number of rows; two swapped rows would still compile.
constexpr Field kSenseTable[] = {
    {kVyrFieldBits, 0, 0x80},  // valid
    {kVyrFieldBits, 0, 0x7F},  // response code
    {kVyrFieldByte, 1, 0},     // segment number
    {kVyrFieldBits, 2, 0x80},  // filemark
    {kVyrFieldBits, 2, 0x40},  // end of medium
    {kVyrFieldBits, 2, 0x20},  // ILI
    {kVyrFieldBits, 2, 0x0F},  // sense key
    {kVyrFieldBE32, 3, 0},     // information
    {kVyrFieldByte, 7, 0},     // additional sense length
    {kVyrFieldBE32, 8, 0},     // command-specific information
    {kVyrFieldByte, 12, 0},    // ASC
    {kVyrFieldByte, 13, 0},    // ASCQ
};
static_assert(std::size(kSenseTable) == CVyrRequestSenseData::ASCQ + 1);

}  // namespace

CVyrRequestSenseData::CVyrRequestSenseData() {
  // F0h is the valid bit 80h plus response code 70h. Byte 0 is touched only once the block has its
  // size.
  if (SetSize(kSenseLength)) At(0) = 0xF0;
}

CVyrRequestSenseData& CVyrRequestSenseData::operator=(const CVyrRequestSenseData& other) {
  CVyrCdbData::operator=(other);
  return *this;
}

CVyrCdbData::FieldTable CVyrRequestSenseData::GetFieldTable() const { return kSenseTable; }

bool CVyrRequestSenseData::CopyMembers(CVyrCdbData& destination) const {
  auto* other = dynamic_cast<CVyrRequestSenseData*>(&destination);
  if (other == nullptr) return false;
  other->m_dwAuxiliary = m_dwAuxiliary;
  return true;
}

// The writes are not rolled back: if a later one is refused, the earlier fields already hold new
// values. Fields outside these four keep their contents.
bool CVyrRequestSenseData::SetPreset(uint32_t ili, uint32_t key, uint32_t asc, uint32_t ascq) {
  return SetValue(ILI, ili) && SetValue(SenseKey, key) && SetValue(ASC, asc) && SetValue(ASCQ, ascq);
}

bool CVyrRequestSenseData::SetNoSense() { return SetPreset(0, kKeyNoSense, 0x00, 0x00); }

bool CVyrRequestSenseData::SetInformationBytes(uint32_t residue) {
  if (!SetNoSense()) return false;
  // ILI must follow SetNoSense, which clears it.
  if (!SetValue(ILI, 1)) return false;
  return SetValue(Information, residue);
}

bool CVyrRequestSenseData::SetErrorMediumNotPresent() { return SetPreset(0, kKeyMediumError, 0x3A, 0x00); }
bool CVyrRequestSenseData::SetErrorPaperJam() { return SetPreset(0, kKeyMediumError, 0x80, 0x00); }
bool CVyrRequestSenseData::SetErrorDoubleFeed() { return SetPreset(0, kKeyMediumError, 0x81, 0x01); }

bool CVyrRequestSenseData::SetErrorVersionMismatch() {
  m_dwAuxiliary = 0;
  return SetPreset(0, kKeyHardwareError, 0x80, 0x04);
}

bool CVyrRequestSenseData::SetErrorCommandSequence() { return SetPreset(0, kKeyIllegalRequest, 0x2C, 0x00); }
// Shares code 3A00h with medium not present; only the sense key tells the two apart.
bool CVyrRequestSenseData::SetErrorNoMorePaper() { return SetPreset(0, kKeyIllegalRequest, 0x3A, 0x00); }
bool CVyrRequestSenseData::SetErrorOutOfMemory() { return SetPreset(0, kKeyIllegalRequest, 0x55, 0x00); }
bool CVyrRequestSenseData::SetUnKnownError() { return SetPreset(0, kKeyDataProtect, 0x01, 0x00); }
bool CVyrRequestSenseData::SetErrorWifiOn() { return SetPreset(0, kKeyDataProtect, 0x02, 0x01); }
bool CVyrRequestSenseData::SetErrorWifiOff() { return SetPreset(0, kKeyDataProtect, 0x02, 0x02); }
bool CVyrRequestSenseData::SetAbortError() { return SetPreset(0, kKeyAbortedCommand, 0x00, 0x00); }

// Code 0x8101 gives ASC 0x81 and ASCQ 0x01.
bool CVyrRequestSenseData::SetSenseCode(uint32_t key, uint32_t code) {
  // Only the low 16 bits of the code form ASC and ASCQ.
  return SetPreset(0, key, (code >> 8) & 0xFF, code & 0xFF);
}

uint32_t CVyrRequestSenseData::GetCode() const { return (GetValue(ASC) << 8) | GetValue(ASCQ); }

bool CVyrRequestSenseData::IsSenseCode(uint32_t key, uint32_t code) const {
  return GetValue(SenseKey) == key && GetCode() == (code & 0xFFFF);
}

bool CVyrRequestSenseData::IsNoSense() const { return IsSenseCode(kKeyNoSense, kCodeNone); }

bool CVyrRequestSenseData::IsError() const {
  // IsNoSense ignores ILI, so a short read with key 0 already leaves here; the ILI test below
  // matters for the remaining keys and codes.
  if (IsNoSense() || IsMediumNotPresent() || IsNoMorePaper() || IsPowerOnReset()) return false;
  return !IsILISet();
}

bool CVyrRequestSenseData::GetSenseCode(uint8_t& key, uint16_t& code) const {
  key = static_cast<uint8_t>(GetValue(SenseKey));
  code = static_cast<uint16_t>(GetCode());
  return true;
}
