// Blank space after a short page: a page the scanner ends before its window
// does is padded, block by block, with the level of the empty paper path
// that the calibration measured, so that the pipeline gets the whole
// window. The blocks are marked as blank space: the band filter does not
// shade them and the page's real height leaves them out.
//
// Method: one period of the fill pattern is written, then the filled bytes
// are copied onto the rest, doubling each time (gray: the whole block;
// colour: the first line's three planes, then that line onto the others).
// Cost: O(bytes) in memcpy steps, the same order as clearing the block.
//
// 8-bit samples take the averages' top eight bits, in the scanner's
// combined order for a duplex stream (back, back, front, back, front,
// front). Packed 12-bit samples take the 12-bit average itself, two samples
// in three bytes, so that the padding reads back as the level it stands for.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "foundation/log/LogFile.h"
#include "foundation/messages/VyrImgMsg.h"
#include "korrix/VyrVSKorrix.h"

namespace {

constexpr uint32_t kCompressionJpeg = 128;
constexpr uint32_t kCombinedPatternBytes = 6;
constexpr uint32_t kPackedPatternBytes = 3;
constexpr uint32_t kGray = 3;
// Two packed 12-bit pixels of three samples.
constexpr uint32_t kLongestPattern = 9;

// The pattern of one colour: its 6 bytes for 8-bit samples, its 3 bytes for
// packed 12-bit ones; of a pixel-order colour line, whole pixels.
struct FillPattern {
  uint8_t bytes[kLongestPattern] = {};
  uint32_t length = 0;
};

FillPattern CombinedPattern(uint16_t front, uint16_t back) {
  const auto f = static_cast<uint8_t>(front >> 4);
  const auto b = static_cast<uint8_t>(back >> 4);
  return FillPattern{{b, b, f, b, f, f}, kCombinedPatternBytes};
}

FillPattern PackedPattern(uint16_t level) {
  const uint16_t sample = level & 0x0FFF;
  const auto low = static_cast<uint8_t>(sample & 0xFF);
  // The second sample's low four bits share the middle byte.
  const auto middle = static_cast<uint8_t>((sample >> 8) | ((sample & 0x0F) << 4));
  const auto high = static_cast<uint8_t>(sample >> 4);
  return FillPattern{{low, middle, high}, kPackedPatternBytes};
}

// Red, green, blue of one pixel (8 bits), or of two pixels packed.
FillPattern PixelPattern(const uint16_t (&levels)[3], uint64_t bits) {
  FillPattern pattern;
  if (bits != 12) {
    for (uint32_t c = 0; c < 3; ++c) pattern.bytes[c] = static_cast<uint8_t>(levels[c] >> 4);
    pattern.length = 3;
    return pattern;
  }
  uint16_t samples[6];
  for (uint32_t i = 0; i < 6; ++i) samples[i] = levels[i % 3] & 0x0FFF;
  for (uint32_t pair = 0; pair < 3; ++pair) {
    const uint16_t a = samples[2 * pair];
    const uint16_t b = samples[2 * pair + 1];
    pattern.bytes[3 * pair] = static_cast<uint8_t>(a & 0xFF);
    pattern.bytes[3 * pair + 1] = static_cast<uint8_t>((a >> 8) | ((b & 0x0F) << 4));
    pattern.bytes[3 * pair + 2] = static_cast<uint8_t>(b >> 4);
  }
  pattern.length = kLongestPattern;
  return pattern;
}

// Copies the first `filled` bytes onto the rest of `size`, doubling.
void Replicate(uint8_t* data, uint64_t filled, uint64_t size) {
  while (filled < size) {
    const uint64_t step = std::min(filled, size - filled);
    std::memcpy(data + filled, data, static_cast<size_t>(step));
    filled += step;
  }
}

// The pattern over `size` bytes, a partial pattern at the end.
void FillWith(uint8_t* data, uint64_t size, const FillPattern& pattern) {
  if (size == 0 || pattern.length == 0) return;
  const uint64_t first = std::min<uint64_t>(pattern.length, size);
  std::memcpy(data, pattern.bytes, static_cast<size_t>(first));
  Replicate(data, first, size);
}

uint16_t LevelOf(const VYRBACKGROUNDAVERAGE& average, uint32_t colour) {
  switch (colour) {
    case 0:
      return average.wRed;
    case 1:
      return average.wGreen;
    case 2:
      return average.wBlue;
    default:
      return average.wGray;
  }
}

// The patterns of a block: red, green, blue, gray, and of a pixel-order
// colour line.
struct BlockPatterns {
  FillPattern colour[4];
  FillPattern pixel;
};

// Gray: the block as one run. Colour in planes: each line's three planes
// of `lineBytes` / 3 bytes, each its own colour to its last byte. Colour in
// pixel order: whole pixels over the block.
void FillBlankBlock(CVyrImageRasterAndInformation& block, const BlockPatterns& patterns, bool color,
                    uint64_t lineBytes) {
  uint8_t* data = block.GetPtr();
  const uint64_t size = block.GetSize();
  if (data == nullptr || size == 0) return;
  if (!color) {
    FillWith(data, size, patterns.colour[kGray]);
    return;
  }
  if (block.GetRGBOrder() == static_cast<uint32_t>(PIXEL_ORDER)) {
    FillWith(data, size, patterns.pixel);
    return;
  }
  const uint64_t line = std::min(lineBytes, size);
  const uint64_t plane = line / 3;
  for (uint32_t c = 0; c < 3; ++c) FillWith(data + c * plane, plane, patterns.colour[c]);
  // A line whose bytes do not split into three planes keeps blue to its end.
  FillWith(data + 3 * plane, line - 3 * plane, patterns.colour[2]);
  const uint64_t wholeLines = line == 0 ? 0 : size / line * line;
  Replicate(data, line, wholeLines);
  FillWith(data + wholeLines, size - wholeLines, patterns.colour[2]);
}

// A block of the record's geometry; its bytes are all written by the fill.
CVyrImageRasterAndInformation* MakeBlankBlock(const VYRIMAGEINFO& record) {
  std::unique_ptr<CVyrImageRasterAndInformation> block(new (std::nothrow) CVyrImageRasterAndInformation());
  if (block == nullptr || !block->CreateImageEx(&record, CVyrImageRaster::NewBytes::Overwritten)) return nullptr;
  return block.release();
}

}  // namespace

bool CVyrVSKorrix::AddBlankSpace(uint32_t completed) {
  CLogFile::Printf("CVyrVSKorrix::AddBlankSpace Start");
  const CVyrDefineScanModeData* readControl = ReadControlAt(SCANNER, FRONT, 0);
  if (readControl != nullptr && readControl->GetSize() != 0 && readControl->IsAutoSize()) return false;
  const CVyrWindowData* window = WindowDataAt(SCANNER, FRONT, 0);
  if (window == nullptr || window->GetSize() == 0) {
    LogError("CVyrVSKorrix::AddBlankSpace, no front window");
    return false;
  }
  if (window->GetValueOr(CVyrWindowData::CompType, 0) == kCompressionJpeg) return false;

  const bool duplex = IsDuplexScan();
  const bool combined = IsCombinedDuplex();
  const uint64_t offset = duplex ? static_cast<uint64_t>(std::abs(int64_t{GetTopOffsetInLines()})) : 0;
  const uint64_t unit = GetMUD();
  const uint64_t xResolution = window->GetValueOr(CVyrWindowData::XResolution, 0);
  const uint64_t yResolution = window->GetValueOr(CVyrWindowData::YResolution, 0);
  if (unit == 0 || xResolution == 0 || yResolution == 0) {
    LogError("CVyrVSKorrix::AddBlankSpace, unit %llu or resolution %llu x %llu is 0: no blank space added",
             static_cast<unsigned long long>(unit), static_cast<unsigned long long>(xResolution),
             static_cast<unsigned long long>(yResolution));
    return false;
  }
  const uint64_t bits = window->GetValueOr(CVyrWindowData::Bps, 0);
  const bool color = window->GetValueOr(CVyrWindowData::ImageComposition, 0) == CVyrWindowData::kCompositionRGB;
  // The window as the scanner sends it: its dummy pixels count.
  const uint64_t pixels = GetWidthInPixelsOfModel(SCANNER, FRONT, 0);
  const uint64_t lines = GetLengthInPixels(SCANNER, FRONT, 0);
  uint64_t sync = (bits * pixels + 7) / 8 * (color ? 3 : 1);
  if (combined) sync *= 2;
  const uint64_t required = (lines + offset) * sync;
  CLogFile::Printf("CVyrVSKorrix::AddBlankSpace Sync=%dBytes Offset=%dLines Length=%dLines", static_cast<int>(sync),
                   static_cast<int>(offset), static_cast<int>(lines));
  CLogFile::Printf("CVyrVSKorrix::AddBlankSpace Required=%dBytes Completed=%dBytes", static_cast<int>(required),
                   static_cast<int>(completed));

  BlockPatterns patterns;
  const VYRBACKGROUNDAVERAGE& front = m_BackGroundAverage[FRONT];
  const VYRBACKGROUNDAVERAGE& back = m_BackGroundAverage[duplex ? BACK : FRONT];
  for (uint32_t colour = 0; colour <= kGray; ++colour) {
    patterns.colour[colour] = bits == 12 ? PackedPattern(LevelOf(front, colour))
                                         : CombinedPattern(LevelOf(front, colour), LevelOf(back, colour));
  }
  const uint16_t frontLevels[3] = {front.wRed, front.wGreen, front.wBlue};
  patterns.pixel = PixelPattern(frontLevels, bits);

  uint64_t total = completed;
  // The core makes the first block; the others repeat its record, which
  // stays the same for the page (asking the core again for every block
  // costs it its registry and log work each time).
  VYRIMAGEINFO blockRecord{};
  bool haveRecord = false;
  while (total < required) {
    CVyrAutoPtr<CVyrImageRasterAndInformation> block(haveRecord ? MakeBlankBlock(blockRecord)
                                                                : CreateImageRasterObject());
    if (block.IsNull() || block->GetSize() == 0) {
      LogError("CVyrVSKorrix::AddBlankSpace CreateImageRasterObject Error.");
      return false;
    }
    if (!haveRecord) {
      blockRecord = *block->GetImageInfo();
      haveRecord = true;
    }
    block->SetBlankSpace(true);
    const uint64_t size = block->GetSize();
    if (total + size > required && !block->ResizeHeight(static_cast<uint32_t>(required - total))) {
      LogError("CVyrVSKorrix::AddBlankSpace ResizeHeight Error.");
      return false;
    }
    if (block->GetSize() == 0) break;  // less than one line was missing
    total += block->GetSize();
    FillBlankBlock(*block, patterns, color, sync);

    auto* message = new (std::nothrow) CVyrImgMsg(VYR_MSG_IMAGE);
    if (message == nullptr) {
      LogError("CVyrVSKorrix::AddBlankSpace Create ImgMsg Error.");
      return false;
    }
    message->reset(block.Detach());
    if (!PushToScanQueue(message)) {
      LogError("CVyrVSKorrix::AddBlankSpace Create Push Error.");
      return false;
    }
  }
  CLogFile::Printf("CVyrVSKorrix::AddBlankSpace Exit");
  return true;
}
