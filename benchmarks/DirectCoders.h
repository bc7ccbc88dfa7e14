// The coding libraries called directly, as the yardsticks of the codec and
// batch benchmarks: libjpeg-turbo at a quality with its defaults (YCbCr at
// 4:2:0, baseline Huffman tables, as the product's codec library codes)
// and a JFIF density, and libtiff's G4 (CCITT T.6) coding of a 1-bit page
// as one strip of an in-memory TIFF file. Each writes into memory and
// frees what it wrote; each answers the bytes of code, -1 on failure.
#pragma once

#include <tiffio.h>

#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace benchsupport {

// Lines of `stride` bytes, each `width` pixels of `components` (1 gray, 3
// RGB) samples.
inline int64_t LibjpegEncode(const uint8_t* pixels, uint32_t width, uint32_t height, int components, size_t stride,
                             int quality, uint16_t density) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = components;
  info.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  info.density_unit = 1;
  info.X_density = info.Y_density = density;
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPLE*>(pixels) + size_t{info.next_scanline} * stride;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return static_cast<int64_t>(size);
}

namespace tiffmemory {

struct File {
  std::vector<uint8_t> bytes;
  toff_t position = 0;
};

inline tmsize_t Read(thandle_t h, void* data, tmsize_t size) {
  auto* file = static_cast<File*>(h);
  const tmsize_t n = std::min<tmsize_t>(size, tmsize_t(file->bytes.size()) - tmsize_t(file->position));
  if (n <= 0) return 0;
  std::memcpy(data, file->bytes.data() + file->position, size_t(n));
  file->position += toff_t(n);
  return n;
}
inline tmsize_t Write(thandle_t h, void* data, tmsize_t size) {
  auto* file = static_cast<File*>(h);
  if (file->position + toff_t(size) > file->bytes.size()) file->bytes.resize(size_t(file->position) + size_t(size));
  std::memcpy(file->bytes.data() + file->position, data, size_t(size));
  file->position += toff_t(size);
  return size;
}
inline toff_t Seek(thandle_t h, toff_t offset, int whence) {
  auto* file = static_cast<File*>(h);
  if (whence == SEEK_SET) file->position = offset;
  if (whence == SEEK_CUR) file->position += offset;
  if (whence == SEEK_END) file->position = file->bytes.size() + offset;
  return file->position;
}
inline int Close(thandle_t) { return 0; }
inline toff_t Size(thandle_t h) { return static_cast<File*>(h)->bytes.size(); }
inline int Map(thandle_t, void**, toff_t*) { return 0; }
inline void Unmap(thandle_t, void*, toff_t) {}

}  // namespace tiffmemory

// Packed 1-bit lines of (width + 7) / 8 bytes, 1 bits black.
inline int64_t LibtiffG4Encode(const uint8_t* bits, uint32_t width, uint32_t height) {
  namespace tm = tiffmemory;
  tm::File file;
  file.bytes.reserve(1 << 20);
  TIFF* tiff = TIFFClientOpen("page.tif", "w", &file, tm::Read, tm::Write, tm::Seek, tm::Close, tm::Size, tm::Map,
                              tm::Unmap);
  if (tiff == nullptr) return -1;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
  const tmsize_t bytes = static_cast<tmsize_t>(size_t{(width + 7) / 8} * height);
  const tmsize_t written = TIFFWriteEncodedStrip(tiff, 0, const_cast<uint8_t*>(bits), bytes);
  TIFFClose(tiff);
  return written < 0 ? -1 : static_cast<int64_t>(file.bytes.size());
}

}  // namespace benchsupport
