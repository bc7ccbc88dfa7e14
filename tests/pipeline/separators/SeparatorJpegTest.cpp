#include "pipeline/separators/SeparatorJpeg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// SOI, APP0, DQT (with an FFh inside its table), SOF0, DHT and SOS. Taken
// for a marker, the table's FF DA would end the header in the middle.
const Bytes kHeader = {
    0xFF, 0xD8,                                                                    // SOI
    0xFF, 0xE0, 0x00, 0x06, 'J',  'F',  'I',  'F',                                 // APP0
    0xFF, 0xDB, 0x00, 0x07, 0x00, 0xFF, 0xDA, 0x00, 0x02,                          // DQT: its FF DA is a table byte
    0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x08, 0x00, 0x08, 0x01, 0x01, 0x11, 0x00,  // SOF0
    0xFF, 0xC4, 0x00, 0x04, 0x00, 0x00,                                            // DHT
    0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00,                    // SOS
};
const Bytes kA = {0x11, 0x12, 0xFF, 0x00, 0x13};  // FF 00 is stuffing, not a marker
const Bytes kB = {0x21, 0x22};
const Bytes kC = {0x31};
const Bytes kD = {0x41, 0x42, 0x43};
Bytes Rst(uint8_t n) { return {0xFF, static_cast<uint8_t>(0xD0 + n)}; }
const Bytes kEoi = {0xFF, 0xD9};

const Bytes kStream = Join({kHeader, kA, Rst(0), kB, Rst(1), kC, Rst(2), kD, kEoi});

struct Split {
  Bytes first, second;
  int32_t lastResult = 0;
  uint64_t headerLength = 0;
};

// Feeds the stream in chunks of `chunk` bytes into outputs of `capacity`.
Split SplitStream(const Bytes& stream, size_t chunk, size_t capacity = 4096, bool end = true) {
  Split split;
  split.first.resize(capacity);
  split.second.resize(capacity);
  CSeparatorJpeg separator;
  separator.Start(split.first.data(), capacity, split.second.data(), capacity);
  for (size_t at = 0; at < stream.size() && split.lastResult == 0; at += chunk) {
    split.lastResult = separator.Separate(stream.data() + at, std::min(chunk, stream.size() - at));
  }
  if (end) separator.End();
  split.headerLength = separator.GetHeaderLength();
  split.first.resize(separator.GetFirstLength());
  split.second.resize(separator.GetSecondLength());
  return split;
}

class SeparatorJpegChunks : public ::testing::TestWithParam<size_t> {};

// The intervals alternate: A and C to the first side, B and D to the
// second, each with a gapless restart sequence of its own, whatever the
// chunking (1 byte splits every marker and length across calls).
TEST_P(SeparatorJpegChunks, AlternatingIntervalsGoToTheirSideWithTheirOwnRestarts) {
  const Split split = SplitStream(kStream, GetParam());
  EXPECT_EQ(split.first, Join({kHeader, kA, Rst(0), kC, Rst(1), kEoi}));
  EXPECT_EQ(split.second, Join({kHeader, kB, Rst(0), kD, kEoi}));
  EXPECT_EQ(split.headerLength, kHeader.size());
}

INSTANTIATE_TEST_SUITE_P(Chunking, SeparatorJpegChunks, ::testing::Values(1, 2, 3, 7, 13, 4096));

TEST(SeparatorJpeg, EndTerminatesOnlyTheOutputThatLacksEndOfImage) {
  const Split before = SplitStream(kStream, 4096, 4096, /*end=*/false);
  EXPECT_EQ(before.first, Join({kHeader, kA, Rst(0), kC, Rst(1)}));
  EXPECT_EQ(before.second, Join({kHeader, kB, Rst(0), kD, kEoi}));
}

TEST(SeparatorJpeg, TheNinthRestartOfAnOutputStartsTheCycleAgain) {
  Bytes stream = kHeader;
  for (uint8_t i = 0; i < 18; ++i) {
    stream.push_back(0x50);
    Bytes rst = Rst(i % 8);
    stream.insert(stream.end(), rst.begin(), rst.end());
  }
  stream.insert(stream.end(), kEoi.begin(), kEoi.end());
  const Split split = SplitStream(stream, 5);
  // The first side gets intervals 0, 2, ..., 16: nine restarts, D0..D7, D0.
  Bytes expected = kHeader;
  for (uint8_t n = 0; n < 9; ++n) {
    expected.push_back(0x50);
    expected.push_back(0xFF);
    expected.push_back(static_cast<uint8_t>(0xD0 + n % 8));
  }
  expected.insert(expected.end(), kEoi.begin(), kEoi.end());
  EXPECT_EQ(split.first, expected);
}

TEST(SeparatorJpeg, BytesAfterEndOfImageChangeNothing) {
  const Bytes trailing = Join({kStream, {0x99, 0xFF, 0xD0, 0x98}});
  const Split withTrailing = SplitStream(trailing, 3);
  const Split plain = SplitStream(kStream, 3);
  EXPECT_EQ(withTrailing.first, plain.first);
  EXPECT_EQ(withTrailing.second, plain.second);
}

TEST(SeparatorJpeg, NullDataOrUnsetOutputsAreRefused) {
  CSeparatorJpeg separator;
  Bytes out(16);
  separator.Start(out.data(), out.size(), nullptr, 0);
  EXPECT_EQ(separator.Separate(kStream.data(), kStream.size()), kSeparatorBadInput);
  separator.Start(out.data(), out.size(), out.data(), out.size());
  EXPECT_EQ(separator.Separate(nullptr, 10), kSeparatorBadInput);
}

// Outputs of exactly their capacity: a write that does not fit is refused
// (ASan sees any byte past the end), and End adds EOI only where it fits.
TEST(SeparatorJpeg, AnOutputThatIsFullRefusesTheWriteAndNothingGoesPastIt) {
  const size_t capacity = kHeader.size() + 3;
  const Split split = SplitStream(kStream, 4, capacity);
  EXPECT_EQ(split.lastResult, kSeparatorOutputFull);
  EXPECT_LE(split.first.size(), capacity);
  EXPECT_LE(split.second.size(), capacity);

  Bytes exact(kHeader.size());
  CSeparatorJpeg header;
  header.Start(exact.data(), exact.size(), exact.data(), exact.size());
  EXPECT_EQ(header.Separate(kHeader.data(), kHeader.size() - 1), kSeparatorOk);
  header.End();  // no room for FF D9 behind the header: nothing appended
  EXPECT_EQ(header.GetFirstLength(), kHeader.size() - 1);
}

// The stage enlarges a page between blocks: the output goes on in the new
// memory after what it wrote; a capacity below that is refused.
TEST(SeparatorJpeg, AMovedOutputGoesOnAfterWhatItWrote) {
  Bytes small(kHeader.size()), first(256), second(256);
  CSeparatorJpeg separator;
  separator.Start(small.data(), small.size(), second.data(), second.size());
  ASSERT_EQ(separator.Separate(kHeader.data(), kHeader.size()), kSeparatorOk);
  EXPECT_EQ(separator.Separate(kA.data(), kA.size()), kSeparatorOutputFull);
  std::copy(small.begin(), small.end(), first.begin());
  EXPECT_FALSE(separator.MoveFirstOutput(first.data(), kHeader.size() - 1));
  EXPECT_FALSE(separator.MoveFirstOutput(nullptr, first.size()));
  ASSERT_TRUE(separator.MoveFirstOutput(first.data(), first.size()));
  const Bytes rest = Join({kA, Rst(0), kB, kEoi});
  ASSERT_EQ(separator.Separate(rest.data(), rest.size()), kSeparatorOk);
  first.resize(separator.GetFirstLength());
  EXPECT_EQ(first, Join({kHeader, kA, Rst(0)}));
}

}  // namespace
