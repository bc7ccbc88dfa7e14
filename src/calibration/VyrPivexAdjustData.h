// SET ADJUST DATA of the Korrix scanner: the command block that announces
// the 40-byte layout, and the adjust-data blocks that carry, per side, the
// analogue front end's gain and offset registers of the three colours and
// the LEDs' power and current.
//
// The block is a plain field table: the front side in bytes 0-19, the back
// in bytes 20-39 with the same layout (gain R G B, reserved, offset R G B,
// reserved, LED power R G B and LED current, 16 bits each, big-endian; four
// reserved bytes). A new block is empty; its user sizes it to the command's
// parameter list length before writing. Every write is all or nothing: a
// value too large for its field, an empty block or one that ends before a
// field it writes refuses the whole write and leaves every byte as it was.
// Reading a field the block does not hold answers 0.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "foundation/blocks/VyrCdbData.h"

// E1 00 00 00 00 03 00 00 28 00: qualifier 0003h, 40 bytes of data.
class CVyrPivexSetAdjustDataCDB : public CVyrCdbData {
 public:
  enum EField : uint32_t { DataTypeQualifier = 0, ParameterListLength = 1 };
  static constexpr uint32_t kQualifier = 0x0003;
  static constexpr uint32_t kDataLength = 40;

  CVyrPivexSetAdjustDataCDB();
  CVyrPivexSetAdjustDataCDB* CreateNew() const override { return new CVyrPivexSetAdjustDataCDB(); }
  using CVyrCdbData::operator=;
  // One of the two fields by id; 0 for a field the block does not hold.
  uint32_t GetDataContent(uint32_t id) const { return GetValueOr(id, 0); }
  bool SetDataContent(uint32_t id, uint32_t value);

 protected:
  FieldTable GetFieldTable() const override;
};

// The accessors by side and colour; side 0 is the front, any other the back.
class CVyrAdjustDataCore : public CVyrCdbData {
 public:
  enum ESide : uint32_t { FRONT = 0, BACK = 1 };

  CVyrAdjustDataCore* CreateNew() const override = 0;
  // The gain and offset of the first colour; SetGain and SetOffset write
  // all three colours of the side.
  virtual uint32_t GetGain(uint32_t side) const = 0;
  virtual bool SetGain(uint32_t side, uint32_t value) = 0;
  virtual uint32_t GetOffset(uint32_t side) const = 0;
  virtual bool SetOffset(uint32_t side, uint32_t value) = 0;
  virtual uint32_t GetLEDPowerRed(uint32_t side) const = 0;
  virtual bool SetLEDPowerRed(uint32_t side, uint32_t value) = 0;
  virtual uint32_t GetLEDPowerGreen(uint32_t side) const = 0;
  virtual bool SetLEDPowerGreen(uint32_t side, uint32_t value) = 0;
  virtual uint32_t GetLEDPowerBlue(uint32_t side) const = 0;
  virtual bool SetLEDPowerBlue(uint32_t side, uint32_t value) = 0;
  // Not every layout has an LED current: logs so and answers false.
  virtual bool SetLEDCurrent(uint32_t side, uint32_t value);
};

class CVyrPivexAdjustData : public CVyrAdjustDataCore {
 public:
  // Field ids: the front's, then the back's at kBackFields further.
  enum EField : uint32_t {
    GainRed = 0,
    GainGreen = 1,
    GainBlue = 2,
    GainReserved = 3,
    OffsetRed = 4,
    OffsetGreen = 5,
    OffsetBlue = 6,
    OffsetReserved = 7,
    LEDPowerRed = 8,
    LEDPowerGreen = 9,
    LEDPowerBlue = 10,
    LEDCurrent = 11,
  };
  static constexpr uint32_t kBackFields = 12;
  static constexpr uint32_t kFieldCount = 24;
  static constexpr uint32_t kSideBytes = 20;

  CVyrPivexAdjustData* CreateNew() const override { return new CVyrPivexAdjustData(); }
  using CVyrCdbData::operator=;

  uint32_t GetGain(uint32_t side) const override { return GetValue(FieldOf(side, GainRed)); }
  bool SetGain(uint32_t side, uint32_t value) override;
  uint32_t GetOffset(uint32_t side) const override { return GetValue(FieldOf(side, OffsetRed)); }
  bool SetOffset(uint32_t side, uint32_t value) override;
  uint32_t GetLEDPowerRed(uint32_t side) const override { return GetValue(FieldOf(side, LEDPowerRed)); }
  bool SetLEDPowerRed(uint32_t side, uint32_t value) override { return SetValue(FieldOf(side, LEDPowerRed), value); }
  uint32_t GetLEDPowerGreen(uint32_t side) const override { return GetValue(FieldOf(side, LEDPowerGreen)); }
  bool SetLEDPowerGreen(uint32_t side, uint32_t value) override {
    return SetValue(FieldOf(side, LEDPowerGreen), value);
  }
  uint32_t GetLEDPowerBlue(uint32_t side) const override { return GetValue(FieldOf(side, LEDPowerBlue)); }
  bool SetLEDPowerBlue(uint32_t side, uint32_t value) override { return SetValue(FieldOf(side, LEDPowerBlue), value); }

  // Any field by id 0-23, the reserved bytes 3, 7, 23 and 27 included.
  // GetValue answers 0 for a field the block does not hold; SetValue
  // refuses it.
  uint32_t GetValue(uint32_t id) const override { return GetValueOr(id, 0); }
  bool SetValue(uint32_t id, uint32_t value) override;

  // The id of a front field on the given side.
  static uint32_t FieldOf(uint32_t side, uint32_t frontField) {
    return side == FRONT ? frontField : frontField + kBackFields;
  }

 protected:
  FieldTable GetFieldTable() const override;
  // Writes one value into several fields, or none when any refuses.
  bool SetAll(std::initializer_list<uint32_t> ids, uint32_t value);
};

// The block the calibration uses: the same layout with the LED current.
class CVyrStrandelAdjustData : public CVyrPivexAdjustData {
 public:
  CVyrStrandelAdjustData* CreateNew() const override { return new CVyrStrandelAdjustData(); }
  using CVyrCdbData::operator=;
  bool SetLEDCurrent(uint32_t side, uint32_t value) override { return SetValue(FieldOf(side, LEDCurrent), value); }
};
