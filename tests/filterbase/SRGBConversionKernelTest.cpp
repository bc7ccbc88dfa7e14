// The sRGB conversion's fast line form gives the plain loop's bytes: every
// built-in matrix, matrices at the ends of the 16-bit range (the kernel's
// limit) and past them (the plain loop's), widths that leave every tail
// length after the 16-pixel steps, and pixels at the ends of the range.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "filterbase/steps/SRGBConversion.h"

namespace {

std::vector<uint8_t> RandomPixels(uint32_t width, std::mt19937& random) {
  std::vector<uint8_t> pixels(3 * size_t{width});
  // A third of the samples at 0 or 255, where the clamps act.
  for (uint8_t& sample : pixels) {
    const uint32_t pick = random() % 6;
    sample = pick == 0 ? 0 : pick == 1 ? 255 : static_cast<uint8_t>(random());
  }
  return pixels;
}

std::vector<std::vector<int32_t>> Matrices(std::mt19937& random) {
  std::vector<std::vector<int32_t>> matrices = {
      std::vector<int32_t>(&kSRGBMatrixSensor2[0][0], &kSRGBMatrixSensor2[0][0] + 9),
      std::vector<int32_t>(&kSRGBMatrixSensor3[0][0], &kSRGBMatrixSensor3[0][0] + 9),
      {1024, 0, 0, 0, 1024, 0, 0, 0, 1024},
      {32767, -32768, 32767, -32768, 32767, -32768, 0, 0, 0},  // the 16-bit ends
      {40000, 0, 0, 0, -70000, 0, 1, 2, 3},                    // past them
  };
  for (int n = 0; n < 20; ++n) {
    std::vector<int32_t> matrix(9);
    for (int32_t& c : matrix) c = static_cast<int32_t>(random() % 4097) - 2048;
    matrices.push_back(matrix);
  }
  return matrices;
}

TEST(SRGBConversionKernel, TheFastLineIsThePlainLoopByteForByte) {
  std::mt19937 random(37);
  for (const std::vector<int32_t>& matrix : Matrices(random)) {
    for (uint32_t width : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 47u, 48u, 63u, 64u, 65u, 95u, 100u, 2480u}) {
      SCOPED_TRACE(testing::Message() << "width " << width << ", matrix " << matrix[0] << " " << matrix[1] << " ...");
      const std::vector<uint8_t> source = RandomPixels(width, random);
      std::vector<uint8_t> plain = source;
      std::vector<uint8_t> fast = source;
      SRGBConvertLinePlain(plain.data(), width, matrix.data());
      SRGBConvertLine(fast.data(), width, matrix.data());
      ASSERT_EQ(fast, plain);
    }
  }
}

TEST(SRGBConversionKernel, EveryColourOfACoarseCubeThroughBothBuiltInMatrices) {
  // Steps of 5 from 0 to 255 in each channel: 140608 pixels, one line.
  std::vector<uint8_t> cube;
  for (int r = 0; r <= 255; r += 5) {
    for (int g = 0; g <= 255; g += 5) {
      for (int b = 0; b <= 255; b += 5) cube.insert(cube.end(), {uint8_t(r), uint8_t(g), uint8_t(b)});
    }
  }
  const uint32_t width = static_cast<uint32_t>(cube.size() / 3);
  for (const SRGBMatrix* matrix : {&kSRGBMatrixSensor2, &kSRGBMatrixSensor3}) {
    std::vector<uint8_t> plain = cube;
    std::vector<uint8_t> fast = cube;
    SRGBConvertLinePlain(plain.data(), width, &(*matrix)[0][0]);
    SRGBConvertLine(fast.data(), width, &(*matrix)[0][0]);
    EXPECT_EQ(fast, plain);
  }
}

TEST(SRGBConversionKernel, TheWholeImageFormStepsByItsBytesPerLine) {
  // Two lines of 20 pixels, 64 bytes apart: the padding stays as it was.
  std::mt19937 random(7);
  std::vector<uint8_t> image(128, 0xAB);
  const std::vector<uint8_t> first = RandomPixels(20, random);
  const std::vector<uint8_t> second = RandomPixels(20, random);
  std::copy(first.begin(), first.end(), image.begin());
  std::copy(second.begin(), second.end(), image.begin() + 64);
  ASSERT_TRUE(SRGBConversionUseMatrix(image.data(), 20, 64, 2, &kSRGBMatrixSensor3[0][0]));
  std::vector<uint8_t> wanted(128, 0xAB);
  std::vector<uint8_t> line = first;
  SRGBConvertLinePlain(line.data(), 20, &kSRGBMatrixSensor3[0][0]);
  std::copy(line.begin(), line.end(), wanted.begin());
  line = second;
  SRGBConvertLinePlain(line.data(), 20, &kSRGBMatrixSensor3[0][0]);
  std::copy(line.begin(), line.end(), wanted.begin() + 64);
  EXPECT_EQ(image, wanted);
}

}  // namespace
