// The large-block pool: blocks given back while it is open are handed out
// again to requests they serve, the footprint stays within the mark, the
// last close gives every block back, and the buffers on top of it still
// read zeros where they promise zeros.
#include "foundation/buffers/VyrLargeBlockPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "foundation/buffers/VyrVectorBuffer.h"
#include "foundation/image/VyrImageRaster.h"

namespace {

using rst::CVyrLargeBlockPool;

constexpr size_t kMiB = 1 << 20;

CVyrLargeBlockPool& Pool() { return CVyrLargeBlockPool::Process(); }

// Takes a block and writes every byte of it, as a page does.
CVyrLargeBlockPool::Block TakeWritten(size_t bytes, uint8_t value, bool* fresh = nullptr) {
  bool isFresh = false;
  CVyrLargeBlockPool::Block block = Pool().Take(bytes, isFresh);
  EXPECT_NE(block.pBase, nullptr);
  if (block.pBase != nullptr) std::memset(block.pBase, value, bytes);
  if (fresh != nullptr) *fresh = isFresh;
  return block;
}

struct ServeCase {
  const char* name;
  size_t given;
  size_t asked;
  bool served;
};

class PoolServes : public ::testing::TestWithParam<ServeCase> {};

// A block given back serves a later request of at least 7/8 of its size
// and at most its size: the same memory, not zeroed, not mapped again. A
// request of half a block (a page's cut-out after the sensor-width page)
// gets a block of its own, so that holding it does not hold the rest.
TEST_P(PoolServes, ARequestItsBlockFits) {
  const ServeCase& c = GetParam();
  CVyrLargeBlockPool::Scope open;
  const auto before = Pool().GetStatistics();
  CVyrLargeBlockPool::Block given = TakeWritten(c.given, 0x5A);
  Pool().Give(given);
  bool fresh = true;
  CVyrLargeBlockPool::Block taken = Pool().Take(c.asked, fresh);
  ASSERT_NE(taken.pBase, nullptr);
  EXPECT_EQ(taken.pBase == given.pBase, c.served);
  EXPECT_EQ(fresh, !c.served);
  EXPECT_EQ(taken.nRequested, c.asked);
  EXPECT_GE(taken.nSize, c.asked);
  if (c.served) {
    EXPECT_EQ(static_cast<uint8_t*>(taken.pBase)[c.asked - 1], 0x5A) << "reused memory is not zeroed";
    EXPECT_EQ(Pool().GetStatistics().nReuses - before.nReuses, 1u);
  } else {
    EXPECT_EQ(static_cast<uint8_t*>(taken.pBase)[c.asked - 1], 0) << "fresh memory reads as zeros";
  }
  Pool().Give(taken);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PoolServes,
    ::testing::Values(ServeCase{"SameSize", 4 * kMiB, 4 * kMiB, true},
                      ServeCase{"AnEighthSmaller", 4 * kMiB, 4 * kMiB - kMiB / 2, true},
                      ServeCase{"BelowSevenEighths", 4 * kMiB, 4 * kMiB - kMiB / 2 - 4096, false},
                      ServeCase{"Half", 4 * kMiB, 2 * kMiB, false},
                      ServeCase{"Larger", 4 * kMiB, 4 * kMiB + 1, false}),
    [](const ::testing::TestParamInfo<ServeCase>& info) { return std::string(info.param.name); });

// Of the blocks that fit, the smallest serves.
TEST(LargeBlockPool, TheSmallestFittingBlockServes) {
  CVyrLargeBlockPool::Scope open;
  CVyrLargeBlockPool::Block large = TakeWritten(4 * kMiB + kMiB / 2, 1);
  CVyrLargeBlockPool::Block small = TakeWritten(4 * kMiB + kMiB / 4, 2);
  Pool().Give(large);
  Pool().Give(small);
  bool fresh = true;
  CVyrLargeBlockPool::Block taken = Pool().Take(4 * kMiB, fresh);
  EXPECT_EQ(taken.pBase, small.pBase);
  Pool().Give(taken);
}

// The footprint (blocks out plus blocks cached) never passes the most the
// requests in use asked for at one time: a fresh block that would carry it
// past gives the oldest cached blocks back first.
TEST(LargeBlockPool, AFreshBlockBeyondTheMarkGivesTheOldestCachedBlocksBack) {
  CVyrLargeBlockPool::Scope open;
  const auto before = Pool().GetStatistics();
  CVyrLargeBlockPool::Block a = TakeWritten(2 * kMiB, 1);
  CVyrLargeBlockPool::Block b = TakeWritten(2 * kMiB, 2);
  CVyrLargeBlockPool::Block c = TakeWritten(2 * kMiB, 3);
  Pool().Give(a);
  Pool().Give(b);
  Pool().Give(c);
  auto cached = Pool().GetStatistics();
  EXPECT_EQ(cached.nCachedBytes - before.nCachedBytes, 6 * kMiB);
  EXPECT_GE(cached.nHighWaterBytes, 6 * kMiB);
  // 7 MiB fits none of them; out and cached together would be 13 MiB.
  CVyrLargeBlockPool::Block d = TakeWritten(7 * kMiB, 4);
  const auto after = Pool().GetStatistics();
  EXPECT_LE(after.nFootprintBytes, after.nHighWaterBytes);
  EXPECT_EQ(after.nHighWaterBytes, before.nRequestedBytes + 7 * kMiB);
  EXPECT_EQ(after.nSystemReleases - cached.nSystemReleases, 3u) << "6 + 7 MiB do not fit the mark of 7";
  Pool().Give(d);
}

// While a pool is open a block given back stays; when the last opener
// closes every cached block goes back, and a closed pool caches nothing.
TEST(LargeBlockPool, TheLastCloseGivesEveryCachedBlockBack) {
  const auto before = Pool().GetStatistics();
  ASSERT_EQ(before.nOpenCount, 0u) << "no other test leaves the pool open";
  {
    CVyrLargeBlockPool::Scope outer;
    {
      CVyrLargeBlockPool::Scope inner;
      Pool().Give(TakeWritten(3 * kMiB, 9));
    }
    const auto stillOpen = Pool().GetStatistics();
    EXPECT_EQ(stillOpen.nOpenCount, 1u);
    EXPECT_EQ(stillOpen.nCachedBlocks, before.nCachedBlocks + 1) << "the inner close is not the last";
  }
  const auto closed = Pool().GetStatistics();
  EXPECT_EQ(closed.nCachedBlocks, 0u);
  EXPECT_EQ(closed.nCachedBytes, 0u);
  EXPECT_EQ(closed.nHighWaterBytes, 0u);
  EXPECT_EQ(closed.nSystemReleases - before.nSystemReleases, 1u);
  Pool().Give(TakeWritten(3 * kMiB, 9));
  EXPECT_EQ(Pool().GetStatistics().nCachedBlocks, 0u) << "a closed pool gives blocks straight back";
  EXPECT_EQ(Pool().GetStatistics().nSystemReleases - before.nSystemReleases, 2u);
}

// ------------------------------------------------------------------ the buffers on top

// A vector buffer on reused memory still reads zeros where its size grows:
// into a fresh array, into a reused one, and back over bytes it held
// before it was cut.
TEST(LargeBlockPool, VectorBuffersReadZerosWhereTheyGrowOverReusedMemory) {
  CVyrLargeBlockPool::Scope open;
  constexpr uint32_t kSize = 300000;
  {
    rst::CVyrVectorBuffer dirty(kSize);
    std::memset(dirty.GetPtr(), 0xAB, kSize);
  }
  const auto before = Pool().GetStatistics();
  rst::CVyrVectorBuffer buffer;
  ASSERT_TRUE(buffer.SetSize(kSize));
  EXPECT_EQ(Pool().GetStatistics().nReuses - before.nReuses, 1u) << "the dirty block came back";
  EXPECT_TRUE(std::all_of(buffer.GetPtr(), buffer.GetPtr() + kSize, [](uint8_t b) { return b == 0; }));
  std::memset(buffer.GetPtr(), 0xCD, kSize);
  ASSERT_TRUE(buffer.SetSize(100));
  ASSERT_TRUE(buffer.SetSize(kSize));
  EXPECT_TRUE(std::all_of(buffer.GetPtr() + 100, buffer.GetPtr() + kSize, [](uint8_t b) { return b == 0; }))
      << "bytes it held before the cut read as zeros again";
  EXPECT_EQ(buffer.GetPtr()[99], 0xCD) << "the kept bytes stay";
}

// SetSizeForOverwrite gives the size without touching the new bytes; the
// buffer is as large as asked and its position at the start.
TEST(LargeBlockPool, SetSizeForOverwriteLeavesTheNewBytesAsTheMemoryHeldThem) {
  CVyrLargeBlockPool::Scope open;
  constexpr uint32_t kSize = 400000;
  {
    rst::CVyrVectorBuffer dirty(kSize);
    std::memset(dirty.GetPtr(), 0x77, kSize);
  }
  rst::CVyrVectorBuffer buffer;
  ASSERT_TRUE(buffer.SetSizeForOverwrite(kSize));
  EXPECT_EQ(buffer.GetSize(), kSize);
  EXPECT_EQ(buffer.GetPosition(), 0u);
  EXPECT_EQ(buffer.GetPtr()[kSize / 2], 0x77) << "not zeroed: the caller writes every byte";
  EXPECT_TRUE(buffer.SetSizeForOverwrite(0));
  EXPECT_EQ(buffer.GetSize(), 0u);
}

// An image made for overwriting has its full size; one made the usual way
// reads as zeros even on reused memory.
TEST(LargeBlockPool, ImagesMadeForOverwritingAndForReadingOnReusedMemory) {
  CVyrLargeBlockPool::Scope open;
  VYRIMAGEINFO info = VyrEmptyImageInfo();
  info.lWidth = 1000;
  info.lHeight = 300;
  info.lBps = 8;
  info.lSpp = 1;
  for (auto newBytes : {CVyrImageRaster::NewBytes::Overwritten, CVyrImageRaster::NewBytes::Zero}) {
    {
      CVyrImageRaster dirty;
      ASSERT_TRUE(dirty.CreateImageEx(&info));
      std::memset(dirty.GetPtr(), 0x99, dirty.GetSize());
    }
    CVyrImageRaster image;
    ASSERT_TRUE(image.CreateImageEx(&info, newBytes));
    ASSERT_EQ(image.GetSize(), 1000u * 300u);
    EXPECT_EQ(image.GetPtr()[12345], newBytes == CVyrImageRaster::NewBytes::Zero ? 0 : 0x99);
  }
}

}  // namespace
