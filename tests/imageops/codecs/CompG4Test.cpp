// CCompG4: the stream it codes, bit for bit where the standard fixes it, the
// blocks it pushes, and the pages it refuses.
#include <gtest/gtest.h>

#include <memory>

#include "common/LogCapture.h"
#include "imageops/codecs/CodecTestSupport.h"
#include "imageops/codecs/CompG4.h"

namespace {

using codectest::BitPage;

// Codes and pushes a page; answers the stream and the block sizes.
struct Coded {
  int32_t result = 0;
  std::vector<uint8_t> stream;
  std::vector<size_t> blocks;
  std::vector<VYRIMAGEINFO> records;
};

class CompG4Test : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_queue.Create(1000)); }

  Coded Code(const BitPage& page, uint64_t blockSize = 0) {
    std::unique_ptr<CVyrImageRasterAndInformation> image(codectest::MakeImage(page));
    EXPECT_NE(image, nullptr);
    CCompG4 coder;
    coder.SetQueue(&m_queue);
    coder.SetBlockSize(blockSize);
    Coded coded;
    coded.result = coder.Compress(*image);
    coded.stream = codectest::DrainImages(m_queue, &coded.blocks, &coded.records);
    return coded;
  }

  CVyrMsgQueue m_queue;
};

// Runs and modes as the standard's tables write them, first bit first.
constexpr const char* kEofb = "000000000001000000000001";
constexpr const char* kV0 = "1";
constexpr const char* kH = "001";

// Pads to the end of a 16-bit word as the coder does.
std::string Padded(std::string bits) {
  while (bits.size() % 16 != 0) bits += '0';
  return bits;
}

TEST_F(CompG4Test, OneWhiteLineIsOneV0AndEofb) {
  const Coded coded = Code(BitPage(1728, 1));
  ASSERT_EQ(coded.result, 0);
  EXPECT_EQ(coded.stream, (std::vector<uint8_t>{0x80, 0x08, 0x00, 0x80}));
}

TEST_F(CompG4Test, AnAllWhitePageIsOneV0PerLineAndEndsOnAWord) {
  const Coded coded = Code(BitPage(100, 9));
  ASSERT_EQ(coded.result, 0);
  EXPECT_EQ(codectest::BytesToBits(coded.stream), Padded(std::string(9, '1') + kEofb));
}

TEST_F(CompG4Test, ALineStartingBlackBeginsWithAWhiteRunOfZero) {
  BitPage page(300, 1);
  page.Span(0, 5, 0);
  const Coded coded = Code(page);
  ASSERT_EQ(coded.result, 0);
  // H, white 0, black 5, then V0 to the end of the all-white reference.
  EXPECT_EQ(codectest::BytesToBits(coded.stream), Padded(std::string(kH) + "00110101" + "0011" + kV0 + kEofb));
}

// Reference: black 10..12 (elements 10 and 13); coding line: black 13..15.
// a1 = 13 is b1 + 3, so VR3; the next b1 must be right of a0 = 13, not the
// reference element 13 itself, so the black run to 16 is a horizontal mode.
TEST_F(CompG4Test, VR3ThenTheNextB1IsRightOfA0) {
  BitPage page(64, 2);
  page.Span(10, 13, 0);
  page.Span(13, 16, 1);
  const Coded coded = Code(page);
  ASSERT_EQ(coded.result, 0);
  const std::string line0 = std::string(kH) + "00111" + "10" + kV0;           // white 10, black 3, V0
  const std::string line1 = std::string("0000011") + kH + "10" + "00001011";  // VR3, H black 3, white 48
  EXPECT_EQ(codectest::BytesToBits(coded.stream), Padded(line0 + line1 + kEofb));
}

TEST_F(CompG4Test, ARunOf6000IsTwoLongestMakeUpsAMakeUpAndATerminatingCode) {
  BitPage page(6008, 1);
  page.Span(6000, 6008, 0);
  const Coded coded = Code(page);
  ASSERT_EQ(coded.result, 0);
  const std::string white6000 = std::string("000000011111") + "000000011111" + "011010010" + "00001011";
  EXPECT_EQ(codectest::BytesToBits(coded.stream), Padded(std::string(kH) + white6000 + "000101" + kEofb));
}

// 32 white lines are 32 bits: exactly one block of 4 bytes, pushed at once;
// close then pushes a block of nothing but EOFB and its padding.
TEST_F(CompG4Test, CodeThatFillsABlockExactlyIsPushedAtOnce) {
  const Coded coded = Code(BitPage(1728, 32), 4);
  ASSERT_EQ(coded.result, 0);
  ASSERT_EQ(coded.blocks, (std::vector<size_t>{4, 4}));
  EXPECT_EQ(std::vector<uint8_t>(coded.stream.begin(), coded.stream.begin() + 4),
            (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(std::vector<uint8_t>(coded.stream.begin() + 4, coded.stream.end()),
            (std::vector<uint8_t>{0x00, 0x10, 0x01, 0x00}));
}

TEST_F(CompG4Test, BlocksDescribeThePageAndOnlyTheLastIsShort) {
  BitPage page = codectest::RandomPage(1000, 200, 7, 9);
  std::unique_ptr<CVyrImageRasterAndInformation> image(codectest::MakeImage(page));
  image->SetXResolution(400);
  image->SetYResolution(200);
  image->SetPixelFlavor(1);
  CCompG4 coder;
  coder.SetQueue(&m_queue);
  coder.SetBlockSize(1000);
  ASSERT_EQ(coder.Compress(*image), 0);
  std::vector<size_t> sizes;
  std::vector<VYRIMAGEINFO> records;
  const std::vector<uint8_t> stream = codectest::DrainImages(m_queue, &sizes, &records);
  ASSERT_GE(sizes.size(), 3u);
  for (size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], 1000u);
  EXPECT_LE(sizes.back(), 1000u);
  for (const VYRIMAGEINFO& record : records) {
    EXPECT_EQ(record.lCompType, kVyrCompTypeG4);
    EXPECT_EQ(record.lWidth, 1000);
    EXPECT_EQ(record.lHeight, 200);
    EXPECT_EQ(record.lBps, 1);
    EXPECT_EQ(record.lSpp, 1);
    EXPECT_EQ(record.lXResolution, 400);
    EXPECT_EQ(record.lYResolution, 200);
    EXPECT_EQ(record.lPixelFlavor, 1);
  }
  BitPage decoded;
  ASSERT_TRUE(codectest::DecodeG4(stream, page.width, page.height, decoded));
  EXPECT_EQ(decoded.bytes, page.bytes);
}

// The page stage sends a coded page downstream by the side and window of
// its blocks: each block carries the page's results.
TEST_F(CompG4Test, EveryBlockCarriesThePagesSideAndWindow) {
  std::unique_ptr<CVyrImageRasterAndInformation> image(codectest::MakeImage(codectest::RandomPage(800, 120, 3, 9)));
  ADDITIONALIMAGEINFORMATION side{};
  side.cbSize = sizeof(side);
  side.nSide = 1;
  side.nWindowID = 2;
  image->SetAdditionalImageInformation(&side);
  CCompG4 coder;
  coder.SetQueue(&m_queue);
  coder.SetBlockSize(500);
  ASSERT_EQ(coder.Compress(*image), 0);
  size_t blocks = 0;
  CVyrMsg* message = nullptr;
  while (m_queue.Pop(message, 0)) {
    auto* block = dynamic_cast<CVyrImgMsg*>(message);
    ASSERT_NE(block, nullptr);
    const ADDITIONALIMAGEINFORMATION* carried = (*block)->GetAdditionalImageInformation();
    ASSERT_NE(carried, nullptr) << "block " << blocks;
    EXPECT_EQ(carried->nSide, 1);
    EXPECT_EQ(carried->nWindowID, 2);
    ++blocks;
    delete message;
  }
  EXPECT_GE(blocks, 2u);
}

TEST_F(CompG4Test, AnEightBitPageIsRefused) {
  vyrtest::LogCapture log;
  std::unique_ptr<CVyrImageRasterAndInformation> image(
      codectest::MakeImage(16, 4, 8, 1, std::vector<uint8_t>(64, 0x80)));
  CCompG4 coder;
  coder.SetQueue(&m_queue);
  EXPECT_EQ(coder.Compress(*image), -1);
  EXPECT_TRUE(log.Contains("CCompG4::open failed: image is not BW"));
  EXPECT_TRUE(log.Contains("CCompG4::open failed -1"));
  EXPECT_TRUE(m_queue.IsEmpty());
}

TEST_F(CompG4Test, WithoutAQueueTheFirstCompletedByteFails) {
  BitPage page = codectest::RandomPage(200, 4, 3, 5);
  std::unique_ptr<CVyrImageRasterAndInformation> image(codectest::MakeImage(page));
  CCompG4 coder;
  ASSERT_EQ(coder.open(*image), 0);
  EXPECT_EQ(coder.putline(page.bytes.data(), 4), -1);
}

// A queue that takes nothing: the push of the last block fails.
class RefusingQueue : public CVyrMsgQueue {
 public:
  bool Push(CVyrMsg*, uint32_t) override { return false; }
};

TEST_F(CompG4Test, AFailedCloseFailsTheCompression) {
  vyrtest::LogCapture log;
  RefusingQueue refusing;
  ASSERT_TRUE(refusing.Create(4));
  std::unique_ptr<CVyrImageRasterAndInformation> image(codectest::MakeImage(BitPage(1728, 8)));
  CCompG4 coder;
  coder.SetQueue(&refusing);
  EXPECT_EQ(coder.Compress(*image), -1);
  EXPECT_TRUE(log.Contains("CCompG4::close failed -1"));
}

// A3 at 1200 dpi is 14032 pixels a line; a G4 line stops at 65535.
TEST_F(CompG4Test, WideLinesAreCodedAndTooWideOnesRefused) {
  BitPage wide = codectest::RandomPage(14032, 12, 11, 40);
  const Coded coded = Code(wide);
  ASSERT_EQ(coded.result, 0);
  BitPage decoded;
  ASSERT_TRUE(codectest::DecodeG4(coded.stream, wide.width, wide.height, decoded));
  EXPECT_EQ(decoded.bytes, wide.bytes);

  vyrtest::LogCapture log;
  const Coded refused = Code(BitPage(65536, 1));
  EXPECT_EQ(refused.result, -1);
  EXPECT_TRUE(refused.stream.empty());
}

TEST_F(CompG4Test, APageWithTooFewBytesForItsLinesIsRefused) {
  BitPage page(64, 10);
  std::unique_ptr<CVyrImageRasterAndInformation> image(codectest::MakeImage(page));
  ASSERT_TRUE(image->CVyrImageRaster::SetSize(8 * 9));  // one line short
  vyrtest::LogCapture log;
  CCompG4 coder;
  coder.SetQueue(&m_queue);
  EXPECT_EQ(coder.Compress(*image), -1);
  EXPECT_TRUE(m_queue.IsEmpty());
}

struct RoundTripCase {
  int32_t width;
  int32_t height;
  int32_t meanRun;
};

class CompG4RoundTrip : public CompG4Test, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(CompG4RoundTrip, RandomPagesDecodeToTheirPixels) {
  const RoundTripCase c = GetParam();
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    const BitPage page = codectest::RandomPage(c.width, c.height, seed, c.meanRun);
    const Coded coded = Code(page);
    ASSERT_EQ(coded.result, 0);
    BitPage decoded;
    ASSERT_TRUE(codectest::DecodeG4(coded.stream, c.width, c.height, decoded)) << "seed " << seed;
    EXPECT_EQ(decoded.bytes, page.bytes) << "seed " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, CompG4RoundTrip,
                         ::testing::Values(RoundTripCase{1, 5, 1}, RoundTripCase{7, 20, 2}, RoundTripCase{13, 30, 1},
                                           RoundTripCase{333, 60, 3}, RoundTripCase{1728, 40, 30},
                                           RoundTripCase{2481, 25, 700}, RoundTripCase{6000, 10, 3000}));

TEST_F(CompG4Test, ADocumentPageRoundTrips) {
  const BitPage page = codectest::DocumentPage(2480, 600, 5);
  const Coded coded = Code(page);
  ASSERT_EQ(coded.result, 0);
  EXPECT_LT(coded.stream.size(), page.bytes.size() / 4);
  BitPage decoded;
  ASSERT_TRUE(codectest::DecodeG4(coded.stream, page.width, page.height, decoded));
  EXPECT_EQ(decoded.bytes, page.bytes);
}

}  // namespace
