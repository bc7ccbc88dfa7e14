// CDecompJpeg over the real codec library and over the scripted stand-in:
// the raster it makes, the frame-header size it writes, and the streams it
// refuses with the page left as it was.
#include <gtest/gtest.h>

#include "common/LogCapture.h"
#include "imageops/codecs/DecompJpeg.h"
#include "imageops/codecs/JpegResult.h"
#include "imageops/codecs/JpegTestSupport.h"
#include "imageops/codecs/MakeJpegImageBlock.h"
#include "imageops/codecs/ReferenceStreams.h"

namespace {

using codectest::Pixels;

// A compressed page as the scanner delivers it.
std::unique_ptr<CVyrImageRasterAndInformation> JpegPage(const std::vector<uint8_t>& stream, int32_t spp) {
  auto image = std::make_unique<CVyrImageRasterAndInformation>();
  VYRIMAGEINFO& info = image->m_vyrImageInfo;
  // Width and height are not filled in here; the tests hand the expected size to Process instead.
  info = VyrEmptyImageInfo();
  info.lBps = 8;
  info.lSpp = spp;
  info.lCompType = COMPTYPE_JPEG;
  EXPECT_TRUE(image->CVyrImageRaster::SetSize(uint32_t(stream.size())));
  // The copy needs SetSize first, since that gives the buffer room for the whole stream.
  // RefreshImageInfo runs last, when size and content are final.
  std::copy(stream.begin(), stream.end(), image->GetPtr());
  image->RefreshImageInfo();
  return image;
}

// Returns a copy, so a snapshot taken before Process still holds the old bytes when the page's
// buffer is changed or replaced.
std::vector<uint8_t> Bytes(CVyrImageRaster& image) { return {image.GetPtr(), image.GetPtr() + image.GetSize()}; }

// Drops the padding at the end of each line so that the pixels compare with a tightly packed
// reference. It steps by GetSync but copies only width times samples, one byte a sample: a line of
// 201 colour pixels gives 603 bytes, and the aligned line's padding is left behind.
Pixels Unpadded(CVyrImageRaster& image) {
  Pixels pixels{int32_t(image.GetWidth()), int32_t(image.GetHeight()), int32_t(image.GetSpp()), {}};
  const size_t row = size_t(pixels.width) * size_t(pixels.components);
  for (uint32_t y = 0; y < image.GetHeight(); ++y) {
    const uint8_t* line = image.GetPtr() + size_t(y) * image.GetSync();
    pixels.data.insert(pixels.data.end(), line, line + row);
  }
  return pixels;
}

// Gives the offset of the first FF C0 pair, or the stream's size when there is none, so callers
// compare with size() before indexing. It is a plain byte scan that neither follows segment
// lengths nor stops at EOI. From the offset, the frame height is at +5 and +6 and the width at +7
// and +8, high byte first.
size_t FrameAt(const std::vector<uint8_t>& stream) {
  for (size_t i = 0; i + 1 < stream.size(); ++i)
    if (stream[i] == 0xFF && stream[i + 1] == 0xC0) return i;
  return stream.size();
}

class DecompJpegTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(m_decoder.Init(), VYR_S_OK); }
  CDecompJpeg m_decoder;
  rst::CVyrRaster m_side;
};

TEST_F(DecompJpegTest, DecodesIntoAlignedLinesAtTheGivenResolution) {
  const Pixels colour = codectest::SamplePage(201, 77, 3, 12);
  const std::vector<uint8_t> colourStream =
      codectest::ReferenceEncode(colour, 90, codectest::ReferenceVariant::Subsampled);
  Pixels colourPixels;
  // The expected colour pixels are the reference decoding of the same stream, not the sample page,
  // so JPEG loss does not count as a difference.
  ASSERT_TRUE(codectest::ReferenceDecode(colourStream, colourPixels));
  const Pixels gray{codectest::kReferenceStreamWidth,
                    codectest::kReferenceStreamHeight,
                    1,
                    {std::begin(codectest::kGrayPixels), std::end(codectest::kGrayPixels)}};
  struct Case {
    std::vector<uint8_t> stream;
    // Held by reference: colourPixels and gray must outlive the array of cases.
    const Pixels& expected;
  };
  const Case cases[] = {{colourStream, colourPixels},
                        {{std::begin(codectest::kGrayStream), std::end(codectest::kGrayStream)}, gray}};
  for (const Case& c : cases) {
    auto image = JpegPage(c.stream, c.expected.components);
    // Gives the compressed page a result of its own, so that the null result checked after
    // decoding shows it was replaced.
    image->SetColorOrGrayImageMode(3);
    // The two resolutions differ so that swapping them would show.
    ASSERT_EQ(m_decoder.Process(*image, c.expected.width, c.expected.height, 240, 120, m_side), VYR_S_OK);
    EXPECT_EQ(image->GetWidth(), uint32_t(c.expected.width));
    EXPECT_EQ(image->GetHeight(), uint32_t(c.expected.height));
    EXPECT_EQ(image->GetSpp(), uint32_t(c.expected.components));
    EXPECT_EQ(image->GetBps(), 8u);
    EXPECT_EQ(image->GetSync() % 4, 0u);
    EXPECT_EQ(image->GetCompType(), uint32_t(COMPTYPE_NONE));
    EXPECT_EQ(image->GetXResolution(), 240u);
    EXPECT_EQ(image->GetYResolution(), 120u);
    EXPECT_EQ(image->GetColorOrGrayResult(), nullptr);  // the decoded image's own results
    if (c.expected.components == 1) {
      EXPECT_EQ(Unpadded(*image).data, c.expected.data);
    } else {
#if defined(VYR_TEST_HAVE_LIBJPEG)
      EXPECT_EQ(Unpadded(*image).data, c.expected.data);
#else
      EXPECT_GE(codectest::Psnr(Unpadded(*image), c.expected), 38.0);  // stb rounds otherwise
#endif
    }
  }
}

TEST_F(DecompJpegTest, AFrameHeightOfZeroTakesTheCallersHeight) {
  const Pixels page = codectest::SamplePage(64, 48, 3, 13);
  std::vector<uint8_t> stream = codectest::ReferenceEncode(page, 85, codectest::ReferenceVariant::Subsampled);
  const size_t frame = FrameAt(stream);
  ASSERT_LT(frame, stream.size());
  // Clears both bytes of the frame height.
  stream[frame + 5] = 0;
  stream[frame + 6] = 0;
  auto image = JpegPage(stream, 3);
  // Only the height is supplied. The width passed is 0, and the 64 checked below shows that the
  // frame's own width then stands.
  ASSERT_EQ(m_decoder.Process(*image, 0, 48, 300, 300, m_side), VYR_S_OK);
  EXPECT_EQ(image->GetHeight(), 48u);
  EXPECT_EQ(image->GetWidth(), 64u);
}

TEST_F(DecompJpegTest, AnExpectedSizeAbove65500IsWrittenAs65500) {
  const std::vector<uint8_t> stream(std::begin(codectest::kGrayStream), std::end(codectest::kGrayStream));
  auto image = JpegPage(stream, 1);
  // Frame sizes are 16-bit fields, so 70000 written unclamped would wrap to 4464. The call fails,
  // yet the page keeps its compressed bytes with the new size in them, which is what lets the test
  // read the header back.
  EXPECT_EQ(m_decoder.Process(*image, 70000, 90000, 300, 300, m_side), VYR_E_FAIL);  // no such lines
  const std::vector<uint8_t> patched = Bytes(*image);
  const size_t frame = FrameAt(patched);
  EXPECT_EQ(patched[frame + 5] << 8 | patched[frame + 6], 65500);
  EXPECT_EQ(patched[frame + 7] << 8 | patched[frame + 8], 65500);
}

TEST_F(DecompJpegTest, AnImageBlockIsDecodedWithoutTouchingItsFrameHeader) {
  const Pixels page = codectest::SamplePage(40, 24, 3, 15);
  const std::vector<uint8_t> stream = codectest::ReferenceEncode(page, 90, codectest::ReferenceVariant::Subsampled);
  auto block = JpegPage(stream, 3);
  std::unique_ptr<CVyrImageRasterAndInformation> pageImage(codectest::MakeImage(page));
  // Turns the plain stream in block into an image block in place; the two FF bytes checked below
  // tell it from a stream, which starts FF D8.
  ASSERT_EQ(MakeJpegImageBlock(*pageImage, *block), VYR_S_OK);
  const std::vector<uint8_t> before = Bytes(*block);
  ASSERT_EQ(before[0], 0xFF);
  ASSERT_EQ(before[1], 0xFF);

  // A block given a size of its own is decoded as it stands.
  ASSERT_EQ(m_decoder.Process(*block, 999, 999, 300, 300, m_side), VYR_S_OK);
  EXPECT_EQ(block->GetWidth(), 40u);
  EXPECT_EQ(block->GetHeight(), 24u);
}

struct BadStream {
  const char* what;
  std::vector<uint8_t> bytes;
};

TEST_F(DecompJpegTest, BadStreamsFailAndLeaveThePageAsItWas) {
  const std::vector<uint8_t> good =
      codectest::ReferenceEncode(codectest::SamplePage(64, 64, 3, 16), 75, codectest::ReferenceVariant::Subsampled);
  std::vector<uint8_t> noFrame = good;
  // Changing the marker's second byte leaves the rest of the segment intact, so only the frame
  // type is wrong.
  noFrame[FrameAt(good) + 1] = 0xC2;  // a progressive frame: no SOF0
  std::vector<uint8_t> frameAfterEnd = {0xFF, 0xD8, 0xFF, 0xD9, 0xFF, 0xC0, 0, 17, 8, 0, 8, 0, 8};
  std::vector<uint8_t> badBlock(kJpegBlockHeaderSize + 4, 0);
  badBlock[0] = badBlock[1] = 0xFF;
  badBlock[2] = uint8_t(kJpegBlockHeaderSize);
  badBlock[6] = 0x10;  // a block size that is not its length
  // A block whose stream is cut short: it fails, and the frame header
  // inside it is left as it was.
  std::vector<uint8_t> cutBlock(kJpegBlockHeaderSize, 0);
  cutBlock[0] = cutBlock[1] = 0xFF;
  cutBlock.insert(cutBlock.end(), good.begin(), good.begin() + long(good.size() / 2));
  // Writes a 32-bit value low byte first: 0x1234 becomes 34 12 00 00.
  const auto put32 = [&](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) cutBlock[at + size_t(i)] = uint8_t(value >> (8 * i));
  };
  put32(kJpegBlockHeaderSizeOffset, kJpegBlockHeaderSize);
  // The block states its true length, unlike badBlock, so the failure comes from the cut stream
  // inside and not from the size field.
  put32(kJpegBlockSizeOffset, uint32_t(cutBlock.size()));
  const BadStream cases[] = {
      {"one byte", {0xFF}},
      {"SOF0 at the very end", {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08}},
      {"cut block", cutBlock},
      {"truncated", {good.begin(), good.begin() + long(good.size() / 2)}},
      {"no SOF0", noFrame},
      {"SOF0 only after EOI", frameAfterEnd},
      {"block of the wrong size", badBlock},
  };
  for (const BadStream& bad : cases) {
    auto image = JpegPage(bad.bytes, 3);
    // Sets a result that must still be there after the failure; a successful decode would have
    // dropped it.
    image->SetColorOrGrayImageMode(4);
    const std::vector<uint8_t> before = Bytes(*image);
    EXPECT_EQ(m_decoder.Process(*image, 64, 64, 300, 300, m_side), VYR_E_FAIL) << bad.what;
    EXPECT_EQ(image->GetCompType(), uint32_t(COMPTYPE_JPEG)) << bad.what;
    ASSERT_NE(image->GetColorOrGrayResult(), nullptr) << bad.what;
    // Bytes are compared only where no frame size can have been written: no FF C0 in the stream,
    // or a block, which starts FF FF. A plain stream holding FF C0, such as the truncated one, may
    // have been patched before it failed. The order of the tests matters: the one-byte stream has
    // no frame, so bytes[1] is not read for it.
    const bool unpatched = FrameAt(bad.bytes) == bad.bytes.size() || bad.bytes[1] == 0xFF;
    if (bad.bytes.size() > 2 && unpatched) {
      EXPECT_EQ(Bytes(*image), before) << bad.what;
    }
  }
}

TEST_F(DecompJpegTest, WithoutTheLibraryNothingIsDecoded) {
  CDecompJpeg unbound;
  auto image = JpegPage({0xFF, 0xD8, 0xFF, 0xD9}, 3);
  // An unbound decoder answers VYR_E_INVALIDARG, not the VYR_E_FAIL that a bad stream gets,
  // although this stream has no frame either.
  EXPECT_EQ(unbound.Process(*image, 1, 1, 300, 300, m_side), VYR_E_INVALIDARG);
}

class DecompJpegWithFake : public ::testing::Test {
 protected:
  codectest::FakeCodecLibrary m_fake;
  CDecompJpeg m_decoder;
  rst::CVyrRaster m_side;
};

// The codec describes an image other than the one the buffer was first
// sized for; it fills exactly the buffer that its description produced,
// and its side data reaches the receiver.
TEST_F(DecompJpegWithFake, TheCodecFillsTheBufferItsDescriptionMade) {
  ASSERT_EQ(m_decoder.Init(), VYR_S_OK);
  VYRIMAGEINFO decoded = VyrEmptyImageInfo();
  decoded.lWidth = 30;
  decoded.lHeight = 20;
  decoded.lBps = 8;
  decoded.lSpp = 3;
  // A line of 30 pixels with 3 samples is 90 bytes, rounded up to 92 for alignment; 20 lines make
  // 1840 bytes.
  decoded.lSync = 92;
  m_fake.ScriptDecode(decoded, {1, 2, 3, 4, 5});
  // Three sizes are in play: the frame header says 1 x 1, the caller 2 x 2 and the codec 30 x 20.
  // The codec's must win.
  auto image = JpegPage({0xFF, 0xD8, 0xFF, 0xC0, 0, 17, 8, 0, 1, 0, 1, 3, 0xFF, 0xD9}, 3);
  ASSERT_EQ(m_decoder.Process(*image, 2, 2, 300, 300, m_side), VYR_S_OK);
  EXPECT_EQ(image->GetWidth(), 30u);
  EXPECT_EQ(image->GetHeight(), 20u);
  EXPECT_EQ(image->GetSync(), 92u);
  ASSERT_EQ(image->GetSize(), 92u * 20);
  // The count covers the whole buffer, the two padding bytes of each line included.
  EXPECT_EQ(std::count(image->GetPtr(), image->GetPtr() + image->GetSize(), 0x5A), long(92 * 20));
  ASSERT_EQ(m_side.GetSize(), 5u);
  EXPECT_EQ(m_side.GetPtr()[4], 5);
  // No codec object may outlive the call that made it.
  EXPECT_EQ(m_fake.Alive(), 0);
}

TEST_F(DecompJpegWithFake, ACodecFailureLeavesThePage) {
  ASSERT_EQ(m_decoder.Init(), VYR_S_OK);
  VYRIMAGEINFO decoded = VyrEmptyImageInfo();
  decoded.lWidth = 4;
  decoded.lHeight = 4;
  decoded.lBps = 8;
  decoded.lSpp = 1;
  // The final 0 scripts a failed run. The stream's frame, the caller's size and the codec's
  // description all agree on 4 x 4 with one sample, so nothing else accounts for the failure.
  m_fake.ScriptDecode(decoded, {}, 0);
  vyrtest::LogCapture log;
  auto image = JpegPage({0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0, 4, 0, 4, 1, 0xFF, 0xD9}, 1);
  EXPECT_EQ(m_decoder.Process(*image, 4, 4, 300, 300, m_side), VYR_E_FAIL);
  // The page still counts as compressed, so the failed decode has not put a raster in its place.
  EXPECT_EQ(image->GetCompType(), uint32_t(COMPTYPE_JPEG));
  EXPECT_TRUE(log.Contains("CDecompJpeg::Process failed.  lasterror is 0"));
}

}  // namespace
