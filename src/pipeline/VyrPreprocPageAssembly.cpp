// Page assembly of the preprocess stage: the page image of each order, its
// record and first size, the room made before every block, and how a block
// gets into the page (split by a separator, or reordered and packed).
//
// Method: a page image is a list buffer kept as one block. It is sized at
// image start from the scanner's window (a third of it for JPEG); a block
// that does not fit grows the page to at least twice its size, so a page
// of any length costs O(log n) copies, and the added lines get the side's
// background colour. A combined stream goes through the separator block by
// block, straight into both pages; the separator's outputs are moved along
// when a page grows. Uncompressed single-side blocks lose their line
// padding while they are copied.
//
// The background is written once: a page of a depth the line fill knows is
// sized without zeroing or filling; the separator writes the background
// into the places of each line its layout leaves, and what lies behind the
// last written byte gets it when the page is complete (SettleBackground).
// A page whose colour changes while it grows, or whose blocks come in
// lines of another length, falls back to filling as it is sized.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/log/LogFile.h"
#include "pipeline/PreprocResultRecords.h"
#include "pipeline/VyrPreprocImageProcess.h"
#include "settings/VyrBlockFields.h"
#include "settings/VyrSetting.h"

using preprocrecords::EnsurePatchcodeResult;
using settingfields::FieldOf;

namespace {

constexpr uint32_t kCompressionNone = COMPTYPE_NONE;
constexpr uint32_t kCompressionJpeg = COMPTYPE_JPEG;
constexpr uint32_t kFlatbed = 1;

int32_t ClampToInt32(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// A background value of `depth` bits as an 8-bit value.
uint32_t ScaleTo8Bits(uint32_t value, uint32_t depth) {
  if (depth <= 8) return (value << (8 - depth)) & 0xFF;
  const uint32_t shift = depth - 8;
  return shift < 32 ? (value >> shift) & 0xFF : 0;
}

// The page's bytes, or null for an empty page (whose pointer a separator
// must not be given).
uint8_t* PageData(CVyrImageRasterAndInformation* page) {
  return page != nullptr && page->GetSize() != 0 ? page->GetPtr() : nullptr;
}

// A block's bytes; an empty block reads as zero bytes at a valid address.
const uint8_t* BlockData(CVyrImageRasterAndInformation& block) {
  static const uint8_t kNothing = 0;
  return block.GetSize() != 0 ? block.GetPtr() : &kNothing;
}

}  // namespace

// ------------------------------------------------------------------ the page image

bool CVyrPreprocImageProcess::InitMPageImage(uint32_t order) {
  if (m_PageImage[order].IsValid()) return true;
  CLogFile::Printf("CVyrPreprocImageProcess::InitMPageImage, create m_PageImage[%s]", GetOrderName(order));
  auto* page = new (std::nothrow) CVyrImageRasterAndInformation();
  if (page == nullptr || !page->HasBlock()) {
    delete page;
    LogError("CVyrPreprocImageProcess::InitMPageImage, !m_PageImage[%s]", GetOrderName(order));
    return false;
  }
  m_PageImage[order].reset(page);
  if (!page->SetSize(0)) {
    LogError("CVyrPreprocImageProcess::InitMPageImage, !m_PageImage[%s]->SetSize(0)", GetOrderName(order));
    return false;
  }
  if (!page->SetType(rst::LISTBUFFER)) {
    LogError("CVyrPreprocImageProcess::InitMPageImage, !m_PageImage[%s]->SetType(LISTBUFFER)", GetOrderName(order));
    return false;
  }
  return true;
}

bool CVyrPreprocImageProcess::SetMPageImage(uint32_t order) {
  CLogFile::Printf("CVyrPreprocImageProcess::SetMPageImage start (order=%s)", GetOrderName(order));
  if (!InitMPageImage(order)) return false;
  CVyrImageRasterAndInformation* page = m_PageImage[order].Get();
  ADDITIONALIMAGEINFORMATION info;
  info.nSide = static_cast<int32_t>(GetHostSide(order));
  info.nWindowID = 0;
  info.nfeedingType = static_cast<int32_t>(m_nFeedingType);
  page->SetAdditionalImageInformation(&info);
  if (!CopyImageInfoToMPageImage(order)) return false;
  // Sized without zeroing when its background is owed: every byte is
  // written or filled before the page leaves the stage.
  OwedBackground& owed = m_OwedBackground[order];
  owed.owed = CanOweBackground(*page);
  owed.colour = owed.owed ? GetBackgroundFillColor(order) : 0;
  if (!page->ResizeBuffer(owed.owed ? CVyrImageRaster::NewBytes::Overwritten : CVyrImageRaster::NewBytes::Zero)) {
    owed.owed = false;
    LogError("CVyrPreprocImageProcess::SetMPageImage, !m_PageImage[%s]->SetSize(%d)", GetOrderName(order),
             ClampToInt32(static_cast<int64_t>(uint64_t{page->GetHeight()} * GetPageLineBytes(*page))));
    return false;
  }
  CLogFile::Printf("CVyrPreprocImageProcess::SetMPageImage, m_PageImage[order]->SetSize(%d) success",
                   static_cast<int32_t>(page->GetSize()));
  page->m_vyrImageInfo.lpData = PageData(page);
  page->m_vyrImageInfo.ullDataSize = page->GetSize();
  if (!owed.owed && !FillBackground(*page, GetBackgroundFillColor(order), 0, page->GetHeight())) {
    LogError("CVyrPreprocImageProcess::SetMPageImage, the background of m_PageImage[%s] cannot be filled",
             GetOrderName(order));
  }
  CLogFile::Printf("CVyrPreprocImageProcess::SetMPageImage end");
  return true;
}

bool CVyrPreprocImageProcess::CopyImageInfoToMPageImage(uint32_t order) {
  const int64_t mud = m_pSetting->GetMUD();
  if (mud == 0) {
    LogError("CVyrPreprocImageProcess::CopyImageInfoToMPageImage, mud == 0");
    return false;
  }
  const CVyrWindowData* window = m_pSetting->WindowDataAt(CVyrSetting::SCANNER, order, 0);
  const int64_t xres = FieldOf(window, CVyrWindowData::XResolution);
  const int64_t yres = FieldOf(window, CVyrWindowData::YResolution);
  const uint32_t hostSide = GetHostSide(order);

  VYRIMAGEINFO record = VyrEmptyImageInfo();
  record.lWidth = ClampToInt32(m_pSetting->GetWidthInPixels(CVyrSetting::SCANNER, order, 0));
  record.lBps = static_cast<int32_t>(FieldOf(window, CVyrWindowData::Bps));
  record.lSpp = FieldOf(window, CVyrWindowData::ImageComposition) == CVyrWindowData::kCompositionRGB ? 3 : 1;
  record.lRGBOrder = record.lSpp == 3 ? LINE_ORDER : PIXEL_ORDER;
  record.lXResolution = static_cast<int32_t>(xres);
  record.lYResolution = static_cast<int32_t>(yres);
  record.lCompType = static_cast<int32_t>(FieldOf(window, CVyrWindowData::CompType));
  record.lCompArgument = static_cast<int32_t>(FieldOf(window, CVyrWindowData::CompressionArgument));
  const int64_t windowPixels = int64_t{FieldOf(window, CVyrWindowData::Width)} * xres / mud;
  record.lSync = ClampToInt32((record.lBps * windowPixels + 7) / 8);

  const int64_t maxLines = m_nFeedingType == kFlatbed ? yres * m_pSetting->GetMaxLength() / mud
                                                      : int64_t{m_pSetting->GetMaxImageLengthInLines(order)};
  int64_t lines = 0;
  if (m_pSetting->DoAutosizeCutInVS(hostSide)) {
    lines = maxLines;
  } else if (FieldOf(m_pSetting->ReadControlAt(CVyrSetting::SCANNER, hostSide, 0), CVyrDefineScanModeData::AutoSize) !=
             0) {
    const int64_t bottom = m_pSetting->GetBottom_MaxInAllWindow(CVyrSetting::DRIVER, hostSide);
    const int64_t extended = m_pSetting->GetExtendedMaxLength();
    const int64_t detected =
        extended == 0 ? yres * bottom / mud : (m_pSetting->GetMaxLength() * bottom / extended) * yres / mud;
    lines = std::max(maxLines, detected);
  } else {
    lines = int64_t{FieldOf(window, CVyrWindowData::Length)} * yres / mud;
  }
  record.lHeight = ClampToInt32(lines);

  if (!ReflectRescanData(record, order) || !ReflectAutoSizeResult(record, order)) return false;
  if (IsDuplexScan()) {
    record.lHeight = ClampToInt32(int64_t{record.lHeight} + std::abs(int64_t{m_pSetting->GetTopOffsetInLines()}));
  }
  ChangeImageInfoByRotation(record, order);
  // A JPEG page starts with a third of the raw size and grows as needed.
  if (record.lCompType == static_cast<int32_t>(kCompressionJpeg)) record.lHeight /= 3;
  m_PageImage[order]->m_vyrImageInfo = record;
  return true;
}

uint64_t CVyrPreprocImageProcess::GetPageLineBytes(const CVyrImageRaster& page) { return page.GetLineSize64(); }

uint32_t CVyrPreprocImageProcess::GetBackgroundFillColor(uint32_t order) const {
  const CVyrImageRasterAndInformation* page = m_PageImage[order].Get();
  if (page == nullptr) return 0;
  const VYRBACKGROUNDAVERAGE& background = m_BackgroundValue[GetScannerSide(order)];
  const uint32_t depth = background.wBitCount;
  switch (page->GetSpp() * page->GetBps()) {
    case 1:
      return page->GetPixelFlavor() != 1 ? 1 : 0;
    case 8:
      return ScaleTo8Bits(background.wGray, depth);
    case 24:
      return ScaleTo8Bits(background.wRed, depth) | ScaleTo8Bits(background.wGreen, depth) << 8 |
             ScaleTo8Bits(background.wBlue, depth) << 16;
    default:
      return 0;
  }
}

bool CVyrPreprocImageProcess::FillBackground(CVyrImageRaster& page, uint32_t colour, uint64_t first, uint64_t end) {
  if (end <= first || page.GetCompType() != kCompressionNone) return true;
  const uint64_t line = GetPageLineBytes(page);
  if (line == 0 || end > page.GetSize() / line) return false;
  const uint32_t bpp = page.GetBpp();
  if (bpp == 1 || bpp == 8 || (bpp == 24 && page.GetBps() == 8)) {
    return end <= INT32_MAX && page.FillLines(colour, static_cast<int32_t>(first), static_cast<int32_t>(end));
  }
  // A depth the fill does not know (12 and 16 bits) starts black.
  std::memset(page.GetPtr() + first * line, 0, static_cast<size_t>((end - first) * line));
  return true;
}

bool CVyrPreprocImageProcess::CanOweBackground(const CVyrImageRaster& page) {
  if (page.GetCompType() != kCompressionNone) return false;
  const uint32_t bpp = page.GetBpp();
  return bpp == 1 || bpp == 8 ||
         (bpp == 24 && page.GetBps() == 8 && page.GetRGBOrder() == static_cast<uint32_t>(LINE_ORDER));
}

uint64_t CVyrPreprocImageProcess::GetWrittenBytes(uint32_t order) const {
  if (IsCombinedDuplexStream() && GetCombinedCompressionType() == kCompressionNone) {
    return order == FIRST ? m_separatorPivexType.GetFirstLength() : m_separatorPivexType.GetSecondLength();
  }
  return m_WriteOffset[order];
}

bool CVyrPreprocImageProcess::FillBackgroundFrom(CVyrImageRaster& page, uint32_t colour, uint64_t offset) {
  const uint64_t line = GetPageLineBytes(page);
  if (line == 0) return true;
  const uint64_t lines = page.GetSize() / line;
  const uint64_t partial = std::min((offset + line - 1) / line, lines);
  if (offset % line != 0 && offset < lines * line) {
    // The rest of a line the data ended in: the bytes a whole-line fill
    // gives those places (each plane line its colour).
    uint8_t* data = page.GetPtr();
    const uint64_t sync = page.GetSync();
    const uint32_t bpp = page.GetBpp();
    for (uint64_t at = offset; at < partial * line;) {
      const uint64_t inLine = at % line;
      uint64_t end = partial * line;
      uint8_t value = 0;
      if (bpp == 1) {
        value = colour != 0 ? 0xFF : 0x00;
      } else if (bpp == 8) {
        value = static_cast<uint8_t>(colour & 0xFF);
      } else {
        const uint64_t plane = inLine / sync;
        value = static_cast<uint8_t>((colour >> (8 * plane)) & 0xFF);
        end = std::min(end, at - inLine + (plane + 1) * sync);
      }
      std::memset(data + at, value, static_cast<size_t>(end - at));
      at = end;
    }
  }
  return FillBackground(page, colour, partial, lines);
}

void CVyrPreprocImageProcess::SettleBackground(uint32_t order) {
  OwedBackground& owed = m_OwedBackground[order];
  if (!owed.owed) return;
  owed.owed = false;
  m_separatorPivexType.SetLineFill(order, CSeparatorPivexType::LineFill{});
  CVyrImageRasterAndInformation* page = m_PageImage[order].Get();
  if (page == nullptr) return;
  if (!FillBackgroundFrom(*page, owed.colour, GetWrittenBytes(order))) {
    LogError("CVyrPreprocImageProcess::SetMPageImage, the background of m_PageImage[%s] cannot be filled",
             GetOrderName(order));
  }
}

// ------------------------------------------------------------------ room for a block

bool CVyrPreprocImageProcess::CheckAndEnlargeBufferSize(const CVyrImageRasterAndInformation& block) {
  const uint64_t blockSize = block.GetSize();
  if (IsCombinedDuplexStream()) {
    switch (GetCombinedCompressionType()) {
      case kCompressionNone: {
        // What the separator writes into each side, which at 12 bits is
        // more than half the block.
        const uint64_t perSide = CSeparatorPivexType::GetOutputBytesPerSide(block.m_vyrImageInfo);
        return EnlargeSeparatorOutput(m_separatorPivexType, FIRST, m_separatorPivexType.GetFirstLength() + perSide) &&
               EnlargeSeparatorOutput(m_separatorPivexType, SECOND, m_separatorPivexType.GetSecondLength() + perSide);
      }
      case kCompressionJpeg:
        // How a JPEG block divides between the sides shows only while it
        // is split, so each side must be able to take all of it, and the
        // end-of-image marker that End may add.
        return EnlargeSeparatorOutput(m_separatorJpeg, FIRST,
                                      m_separatorJpeg.GetFirstLength() + blockSize + kEndOfImageRoom) &&
               EnlargeSeparatorOutput(m_separatorJpeg, SECOND,
                                      m_separatorJpeg.GetSecondLength() + blockSize + kEndOfImageRoom);
      default:
        LogError("CVyrPreprocImageProcess::CheckAndEnlargeBufferSize, unknown file type");
        return false;
    }
  }
  const uint32_t order = static_cast<uint32_t>(m_QueueSide);
  CVyrImageRasterAndInformation* page = m_PageImage[order].Get();
  if (page == nullptr) {
    LogError("CVyrPreprocImageProcess::CheckAndEnlargeBufferSize, m_PageImage[%s] is null", GetOrderName(order));
    return false;
  }
  const uint64_t need = blockSize + m_WriteOffset[order];
  return need <= page->GetSize() || CheckAndEnlargeBufferSizeEx(page->GetSize(), need, order);
}

bool CVyrPreprocImageProcess::EnlargeSeparatorOutput(CSeparator& separator, uint32_t order, uint64_t need) {
  CVyrImageRasterAndInformation* page = m_PageImage[order].Get();
  if (page == nullptr) {
    LogError("CVyrPreprocImageProcess::CheckAndEnlargeBufferSize, m_PageImage[%s] is null", GetOrderName(order));
    return false;
  }
  if (need <= page->GetSize()) return true;
  if (!CheckAndEnlargeBufferSizeEx(page->GetSize(), need, order)) return false;
  uint8_t* data = PageData(page);
  const bool moved = order == FIRST ? separator.MoveFirstOutput(data, page->GetSize())
                                    : separator.MoveSecondOutput(data, page->GetSize());
  if (!moved) {
    LogError("CVyrPreprocImageProcess::CheckAndEnlargeBufferSize, the separator cannot follow m_PageImage[%s]",
             GetOrderName(order));
  }
  return moved;
}

bool CVyrPreprocImageProcess::CheckAndEnlargeBufferSizeEx(uint64_t currentSize, uint64_t need, uint32_t order) {
  CVyrImageRasterAndInformation* page = m_PageImage[order].Get();
  const uint64_t line = GetPageLineBytes(*page);
  // Added lines owe the colour of now; a page owed another one gets it
  // filled at once, and from here on grows filled.
  const uint32_t colour = GetBackgroundFillColor(order);
  if (m_OwedBackground[order].owed && m_OwedBackground[order].colour != colour) SettleBackground(order);
  const bool owed = m_OwedBackground[order].owed;
  const auto newBytes = owed ? CVyrImageRaster::NewBytes::Overwritten : CVyrImageRaster::NewBytes::Zero;
  const uint64_t limit = CVyrImageRaster::kMaxImageBytes;
  // At least double, so that a long page costs few copies; never above
  // what an image may hold while the need still fits.
  uint64_t newSize = std::max(2 * currentSize, need);
  if (newSize > limit && need <= limit) newSize = limit;
  if (newSize > limit || !page->ResizeHeight(static_cast<uint32_t>(newSize), newBytes)) {
    LogError("CVyrPreprocImageProcess::CheckAndEnlargeBufferSize, !m_PageImage[%s]->ResizeHeight(%d)",
             GetOrderName(order), ClampToInt32(static_cast<int64_t>(std::min(newSize, limit + 1))));
    return false;
  }
  if (page->GetSize() < need) {
    const uint64_t whole = line == 0 ? need : (need + line - 1) / line * line;
    if (whole > limit || !page->ResizeHeight(static_cast<uint32_t>(whole), newBytes)) {
      LogError("CVyrPreprocImageProcess::CheckAndEnlargeBufferSize, !m_PageImage[%s]->ResizeHeight(%d)(part 2)",
               GetOrderName(order), ClampToInt32(static_cast<int64_t>(std::min(whole, limit + 1))));
      return false;
    }
  }
  page->m_vyrImageInfo.lpData = PageData(page);
  page->m_vyrImageInfo.ullDataSize = page->GetSize();
  if (!owed && line != 0 && !FillBackground(*page, colour, currentSize / line, page->GetSize() / line)) {
    LogError("CVyrPreprocImageProcess::CheckAndEnlargeBufferSize, the added lines of m_PageImage[%s] cannot be filled",
             GetOrderName(order));
  }
  CLogFile::Printf("CVyrPreprocImageProcess::CheckAndEnlargeBufferSize, Resize (order=%s, currentSize=%d, newsize=%d)",
                   GetOrderName(order), ClampToInt32(static_cast<int64_t>(currentSize)),
                   static_cast<int32_t>(page->GetSize()));
  return true;
}

// ------------------------------------------------------------------ new-file marks

bool CVyrPreprocImageProcess::MarkNewFile(CVyrImageRasterAndInformation& block) {
  if (GetHostAutoNewFile() == 0) return true;
  const DETECTPATCHCODERESULT* sent = block.GetPatchcodeResult();
  const int32_t mark = sent != nullptr ? sent->nDetectedAutoNewFile : 0;
  const uint32_t order = static_cast<uint32_t>(m_QueueSide);
  CVyrImageRasterAndInformation* page = m_PageImage[order].Get();
  if (page == nullptr) {
    LogError("CVyrPreprocImageProcess::OnImageData, m_PageImage[m_QueueSide=%s] is null", GetOrderName(order));
    SendInnerError();
    return false;
  }
  const DETECTPATCHCODERESULT* kept = page->GetPatchcodeResult();
  if (kept == nullptr || kept->nDetectedAutoNewFile == 0) {
    if (DETECTPATCHCODERESULT* record = EnsurePatchcodeResult(*page)) record->nDetectedAutoNewFile = mark;
  }
  if (IsCombinedDuplexStream()) {
    // The mark of a sheet belongs to its first side only.
    const uint32_t other = order == FIRST ? SECOND : FIRST;
    CVyrImageRasterAndInformation* otherPage = m_PageImage[other].Get();
    if (otherPage == nullptr) {
      LogError("CVyrPreprocImageProcess::OnImageData, m_PageImage[unsetOrder=%s] is null", GetOrderName(other));
      SendInnerError();
      return false;
    }
    if (DETECTPATCHCODERESULT* record = EnsurePatchcodeResult(*otherPage)) record->nDetectedAutoNewFile = 0;
  }
  return true;
}

// ------------------------------------------------------------------ combined streams

void CVyrPreprocImageProcess::SeparateUncompStart() {
  CLogFile::Printf("CVyrPreprocImageProcess::SeparateUncompStart start");
  CVyrImageRasterAndInformation* first = m_PageImage[FIRST].Get();
  CVyrImageRasterAndInformation* second = m_PageImage[SECOND].Get();
  m_separatorPivexType.Start(PageData(first), first != nullptr ? first->GetSize() : 0, PageData(second),
                             second != nullptr ? second->GetSize() : 0);
  // The separator writes an owed background into the places of its lines
  // the layout leaves.
  for (uint32_t order = FIRST; order < kOrderCount; ++order) {
    const OwedBackground& owed = m_OwedBackground[order];
    const CVyrImageRasterAndInformation* page = m_PageImage[order].Get();
    if (!owed.owed || page == nullptr) continue;
    CSeparatorPivexType::LineFill fill;
    if (page->GetBpp() == 1) {
      fill.value[0] = owed.colour != 0 ? 0xFF : 0x00;
      fill.planes = 1;
    } else {
      for (uint32_t plane = 0; plane < 3; ++plane) fill.value[plane] = static_cast<uint8_t>(owed.colour >> (8 * plane));
      fill.planes = page->GetBpp() == 24 ? 3 : 1;
    }
    m_separatorPivexType.SetLineFill(order, fill);
  }
  CLogFile::Printf("CVyrPreprocImageProcess::SeparateUncompStart end");
}

void CVyrPreprocImageProcess::SeparateJpegStart() {
  CLogFile::Printf("CVyrPreprocImageProcess::SeparateJpegStart start");
  CVyrImageRasterAndInformation* first = m_PageImage[FIRST].Get();
  CVyrImageRasterAndInformation* second = m_PageImage[SECOND].Get();
  for (CVyrImageRasterAndInformation* page : {first, second}) {
    if (page != nullptr) page->SetCompType(COMPTYPE_JPEG);
  }
  m_separatorJpeg.Start(PageData(first), first != nullptr ? first->GetSize() : 0, PageData(second),
                        second != nullptr ? second->GetSize() : 0);
  CLogFile::Printf("CVyrPreprocImageProcess::SeparateJpegStart end");
}

bool CVyrPreprocImageProcess::CheckSeparatorResult(int32_t result, const char* call) {
  if (result == kSeparatorOk) return true;
  // A page cut short, or one that could only be made of part of a block,
  // must not reach the host as if it were whole.
  LogError("Error: %s=%d", call, result);
  SendInnerError();
  return false;
}

bool CVyrPreprocImageProcess::SeparateUncomp(CVyrImageRasterAndInformation& block) {
  CLogFile::Printf("CVyrPreprocImageProcess::SeparateUncomp start");
  CLogFile::Printf(
      "CVyrPreprocImageProcess::SeparateUncomp, UNCOMPRESSION_IMAGE_TYPE == UNCOMPRESSION_IMAGE_TYPE_PIVEX");
  block.RefreshImageInfo();
  // The separator's fill lands on page lines only when its lines are the
  // page's (plane) lines, of the page's depth.
  for (uint32_t order = FIRST; order < kOrderCount; ++order) {
    const CVyrImageRasterAndInformation* page = m_PageImage[order].Get();
    if (m_OwedBackground[order].owed && page != nullptr &&
        (CSeparatorPivexType::GetOutputLineBytes(block.m_vyrImageInfo) != page->GetSync() ||
         block.m_vyrImageInfo.lBps != static_cast<int32_t>(page->GetBps()))) {
      SettleBackground(order);
    }
  }
  m_separatorPivexType.m_SrcImgInfo = block.m_vyrImageInfo;
  const int32_t result = m_separatorPivexType.Separate(BlockData(block), block.GetSize());
  if (!CheckSeparatorResult(result, "m_separatorPivexType.Separate(pImage->GetPtr(), pImage->GetSize()) ")) {
    return false;
  }
  // Only lines that reached both pages count, and never the blank lines
  // the scanner thread adds after a short page.
  if (!block.IsBlankSpace()) {
    for (const auto& page : m_PageImage) {
      if (page.IsValid()) page->m_vyrImageInfo.lRealImageHeight += block.m_vyrImageInfo.lHeight;
    }
  }
  CLogFile::Printf("CVyrPreprocImageProcess::SeparateUncomp end");
  return true;
}

bool CVyrPreprocImageProcess::SeparateJpeg(CVyrImageRasterAndInformation& block) {
  CLogFile::Printf("CVyrPreprocImageProcess::SeparateJpeg start");
  const int32_t result = m_separatorJpeg.Separate(BlockData(block), block.GetSize());
  if (!CheckSeparatorResult(result, "m_separatorJpeg.Separate(pImage->GetPtr(), pImage->GetSize())")) return false;
  CLogFile::Printf("CVyrPreprocImageProcess::SeparateJpeg end");
  return true;
}

bool CVyrPreprocImageProcess::EndSeparate() {
  if (!IsCombinedDuplexStream()) return true;
  switch (GetCombinedCompressionType()) {
    case kCompressionNone:
      // An uncompressed page keeps its size: the separator filled it from
      // its start.
      CLogFile::Printf("CVyrPreprocImageProcess::SeparateUncompEnd start");
      m_separatorPivexType.End();
      CLogFile::Printf("CVyrPreprocImageProcess::SeparateUncompEnd end");
      return true;
    case kCompressionJpeg:
      if (!SeparateJpegEnd()) {
        LogError("CVyrPreprocImageProcess::EndSeparate, SeparateJpegEnd is failed");
        SendInnerError();
        return false;
      }
      return true;
    default:
      return true;
  }
}

bool CVyrPreprocImageProcess::SeparateJpegEnd() {
  CLogFile::Printf("CVyrPreprocImageProcess::SeparateJpegEnd start");
  m_separatorJpeg.End();
  const uint64_t lengths[kOrderCount] = {m_separatorJpeg.GetFirstLength(), m_separatorJpeg.GetSecondLength()};
  for (uint32_t order = FIRST; order < kOrderCount; ++order) {
    CVyrImageRasterAndInformation* page = m_PageImage[order].Get();
    const uint64_t length = lengths[order];
    const char* failure =
        order == FIRST ? "Error: m_PageImage[FIRST]->SetSize(%d)" : "Error: m_PageImage[SECOND]->SetSize(%d)";
    if (page == nullptr) {
      LogError(failure, static_cast<int32_t>(length));
      return false;
    }
    // An empty stream keeps the page's description; only its bytes go.
    const VYRIMAGEINFO record = page->m_vyrImageInfo;
    if (!page->CVyrImageRaster::SetSize(static_cast<uint32_t>(length))) {
      LogError(failure, static_cast<int32_t>(length));
      return false;
    }
    if (length == 0) {
      page->m_vyrImageInfo = record;
      page->m_vyrImageInfo.lpData = nullptr;
      page->m_vyrImageInfo.ullDataSize = 0;
    }
  }
  CLogFile::Printf("CVyrPreprocImageProcess::SeparateJpegEnd end");
  return true;
}

// ------------------------------------------------------------------ single sides

bool CVyrPreprocImageProcess::CopyAndPacking1ToMPageImage(CVyrImageRasterAndInformation& block) {
  switch (block.GetCompType()) {
    case kCompressionNone:
      return CopyAndPacking1ToMPageImage_Uncomp(block);
    case kCompressionJpeg:
      return CopyAndPacking1ToMPageImage_Jpeg(block);
    default:
      LogError("CVyrPreprocImageProcess::CopyAndPacking1ToMPageImage, unknown compression type");
      SendInnerError();
      return false;
  }
}

bool CVyrPreprocImageProcess::CopyAndPacking1ToMPageImage_Uncomp(CVyrImageRasterAndInformation& block) {
  CLogFile::Printf("CVyrPreprocImageProcess::CopyAndPacking1ToMPageImage_Uncomp start");
  const uint32_t order = static_cast<uint32_t>(m_QueueSide);
  CVyrImageRasterAndInformation* page = m_PageImage[order].Get();
  const VYRIMAGEINFO& info = block.m_vyrImageInfo;
  const bool planes = info.lRGBOrder == LINE_ORDER;
  const uint64_t height = static_cast<uint64_t>(std::max(info.lHeight, 0));
  const uint64_t lines = height * (planes ? static_cast<uint64_t>(std::max(info.lSpp, 0)) : 1);
  const uint64_t sync = static_cast<uint64_t>(std::max(info.lSync, 0));
  const int64_t packedBits = int64_t{info.lBps} * info.lWidth * (planes ? 1 : int64_t{info.lSpp});
  const uint64_t packed = packedBits > 0 ? static_cast<uint64_t>(packedBits + 7) / 8 : 0;
  if (lines * sync > block.GetSize() || (lines != 0 && packed > sync)) {
    LogError(
        "CVyrPreprocImageProcess::CopyAndPacking1ToMPageImage_Uncomp, the block holds fewer bytes than its "
        "lines (lines=%llu, sync=%llu, packed=%llu, size=%u)",
        static_cast<unsigned long long>(lines), static_cast<unsigned long long>(sync),
        static_cast<unsigned long long>(packed), block.GetSize());
    SendInnerError();
    return false;
  }
  const uint64_t bytes = lines * packed;
  if (page == nullptr || m_WriteOffset[order] + bytes > page->GetSize()) {
    LogError("CVyrPreprocImageProcess::CopyAndPacking1ToMPageImage_Uncomp, no room in m_PageImage[%s]",
             GetOrderName(order));
    SendInnerError();
    return false;
  }
  if (!block.IsBlankSpace()) page->m_vyrImageInfo.lRealImageHeight += info.lHeight;
  if (bytes != 0) {
    const uint8_t* source = block.GetPtr();
    uint8_t* target = page->GetPtr() + m_WriteOffset[order];
    for (uint64_t line = 0; line < lines; ++line) {
      std::memcpy(target + line * packed, source + line * sync, static_cast<size_t>(packed));
    }
  }
  m_WriteOffset[order] += bytes;
  CLogFile::Printf("CVyrPreprocImageProcess::CopyAndPacking1ToMPageImage_Uncomp end");
  return true;
}

bool CVyrPreprocImageProcess::CopyAndPacking1ToMPageImage_Jpeg(CVyrImageRasterAndInformation& block) {
  CLogFile::Printf("CVyrPreprocImageProcess::CopyAndPacking1ToMPageImage_Jpeg start");
  const uint32_t order = static_cast<uint32_t>(m_QueueSide);
  CVyrImageRasterAndInformation* page = m_PageImage[order].Get();
  const uint64_t bytes = block.GetSize();
  if (page == nullptr || m_WriteOffset[order] + bytes > page->GetSize()) {
    LogError("CVyrPreprocImageProcess::CopyAndPacking1ToMPageImage_Jpeg, no room in m_PageImage[%s]",
             GetOrderName(order));
    SendInnerError();
    return false;
  }
  if (bytes != 0) std::memcpy(page->GetPtr() + m_WriteOffset[order], block.GetPtr(), static_cast<size_t>(bytes));
  m_WriteOffset[order] += bytes;
  CLogFile::Printf("CVyrPreprocImageProcess::CopyAndPacking1ToMPageImage_Jpeg end");
  return true;
}
