// The add-on step: every imprinted entry the scanner reported is stamped
// into the page by a composer of its own, from the composition record the
// stored imprinter blocks give (big-endian fields). An entry that fails
// stops the step; entries stamped before it stay in the page.
#include <algorithm>
#include <cstring>

#include "filterbase/VyrFilter.h"
#include "foundation/log/LogFile.h"
#include "settings/VyrSetting.h"

namespace {

// A big-endian 16-bit field of a block; 0 past its bytes.
uint32_t Be16(CVyrImprinterData& block, uint32_t offset) {
  // Both bytes must lie in the block: a field at offset 5 needs at least 7 bytes. The high byte
  // comes first, so 0x01 0x2C reads as 300.
  if (block.GetSize() < offset + 2 || block.GetPtr() == nullptr) return 0;
  const uint8_t* bytes = block.GetPtr();
  return uint32_t{bytes[offset]} << 8 | bytes[offset + 1];
}

// Follows the same rule as Be16: a byte beyond the block reads as 0, so a short block acts as if
// its remaining fields were zero.
uint32_t Byte(CVyrImprinterData& block, uint32_t offset) {
  if (block.GetSize() <= offset || block.GetPtr() == nullptr) return 0;
  return block.GetPtr()[offset];
}

// Bit 0 of the first byte switches a block on; an empty block counts as off.
bool Enabled(CVyrImprinterData& block) { return block.GetSize() != 0 && (Byte(block, 0) & 1) != 0; }

// The bitmap's bits start here, after the header fields that SetAddonParameter reads at offsets 0
// to 20.
constexpr uint32_t kBitmapDataOffset = 22;
constexpr uint32_t kLastBlockOfASource = CVyrSetting::kImprinterHeadCount - 1;

}  // namespace

// The head block is picked by `head`, the text and bitmap blocks by head + layer. Text and bitmap
// are each optional, and a disabled text layer leaves the text fields as the caller's record had
// them. The record points to the caller's `bitmap`, which in turn points into the stored block, so
// both must outlive the use of the record. After a false return the record may be half filled.
bool CVyrFilter::SetAddonParameter(VYRADDONCOMPOSITION& record, CVyrImageRasterAndInformation& image, uint32_t source,
                                   VYRIMAGEINFO* bitmap, int32_t head, int32_t layer, const char* text,
                                   size_t textLength) {
  const uint32_t mud = m_pSetting->GetMUD();
  if (mud == 0) {
    CLogFile::Printf("Invalid MUD Value(0)!!");
    return false;
  }
  // The head comes from the scanner: a head and layer past a source's four
  // blocks would read another source's, or past them all.
  if (source > CVyrSetting::SCANNER || head < 0 || layer < 0 ||
      static_cast<int64_t>(head) + layer > kLastBlockOfASource) {
    LogError("CVyrFilter::SetAddonParameter, no imprinter block for head %d, layer %d", head, layer);
    return false;
  }
  const IMAGELOCATION& location = image.m_AssistantInformation.ImageLocation;
  // The location is in MUD units and is turned into pixels: ulx 600 at resolution 300 with a mud
  // of 1200 gives 150. The 64-bit product keeps large positions from overflowing.
  record.nOriginX = static_cast<int32_t>(int64_t{location.ulx} * image.GetXResolution() / mud);
  record.nOriginY = static_cast<int32_t>(int64_t{location.uly} * image.GetYResolution() / mud);
  CVyrImprinterData& headBlock = m_pSetting->m_ImprinterHead[source][head];
  CVyrImprinterData& textLayer = m_pSetting->m_ImprinterTextLayer[source][head + layer];
  CVyrImprinterData& bitmapLayer = m_pSetting->m_ImprinterBMPLayer[source][head + layer];
  record.nOffsetX = static_cast<int32_t>(Be16(headBlock, 5));
  record.nOffsetY = static_cast<int32_t>(Be16(headBlock, 7));
  // Byte 9 holds three fields: 0x2B gives format 2 from bits 4 and 5, direction 1 from bit 3 and
  // rotation 3 from bits 0 and 1. The format is read and checked even when the text layer is off.
  record.dwFormat = (Byte(textLayer, 9) >> 4) & 3;
  if (record.dwFormat == 3) {
    CLogFile::Printf("Invalid AddonFormat param param = %d", static_cast<int>(record.dwFormat));
    return false;
  }
  if (Enabled(textLayer)) {
    const uint32_t rotationCode = Byte(textLayer, 9) & 0x0F;
    // Bit 2 has no meaning here, so codes 4 to 7 and 12 to 15 are refused.
    if ((rotationCode & ~0x0Bu) != 0) {
      CLogFile::Printf("Invalid CharacterRotation param param = %d", static_cast<int>(rotationCode));
      return false;
    }
    record.dwDirection = (rotationCode & 8) != 0 ? 1 : 0;
    record.dwRotation = rotationCode & 3;
    record.dwAngleSelector = 0;
    // The setting asks for the small font while the record flags the large one, hence the
    // inversion; without an override the large font is used.
    record.bLargeFont = GetFilterValue("ADDON_IS_SMALLFONT", 0) == 0 ? 1 : 0;
    record.dwFontSize = 16;
    const uint32_t sizeCode = Byte(textLayer, 10);
    if (sizeCode > 3) {
      CLogFile::Printf("Invalid Fontsize param param = %d", static_cast<int>(sizeCode));
      return false;
    }
    record.dwFontSize = 12;
    // The size code is two independent flags: 1 sets small, 2 sets enlarged, 3 sets both and 0
    // neither.
    record.bSmallSize = sizeCode & 1;
    record.bEnlargedSize = (sizeCode >> 1) & 1;
    record.dwUnitsPerInch = Be16(textLayer, 1);
    record.nTextX = static_cast<int32_t>(Be16(textLayer, 5));
    record.nTextY = static_cast<int32_t>(Be16(textLayer, 7));
    if (image.IsNullImprinterResult()) {
      LogError("CVyrFilter::SetAddonParameter, ");
      return false;
    }
    if (text != nullptr) {
      // The record holds 99 characters and the NUL; a longer text is cut.
      const size_t length = std::min({textLength, strnlen(text, textLength), sizeof(record.szText) - 1});
      // The length also stops at the first NUL within textLength, so the scanner's text needs no
      // terminator of its own.
      std::memcpy(record.szText, text, length);
      record.szText[length] = '\0';
    }
  }
  // Cleared before the test, so that a bitmap layer that is off or too short leaves a record
  // without a bitmap and not with stale values.
  record.lpBitmap = nullptr;
  record.nBitmapX = record.nBitmapY = 0;
  record.dwHeightLimit = record.dwWidthLimit = 0;
  // At least one byte must follow the header: a block of 22 bytes gives no bitmap, one of 23 does.
  // This also keeps the size subtraction below from wrapping.
  if (Enabled(bitmapLayer) && bitmap != nullptr && bitmapLayer.GetSize() > kBitmapDataOffset) {
    *bitmap = VYRIMAGEINFO{};
    // Points into the stored block without copying, so the block must not be changed or freed
    // until the stamp is done.
    bitmap->lpData = bitmapLayer.GetPtr() + kBitmapDataOffset;
    bitmap->lExtra1 = static_cast<int32_t>(Be16(bitmapLayer, 13));
    bitmap->lExtra2 = static_cast<int32_t>(Be16(bitmapLayer, 15));
    bitmap->lWidth = static_cast<int32_t>(Be16(bitmapLayer, 17));
    bitmap->lHeight = static_cast<int32_t>(Be16(bitmapLayer, 19));
    // The stamp reads no further than the block holds.
    bitmap->ullDataSize = bitmapLayer.GetSize() - kBitmapDataOffset;
    bitmap->lBps = 1;
    bitmap->lSpp = 1;
    bitmap->lXResolution = static_cast<int32_t>(Be16(bitmapLayer, 1));
    bitmap->lYResolution = static_cast<int32_t>(Be16(bitmapLayer, 3));
    record.lpBitmap = bitmap;
    record.nBitmapX = static_cast<int32_t>(Be16(bitmapLayer, 5));
    record.nBitmapY = static_cast<int32_t>(Be16(bitmapLayer, 7));
    record.dwHeightLimit = Be16(bitmapLayer, 9);
    record.dwWidthLimit = Be16(bitmapLayer, 11);
  }
  return true;
}

// Needs the page in one piece and works entry by entry: SetAddonParameter builds the record, then
// a composer stamps it. A step that is already done or not selected counts as success, while
// missing imprinter results are a failure.
bool CVyrFilter::AddonFilter(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t,
                             uint32_t driverSource, uint32_t) {
  CLogFile::Printf("Start AddonFilter");
  if (imageStatus != COMPLETE_IMAGE) {
    LogError("CVyrFilter::AddonFilter imageStatus is not CompleteImage");
    return false;
  }
  const int32_t state = GetFilterState_AddonFilter(image);
  if (state == FILTERSTATE_DONE || state == FILTERSTATE_NOTSELECTED) {
    CLogFile::Printf("CVyrFilter::AddonFilter exit since process has already done");
    return true;
  }
  const tagIMPRINTERRESULT* imprinted = image.GetImprinterResult();
  if (imprinted == nullptr) {
    LogError("CVyrFilter::AddonFilter IsNullImprinterResult");
    return false;
  }
  // A page that has been through any of these three steps is refused with an error, not passed
  // through quietly as in the state test above.
  if (image.GetProcessFlag(ProcessList_CardCutOut) == VYR_PROCESS_DONE ||
      image.GetProcessFlag(ProcessList_CorrectUnusualScanningDirection) == VYR_PROCESS_DONE ||
      image.GetProcessFlag(ProcessList_RotationFilter) == VYR_PROCESS_DONE) {
    LogError("CVyrFilter::AddonFilter unsupported image parameter!");
    return false;
  }
  if (m_pSetting->GetMUD() == 0 || image.GetXResolution() == 0 || image.GetYResolution() == 0) {
    LogError("CVyrFilter::AddonFilter xres or yres or mud == 0!");
    return false;
  }
  // `head` only walks the result table; the block number handed on is the entry's nValue. `layer`
  // serves as both. With a count of zero nothing is stamped, yet the page is still marked as done.
  for (int32_t head = 0; head < imprinted->countHeadID; ++head) {
    for (int32_t layer = 0; layer < imprinted->countLayer; ++layer) {
      const IMPRINTEDDATA* entry = imprinted->GetEntry(head, layer);
      if (entry == nullptr) continue;
      // Record and bitmap are made anew for each entry, so no text or bitmap carries over from the
      // one before, and both live until its composer has finished.
      VYRADDONCOMPOSITION record;
      VYRIMAGEINFO bitmap{};
      // A negative length is taken as 0; cast directly, it would become a huge size.
      const size_t length = entry->nLength > 0 ? static_cast<size_t>(entry->nLength) : 0;
      if (!SetAddonParameter(record, image, driverSource, &bitmap, entry->nValue, layer,
                             reinterpret_cast<const char*>(entry->lpData), length)) {
        LogError("CVyrFilter::AddonFilterInvalid Parameter!!");
        return false;
      }
      VyrAddonFilter composer;
      composer.SetComposition(record);
      const uint32_t result = image.GetXResolution() == 0 ? VyrAddonFilter::kUnusable : composer.Page(image);
      if (result != 0) {
        LogError("CVyrFilter::AddonFilter failed! rtn = %d", static_cast<int>(result));
        return false;
      }
    }
  }
  // Reached only when no entry has failed, so a page that was stamped in part is not marked as
  // done.
  image.SetProcessFlag(ProcessList_AddonFilter, VYR_PROCESS_DONE);
  CLogFile::Printf("CVyrFilter::AddonFilter End");
  return true;
}
