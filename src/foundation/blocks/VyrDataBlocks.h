// Data blocks that come back from the scanner or carry smaller settings:
// READ results, INQUIRY and extended INQUIRY answers, the SCAN, RESCAN and
// DISCARD data, the imprinter data and the SET ADJUST DATA block.
//
// The scanner decides how many bytes it answers. Readers that settings
// queries and result handling call on such answers (extended inquiry, the
// slant result, the inquiry texts) answer from the bytes when the block
// holds the field and from a fallback otherwise, so a short answer never
// throws out of a query. GetValue keeps the engine's out-of-range rule.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/blocks/VyrCdbData.h"

// The READ data: one table for every result format over the same bytes;
// the caller uses the ids of the format it read.
class CVyrReadData : public CVyrCdbData {
 public:
  enum EField : uint32_t {
    // service data (8Ch, 128 bytes)
    ServiceTopOffset = 0,  // micrometres
    VersionFront = 1,
    VersionBack = 2,
    // auto size (80h/0) and paper size (80h/4; x and y are 5 and 6)
    AutoSizeUpperLeftX = 3,
    AutoSizeUpperLeftY = 4,
    AutoSizeWidth = 5,
    AutoSizeLength = 6,
    // margin (80h/1)
    MarginLeft = 7,
    MarginTop = 8,
    MarginRight = 9,
    MarginBottom = 10,
    // colour or gray (9Ah)
    DCGResultFront = 11,
    DCGColorLinesFront = 12,
    DCGResultBack = 13,
    DCGColorLinesBack = 14,
    // four corners (slant result)
    LeftTopX = 15,
    LeftTopY = 16,
    RightTopX = 17,
    RightTopY = 18,
    LeftBottomX = 19,
    LeftBottomY = 20,
    RightBottomX = 21,
    RightBottomY = 22,
    SlantExtra1 = 23,
    SlantExtra2 = 24,
    // one-byte states
    PaperInFeeder = 25,
    StateBit3 = 26,
    // panel data and event status (84h): 27 .. 48
    PanelFirst = 27,
    PanelLast = 48,
    // blank page
    FrontChangePointX = 49,
    FrontChangePointY = 50,
    BackChangePointX = 51,
    BackChangePointY = 52,
    // patch code
    Patchcode = 53,
    PatchcodeType = 54,
    // word and array
    Word0 = 55,
    ArrayFrom2 = 56,
  };
  // An auto-size or paper-size value the scanner has not finished measuring.
  static constexpr uint32_t kNotReady = 0xFFFFFFFFu;

  CVyrReadData() = default;
  CVyrReadData* CreateNew() const override { return new CVyrReadData(); }
  bool CopyMembers(CVyrCdbData& destination) const override;
  CVyrReadData& operator=(const CVyrReadData& other);
  CVyrReadData(const CVyrReadData& other) = default;
  using CVyrCdbData::operator=;

  // A slant-result value (LeftTopX .. SlantExtra2); 0 when the answer is
  // too short for it (the short detection-result format holds 32 bytes).
  uint32_t GetSlantValue(uint32_t id) const;

  void SetMarked() { m_bMarked = true; }
  bool IsMarked() const { return m_bMarked; }

 protected:
  FieldTable GetFieldTable() const override;

 private:
  bool m_bMarked = false;
};

// The standard INQUIRY answer; three readers copy fixed runs out as text.
class CVyrInquiryData : public CVyrCdbData {
 public:
  static constexpr size_t kRevisionLevelLength = 4;  // from byte 32
  static constexpr size_t kProductPrefixLength = 8;  // from byte 16
  static constexpr size_t kVendorPrefixLength = 6;   // from byte 8

  CVyrInquiryData() = default;
  CVyrInquiryData* CreateNew() const override { return new CVyrInquiryData(); }
  using CVyrCdbData::operator=;

  // Each writes a NUL-terminated text into `text` (`size` bytes, at least one
  // more than the run). False, with an empty text when there is room for
  // one, when the buffer is too small or the answer too short.
  bool GetRevisionLevel(char* text, size_t size) const;
  bool GetProductIdentificationPrefix(char* text, size_t size) const;
  bool GetVendorIdentificationPrefix(char* text, size_t size) const;

 private:
  bool CopyText(size_t offset, size_t length, char* text, size_t size) const;
};

// The extended inquiry answer (page F0h). Base resolutions and platen size
// come from the bytes when the answer holds at least 45 bytes and the field
// itself, else from fallback values kept beside the bytes.
class CVyrInquiryExData : public CVyrCdbData {
 public:
  enum EField : uint32_t {
    BaseXResolution = 0,
    BaseYResolution = 1,
    Byte9High = 2,
    Byte9Low = 3,
    Word10 = 4,
    Word12 = 5,
    Word14 = 6,
    Word16 = 7,
    Word18 = 8,
    MaxWidth = 9,
    MaxLength = 10,
    Byte28 = 11,
    Value29 = 12,
    Byte29Bit7 = 13,
    Byte29Bit6 = 14,
    Byte29Bit5 = 15,
    Byte29Bit4 = 16,
    Byte29Bit3 = 17,
    Byte31Bit7 = 18,
    Byte31Bit6 = 19,
    Byte31Bit5 = 20,
    Wifi = 21,
    Value34 = 22,
    Byte38 = 23,
    PlatenWidth = 24,
    PlatenLength = 25,
    ImageWidth = 26,
    ExtendedMaxLength = 27,
  };
  // Answers shorter than this use the fallbacks for base resolutions and platen.
  static constexpr uint32_t kMinimumLengthForBaseValues = 45;
  // The length the system asks for.
  static constexpr uint32_t kRequestedLength = 64;

  CVyrInquiryExData() = default;
  CVyrInquiryExData* CreateNew() const override { return new CVyrInquiryExData(); }
  bool CopyMembers(CVyrCdbData& destination) const override;
  CVyrInquiryExData& operator=(const CVyrInquiryExData& other);
  CVyrInquiryExData(const CVyrInquiryExData& other) = default;
  using CVyrCdbData::operator=;

  // Fallbacks 600 x 600 dpi with a 10208 x 14028 pixel platen.
  void SetAlternateFallbacks();

  uint32_t GetBaseXResolution() const;
  uint32_t GetBaseYResolution() const;
  uint32_t GetPlatenWidth() const;
  uint32_t GetPlatenLength() const;
  // Read from the bytes; 0 when the answer is too short for them.
  uint32_t GetMaxWidth() const { return GetValueOr(MaxWidth, 0); }
  uint32_t GetMaxLength() const { return GetValueOr(MaxLength, 0); }
  uint32_t GetImageWidth() const { return GetValueOr(ImageWidth, 0); }
  uint32_t GetExtendedMaxLength() const { return GetValueOr(ExtendedMaxLength, 0); }
  bool IsWifi() const { return GetValueOr(Wifi, 0) != 0; }

  uint32_t GetFallbackBaseXResolution() const { return m_dwBaseXResolution; }
  uint32_t GetFallbackBaseYResolution() const { return m_dwBaseYResolution; }
  uint32_t GetFallbackPlatenWidth() const { return m_dwPlatenWidth; }
  uint32_t GetFallbackPlatenLength() const { return m_dwPlatenLength; }

 protected:
  FieldTable GetFieldTable() const override;

 private:
  uint32_t BaseValueOr(uint32_t id, uint32_t fallback) const;

  uint32_t m_dwBaseXResolution = 1200;
  uint32_t m_dwBaseYResolution = 1200;
  uint32_t m_dwPlatenWidth = 0;
  uint32_t m_dwPlatenLength = 0;
};

class CVyrRescanData : public CVyrCdbData {
 public:
  enum EField : uint32_t { Value = 0 };
  CVyrRescanData() = default;
  // Copies the bytes when both are given; else empty.
  CVyrRescanData(const uint8_t* bytes, uint32_t length);
  // A new block with the single byte 00h.
  CVyrRescanData* CreateNew() const override;
  using CVyrCdbData::operator=;
  bool IsZero() const { return GetValue(Value) == 0; }

 protected:
  FieldTable GetFieldTable() const override;
};

// The SCAN data: the identifiers of the windows to scan.
class CVyrScanData : public CVyrCdbData {
 public:
  enum EField : uint32_t { FirstWindow = 0, SecondWindow = 1 };
  CVyrScanData() = default;
  CVyrScanData* CreateNew() const override { return new CVyrScanData(); }
  using CVyrCdbData::operator=;
  bool SetSimplex(uint32_t windowId);
  // 0 gives 00 01, 1 gives 01 00, any other n gives n n.
  bool SetDuplex(uint32_t first);

 protected:
  FieldTable GetFieldTable() const override;
};

class CVyrDiscardData : public CVyrCdbData {
 public:
  enum EField : uint32_t { Value = 0 };
  CVyrDiscardData() = default;
  CVyrDiscardData* CreateNew() const override { return new CVyrDiscardData(); }
  using CVyrCdbData::operator=;
  bool IsZero() const { return GetValue(Value) == 0; }

 protected:
  FieldTable GetFieldTable() const override;
};

// The SET IMPRINTER data: four layouts, selected by the CDB's page code.
class CVyrImprinterData : public CVyrCdbData {
 public:
  enum EField : uint32_t {
    // head (33h)
    HeadFirst = 0,
    HeadLast = 6,
    // text layer (34h)
    TextLayerFlag = 7,
    TextLayerXResolution = 8,  // BE16 at 1
    TextLayerYResolution = 9,  // BE16 at 3
    TextLayerWord5 = 10,
    TextLayerWord7 = 11,
    TextLayerByte9Bit6 = 12,
    TextLayerByte9Bits45 = 13,
    TextLayerByte9Low = 14,
    TextLayerByte10 = 15,
    TextLayerText = 24,  // array from byte 45
    // bitmap layer (36h)
    BitmapLayerFirst = 25,
    BitmapLayerData = 36,  // array from byte 22
    // bitmap layer info (37h)
    BitmapInfoFirst = 37,
    BitmapInfoLast = 43,
  };
  CVyrImprinterData() = default;
  CVyrImprinterData* CreateNew() const override { return new CVyrImprinterData(); }
  using CVyrCdbData::operator=;
  // What the text-layer handler writes before it passes the layer on:
  // 600 x 600 and bits 30h of byte 9 and byte 10 cleared.
  bool SetTextLayerDefaults();

 protected:
  FieldTable GetFieldTable() const override;
};

// Answers the limit of the sensor adjust values; the calibration provides it.
class CVyrAdjustLimitSource {
 public:
  virtual ~CVyrAdjustLimitSource() = default;
  virtual int32_t GetAdjustLimit() = 0;
};

// The 32-byte SET ADJUST DATA block with six 16-bit values per side.
class CVyrAdjustData : public CVyrCdbData {
 public:
  enum EField : uint32_t {
    FrontValue0 = 2,  // BE16 at 4; front values 2-7 at 4, 6, ... 14
    BackValue0 = 10,  // BE16 at 20; back values 10-15 at 20, 22, ... 30
  };
  static constexpr size_t kMemberBytes = 240;

  CVyrAdjustData();
  CVyrAdjustData* CreateNew() const override { return new CVyrAdjustData(); }
  // The embedded block's bytes and the member bytes.
  bool CopyMembers(CVyrCdbData& destination) const override;
  CVyrAdjustData& operator=(const CVyrAdjustData& other);
  CVyrAdjustData(const CVyrAdjustData& other) = default;
  using CVyrCdbData::operator=;

  // Scales the side's six values by limit / maximum when their maximum
  // exceeds the limit the source answers. False for a bad side, a missing
  // source or a refused write (that value stays).
  virtual bool ClampSideToLimit(uint32_t side, CVyrAdjustLimitSource* source);
  // value := value * numerator / denominator; a denominator of 0 changes nothing.
  bool ScaleField(uint32_t id, int32_t numerator, int32_t denominator);

  uint8_t* GetMemberBytes() { return m_abyMembers; }
  const uint8_t* GetMemberBytes() const { return m_abyMembers; }
  CVyrCdbData_& GetAttachedBlock() { return m_Attached; }
  const CVyrCdbData_& GetAttachedBlock() const { return m_Attached; }

 protected:
  FieldTable GetFieldTable() const override;

 private:
  uint8_t m_abyMembers[kMemberBytes] = {};
  CVyrCdbData_ m_Attached;
};
