// Image files: bitmaps of 1, 8 and 24 bits are read back by an independent
// bitmap reader and compared pixel by pixel with the image; JPEG streams are
// written as they are; images whose bytes do not hold their lines are
// refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "foundation/image/ImageTempFolder.h"
#include "foundation/image/VyrImageFile.h"
#include "foundation/results/VyrImageRasterAndInformation.h"
#include "platform/Platform.h"

namespace {

// A saved file is checked along two separate paths that start from the same image. ParseBitmap
// decodes the bytes on disk into RGB pixels with the top line first, while ExpectedPixel takes the
// same pixel from the image's memory, and the tests compare the two. SaveToFile is given a name,
// and its result is looked up in the fixture's temporary folder, so that folder has to exist
// before the save. Tests of refused images check the return value and then what is, or is not,
// left in the folder.
struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// A minimal reader of uncompressed Windows bitmaps, written from the file
// format alone: both row orders (the sign of the height), palettes, and rows
// padded to 32-bit words.
struct Bitmap {
  // Set as the last step of ParseBitmap, so an early return leaves it false with the reason in
  // error. Tests assert it before they index pixels, which may be empty otherwise.
  bool valid = false;
  std::string error;
  uint32_t fileSize = 0, dataOffset = 0, imageSize = 0, paletteUsed = 0, paletteImportant = 0;
  int32_t width = 0, height = 0;  // height > 0: bottom-up
  uint16_t planes = 0, bitsPerPixel = 0;
  uint32_t compression = 0, xPixelsPerMetre = 0, yPixelsPerMetre = 0;
  std::vector<Rgb> palette;
  std::vector<Rgb> pixels;  // top line first
  // Covers whole bytes behind the pixels of a row. Unused low bits in the last pixel byte of a
  // 1-bit row are not looked at.
  bool paddingZero = true;
};

// The caller makes sure that at + 3 lies inside the string. The step through uint8_t matters where
// char is signed: 0xFF would otherwise widen to 0xFFFFFFFF and flood the upper bytes. The bytes 2C
// 01 00 00 give 300.
uint32_t U32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t U16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

// Checks sizes before the palette and the rows are read, so a file cut short gives an error text
// instead of a read past the end. A palette index beyond the stored entries makes at() throw,
// which fails the test.
Bitmap ParseBitmap(const std::string& bytes) {
  Bitmap bmp;
  // 54 bytes are the 14-byte file header and the 40-byte information header. The last fixed field
  // starts at 50 and ends at 53, so this one check covers the header reads below.
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') {
    bmp.error = "no bitmap header";
    return bmp;
  }
  bmp.fileSize = U32(bytes, 2);
  bmp.dataOffset = U32(bytes, 10);
  bmp.width = static_cast<int32_t>(U32(bytes, 18));
  bmp.height = static_cast<int32_t>(U32(bytes, 22));
  bmp.planes = U16(bytes, 26);
  bmp.bitsPerPixel = U16(bytes, 28);
  bmp.compression = U32(bytes, 30);
  bmp.imageSize = U32(bytes, 34);
  bmp.xPixelsPerMetre = U32(bytes, 38);
  bmp.yPixelsPerMetre = U32(bytes, 42);
  bmp.paletteUsed = U32(bytes, 46);
  bmp.paletteImportant = U32(bytes, 50);
  const uint32_t headerSize = U32(bytes, 14);
  // A used count of 0 stands for the full palette: 2 entries at 1 bit, 256 at 8 bits. Deeper
  // pixels hold their colour directly and have no entries to read here.
  size_t paletteEntries = bmp.bitsPerPixel <= 8 ? (bmp.paletteUsed ? bmp.paletteUsed : 1u << bmp.bitsPerPixel) : 0;
  for (size_t i = 0; i < paletteEntries; ++i) {
    // The palette starts behind the information header, whose size is taken from the file. With 40
    // bytes, entry 0 is at 54 and entry 1 at 58.
    const size_t at = 14 + headerSize + 4 * i;
    if (at + 4 > bytes.size()) {
      bmp.error = "palette cut";
      return bmp;
    }
    // An entry is stored as blue, green, red and a fourth unused byte, so the order is turned
    // round for Rgb.
    bmp.palette.push_back({uint8_t(bytes[at + 2]), uint8_t(bytes[at + 1]), uint8_t(bytes[at])});
  }
  const uint32_t w = static_cast<uint32_t>(bmp.width);
  const uint32_t h = static_cast<uint32_t>(bmp.height < 0 ? -bmp.height : bmp.height);
  // Rounds the bits of a row up to whole 32-bit words. Ten 1-bit pixels give (10 + 31) / 32 = 1
  // word, 4 bytes; five 24-bit pixels give (120 + 31) / 32 = 4 words, 16 bytes for 15 bytes of
  // colour.
  const size_t stride = ((size_t(w) * bmp.bitsPerPixel + 31) / 32) * 4;
  if (bmp.dataOffset + stride * h > bytes.size()) {
    bmp.error = "pixel rows cut";
    return bmp;
  }
  bmp.pixels.resize(size_t(w) * h);
  const size_t usedBits = size_t(w) * bmp.bitsPerPixel;
  for (uint32_t fileRow = 0; fileRow < h; ++fileRow) {
    const uint32_t line = bmp.height > 0 ? h - 1 - fileRow : fileRow;
    const size_t rowStart = bmp.dataOffset + fileRow * stride;
    for (uint32_t x = 0; x < w; ++x) {
      Rgb pixel{};
      if (bmp.bitsPerPixel == 24) {
        const size_t at = rowStart + 3 * x;
        pixel = {uint8_t(bytes[at + 2]), uint8_t(bytes[at + 1]), uint8_t(bytes[at])};
      } else if (bmp.bitsPerPixel == 8) {
        pixel = bmp.palette.at(uint8_t(bytes[rowStart + x]));
      } else if (bmp.bitsPerPixel == 1) {
        // The leftmost pixel is the highest bit of its byte. Pixel 10 is in byte 1, shifted down
        // by 7 - 2 = 5.
        const uint8_t byte = uint8_t(bytes[rowStart + x / 8]);
        pixel = bmp.palette.at((byte >> (7 - x % 8)) & 1);
      }
      bmp.pixels[size_t(line) * w + x] = pixel;
    }
    // Starts at the first byte that holds no pixel bits. For ten 1-bit pixels that is byte 2, so
    // bytes 2 and 3 of the 4-byte row are checked.
    for (size_t byte = (usedBits + 7) / 8; byte < stride; ++byte) {
      bmp.paddingZero = bmp.paddingZero && bytes[rowStart + byte] == 0;
    }
  }
  bmp.valid = true;
  return bmp;
}

// Binary mode keeps line-end translation on Windows from changing the bytes. A file that cannot be
// opened also gives an empty string, so a test that expects an empty file has to check separately
// that it exists.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The colour the image itself holds at (x, y), read independently of the
// writer from the image's record and bytes.
Rgb ExpectedPixel(CVyrImageRaster& image, uint32_t x, uint32_t y) {
  const uint8_t* data = image.GetPtr();
  const uint32_t sync = image.GetSync();
  switch (image.GetBpp()) {
    case 1: {
      const bool set = (data[y * sync + x / 8] >> (7 - x % 8)) & 1;
      return set ? Rgb{0, 0, 0} : Rgb{255, 255, 255};  // entry 1 is black
    }
    case 8: {
      const uint8_t v = data[y * sync + x];
      return {v, v, v};
    }
    default:
      if (image.GetRGBOrder() == static_cast<uint32_t>(LINE_ORDER)) {
        const uint8_t* line = data + y * 3 * sync;
        return {line[x], line[sync + x], line[2 * sync + x]};
      }
      // In pixel order the sync covers the whole line with all three samples, so it is not
      // multiplied by 3.
      return {data[y * sync + 3 * x], data[y * sync + 3 * x + 1], data[y * sync + 3 * x + 2]};
  }
}

class VyrImageFileTest : public ::testing::Test {
 protected:
  // GoogleTest builds the fixture anew for each test, so checks that the folder is empty do not
  // depend on what other tests saved.
  vyrtest::ImageTempFolder m_temp;
};

// sync is the bytes of a whole line in pixel order but of a single plane line in line order:
// planes_w7_padded uses 3 * 9 = 27 bytes per line for 21 bytes of samples.
struct BitmapCase {
  const char* name;
  int32_t width, height, spp, bps, sync, order;
};

TEST_F(VyrImageFileTest, BitmapsReadBackPixelForPixel) {
  const BitmapCase cases[] = {
      {"bits1_w1", 1, 3, 1, 1, 1, PIXEL_ORDER},        {"bits1_w10", 10, 3, 1, 1, 2, PIXEL_ORDER},
      {"bits1_w13", 13, 5, 1, 1, 2, PIXEL_ORDER},      {"bits1_w33_padded", 33, 4, 1, 1, 8, PIXEL_ORDER},
      {"gray_w7", 7, 5, 1, 8, 7, PIXEL_ORDER},         {"gray_w5_padded", 5, 3, 1, 8, 8, PIXEL_ORDER},
      {"rgb_w5", 5, 4, 3, 8, 15, PIXEL_ORDER},         {"rgb_w3_padded", 3, 3, 3, 8, 12, PIXEL_ORDER},
      {"rgb_w1", 1, 2, 3, 8, 3, PIXEL_ORDER},          {"planes_w5", 5, 3, 3, 8, 5, LINE_ORDER},
      {"planes_w7_padded", 7, 2, 3, 8, 9, LINE_ORDER},
  };
  for (const BitmapCase& c : cases) {
    SCOPED_TRACE(c.name);
    CVyrImageRaster image;
    VYRIMAGEINFO record{};
    record.lWidth = c.width;
    record.lHeight = c.height;
    record.lSpp = c.spp;
    record.lBps = c.bps;
    record.lSync = c.sync;
    record.lRGBOrder = c.order;
    record.lXResolution = 300;
    record.lYResolution = 200;
    ASSERT_TRUE(image.CreateImageEx(&record));
    // Fills padding bytes as well as pixels. Neighbouring bytes differ by 37 or 38 modulo 256, so
    // a sample taken one place off does not match by chance.
    for (uint32_t i = 0; i < image.GetSize(); ++i) image.GetPtr()[i] = static_cast<uint8_t>(i * 37 + (i / 7) + 5);

    const std::string name = std::string(c.name) + ".bmp";
    ASSERT_TRUE(CVyrImageFile::SaveToFile(image, name.c_str()));
    const std::string bytes = ReadFile(m_temp.File(name));
    const Bitmap bmp = ParseBitmap(bytes);
    ASSERT_TRUE(bmp.valid) << bmp.error;
    EXPECT_EQ(bmp.fileSize, bytes.size());
    EXPECT_EQ(bmp.width, c.width);
    EXPECT_EQ(bmp.height, c.height);  // positive: stored bottom-up
    EXPECT_EQ(bmp.planes, 1);
    EXPECT_EQ(bmp.bitsPerPixel, c.spp * c.bps);
    EXPECT_EQ(bmp.compression, 0u);
    // The record's resolution is per inch and the file's per metre: 300 / 0.0254 is 11811 and 200
    // / 0.0254 is 7874. Two different values show an exchange of the axes.
    EXPECT_EQ(bmp.xPixelsPerMetre, 11811u);
    EXPECT_EQ(bmp.yPixelsPerMetre, 7874u);
    EXPECT_EQ(bmp.imageSize, bytes.size() - bmp.dataOffset);
    // Row padding is zero; a 1- or 8-bit line padded in the image brings its
    // own padding bytes into the row, which readers ignore.
    const uint32_t natural = (c.width * c.spp * c.bps + 7) / 8;
    // In bits1_w33_padded the pixels need 5 bytes, the image line has 8 and so has the file row,
    // so bytes 5 to 7 may come from the image. Colour rows get no such allowance: rgb_w3_padded
    // has 9 colour bytes in a 12-byte row, and the last three must be zero.
    const bool linePadded = c.spp * c.bps < 24 && static_cast<uint32_t>(c.sync) > natural;
    EXPECT_TRUE(bmp.paddingZero || linePadded);
    int mismatches = 0;
    for (int32_t y = 0; y < c.height; ++y) {
      for (int32_t x = 0; x < c.width; ++x) {
        const Rgb expected = ExpectedPixel(image, x, y);
        // The counter moves on a mismatch alone, because && stops early for equal pixels. The
        // first three are reported one by one, the rest through the total below.
        if (!(bmp.pixels[size_t(y) * c.width + x] == expected) && ++mismatches < 4) {
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") differs";
        }
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

TEST_F(VyrImageFileTest, OneBitHeaderAndRowsMatchTheFormat) {
  CVyrImageRaster image;
  ASSERT_TRUE(image.CreateImage(10, 3, 1));
  const uint8_t lines[6] = {0x81, 0xC0, 0x42, 0x40, 0xFF, 0x80};
  std::memcpy(image.GetPtr(), lines, 6);
  ASSERT_TRUE(CVyrImageFile::SaveToFile(image, "one.bmp"));
  const std::string bytes = ReadFile(m_temp.File("one.bmp"));
  // 62 bytes of headers and palette, then 3 rows of 4 bytes.
  ASSERT_EQ(bytes.size(), 74u);
  EXPECT_EQ(U32(bytes, 10), 62u);  // 14 + 40 + 2 palette entries
  EXPECT_EQ(U32(bytes, 34), 12u);
  EXPECT_EQ(U32(bytes, 46), 2u);
  EXPECT_EQ(U32(bytes, 54), 0x00FFFFFFu);  // entry 0 white
  EXPECT_EQ(U32(bytes, 58), 0u);           // entry 1 black
  // Bottom line first, two image bytes and two zero bytes per row.
  const std::string rows = bytes.substr(62);
  // The explicit length is needed because the literal has zero bytes inside; without it the string
  // would end after the first two bytes.
  const std::string expected("\xFF\x80\0\0\x42\x40\0\0\x81\xC0\0\0", 12);
  EXPECT_EQ(rows, expected);
}

TEST_F(VyrImageFileTest, GrayHeaderCarriesResolutionAndRamp) {
  CVyrImageRaster image;
  ASSERT_TRUE(image.CreateImage(4, 2, 8));
  image.SetXResolution(300);
  image.SetYResolution(300);
  ASSERT_TRUE(CVyrImageFile::SaveToFile(image, "gray.bmp"));
  const std::string bytes = ReadFile(m_temp.File("gray.bmp"));
  // 14 + 40 + 256 palette entries of 4 bytes.
  EXPECT_EQ(U32(bytes, 10), 1078u);
  EXPECT_EQ(U32(bytes, 38), 11811u);
  EXPECT_EQ(U32(bytes, 42), 11811u);
  EXPECT_EQ(U32(bytes, 46), 256u);
  // Entry 200 lies at 54 + 800 = 854 and has 200 (0xC8) in all three colours, with the unused byte
  // zero.
  EXPECT_EQ(U32(bytes, 54 + 4 * 200), 0x00C8C8C8u);
}

TEST_F(VyrImageFileTest, ColourPixelIsStoredBlueGreenRed) {
  CVyrImageRaster image;
  ASSERT_TRUE(image.CreateImage(1, 1, 24));
  const uint8_t pixel[3] = {0x10, 0x20, 0x30};
  std::memcpy(image.GetPtr(), pixel, 3);
  ASSERT_TRUE(CVyrImageFile::SaveToFile(image, "rgb.bmp"));
  const std::string bytes = ReadFile(m_temp.File("rgb.bmp"));
  // 54 header bytes with no palette, then one row of 3 colour bytes filled up to 4.
  ASSERT_EQ(bytes.size(), 58u);
  EXPECT_EQ(bytes.substr(54), std::string("\x30\x20\x10\0", 4));
}

TEST_F(VyrImageFileTest, JpegStreamIsWrittenAsItIs) {
  CVyrImageRaster image;
  image.m_vyrImageInfo.lWidth = 100;
  image.m_vyrImageInfo.lHeight = 50;
  image.m_vyrImageInfo.lCompType = COMPTYPE_JPEG;
  // Five bytes are far fewer than 100 x 50 pixels would need, so the save succeeds only if a
  // compressed stream is not measured against the lines of its record. The content is just a start
  // marker, one byte and an end marker.
  ASSERT_TRUE(image.SetSize(5));
  std::memcpy(image.GetPtr(), "\xFF\xD8\x01\xFF\xD9", 5);
  ASSERT_TRUE(CVyrImageFile::SaveToFile(image, "page.jpg"));
  EXPECT_EQ(ReadFile(m_temp.File("page.jpg")), std::string("\xFF\xD8\x01\xFF\xD9", 5));
}

TEST_F(VyrImageFileTest, OnlyTheFileNamePartIsUsed) {
  const char* names[] = {"C:\\dir\\x.bmp", "sub/dir/x.bmp", "x.bmp"};
  for (const char* name : names) {
    CVyrImageRaster image;
    ASSERT_TRUE(image.CreateImage(2, 2, 8));
    ASSERT_TRUE(CVyrImageFile::SaveToFile(image, name)) << name;
    EXPECT_TRUE(vyr::platform::FileExists(m_temp.File("x.bmp"))) << name;
    // Removing the file after each name makes the next existence check prove that pass's own save,
    // and leaves the folder empty for the final check.
    ASSERT_TRUE(vyr::platform::RemoveFile(m_temp.File("x.bmp")));
  }
  CVyrImageRaster image;
  ASSERT_TRUE(image.CreateImage(2, 2, 8));
  // Nothing is left after the last separator, so there is no file name to use.
  EXPECT_FALSE(CVyrImageFile::SaveToFile(image, "folder\\"));
  EXPECT_FALSE(CVyrImageFile::SaveToFile(image, nullptr));
  CVyrImageRaster empty;
  EXPECT_FALSE(CVyrImageFile::SaveToFile(empty, "empty.bmp"));
  EXPECT_TRUE(m_temp.Files().empty());
}

// Large images go out in chunks of many rows: rows are still bottom-up,
// each padded with zeros, across the chunk borders (here 800 rows of
// 4 KiB in colour plane lines and pixel order, a few chunks each).
TEST_F(VyrImageFileTest, RowsOfALargeImageSpanTheWritesInOrder) {
  for (int32_t order : {LINE_ORDER, PIXEL_ORDER}) {
    SCOPED_TRACE(order);
    CVyrImageRaster image;
    VYRIMAGEINFO record{};
    record.lWidth = 1365;  // 4095 bytes of pixels, one of padding
    record.lHeight = 800;
    record.lSpp = 3;
    record.lBps = 8;
    // Both settings describe 4095 bytes per image line: three plane lines of 1365, or one line of
    // 4095.
    record.lSync = order == LINE_ORDER ? 1365 : 4095;
    record.lRGBOrder = order;
    ASSERT_TRUE(image.CreateImageEx(&record));
    // The same place in the next line is 4095 bytes on, where the value differs by 244 or 245
    // modulo 256, so exchanged neighbouring rows show up as mismatches.
    for (uint32_t i = 0; i < image.GetSize(); ++i) image.GetPtr()[i] = static_cast<uint8_t>(i * 13 + i / 4093);
    ASSERT_TRUE(CVyrImageFile::SaveToFile(image, "large.bmp"));
    const Bitmap bmp = ParseBitmap(ReadFile(m_temp.File("large.bmp")));
    ASSERT_TRUE(bmp.valid) << bmp.error;
    EXPECT_TRUE(bmp.paddingZero);
    int mismatches = 0;
    for (int32_t y = 0; y < record.lHeight; ++y) {
      for (int32_t x = 0; x < record.lWidth; ++x) {
        // Counts without a message per pixel, since a wrong row order could report up to 1,092,000
        // of them.
        if (!(bmp.pixels[size_t(y) * record.lWidth + x] == ExpectedPixel(image, x, y))) ++mismatches;
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

#if !defined(_WIN32)
// A file that cannot be written whole is no saved image: the device that
// is always full takes nothing.
TEST_F(VyrImageFileTest, AWriteThatFailsIsReportedAsAFailure) {
  // Overrides the fixture's TMPDIR until the end of the test, so the name "full" leads to
  // /dev/full, where opening works and writing fails for lack of space.
  vyrtest::ScopedEnvironment device("TMPDIR", "/dev");
  CVyrImageRaster image;
  ASSERT_TRUE(image.CreateImage(600, 400, 24));
  EXPECT_FALSE(CVyrImageFile::SaveToFile(image, "full"));
  // Changing the compression type alone sends the same buffer down the path that writes a stream
  // as it is, so both ways of writing have to report the failure.
  image.m_vyrImageInfo.lCompType = COMPTYPE_JPEG;
  EXPECT_FALSE(CVyrImageFile::SaveToFile(image, "full"));
}
#endif

TEST_F(VyrImageFileTest, UnsupportedDepthLeavesAnEmptyFile) {
  CVyrImageRaster image;
  ASSERT_TRUE(image.CreateImage(4, 2, 16));
  EXPECT_FALSE(CVyrImageFile::SaveToFile(image, "deep.bmp"));
  // Here the file is made before the depth is turned down, unlike the refusals for lines that do
  // not fit. The existence check comes first because ReadFile gives an empty string for a missing
  // file too.
  ASSERT_TRUE(vyr::platform::FileExists(m_temp.File("deep.bmp")));
  EXPECT_TRUE(ReadFile(m_temp.File("deep.bmp")).empty());
}

// The writer reads the lines the record states; a buffer that holds fewer,
// lines shorter than their pixels, a width of 0, or plane lines of samples
// other than three of 8 bits are refused before any file is made.
TEST_F(VyrImageFileTest, BufferThatDoesNotHoldTheLinesIsRefused) {
  struct Case {
    const char* name;
    // extraLines is added to the stated height while the buffer stays as it was: short8.bmp claims
    // 8 lines over a buffer made for 3. A sync of 0 keeps the one CreateImage chose.
    int32_t bitsPerPixel, extraLines, sync, order;
    int32_t spp = 0, bps = 0;  // 0: as created
    // The marker for "as created" is -1 because a width of 0 is itself one of the cases.
    int64_t width = -1;        // -1: as created (4 pixels)
  };
  const Case cases[] = {
      {"short8.bmp", 8, 5, 0, PIXEL_ORDER},
      {"short1.bmp", 1, 1, 0, PIXEL_ORDER},
      {"short24.bmp", 24, 2, 0, PIXEL_ORDER},
      {"narrow24.bmp", 24, 0, 10, PIXEL_ORDER},  // 4 pixels need 12 bytes per line
      {"narrowplanes.bmp", 24, 0, 3, LINE_ORDER},
      // One line holds a single plane of these samples, not three.
      {"planes1x24.bmp", 24, 0, 0, LINE_ORDER, 1, 24},
      {"planes2x12.bmp", 24, 0, 0, LINE_ORDER, 2, 12},
      {"nowidth8.bmp", 8, 0, 0, PIXEL_ORDER, 0, 0, 0},
      {"nowidth24.bmp", 24, 0, 0, PIXEL_ORDER, 0, 0, 0},
      // More pixels than the line holds bytes (4 bytes per line as created).
      {"wide8.bmp", 8, 0, 0, PIXEL_ORDER, 0, 0, 5},
      {"wide1.bmp", 1, 0, 0, PIXEL_ORDER, 0, 0, 9},
      {"far8.bmp", 8, 0, 0, PIXEL_ORDER, 0, 0, int64_t{1} << 20},
  };
  for (const Case& c : cases) {
    CVyrImageRaster image;
    ASSERT_TRUE(image.CreateImage(4, 3, c.bitsPerPixel));
    // The record is changed after CreateImage, so it no longer agrees with the allocated buffer.
    // Stating these values at creation would size the buffer to fit them.
    image.m_vyrImageInfo.lHeight += c.extraLines;
    if (c.sync != 0) {
      image.m_vyrImageInfo.lSync = c.sync;
    }
    image.m_vyrImageInfo.lRGBOrder = c.order;
    if (c.spp != 0) {
      image.m_vyrImageInfo.lSpp = c.spp;
      image.m_vyrImageInfo.lBps = c.bps;
    }
    if (c.width >= 0) {
      image.m_vyrImageInfo.lWidth = static_cast<int32_t>(c.width);
    }
    // Starts after the image has been made, so the lines it holds come from the save and not from
    // CreateImage. Each case gets a new capture.
    vyrtest::LogCapture log;
    EXPECT_FALSE(CVyrImageFile::SaveToFile(image, c.name)) << c.name;
    EXPECT_FALSE(vyr::platform::FileExists(m_temp.File(c.name))) << c.name;
    const std::vector<vyrtest::LogCapture::Line> lines = log.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const vyrtest::LogCapture::Line& line) {
                              // rfind with position 0 can match at the start alone, so this asks
                              // whether the text begins with the prefix.
                              return line.level == CLogFile::kLevelError &&
                                     line.text.rfind("CVyrImageFile::SaveToFile, ", 0) == 0;
                            }))
        << c.name << ": the refusal is logged";
  }
}

// 65536 x 65536 gray pixels make a bitmap of 4 GiB: in 32-bit arithmetic the
// image size would wrap to 0. The buffer holds the lines (one byte each).
TEST_F(VyrImageFileTest, BitmapBeyondThirtyTwoBitSizesIsRefused) {
  CVyrImageRaster image;
  ASSERT_TRUE(image.CreateImage(1, 65536, 8));
  // Widening the record afterwards gives the huge geometry without allocating 4 GiB.
  image.m_vyrImageInfo.lWidth = 65536;
  EXPECT_FALSE(CVyrImageFile::SaveToFile(image, "huge.bmp"));
  EXPECT_FALSE(vyr::platform::FileExists(m_temp.File("huge.bmp")));
}

TEST_F(VyrImageFileTest, FileModeImageIsNotReadAsPixels) {
  const std::string path = m_temp.File("big.raw");
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the image refers to it.
  std::ofstream(path, std::ios::binary) << std::string(64, 'q');
  CVyrImageRasterAndInformation image;
  tagFILEINFORMATION record;
  record.ImageInfo.lWidth = 8;
  record.ImageInfo.lHeight = 8;
  record.ImageInfo.lSync = 8;
  record.ImageInfo.lBps = 8;
  record.ImageInfo.lSpp = 1;
  record.ImageInfo.ullDataSize = 64;
  // The sizes agree with each other, 8 lines of 8 bytes being the 64 in the file, so the geometry
  // gives no cause for a refusal. What differs is that the pixels are in a file and not in the
  // image's memory.
  record.ImageInfo.lFileType = VYR_FILETYPE_TEMPFILE;
  std::strcpy(record.szFilePath, path.c_str());
  image.m_AssistantInformation.SetFileInfo(record);
  EXPECT_FALSE(CVyrImageFile::SaveToFile(image, "filemode.bmp"));
  EXPECT_FALSE(vyr::platform::FileExists(m_temp.File("filemode.bmp")));
}

// ------------------------------------------------------------ lamp-off image

TEST_F(VyrImageFileTest, LampOffImageIsSavedFromTheResults) {
  CVyrImageRasterAndInformation page;
  // A page without a lamp-off result counts as success and makes no file, so callers need not ask
  // first whether there is one.
  EXPECT_TRUE(page.SaveLampOffImage("LampOffImage0.bmp"));  // none: nothing to do
  EXPECT_TRUE(m_temp.Files().empty());

  tagLAMPOFFIMAGERESULT lampOff;
  lampOff.lWidth = 3;
  lampOff.lHeight = 2;
  lampOff.lSync = 3;
  lampOff.lBps = 8;
  lampOff.lSpp = 1;
  lampOff.lXResolution = 100;
  lampOff.lYResolution = 100;
  const uint8_t pixels[6] = {0, 50, 100, 150, 200, 250};
  ASSERT_TRUE(lampOff.SetImageData(pixels, 6));
  page.SetLampOffImageResult(&lampOff);
  ASSERT_TRUE(page.SaveLampOffImage("LampOffImage1.bmp"));
  const Bitmap bmp = ParseBitmap(ReadFile(m_temp.File("LampOffImage1.bmp")));
  ASSERT_TRUE(bmp.valid) << bmp.error;
  ASSERT_EQ(bmp.pixels.size(), 6u);
  // Pixel 1 is in the top line and pixel 5 is the last of the bottom line, so the two values also
  // show that the lines are not exchanged.
  EXPECT_EQ(bmp.pixels[1].r, 50);
  EXPECT_EQ(bmp.pixels[5].g, 250);
  EXPECT_EQ(page.GetSize(), 0u);  // the page itself is not touched
}

TEST_F(VyrImageFileTest, LampOffDataLargerThanItsImageIsRefused) {
  CVyrImageRasterAndInformation page;
  tagLAMPOFFIMAGERESULT lampOff;
  lampOff.lWidth = 3;
  lampOff.lHeight = 2;
  lampOff.lBps = 8;
  lampOff.lSpp = 1;
  std::vector<uint8_t> tooMuch(4096, 9);  // the geometry holds 6 bytes
  // Storing the oversized data succeeds, so it is the save that has to compare 4096 bytes with 3 x
  // 2 pixels of 8 bits.
  ASSERT_TRUE(lampOff.SetImageData(tooMuch.data(), tooMuch.size()));
  page.SetLampOffImageResult(&lampOff);
  EXPECT_FALSE(page.SaveLampOffImage("LampOffImage2.bmp"));
  EXPECT_FALSE(vyr::platform::FileExists(m_temp.File("LampOffImage2.bmp")));
}

}  // namespace
