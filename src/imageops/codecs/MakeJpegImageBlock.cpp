/*
 * Builds the block in a raster of its own and moves it into `stream` as the last step, so the
 * failure returns all come before the stream is replaced. The size is settled first, because a
 * stream without an APP0 grows by 18 bytes. Header and image record are written next, then the
 * JPEG body.
 */
#include "imageops/codecs/MakeJpegImageBlock.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/log/LogFile.h"
#include "imageops/codecs/JpegMarkers.h"
#include "imageops/codecs/JpegResult.h"
#include "runtime/vyrjcodec/VyrJcodecApi.h"

namespace {

constexpr size_t kApp0Size = 18;

void PutLittleEndian32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutBigEndian16(uint8_t* at, uint32_t value) {
  const uint32_t clamped = std::min<uint32_t>(value, 0xFFFF);
  at[0] = static_cast<uint8_t>(clamped >> 8);
  at[1] = static_cast<uint8_t>(clamped);
}

}  // namespace

int32_t MakeJpegImageBlock(CVyrImageRaster& image, CVyrImageRaster& stream) {
  const uint8_t* data = stream.GetPtr();
  const size_t length = data == nullptr ? 0 : stream.GetSize();
  if (length < 2) {
    LogError("MakeJpegImageBlock, no JPEG stream (%zu bytes)", length);
    return VYR_E_FAIL;
  }
  const uint32_t xDpi = image.GetXResolution();
  const uint32_t yDpi = image.GetYResolution();
  const size_t app0 = jpegmarkers::FindApp0(data, length);
  const size_t blockSize = kJpegBlockHeaderSize + length + (app0 == jpegmarkers::kNotFound ? kApp0Size : 0);
  // Tested while the size is still a size_t, before it is narrowed to 32 bits below.
  if (blockSize > CVyrImageRaster::kMaxImageBytes) return VYR_E_OUTOFMEMORY;

  CVyrImageRaster block;
  if (!block.SetSize(static_cast<uint32_t>(blockSize))) return VYR_E_OUTOFMEMORY;
  uint8_t* out = block.GetPtr();
  out[kJpegBlockMarkerOffset] = 0xFF;
  out[kJpegBlockMarkerOffset + 1] = 0xFF;
  PutLittleEndian32(out + kJpegBlockHeaderSizeOffset, kJpegBlockHeaderSize);
  PutLittleEndian32(out + kJpegBlockSizeOffset, static_cast<uint32_t>(blockSize));
  VYRIMAGEINFO record = *image.GetImageInfo();
  // A memory address means nothing inside a stored block; only the copy is cleared, so the page
  // keeps its pointer.
  record.lpData = nullptr;
  std::memcpy(out + kJpegBlockInfoOffset, &record, sizeof record);

  uint8_t* body = out + kJpegBlockHeaderSize;
  if (app0 != jpegmarkers::kNotFound) {
    std::memcpy(body, data, length);
    jpegmarkers::PatchJfifDensity(body, length, app0, xDpi, yDpi);
  } else {
    // The length field 0x0010 counts itself but not the FF E0, hence 16 of the 18 bytes. The six
    // bytes not listed start as 0; the density fills four of them.
    const uint8_t jfif[kApp0Size] = {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x01, 0x01};
    std::memcpy(body, data, 2);
    std::memcpy(body + 2, jfif, sizeof jfif);
    PutBigEndian16(body + 2 + 12, xDpi);
    PutBigEndian16(body + 2 + 14, yDpi);
    // With a stream of just 2 bytes this copies nothing.
    std::memcpy(body + 2 + kApp0Size, data + 2, length - 2);
  }
  stream.TakeBuffer(block);
  stream.RefreshImageInfo();
  return VYR_S_OK;
}
