// The large-block pool: blocks given back while it is open are handed out
// again to requests they serve, the footprint stays within the mark, the
// last close gives every block back, and the buffers on top of it still
// read zeros where they promise zeros.
#include "foundation/buffers/VyrLargeBlockPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <memory>
#include <optional>
#include <thread>
#include <cstring>
#include <vector>

#include "foundation/buffers/VyrVectorBuffer.h"
#include "foundation/image/VyrImageRaster.h"
#include "platform/Platform.h"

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

// Whether this system moves pages between blocks: then a request no cached
// block serves whole is gathered from cached blocks' pages.
bool Gathers() { return vyr::platform::CanMoveVirtualPages(); }

enum class Served { Whole, OwnBlock };

struct ServeCase {
  const char* name;
  size_t given;
  size_t asked;
  Served served;
};

class PoolServes : public ::testing::TestWithParam<ServeCase> {};

// A block given back serves a later request of at least 7/8 of its size
// and at most its size whole: the same memory, not zeroed, not mapped
// again. Any other request (half a block: a page's cut-out after the
// sensor-width page) gets a block of its own, so that holding it does not
// hold the rest: where pages move, made of the given block's pages (which
// hold what they held; the part not needed stays cached, and what the
// given block lacks is fresh), elsewhere fresh.
TEST_P(PoolServes, ARequestItsBlockFits) {
  const ServeCase& c = GetParam();
  CVyrLargeBlockPool::Scope open;
  const auto before = Pool().GetStatistics();
  CVyrLargeBlockPool::Block given = TakeWritten(c.given, 0x5A);
  Pool().Give(given);
  bool fresh = true;
  CVyrLargeBlockPool::Block taken = Pool().Take(c.asked, fresh);
  ASSERT_NE(taken.pBase, nullptr);
  const bool whole = c.served == Served::Whole;
  EXPECT_EQ(taken.pBase == given.pBase, whole);
  EXPECT_EQ(taken.nRequested, c.asked);
  EXPECT_GE(taken.nSize, c.asked);
  const uint8_t* bytes = static_cast<const uint8_t*>(taken.pBase);
  const auto lent = Pool().GetStatistics();
  if (whole) {
    EXPECT_FALSE(fresh);
    EXPECT_EQ(bytes[c.asked - 1], 0x5A) << "reused memory is not zeroed";
    EXPECT_EQ(lent.nReuses - before.nReuses, 1u);
  } else if (Gathers()) {
    EXPECT_FALSE(fresh);
    EXPECT_EQ(taken.nSize, c.asked) << "a block of its own size";
    EXPECT_EQ(lent.nGathers - before.nGathers, 1u);
    const size_t moved = std::min(c.given, c.asked);
    EXPECT_EQ(bytes[0], 0x5A);
    EXPECT_EQ(bytes[moved - 1], 0x5A) << "the given block's pages, as they were";
    if (c.asked > c.given) {
      EXPECT_EQ(bytes[c.asked - 1], 0) << "the rest is fresh";
    }
    EXPECT_EQ(lent.nCachedBytes - before.nCachedBytes, c.given - moved) << "the part not needed stays cached";
    EXPECT_EQ(lent.nFootprintBytes - before.nFootprintBytes, std::max(c.given, c.asked));
  } else {
    EXPECT_TRUE(fresh);
    EXPECT_EQ(bytes[c.asked - 1], 0) << "fresh memory reads as zeros";
  }
  std::memset(taken.pBase, 0x33, c.asked);  // every byte is there to be written
  Pool().Give(taken);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PoolServes,
    ::testing::Values(ServeCase{"SameSize", 4 * kMiB, 4 * kMiB, Served::Whole},
                      ServeCase{"AnEighthSmaller", 4 * kMiB, 4 * kMiB - kMiB / 2, Served::Whole},
                      ServeCase{"BelowSevenEighths", 4 * kMiB, 4 * kMiB - kMiB / 2 - 4096, Served::OwnBlock},
                      ServeCase{"Half", 4 * kMiB, 2 * kMiB, Served::OwnBlock},
                      ServeCase{"Larger", 4 * kMiB, 4 * kMiB + 4096, Served::OwnBlock},
                      ServeCase{"AByteLarger", 4 * kMiB, 4 * kMiB + 1, Served::OwnBlock}),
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
// requests in use asked for at one time. Where pages move, a request no
// block fits is made of the cached blocks' pages (largest first, the last
// one cut), so nothing is mapped beyond what is missing and nothing given
// back; elsewhere a fresh block that would carry the footprint past the
// mark gives the oldest cached blocks back first.
TEST(LargeBlockPool, ABlockNoneFitsStaysWithinTheMark) {
  CVyrLargeBlockPool::Scope open;
  const auto before = Pool().GetStatistics();
  CVyrLargeBlockPool::Block a = TakeWritten(2 * kMiB, 1);
  CVyrLargeBlockPool::Block b = TakeWritten(3 * kMiB, 2);
  CVyrLargeBlockPool::Block c = TakeWritten(2 * kMiB, 3);
  Pool().Give(a);
  Pool().Give(b);
  Pool().Give(c);
  auto cached = Pool().GetStatistics();
  EXPECT_EQ(cached.nCachedBytes - before.nCachedBytes, 7 * kMiB);
  EXPECT_GE(cached.nHighWaterBytes, 7 * kMiB);
  // 8 MiB fits none of them; out and cached together would be 15 MiB.
  bool fresh = true;
  CVyrLargeBlockPool::Block d = Pool().Take(8 * kMiB, fresh);
  ASSERT_NE(d.pBase, nullptr);
  const auto after = Pool().GetStatistics();
  EXPECT_LE(after.nFootprintBytes, after.nHighWaterBytes);
  EXPECT_EQ(after.nHighWaterBytes, before.nRequestedBytes + 8 * kMiB);
  const uint8_t* bytes = static_cast<const uint8_t*>(d.pBase);
  if (Gathers()) {
    EXPECT_FALSE(fresh);
    EXPECT_EQ(after.nSystemReleases, cached.nSystemReleases) << "every cached page serves";
    EXPECT_EQ(after.nCachedBytes, before.nCachedBytes);
    EXPECT_EQ(after.nFootprintBytes - before.nFootprintBytes, 8 * kMiB);
    // The largest block first, then the others whole; the missing 1 MiB fresh.
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[3 * kMiB - 1], 2);
    const uint8_t second = bytes[3 * kMiB];
    EXPECT_TRUE(second == 1 || second == 3);
    EXPECT_EQ(bytes[5 * kMiB - 1], second);
    EXPECT_EQ(bytes[5 * kMiB], 4 - second);
    EXPECT_EQ(bytes[7 * kMiB - 1], 4 - second);
    EXPECT_EQ(bytes[7 * kMiB], 0);
    EXPECT_EQ(bytes[8 * kMiB - 1], 0);
  } else {
    EXPECT_TRUE(fresh);
    EXPECT_EQ(after.nSystemReleases - cached.nSystemReleases, 3u) << "7 + 8 MiB do not fit the mark of 8";
  }
  std::memset(d.pBase, 4, 8 * kMiB);
  Pool().Give(d);
}

// A gathered block is made of at most kMostPiecesPerBlock mappings: with
// more blocks cached than that, the rest of the request is mapped fresh,
// and the cached blocks left over that would carry the footprint past the
// mark go back to the system, oldest first.
TEST(LargeBlockPool, AGatheredBlockTakesAtMostItsPiecesAndKeepsTheMark) {
  if (!Gathers()) GTEST_SKIP() << "this system does not move pages between blocks";
  constexpr size_t kBlocks = CVyrLargeBlockPool::kMostPiecesPerBlock + 4;
  CVyrLargeBlockPool::Scope open;
  const auto before = Pool().GetStatistics();
  std::vector<CVyrLargeBlockPool::Block> blocks;
  for (size_t i = 0; i < kBlocks; ++i) blocks.push_back(TakeWritten(kMiB, static_cast<uint8_t>(i + 1)));
  for (const auto& block : blocks) Pool().Give(block);
  const auto cached = Pool().GetStatistics();
  ASSERT_EQ(cached.nCachedBlocks, before.nCachedBlocks + kBlocks);
  // Half again as much as is cached: the mark rises to it.
  const size_t asked = kBlocks * kMiB * 3 / 2;
  bool fresh = true;
  CVyrLargeBlockPool::Block taken = Pool().Take(asked, fresh);
  ASSERT_NE(taken.pBase, nullptr);
  EXPECT_FALSE(fresh);
  EXPECT_EQ(taken.nPieces, CVyrLargeBlockPool::kMostPiecesPerBlock) << "the pieces moved and the fresh rest";
  const size_t moved = CVyrLargeBlockPool::kMostPiecesPerBlock - 1;
  const auto after = Pool().GetStatistics();
  EXPECT_EQ(after.nHighWaterBytes, before.nRequestedBytes + asked);
  EXPECT_LE(after.nFootprintBytes, after.nHighWaterBytes);
  EXPECT_EQ(after.nCachedBytes - before.nCachedBytes, 0u) << "the unmoved blocks would pass the mark";
  EXPECT_EQ(after.nSystemReleases - cached.nSystemReleases, kBlocks - moved);
  const uint8_t* bytes = static_cast<const uint8_t*>(taken.pBase);
  for (size_t piece = 0; piece < moved; ++piece) {
    EXPECT_NE(bytes[piece * kMiB], 0) << "piece " << piece << " holds a cached block's bytes";
    EXPECT_EQ(bytes[piece * kMiB], bytes[(piece + 1) * kMiB - 1]);
  }
  EXPECT_EQ(bytes[moved * kMiB], 0) << "the rest is fresh";
  EXPECT_EQ(bytes[asked - 1], 0);
  std::memset(taken.pBase, 0x44, asked);
  Pool().Give(taken);
  // Given back, it serves its own size whole, and its parts serve others.
  CVyrLargeBlockPool::Block again = Pool().Take(asked, fresh);
  EXPECT_EQ(again.pBase, taken.pBase);
  Pool().Give(again);
  CVyrLargeBlockPool::Block part = Pool().Take(3 * kMiB, fresh);
  EXPECT_FALSE(fresh);
  EXPECT_EQ(static_cast<const uint8_t*>(part.pBase)[3 * kMiB - 1], 0x44) << "pages from across its pieces";
  Pool().Give(part);
}

// A cached block that is split keeps its rest cached at the rest's size, a
// block of pieces moves across its pieces, and the last close gives every
// piece back (the footprint returns to what it was).
TEST(LargeBlockPool, SplitAndGatheredBlocksGoBackWhole) {
  if (!Gathers()) GTEST_SKIP() << "this system does not move pages between blocks";
  const auto before = Pool().GetStatistics();
  ASSERT_EQ(before.nOpenCount, 0u);
  {
    CVyrLargeBlockPool::Scope open;
    CVyrLargeBlockPool::Block page = TakeWritten(8 * kMiB, 1);
    Pool().Give(page);
    CVyrLargeBlockPool::Block cutOut = TakeWritten(3 * kMiB, 2);
    EXPECT_EQ(Pool().GetStatistics().nCachedBytes, 5 * kMiB) << "the rest of the page stays cached";
    CVyrLargeBlockPool::Block read = TakeWritten(kMiB, 3);
    Pool().Give(cutOut);
    // 8 MiB again: the 4 MiB rest, then the cut-out's 3 MiB, then nothing
    // more than 1 MiB fresh.
    bool fresh = true;
    CVyrLargeBlockPool::Block again = Pool().Take(8 * kMiB, fresh);
    ASSERT_NE(again.pBase, nullptr);
    EXPECT_FALSE(fresh);
    const uint8_t* bytes = static_cast<const uint8_t*>(again.pBase);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[4 * kMiB - 1], 1);
    EXPECT_EQ(bytes[4 * kMiB], 2);
    EXPECT_EQ(bytes[7 * kMiB - 1], 2);
    EXPECT_EQ(bytes[7 * kMiB], 0);
    EXPECT_EQ(again.nPieces, 3u);
    std::memset(again.pBase, 5, 8 * kMiB);
    Pool().Give(again);
    Pool().Give(read);
    // Moving a block of three mappings at once, cut inside the second.
    CVyrLargeBlockPool::Block across = Pool().Take(5 * kMiB + kMiB / 2, fresh);
    EXPECT_FALSE(fresh);
    EXPECT_EQ(static_cast<const uint8_t*>(across.pBase)[5 * kMiB], 5);
    Pool().Give(across);
  }
  const auto closed = Pool().GetStatistics();
  EXPECT_EQ(closed.nCachedBytes, 0u);
  EXPECT_EQ(closed.nFootprintBytes, before.nFootprintBytes) << "every piece went back";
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

// Batch threads take and give blocks of a batch's sizes at once while
// batches open and close the pool: no two takers ever share a page (each
// finds its own bytes where it wrote them), and once the last batch has
// closed every cached block and piece is back with the system.
TEST(LargeBlockPool, BatchThreadsSharingThePoolWhileBatchesOpenAndClose) {
  const auto before = Pool().GetStatistics();
  ASSERT_EQ(before.nOpenCount, 0u);
  constexpr size_t kSizes[] = {kMiB, 3 * kMiB + 123, 7 * kMiB, 200 * 1024, 5 * kMiB + kMiB / 2};
  constexpr int kThreads = 4;
  constexpr int kRounds = 40;
  std::atomic<int> damaged{0};
  std::atomic<bool> done{false};
  std::thread batches([&done] {
    while (!done.load()) {
      CVyrLargeBlockPool::Scope batch;
      std::this_thread::yield();
    }
  });
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([t, &kSizes, &damaged] {
      CVyrLargeBlockPool::Scope batch;
      for (int round = 0; round < kRounds; ++round) {
        const size_t first = kSizes[(t + round) % std::size(kSizes)];
        const size_t second = kSizes[(t + 2 * round + 1) % std::size(kSizes)];
        const auto mark = static_cast<uint8_t>(t * kRounds + round + 1);
        CVyrLargeBlockPool::Block a = TakeWritten(first, mark);
        CVyrLargeBlockPool::Block b = TakeWritten(second, static_cast<uint8_t>(~mark));
        std::this_thread::yield();
        const auto* pa = static_cast<const uint8_t*>(a.pBase);
        const auto* pb = static_cast<const uint8_t*>(b.pBase);
        if (pa[0] != mark || pa[first - 1] != mark || pa[first / 2] != mark) ++damaged;
        if (pb[0] != static_cast<uint8_t>(~mark) || pb[second - 1] != static_cast<uint8_t>(~mark)) ++damaged;
        Pool().Give(a);
        Pool().Give(b);
      }
    });
  }
  for (auto& worker : workers) worker.join();
  done.store(true);
  batches.join();
  EXPECT_EQ(damaged.load(), 0) << "a block's bytes changed under its taker";
  const auto closed = Pool().GetStatistics();
  EXPECT_EQ(closed.nOpenCount, 0u);
  EXPECT_EQ(closed.nCachedBytes, 0u);
  EXPECT_EQ(closed.nCachedBlocks, 0u);
  EXPECT_EQ(closed.nFootprintBytes, before.nFootprintBytes) << "every block and piece went back";
  EXPECT_EQ(closed.nRequestedBytes, before.nRequestedBytes);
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

// ------------------------------------------------- block-sized arrays in a batch

namespace {

struct OpenPoolPathCase {
  uint32_t nSize;
  bool bOpen;
  bool bFromPool;
};

class ArraysWhilePoolOpen : public ::testing::TestWithParam<OpenPoolPathCase> {};

// While a batch holds the pool open, arrays of half a transfer block
// (32 KiB) and more come from the pool; below that, or with the pool
// closed, they stay on the heap as before.
TEST_P(ArraysWhilePoolOpen, BlockSizedArraysComeFromThePool) {
  const OpenPoolPathCase& c = GetParam();
  std::optional<CVyrLargeBlockPool::Scope> open;
  if (c.bOpen) open.emplace();
  const auto before = rst::CVyrLargeBlockAllocator::GetCounters();
  {
    rst::CVyrVectorBuffer buffer(c.nSize);
    ASSERT_EQ(buffer.GetSize(), c.nSize);
    EXPECT_EQ(buffer.GetAllocator().IsVirtualBlock(buffer.GetPtr()), c.bFromPool);
    EXPECT_EQ(buffer.GetPtr()[c.nSize - 1], 0);
  }
  const auto after = rst::CVyrLargeBlockAllocator::GetCounters();
  EXPECT_EQ(after.nVirtualReleases - before.nVirtualReleases, c.bFromPool ? 1u : 0u);
  EXPECT_EQ(after.nHeapReleases - before.nHeapReleases, c.bFromPool ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ArraysWhilePoolOpen,
                         ::testing::Values(OpenPoolPathCase{32767, true, false}, OpenPoolPathCase{32768, true, true},
                                           OpenPoolPathCase{59520, true, true}, OpenPoolPathCase{59520, false, false},
                                           OpenPoolPathCase{102400, true, true},
                                           OpenPoolPathCase{102400, false, false}));

// A block made on one thread and given back on another, as the scan queue
// hands its image blocks over, serves the next block of that size again:
// the same memory, not mapped afresh, and zeros where zeros are asked.
TEST(LargeBlockPool, ABlockGivenBackOnAnotherThreadServesTheNextOne) {
  CVyrLargeBlockPool::Scope open;
  constexpr uint32_t kBlock = 59520;  // two lines of a colour A4 600 dpi duplex stream
  auto first = std::make_unique<rst::CVyrVectorBuffer>(kBlock);
  ASSERT_EQ(first->GetSize(), kBlock);
  const uint8_t* address = first->GetPtr();
  std::memset(first->GetPtr(), 0x5A, kBlock);
  std::thread consumer([&first] { first.reset(); });
  consumer.join();
  const auto before = Pool().GetStatistics();
  rst::CVyrVectorBuffer next(kBlock);
  ASSERT_EQ(next.GetSize(), kBlock);
  EXPECT_EQ(Pool().GetStatistics().nReuses - before.nReuses, 1u);
  EXPECT_EQ(Pool().GetStatistics().nSystemAllocations, before.nSystemAllocations);
  EXPECT_EQ(next.GetPtr(), address);
  EXPECT_TRUE(std::all_of(next.GetPtr(), next.GetPtr() + kBlock, [](uint8_t b) { return b == 0; }));
}

}  // namespace
