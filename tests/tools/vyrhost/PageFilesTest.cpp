// The page files of the host double: BMP, the JPEG stream, and the TIFF
// around a G4 page, read back field by field (and with libtiff on Linux).
#include "tools/vyrhost/PageFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/TestSupport.h"

#ifdef VYR_TEST_HAVE_LIBTIFF
#include <tiffio.h>
#endif

namespace {

using vyrhost::DeliveredPage;
using Bytes = std::vector<uint8_t>;

// The index is not checked, so a test asserts the size of the file before it reads fields.
uint32_t Le16(const Bytes& b, size_t at) { return b[at] | (b[at + 1] << 8); }
uint32_t Le32(const Bytes& b, size_t at) { return Le16(b, at) | (Le16(b, at + 2) << 16); }

// Builds a page whose neighbouring bytes differ, so swapped channels or lines show up. The two
// resolutions differ to expose exchanged axes, and bytesPerLine is independent of the width so
// that padded or too short lines can be made.
DeliveredPage Page(uint32_t width, uint32_t height, uint32_t bits, uint32_t bytesPerLine) {
  DeliveredPage page;
  page.width = width;
  page.height = height;
  page.bitsPerPixel = bits;
  page.bytesPerLine = bytesPerLine;
  page.xResolution = 300;
  page.yResolution = 200;
  page.data.resize(uint64_t{bytesPerLine} * height);
  for (size_t i = 0; i < page.data.size(); ++i) page.data[i] = static_cast<uint8_t>(i * 13 + 1);
  return page;
}

TEST(PageFiles, AColourPageBecomesABottomUpBgrBmp) {
  const DeliveredPage page = Page(3, 2, 24, 9);
  const Bytes bmp = vyrhost::BmpFile(page);
  // 54 is the 14-byte file header plus the 40-byte info header. A line of 3 x 3 = 9 bytes is
  // padded to 12, as BMP lines end on a multiple of four.
  ASSERT_EQ(bmp.size(), 54u + 2 * 12);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(Le32(bmp, 2), bmp.size());
  EXPECT_EQ(Le32(bmp, 10), 54u);
  EXPECT_EQ(Le32(bmp, 18), 3u);
  // A positive height is what marks the rows as stored bottom-up.
  EXPECT_EQ(Le32(bmp, 22), 2u);
  EXPECT_EQ(Le16(bmp, 28), 24u);
  EXPECT_EQ(Le32(bmp, 38), 11811u) << "300 dpi in pixels per metre";
  EXPECT_EQ(Le32(bmp, 42), 7874u);
  // The file's first row is the page's last line, blue first, padded to 12.
  for (uint32_t x = 0; x < 3; ++x) {
    // The 9 skips the page's first line, and 2 - c turns red, green, blue into blue, green, red.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(bmp[54 + 3 * x + c], page.data[9 + 3 * x + (2 - c)]);
  }
  EXPECT_EQ(bmp[54 + 9], 0);
  EXPECT_EQ(bmp[54 + 12], page.data[2]) << "then the first line, red of its first pixel last";
}

TEST(PageFiles, GrayAndBinaryPagesGetTheirPalettes) {
  const Bytes gray = vyrhost::BmpFile(Page(5, 1, 8, 6));
  // A gray page carries 256 palette entries of 4 bytes, 1024 in total, between the headers and the
  // pixels.
  ASSERT_EQ(Le32(gray, 10), 54u + 1024);
  // Entry 200 starts at 4 * 200 and holds level 200, so a sample is its own gray level.
  EXPECT_EQ(gray[54 + 4 * 200], 200);
  EXPECT_EQ(gray.size(), 54u + 1024 + 8) << "padding stripped to the natural 5, padded to 8";
  for (uint32_t flavour : {0u, 1u}) {
    // Ten pixels of one bit fill two bytes a line; the palette has just two entries, 8 bytes.
    DeliveredPage page = Page(10, 2, 1, 2);
    page.pixelFlavor = flavour;
    const Bytes binary = vyrhost::BmpFile(page);
    ASSERT_EQ(Le32(binary, 10), 54u + 8);
    EXPECT_EQ(binary[54], flavour == 0 ? 255 : 0) << "entry 0 is white when a 0 bit is paper";
    EXPECT_EQ(binary[58], flavour == 0 ? 0 : 255);
  }
}

TEST(PageFiles, PagesThatDoNotHoldTheirLinesHaveNoFile) {
  DeliveredPage shortPage = Page(10, 4, 8, 10);
  // Four lines of 10 bytes need 40, so the page is a single byte short.
  shortPage.data.resize(39);
  EXPECT_TRUE(vyrhost::BmpFile(shortPage).empty());
  EXPECT_TRUE(vyrhost::BmpFile(Page(10, 4, 8, 9)).empty()) << "lines shorter than the width";
  EXPECT_TRUE(vyrhost::BmpFile(Page(10, 4, 16, 20)).empty());
  DeliveredPage g4 = Page(10, 4, 8, 10);
  g4.compression = vyrhost::kCompressionG4;
  EXPECT_TRUE(vyrhost::TiffG4File(g4).empty()) << "G4 is for binary pages";
}

// The compressed pages leave bytesPerLine unset: their data is a code stream, not lines of fixed
// length.
TEST(PageFiles, AG4PageIsOneStripOfATiffAndAJpegPageItsStream) {
  DeliveredPage page;
  page.width = 1728;
  page.height = 3;
  page.bitsPerPixel = 1;
  page.xResolution = 300;
  page.yResolution = 300;
  page.compression = vyrhost::kCompressionG4;
  page.data = {0x26, 0xA0, 0x00, 0x10, 0x01, 0x00, 0x10, 0x01};
  const Bytes tiff = vyrhost::TiffG4File(page);
  ASSERT_GE(tiff.size(), 16u);
  EXPECT_EQ(Bytes(tiff.begin(), tiff.begin() + 4), (Bytes{'I', 'I', 42, 0}));
  // The strip follows directly on the 8-byte TIFF header, before the directory.
  EXPECT_EQ(Bytes(tiff.begin() + 8, tiff.begin() + 16), page.data) << "the code as it came";
  EXPECT_EQ(vyrhost::PageFileExtension(page), "tif");

  vyrtest::TempFolder folder;
  const std::string path = folder.File("page.tif");
  ASSERT_TRUE(vyrhost::WritePageFile(page, path));
#ifdef VYR_TEST_HAVE_LIBTIFF
  TIFF* in = TIFFOpen(path.c_str(), "r");
  ASSERT_NE(in, nullptr);
  uint32_t width = 0, height = 0, rows = 0;
  // Photometric starts at 9 because min-is-white is itself 0; a start of 0 would look like a
  // correct answer even if the field had not been read.
  uint16_t compression = 0, photometric = 9, bits = 0;
  float xres = 0;
  EXPECT_EQ(TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &width), 1);
  EXPECT_EQ(TIFFGetField(in, TIFFTAG_IMAGELENGTH, &height), 1);
  EXPECT_EQ(TIFFGetField(in, TIFFTAG_ROWSPERSTRIP, &rows), 1);
  EXPECT_EQ(TIFFGetField(in, TIFFTAG_COMPRESSION, &compression), 1);
  EXPECT_EQ(TIFFGetField(in, TIFFTAG_PHOTOMETRIC, &photometric), 1);
  EXPECT_EQ(TIFFGetField(in, TIFFTAG_BITSPERSAMPLE, &bits), 1);
  EXPECT_EQ(TIFFGetField(in, TIFFTAG_XRESOLUTION, &xres), 1);
  EXPECT_EQ(width, 1728u);
  EXPECT_EQ(height, 3u);
  EXPECT_EQ(rows, 3u);
  EXPECT_EQ(compression, COMPRESSION_CCITTFAX4);
  EXPECT_EQ(photometric, PHOTOMETRIC_MINISWHITE);
  EXPECT_EQ(bits, 1);
  EXPECT_FLOAT_EQ(xres, 300.0f);
  EXPECT_EQ(TIFFNumberOfStrips(in), 1u);
  Bytes raw(page.data.size());
  // The raw read copies the strip without decoding it, so the bytes can be compared with the
  // page's own code.
  EXPECT_EQ(TIFFReadRawStrip(in, 0, raw.data(), static_cast<tmsize_t>(raw.size())), static_cast<tmsize_t>(raw.size()));
  EXPECT_EQ(raw, page.data);
  TIFFClose(in);
#endif

  DeliveredPage jpeg;
  jpeg.compression = vyrhost::kCompressionJpeg;
  jpeg.data = {0xFF, 0xD8, 0xFF, 0xD9};
  EXPECT_EQ(vyrhost::PageFile(jpeg), jpeg.data);
  EXPECT_EQ(vyrhost::PageFileExtension(jpeg), "jpg");
}

// A page file appears under its name only once complete: written under a
// temporary name and renamed, replacing an older file of that name; a
// write that fails leaves neither name behind and says why.
TEST(PageFiles, APageFileAppearsWholeUnderItsNameOrNotAtAll) {
  vyrtest::TempFolder folder;
  const DeliveredPage page = Page(4, 2, 8, 4);
  const std::string path = folder.File("page.bmp");
  // The first file is larger, 54 + 1024 + 800 bytes against 54 + 1024 + 8, so a size check tells
  // whether the second one replaced it completely.
  ASSERT_TRUE(vyrhost::WritePageFile(Page(40, 20, 8, 40), path));
  std::string reason;
  ASSERT_TRUE(vyrhost::WritePageFile(page, path, reason)) << reason;
  EXPECT_EQ(std::filesystem::file_size(path), vyrhost::BmpFile(page).size()) << "the older file replaced";
  EXPECT_FALSE(std::filesystem::exists(vyrhost::PartFileName(path)));

  // The parent folder does not exist, so not even the temporary file can be created.
  const std::string nowhere = folder.File("missing-folder/page.bmp");
  EXPECT_FALSE(vyrhost::WritePageFile(page, nowhere, reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_FALSE(std::filesystem::exists(vyrhost::PartFileName(nowhere)));

  // A folder in the way of the name: the complete file cannot take it.
  const std::string blocked = folder.File("blocked.bmp");
  // Here the temporary file can be written in full and the failure comes only at the rename, as a
  // file cannot replace a folder. That takes a different clean-up path from the case above.
  std::filesystem::create_directory(blocked);
  EXPECT_FALSE(vyrhost::WritePageFile(page, blocked, reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_FALSE(std::filesystem::exists(vyrhost::PartFileName(blocked))) << "the temporary file is removed";
}

}  // namespace
