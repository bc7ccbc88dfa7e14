// One-bit combined lines: the sensor layouts of the 8-bit lines, bit by
// bit. Each case runs the 8-bit separator on the same line spread to one
// byte per bit and expects exactly its result, packed.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "pipeline/separators/SeparatorPivexType.h"
#include "settings/VyrGammaTable.h"

namespace {

using Bytes = std::vector<uint8_t>;

class ScopedSensorVersion {
 public:
  explicit ScopedSensorVersion(uint32_t version) : m_previous(vyr::ExchangeSensorVersion(version)) {}
  ~ScopedSensorVersion() { vyr::ExchangeSensorVersion(m_previous); }

 private:
  uint32_t m_previous;
};

VYRIMAGEINFO Record(int32_t width, int32_t height, int32_t sync, int32_t bps) {
  VYRIMAGEINFO info{};
  info.lWidth = width;
  info.lHeight = height;
  info.lSync = sync;
  info.lBps = bps;
  info.lSpp = 1;
  info.lXResolution = 300;
  info.lYResolution = 300;
  return info;
}

Bytes Spread(const Bytes& packed) {
  Bytes samples;
  for (uint8_t byte : packed)
    for (int bit = 7; bit >= 0; --bit) samples.push_back(static_cast<uint8_t>((byte >> bit) & 1));
  return samples;
}

Bytes Pack(const Bytes& samples) {
  Bytes packed(samples.size() / 8, 0);
  for (size_t i = 0; i < samples.size(); ++i)
    if (samples[i] != 0) packed[i / 8] = static_cast<uint8_t>(packed[i / 8] | (0x80 >> (i % 8)));
  return packed;
}

struct OneBitCase {
  const char* name;
  uint32_t sensorVersion;
  bool mirrored;   // the family decoder that mirrors the first side
  uint8_t before;  // what the outputs held: 0 or all bits set
};

class OneBitLines : public ::testing::TestWithParam<OneBitCase> {};

TEST_P(OneBitLines, SplitBitForBitAsTheEightBitLayoutSplitsBytes) {
  const OneBitCase& c = GetParam();
  ScopedSensorVersion version(c.sensorVersion);
  constexpr uint32_t kPixels = 5616, kSync = kPixels / 8, kLines = 3;
  std::mt19937 random(7);
  Bytes raw(kLines * kSync);
  for (uint8_t& byte : raw) byte = static_cast<uint8_t>(random());

  auto separate = [&](CSeparatorPivexType& separator, const Bytes& data, uint32_t sync, int32_t bps, uint8_t fill,
                      Bytes& first, Bytes& second) {
    first.assign(kLines * sync / 2, fill);
    second.assign(kLines * sync / 2, fill);
    separator.Start(first.data(), first.size(), second.data(), second.size());
    // Two blocks, as the scanner sends them.
    separator.m_SrcImgInfo = Record(kPixels, 1, static_cast<int32_t>(sync), bps);
    ASSERT_EQ(separator.Separate(data.data(), sync), kSeparatorOk);
    separator.m_SrcImgInfo = Record(kPixels, kLines - 1, static_cast<int32_t>(sync), bps);
    ASSERT_EQ(separator.Separate(data.data() + sync, (kLines - 1) * sync), kSeparatorOk);
    EXPECT_EQ(separator.GetFirstLength(), first.size());
  };
  std::unique_ptr<CSeparatorPivexType> bytewise(c.mirrored ? new CSeparatorStrandelType : new CSeparatorPivexType);
  std::unique_ptr<CSeparatorPivexType> bitwise(c.mirrored ? new CSeparatorStrandelType : new CSeparatorPivexType);
  Bytes first8, second8, first1, second1;
  separate(*bytewise, Spread(raw), kPixels, 8, c.before != 0 ? 1 : 0, first8, second8);
  separate(*bitwise, raw, kSync, 1, c.before, first1, second1);

  EXPECT_EQ(first1, Pack(first8));
  EXPECT_EQ(second1, Pack(second8));
  EXPECT_NE(first1, Bytes(first1.size(), c.before)) << "a black-and-white duplex sheet is not empty";
  EXPECT_NE(second1, Bytes(second1.size(), c.before));
}

INSTANTIATE_TEST_SUITE_P(Layouts, OneBitLines,
                         ::testing::Values(OneBitCase{"layout0", 0, false, 0x00},
                                           OneBitCase{"layout0_mirrored", 0, true, 0x00},
                                           OneBitCase{"layout1_untouched_bits_stay", 2, true, 0xFF},
                                           OneBitCase{"layout2", 3, false, 0xFF}),
                         [](const ::testing::TestParamInfo<OneBitCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Lines as the scanner sends them at each resolution, for each layout and
// family: the 1-bit separator (split as bits where the layout reads inside
// the line) must give exactly the 8-bit separator's result on the spread
// line, packed, with the outputs holding random bits before.
struct OneBitWidthCase {
  const char* name;
  uint32_t sensorVersion;
  uint32_t sync;
  int32_t dpi;
};

class OneBitLineWidths : public ::testing::TestWithParam<OneBitWidthCase> {};

TEST_P(OneBitLineWidths, SplitAsTheSpreadLineSplits) {
  const OneBitWidthCase& c = GetParam();
  ScopedSensorVersion version(c.sensorVersion);
  constexpr uint32_t kLines = 5;
  std::mt19937 random(c.sync + static_cast<uint32_t>(c.dpi));
  Bytes raw(kLines * c.sync), before(kLines * c.sync / 2 * 2);
  for (uint8_t& byte : raw) byte = static_cast<uint8_t>(random());
  for (uint8_t& byte : before) byte = static_cast<uint8_t>(random());
  const size_t side = kLines * c.sync / 2;
  for (bool mirrored : {false, true}) {
    const auto separate = [&](const Bytes& data, uint32_t sync, int32_t bps, Bytes& first, Bytes& second) {
      std::unique_ptr<CSeparatorPivexType> separator(mirrored ? new CSeparatorStrandelType : new CSeparatorPivexType);
      separator->Start(first.data(), first.size(), second.data(), second.size());
      VYRIMAGEINFO record = Record(static_cast<int32_t>(8 * c.sync), kLines, static_cast<int32_t>(sync), bps);
      record.lXResolution = record.lYResolution = c.dpi;
      separator->m_SrcImgInfo = record;
      ASSERT_EQ(separator->Separate(data.data(), data.size()), kSeparatorOk);
    };
    Bytes first1(before.begin(), before.begin() + static_cast<ptrdiff_t>(side));
    Bytes second1(before.begin() + static_cast<ptrdiff_t>(side), before.end());
    Bytes first8 = Spread(first1), second8 = Spread(second1);
    separate(Spread(raw), 8 * c.sync, 8, first8, second8);
    separate(raw, c.sync, 1, first1, second1);
    EXPECT_EQ(first1, Pack(first8)) << (mirrored ? "mirrored" : "unmirrored");
    EXPECT_EQ(second1, Pack(second8)) << (mirrored ? "mirrored" : "unmirrored");
  }
}

// 702 bytes: the 8-bit layouts' whole line at 300 dpi; 1340: the scanner's
// duplex line at 300 dpi; 1404: the whole line at 600 dpi; 600: a line
// shorter than the layout reads (the spread path).
INSTANTIATE_TEST_SUITE_P(
    Widths, OneBitLineWidths,
    ::testing::Values(OneBitWidthCase{"layout0_300", 0, 702, 300}, OneBitWidthCase{"layout0_300_wide", 0, 1340, 300},
                      OneBitWidthCase{"layout0_600", 0, 1404, 600}, OneBitWidthCase{"layout1_300_wide", 2, 1340, 300},
                      OneBitWidthCase{"layout1_600", 2, 1404, 600}, OneBitWidthCase{"layout2_300_wide", 3, 1340, 300},
                      OneBitWidthCase{"layout2_600", 3, 1404, 600}, OneBitWidthCase{"layout0_300_short", 0, 600, 300}),
    [](const ::testing::TestParamInfo<OneBitWidthCase>& info) { return std::string(info.param.name); });

}  // namespace
