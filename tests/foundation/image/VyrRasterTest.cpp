/*
 * Exercises rst::CVyrRaster as a holder of at most one byte buffer: how it creates, converts,
 * swaps, joins and gives up that buffer. Fill sizes a raster and writes a Pattern into it, the
 * test then runs the operation, and ReadAll rewinds and reads everything back for comparison with
 * the same Pattern. VectorOf supplies loose buffers for the tests in which ownership passes into
 * the holder. The append calls take their pointer by reference and null it on success, so a null
 * pointer afterwards is the sign that the test must no longer delete it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/log/LogFile.h"
#include "foundation/buffers/VyrFileBuffer.h"
#include "foundation/buffers/VyrListBuffer.h"
#include "foundation/image/VyrRaster.h"
#include "foundation/buffers/VyrVectorBuffer.h"

namespace {

using rst::CVyrBufferBase;
using rst::CVyrRaster;

// Collects the log lines written while it lives.
class LogCapture {
 public:
  LogCapture() { CLogFile::SetLineSinkForTesting(&LogCapture::Sink, this); }
  ~LogCapture() { CLogFile::SetLineSinkForTesting(nullptr, nullptr); }
  // The level must be equal, but the text may sit anywhere in the line, so a test need not know
  // the prefix or the rest of the message.
  bool Has(uint32_t level, const std::string& text) const {
    for (const auto& [lineLevel, line] : m_lines) {
      if (lineLevel == level && line.find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  }

 private:
  // The sink is a plain function pointer, so the object travels through the context argument and
  // is cast back here.
  static void Sink(void* context, uint32_t level, const char* text) {
    static_cast<LogCapture*>(context)->m_lines.emplace_back(level, text);
  }
  std::vector<std::pair<uint32_t, std::string>> m_lines;
};

// Byte i is seed + 7 * i modulo 256: seed 3 gives 3, 10, 17, and index 37 wraps from 262 to 6.
// Patterns with different seeds below 256 differ at each index, so swapped or mixed bands cannot
// compare equal.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<uint8_t>(seed + i * 7);
  }
  return bytes;
}

// A vector buffer holding `bytes`, owned by the caller.
CVyrBufferBase* VectorOf(const std::vector<uint8_t>& bytes) {
  auto* buffer = new rst::CVyrVectorBuffer();
  EXPECT_TRUE(buffer->Copy(bytes.data(), static_cast<uint32_t>(bytes.size())));
  return buffer;
}

// Rewinds first because Fill leaves the position behind the last byte. The checks are EXPECT, as
// ASSERT cannot be used in a function that returns a value, so after a failure the bytes still
// come back and the caller's comparison fails too.
std::vector<uint8_t> ReadAll(CVyrRaster& raster) {
  std::vector<uint8_t> bytes(raster.GetSize());
  EXPECT_TRUE(raster.Seek(0, SEEK_SET));
  EXPECT_EQ(raster.Read(bytes.data(), static_cast<uint32_t>(bytes.size())), bytes.size());
  return bytes;
}

// A failed ASSERT leaves only this function, not the test that called it. On an empty holder
// SetSize creates the buffer, so no SetType is needed before.
void Fill(CVyrRaster& raster, const std::vector<uint8_t>& bytes) {
  ASSERT_TRUE(raster.SetSize(static_cast<uint32_t>(bytes.size())));
  ASSERT_TRUE(raster.Seek(0, SEEK_SET));
  ASSERT_EQ(raster.Write(bytes.data(), static_cast<uint32_t>(bytes.size())), bytes.size());
}

TEST(Raster, HolderWithoutBufferAnswersNothing) {
  CVyrRaster raster;
  uint8_t byte = 0;
  EXPECT_EQ(raster.GetBufferTypeID(), 0u);
  EXPECT_EQ(raster.GetSize(), 0u);
  EXPECT_EQ(raster.GetPtr(), nullptr);
  EXPECT_FALSE(raster.Seek(0, SEEK_SET));
  EXPECT_EQ(raster.Read(&byte, 1), 0u);
  EXPECT_EQ(raster.Write(&byte, 1), 0u);
  EXPECT_EQ(raster.ReadAndConsume(&byte, 1), 0u);
  EXPECT_EQ(raster.GetRemainingSize(), 0u);
  EXPECT_EQ(raster.DetachBuffer(), nullptr);
}

TEST(Raster, FirstSetSizeMakesAVectorBuffer) {
  CVyrRaster raster;
  ASSERT_TRUE(raster.SetSize(10));
  EXPECT_EQ(raster.GetBufferTypeID(), rst::VECTORBUFFER);
  EXPECT_EQ(raster.GetSize(), 10u);
  EXPECT_NE(raster.GetPtr(), nullptr);
}

TEST(Raster, RefusedTypeIdsLeaveTheBufferAlone) {
  CVyrRaster raster;
  Fill(raster, Pattern(10, 1));
  // 0 is what an empty holder reports as its type, and 4 and 7 lie above the ids 1 to 3 that the
  // conversion tests accept.
  for (uint32_t id : {0u, 4u, 7u}) {
    EXPECT_FALSE(raster.SetType(id)) << id;
    EXPECT_EQ(raster.GetBufferTypeID(), rst::VECTORBUFFER) << id;
    EXPECT_EQ(ReadAll(raster), Pattern(10, 1)) << id;
  }
}

struct Conversion {
  uint32_t from;
  uint32_t to;
};

class RasterConversion : public ::testing::TestWithParam<Conversion> {};

TEST_P(RasterConversion, KeepsTheBytes) {
  const auto [from, to] = GetParam();
  // 300 bytes are more than the 256 after which the pattern repeats, so the comparison also covers
  // the wrap.
  const std::vector<uint8_t> bytes = Pattern(300, 3);
  CVyrRaster raster;
  // Choosing the type while the holder is still empty makes Fill write into a buffer of the source
  // kind.
  ASSERT_TRUE(raster.SetType(from));
  Fill(raster, bytes);
  ASSERT_TRUE(raster.SetType(to));
  EXPECT_EQ(raster.GetBufferTypeID(), to);
  EXPECT_EQ(raster.GetSize(), bytes.size());
  EXPECT_EQ(ReadAll(raster), bytes);
}

// All six ordered pairs of the three kinds, plus 1 to 1, where asking for the present kind must
// succeed and keep the bytes.
INSTANTIATE_TEST_SUITE_P(AllKinds, RasterConversion,
                         ::testing::Values(Conversion{1, 2}, Conversion{1, 3}, Conversion{2, 1}, Conversion{2, 3},
                                           Conversion{3, 1}, Conversion{3, 2}, Conversion{1, 1}));

TEST(Raster, GetPtrBringsAFileBufferBackIntoMemory) {
  CVyrRaster raster;
  Fill(raster, Pattern(10, 9));
  ASSERT_TRUE(raster.SetType(rst::FILEBUFFER));
  ASSERT_EQ(raster.GetBufferTypeID(), rst::FILEBUFFER);
  // GetPtr is not a plain getter: on a file buffer it changes the holder's type, as the next
  // checks show.
  uint8_t* first = raster.GetPtr();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(raster.GetBufferTypeID(), rst::VECTORBUFFER);
  EXPECT_EQ(std::vector<uint8_t>(first, first + 10), Pattern(10, 9));
}

TEST(Raster, AppendBuildsAListAndMoveFirstBlockTakesTheFirstBand) {
  CVyrRaster page;
  CVyrBufferBase* first = VectorOf(Pattern(100, 1));
  CVyrBufferBase* second = VectorOf(Pattern(100, 2));
  ASSERT_TRUE(page.AppendBuffer(first));
  EXPECT_EQ(first, nullptr);
  ASSERT_TRUE(page.AppendBuffer(second));
  EXPECT_EQ(page.GetBufferTypeID(), rst::LISTBUFFER);
  EXPECT_EQ(page.GetSize(), 200u);
  auto* list = dynamic_cast<rst::CVyrListBuffer*>(page.GetBufferRef());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetBlockCount(), 2u);

  CVyrRaster band;
  // The first block moves out whole, so the page drops from 200 to 100 bytes and then starts with
  // the second pattern.
  ASSERT_TRUE(page.MoveFirstBlock(band));
  EXPECT_EQ(ReadAll(band), Pattern(100, 1));
  EXPECT_EQ(ReadAll(page), Pattern(100, 2));

  CVyrRaster full;
  Fill(full, Pattern(5, 0));
  EXPECT_FALSE(page.MoveFirstBlock(full));  // only into an empty holder
  EXPECT_EQ(page.GetSize(), 100u);
}

TEST(Raster, AppendBufferRefusesNull) {
  CVyrRaster raster;
  CVyrBufferBase* none = nullptr;
  EXPECT_FALSE(raster.AppendBuffer(none));
  EXPECT_EQ(raster.GetBufferTypeID(), 0u);
}

TEST(Raster, AppendRasterWithoutBufferIsRefusedAndNotDeleted) {
  CVyrRaster page;
  auto* empty = new CVyrRaster();
  // A second copy of the address, since the append may null the variable it is given; the original
  // is needed for the comparison and the delete.
  CVyrRaster* pointer = empty;
  EXPECT_FALSE(page.AppendRaster(pointer));
  EXPECT_EQ(pointer, empty);
  delete empty;  // still ours; ASan reports a double delete if the append had deleted it
}

TEST(Raster, AppendRasterTakesOverAndDeletesTheSource) {
  CVyrRaster page;
  auto* band1 = new CVyrRaster();
  Fill(*band1, Pattern(40, 1));
  auto* band2 = new CVyrRaster();
  Fill(*band2, Pattern(60, 2));

  CVyrRaster* pointer = band1;
  ASSERT_TRUE(page.AppendRaster(pointer));  // empty holder: takes the buffer
  EXPECT_EQ(pointer, nullptr);
  pointer = band2;
  ASSERT_TRUE(page.AppendRaster(pointer));
  EXPECT_EQ(pointer, nullptr);

  std::vector<uint8_t> expected = Pattern(40, 1);
  const std::vector<uint8_t> tail = Pattern(60, 2);
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(ReadAll(page), expected);
}

TEST(Raster, AppendContentEmptiesTheOther) {
  CVyrRaster page;
  CVyrRaster band;
  Fill(band, Pattern(30, 4));
  ASSERT_TRUE(page.AppendContent(band));
  EXPECT_EQ(band.GetBufferTypeID(), 0u);
  EXPECT_EQ(ReadAll(page), Pattern(30, 4));
  EXPECT_FALSE(page.AppendContent(band));  // nothing left to give
}

TEST(Raster, ConsumingReadDrainsTheFirstBand) {
  CVyrRaster page;
  CVyrBufferBase* first = VectorOf(Pattern(3, 1));
  CVyrBufferBase* second = VectorOf(Pattern(5, 2));
  ASSERT_TRUE(page.AppendBuffer(first));
  ASSERT_TRUE(page.AppendBuffer(second));
  uint8_t out[4] = {};
  // The 4 bytes use up the 3 of the first band and take 1 from the second, which leaves 4 of the
  // 8.
  ASSERT_EQ(page.ReadAndConsume(out, 4), 4u);
  EXPECT_EQ(page.GetSize(), 4u);
}

TEST(Raster, FailedBufferSizingIsLogged) {
  // Must exist before the failing call, because only lines logged during its lifetime are kept.
  LogCapture log;
  CVyrRaster raster;
  ASSERT_TRUE(raster.SetType(rst::FILEBUFFER));
  EXPECT_FALSE(raster.SetSize(0));  // an empty file buffer cannot seek, so it refuses size 0
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "SetSize error size=0"));
}

TEST(Raster, SetBufferReplacesAndDetachGivesItBack) {
  CVyrRaster raster;
  Fill(raster, Pattern(8, 1));
  CVyrBufferBase* replacement = VectorOf(Pattern(4, 2));
  raster.SetBuffer(replacement);  // the old buffer is deleted (ASan reports a leak otherwise)
  EXPECT_EQ(ReadAll(raster), Pattern(4, 2));
  CVyrBufferBase* detached = raster.DetachBuffer();
  EXPECT_EQ(detached, replacement);
  EXPECT_EQ(raster.GetBufferTypeID(), 0u);
  delete detached;
}

}  // namespace
