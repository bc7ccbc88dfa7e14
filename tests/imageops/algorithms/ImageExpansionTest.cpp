// CImageExpansion: a page enlarged by two or four into a temporary file
// the page then lives in: 1-bit pages bit-exactly (the last byte of a line
// whose width is no multiple of 8, a required width below the repeat, the
// lines missing to the required height), gray and colour pages through the
// bicubic enlarger, and the failures that leave the page as it was and no
// file behind.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "foundation/image/ImageTempFolder.h"
#include "foundation/results/VyrImageRasterAndInformation.h"
#include "imageops/algorithms/ImageExpansion.h"

namespace {

std::unique_ptr<CVyrImageRasterAndInformation> Page(int32_t width, int32_t height, int32_t bits,
                                                    const std::vector<uint8_t>& bytes, int32_t dpi = 300) {
  auto page = std::make_unique<CVyrImageRasterAndInformation>();
  EXPECT_TRUE(page->CreateImage(width, height, bits));
  page->SetXResolution(dpi);
  page->SetYResolution(dpi);
  page->m_vyrImageInfo.lRealImageHeight = height;
  page->m_vyrImageInfo.lExtra1 = 10;
  EXPECT_EQ(page->GetSize(), bytes.size());
  std::copy(bytes.begin(), bytes.end(), page->GetPtr());
  return page;
}

std::vector<uint8_t> FileBytes(CVyrImageRasterAndInformation& page) {
  std::ifstream file(page.m_AssistantInformation.FileInfo.szFilePath, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// 1-bit pixel x of a line.
bool Bit(const std::vector<uint8_t>& bytes, size_t lineStart, uint32_t x) {
  return (bytes[lineStart + x / 8] >> (7 - x % 8)) & 1;
}

bool Expand(CVyrImageRasterAndInformation& page, int32_t width, int32_t height, uint32_t factor) {
  CImageExpansion expansion;
  expansion.SetRequiredSize(width, height);
  return factor == 2 ? expansion.Double(page) : expansion.Quadruple(page);
}

TEST(ImageExpansionBits, ALineEndingInsideAByteDoublesBitExactly) {
  vyrtest::ImageTempFolder temp;
  // 1004 pixels: 125 whole bytes and four more pixels, 1, 0, 1, 0.
  std::vector<uint8_t> line(126, 0);
  for (size_t i = 0; i < 125; ++i) line[i] = uint8_t(i * 37 + 11);
  line[125] = 0xA0;
  std::vector<uint8_t> bytes = line;
  bytes.insert(bytes.end(), line.begin(), line.end());
  auto page = Page(1004, 2, 1, bytes);
  ASSERT_TRUE(Expand(*page, 2008, 4, 2));
  ASSERT_TRUE(page->IsFileMode());
  EXPECT_EQ(page->GetWidth(), 2008u);
  EXPECT_EQ(page->GetHeight(), 4u);
  EXPECT_EQ(page->GetSync(), 251u);
  EXPECT_EQ(page->GetXResolution(), 600u);
  EXPECT_EQ(page->GetExtra1(), 20u);
  EXPECT_EQ(page->GetRealImageHeight(), 4u);
  EXPECT_EQ(page->GetSize(), 251u * 4);
  const std::vector<uint8_t> out = FileBytes(*page);
  ASSERT_EQ(out.size(), 251u * 4);
  for (uint32_t y = 0; y < 4; ++y) {
    for (uint32_t x = 0; x < 2008; ++x) ASSERT_EQ(Bit(out, y * 251, x), Bit(line, 0, x / 2)) << x << ", " << y;
  }
  EXPECT_EQ(out[250], 0xCC) << "1, 1, 0, 0, 1, 1, 0, 0";
}

TEST(ImageExpansionBits, TheLastByteOfAnOddWidthTakesTheLastPixel) {
  vyrtest::ImageTempFolder temp;
  for (const uint8_t last : {uint8_t{0x80}, uint8_t{0x00}}) {
    std::vector<uint8_t> line(126, 0x5A);
    line[125] = last;  // pixel 1000, the last of 1001
    auto page = Page(1001, 1, 1, line);
    ASSERT_TRUE(Expand(*page, 2002, 2, 2));
    const std::vector<uint8_t> out = FileBytes(*page);
    ASSERT_EQ(out.size(), 251u * 2);
    for (size_t i = 0; i < 250; i += 2) {
      ASSERT_EQ(out[i], 0x33);  // 0x5A doubled
      ASSERT_EQ(out[i + 1], 0xCC);
    }
    EXPECT_EQ(out[250], last != 0 ? 0xFF : 0x00);
  }
}

TEST(ImageExpansionBits, TheRequiredSizeClipsAndFillsWhatTheRepeatDoesNotGive) {
  vyrtest::ImageTempFolder temp;
  // Four times 12 pixels is 48; the page asks for 40 across (no write past
  // the 5 bytes of its line) and 7 lines from 2 (4 + 3 repeats of the last).
  const std::vector<uint8_t> bytes = {0xF0, 0x30, 0x0F, 0x10};
  auto page = Page(12, 2, 1, bytes);
  ASSERT_TRUE(Expand(*page, 40, 7, 4));
  EXPECT_EQ(page->GetSync(), 5u);
  const std::vector<uint8_t> out = FileBytes(*page);
  const std::vector<uint8_t> first = {0xFF, 0xFF, 0x00, 0x00, 0x00};
  const std::vector<uint8_t> second = {0x00, 0x00, 0xFF, 0xFF, 0x00};
  std::vector<uint8_t> expected;
  for (int y = 0; y < 7; ++y) {
    const auto& line = y < 4 ? first : second;
    expected.insert(expected.end(), line.begin(), line.end());
  }
  EXPECT_EQ(out, expected);

  // Wider than the repeat: the last pixel carries on; shorter: clipped.
  auto wide = Page(12, 2, 1, bytes);
  ASSERT_TRUE(Expand(*wide, 30, 3, 2));
  EXPECT_EQ(FileBytes(*wide), (std::vector<uint8_t>{0xFF, 0x00, 0x0F, 0xFF, 0xFF, 0x00, 0x0F, 0xFF, 0x00, 0xFF,
                                                    0x03, 0xFF}));
}

TEST(ImageExpansionPixels, GrayAndColourPagesGoThroughTheBicubicEnlarger) {
  vyrtest::ImageTempFolder temp;
  std::vector<uint8_t> gray(10 * 6);
  for (size_t i = 0; i < gray.size(); ++i) gray[i] = uint8_t(i * 41 % 256);
  auto page = Page(10, 6, 8, gray, 200);
  ASSERT_TRUE(Expand(*page, 20, 12, 2));
  EXPECT_EQ(page->GetXResolution(), 400u);
  EXPECT_EQ(page->GetSync(), 20u);
  const std::vector<uint8_t> out = FileBytes(*page);
  ASSERT_EQ(out.size(), 20u * 12);
  for (uint32_t y = 0; y < 6; ++y) {
    for (uint32_t x = 0; x < 10; ++x) ASSERT_EQ(out[2 * y * 20 + 2 * x], gray[y * 10 + x]) << x << ", " << y;
  }

  auto colour = Page(4, 4, 24, std::vector<uint8_t>(4 * 4 * 3, 200));
  ASSERT_TRUE(Expand(*colour, 16, 16, 4));
  EXPECT_EQ(colour->GetSpp(), 3u);
  EXPECT_EQ(colour->GetXResolution(), 1200u);
  EXPECT_EQ(FileBytes(*colour), std::vector<uint8_t>(16 * 16 * 3, 200));
}

TEST(ImageExpansionFailures, EveryFailureLeavesThePageAndNoFile) {
  vyrtest::ImageTempFolder temp;
  vyrtest::LogCapture log;
  const std::vector<uint8_t> gray(8 * 4, 77);
  auto page = Page(8, 4, 8, gray);
  EXPECT_FALSE(Expand(*page, 0, 8, 2));
  EXPECT_TRUE(log.Contains("CImageExpansion::CheckSettings, m_width == 0"));
  EXPECT_TRUE(log.Contains("CImageExpansion::Double, CheckSettings failed"));
  EXPECT_FALSE(Expand(*page, 32, 0, 4));
  EXPECT_TRUE(log.Contains("CImageExpansion::CheckSettings, m_height == 0"));
  EXPECT_TRUE(log.Contains("CImageExpansion::Quadruple, CheckSettings failed"));
  // Narrower than the page: the enlarger refuses it.
  EXPECT_FALSE(Expand(*page, 6, 8, 2));
  EXPECT_TRUE(log.Contains("CImageExpansion::Double is failed, bicubic cannot initialize!! rtn = 0x80004005"));
  auto deep = Page(4, 4, 16, std::vector<uint8_t>(4 * 4 * 2, 1));
  EXPECT_FALSE(Expand(*deep, 8, 8, 2));
  EXPECT_FALSE(page->IsFileMode());
  EXPECT_EQ(page->GetWidth(), 8u);
  EXPECT_EQ(std::vector<uint8_t>(page->GetPtr(), page->GetPtr() + page->GetSize()), gray);
  EXPECT_TRUE(temp.Files().empty());

  // A page already in a file is not read as if its path were pixels.
  ASSERT_TRUE(Expand(*page, 16, 8, 2));
  EXPECT_FALSE(Expand(*page, 32, 16, 2));
  EXPECT_EQ(temp.Files().size(), 1u);
  page.reset();
  EXPECT_TRUE(temp.Files().empty()) << "the page's file goes with it";
}

}  // namespace
