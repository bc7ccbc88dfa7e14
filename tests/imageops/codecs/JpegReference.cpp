/*
 * Codes and decodes JPEG streams through libjpeg when VYR_TEST_HAVE_LIBJPEG is defined and through
 * stb otherwise, behind the same functions. In the libjpeg half the public functions set up the
 * state struct and the error trap, while Decode and Encode make the library calls and are jumped
 * back into on a fatal error. The rest serves both halves: SamplePage first marks the ink of the
 * text and then colours each pixel, Psnr compares two pages, and the two header readers walk the
 * raw bytes without a decoder. No state is kept between calls.
 */
#include "imageops/codecs/JpegReference.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#if defined(VYR_TEST_HAVE_LIBJPEG)
#include <csetjmp>

#include <jpeglib.h>
#else
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#include <stb_image.h>
#include <stb_image_write.h>
#endif

namespace codectest {

#if defined(VYR_TEST_HAVE_LIBJPEG)

namespace {

struct Trap {
  // Must stay the first member: libjpeg hands Jump only info->err, which points at this manager,
  // and the cast back to Trap is right only while both share one address.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void Jump(j_common_ptr info) { std::longjmp(reinterpret_cast<Trap*>(info->err)->jump, 1); }

// Holds no local object with a destructor, since longjmp leaves without running one; info and trap
// belong to the caller and so survive the jump. An error among the scanlines answers false with
// out already sized and perhaps partly filled.
bool Decode(jpeg_decompress_struct& info, Trap& trap, const std::vector<uint8_t>& jpeg, Pixels& out) {
  // Has to come before the first library call, because an error in a later one jumps back here.
  // The destroy call works even if the create call failed, as the caller zeroed info.
  if (setjmp(trap.jump) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&info, TRUE);
  // Set between reading the header and starting the decoder: the component count is known by now,
  // and the start call derives output_components from this choice.
  info.out_color_space = info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&info);
  out.width = static_cast<int32_t>(info.output_width);
  out.height = static_cast<int32_t>(info.output_height);
  out.components = info.output_components;
  out.data.resize(size_t(out.width) * size_t(out.height) * size_t(out.components));
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out.data.data() + size_t(info.output_scanline) * size_t(out.width) * size_t(out.components);
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

bool Encode(jpeg_compress_struct& info, Trap& trap, const Pixels& page, int quality, ReferenceVariant variant, int dpi,
            unsigned char*& buffer, unsigned long& size) {
  if (setjmp(trap.jump) != 0) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(page.width);
  info.image_height = static_cast<JDIMENSION>(page.height);
  info.input_components = page.components;
  info.in_color_space = page.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // Needs in_color_space, and resets quality, density, restart interval and sampling, so those
  // settings have to follow it. Its default for colour is YCbCr with 2x2 luma sampling, which is
  // why Subsampled needs no branch of its own.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  if (dpi > 0) {
    info.density_unit = 1;
    info.X_density = static_cast<UINT16>(dpi);
    info.Y_density = static_cast<UINT16>(dpi);
  }
  // Counted in MCUs, which are 16 by 16 pixels at 4:2:0, so a page 333 pixels wide has 21 MCUs and
  // 7 restart intervals in a row.
  if (variant == ReferenceVariant::SubsampledWithRestarts) info.restart_interval = 3;
  if (variant == ReferenceVariant::Full && page.components == 3) {
    info.comp_info[0].h_samp_factor = 1;
    info.comp_info[0].v_samp_factor = 1;
  }
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPLE*>(page.data.data()) +
                   size_t(info.next_scanline) * size_t(page.width) * size_t(page.components);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

std::vector<uint8_t> EncodeWith(const Pixels& page, int quality, ReferenceVariant variant, int dpi) {
  jpeg_compress_struct info{};
  Trap trap{};
  info.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = Jump;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  std::vector<uint8_t> jpeg;
  if (Encode(info, trap, page, quality, variant, dpi, buffer, size)) jpeg.assign(buffer, buffer + size);
  std::free(buffer);
  return jpeg;
}

}  // namespace

const char* ReferenceName() { return "libjpeg-turbo"; }

bool ReferenceDecode(const std::vector<uint8_t>& jpeg, Pixels& out) {
  jpeg_decompress_struct info{};
  Trap trap{};
  info.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = Jump;
  return Decode(info, trap, jpeg, out);
}

std::vector<uint8_t> ReferenceEncode(const Pixels& page, int quality, ReferenceVariant variant) {
  Pixels source = page;
  // The gray page is the green sample of each pixel, not a weighted luma. A page of one component
  // is coded as it is.
  if (variant == ReferenceVariant::Gray && page.components == 3) {
    source.components = 1;
    source.data.resize(size_t(page.width) * size_t(page.height));
    for (size_t i = 0; i < source.data.size(); ++i) source.data[i] = page.data[3 * i + 1];
  }
  return EncodeWith(source, quality, variant, 0);
}

std::vector<uint8_t> ReferenceEncodeBaseline(const Pixels& page, int quality, int dpi) {
  return EncodeWith(page, quality, ReferenceVariant::Subsampled, dpi);
}

#else

const char* ReferenceName() { return "stb_image"; }

bool ReferenceDecode(const std::vector<uint8_t>& jpeg, Pixels& out) {
  int width = 0;
  int height = 0;
  int components = 0;
  if (!stbi_info_from_memory(jpeg.data(), static_cast<int>(jpeg.size()), &width, &height, &components)) return false;
  const int wanted = components == 1 ? 1 : 3;
  unsigned char* pixels =
      stbi_load_from_memory(jpeg.data(), static_cast<int>(jpeg.size()), &width, &height, &components, wanted);
  if (pixels == nullptr) return false;
  out.width = width;
  out.height = height;
  out.components = wanted;
  out.data.assign(pixels, pixels + size_t(width) * size_t(height) * size_t(wanted));
  stbi_image_free(pixels);
  return true;
}

namespace {

void Append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::vector<uint8_t> ReferenceEncode(const Pixels& page, int quality, ReferenceVariant variant) {
  std::vector<uint8_t> jpeg;
  Pixels source = page;
  // stb writes no restart markers, and gray as three components.
  if (variant == ReferenceVariant::SubsampledWithRestarts || variant == ReferenceVariant::Gray) return jpeg;
  if (page.components != 3) return jpeg;
  // stb subsamples below quality 90 and codes 4:4:4 from 90 on.
  if (variant == ReferenceVariant::Full) quality = std::max(quality, 90);
  if (variant == ReferenceVariant::Subsampled) quality = std::min(quality, 89);
  stbi_write_jpg_to_func(Append, &jpeg, source.width, source.height, source.components, source.data.data(), quality);
  return jpeg;
}

std::vector<uint8_t> ReferenceEncodeBaseline(const Pixels& page, int quality, int) {
  return ReferenceEncode(page, quality, ReferenceVariant::Subsampled);
}

#endif

// The glyph widths are drawn before the pixel noise from one generator, so a change to the text
// also changes the noise. Equal arguments give equal pages within one standard library.
Pixels SamplePage(int32_t width, int32_t height, int32_t components, uint32_t seed) {
  Pixels page;
  page.width = width;
  page.height = height;
  page.components = components;
  page.data.resize(size_t(width) * size_t(height) * size_t(components));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> noise(-2, 2);
  const int32_t photoLeft = width / 8;
  const int32_t photoTop = height / 10;
  const int32_t photoRight = width * 7 / 8;
  const int32_t photoBottom = height * 4 / 10;
  std::uniform_int_distribution<int32_t> glyph(6, 16);
  std::vector<uint8_t> ink(size_t(width) * size_t(height), 0);
  // Lines are 20 rows high, 36 apart, and keep off the bottom margin. At height 480 the photo ends
  // at 192, so lines start at 216, 252 and so on to 396, six in all; at height 32 none fits.
  for (int32_t top = photoBottom + height / 20; top + 24 < height - height / 20; top += 36) {
    for (int32_t x = width / 10; x < width * 9 / 10;) {
      const int32_t w = glyph(random);
      for (int32_t y = top; y < top + 20; ++y) {
        for (int32_t i = 0; i < w; ++i) {
          const bool stroke = i < 2 || i >= w - 2 || y < top + 2 || (y > top + 9 && y < top + 12);
          if (stroke && x + i < width) ink[size_t(y) * size_t(width) + size_t(x + i)] = 1;
        }
      }
      x += w + 4 + (glyph(random) > 14 ? 12 : 0);
    }
  }
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      double r = 240 - 10.0 * y / height, g = 238 - 8.0 * x / width, b = 228;
      if (x >= photoLeft && x < photoRight && y >= photoTop && y < photoBottom) {
        const double u = double(x - photoLeft) / (photoRight - photoLeft);
        const double v = double(y - photoTop) / (photoBottom - photoTop);
        r = 128 + 100 * std::sin(3.1 * u + 1.3 * v);
        g = 120 + 90 * std::cos(2.3 * v - 0.7 * u);
        b = 110 + 80 * std::sin(1.7 * (u + v) + 0.5);
        const double dx = u - 0.6, dy = v - 0.45;
        if (dx * dx + dy * dy < 0.04) r = 200, g = 60, b = 40;
      }
      if (ink[size_t(y) * size_t(width) + size_t(x)]) r = g = b = 30;
      uint8_t* pixel = page.data.data() + (size_t(y) * size_t(width) + size_t(x)) * size_t(components);
      // Draws fresh noise at each call, so a colour pixel uses three draws and a gray one uses
      // one. Limiting after the noise keeps the cast within a byte.
      const auto clamp = [&](double value) {
        return static_cast<uint8_t>(std::min(255.0, std::max(0.0, value + noise(random))));
      };
      if (components == 3) {
        pixel[0] = clamp(r);
        pixel[1] = clamp(g);
        pixel[2] = clamp(b);
      } else {
        pixel[0] = clamp(0.299 * r + 0.587 * g + 0.114 * b);
      }
    }
  }
  return page;
}

double Psnr(const Pixels& a, const Pixels& b) {
  // 0 lies below the tests' thresholds, so a wrong size reads as a mismatch. Only the byte counts
  // are compared, not width and height.
  if (a.data.size() != b.data.size() || a.data.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.data.size(); ++i) {
    const double d = double(a.data[i]) - double(b.data[i]);
    sum += d * d;
  }
  // Equal pages would divide by zero below, so 99 stands for them.
  if (sum == 0) return 99;
  const double mse = sum / double(a.data.size());
  // If each byte is off by 2, the mean square error is 4 and the result is about 42.1 dB.
  return 10 * std::log10(255.0 * 255.0 / mse);
}

FrameHeader ReadFrameHeader(const std::vector<uint8_t>& jpeg) {
  FrameHeader header;
  // Begins behind the two SOI bytes. A segment's length counts its own two bytes but not the
  // marker, hence the step of 2 + length: an APP0 of length 16 at offset 2 leads to offset 20.
  size_t at = 2;
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
    const uint8_t marker = jpeg[at + 1];
    const size_t length = size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
    if (marker >= 0xC0 && marker <= 0xC2 && at + 10 <= jpeg.size()) {
      header.found = true;
      header.marker = marker;
      header.height = jpeg[at + 5] << 8 | jpeg[at + 6];
      header.width = jpeg[at + 7] << 8 | jpeg[at + 8];
      header.components = jpeg[at + 9];
      // Each component has three bytes (id, sampling, table), the first id at offset 10. The loop
      // stops at the four slots of sampling or at the end of the stream, while components keeps
      // the coded count.
      for (int c = 0; c < header.components && c < 4 && at + 11 + 3 * size_t(c) < jpeg.size(); ++c)
        header.sampling[c] = jpeg[at + 11 + 3 * size_t(c)];
      return header;
    }
    at += 2 + length;
  }
  return header;
}

bool ReadJfif(const std::vector<uint8_t>& jpeg, int& units, int& x, int& y) {
  // Finds the segment only directly behind SOI. The 20 bytes are SOI and a JFIF APP0 without a
  // thumbnail, and the five compared bytes include the closing zero.
  if (jpeg.size() < 20 || jpeg[2] != 0xFF || jpeg[3] != 0xE0 || std::memcmp(jpeg.data() + 6, "JFIF", 5) != 0)
    return false;
  units = jpeg[13];
  x = jpeg[14] << 8 | jpeg[15];
  y = jpeg[16] << 8 | jpeg[17];
  return true;
}

}  // namespace codectest
