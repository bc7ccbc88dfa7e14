/*
 * Reorders the raw sensor lines of an uncompressed one-side page into image order. ArrayCollect
 * picks the path by sample depth: 8-bit lines are rewritten inside the page, 12-bit lines go
 * widened into a new image that then takes the old one's place. The 8-bit path calls one of two
 * virtual decoders per line, and the Strandel class overrides both to mirror what its base has
 * decoded. Both paths check the buffer sizes before the first line is written.
 */
#include "pipeline/separators/ArraycorrectPivexType.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/image/VyrImageRaster.h"
#include "foundation/log/LogFile.h"
#include "settings/VyrGammaTable.h"

using namespace sensorlines;

// Answers 0 without touching `out` when the layout has no 8-bit ranges for this sensor version and
// resolution.
uint32_t CArraycorrectPivexType::DecodeSimplex(uint32_t layout, RawLine raw, OutputLine out, uint32_t dpi) {
  SideSegments ranges{};
  if (!FixedRanges8(layout, vyr::GetSensorVersion(), dpi, kSimplexSideStreams, ranges)) return 0;
  return CopySegments8(raw, kSimplexStreams, ranges, out);
}

uint32_t CArraycorrectPivexType::DecodeSimplexLineLayout0(RawLine raw, OutputLine out, uint32_t /*width*/,
                                                          uint32_t dpi) {
  return DecodeSimplex(0, raw, out, dpi);
}

// Serves every layout other than 0: ArrayCollect8 sends them all here, and the ranges are looked
// up under 1.
uint32_t CArraycorrectPivexType::DecodeSimplexLineLayout12(RawLine raw, OutputLine out, uint32_t /*width*/,
                                                           uint32_t dpi) {
  return DecodeSimplex(1, raw, out, dpi);
}

// Layout 0 counts its ranges from the line width, a third of the samples to each segment with the
// remainder dropped: 1000 samples give 333. It answers true for any width, so ArrayCollect12 also
// tests Pixels(). The other layouts ignore the width.
bool CArraycorrectPivexType::Simplex12Ranges(uint32_t layout, uint32_t width, uint32_t dpi, SideSegments& ranges) {
  if (layout != 0) return FixedSimplexRanges12(dpi, ranges);
  ranges = CountedRanges(static_cast<int32_t>(width / 3), VyrLookupDummyPixels(layout, dpi), kSimplexSideStreams);
  return true;
}

bool CArraycorrectPivexType::ArrayCollect(CVyrImageRaster& image) {
  CLogFile::Printf("CArraycorrectPivexType::ArrayCollect Start");
  // Compressed data cannot be reordered line by line; it goes on as it came.
  if (image.GetCompType() != static_cast<uint32_t>(COMPTYPE_NONE)) return false;
  const uint32_t layout = CurrentLayout();
  switch (image.GetBps()) {
    case 8:
      return ArrayCollect8(image, layout);
    case 12:
      return ArrayCollect12(image, layout);
    default:
      return false;
  }
}

// The lines keep their size at 8 bits, so each is decoded into one scratch
// line and copied back: no second page is allocated and touched.
bool CArraycorrectPivexType::ArrayCollect8(CVyrImageRaster& image, uint32_t layout) {
  uint8_t* pixels = image.GetPtr();
  const uint32_t sync = image.GetSync();
  // Each sample of a pixel has its own line: 3 samples and 100 rows make 300 lines.
  const uint64_t lines = uint64_t{image.GetSpp()} * image.GetHeight();
  if (pixels == nullptr || sync == 0 || lines * sync > image.GetSize()) {
    LogError("CArraycorrectPivexType::ArrayCollect, the image holds fewer bytes than its lines");
    return false;
  }
  CLogFile::Printf("PivexSimplexArrayCorrect Start");
  const uint32_t width = image.GetWidth();
  const uint32_t dpi = image.GetXResolution();
  std::vector<uint8_t> scratch(sync);
  for (uint64_t line = 0; line < lines; ++line) {
    uint8_t* rawLine = pixels + line * sync;
    // The decoder writes into the same page line it decodes, so it reads from this copy; otherwise
    // it could overwrite samples still to be read. Bytes it does not write keep their raw values.
    std::memcpy(scratch.data(), rawLine, sync);
    const RawLine raw{scratch.data(), sync};
    const OutputLine out{rawLine, sync};
    if (layout == 0) {
      DecodeSimplexLineLayout0(raw, out, width, dpi);
    } else {
      DecodeSimplexLineLayout12(raw, out, width, dpi);
    }
  }
  return true;
}

bool CArraycorrectPivexType::ArrayCollect12(CVyrImageRaster& image, uint32_t layout) {
  const uint32_t width = image.GetWidth();
  const uint32_t dpi = image.GetXResolution();
  SideSegments ranges{};
  if (!Simplex12Ranges(layout, width, dpi, ranges) || ranges.Pixels() <= 0) {
    LogError("CArraycorrectPivexType::ArrayCollect, no 12-bit reorder for %u pixels at %u dpi", width, dpi);
    return false;
  }
  // The new image is as wide as what the reorder writes per line.
  VYRIMAGEINFO record = image.m_vyrImageInfo;
  record.lFileType = VYR_FILETYPE_MEMORY;
  record.lWidth = ranges.Pixels();
  record.lSync = 2 * ranges.Pixels();
  record.lBps = 16;
  CVyrImageRaster corrected;
  const uint8_t* raw = image.GetPtr();
  if (raw == nullptr || !corrected.CreateImageEx(&record) || corrected.GetPtr() == nullptr) {
    LogError("CArraycorrectPivexType::ArrayCollect, the corrected image cannot be created");
    return false;
  }
  CLogFile::Printf("Extend12To16BitandArrayCollect Start");
  const uint32_t sync = image.GetSync();
  const uint32_t outSync = corrected.GetSync();
  const uint64_t lines = uint64_t{image.GetSpp()} * image.GetHeight();
  if (lines * sync > image.GetSize() || lines * outSync > corrected.GetSize()) {
    LogError("CArraycorrectPivexType::ArrayCollect, the image holds fewer bytes than its lines");
    return false;
  }
  std::vector<uint16_t> work(width);
  uint8_t* out = corrected.GetPtr();
  for (uint64_t line = 0; line < lines; ++line) {
    Unpack12({raw + line * sync, sync}, width, work.data());
    CopySegments16(work.data(), width, kSimplexStreams, ranges, {out + line * outSync, outSync});
  }
  // The page is replaced only here, so every false above leaves it as it was.
  image.Attach(corrected);
  return true;
}

// Mirrors the smaller of two counts: 2592 samples less 24 dummy pixels give 2568, but with 2000
// bytes written only 2000 are turned. The signed difference goes negative instead of wrapping when
// the dummy pixels exceed the width.
void CArraycorrectStrandelType::Mirror(OutputLine out, uint32_t written, uint32_t width, uint32_t dpi) {
  const int64_t decoded = int64_t{width} - CurrentDummyPixels(dpi).Total();
  MirrorBytes(out, std::min<int64_t>(decoded, written));
}

uint32_t CArraycorrectStrandelType::DecodeSimplexLineLayout0(RawLine raw, OutputLine out, uint32_t width,
                                                             uint32_t dpi) {
  // The qualified call runs the base decoder; an unqualified one would call this override again
  // without end.
  const uint32_t written = CArraycorrectPivexType::DecodeSimplexLineLayout0(raw, out, width, dpi);
  Mirror(out, written, width, dpi);
  return written;
}

uint32_t CArraycorrectStrandelType::DecodeSimplexLineLayout12(RawLine raw, OutputLine out, uint32_t width,
                                                              uint32_t dpi) {
  const uint32_t written = CArraycorrectPivexType::DecodeSimplexLineLayout12(raw, out, width, dpi);
  Mirror(out, written, width, dpi);
  return written;
}
