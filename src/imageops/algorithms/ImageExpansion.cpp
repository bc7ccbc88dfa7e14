/*
 * Enlarges a page held in memory into a temporary file and then makes the image refer to that
 * file. Double and Quadruple both run through Expand, which checks the page, writes it line by
 * line and replaces the image's record only after the file is complete. One-bit pages repeat their
 * pixels; 8- and 24-bit pages go through CBicubic. SetRequiredSize must come first, since it fixes
 * the output size, while the factor sets the pixel repetition and the scaling of the resolution.
 */
#include "imageops/algorithms/ImageExpansion.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/log/LogFile.h"
#include "imageops/algorithms/Bicubic.h"
#include "platform/Platform.h"

namespace {

bool BitAt(const uint8_t* line, uint64_t x) { return (line[x >> 3] >> (7 - (x & 7))) & 1; }
void SetBit(uint8_t* line, uint64_t x) { line[x >> 3] = static_cast<uint8_t>(line[x >> 3] | (0x80 >> (x & 7))); }

// Every bit of a byte repeated `Factor` times, most significant first.
template <uint32_t Factor>
const std::array<std::array<uint8_t, Factor>, 256>& RepeatTable() {
  // Built once, on first use, for each factor; later calls only read it.
  static const auto table = [] {
    std::array<std::array<uint8_t, Factor>, 256> made{};
    for (uint32_t value = 0; value < 256; ++value) {
      for (uint32_t k = 0; k < 8 * Factor; ++k) {
        // Output bit k comes from input bit k / Factor: with factor 2, 0xA0 becomes 0xCC 0x00.
        if ((value >> (7 - k / Factor)) & 1) made[value][k / 8] |= static_cast<uint8_t>(0x80 >> (k % 8));
      }
    }
    return made;
  }();
  return table;
}

// The factor must be 2 or 4, as anything but 2 reads the fourfold table.
const uint8_t* RepeatedByte(uint8_t value, uint32_t factor) {
  return factor == 2 ? RepeatTable<2>()[value].data() : RepeatTable<4>()[value].data();
}

// The temporary file the page is written into: removed unless kept.
class TemporaryFile {
 public:
  // Closes before removing, and runs on every early return of Expand, so a failed enlargement
  // leaves no open handle.
  ~TemporaryFile() {
    if (m_file != nullptr) std::fclose(m_file);
    if (!m_kept && !m_path.empty()) vyr::platform::RemoveFile(m_path);
  }
  bool Create(const char* name) {
    const std::string folder = vyr::platform::TempFolder();
    if (folder.empty()) {
      LogError("CImageExpansion::%s, could not get temp file path", name);
      return false;
    }
    if (!vyr::platform::CreateTempFileName(folder, "VYR", m_path)) {
      // With an empty path the destructor has nothing to remove.
      m_path.clear();
      LogError("CImageExpansion::Double, GetTempFileName failed");
      return false;
    }
    // The length is tested before opening because Expand later copies the path with its terminator
    // into a fixed array. If either test fails, the path stays set and the destructor removes the
    // file.
    if (m_path.size() >= tagFILEINFORMATION::kPathCapacity ||
        (m_file = std::fopen(m_path.c_str(), "w+b")) == nullptr) {
      LogError("CImageExpansion::%s, file could not open", name);
      return false;
    }
    return true;
  }
  bool Write(const uint8_t* data, size_t bytes) { return std::fwrite(data, 1, bytes, m_file) == bytes; }
  bool Close() {
    // Buffered data may reach the disk only now, so a failure here counts as a failed write. The
    // handle is dropped either way, which keeps the destructor from closing it twice.
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    return closed;
  }
  void Keep() { m_kept = true; }
  const std::string& Path() const { return m_path; }

 private:
  std::FILE* m_file = nullptr;
  std::string m_path;
  bool m_kept = false;
};

bool WriteBitLines(TemporaryFile& file, CVyrImageRasterAndInformation& image, std::vector<uint8_t>& line,
                   uint32_t width, uint32_t height, uint32_t factor) {
  const uint8_t* source = image.GetPtr();
  const uint32_t sourceWidth = image.GetWidth();
  const uint32_t sourceLines = image.GetHeight();
  const size_t sync = image.GetSync();
  uint32_t written = 0;
  for (uint32_t y = 0; y < sourceLines && written < height; ++y) {
    // A source line is expanded once and written up to `factor` times; a smaller required height
    // cuts the page off.
    CImageExpansion::ExpandBits(line.data(), width, source + sync * y, sourceWidth, factor);
    for (uint32_t r = 0; r < factor && written < height; ++r, ++written) {
      if (!file.Write(line.data(), line.size())) return false;
    }
  }
  // Extra height repeats the last expanded line: 3 source lines at factor 2 and height 7 give six
  // lines and one repeat.
  for (; written < height; ++written) {
    if (!file.Write(line.data(), line.size())) return false;
  }
  return true;
}

bool WriteBicubicLines(TemporaryFile& file, CVyrImageRasterAndInformation& image, std::vector<uint8_t>& line,
                       uint32_t width, uint32_t height, uint32_t factor, const char* name) {
  // The enlarger keeps a pointer to this copy, so it has to outlive the enlarger's use.
  const VYRIMAGEINFO source = *image.GetImageInfo();
  CBicubic enlarger;
  // The scale follows from the required width and height, not from the factor. A size smaller than
  // the source is refused by Initialize, whereas one-bit pages are cropped.
  enlarger.SetXRatio(width, source.lWidth > 0 ? static_cast<uint32_t>(source.lWidth) : 0);
  enlarger.SetYRatio(static_cast<int32_t>(height), source.lHeight);
  enlarger.SetSourceInfo(&source);
  if (const int32_t code = enlarger.Initialize(); code != 0) {
    LogError("CImageExpansion::%s is failed, bicubic cannot initialize!! rtn = 0x%08x", name,
             static_cast<uint32_t>(code));
    return false;
  }
  VYRIMAGEINFO chunk = source;
  chunk.lpData = line.data();
  // The chunk describes exactly one line without padding, so each WriteBuffer call overwrites the
  // same buffer.
  chunk.ullDataSize = line.size();
  chunk.lWidth = static_cast<int32_t>(width);
  chunk.lHeight = 1;
  chunk.lSync = static_cast<int32_t>(line.size());
  chunk.lXResolution *= static_cast<int32_t>(factor);
  chunk.lYResolution *= static_cast<int32_t>(factor);
  for (uint32_t y = 0; y < height; ++y) {
    const int32_t lines = enlarger.WriteBuffer(&chunk);
    // The loop asks for exactly as many lines as the enlarger was set to give, so 0 means a
    // failure and not the end of the page.
    if (lines == 0) {
      LogError("CImageExpansion::%s is failed, bicubic cannot WriteBuffer!! rtn = 0x%08x", name,
               static_cast<uint32_t>(lines));
      return false;
    }
    if (!file.Write(line.data(), line.size())) return false;
  }
  return true;
}

}  // namespace

void CImageExpansion::SetRequiredSize(int32_t width, int32_t height) {
  CLogFile::Printf("CImageExpansion::SetRequiredSize, width=%d, height=%d", width, height);
  m_width = width;
  m_height = height;
}

// Catches only sizes of zero; negative ones are refused in Expand, before they are cast to
// unsigned.
bool CImageExpansion::CheckSettings() const {
  if (m_width == 0) {
    LogError("CImageExpansion::CheckSettings, m_width == 0");
    return false;
  }
  if (m_height == 0) {
    LogError("CImageExpansion::CheckSettings, m_height == 0");
    return false;
  }
  return true;
}

bool CImageExpansion::Double(CVyrImageRasterAndInformation& image) { return Expand(image, 2, "Double"); }

bool CImageExpansion::Quadruple(CVyrImageRasterAndInformation& image) { return Expand(image, 4, "Quadruple"); }

void CImageExpansion::ExpandBits(uint8_t* out, uint32_t width, const uint8_t* source, uint32_t sourceWidth,
                                 uint32_t factor) {
  const size_t outBytes = (size_t{width} + 7) / 8;
  const bool last = sourceWidth > 0 && BitAt(source, sourceWidth - 1);
  // Whole source bytes whose repetition lies inside the line.
  uint32_t whole = 0;
  // Stops at the last full source byte or where its repetition would pass the line's end. With 10
  // source pixels, factor 2 and width 24, one byte is taken here and pixels 16 to 23 are left to
  // the loop below.
  while ((uint64_t{whole} + 1) * 8 <= sourceWidth && (uint64_t{whole} + 1) * 8 * factor <= width) {
    std::memcpy(out + size_t{whole} * factor, RepeatedByte(source[whole], factor), factor);
    ++whole;
  }
  // SetBit can only set, so the rest of the line, which still holds the previous one, must be
  // cleared first.
  std::memset(out + size_t{whole} * factor, 0, outBytes - size_t{whole} * factor);
  const uint64_t repeated = uint64_t{sourceWidth} * factor;
  for (uint64_t x = uint64_t{whole} * 8 * factor; x < width; ++x) {
    // Past the repeated pixels the last source pixel continues; in the example above that covers
    // pixels 20 to 23.
    if (x < repeated ? BitAt(source, x / factor) : last) SetBit(out, x);
  }
  // The unused bits of the final byte take the last pixel's value too.
  if (last) {
    for (uint64_t x = width; x < outBytes * 8; ++x) SetBit(out, x);
  }
}

bool CImageExpansion::Expand(CVyrImageRasterAndInformation& image, uint32_t factor, const char* name) {
  if (!CheckSettings()) {
    LogError("CImageExpansion::%s, CheckSettings failed", name);
    return false;
  }
  const uint32_t bits = image.GetBps() * image.GetSpp();
  if (m_width < 0 || m_height < 0 || image.IsFileMode() || image.GetCompType() != 0 || image.GetPtr() == nullptr ||
      image.GetWidth() == 0 || image.GetHeight() == 0 || (bits != 1 && bits != 8 && bits != 24)) {
    LogError("CImageExpansion::%s, the page is not an uncompressed 1-, 8- or 24-bit page in memory", name);
    return false;
  }
  const uint32_t width = static_cast<uint32_t>(m_width);
  const uint32_t height = static_cast<uint32_t>(m_height);
  // Rounded up to whole bytes without further alignment: width 10 takes 2 bytes at one bit and 30
  // at 24 bits. The 64-bit product with the height cannot wrap, as both sizes are below 2^31.
  const uint64_t lineBytes = (uint64_t{width} * bits + 7) / 8;
  if (lineBytes * height > CVyrImageRaster::kMaxImageBytes) {
    LogError("CImageExpansion::%s, %u x %u pixels are more than a page holds", name, width, height);
    return false;
  }
  TemporaryFile file;
  if (!file.Create(name)) return false;
  std::vector<uint8_t> line;
  try {
    line.assign(static_cast<size_t>(lineBytes), 0);
  } catch (const std::bad_alloc&) {
    LogError("CImageExpansion::%s, allocate tempNewLine failed", name);
    return false;
  }
  const bool written = bits == 1 ? WriteBitLines(file, image, line, width, height, factor)
                                 : WriteBicubicLines(file, image, line, width, height, factor, name);
  // The file must be closed successfully before the image's record is changed; until then a
  // failure leaves the image as it was.
  if (!written || !file.Close()) {
    if (written) LogError("CImageExpansion::%s, the temporary file could not be written", name);
    return false;
  }

  tagFILEINFORMATION record;
  VYRIMAGEINFO& info = record.ImageInfo;
  // Copies the old description first, so fields not set below carry over. The structure size has
  // to be restored afterwards because the copy overwrites it.
  info = *image.GetImageInfo();
  const auto times = static_cast<int32_t>(factor);
  info.cbSize = tagFILEINFORMATION::kOwnSize;
  info.lpData = nullptr;
  // Resolution and the related fields grow by the factor, while width and height take the required
  // size, which need not be an exact multiple.
  info.lXResolution *= times;
  info.lYResolution *= times;
  info.lExtra1 *= times;
  info.lExtra2 *= times;
  info.lRealImageHeight *= times;
  info.lWidth = m_width;
  info.lHeight = m_height;
  info.lSync = static_cast<int32_t>(lineBytes);
  info.ullDataSize = lineBytes * height;
  info.lFileType = VYR_FILETYPE_TEMPFILE;
  // The extra byte is the terminator; Create has already checked that the path fits.
  std::memcpy(record.szFilePath, file.Path().c_str(), file.Path().size() + 1);
  image.CVyrImageRaster::SetSize(0);
  image.m_AssistantInformation.SetFileInfo(record);
  // Comes last, once the record names the file, as from here on the destructor no longer removes
  // it.
  file.Keep();
  return true;
}
