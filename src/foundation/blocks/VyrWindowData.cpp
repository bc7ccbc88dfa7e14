/*
 * Maps the scan configuration blocks onto named fields and adds the rules that plain field access
 * lacks. Each class hands its descriptor table to the CVyrCdbData engine, which resolves a field
 * id to bytes and bits. In scan-mode data the per-side setters first turn a side into a field id,
 * then pass through a check of the page code, because pages reuse the same bytes for different
 * fields. Send data starts as an identity table and can be put back to it, while its data-type
 * word is held outside the bytes.
 */
#include "foundation/blocks/VyrWindowData.h"

#include <array>

#include "foundation/log/LogFile.h"

namespace {

using Field = CVyrFieldDescriptor;
using namespace vyrfield;


// Indexed by CVyrWindowData::EField, so rows and enum must stay in the same order. Offsets count
// from the start of the parameter list, including its 8-byte header: byte 8 is the first byte of
// the window descriptor.
constexpr Field kWindowTable[] = {
    Byte(8),         // WindowIdentifier
    BE16(10),        // XResolution
    BE16(12),        // YResolution
    BE32(14),        // UpperLeftX
    BE32(18),        // UpperLeftY
    BE32(22),        // Width
    BE32(26),        // Length
    Byte(30),        // Brightness
    Byte(31),        // Threshold
    Byte(32),        // Contrast
    Byte(33),        // ImageComposition
    Byte(34),        // Bps
    BE16(35),        // HalftonePattern
    Bits(37, 0x80),  // RIF
    Bits(37, 0x70),  // RGBFormat
    Bits(37, 0x07),  // PaddingType
    BE16(38),        // BitOrdering
    Byte(40),        // CompType
    Byte(41),        // CompressionArgument
    Bits(48, 0x80),  // Selective
    BE16(48),        // Rotation
    Bits(50, 0x80),  // HighSpeed
    Bits(50, 0x08),  // GRC
    Bits(50, 0x04),  // ThroughGRC
    Bits(50, 0x03),  // AEMode
};
static_assert(std::size(kWindowTable) == CVyrWindowData::AEMode + 1);

// Offsets overlap on purpose, since the page code decides what a byte means. Byte 7, for example,
// holds the StapleDetect and Deskew bits on page 30h, BothScanMode on page 32h and
// IntensityOfEdgeEmphasis on page 36h. Byte 4 is split as well: B6h reads as page code 36h with
// Resampling set.
constexpr Field kScanModeTable[] = {
    Bits(4, 0x3F),   // 0 PageCode
    Bits(6, 0x01),   // 1 Imprint
    Bits(6, 0x02),   // 2 Addon
    Bits(6, 0x04),   // 3 Endorser
    Bits(6, 0x10),   // 4
    Bits(7, 0x10),   // 5 StapleDetect
    Bits(7, 0x20),   // 6 Deskew
    Bits(7, 0x40),   // 7 SkewDetect
    Bits(7, 0x01),   // 8 DFDbyLength
    Bits(7, 0x02),   // 9 DFDbyInfrared
    Bits(7, 0x04),   // 10 DFDbyUSS
    Bits(8, 0x01),   // 11 Barcode
    Bits(8, 0x02),   // 12 PatchCode
    Bits(8, 0x04),   // 13 Micr
    Bits(9, 0x01),   // 14 Flapper
    Bits(9, 0x02),   // 15 VerifyScan
    Bits(9, 0x04),   // 16 AutoNewFile
    Bits(9, 0x08),   // 17 ResamplingOn
    Bits(9, 0x10),   // 18 ContinueScan
    Bits(8, 0x80),   // 19 AutoColor
    Bits(9, 0x80),   // 20 ReduceMoire (300)
    Bits(9, 0x40),   // 21 ReduceMoire (600)
    Bits(9, 0x20),   // 22
    Byte(10),        // 23
    Byte(11),        // 24
    Byte(14),        // 25
    Bits(4, 0x80),   // 26 Resampling
    Byte(6),         // 27 ScanSide
    Byte(7),         // 28 BothScanMode
    Bits(10, 0x80),  // 29 MF
    Bits(10, 0x40),  // 30 Batch
    Bits(10, 0x20),  // 31 AutoSize
    Bits(10, 0x10),  // 32 Platen
    Bits(10, 0x08),  // 33 BizCard
    Bits(11, 0x0F),  // 34
    BE16(12),        // 35 MaximumNumberOfDocumentsInBatchMode
    Bits(14, 0x80),  // 36 Separation
    Bits(14, 0x08),  // 37 Mixture
    Bits(14, 0x40),  // 38
    Byte(7),         // 39 IntensityOfEdgeEmphasis
    Byte(9),         // 40
    Byte(11),        // 41 DropOutColor front
    Byte(12),        // 42 DropOutColor back
    Byte(13),        // 43 EmphasisColor front
    Byte(14),        // 44 EmphasisColor back
    Byte(15),        // 45 FilterMode front
    Byte(16),        // 46 FilterMode back
    Bits(17, 0x80),  // 47 ColorGammaMode front
    Bits(18, 0x80),  // 48 ColorGammaMode back
    Bits(17, 0x20),  // 49 ThroughColorGammaMode front
    Bits(18, 0x20),  // 50 ThroughColorGammaMode back
    Bits(17, 0x40),  // 51 third colour flag front
    Bits(18, 0x40),  // 52 third colour flag back
    Bits(17, 0x08),  // 53
    Bits(17, 0x04),  // 54
    Bits(17, 0x02),  // 55
    Bits(17, 0x01),  // 56
    Bits(16, 0x01),  // 57 page 3Ah
    Byte(19),        // 58
    Bits(20, 0x80),  // 59
    Bits(22, 0x80),  // 60 MICR font choice
    Byte(21),        // 61
    Byte(23),        // 62
};
// Catches a missing or extra row only; a row in the wrong place shifts meanings without a compile
// error.
static_assert(std::size(kScanModeTable) == CVyrDefineScanModeData::Page3AByte23 + 1);

// These two words overlay the first eight bytes of the 256-byte table, so writing them changes
// table entries 0 to 7.
constexpr Field kSendTable[] = {BE32(0), BE32(4)};
constexpr Field kModeSelectTable[] = {BE16(8)};

// Evaluated at compile time. The index stops at 255, so the narrowing cast loses nothing.
constexpr std::array<uint8_t, CVyrSendData::kTableSize> MakeIdentityTable() {
  std::array<uint8_t, CVyrSendData::kTableSize> table{};
  for (uint32_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i);
  return table;
}
constexpr std::array<uint8_t, CVyrSendData::kTableSize> kIdentityTable = MakeIdentityTable();

}  // namespace

// ---------------------------------------------------------------- window data

CVyrCdbData::FieldTable CVyrWindowData::GetFieldTable() const { return kWindowTable; }

uint32_t CVyrWindowData::GetRotation() const {
  CLogFile::Printf("CVyrWindowData::GetRotation");
  // The Rotation row spans bytes 48 and 49, which makes Selective its top bit. Bytes 80h 5Ah read
  // as 805Ah, and the mask leaves 5Ah, that is 90 degrees.
  return GetValue(Rotation) & 0x7FFFu;
}

// Bi-level and dithered windows turn grey, not just unknown compositions. If the depth write is
// refused, the composition has already been changed.
bool CVyrWindowData::SetEightBitColorOrGray() {
  const uint32_t composition = GetValue(ImageComposition) == kCompositionRGB ? kCompositionRGB : kCompositionGray;
  if (!SetValue(ImageComposition, composition)) return false;
  return SetValue(Bps, 8);
}

bool CVyrWindowData::SetColorBitDepth(uint32_t bitsPerPixel) {
  if (!SetValue(ImageComposition, kCompositionRGB)) return false;
  return SetValue(Bps, bitsPerPixel);
}

// ---------------------------------------------------------------- scan-mode data

CVyrCdbData::FieldTable CVyrDefineScanModeData::GetFieldTable() const { return kScanModeTable; }

// HasField comes first because GetValue throws on a block too short for the page-code byte. The
// Resampling bit in the same byte is masked out and does not affect the comparison.
bool CVyrDefineScanModeData::IsFilterControlPage() const {
  return HasField(PageCode) && GetValue(PageCode) == kPageFilterControl;
}

// Leaves id untouched for a side above 1. Callers start id at 0, which is PageCode, so they must
// test the result before using it.
bool CVyrDefineScanModeData::SideField(uint32_t side, uint32_t frontId, uint32_t backId, uint32_t& id) {
  if (side > 1) return false;
  id = side == 0 ? frontId : backId;
  return true;
}

// Gate for the filter-control setters. Without the page check, a write meant for page 36h would
// land on other settings that occupy the same bytes of another page.
bool CVyrDefineScanModeData::SetFilterField(uint32_t id, uint32_t value) {
  if (!IsFilterControlPage()) return false;
  return SetValue(id, value);
}

bool CVyrDefineScanModeData::SetDropOutColorSide(uint32_t side, uint32_t value) {
  uint32_t id = 0;
  return SideField(side, DropOutColorFront, DropOutColorBack, id) && SetFilterField(id, value);
}

// Does not check the page, unlike the setter: on another page it returns whatever that byte holds.
// A result of 0 can also mean an invalid side.
uint32_t CVyrDefineScanModeData::GetDropOutColorSide(uint32_t side) const {
  uint32_t id = 0;
  return SideField(side, DropOutColorFront, DropOutColorBack, id) ? GetValue(id) : 0;
}

bool CVyrDefineScanModeData::SetEmphasisColorSide(uint32_t side, uint32_t value) {
  uint32_t id = 0;
  return SideField(side, EmphasisColorFront, EmphasisColorBack, id) && SetFilterField(id, value);
}

uint32_t CVyrDefineScanModeData::GetEmphasisColorSide(uint32_t side) const {
  uint32_t id = 0;
  return SideField(side, EmphasisColorFront, EmphasisColorBack, id) ? GetValue(id) : 0;
}

bool CVyrDefineScanModeData::SetFilterModeSide(uint32_t side, uint32_t value) {
  uint32_t id = 0;
  return SideField(side, FilterModeFront, FilterModeBack, id) && SetFilterField(id, value);
}

uint32_t CVyrDefineScanModeData::GetFilterModeSide(uint32_t side) const {
  uint32_t id = 0;
  return SideField(side, FilterModeFront, FilterModeBack, id) ? GetValue(id) : 0;
}

bool CVyrDefineScanModeData::SetColorGammaModeSide(uint32_t side, bool on) {
  uint32_t id = 0;
  return SideField(side, ColorGammaModeFront, ColorGammaModeBack, id) && SetFilterField(id, on ? 1 : 0);
}

// Reads the bit without a page check; callers that need page 36h have to test for it themselves,
// as IsAnyColorProcessingSide does.
bool CVyrDefineScanModeData::GetColorGammaModeSide(uint32_t side) const {
  uint32_t id = 0;
  return SideField(side, ColorGammaModeFront, ColorGammaModeBack, id) && GetValue(id) != 0;
}

bool CVyrDefineScanModeData::SetThroughColorGammaModeSide(uint32_t side, bool on) {
  uint32_t id = 0;
  return SideField(side, ThroughColorGammaModeFront, ThroughColorGammaModeBack, id) && SetFilterField(id, on ? 1 : 0);
}

bool CVyrDefineScanModeData::IsThroughColorGammaModeSide(uint32_t side) const {
  uint32_t id = 0;
  return SideField(side, ThroughColorGammaModeFront, ThroughColorGammaModeBack, id) && GetValue(id) != 0;
}

bool CVyrDefineScanModeData::SetThirdColorSide(uint32_t side, bool on) {
  uint32_t id = 0;
  return SideField(side, ThirdColorFront, ThirdColorBack, id) && SetFilterField(id, on ? 1 : 0);
}

bool CVyrDefineScanModeData::IsThirdColorSide(uint32_t side) const {
  uint32_t id = 0;
  // The page test precedes the read, so a block of another page answers false without its bytes 17
  // or 18 being looked at.
  return SideField(side, ThirdColorFront, ThirdColorBack, id) && IsFilterControlPage() && GetValue(id) != 0;
}

bool CVyrDefineScanModeData::IsDropOutSelectedSide(uint32_t side) const {
  return side <= 1 && IsFilterControlPage() && GetDropOutColorSide(side) != 0;
}

bool CVyrDefineScanModeData::IsEmphasisSelectedSide(uint32_t side) const {
  return side <= 1 && IsFilterControlPage() && GetEmphasisColorSide(side) != 0;
}

// Counts drop-out colour, emphasis colour and colour gamma mode. Filter mode, the through-gamma
// flag and the third colour flag do not make it true.
bool CVyrDefineScanModeData::IsAnyColorProcessingSide(uint32_t side) const {
  if (side > 1 || !IsFilterControlPage()) return false;
  return GetDropOutColorSide(side) != 0 || GetEmphasisColorSide(side) != 0 || GetColorGammaModeSide(side);
}

bool CVyrDefineScanModeData::ClearFilterControlSide(uint32_t side) {
  if (side > 1 || !IsFilterControlPage()) return false;
  // Stops at the first refused write, leaving earlier fields cleared. The through-gamma and third
  // colour flags of the side are not reset here.
  return SetDropOutColorSide(side, 0) && SetEmphasisColorSide(side, 0) && SetFilterModeSide(side, 0) &&
         SetColorGammaModeSide(side, false);
}

bool CVyrDefineScanModeData::SetIntensityOfEdgeEmphasis(uint32_t value) {
  return SetFilterField(IntensityOfEdgeEmphasis, value);
}

bool CVyrDefineScanModeData::SetResampling(bool on) { return SetFilterField(Resampling, on ? 1 : 0); }

bool CVyrDefineScanModeData::SetReduceMoire(uint32_t mode) {
  // A block too short for byte 9 refuses the writes; the mode itself was
  // valid, so the answer stays true.
  switch (mode) {
    case kReduceMoireOff:
      // Every valid mode writes both bits, so a bit left from the previous mode cannot survive and
      // be read back as the wrong mode.
      SetValue(ReduceMoire600, 0);
      SetValue(ReduceMoire300, 0);
      return true;
    case kReduceMoire600:
      SetValue(ReduceMoire600, 1);
      SetValue(ReduceMoire300, 0);
      return true;
    case kReduceMoire300:
      SetValue(ReduceMoire300, 1);
      SetValue(ReduceMoire600, 0);
      return true;
    default:
      return false;
  }
}

// The 600 bit wins if a block arrives with both bits set, a state SetReduceMoire itself does not
// request.
uint32_t CVyrDefineScanModeData::GetReduceMoire() const {
  if (GetValue(ReduceMoire600) != 0) return kReduceMoire600;
  if (GetValue(ReduceMoire300) != 0) return kReduceMoire300;
  return kReduceMoireOff;
}

uint32_t CVyrDefineScanModeData::GetPage3AValue(uint32_t id) const {
  // Relies on the page 3Ah ids being contiguous, 57 to 62; an id added between them would be
  // accepted too. On a 20-byte page byte 19 is still readable, while the fields in bytes 20 to 23
  // yield 0.
  if (id < Page3AByte16Bit0 || id > Page3AByte23) return 0;
  return GetValueOr(id, 0);
}

// ---------------------------------------------------------------- send data

CVyrSendData::CVyrSendData() { SetBytes(kIdentityTable); }

CVyrCdbData::FieldTable CVyrSendData::GetFieldTable() const { return kSendTable; }

// Carries the data-type word, which the byte assignment leaves out. A destination of another block
// class is refused and stays unchanged.
bool CVyrSendData::CopyMembers(CVyrCdbData& destination) const {
  auto* other = dynamic_cast<CVyrSendData*>(&destination);
  if (other == nullptr) return false;
  other->m_dwDataTypeWord = m_dwDataTypeWord;
  return true;
}

CVyrSendData& CVyrSendData::operator=(const CVyrSendData& other) {
  CVyrCdbData::operator=(other);
  return *this;
}

// Restores the bytes only; the data-type word keeps its value.
bool CVyrSendData::Reset() { return SetBytes(kIdentityTable); }

// ---------------------------------------------------------------- mode select data

CVyrCdbData::FieldTable CVyrModeSelectData::GetFieldTable() const { return kModeSelectTable; }
