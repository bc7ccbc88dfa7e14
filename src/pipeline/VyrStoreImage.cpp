/*
 * Tracks whether a page image still counts as stored while its data are read out or discarded, and
 * trims a partly read uncompressed image to whole lines.
 */
#include "pipeline/VyrStoreImage.h"

#include <vector>

CVyrStoreImage::~CVyrStoreImage() = default;

uint32_t CVyrStoreImage::ReadAndConsume(void* dst, uint32_t n) {
  const uint32_t before = GetSize();
  const uint32_t read = CVyrImageRasterAndInformation::ReadAndConsume(dst, n);
  if (GetSize() == 0 && before != n) m_bStored = false;
  return read;
}

bool CVyrStoreImage::KeepWholeLinesLeftByReads() {
  if (GetCompType() != 0 || IsFileMode()) return true;
  const uint64_t line = GetLineSize64();
  const uint64_t whole = uint64_t{GetHeight()} * line;
  const uint64_t left = GetSize();
  if (line == 0 || left >= whole) return true;
  // The rest of the line the reads stopped in.
  const uint64_t partial = (line - (whole - left) % line) % line;
  // With 100-byte lines, height 10 and 730 bytes left, 270 were read, 70 of them from a broken
  // line; its other 30 are dropped and the height becomes 7.
  if (partial != 0) {
    std::vector<uint8_t> dropped(static_cast<size_t>(partial));
    if (CVyrImageRasterAndInformation::ReadAndConsume(dropped.data(), static_cast<uint32_t>(partial)) != partial)
      return false;
  }
  const uint64_t lines = (left - partial) / line;
  if (!SetHeight(static_cast<int32_t>(lines))) return false;
  RefreshImageInfo();
  return true;
}

bool CVyrStoreImage::Discard() {
  m_bStored = false;
  return SetSize(0);
}
