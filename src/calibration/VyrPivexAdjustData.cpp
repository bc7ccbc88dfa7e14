/*
 * Maps numbered fields to byte positions in the adjust-data command and its data block, and guards
 * the writes to them. Each class hands its table to the CVyrCdbData base through GetFieldTable.
 * Single writes pass through SetValue or SetDataContent, while gain and offset go through SetAll,
 * so that the three colours of a side change together.
 */
#include "calibration/VyrPivexAdjustData.h"

#include <iterator>

#include "foundation/log/LogFile.h"

namespace {

using vyrfield::BE16;
using vyrfield::BE24;
using vyrfield::Byte;
using Field = CVyrFieldDescriptor;

constexpr uint8_t kSetAdjustData[] = {0xE1, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x28, 0x00};
// In the bytes above, BE16(4) reads 00 03 as 3 and BE24(6) reads 00 00 28 as 40.
constexpr Field kCommandTable[] = {BE16(4), BE24(6)};

// The order must follow EField, back fields 12 further on: LEDCurrent is entry 11 at byte 14, and
// entry 23 at byte 34 for the back.
constexpr Field kAdjustTable[] = {
    // front
    Byte(0), Byte(1), Byte(2), Byte(3), Byte(4), Byte(5), Byte(6), Byte(7), BE16(8), BE16(10), BE16(12), BE16(14),
    // back
    Byte(20), Byte(21), Byte(22), Byte(23), Byte(24), Byte(25), Byte(26), Byte(27), BE16(28), BE16(30), BE16(32),
    BE16(34)};
static_assert(std::size(kAdjustTable) == CVyrPivexAdjustData::kFieldCount);

}  // namespace

CVyrPivexSetAdjustDataCDB::CVyrPivexSetAdjustDataCDB() { SetBytes(kSetAdjustData); }

CVyrCdbData::FieldTable CVyrPivexSetAdjustDataCDB::GetFieldTable() const { return kCommandTable; }

bool CVyrPivexSetAdjustDataCDB::SetDataContent(uint32_t id, uint32_t value) {
  return HasField(id) && CVyrCdbData::SetValue(id, value);
}

bool CVyrAdjustDataCore::SetLEDCurrent(uint32_t, uint32_t) {
  CLogFile::Printf("SetLEDCurrent not implemented");
  return false;
}

CVyrCdbData::FieldTable CVyrPivexAdjustData::GetFieldTable() const { return kAdjustTable; }

bool CVyrPivexAdjustData::SetValue(uint32_t id, uint32_t value) {
  return HasField(id) && CVyrCdbData::SetValue(id, value);
}

bool CVyrPivexAdjustData::SetAll(std::initializer_list<uint32_t> ids, uint32_t value) {
  // Every field is checked before the first is written: the byte fields
  // share one width, so a value one of them takes all of them take.
  for (uint32_t id : ids) {
    // The 0xFF limit suits byte fields only; a 16-bit LED field passed here would be refused from
    // 256 up.
    if (!HasField(id) || value > 0xFFu) return false;
  }
  for (uint32_t id : ids) {
    if (!CVyrCdbData::SetValue(id, value)) return false;
  }
  return true;
}

bool CVyrPivexAdjustData::SetGain(uint32_t side, uint32_t value) {
  return SetAll({FieldOf(side, GainRed), FieldOf(side, GainGreen), FieldOf(side, GainBlue)}, value);
}

bool CVyrPivexAdjustData::SetOffset(uint32_t side, uint32_t value) {
  return SetAll({FieldOf(side, OffsetRed), FieldOf(side, OffsetGreen), FieldOf(side, OffsetBlue)}, value);
}
