// The output stage's page after READs took its front: what is left, as
// whole lines, for GetImageData.
#include "pipeline/VyrStoreImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A page of `lines` lines whose byte i is i % 251, in a list buffer as the
// output stage keeps it.
void MakePage(CVyrStoreImage& page, int32_t width, int32_t lines, int32_t bitsPerPixel, bool planes = false) {
  CVyrImageRasterAndInformation source;
  ASSERT_TRUE(source.CreateImage(width, lines, bitsPerPixel));
  if (planes) {
    ASSERT_TRUE(source.SetRGBOrder(1));
  }
  ASSERT_TRUE(source.ResizeBuffer());
  // The pattern repeats after 251 bytes, not after a line of 100 or 300, so neighbouring lines
  // start with different values and a rest that begins at the wrong line is noticed.
  for (uint32_t i = 0; i < source.GetSize(); ++i) source.GetPtr()[i] = static_cast<uint8_t>(i % 251);
  ASSERT_TRUE(page.SetType(rst::LISTBUFFER));
  ASSERT_TRUE(page.PutContent(source));
  page.m_vyrImageInfo = *source.GetImageInfo();
  page.RefreshImageInfo();
  page.SetStored(true);
}

std::vector<uint8_t> Bytes(CVyrStoreImage& page) {
  std::vector<uint8_t> bytes(page.GetSize());
  // The qualified call goes straight to the base class's read instead of the page's own. It
  // empties the page, so sizes have to be checked before Bytes is called.
  if (!bytes.empty()) page.CVyrImageRasterAndInformation::ReadAndConsume(bytes.data(), page.GetSize());
  return bytes;
}

// linesLeft counts the lines of ten that no read touched; a line begun is lost as a whole.
struct ReadCase {
  const char* name;
  int32_t width;
  int32_t bitsPerPixel;
  bool planes;
  uint32_t read;
  uint32_t linesLeft;
};

class WhatReadsLeave : public ::testing::TestWithParam<ReadCase> {};

TEST_P(WhatReadsLeave, TheRestFromTheNextWholeLine) {
  const ReadCase& c = GetParam();
  CVyrStoreImage page;
  MakePage(page, c.width, 10, c.bitsPerPixel, c.planes);
  // Taken while the page is still untouched, as the measure for the size and the pattern below.
  const uint64_t line = page.GetLineSize64();
  std::vector<uint8_t> read(c.read);
  ASSERT_EQ(page.ReadAndConsume(read.data(), c.read), c.read);
  ASSERT_TRUE(page.KeepWholeLinesLeftByReads());
  EXPECT_EQ(page.GetHeight(), c.linesLeft);
  EXPECT_EQ(uint64_t{page.GetSize()}, line * c.linesLeft);
  EXPECT_EQ(page.GetImageInfo()->ullDataSize, uint64_t{page.GetSize()});
  const std::vector<uint8_t> left = Bytes(page);
  // Offset of the first kept byte in the original page. With 36 bytes read of 100-byte lines, 9
  // lines are left, so the rest starts at byte 100 with the value 100.
  const uint64_t first = (10 - c.linesLeft) * line;
  for (size_t i = 0; i < left.size(); ++i) ASSERT_EQ(left[i], static_cast<uint8_t>((first + i) % 251)) << i;
}

// A colour line has 300 bytes: 150 end inside the first line, 650 reach into the third and leave
// 7. A 1-bit line of 64 pixels has 8 bytes, so 9 bytes touch two lines. The 200 gray bytes end on
// a line boundary, where no further line may be dropped.
INSTANTIATE_TEST_SUITE_P(Pages, WhatReadsLeave,
                         ::testing::Values(ReadCase{"GrayInALine", 100, 8, false, 36, 9},
                                           ReadCase{"GrayTwoLinesExactly", 100, 8, false, 200, 8},
                                           ReadCase{"ColourPlanesInTheSecondPlane", 100, 24, true, 150, 9},
                                           ReadCase{"ColourPixelsPastTwoLines", 100, 24, false, 650, 7},
                                           ReadCase{"OneBit", 64, 1, false, 9, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WhatReadsLeave, APageNoReadBeganAndACompressedPageStayAsTheyAre) {
  CVyrStoreImage untouched;
  MakePage(untouched, 100, 10, 8);
  ASSERT_TRUE(untouched.KeepWholeLinesLeftByReads());
  EXPECT_EQ(untouched.GetHeight(), 10u);
  EXPECT_EQ(untouched.GetSize(), 1000u);

  CVyrStoreImage coded;
  MakePage(coded, 100, 10, 8);
  // Set after the content is in, so the page keeps its 1000 known bytes and merely counts as
  // compressed.
  ASSERT_TRUE(coded.SetCompType(128));
  std::vector<uint8_t> read(36);
  coded.ReadAndConsume(read.data(), 36);
  ASSERT_TRUE(coded.KeepWholeLinesLeftByReads());
  EXPECT_EQ(coded.GetHeight(), 10u) << "the lines of a code are in the code";
  // Only the 36 bytes read are gone. Cutting to whole lines would have left 900 bytes and a height
  // of 9.
  EXPECT_EQ(coded.GetSize(), 1000u - 36u);
}

}  // namespace
