/*
 * Checks that CVyrListBuffer presents a chain of separately allocated buffers as one run of bytes
 * with a single position. Most tests fill the list with counting bytes, so a byte's value is also
 * its offset and any lost, repeated or reordered byte shows in a comparison. They then append,
 * read, write, seek, resize, consume, merge or detach, and compare contents, block sizes and
 * position with worked-out values. Ownership is followed throughout: a successful Append takes the
 * buffer and nulls the caller's pointer, a refused one leaves both alone. Failure cases also check
 * that the list stays as it was.
 */
#include "foundation/buffers/VyrListBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "VyrBufferTestSupport.h"
#include "foundation/buffers/VyrFileBuffer.h"
#include "foundation/buffers/VyrVectorBuffer.h"

using buftest::Contents;
using buftest::NewVector;
using buftest::Pattern;
using buftest::ProbeBuffer;
using rst::CVyrBufferBase;
using rst::CVyrListBuffer;
using rst::CVyrVectorBuffer;

namespace {

// A list of blocks holding 0, 1, 2, ... in order.
class VyrListBufferTest : public ::testing::Test {
 protected:
  // Gives each block the bytes that follow on from the block before: sizes {3, 5} yield 0..2 and
  // 3..7. A test can then compare any stretch of the list with Pattern(length, offset).
  void Build(std::initializer_list<uint32_t> sizes) {
    uint32_t nStart = 0;
    for (uint32_t n : sizes) {
      CVyrBufferBase* p = NewVector(Pattern(n, nStart));
      // The pointer has to be recorded before Append, which sets p to null once the list owns the
      // block.
      m_blocks.push_back(p);
      ASSERT_TRUE(m_list.Append(p));
      ASSERT_EQ(p, nullptr);
      nStart += n;
    }
    m_nTotal = nStart;
  }
  std::vector<uint32_t> BlockSizes() const {
    std::vector<uint32_t> sizes;
    for (uint32_t i = 0; i < m_list.GetBlockCount(); ++i) sizes.push_back(m_list.GetBlock(i)->GetSize());
    return sizes;
  }
  // Reads from the current position to the end and so moves the position. Asking for 4 bytes more
  // than GetRemainingSize() reveals a Read that returns more than the list reported.
  std::vector<uint8_t> ReadRest() {
    std::vector<uint8_t> out(m_list.GetRemainingSize() + 4);
    out.resize(m_list.Read(out.data(), static_cast<uint32_t>(out.size())));
    return out;
  }

  CVyrListBuffer m_list;
  std::vector<CVyrBufferBase*> m_blocks;  // not owned: identities of the linked blocks
  uint32_t m_nTotal = 0;
};

// ------------------------------------------------------------------ append and read

TEST_F(VyrListBufferTest, AppendLinksTheBlocksWithoutCopying) {
  Build({3, 5});
  EXPECT_EQ(m_list.GetBlockCount(), 2u);
  EXPECT_EQ(m_list.GetBlock(0), m_blocks[0]);
  EXPECT_EQ(m_list.GetBlock(1), m_blocks[1]);
  EXPECT_EQ(m_list.GetSize(), 8u);
  EXPECT_EQ(m_list.GetBufferTypeID(), rst::LISTBUFFER);
}

TEST_F(VyrListBufferTest, ReadCrossesBlocksAndMergeKeepsTheOrder) {
  Build({3, 5});
  std::vector<uint8_t> out(8);
  EXPECT_EQ(m_list.Read(out.data(), 8), 8u);
  EXPECT_EQ(out, Pattern(8));
  EXPECT_EQ(m_list.Read(out.data(), 8), 0u);

  // Asking for one contiguous pointer merges the two blocks into a single one of 8 bytes and puts
  // the position back to 0, although the reads above had left it at the end.
  const uint8_t* p = m_list.GetPtr();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(BlockSizes(), std::vector<uint32_t>{8});
  EXPECT_EQ(std::vector<uint8_t>(p, p + 8), Pattern(8));
  EXPECT_EQ(m_list.GetPosition(), 0u);
  // A single vector block is handed out as it is.
  EXPECT_EQ(m_list.GetPtr(), p);
}

TEST_F(VyrListBufferTest, ReadInPiecesGivesEveryByteOnce) {
  Build({3, 5, 1, 7});
  std::vector<uint8_t> all;
  // The reads end at 2, 4, 9, 10 and 16, while the blocks end at 3, 8, 9 and 16. So one read
  // starts inside a block and crosses into the next, one stops exactly on a block end, one starts
  // there, and the last gets 6 of the 100 bytes it asks for.
  for (uint32_t n : {2u, 2u, 5u, 1u, 100u}) {
    std::vector<uint8_t> piece(n);
    piece.resize(m_list.Read(piece.data(), n));
    all.insert(all.end(), piece.begin(), piece.end());
  }
  EXPECT_EQ(all, Pattern(16));
}

TEST_F(VyrListBufferTest, AppendOfAnEmptyBufferDeletesIt) {
  Build({3, 5});
  int nDestroyed = 0;
  CVyrBufferBase* p = new ProbeBuffer({}, &nDestroyed);
  EXPECT_TRUE(m_list.Append(p));
  EXPECT_EQ(p, nullptr);
  // Append reports success and takes ownership, but no block of size 0 is linked, so the list has
  // to delete the buffer itself.
  EXPECT_EQ(nDestroyed, 1);
  EXPECT_EQ(m_list.GetSize(), 8u);
  EXPECT_EQ(m_list.GetBlockCount(), 2u);
}

TEST_F(VyrListBufferTest, RefusedAppendLeavesTheBufferToTheCaller) {
  Build({3});
  int nDestroyed = 0;
  auto* pProbe = new ProbeBuffer(Pattern(4), &nDestroyed);
  // Append has to set the incoming buffer to its start, so a buffer that refuses to seek cannot be
  // linked. The refusal must come before the size or block count changes.
  pProbe->m_bRefuseSeek = true;
  CVyrBufferBase* p = pProbe;
  EXPECT_FALSE(m_list.Append(p));
  EXPECT_EQ(p, pProbe);
  EXPECT_EQ(nDestroyed, 0);
  EXPECT_EQ(m_list.GetSize(), 3u);
  EXPECT_EQ(m_list.GetBlockCount(), 1u);
  // Ownership stayed with the caller, so the test deletes the buffer.
  delete p;

  CVyrBufferBase* pNull = nullptr;
  EXPECT_FALSE(m_list.Append(pNull));
  auto* pSelf = new CVyrListBuffer();
  CVyrBufferBase* pSelfRef = pSelf;
  // A list linked into itself would own itself, so this is refused and the pointer stays with the
  // caller.
  EXPECT_FALSE(pSelf->Append(pSelfRef));
  EXPECT_EQ(pSelfRef, pSelf);
  delete pSelf;
}

TEST_F(VyrListBufferTest, TotalThatWouldOverflowIsRefused) {
  Build({0x200});
  int nDestroyed = 0;
  // The size this buffer reports, added to the 0x200 bytes already there, must not fit the 32-bit
  // total. A wrapped sum would make the list look smaller than its blocks.
  auto* pHuge = new buftest::HugeClaimBuffer(&nDestroyed);
  CVyrBufferBase* p = pHuge;
  EXPECT_FALSE(m_list.Append(p));
  EXPECT_EQ(p, pHuge);
  EXPECT_EQ(m_list.GetSize(), 0x200u);
  EXPECT_EQ(m_list.GetBlockCount(), 1u);
  delete p;
  EXPECT_EQ(nDestroyed, 1);
}

TEST_F(VyrListBufferTest, AppendedBlockIsReadFromItsStart) {
  Build({3});
  auto* pBlock = NewVector(Pattern(5, 3));
  // The block is handed over with its own position at 4 of 5, yet all 5 of its bytes must appear
  // in the list.
  pBlock->Seek(4, SEEK_SET);
  CVyrBufferBase* p = pBlock;
  ASSERT_TRUE(m_list.Append(p));
  EXPECT_EQ(Contents(m_list), Pattern(8));
}

// Appending to a list that is being read leaves the position where it was:
// the reader goes on with the next byte, and the new block comes last.
TEST_F(VyrListBufferTest, AppendKeepsTheCurrentBlock) {
  // With blocks of 3 and 5 bytes these stops are: nothing read, inside the first block, exactly at
  // its end, inside the second, and at the end of the list. In the last case the reader had run
  // out and must carry on into the new block.
  for (uint32_t nRead : {0u, 2u, 3u, 4u, 8u}) {
    CVyrListBuffer list;
    // The loop variable is a copy of each pointer, so Append can null it.
    for (CVyrBufferBase* p : {NewVector(Pattern(3, 0)), NewVector(Pattern(5, 3))}) ASSERT_TRUE(list.Append(p));
    std::vector<uint8_t> head(nRead);
    ASSERT_EQ(list.Read(head.data(), nRead), nRead);
    CVyrBufferBase* tail = NewVector(Pattern(2, 8));
    ASSERT_TRUE(list.Append(tail));
    EXPECT_EQ(list.GetPosition(), nRead);
    EXPECT_EQ(list.GetRemainingSize(), 10u - nRead);
    // Room for 16 bytes where at most 10 remain, so a surplus byte would show.
    std::vector<uint8_t> rest(16);
    rest.resize(list.Read(rest.data(), static_cast<uint32_t>(rest.size())));
    head.insert(head.end(), rest.begin(), rest.end());
    EXPECT_EQ(head, Pattern(10)) << "after reading " << nRead;
  }
}

// ------------------------------------------------------------------ write

TEST_F(VyrListBufferTest, WriteCrossesBlocksAndNeverGrows) {
  Build({3, 5});
  ASSERT_TRUE(m_list.Seek(2, SEEK_SET));
  const auto source = Pattern(10, 100);
  // From position 2 there is room for 1 byte in the first block and 5 in the second, so 6 of the
  // 10 bytes are taken and the size stays 8.
  EXPECT_EQ(m_list.Write(source.data(), 10), 6u);
  EXPECT_EQ(m_list.GetSize(), 8u);
  std::vector<uint8_t> expected = Pattern(2);
  expected.insert(expected.end(), source.begin(), source.begin() + 6);
  EXPECT_EQ(Contents(m_list), expected);
  EXPECT_EQ(m_list.Write(nullptr, 1), 0u);
  CVyrListBuffer empty;
  EXPECT_EQ(empty.Write(source.data(), 1), 0u);
}

// ------------------------------------------------------------------ size

TEST_F(VyrListBufferTest, SetSizeCutsOrAddsOneZeroBlock) {
  struct Case {
    uint32_t n;
    std::vector<uint32_t> sizes;
  };
  // Starting from {3, 5}: 4 shortens the second block to 1, 12 adds one block of 4, 3 falls on a
  // block boundary and leaves no empty block behind, 8 changes nothing, and 1 cuts into the first
  // block.
  for (const Case& c : {Case{4, {3, 1}}, Case{12, {3, 5, 4}}, Case{3, {3}}, Case{8, {3, 5}}, Case{1, {1}}}) {
    SCOPED_TRACE(c.n);
    CVyrListBuffer list;
    CVyrBufferBase* a = NewVector(Pattern(3));
    CVyrBufferBase* b = NewVector(Pattern(5, 3));
    ASSERT_TRUE(list.Append(a));
    ASSERT_TRUE(list.Append(b));
    // Moves away from the start so that the later check of position 0 proves a reset, even when
    // the size stays at 8.
    ASSERT_TRUE(list.Seek(6, SEEK_SET));
    EXPECT_TRUE(list.SetSize(c.n));
    std::vector<uint32_t> sizes;
    for (uint32_t i = 0; i < list.GetBlockCount(); ++i) sizes.push_back(list.GetBlock(i)->GetSize());
    EXPECT_EQ(sizes, c.sizes);
    EXPECT_EQ(list.GetSize(), c.n);
    EXPECT_EQ(list.GetPosition(), 0u);
    // Bytes that survive keep their values and the growth is zero: for 12 that is 0..7 and then
    // four zeros.
    auto expected = Pattern(std::min(c.n, 8u));
    expected.resize(c.n, 0);
    EXPECT_EQ(Contents(list), expected);
  }
}

TEST_F(VyrListBufferTest, SetSizeZeroDeletesEveryBlock) {
  Build({3, 5});
  EXPECT_TRUE(m_list.SetSize(0));
  EXPECT_EQ(m_list.GetBlockCount(), 0u);
  EXPECT_EQ(m_list.GetSize(), 0u);
  EXPECT_EQ(m_list.GetPtr(), nullptr);
  // With no block there is nothing to hold a position, so even a seek to 0 fails.
  EXPECT_FALSE(m_list.Seek(0, SEEK_SET));
  // An empty list grows by one block.
  EXPECT_TRUE(m_list.SetSize(6));
  EXPECT_EQ(BlockSizes(), std::vector<uint32_t>{6});
}

TEST_F(VyrListBufferTest, FailedGrowthKeepsTheList) {
  Build({3, 5});
  buftest::ScopedAllocationFailure failure;
  // Growing from 8 to 20 needs a new block. When its allocation fails, neither the size nor the
  // chain may have changed.
  EXPECT_FALSE(m_list.SetSize(20));
  EXPECT_EQ(m_list.GetSize(), 8u);
  EXPECT_EQ(BlockSizes(), (std::vector<uint32_t>{3, 5}));
}

TEST_F(VyrListBufferTest, ClearDeletesEveryBlock) {
  Build({3, 5});
  m_list.Clear();
  EXPECT_EQ(m_list.GetBlockCount(), 0u);
  EXPECT_EQ(m_list.GetSize(), 0u);
  EXPECT_EQ(m_list.GetRemainingSize(), 0u);
}

// ------------------------------------------------------------------ seek

struct ListSeekCase {
  int32_t nStart;  // a SEEK_SET first, or -1 for SEEK_END
  int32_t offset;
  int32_t origin;
  uint32_t nPosition;
  // Distance covered after clamping, without a sign. It counts from the origin of the seek, not
  // from the earlier position: from 5, a SEEK_END of -3 lands on 9 and reports 3.
  uint32_t nMoved;
};

class VyrListBufferSeek : public VyrListBufferTest, public ::testing::WithParamInterface<ListSeekCase> {};

TEST_P(VyrListBufferSeek, WalksTheBlocks) {
  const ListSeekCase& c = GetParam();
  Build({3, 5, 4});
  if (c.nStart >= 0) {
    ASSERT_TRUE(m_list.Seek(c.nStart, SEEK_SET));
  } else {
    ASSERT_TRUE(m_list.Seek(0, SEEK_END));
  }
  // No case expects this value, so a Seek that leaves nMoved unwritten fails the check.
  uint32_t nMoved = 0xDEAD;
  EXPECT_TRUE(m_list.Seek(c.offset, c.origin, &nMoved));
  EXPECT_EQ(nMoved, c.nMoved);
  EXPECT_EQ(m_list.GetPosition(), c.nPosition);
  // What is read from there is what lies there.
  const auto rest = ReadRest();
  EXPECT_EQ(rest, Pattern(12 - c.nPosition, c.nPosition));
}

// The blocks end at 3, 8 and 12. The cases cover clamping at both ends (-100 from the end stops at
// 0 after 12), walks over several blocks (-10 from 12 reaches 2), and starts or landings on a
// boundary, such as 8 back to 3.
INSTANTIATE_TEST_SUITE_P(Cases, VyrListBufferSeek,
                         ::testing::Values(ListSeekCase{0, 2, SEEK_END, 12, 0}, ListSeekCase{-1, -6, SEEK_CUR, 6, 6},
                                           ListSeekCase{-1, -10, SEEK_CUR, 2, 10},
                                           ListSeekCase{-1, -100, SEEK_CUR, 0, 12}, ListSeekCase{0, 7, SEEK_SET, 7, 7},
                                           ListSeekCase{0, 100, SEEK_SET, 12, 12}, ListSeekCase{3, 2, SEEK_CUR, 5, 2},
                                           ListSeekCase{8, -3, SEEK_CUR, 5, 3}, ListSeekCase{8, -5, SEEK_CUR, 3, 5},
                                           ListSeekCase{5, 0, SEEK_CUR, 5, 0}, ListSeekCase{5, -3, SEEK_END, 9, 3},
                                           ListSeekCase{5, -3, SEEK_SET, 0, 0}));

TEST_F(VyrListBufferTest, SeekEdgeCasesOfTwoBlocks) {
  Build({3, 5});
  uint32_t nMoved = 0;
  ASSERT_TRUE(m_list.Seek(2, SEEK_END, &nMoved));
  EXPECT_EQ(nMoved, 0u);
  EXPECT_EQ(m_list.GetRemainingSize(), 0u);
  // The seek past the end was clamped to 8, so going back 6 lands on 2.
  ASSERT_TRUE(m_list.Seek(-6, SEEK_CUR, &nMoved));
  EXPECT_EQ(nMoved, 6u);
  // Byte 2 of the first block.
  EXPECT_EQ(m_list.GetBlock(0)->GetRemainingSize(), 1u);
  EXPECT_EQ(m_list.GetRemainingSize(), 6u);
  // 7 is none of the three SEEK_ origins, so the call is refused.
  EXPECT_FALSE(m_list.Seek(1, 7));
  CVyrListBuffer empty;
  EXPECT_FALSE(empty.Seek(0, SEEK_SET));
}

TEST_F(VyrListBufferTest, SeekGoesOnFromABlockBoundary) {
  Build({3, 5, 4});
  // A read that ends exactly at the end of a block leaves the position there;
  // seeking on must still move into the next blocks, both ways.
  std::vector<uint8_t> out(3);
  ASSERT_EQ(m_list.Read(out.data(), 3), 3u);
  uint32_t nMoved = 0;
  // From the end of the first block, 6 bytes forward pass all 5 of the second and go 1 into the
  // third, which gives 9.
  ASSERT_TRUE(m_list.Seek(6, SEEK_CUR, &nMoved));
  EXPECT_EQ(nMoved, 6u);
  EXPECT_EQ(m_list.GetPosition(), 9u);
  ASSERT_TRUE(m_list.Seek(-4, SEEK_END));  // the start of the last block
  // Stepping back from 8 must enter the previous block at its last byte, 7, leaving 7..11 to read.
  ASSERT_TRUE(m_list.Seek(-1, SEEK_CUR, &nMoved));
  EXPECT_EQ(nMoved, 1u);
  EXPECT_EQ(ReadRest(), Pattern(5, 7));
}

// ------------------------------------------------------------------ consuming read

TEST_F(VyrListBufferTest, ReadAndReleaseDeletesEmptiedBlocksAndGoesOn) {
  Build({3, 5});
  std::vector<uint8_t> out(4);
  EXPECT_EQ(m_list.ReadAndRelease(out.data(), 4), 4u);
  EXPECT_EQ(out, Pattern(4));
  // The first block is used up and deleted. The second keeps its full size of 5 with 1 byte
  // consumed, so the list's size of 4 is less than the sum of its block sizes.
  EXPECT_EQ(BlockSizes(), std::vector<uint32_t>{5});
  EXPECT_EQ(m_list.GetBlock(0)->GetRemainingSize(), 4u);  // its position is 1
  EXPECT_EQ(m_list.GetSize(), 4u);
  EXPECT_EQ(m_list.GetRemainingSize(), 4u);
}

TEST_F(VyrListBufferTest, ReadAndReleaseDrainsTheListInPieces) {
  Build({3, 5, 1, 7});
  std::vector<uint8_t> all;
  // The reads end at 2, 7, 10 and 16 against block ends 3, 8, 9 and 16, so the third one empties
  // two blocks in one call. After each read the size must equal what is still unread.
  for (uint32_t n : {2u, 5u, 3u, 100u}) {
    std::vector<uint8_t> piece(n);
    piece.resize(m_list.ReadAndRelease(piece.data(), n));
    all.insert(all.end(), piece.begin(), piece.end());
    EXPECT_EQ(m_list.GetSize(), 16u - all.size());
    EXPECT_EQ(m_list.GetRemainingSize(), m_list.GetSize());
  }
  EXPECT_EQ(all, Pattern(16));
  EXPECT_EQ(m_list.GetBlockCount(), 0u);
  uint8_t byte = 0;
  EXPECT_EQ(m_list.ReadAndRelease(&byte, 1), 0u);
}

TEST_F(VyrListBufferTest, ReadAndReleaseOnlyFromTheFirstBlock) {
  Build({3, 5});
  ASSERT_TRUE(m_list.Seek(4, SEEK_SET));
  uint8_t out[4] = {};
  // Position 4 lies in the second block. Consuming from there would leave unread bytes in front of
  // the gap, so nothing is read and the size stays 8.
  EXPECT_EQ(m_list.ReadAndRelease(out, 4), 0u);
  EXPECT_EQ(m_list.GetSize(), 8u);
  EXPECT_EQ(m_list.ReadAndRelease(nullptr, 4), 0u);
}

// Each case gets {3, 5} with 2 bytes consumed: the first block still holds 3 bytes, but the list
// counts 6 and starts at value 2. Every operation has to count from that first unread byte, not
// from the start of the block.
TEST_F(VyrListBufferTest, PartlyConsumedBufferShowsOnlyTheRest) {
  struct Case {
    const char* pszName;
    void (*check)(CVyrListBuffer& list);
  };
  const Case cases[] = {
      {"merge",
       [](CVyrListBuffer& list) {
         const uint8_t* p = list.GetPtr();
         ASSERT_NE(p, nullptr);
         EXPECT_EQ(list.GetBlockCount(), 1u);
         EXPECT_EQ(std::vector<uint8_t>(p, p + list.GetSize()), Pattern(6, 2));
       }},
      {"seek back",
       [](CVyrListBuffer& list) {
         ASSERT_TRUE(list.Seek(3, SEEK_SET));
         uint32_t nMoved = 0;
         ASSERT_TRUE(list.Seek(-100, SEEK_CUR, &nMoved));
         // The way back stops at the first unread byte, so 3 bytes are travelled and not 5.
         EXPECT_EQ(nMoved, 3u);
         EXPECT_EQ(Contents(list), Pattern(6, 2));
       }},
      {"cut",
       [](CVyrListBuffer& list) {
         // The two bytes kept are 2 and 3, one from each block.
         ASSERT_TRUE(list.SetSize(2));
         EXPECT_EQ(Contents(list), Pattern(2, 2));
       }},
      {"grow",
       [](CVyrListBuffer& list) {
         ASSERT_TRUE(list.SetSize(8));
         auto expected = Pattern(6, 2);
         expected.resize(8, 0);
         EXPECT_EQ(Contents(list), expected);
       }},
      {"detach",
       [](CVyrListBuffer& list) {
         CVyrBufferBase* p = list.DetachFirstBlock();
         ASSERT_NE(p, nullptr);
         // The detached block shows only its unread byte, and the list shrinks by 1, from 6 to 5,
         // not by the 3 bytes the block once held.
         EXPECT_EQ(Contents(*p), Pattern(1, 2));
         delete p;
         EXPECT_EQ(list.GetSize(), 5u);
         EXPECT_EQ(Contents(list), Pattern(5, 3));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    CVyrListBuffer list;
    CVyrBufferBase* a = NewVector(Pattern(3));
    CVyrBufferBase* b = NewVector(Pattern(5, 3));
    ASSERT_TRUE(list.Append(a));
    ASSERT_TRUE(list.Append(b));
    uint8_t out[2] = {};
    ASSERT_EQ(list.ReadAndRelease(out, 2), 2u);
    ASSERT_EQ(list.GetSize(), 6u);
    c.check(list);
  }
}

// ------------------------------------------------------------------ merge and detach

TEST_F(VyrListBufferTest, MergeOfMixedKindsGivesOneVectorBlock) {
  Build({3});
  auto* pFile = new rst::CVyrFileBuffer();
  const auto middle = Pattern(4, 3);
  ASSERT_TRUE(pFile->SetSize(4));
  // The write leaves the file buffer's position behind the bytes just written, yet the merge must
  // include all 4 of them.
  ASSERT_EQ(pFile->Write(middle.data(), 4), 4u);
  CVyrBufferBase* p = pFile;
  ASSERT_TRUE(m_list.Append(p));
  CVyrBufferBase* pTail = NewVector(Pattern(2, 7));
  ASSERT_TRUE(m_list.Append(pTail));
  const uint8_t* pMerged = m_list.GetPtr();
  ASSERT_NE(pMerged, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(pMerged, pMerged + 9), Pattern(9));
  EXPECT_EQ(m_list.GetBlock(0)->GetBufferTypeID(), rst::VECTORBUFFER);
}

// A lone vector block is handed out directly, but a lone block of another kind must first be
// copied into a vector block to give a pointer.
TEST_F(VyrListBufferTest, SingleBlockThatIsNoVectorIsMergedToo) {
  auto* pFile = new rst::CVyrFileBuffer();
  const auto bytes = Pattern(5);
  ASSERT_TRUE(pFile->SetSize(5));
  ASSERT_EQ(pFile->Write(bytes.data(), 5), 5u);
  CVyrBufferBase* p = pFile;
  ASSERT_TRUE(m_list.Append(p));
  const uint8_t* pMerged = m_list.GetPtr();
  ASSERT_NE(pMerged, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(pMerged, pMerged + 5), bytes);
  EXPECT_EQ(m_list.GetBlock(0)->GetBufferTypeID(), rst::VECTORBUFFER);
}

TEST_F(VyrListBufferTest, FailedMergeLeavesTheBlocksAndThePosition) {
  struct Case {
    const char* pszName;
    bool bOutOfMemory;
  };
  for (const Case& c : {Case{"out of memory", true}, Case{"short read", false}}) {
    SCOPED_TRACE(c.pszName);
    CVyrListBuffer list;
    CVyrBufferBase* a = NewVector(Pattern(3));
    int nDestroyed = 0;
    auto* pProbe = new ProbeBuffer(Pattern(5, 3), &nDestroyed);
    CVyrBufferBase* b = pProbe;
    ASSERT_TRUE(list.Append(a));
    ASSERT_TRUE(list.Append(b));
    ASSERT_TRUE(list.Seek(4, SEEK_SET));
    // Switched on only now, so that appending and seeking work normally and the merge is the step
    // that fails.
    pProbe->m_bShortRead = !c.bOutOfMemory;
    {
      buftest::ScopedAllocationFailure failure(c.bOutOfMemory ? 0 : -1);
      EXPECT_EQ(list.GetPtr(), nullptr);
    }
    // The old blocks may be deleted only once the merged copy is complete, otherwise a failure
    // midway would lose data.
    EXPECT_EQ(nDestroyed, 0);
    EXPECT_EQ(list.GetBlockCount(), 2u);
    EXPECT_EQ(list.GetPosition(), 4u);
    // Full reads are needed again to prove that both blocks still hold their bytes.
    pProbe->m_bShortRead = false;
    EXPECT_EQ(Contents(list), Pattern(8));
  }
}

TEST_F(VyrListBufferTest, DetachFirstBlockHandsOverTheBlock) {
  Build({3, 5});
  ASSERT_TRUE(m_list.Seek(6, SEEK_SET));
  // Ownership passes to the caller, who deletes the block. The position returns to 0 even though 6
  // lay in the block that stays.
  CVyrBufferBase* p = m_list.DetachFirstBlock();
  ASSERT_EQ(p, m_blocks[0]);
  EXPECT_EQ(Contents(*p), Pattern(3));
  delete p;
  EXPECT_EQ(BlockSizes(), std::vector<uint32_t>{5});
  EXPECT_EQ(m_list.GetSize(), 5u);
  EXPECT_EQ(m_list.GetPosition(), 0u);
  EXPECT_EQ(ReadRest(), Pattern(5, 3));
  p = m_list.DetachFirstBlock();
  ASSERT_EQ(p, m_blocks[1]);
  delete p;
  EXPECT_EQ(m_list.DetachFirstBlock(), nullptr);
  EXPECT_EQ(m_list.GetSize(), 0u);
}

TEST_F(VyrListBufferTest, RemainingSizeCountsTheBlocksAhead) {
  Build({3, 5, 4});
  EXPECT_EQ(m_list.GetRemainingSize(), 12u);
  ASSERT_TRUE(m_list.Seek(4, SEEK_SET));
  // At 4 there are 4 bytes left in the second block and 4 in the third.
  EXPECT_EQ(m_list.GetRemainingSize(), 8u);
  ASSERT_TRUE(m_list.Seek(0, SEEK_END));
  EXPECT_EQ(m_list.GetRemainingSize(), 0u);
  EXPECT_EQ(CVyrListBuffer().GetRemainingSize(), 0u);
}

}  // namespace
