// The data blocks that configure a scan: the SET WINDOW descriptor, one page
// of scan-mode settings, the SEND tables and the MODE SELECT data.
//
// The host's blocks are stored as the host sent them; the system builds its
// own blocks of the same classes for the scanner and changes single fields,
// checking every result. All of them are wire formats.
#pragma once

#include <cstdint>

#include "foundation/blocks/VyrCdbData.h"

// One SET WINDOW parameter list: an 8-byte header and one window descriptor
// from byte 8 on. Positions and sizes are in 1/MUD inch.
class CVyrWindowData : public CVyrCdbData {
 public:
  enum EField : uint32_t {
    WindowIdentifier = 0,
    XResolution = 1,
    YResolution = 2,
    UpperLeftX = 3,
    UpperLeftY = 4,
    Width = 5,
    Length = 6,
    Brightness = 7,
    Threshold = 8,
    Contrast = 9,
    ImageComposition = 10,
    Bps = 11,
    HalftonePattern = 12,
    RIF = 13,
    RGBFormat = 14,
    PaddingType = 15,
    BitOrdering = 16,
    CompType = 17,
    CompressionArgument = 18,
    Selective = 19,
    Rotation = 20,  // shares byte 48 with Selective; read through GetRotation
    HighSpeed = 21,
    GRC = 22,  // clear: no downloaded gamma for this window
    ThroughGRC = 23,
    AEMode = 24,
  };
  enum EComposition : uint32_t {
    kCompositionBiLevel = 0,
    kCompositionDithered = 1,
    kCompositionGray = 2,
    kCompositionRGB = 5,
  };

  CVyrWindowData() = default;
  CVyrWindowData* CreateNew() const override { return new CVyrWindowData(); }
  using CVyrCdbData::operator=;

  bool IsSelective() const { return GetValue(Selective) != 0; }
  bool IsHighSpeed() const { return GetValue(HighSpeed) != 0; }
  // The rotation in degrees without the Selective bit that shares its byte.
  uint32_t GetRotation() const;
  uint32_t GetSamplesPerPixel() const { return GetValue(ImageComposition) == kCompositionRGB ? 3 : 1; }
  // 8-bit data: colour stays colour, anything else becomes grey.
  bool SetEightBitColorOrGray();
  // Colour with `bitsPerPixel` bits.
  bool SetColorBitDepth(uint32_t bitsPerPixel);

 protected:
  FieldTable GetFieldTable() const override;
};

// One page of scan-mode data (DEFINE SCAN MODE / GET SCAN MODE): a 4-byte
// header, the page code in byte 4 and the page length in byte 5, then the
// page's fields. The scanner answers 20 bytes per page.
//
// Filter-control setters, and the filter-control tests that say so, refuse
// a block whose page code is not 36h. Readers of plain fields read the
// bytes and throw std::out_of_range on a block too short for them; the
// readers of page 3Ah, whose fields reach past the scanner's 20 bytes,
// answer 0 for a field the block does not hold.
class CVyrDefineScanModeData : public CVyrCdbData {
 public:
  enum EField : uint32_t {
    PageCode = 0,
    // option control (30h)
    Imprint = 1,
    Addon = 2,
    Endorser = 3,
    OptionByte6Bit4 = 4,
    StapleDetect = 5,
    Deskew = 6,
    SkewDetect = 7,
    DFDbyLength = 8,
    DFDbyInfrared = 9,
    DFDbyUSS = 10,
    Barcode = 11,
    PatchCode = 12,
    Micr = 13,
    Flapper = 14,
    VerifyScan = 15,
    AutoNewFile = 16,
    ResamplingOn = 17,
    ContinueScan = 18,
    AutoColor = 19,
    ReduceMoire300 = 20,
    ReduceMoire600 = 21,
    OptionByte9Bit5 = 22,
    OptionByte10 = 23,
    OptionByte11 = 24,
    OptionByte14 = 25,
    // filter control (36h), bit 7 of the page-code byte
    Resampling = 26,
    // read control (32h)
    ScanSide = 27,
    BothScanMode = 28,
    MF = 29,
    Batch = 30,
    AutoSize = 31,
    Platen = 32,
    BizCard = 33,
    ReadByte11Low = 34,
    MaximumNumberOfDocumentsInBatchMode = 35,
    Separation = 36,
    Mixture = 37,
    ReadByte14Bit6 = 38,
    // filter control (36h)
    IntensityOfEdgeEmphasis = 39,
    FilterByte9 = 40,
    DropOutColorFront = 41,
    DropOutColorBack = 42,
    EmphasisColorFront = 43,
    EmphasisColorBack = 44,
    FilterModeFront = 45,
    FilterModeBack = 46,
    ColorGammaModeFront = 47,
    ColorGammaModeBack = 48,
    ThroughColorGammaModeFront = 49,
    ThroughColorGammaModeBack = 50,
    ThirdColorFront = 51,
    ThirdColorBack = 52,
    FilterByte17Bit3 = 53,
    FilterByte17Bit2 = 54,
    FilterByte17Bit1 = 55,
    FilterByte17Bit0 = 56,
    // page 3Ah
    Page3AByte16Bit0 = 57,
    Page3AByte19 = 58,
    Page3AByte20Bit7 = 59,
    Page3AMicrFont = 60,  // bit 7 of byte 22
    Page3AByte21 = 61,
    Page3AByte23 = 62,
  };
  enum EPage : uint32_t {
    kPageOptionControl = 0x30,
    kPageReadControl = 0x32,
    kPageFilterControl = 0x36,
    kPage3A = 0x3A,
  };
  // Length of a page as the scanner answers it.
  static constexpr uint32_t kScannerPageLength = 20;
  // Reduce-moire modes: a fixed reading resolution of 600 or 300 dpi.
  enum EReduceMoire : uint32_t { kReduceMoireOff = 0, kReduceMoire600 = 1, kReduceMoire300 = 2 };

  CVyrDefineScanModeData() = default;
  CVyrDefineScanModeData* CreateNew() const override { return new CVyrDefineScanModeData(); }
  using CVyrCdbData::operator=;

  uint32_t GetPageCode() const { return GetValue(PageCode); }
  bool SetPageCode(uint32_t page) { return SetValue(PageCode, page); }
  // True when the block holds the page-code byte and it names filter control.
  bool IsFilterControlPage() const;

  // ---- filter control (side 0 front, 1 back)
  bool SetDropOutColorSide(uint32_t side, uint32_t value);
  uint32_t GetDropOutColorSide(uint32_t side) const;
  bool SetEmphasisColorSide(uint32_t side, uint32_t value);
  uint32_t GetEmphasisColorSide(uint32_t side) const;
  bool SetFilterModeSide(uint32_t side, uint32_t value);
  uint32_t GetFilterModeSide(uint32_t side) const;
  bool SetColorGammaModeSide(uint32_t side, bool on);
  bool GetColorGammaModeSide(uint32_t side) const;
  bool SetThroughColorGammaModeSide(uint32_t side, bool on);
  bool IsThroughColorGammaModeSide(uint32_t side) const;
  bool SetThirdColorSide(uint32_t side, bool on);
  bool IsThirdColorSide(uint32_t side) const;          // page 36h only
  bool IsDropOutSelectedSide(uint32_t side) const;     // page 36h only
  bool IsEmphasisSelectedSide(uint32_t side) const;    // page 36h only
  bool IsAnyColorProcessingSide(uint32_t side) const;  // page 36h only
  // Drop-out colour, emphasis colour, filter mode and colour gamma mode of
  // the side to 0, in that order; false at the first refusal.
  bool ClearFilterControlSide(uint32_t side);
  bool SetIntensityOfEdgeEmphasis(uint32_t value);
  uint32_t GetIntensityOfEdgeEmphasis() const { return GetValue(IntensityOfEdgeEmphasis); }
  bool SetResampling(bool on);
  bool IsResampling() const { return GetValue(Resampling) != 0; }

  // ---- reduce moire (option control byte 9)
  // Off clears both bits. 600 sets bit 40h and clears 80h; 300 sets 80h
  // and clears 40h, so GetReduceMoire gives back what was set. True also on
  // a block too short for byte 9 (nothing is written); false for other modes.
  bool SetReduceMoire(uint32_t mode);
  uint32_t GetReduceMoire() const;

  // ---- option control (30h) and read control (32h) bits
#define VYR_SCANMODE_FLAG(name)                         \
  bool Is##name() const { return GetValue(name) != 0; } \
  bool Set##name(bool on) { return SetValue(name, on ? 1u : 0u); }
  VYR_SCANMODE_FLAG(Imprint)
  VYR_SCANMODE_FLAG(Addon)
  VYR_SCANMODE_FLAG(Endorser)
  VYR_SCANMODE_FLAG(StapleDetect)
  VYR_SCANMODE_FLAG(Deskew)
  VYR_SCANMODE_FLAG(SkewDetect)
  VYR_SCANMODE_FLAG(DFDbyLength)
  VYR_SCANMODE_FLAG(DFDbyInfrared)
  VYR_SCANMODE_FLAG(DFDbyUSS)
  VYR_SCANMODE_FLAG(Barcode)
  VYR_SCANMODE_FLAG(PatchCode)
  VYR_SCANMODE_FLAG(Micr)
  VYR_SCANMODE_FLAG(AutoColor)
  VYR_SCANMODE_FLAG(Flapper)
  VYR_SCANMODE_FLAG(VerifyScan)
  VYR_SCANMODE_FLAG(AutoNewFile)
  VYR_SCANMODE_FLAG(ResamplingOn)
  VYR_SCANMODE_FLAG(ContinueScan)
  VYR_SCANMODE_FLAG(MF)
  VYR_SCANMODE_FLAG(Batch)
  VYR_SCANMODE_FLAG(AutoSize)
  VYR_SCANMODE_FLAG(Platen)
  VYR_SCANMODE_FLAG(BizCard)
  VYR_SCANMODE_FLAG(Separation)
  VYR_SCANMODE_FLAG(Mixture)
#undef VYR_SCANMODE_FLAG

  // ---- read control (32h) values
  uint32_t GetScanSide() const { return GetValue(ScanSide); }
  bool SetScanSide(uint32_t side) { return SetValue(ScanSide, side); }
  uint32_t GetBothScanMode() const { return GetValue(BothScanMode); }
  bool SetBothScanMode(uint32_t mode) { return SetValue(BothScanMode, mode); }
  uint32_t GetMaximumNumberOfDocumentsInBatchMode() const { return GetValue(MaximumNumberOfDocumentsInBatchMode); }
  bool SetMaximumNumberOfDocumentsInBatchMode(uint32_t count) {
    return SetValue(MaximumNumberOfDocumentsInBatchMode, count);
  }

  // ---- page 3Ah: 0 for a field the block does not hold
  uint32_t GetPage3AValue(uint32_t id) const;
  bool IsPage3AMicrFontSet() const { return GetPage3AValue(Page3AMicrFont) != 0; }
  uint32_t GetPage3AByte21() const { return GetPage3AValue(Page3AByte21); }
  uint32_t GetPage3AByte23() const { return GetPage3AValue(Page3AByte23); }

 protected:
  FieldTable GetFieldTable() const override;

 private:
  bool SetFilterField(uint32_t id, uint32_t value);
  static bool SideField(uint32_t side, uint32_t frontId, uint32_t backId, uint32_t& id);
};

// One SEND table: 256 bytes preset to the identity, and the 32-bit
// data-type word of the table family it belongs to, kept beside the bytes.
class CVyrSendData : public CVyrCdbData {
 public:
  enum EField : uint32_t { Word0 = 0, Word1 = 1 };
  static constexpr uint32_t kTableSize = 256;

  CVyrSendData();
  CVyrSendData* CreateNew() const override { return new CVyrSendData(); }
  bool CopyMembers(CVyrCdbData& destination) const override;
  // Assignment takes the bytes only.
  CVyrSendData& operator=(const CVyrSendData& other);
  CVyrSendData(const CVyrSendData& other) = default;
  using CVyrCdbData::operator=;

  // Copies the identity table in again.
  bool Reset();
  uint32_t GetDataTypeWord() const { return m_dwDataTypeWord; }
  void SetDataTypeWord(uint32_t word) { m_dwDataTypeWord = word; }

 protected:
  FieldTable GetFieldTable() const override;

 private:
  uint32_t m_dwDataTypeWord = 0;
};

// The MODE SELECT data: a 4-byte header and the measurement-units page.
class CVyrModeSelectData : public CVyrCdbData {
 public:
  enum EField : uint32_t { MUD = 0 };
  CVyrModeSelectData() = default;
  CVyrModeSelectData* CreateNew() const override { return new CVyrModeSelectData(); }
  using CVyrCdbData::operator=;
  // Units per inch of every window position and size.
  uint32_t GetMUD() const { return GetValue(MUD); }

 protected:
  FieldTable GetFieldTable() const override;
};
