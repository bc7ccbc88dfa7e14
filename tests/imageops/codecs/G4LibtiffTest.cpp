// The G4 streams of the system read by an independent decoder: libtiff,
// given the stream as the one strip of a TIFF file (Linux builds only).
#include <gtest/gtest.h>

#if defined(VYR_TEST_HAVE_LIBTIFF)

#include <tiffio.h>

#include <memory>

#include "common/TestSupport.h"
#include "imageops/codecs/CodecTestSupport.h"
#include "imageops/codecs/CompG4.h"
#include "imageops/codecs/G4PageCoder.h"

namespace {

using codectest::BitPage;

// Writes the stream as the single strip of a bilevel TIFF and reads the
// strip back decoded; false when libtiff refuses either step.
bool DecodeWithLibtiff(const std::vector<uint8_t>& stream, const BitPage& like, const std::string& path,
                       std::vector<uint8_t>& pixels) {
  TIFF* out = TIFFOpen(path.c_str(), "w");
  if (out == nullptr) return false;
  TIFFSetField(out, TIFFTAG_IMAGEWIDTH, uint32_t(like.width));
  TIFFSetField(out, TIFFTAG_IMAGELENGTH, uint32_t(like.height));
  TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  // Declares 0 bits white and 1 bits black.
  TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  // The first code bit of each byte is its highest one.
  TIFFSetField(out, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
  // With all rows in one strip, strip 0 is the whole page for both the write and the read.
  TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, uint32_t(like.height));
  // The raw call stores the bytes without coding them, so the decoder below meets the stream
  // exactly as it was given.
  const bool written = TIFFWriteRawStrip(out, 0, const_cast<uint8_t*>(stream.data()), tmsize_t(stream.size())) ==
                       tmsize_t(stream.size());
  // Closing writes the directory that the second open needs, and it comes before the check so that
  // a failed write releases the handle too.
  TIFFClose(out);
  if (!written) return false;

  TIFF* in = TIFFOpen(path.c_str(), "r");
  if (in == nullptr) return false;
  pixels.assign(like.bytes.size(), 0);  // libtiff leaves the bits past the width as they are
  // Returns the number of decoded bytes, or -1 on an error. A full count says nothing about the
  // contents, so callers compare the pixels themselves.
  const tmsize_t read = TIFFReadEncodedStrip(in, 0, pixels.data(), tmsize_t(pixels.size()));
  TIFFClose(in);
  return read == tmsize_t(pixels.size());
}

// Runs the page through CCompG4 and gathers the stream from the queue. The queue is declared
// before the coder and so is destroyed after it. The EXPECT checks record a failure but still let
// the function return.
std::vector<uint8_t> Code(const BitPage& page) {
  CVyrMsgQueue queue;
  EXPECT_TRUE(queue.Create(100));
  std::unique_ptr<CVyrImageRasterAndInformation> image(codectest::MakeImage(page));
  CCompG4 coder;
  coder.SetQueue(&queue);
  EXPECT_EQ(coder.Compress(*image), 0);
  return codectest::DrainImages(queue);
}

TEST(G4LibtiffTest, LibtiffDecodesOurPagesToTheirPixels) {
  vyrtest::TempFolder folder;
  const BitPage pages[] = {
      BitPage(1728, 3),
      codectest::RandomPage(333, 70, 1, 3),
      codectest::RandomPage(1728, 100, 2, 25),
      codectest::RandomPage(6000, 20, 3, 2800),
      codectest::RandomPage(14032, 8, 4, 60),
      codectest::DocumentPage(2480, 800, 9),
  };
  int index = 0;
  for (const BitPage& page : pages) {
    std::vector<uint8_t> pixels;
    // The index gives each page a file of its own in the folder.
    ASSERT_TRUE(DecodeWithLibtiff(Code(page), page, folder.File("page" + std::to_string(index) + ".tif"), pixels))
        << "page " << index;
    // Whole bytes are compared, including bits past the width: 333 is 41 * 8 + 5, so three bits of
    // each line's last byte are padding. They stay 0 in the decoded buffer and must be 0 in the
    // page as well.
    const auto mismatch = std::mismatch(pixels.begin(), pixels.end(), page.bytes.begin());
    // The message is evaluated only when the check fails, so the iterators are dereferenced only
    // at a real difference, not at the end.
    EXPECT_EQ(mismatch.first, pixels.end())
        << "page " << index << " differs at byte " << (mismatch.first - pixels.begin()) << " of " << pixels.size()
        << ": " << int(*mismatch.first) << " for " << int(*mismatch.second);
    ++index;
  }
}

TEST(G4LibtiffTest, LibtiffDecodesTheWholePageCoder) {
  vyrtest::TempFolder folder;
  const BitPage page = codectest::RandomPage(500, 64, 6, 7);
  // Short runs can take more code bits than pixels, hence more room than the raw page.
  std::vector<uint8_t> output(page.bytes.size() * 2 + 64);
  const int32_t words = g4::EncodePage(page.bytes.data(), page.width, page.height, output.data(), output.size());
  ASSERT_GT(words, 0);
  // The result counts 16-bit words, so 10 words keep 20 bytes.
  output.resize(size_t(words) * 2);
  std::vector<uint8_t> pixels;
  ASSERT_TRUE(DecodeWithLibtiff(output, page, folder.File("whole.tif"), pixels));
  EXPECT_EQ(pixels, page.bytes);
}

// libtiff's own G4 code decodes through the system's decoder.
TEST(G4LibtiffTest, OurDecoderReadsLibtiffCode) {
  vyrtest::TempFolder folder;
  const BitPage page = codectest::RandomPage(1000, 50, 12, 8);
  const std::string path = folder.File("libtiff.tif");
  TIFF* out = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(out, nullptr);
  TIFFSetField(out, TIFFTAG_IMAGEWIDTH, uint32_t(page.width));
  TIFFSetField(out, TIFFTAG_IMAGELENGTH, uint32_t(page.height));
  TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, uint32_t(page.height));
  // Unlike the raw write above, this call takes pixels and has libtiff code them; it returns -1 on
  // failure.
  ASSERT_GT(TIFFWriteEncodedStrip(out, 0, const_cast<uint8_t*>(page.bytes.data()), tmsize_t(page.bytes.size())), 0);
  TIFFClose(out);

  TIFF* in = TIFFOpen(path.c_str(), "r");
  ASSERT_NE(in, nullptr);
  // The size of the strip as stored, that is of the code and not of the pixels, so the buffer fits
  // the raw read exactly.
  const tmsize_t size = TIFFRawStripSize(in, 0);
  std::vector<uint8_t> stream(static_cast<size_t>(size));
  ASSERT_EQ(TIFFReadRawStrip(in, 0, stream.data(), size), size);
  TIFFClose(in);
  BitPage decoded;
  ASSERT_TRUE(codectest::DecodeG4(stream, page.width, page.height, decoded));
  EXPECT_EQ(decoded.bytes, page.bytes);
}

}  // namespace

#endif
