// The user's own page images: what each served form reads as, the
// resolution its file states, the refusals with the file's name and the
// reason, and the sheet an image becomes at the scanner's resolution on
// its backing.
#include "tools/vyrhost/SheetFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "tools/vyrhost/BatchSheets.h"
#include "tools/vyrhost/ImageFileWriters.h"

#ifdef VYR_TEST_HAVE_LIBTIFF
#include <tiffio.h>
#endif

namespace {

using vyrhost::PageImage;
using vyrtest::Bytes;
using vyrtest::TestImage;

// The step of 7 makes neighbouring samples differ, and the slow i / 13 term keeps the pattern from
// repeating exactly every 256 samples, so shifted or mixed-up lines are noticed.
TestImage Gradient(uint32_t width, uint32_t height, uint32_t samples) {
  TestImage image{width, height, samples, {}};
  image.pixels.resize(uint64_t{width} * height * samples);
  for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<uint8_t>(i * 7 + i / 13);
  return image;
}

// Writes the bytes under the name and reads them back. The checks are EXPECT because gtest's
// ASSERT cannot be used in a function that returns a value; after a failure the caller still gets
// an image, whose contents mean nothing.
PageImage Read(const vyrtest::TempFolder& folder, const std::string& name, const Bytes& bytes) {
  const std::string path = folder.File(name);
  EXPECT_TRUE(vyrtest::WriteFileBytes(path, bytes));
  PageImage image;
  std::string error;
  EXPECT_TRUE(vyrhost::ReadPageImage(path, image, error)) << error;
  return image;
}

TEST(SheetFiles, PngAndPnmReadAsTheirSamplesWithTheResolutionThePngStates) {
  vyrtest::TempFolder folder;
  const TestImage gray = Gradient(37, 11, 1);
  const TestImage colour = Gradient(9, 5, 3);
  // 200 dpi is stored as 7874 pixels per metre, which converts back to 199.9996. The reader has to
  // round, as cutting off would give 199.
  const PageImage grayPng = Read(folder, "gray.png", vyrtest::PngFile(gray, 200));
  EXPECT_EQ(grayPng.width, 37u);
  EXPECT_EQ(grayPng.samplesPerPixel, 1u);
  EXPECT_EQ(grayPng.pixels, gray.pixels);
  EXPECT_EQ(grayPng.xResolution, 200u);
  EXPECT_EQ(grayPng.yResolution, 200u);
  const PageImage colourPng = Read(folder, "colour.png", vyrtest::PngFile(colour));
  EXPECT_EQ(colourPng.samplesPerPixel, 3u);
  EXPECT_EQ(colourPng.pixels, colour.pixels);
  EXPECT_EQ(colourPng.xResolution, 0u) << "no pHYs: no resolution";
  EXPECT_EQ(Read(folder, "gray.pgm", vyrtest::PnmFile(gray)).pixels, gray.pixels);
  EXPECT_EQ(Read(folder, "colour.ppm", vyrtest::PnmFile(colour)).pixels, colour.pixels);
}

TEST(SheetFiles, ABilevelPngReadsAsBlackAndWhiteLevels) {
  vyrtest::TempFolder folder;
  // A width of 21 needs three bytes a line and leaves three bits over, which must not come back as
  // pixels.
  const TestImage gray = Gradient(21, 4, 1);
  const PageImage image = Read(folder, "bits.png", vyrtest::BilevelPngFile(gray, 300));
  // The size is asserted first because the loop indexes both vectors by the same i.
  ASSERT_EQ(image.pixels.size(), gray.pixels.size());
  for (size_t i = 0; i < gray.pixels.size(); ++i)
    ASSERT_EQ(image.pixels[i], gray.pixels[i] < 128 ? 0 : 255) << "pixel " << i;
  EXPECT_EQ(image.xResolution, 300u);
}

TEST(SheetFiles, AJpegReadsCloseToItsImageWithItsJfifDensity) {
  vyrtest::TempFolder folder;
  // JPEG is lossy, so the image is one flat colour that survives quality 95 within a few levels. A
  // gradient could not be compared this closely.
  TestImage flat{16, 16, 3, Bytes(16 * 16 * 3, 0)};
  for (size_t i = 0; i < flat.pixels.size(); i += 3)
    flat.pixels[i] = 200, flat.pixels[i + 1] = 100, flat.pixels[i + 2] = 50;
  const PageImage image = Read(folder, "page.jpg", vyrtest::JpegFile(flat, 95, 150));
  EXPECT_EQ(image.width, 16u);
  EXPECT_EQ(image.samplesPerPixel, 3u);
  // Checking red and blue, which lie far apart, also catches an exchanged channel order.
  EXPECT_NEAR(image.pixels[0], 200, 4);
  EXPECT_NEAR(image.pixels[2], 50, 4);
  EXPECT_EQ(image.xResolution, 150u);
}

// A file each reader refuses, and the reason it gives: never a page
// scanned from half a file or from samples it does not serve.
TEST(SheetFiles, FilesThatCannotBeScannedAreRefusedByNameWithTheReason) {
  vyrtest::TempFolder folder;
  // Despite the name there are three samples a pixel, so the PNG, JPEG and PNM made from it are
  // colour files.
  const TestImage gray = Gradient(64, 64, 3);
  const Bytes png = vyrtest::PngFile(gray);
  const Bytes jpeg = vyrtest::JpegFile(gray, 90);
  const Bytes ppm = vyrtest::PnmFile(gray);
  struct Case {
    const char* name;
    Bytes bytes;
    const char* reason;
  };
  // The cuts fall at chosen places. The last 12 bytes of a PNG are its IEND chunk (length, type,
  // no data, checksum), so no-end.png has its samples complete and lacks only the end mark. The
  // first 20 bytes of the JPEG are SOI and the JFIF segment, with no image data. cut.ppm misses
  // its last five samples. The zero-filled PNG forms are well-formed files, so their refusal is
  // about the form and not about damage.
  const std::vector<Case> cases = {
      {"notes.png", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, "not an image"},
      {"empty.png", Bytes{}, "not an image"},
      {"cut.png", Bytes(png.begin(), png.begin() + static_cast<long>(png.size() / 2)), "cut short"},
      {"no-end.png", Bytes(png.begin(), png.end() - 12), "cut short"},
      {"cut.jpg", Bytes(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() * 2 / 3)), "cut short"},
      {"header-only.jpg", Bytes(jpeg.begin(), jpeg.begin() + 20), "cut short"},
      {"deep.png", vyrtest::PngFileOfForm(8, 8, 16, 0), "16-bit samples"},
      {"deep-colour.png", vyrtest::PngFileOfForm(8, 8, 16, 2), "16-bit samples"},
      {"palette.png", vyrtest::PngFileOfForm(8, 8, 8, 3), "a palette image"},
      {"alpha.png", vyrtest::PngFileOfForm(8, 8, 8, 6), "alpha channel"},
      {"deep.pgm", vyrtest::PnmFile(Gradient(4, 4, 1), 65535), "16-bit samples"},
      {"ascii.pbm", Bytes{'P', '1', '\n', '1', ' ', '1', '\n', '0', '\n'}, "kind P1"},
      {"cut.ppm", Bytes(ppm.begin(), ppm.end() - 5), "cut short"},
#ifndef VYR_TEST_HAVE_LIBTIFF
      {"page.tif", Bytes{'I', 'I', 42, 0, 8, 0, 0, 0}, "TIFF"},
#endif
  };
  for (const Case& c : cases) {
    const std::string path = folder.File(c.name);
    ASSERT_TRUE(vyrtest::WriteFileBytes(path, c.bytes));
    PageImage image;
    std::string error;
    EXPECT_FALSE(vyrhost::ReadPageImage(path, image, error)) << c.name;
    // rfind with position 0 can match only at the start, so this checks that the message begins
    // with the path.
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
  }
  PageImage image;
  std::string error;
  // A file that does not exist has its own reason, distinct from one that opens but is no image.
  EXPECT_FALSE(vyrhost::ReadPageImage(folder.File("missing.png"), image, error));
  EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
}

#ifdef VYR_TEST_HAVE_LIBTIFF
// A TIFF written with libtiff: `bits` 1 (G4, white is zero), 8 or 16, one
// sample or three, and the resolution in dots per inch.
std::string WriteTiff(const vyrtest::TempFolder& folder, const std::string& name, const TestImage& image, uint16_t bits,
                      uint16_t photometric, float dpi) {
  const std::string path = folder.File(name);
  TIFF* out = TIFFOpen(path.c_str(), "w");
  // EXPECT again, since the function returns the path.
  EXPECT_NE(out, nullptr);
  TIFFSetField(out, TIFFTAG_IMAGEWIDTH, image.width);
  TIFFSetField(out, TIFFTAG_IMAGELENGTH, image.height);
  TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(image.samplesPerPixel));
  TIFFSetField(out, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // G4 codes one-bit lines only, so deeper samples are stored uncompressed. That also gives the
  // strip a predictable size.
  TIFFSetField(out, TIFFTAG_COMPRESSION, bits == 1 ? COMPRESSION_CCITTFAX4 : COMPRESSION_NONE);
  // The whole image becomes one strip, which the cut-file case further down relies on.
  TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, image.height);
  TIFFSetField(out, TIFFTAG_XRESOLUTION, dpi);
  TIFFSetField(out, TIFFTAG_YRESOLUTION, dpi);
  TIFFSetField(out, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  // A palette TIFF needs a colour map with one entry for each 8-bit value, 256 in all. The three
  // channels can share a map of zeros, since the file is meant to be refused.
  if (photometric == PHOTOMETRIC_PALETTE) {
    std::vector<uint16_t> map(256, 0);
    TIFFSetField(out, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
  }
  // Rounded up to whole bytes: 40 gray pixels take 5 bytes at 1 bit, 40 at 8 bits and 80 at 16
  // bits.
  const uint32_t lineBytes = (image.width * image.samplesPerPixel * bits + 7) / 8;
  Bytes line(lineBytes);
  for (uint32_t y = 0; y < image.height; ++y) {
    // The one-bit branch only sets bits, so black pixels of the line before would remain without
    // this.
    std::fill(line.begin(), line.end(), 0);
    // x counts samples and not pixels, so RGB lines go through the same loop.
    for (uint32_t x = 0; x < image.width * image.samplesPerPixel; ++x) {
      const uint8_t level = image.pixels[uint64_t{y} * image.width * image.samplesPerPixel + x];
      if (bits == 1) {
        if (level < 128) line[x / 8] = static_cast<uint8_t>(line[x / 8] | (0x80 >> (x % 8)));  // black is 1
      } else if (bits == 8) {
        line[x] = level;
      } else {
        // With both bytes equal, the 16-bit value does not depend on the machine's byte order.
        line[2 * x] = line[2 * x + 1] = level;
      }
    }
    EXPECT_EQ(TIFFWriteScanline(out, line.data(), y, 0), 1);
  }
  // Closing writes the directory, so the file is readable only after this.
  TIFFClose(out);
  return path;
}

TEST(SheetFiles, TiffFilesReadNativelyInEveryServedFormAndTheRestIsRefused) {
  vyrtest::TempFolder folder;
  const TestImage gray = Gradient(40, 9, 1);
  const TestImage colour = Gradient(7, 6, 3);
  PageImage image;
  std::string error;
  ASSERT_TRUE(vyrhost::ReadPageImage(WriteTiff(folder, "gray.tif", gray, 8, PHOTOMETRIC_MINISBLACK, 200), image, error))
      << error;
  EXPECT_EQ(image.pixels, gray.pixels);
  EXPECT_EQ(image.xResolution, 200u);
  ASSERT_TRUE(vyrhost::ReadPageImage(WriteTiff(folder, "rgb.tif", colour, 8, PHOTOMETRIC_RGB, 300), image, error))
      << error;
  EXPECT_EQ(image.pixels, colour.pixels);
  // The writer sets a bit for black under min-is-white. The reader has to return 0 for black all
  // the same, as it does for the bilevel PNG.
  ASSERT_TRUE(vyrhost::ReadPageImage(WriteTiff(folder, "g4.tif", gray, 1, PHOTOMETRIC_MINISWHITE, 300), image, error))
      << error;
  for (size_t i = 0; i < gray.pixels.size(); ++i) ASSERT_EQ(image.pixels[i], gray.pixels[i] < 128 ? 0 : 255) << i;

  EXPECT_FALSE(
      vyrhost::ReadPageImage(WriteTiff(folder, "deep.tif", gray, 16, PHOTOMETRIC_MINISBLACK, 300), image, error));
  EXPECT_NE(error.find("16-bit samples"), std::string::npos) << error;
  EXPECT_FALSE(
      vyrhost::ReadPageImage(WriteTiff(folder, "palette.tif", gray, 8, PHOTOMETRIC_PALETTE, 300), image, error));
  EXPECT_NE(error.find("palette"), std::string::npos) << error;

  // Cut inside its strip: the directory (written after the strip by
  // libtiff) is kept, the samples are not all there.
  const std::string whole = WriteTiff(folder, "whole.tif", Gradient(200, 200, 1), 8, PHOTOMETRIC_MINISBLACK, 300);
  std::FILE* in = std::fopen(whole.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  // The buffer of 1 MiB is far larger than this file, and it is then shrunk to the bytes actually
  // read.
  Bytes bytes(1 << 20);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
  std::fclose(in);
  // The strip of 40000 bytes follows the 8-byte header; drop its end.
  Bytes cut(bytes.begin(), bytes.begin() + 8 + 20000);
  const std::string cutPath = folder.File("cut.tif");
  ASSERT_TRUE(vyrtest::WriteFileBytes(cutPath, cut));
  EXPECT_FALSE(vyrhost::ReadPageImage(cutPath, image, error));
  EXPECT_EQ(error.rfind(cutPath + ": ", 0), 0u) << error;
  EXPECT_NE(error.find("cut short"), std::string::npos) << error;
}
#endif

TEST(SheetFiles, AFolderGivesItsImageFilesInNameOrder) {
  vyrtest::TempFolder folder;
  // The files are created out of order and hold a single byte, so the listing has to sort and has
  // to choose by extension, not by content. a.JPG shows that upper case counts too.
  for (const char* name : {"b.png", "a.JPG", "c.tif", "notes.txt"})
    ASSERT_TRUE(vyrtest::WriteFileBytes(folder.File(name), {1}));
  std::vector<std::string> files;
  std::string error;
  ASSERT_TRUE(vyrhost::SheetFilesOf(folder.Path(), files, error)) << error;
  // Only notes.txt is left out.
  ASSERT_EQ(files.size(), 3u);
  EXPECT_NE(files[0].find("a.JPG"), std::string::npos);
  EXPECT_NE(files[2].find("c.tif"), std::string::npos);
  EXPECT_FALSE(vyrhost::SheetFilesOf(folder.File("nowhere"), files, error));
  vyrtest::TempFolder empty;
  // A folder without images is an error and not an empty list.
  EXPECT_FALSE(vyrhost::SheetFilesOf(empty.Path(), files, error));
  EXPECT_NE(error.find("no image file"), std::string::npos) << error;
}

TEST(SheetFiles, AnImageBecomesASheetAtTheScannersResolutionOnItsBacking) {
  // 4 x 2 pixels at 150 dpi scanned at 300: each pixel becomes 2 x 2.
  PageImage image{4, 2, 1, 150, 150, {10, 20, 30, 40, 50, 60, 70, 80}};
  // The image covers 8 x 4 of the 10 x 5 sheet, which leaves two columns and one line of backing.
  const scansim::SheetImage sheet = vyrhost::SheetOfImage(image, 300, 300, false, 10, 5);
  ASSERT_EQ(sheet.width, 10u);
  ASSERT_EQ(sheet.height, 5u);
  EXPECT_EQ(sheet.Line(0)[0], 10);
  EXPECT_EQ(sheet.Line(1)[1], 10);
  EXPECT_EQ(sheet.Line(3)[7], 80);
  EXPECT_EQ(sheet.Line(0)[8], vyrhost::kBackingLevel) << "beyond the image: the backing";
  EXPECT_EQ(sheet.Line(4)[0], vyrhost::kBackingLevel);
  // At 600 dpi scanned at 300 each pixel is the mean of two by two.
  PageImage fine{4, 2, 1, 600, 600, {10, 30, 100, 100, 50, 70, 0, 0}};
  const scansim::SheetImage coarse = vyrhost::SheetOfImage(fine, 300, 300, false, 2, 1);
  // (10 + 30 + 50 + 70) / 4 = 40, and beside it (100 + 100 + 0 + 0) / 4 = 50.
  EXPECT_EQ(coarse.Line(0)[0], 40);
  EXPECT_EQ(coarse.Line(0)[1], 50);
  // Colour to gray by luminance, gray to colour by repeating; a file of no
  // resolution takes the fallback; a larger image is cut to the sheet.
  PageImage colour{1, 1, 3, 0, 0, {200, 100, 0}};
  // Red weighs 30 and green 59 of 100: (6000 + 5900) / 100 = 119. Blue is 0 here, so its weight
  // plays no part.
  EXPECT_EQ(vyrhost::SheetOfImage(colour, 300, 300, false, 1, 1).pixels, (Bytes{(200 * 30 + 100 * 59) / 100}));
  PageImage level{3, 1, 1, 0, 0, {9, 8, 7}};
  // The sheet is two pixels wide, so 9 and 8 are each repeated three times and the 7 is cut off.
  EXPECT_EQ(vyrhost::SheetOfImage(level, 300, 300, true, 2, 1).pixels, (Bytes{9, 9, 9, 8, 8, 8}));
}

TEST(SheetFiles, OwnSheetsGiveTheBatchItsSheetsAndSizeAndAnOversizedOneStopsIt) {
  vyrtest::TempFolder folder;
  const TestImage small = Gradient(300, 150, 1);  // 1 x 0.5 inch at 300 dpi
  const TestImage large = Gradient(600, 300, 1);
  ASSERT_TRUE(vyrtest::WriteFileBytes(folder.File("1.png"), vyrtest::PngFile(small, 300)));
  ASSERT_TRUE(vyrtest::WriteFileBytes(folder.File("2.png"), vyrtest::PngFile(large, 300)));
  vyrhost::BatchSpec spec;
  // In duplex two files make one sheet, front then back, so the two files below count as a single
  // sheet.
  spec.duplex = true;
  spec.bitsPerPixel = 8;
  spec.sheetFiles = {folder.File("1.png"), folder.File("2.png")};
  // ReadOwnSheets returns its error as text, and an empty string means success. It also fills in
  // the sheet count and the size in millimetres checked below.
  ASSERT_EQ(vyrhost::ReadOwnSheets(spec), "");
  EXPECT_EQ(spec.sheets, 1u);
  EXPECT_EQ(vyrhost::WindowPixels(spec.widthMm, 300), 600u) << "the window of the largest image";
  EXPECT_EQ(vyrhost::WindowPixels(spec.heightMm, 300), 300u);
  // Sheets count from 1 and sides from 0, so this is the front of the first sheet.
  const scansim::SheetImage front = vyrhost::SourceSheet(spec, 1, 0);
  // The front comes from the smaller file but has the full window size.
  EXPECT_EQ(front.width, 600u);
  EXPECT_EQ(front.Line(0)[0], small.pixels[0]);
  EXPECT_EQ(front.Line(200)[0], vyrhost::kBackingLevel);

  // A third file leaves the second sheet without a back, which a duplex batch does not accept.
  spec.sheetFiles.push_back(folder.File("1.png"));
  EXPECT_NE(vyrhost::CheckBatchSpec(spec).find("two files a sheet"), std::string::npos);

  // 6000 pixels at 10 dpi: 600 inches long, far beyond the scanner's length.
  ASSERT_TRUE(vyrtest::WriteFileBytes(folder.File("long.png"), vyrtest::PngFile(Gradient(10, 6000, 1), 10)));
  vyrhost::BatchSpec tooLong;
  tooLong.sheetFiles = {folder.File("long.png")};
  const std::string error = vyrhost::ReadOwnSheets(tooLong);
  // The message begins with the file's path, so the user knows which of several files to replace.
  EXPECT_EQ(error.rfind(folder.File("long.png"), 0), 0u) << error;
  EXPECT_NE(error.find("larger than"), std::string::npos) << error;
}

}  // namespace
