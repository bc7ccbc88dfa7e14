// Plane-order colour into pixel order in the page's own buffer: padded
// plane lines, the bytes per line and order it leaves, what it leaves
// alone, and pages that do not hold their lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "filters/PlaneOrderImage.h"
#include "foundation/image/PixelTriples.h"

namespace {

// An 8-bit plane-order page of `sync` bytes per plane line.
VYRIMAGEINFO PlaneOrderInfo(int32_t width, int32_t lines, int32_t sync) {
  VYRIMAGEINFO info = VyrEmptyImageInfo();
  info.lWidth = width;
  info.lHeight = lines;
  info.lBps = 8;
  info.lSpp = 3;
  info.lRGBOrder = 1;
  info.lSync = sync;
  return info;
}

// Width 3, bytes per line 4 (one byte of padding per plane line): line y
// holds red 10y+1.., green 10y+4.., blue 10y+7.., the padding 0xEE.
void MakePaddedPlanes(CVyrImageRasterAndInformation& image, int32_t lines) {
  VYRIMAGEINFO info = PlaneOrderInfo(3, lines, 4);
  ASSERT_TRUE(image.CreateImageEx(&info));
  uint8_t* data = image.GetPtr();
  for (int32_t y = 0; y < lines; ++y) {
    for (int32_t p = 0; p < 3; ++p) {
      uint8_t* plane = data + (3 * y + p) * 4;
      for (int32_t x = 0; x < 3; ++x) plane[x] = static_cast<uint8_t>(10 * y + 3 * p + x + 1);
      plane[3] = 0xEE;
    }
  }
}

TEST(PlaneOrderImage, PaddedPlaneLinesBecomeUnpaddedPixelLines) {
  CVyrImageRasterAndInformation image;
  MakePaddedPlanes(image, 3);
  ASSERT_TRUE(planeorder::InterleaveInPlace(image));
  EXPECT_EQ(image.GetRGBOrder(), 0u);
  EXPECT_EQ(image.GetSync(), 9u);
  EXPECT_EQ(image.GetLineSize(), 9u);
  EXPECT_EQ(image.GetHeight(), 3u);
  ASSERT_EQ(image.GetSize(), 27u);
  const std::vector<uint8_t> pixels(image.GetPtr(), image.GetPtr() + image.GetSize());
  EXPECT_EQ(pixels, (std::vector<uint8_t>{1,  4,  7,  2,  5,  8,  3,  6,  9,  11, 14, 17, 12, 15,
                                          18, 13, 16, 19, 21, 24, 27, 22, 25, 28, 23, 26, 29}));
}

// The blue plane is read where the pixel line is being written: widths
// around the interleave's steps (16 and 32 pixels, the plain tail) and a
// page's width, with and without padding, each line the plain interleave
// of its planes.
TEST(PlaneOrderImage, EveryLineIsThePlainInterleaveOfItsPlanes) {
  for (int32_t width : {1, 31, 32, 33, 47, 64, 100, 2480}) {
    for (int32_t padding : {0, 5}) {
      SCOPED_TRACE(testing::Message() << "width " << width << ", padding " << padding);
      constexpr int32_t kLines = 4;
      VYRIMAGEINFO info = PlaneOrderInfo(width, kLines, width + padding);
      CVyrImageRasterAndInformation image;
      ASSERT_TRUE(image.CreateImageEx(&info));
      const uint64_t planeLine = 3 * static_cast<uint64_t>(info.lSync);
      for (uint64_t i = 0; i < kLines * planeLine; ++i) image.GetPtr()[i] = static_cast<uint8_t>(i * 7 + (i >> 7));
      std::vector<uint8_t> expected(3 * static_cast<size_t>(width) * kLines);
      for (int32_t y = 0; y < kLines; ++y) {
        const uint8_t* red = image.GetPtr() + y * planeLine;
        pixeltriples::InterleavePlanesPlain(red, red + info.lSync, red + 2 * info.lSync,
                                            expected.data() + 3 * static_cast<size_t>(width) * y, width);
      }
      ASSERT_TRUE(planeorder::InterleaveInPlace(image));
      ASSERT_EQ(image.GetSize(), expected.size());
      EXPECT_EQ(std::vector<uint8_t>(image.GetPtr(), image.GetPtr() + image.GetSize()), expected);
    }
  }
}

TEST(PlaneOrderImage, OtherPagesAreLeftAsTheyAre) {
  struct Case {
    int32_t spp, bps, order;
  };
  for (const Case c : {Case{3, 8, 0}, Case{1, 8, 0}, Case{3, 16, 1}}) {
    SCOPED_TRACE(testing::Message() << c.spp << " x " << c.bps << " order " << c.order);
    VYRIMAGEINFO info = VyrEmptyImageInfo();
    info.lWidth = 2;
    info.lHeight = 2;
    info.lBps = c.bps;
    info.lSpp = c.spp;
    info.lRGBOrder = c.order;
    info.lSync = c.order == 1 ? 2 * c.bps / 8 : 2 * c.spp * c.bps / 8;
    CVyrImageRasterAndInformation image;
    ASSERT_TRUE(image.CreateImageEx(&info));
    for (uint64_t i = 0; i < image.GetSize(); ++i) image.GetPtr()[i] = static_cast<uint8_t>(i);
    const std::vector<uint8_t> before(image.GetPtr(), image.GetPtr() + image.GetSize());
    ASSERT_TRUE(planeorder::InterleaveInPlace(image));
    EXPECT_EQ(std::vector<uint8_t>(image.GetPtr(), image.GetPtr() + image.GetSize()), before);
    EXPECT_EQ(image.GetRGBOrder(), static_cast<uint32_t>(c.order));
  }
}

TEST(PlaneOrderImage, APageShortOfItsLinesIsRefusedUnchanged) {
  CVyrImageRasterAndInformation image;
  MakePaddedPlanes(image, 3);
  ASSERT_TRUE(image.CVyrImageRaster::SetSize(30));  // the record still states 3 lines of 12 bytes
  const std::vector<uint8_t> before(image.GetPtr(), image.GetPtr() + image.GetSize());
  EXPECT_FALSE(planeorder::InterleaveInPlace(image));
  EXPECT_EQ(image.GetRGBOrder(), 1u);
  EXPECT_EQ(image.GetSync(), 4u);
  EXPECT_EQ(std::vector<uint8_t>(image.GetPtr(), image.GetPtr() + image.GetSize()), before);
}

}  // namespace
