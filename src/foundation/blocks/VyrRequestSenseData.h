// The 14 bytes of fixed-format sense data that a REQUEST SENSE returns
// after a command ended in CHECK CONDITION.
//
// The host copies these bytes out as they stand, so the layout is a wire
// format. Every field but byte 0 goes through the block engine; the presets
// write ILI, sense key, ASC and ASCQ in that order and stop at the first
// refused write. The additional sense length stays 0: nothing writes it.
#pragma once

#include <cstdint>

#include "foundation/blocks/VyrCdbData.h"

class CVyrRequestSenseData : public CVyrCdbData {
 public:
  enum EField : uint32_t {
    Valid = 0,
    ResponseCode = 1,
    SegmentNumber = 2,
    Filemark = 3,
    EndOfMedium = 4,
    ILI = 5,
    SenseKey = 6,
    Information = 7,
    AdditionalSenseLength = 8,
    CommandSpecificInformation = 9,
    ASC = 10,
    ASCQ = 11,
  };
  enum ESenseKey : uint32_t {
    kKeyNoSense = 0x00,
    kKeyMediumError = 0x03,
    kKeyHardwareError = 0x04,
    kKeyIllegalRequest = 0x05,
    kKeyUnitAttention = 0x06,
    kKeyDataProtect = 0x07,
    kKeyAbortedCommand = 0x0B,
  };
  // ASC x 256 + ASCQ of the conditions the system tells apart.
  enum ESenseCode : uint32_t {
    kCodeNone = 0x0000,
    kCodeMediumNotPresent = 0x3A00,
    kCodePowerOnReset = 0x2900,
    kCodeCommandSequence = 0x2C00,
    kCodePaperJam = 0x8000,
    kCodeCoverOpen = 0x8001,
    kCodeDoubleFeed = 0x8101,
    kCodeSkew = 0x8102,
    kCodeStaple = 0x8104,
    kCodeFeedError = 0x8107,
    kCodeVersionMismatch = 0x8004,
    kCodeOutOfMemory = 0x5500,
    kCodeUnknownError = 0x0100,
    kCodeWifiOn = 0x0201,
    kCodeWifiOff = 0x0202,
  };
  static constexpr uint32_t kSenseLength = 14;

  // 14 bytes: F0h (valid, current error in fixed format), then zeros.
  CVyrRequestSenseData();
  CVyrRequestSenseData(const CVyrRequestSenseData& other) = default;
  // Assignment takes the bytes only; the auxiliary value stays.
  CVyrRequestSenseData& operator=(const CVyrRequestSenseData& other);
  using CVyrCdbData::operator=;

  CVyrRequestSenseData* CreateNew() const override { return new CVyrRequestSenseData(); }
  bool CopyMembers(CVyrCdbData& destination) const override;

  // ---- presets
  bool SetNoSense();
  // A short read: no sense with ILI set and the residue (bytes asked for
  // minus bytes delivered) in the information field.
  bool SetInformationBytes(uint32_t residue);
  bool SetErrorMediumNotPresent();
  bool SetErrorPaperJam();
  bool SetErrorDoubleFeed();
  bool SetErrorVersionMismatch();
  bool SetErrorCommandSequence();
  bool SetErrorNoMorePaper();
  bool SetErrorOutOfMemory();
  bool SetUnKnownError();
  bool SetErrorWifiOn();
  bool SetErrorWifiOff();
  bool SetAbortError();
  // ILI 0, the key, ASC = high byte and ASCQ = low byte of the code.
  bool SetSenseCode(uint32_t key, uint32_t code);

  // ---- tests
  bool IsNoSense() const;
  bool IsMediumNotPresent() const { return IsSenseCode(kKeyMediumError, kCodeMediumNotPresent); }
  bool IsNoMorePaper() const { return IsSenseCode(kKeyIllegalRequest, kCodeMediumNotPresent); }
  bool IsPowerOnReset() const { return IsSenseCode(kKeyUnitAttention, kCodePowerOnReset); }
  bool IsILISet() const { return GetValue(ILI) == 1; }
  // A real error: not one of the four conditions above and no ILI.
  bool IsError() const;
  bool IsPaperJam() const { return IsSenseCode(kKeyMediumError, kCodePaperJam); }
  bool IsCoverOpen() const { return IsSenseCode(kKeyMediumError, kCodeCoverOpen); }
  bool IsDoubleFeed() const { return IsSenseCode(kKeyMediumError, kCodeDoubleFeed); }
  bool IsSkew() const { return IsSenseCode(kKeyMediumError, kCodeSkew); }
  bool IsStaple() const { return IsSenseCode(kKeyMediumError, kCodeStaple); }
  bool IsFeedError() const { return IsSenseCode(kKeyMediumError, kCodeFeedError); }
  bool IsSenseCode(uint32_t key, uint32_t code) const;
  // The key and ASC x 256 + ASCQ; always true.
  bool GetSenseCode(uint8_t& key, uint16_t& code) const;

  uint32_t GetAuxiliaryValue() const { return m_dwAuxiliary; }
  void ResetAuxiliaryValue() { m_dwAuxiliary = 0; }

 protected:
  FieldTable GetFieldTable() const override;

 private:
  bool SetPreset(uint32_t ili, uint32_t key, uint32_t asc, uint32_t ascq);
  uint32_t GetCode() const;

  uint32_t m_dwAuxiliary = 0;
};
