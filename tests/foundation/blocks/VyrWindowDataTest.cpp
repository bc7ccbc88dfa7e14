// Window descriptor, scan-mode pages, SEND tables and MODE SELECT data.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "foundation/blocks/VyrWindowData.h"

namespace {

using Bytes = std::vector<uint8_t>;
using ScanMode = CVyrDefineScanModeData;

Bytes BytesOf(const CVyrCdbData& block) {
  // An empty block has no data pointer and is returned as an empty vector.
  const uint8_t* p = block.GetData();
  return p == nullptr ? Bytes{} : Bytes(p, p + block.GetSize());
}

void Fill(CVyrCdbData& block, const Bytes& bytes) {
  // The assertion leaves only this helper, so after a failed copy the calling test would continue
  // with the old bytes.
  ASSERT_TRUE(block.Copy(bytes.data(), static_cast<uint32_t>(bytes.size())));
}

// A scanner-sized page (20 bytes) with the given page code.
Bytes Page(uint8_t pageCode, uint32_t length = ScanMode::kScannerPageLength) {
  Bytes bytes(length, 0);
  bytes[4] = pageCode;
  // The length byte counts what follows byte 5: 14 for a page of 20 bytes, 18 for one of 24. The
  // length must be at least 6, or the subtraction wraps around.
  bytes[5] = static_cast<uint8_t>(length - 6);
  return bytes;
}

// ---------------------------------------------------------------- window data

TEST(VyrWindowData, ReadsDescriptorFields) {
  // Zeros everywhere else make a getter with a wrong offset return 0 instead of a plausible value.
  Bytes bytes(52, 0);
  bytes[8] = 1;                                                            // window id
  bytes[10] = 0x01, bytes[11] = 0x2C;                                      // 300 dpi
  bytes[12] = 0x02, bytes[13] = 0x58;                                      // 600 dpi
  bytes[22] = 0x00, bytes[23] = 0x00, bytes[24] = 0x27, bytes[25] = 0x10;  // width 10000
  bytes[33] = 5;                                                           // RGB
  // A3h is 1010 0011 in binary: the top bit gives 1, the next three bits 010 give 2, and the
  // lowest three bits 011 give 3.
  bytes[37] = 0xA3;                                                        // RIF 1, RGB format 2, padding 3
  bytes[48] = 0x80, bytes[49] = 0x5A;
  bytes[50] = 0x8D;  // high speed, GRC, AE mode 1
  CVyrWindowData window;
  Fill(window, bytes);
  EXPECT_EQ(window.GetValue(CVyrWindowData::WindowIdentifier), 1u);
  EXPECT_EQ(window.GetValue(CVyrWindowData::XResolution), 300u);
  EXPECT_EQ(window.GetValue(CVyrWindowData::YResolution), 600u);
  EXPECT_EQ(window.GetValue(CVyrWindowData::Width), 10000u);
  EXPECT_EQ(window.GetValue(CVyrWindowData::RIF), 1u);
  EXPECT_EQ(window.GetValue(CVyrWindowData::RGBFormat), 2u);
  EXPECT_EQ(window.GetValue(CVyrWindowData::PaddingType), 3u);
  // Byte 49 as a whole, without shifting or masking.
  EXPECT_EQ(window.GetRotation(), 0x5Au);
  EXPECT_TRUE(window.IsSelective());
  EXPECT_TRUE(window.IsHighSpeed());
  EXPECT_EQ(window.GetValue(CVyrWindowData::GRC), 1u);
  EXPECT_EQ(window.GetValue(CVyrWindowData::ThroughGRC), 1u);
  EXPECT_EQ(window.GetValue(CVyrWindowData::AEMode), 1u);
  // The count follows from the image composition: 5 means three samples, while the gray results in
  // the test further down give one.
  EXPECT_EQ(window.GetSamplesPerPixel(), 3u);
}

TEST(VyrWindowData, ShortBlockRefusesAndThrowsAsTheEngineSays) {
  CVyrWindowData window;
  // The setter has two stages. Below 11 bytes it reports false; from 11 bytes on it tries to
  // write, and a field that does not fit throws. A caller must be ready for both.
  EXPECT_FALSE(window.SetValue(CVyrWindowData::XResolution, 1200));  // empty
  Fill(window, Bytes(10, 0));
  EXPECT_FALSE(window.SetValue(CVyrWindowData::XResolution, 1200));  // shorter than 11 bytes
  Fill(window, Bytes(11, 0));
  // The resolution takes bytes 10 and 11, so 11 bytes pass the first check but are one short for
  // the field.
  EXPECT_THROW(window.SetValue(CVyrWindowData::XResolution, 1200), std::out_of_range);
  // The failed write is not done in part: byte 10 would have fitted and is still 0.
  EXPECT_EQ(BytesOf(window), Bytes(11, 0));
  EXPECT_THROW(window.GetRotation(), std::out_of_range);
}

TEST(VyrWindowData, EightBitSettersKeepColourOrMakeGray) {
  struct Case {
    uint8_t composition;
    uint8_t bps;
    uint8_t expectedComposition;
  } cases[] = {{5, 24, 5}, {0, 1, 2}, {1, 1, 2}, {2, 16, 2}};
  // Composition 5 is kept, and 0, 1 and 2 all end as 2. The depth becomes 8 in each case, whether
  // it was 24, 16 or 1 before.
  for (const Case& c : cases) {
    CVyrWindowData window;
    Bytes bytes(52, 0);
    bytes[33] = c.composition;
    bytes[34] = c.bps;
    Fill(window, bytes);
    ASSERT_TRUE(window.SetEightBitColorOrGray());
    EXPECT_EQ(window.GetValue(CVyrWindowData::ImageComposition), c.expectedComposition);
    EXPECT_EQ(window.GetValue(CVyrWindowData::Bps), 8u);
    EXPECT_EQ(window.GetSamplesPerPixel(), c.expectedComposition == 5 ? 3u : 1u);
  }
  CVyrWindowData window;
  Fill(window, Bytes(52, 0));
  // Unlike the setter above, this one makes the window colour: composition goes from 0 to 5 along
  // with the new depth.
  ASSERT_TRUE(window.SetColorBitDepth(24));
  EXPECT_EQ(window.GetValue(CVyrWindowData::ImageComposition), 5u);
  EXPECT_EQ(window.GetValue(CVyrWindowData::Bps), 24u);
  // The depth is a single byte, so 256 is refused.
  EXPECT_FALSE(window.SetColorBitDepth(256));
}

// ---------------------------------------------------------------- scan-mode data

TEST(VyrScanModeData, FilterControlSettersNeedPage36) {
  ScanMode readControl;
  // The same byte positions mean something else on page 32h. Without the page check, these setters
  // would damage the read control settings.
  Fill(readControl, Page(0x32));
  EXPECT_FALSE(readControl.SetDropOutColorSide(1, 3));
  EXPECT_FALSE(readControl.SetEmphasisColorSide(0, 1));
  EXPECT_FALSE(readControl.SetColorGammaModeSide(0, true));
  EXPECT_FALSE(readControl.SetResampling(true));
  // A refusal must leave all 20 bytes as they were.
  EXPECT_EQ(BytesOf(readControl), Page(0x32));

  ScanMode filterControl;
  Fill(filterControl, Page(0x36));
  ASSERT_TRUE(filterControl.SetDropOutColorSide(1, 3));
  Bytes expected = Page(0x36);
  // Side 1 has its drop-out colour in byte 12 and side 0 in byte 11.
  expected[12] = 3;
  EXPECT_EQ(BytesOf(filterControl), expected);
  EXPECT_EQ(filterControl.GetDropOutColorSide(1), 3u);
  EXPECT_TRUE(filterControl.IsDropOutSelectedSide(1));
  EXPECT_FALSE(filterControl.IsDropOutSelectedSide(0));
  EXPECT_FALSE(filterControl.SetDropOutColorSide(2, 3));  // no third side
  // 100h does not fit the one-byte field.
  EXPECT_FALSE(filterControl.SetDropOutColorSide(0, 0x100));

  // A block too short for the page code refuses instead of throwing.
  ScanMode empty;
  EXPECT_FALSE(empty.SetFilterModeSide(0, 1));
  EXPECT_FALSE(empty.IsAnyColorProcessingSide(0));
}

TEST(VyrScanModeData, ClearFilterControlSideLeavesOtherFlags) {
  ScanMode page;
  Bytes bytes = Page(0x36);
  // Side 0 uses the odd bytes 11 to 17 and side 1 the even bytes 12 to 18. All eight are filled so
  // that clearing the wrong side would show.
  bytes[11] = 1, bytes[13] = 2, bytes[15] = 3, bytes[17] = 0xE0;
  bytes[12] = 4, bytes[14] = 5, bytes[16] = 6, bytes[18] = 0x80;
  Fill(page, bytes);
  EXPECT_TRUE(page.IsAnyColorProcessingSide(0));
  ASSERT_TRUE(page.ClearFilterControlSide(0));
  Bytes expected = bytes;
  // The three selection bytes go to 0, but E0h loses only its top bit and becomes 60h.
  expected[11] = 0, expected[13] = 0, expected[15] = 0, expected[17] = 0x60;
  EXPECT_EQ(BytesOf(page), expected);
  // The third-colour flag is still set in byte 17, so it does not count as colour processing here.
  EXPECT_FALSE(page.IsAnyColorProcessingSide(0));
  EXPECT_TRUE(page.IsThirdColorSide(0));
  EXPECT_TRUE(page.IsThroughColorGammaModeSide(0));
  // Side 1 kept its own bytes and so still answers true.
  EXPECT_TRUE(page.IsAnyColorProcessingSide(1));

  ScanMode other;
  Fill(other, Page(0x30));
  EXPECT_FALSE(other.ClearFilterControlSide(0));
}

// On page 36h bit 40h of byte 17 answers only the third-colour test, while bit 80h, a drop-out
// colour or an emphasis colour each count as colour processing. The same bytes on page 30h must
// answer false throughout. B6h is accepted as page 36h, because the top bit does not belong to the
// page code.
TEST(VyrScanModeData, ColourTestsAnswerOnFilterControlPagesOnly) {
  struct Case {
    uint8_t pageCode;
    uint8_t byte17;
    uint8_t dropOut;
    uint8_t emphasis;
    bool thirdColor;
    bool anyColor;
    bool emphasisSelected;
  } cases[] = {
      {0x36, 0x40, 0, 0, true, false, false},  {0x36, 0x80, 0, 0, false, true, false},
      {0x36, 0x00, 0, 7, false, true, true},   {0x36, 0x00, 2, 0, false, true, false},
      {0x30, 0xC0, 2, 7, false, false, false}, {0xB6, 0x40, 0, 0, true, false, false},  // bit 80h is Resampling
  };
  for (const Case& c : cases) {
    Bytes bytes = Page(c.pageCode);
    // Bytes 17, 11 and 13 are the side 0 positions, matching the 0 passed to the tests below.
    bytes[17] = c.byte17, bytes[11] = c.dropOut, bytes[13] = c.emphasis;
    ScanMode page;
    Fill(page, bytes);
    EXPECT_EQ(page.IsThirdColorSide(0), c.thirdColor) << int(c.pageCode);
    EXPECT_EQ(page.IsAnyColorProcessingSide(0), c.anyColor) << int(c.pageCode);
    EXPECT_EQ(page.IsEmphasisSelectedSide(0), c.emphasisSelected) << int(c.pageCode);
  }
}

// Two bits of byte 9 hold the mode: 40h for 600 and 80h for 300. The setter removes both before
// setting one, so 80h changed to 600 gives 40h and not C0h. The other six bits stay: C1h switched
// off gives 01h, and 3Fh set to 600 gives 7Fh. An unknown mode such as 3 is refused and changes
// nothing.
TEST(VyrScanModeData, ReduceMoireGivesBackWhatWasSet) {
  struct Case {
    uint8_t before;
    uint32_t mode;
    bool result;
    uint8_t after;
    uint32_t readBack;
  } cases[] = {
      {0x00, ScanMode::kReduceMoire600, true, 0x40, ScanMode::kReduceMoire600},
      {0x80, ScanMode::kReduceMoire600, true, 0x40, ScanMode::kReduceMoire600},
      {0x00, ScanMode::kReduceMoire300, true, 0x80, ScanMode::kReduceMoire300},
      {0x40, ScanMode::kReduceMoire300, true, 0x80, ScanMode::kReduceMoire300},
      {0xC1, ScanMode::kReduceMoireOff, true, 0x01, ScanMode::kReduceMoireOff},
      {0x5F, ScanMode::kReduceMoireOff, true, 0x1F, ScanMode::kReduceMoireOff},
      {0x3F, ScanMode::kReduceMoire600, true, 0x7F, ScanMode::kReduceMoire600},
      {0x40, 3, false, 0x40, ScanMode::kReduceMoire600},
  };
  for (const Case& c : cases) {
    Bytes bytes = Page(0x30);
    bytes[9] = c.before;
    ScanMode page;
    Fill(page, bytes);
    EXPECT_EQ(page.SetReduceMoire(c.mode), c.result) << c.mode;
    EXPECT_EQ(page.GetPtr()[9], c.after) << c.mode;
    // After the refused mode, this reads back the old setting.
    EXPECT_EQ(page.GetReduceMoire(), c.readBack) << c.mode;
  }
  // Both bits set: 600 wins.
  Bytes both = Page(0x30);
  // The setter does not produce this combination, but data copied into the block can contain it,
  // so the reader needs a fixed choice.
  both[9] = 0xC0;
  ScanMode page;
  Fill(page, both);
  EXPECT_EQ(page.GetReduceMoire(), ScanMode::kReduceMoire600);

  // Too short for byte 9: the valid mode still answers true and nothing is written.
  ScanMode shortPage;
  Fill(shortPage, Bytes(9, 0));
  EXPECT_TRUE(shortPage.SetReduceMoire(ScanMode::kReduceMoire300));
  EXPECT_TRUE(shortPage.SetReduceMoire(ScanMode::kReduceMoireOff));
  // Here true means that the mode was valid, not that it was stored. Read the mode back if that
  // matters.
  EXPECT_EQ(BytesOf(shortPage), Bytes(9, 0));
}

TEST(VyrScanModeData, OptionAndReadControlAccessorsUseTheirBits) {
  struct Case {
    // Setter and getter are listed with the byte and bit they must share, so a pair that agrees
    // with itself but uses the wrong bit still fails.
    bool (ScanMode::*set)(bool);
    bool (ScanMode::*is)() const;
    uint8_t byte;
    uint8_t mask;
  } cases[] = {
      {&ScanMode::SetImprint, &ScanMode::IsImprint, 6, 0x01},
      {&ScanMode::SetAddon, &ScanMode::IsAddon, 6, 0x02},
      {&ScanMode::SetEndorser, &ScanMode::IsEndorser, 6, 0x04},
      {&ScanMode::SetDFDbyLength, &ScanMode::IsDFDbyLength, 7, 0x01},
      {&ScanMode::SetDFDbyInfrared, &ScanMode::IsDFDbyInfrared, 7, 0x02},
      {&ScanMode::SetDFDbyUSS, &ScanMode::IsDFDbyUSS, 7, 0x04},
      {&ScanMode::SetStapleDetect, &ScanMode::IsStapleDetect, 7, 0x10},
      {&ScanMode::SetDeskew, &ScanMode::IsDeskew, 7, 0x20},
      {&ScanMode::SetSkewDetect, &ScanMode::IsSkewDetect, 7, 0x40},
      {&ScanMode::SetBarcode, &ScanMode::IsBarcode, 8, 0x01},
      {&ScanMode::SetPatchCode, &ScanMode::IsPatchCode, 8, 0x02},
      {&ScanMode::SetMicr, &ScanMode::IsMicr, 8, 0x04},
      {&ScanMode::SetAutoColor, &ScanMode::IsAutoColor, 8, 0x80},
      {&ScanMode::SetFlapper, &ScanMode::IsFlapper, 9, 0x01},
      {&ScanMode::SetVerifyScan, &ScanMode::IsVerifyScan, 9, 0x02},
      {&ScanMode::SetAutoNewFile, &ScanMode::IsAutoNewFile, 9, 0x04},
      {&ScanMode::SetResamplingOn, &ScanMode::IsResamplingOn, 9, 0x08},
      {&ScanMode::SetContinueScan, &ScanMode::IsContinueScan, 9, 0x10},
      {&ScanMode::SetMF, &ScanMode::IsMF, 10, 0x80},
      {&ScanMode::SetBatch, &ScanMode::IsBatch, 10, 0x40},
      {&ScanMode::SetAutoSize, &ScanMode::IsAutoSize, 10, 0x20},
      {&ScanMode::SetPlaten, &ScanMode::IsPlaten, 10, 0x10},
      {&ScanMode::SetBizCard, &ScanMode::IsBizCard, 10, 0x08},
      {&ScanMode::SetSeparation, &ScanMode::IsSeparation, 14, 0x80},
      {&ScanMode::SetMixture, &ScanMode::IsMixture, 14, 0x08},
  };
  for (const Case& c : cases) {
    ScanMode page;
    Fill(page, Page(0x30));
    ASSERT_TRUE((page.*c.set)(true));
    Bytes expected = Page(0x30);
    // One bit in an otherwise unchanged page: the comparison covers all 20 bytes and would show a
    // second bit or a wrong byte.
    expected[c.byte] = c.mask;
    EXPECT_EQ(BytesOf(page), expected) << int(c.byte) << "/" << int(c.mask);
    EXPECT_TRUE((page.*c.is)());
    // Clearing takes away only this bit.
    page.GetPtr()[c.byte] = 0xFF;
    // Starting from FFh reveals a setter that clears its neighbours too, which a page of zeros
    // would hide.
    ASSERT_TRUE((page.*c.set)(false));
    // The complement is computed as int, so the cast back to one byte is needed: for mask 01h it
    // leaves FEh.
    EXPECT_EQ(page.GetPtr()[c.byte], static_cast<uint8_t>(~c.mask));
    EXPECT_FALSE((page.*c.is)());
  }

  ScanMode readControl;
  // Byte 6 holds the imprint, addon and endorser flags on page 30h but the scan side on page 32h,
  // so the page code decides what the byte means.
  Fill(readControl, Page(0x32));
  ASSERT_TRUE(readControl.SetScanSide(3));
  // A 16-bit field, high byte first in bytes 12 and 13, so the largest number it can take is
  // 65535.
  ASSERT_TRUE(readControl.SetMaximumNumberOfDocumentsInBatchMode(0x1234));
  EXPECT_EQ(readControl.GetPtr()[6], 3);
  EXPECT_EQ(readControl.GetPtr()[12], 0x12);
  EXPECT_EQ(readControl.GetPtr()[13], 0x34);
  EXPECT_EQ(readControl.GetMaximumNumberOfDocumentsInBatchMode(), 0x1234u);
  EXPECT_FALSE(readControl.SetMaximumNumberOfDocumentsInBatchMode(0x10000));
}

TEST(VyrScanModeData, Page3AReadersAnswerZeroBeyondTheScannersBytes) {
  // The scanner answers 20 bytes, but page 3Ah fields reach byte 23.
  Bytes bytes = Page(0x3A);
  // Byte 19 is the last one in a 20-byte page, so it must still be read from the data.
  bytes[16] = 0x01, bytes[19] = 0x42;
  ScanMode page;
  Fill(page, bytes);
  EXPECT_EQ(page.GetPage3AValue(ScanMode::Page3AByte16Bit0), 1u);
  EXPECT_EQ(page.GetPage3AValue(ScanMode::Page3AByte19), 0x42u);
  // Byte 20 is just past the end and reads as 0, as if the flag were off. The caller cannot tell
  // an absent field from a zero one.
  EXPECT_EQ(page.GetPage3AValue(ScanMode::Page3AByte20Bit7), 0u);
  EXPECT_FALSE(page.IsPage3AMicrFontSet());
  EXPECT_EQ(page.GetPage3AByte21(), 0u);
  EXPECT_EQ(page.GetPage3AByte23(), 0u);
  EXPECT_THROW(page.GetValue(ScanMode::Page3AByte23), std::out_of_range);  // the plain rule stays

  // With 24 bytes, bytes 20 to 23 exist and the same readers return real values.
  Bytes full = Page(0x3A, 24);
  full[20] = 0x80, full[21] = 0x15, full[22] = 0x80, full[23] = 0x33;
  Fill(page, full);
  EXPECT_EQ(page.GetPage3AValue(ScanMode::Page3AByte20Bit7), 1u);
  EXPECT_TRUE(page.IsPage3AMicrFontSet());
  EXPECT_EQ(page.GetPage3AByte21(), 0x15u);
  EXPECT_EQ(page.GetPage3AByte23(), 0x33u);
  // Byte 4 does hold 3Ah, yet the answer is 0, because this reader treats ids from outside its
  // page as absent.
  EXPECT_EQ(page.GetPage3AValue(ScanMode::PageCode), 0u);  // only page 3Ah ids
}

TEST(VyrScanModeData, FieldPointerFollowsTheDescriptor) {
  ScanMode page;
  Fill(page, Page(0x36));
  // The pointer leads into the block itself, here to byte 16.
  EXPECT_EQ(page.GetFieldPtr(ScanMode::FilterModeBack), page.GetPtr() + 16);
  // Byte 23 is beyond the 20 bytes. This call reports that with a null pointer where GetValue
  // throws, so callers must test the result.
  EXPECT_EQ(page.GetFieldPtr(ScanMode::Page3AByte23), nullptr);
}

// ---------------------------------------------------------------- send and mode-select data

TEST(VyrSendData, StartsAsIdentityAndKeepsItsWord) {
  CVyrSendData table;
  // The size check is fatal because the loop below reads 256 bytes through the raw pointer.
  ASSERT_EQ(table.GetSize(), 256u);
  for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(table.GetPtr()[i], i);
  // In an identity table the first word is simply the bytes 0, 1, 2 and 3 in a row.
  EXPECT_EQ(table.GetValue(CVyrSendData::Word0), 0x00010203u);
  EXPECT_EQ(table.GetValue(CVyrSendData::Word1), 0x04050607u);
  EXPECT_EQ(table.GetDataTypeWord(), 0u);

  // The word is kept beside the 256 table bytes and is not part of them, which is why the ways of
  // copying below treat it differently.
  table.SetDataTypeWord(16);
  // Changing the table first makes a true copy differ from a newly built identity table.
  ASSERT_TRUE(table.SetValue(CVyrSendData::Word0, 0xFFFFFFFF));
  std::unique_ptr<CVyrCdbData> copy(table.Clone());
  auto* clone = dynamic_cast<CVyrSendData*>(copy.get());
  ASSERT_NE(clone, nullptr);
  // Clone carries the word as well as the bytes. Assignment, tested below, leaves the target's own
  // word alone.
  EXPECT_EQ(clone->GetDataTypeWord(), 16u);
  EXPECT_EQ(clone->GetValue(CVyrSendData::Word0), 0xFFFFFFFFu);

  CVyrSendData other;
  other = table;  // bytes only
  EXPECT_EQ(other.GetDataTypeWord(), 0u);
  EXPECT_EQ(other.GetValue(CVyrSendData::Word0), 0xFFFFFFFFu);

  // Reset rebuilds only the table: the first word is the identity again, while the 16 set earlier
  // remains.
  ASSERT_TRUE(table.Reset());
  EXPECT_EQ(table.GetValue(CVyrSendData::Word0), 0x00010203u);
  EXPECT_EQ(table.GetDataTypeWord(), 16u);
}

TEST(VyrModeSelectData, ReadsTheUnitDivisor) {
  CVyrModeSelectData modeSelect;
  // A new block is empty, so there is no divisor to read, and the getter throws rather than
  // inventing a value.
  EXPECT_THROW(modeSelect.GetMUD(), std::out_of_range);
  // The divisor lies in bytes 8 and 9, high byte first: 04B0h is 1200.
  Fill(modeSelect, {0, 0, 0, 0, 0x03, 0x06, 0x00, 0x00, 0x04, 0xB0, 0, 0});
  EXPECT_EQ(modeSelect.GetMUD(), 1200u);
}

}  // namespace
