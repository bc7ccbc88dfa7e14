/*
 * Checks a byte buffer that keeps its contents in one contiguous array, together with the
 * allocator that supplies the array. Tests fill a buffer with pattern bytes, act on it, then
 * compare content, size and position, so a refused call can be shown to have changed nothing.
 * Growing the buffer rewinds it to position 0, while reads and writes advance the position and
 * stop at the end. Append follows an ownership rule tracked with destruction counters: the
 * caller's pointer becomes null once the source is taken or deleted, and stays set while the
 * caller must still free it. Allocator counters are shared between tests, so they are compared as
 * differences across an inner scope.
 */
#include "foundation/buffers/VyrVectorBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "VyrBufferTestSupport.h"
#include "foundation/buffers/VyrFileBuffer.h"
#include "foundation/buffers/VyrLargeBlockAllocator.h"
#include "foundation/buffers/VyrListBuffer.h"

using buftest::Contents;
using buftest::Pattern;
using buftest::ProbeBuffer;
using rst::CVyrBufferBase;
using rst::CVyrLargeBlockAllocator;
using rst::CVyrVectorBuffer;

namespace {

// Goes through GetData rather than Read, so taking the snapshot leaves the position free to be
// checked afterwards. A null pointer, as an empty buffer may return, becomes an empty vector
// instead of being used in pointer arithmetic.
std::vector<uint8_t> Bytes(const CVyrVectorBuffer& buffer) {
  const uint8_t* p = buffer.GetData();
  return p == nullptr ? std::vector<uint8_t>{} : std::vector<uint8_t>(p, p + buffer.GetSize());
}

// ------------------------------------------------------------------ resize

TEST(VyrVectorBufferResize, GrowKeepsBytesZeroFillsAndRewinds) {
  CVyrVectorBuffer buffer;
  const auto bytes = Pattern(10, 1);
  ASSERT_TRUE(buffer.Copy(bytes.data(), 10));
  // Position 7 is still valid in the grown buffer, so the 0 expected below can come only from a
  // deliberate rewind and not from clamping.
  ASSERT_TRUE(buffer.Seek(7, SEEK_SET));
  ASSERT_TRUE(buffer.SetSize(20));
  auto expected = bytes;
  expected.resize(20, 0);
  EXPECT_EQ(Bytes(buffer), expected);
  EXPECT_EQ(buffer.GetPosition(), 0u);
}

TEST(VyrVectorBufferResize, RegrowWithinCapacityDoesNotBringBackOldBytes) {
  CVyrVectorBuffer buffer;
  const auto bytes = Pattern(64, 7);
  ASSERT_TRUE(buffer.Copy(bytes.data(), 64));
  // Shrinking to 8 leaves bytes 8 to 63 of the old pattern in storage that may be reused. The
  // regrow to 64 must therefore clear them, and the expected content is 8 pattern bytes followed
  // by 56 zeros.
  ASSERT_TRUE(buffer.SetSize(8));
  ASSERT_TRUE(buffer.SetSize(64));
  std::vector<uint8_t> expected(bytes.begin(), bytes.begin() + 8);
  expected.resize(64, 0);
  EXPECT_EQ(Bytes(buffer), expected);
  // The same after dropping every byte.
  ASSERT_TRUE(buffer.SetSize(0));
  ASSERT_TRUE(buffer.SetSize(16));
  EXPECT_EQ(Bytes(buffer), std::vector<uint8_t>(16, 0));
}

TEST(VyrVectorBufferResize, SetSizeZeroEmptiesAndKeepsStorage) {
  CVyrVectorBuffer buffer(50);
  // The capacity may be larger than the 50 bytes asked for, so the later check compares with this
  // reading and not with 50.
  const uint32_t nCapacity = buffer.GetCapacity();
  ASSERT_GE(nCapacity, 50u);
  EXPECT_TRUE(buffer.SetSize(0));
  EXPECT_EQ(buffer.GetSize(), 0u);
  EXPECT_EQ(buffer.GetPtr(), nullptr);
  EXPECT_EQ(buffer.GetCapacity(), nCapacity);
  // With no bytes there is no valid position, so even a seek to offset 0 is refused.
  EXPECT_FALSE(buffer.Seek(0, SEEK_SET));
  uint8_t byte = 0;
  EXPECT_EQ(buffer.Read(&byte, 1), 0u);
  EXPECT_EQ(buffer.Write(&byte, 1), 0u);
}

TEST(VyrVectorBufferResize, ClearDropsBytesAndKeepsStorage) {
  CVyrVectorBuffer buffer(30);
  // The address is compared after a Clear and a regrow to the same 30 bytes; an equal address
  // shows that the array was kept and reused.
  const uint8_t* pBefore = buffer.GetPtr();
  buffer.Clear();
  EXPECT_EQ(buffer.GetSize(), 0u);
  EXPECT_EQ(buffer.GetRemainingSize(), 0u);
  ASSERT_TRUE(buffer.SetSize(30));
  EXPECT_EQ(buffer.GetPtr(), pBefore);
}

TEST(VyrVectorBufferResize, OutOfMemoryIsLoggedAndKeepsBytesAndPosition) {
  vyrtest::LogCapture log;
  CVyrVectorBuffer buffer;
  const auto bytes = Pattern(10);
  ASSERT_TRUE(buffer.Copy(bytes.data(), 10));
  ASSERT_TRUE(buffer.Seek(4, SEEK_SET));
  {
    // The forced failure ends with this block, so the vectors built by the later checks can
    // allocate normally. The two requests lie on either side of the allocator's 102400-byte limit:
    // 300000 needs virtual memory and 500 the heap, and both must fail by returning false rather
    // than by letting the exception out.
    buftest::ScopedAllocationFailure failure;
    EXPECT_FALSE(buffer.SetSize(300000));
    EXPECT_FALSE(buffer.Copy(Pattern(500).data(), 500));
  }
  EXPECT_EQ(Bytes(buffer), bytes);
  EXPECT_EQ(buffer.GetPosition(), 4u);
  EXPECT_TRUE(log.Contains("error :[bad allocation]size =[300000]"));
  EXPECT_TRUE(log.Contains("error :[bad allocation]size =[500]"));
}

// ------------------------------------------------------------------ read / write

struct TransferCase {
  uint32_t nSize;
  uint32_t nPosition;
  uint32_t nRequest;
  // The smaller of the request and the bytes left: with size 10 and position 6, a request for 8
  // transfers 4.
  uint32_t nExpected;
};

class VyrVectorBufferTransfer : public ::testing::TestWithParam<TransferCase> {};

TEST_P(VyrVectorBufferTransfer, WriteStopsAtTheEndAndNeverGrows) {
  const TransferCase& c = GetParam();
  CVyrVectorBuffer buffer(c.nSize);
  // A position equal to the size is allowed, and the case with size 10 and position 10 relies on
  // it: the seek succeeds and the write then transfers 0 bytes.
  ASSERT_TRUE(buffer.Seek(static_cast<int32_t>(c.nPosition), SEEK_SET));
  const auto source = Pattern(c.nRequest, 100);
  EXPECT_EQ(buffer.Write(source.data(), c.nRequest), c.nExpected);
  EXPECT_EQ(buffer.GetSize(), c.nSize);
  EXPECT_EQ(buffer.GetPosition(), c.nPosition + c.nExpected);
  // A buffer built from a size starts as zeros, so whatever lies outside the written range must
  // still be 0.
  std::vector<uint8_t> expected(c.nSize, 0);
  std::copy(source.begin(), source.begin() + c.nExpected, expected.begin() + c.nPosition);
  EXPECT_EQ(Bytes(buffer), expected);
  // At the end nothing more is written.
  if (c.nPosition + c.nExpected == c.nSize) {
    EXPECT_EQ(buffer.Write(source.data(), c.nRequest), 0u);
  }
}

TEST_P(VyrVectorBufferTransfer, ReadStopsAtTheEnd) {
  const TransferCase& c = GetParam();
  CVyrVectorBuffer buffer;
  const auto bytes = Pattern(c.nSize, 3);
  ASSERT_TRUE(buffer.Copy(bytes.data(), c.nSize));
  ASSERT_TRUE(buffer.Seek(static_cast<int32_t>(c.nPosition), SEEK_SET));
  // The filler value makes a write past the returned count visible. For size 10, position 6 and
  // request 8, out[4] to out[7] must keep 0xEE.
  std::vector<uint8_t> out(c.nRequest, 0xEE);
  EXPECT_EQ(buffer.Read(out.data(), c.nRequest), c.nExpected);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + c.nExpected),
            std::vector<uint8_t>(bytes.begin() + c.nPosition, bytes.begin() + c.nPosition + c.nExpected));
  // Nothing beyond the count is touched.
  for (uint32_t i = c.nExpected; i < c.nRequest; ++i) EXPECT_EQ(out[i], 0xEE) << i;
  EXPECT_EQ(buffer.GetRemainingSize(), c.nSize - c.nPosition - c.nExpected);
}

// Covers a request cut short, an exact fit, a partial transfer, a start at the end and a request
// for nothing. The last case uses 200000 bytes, above the allocator's 102400-byte limit, so a
// transfer also runs on virtual memory: from 150000 there are 50000 bytes left of the 100000
// requested.
INSTANTIATE_TEST_SUITE_P(Cases, VyrVectorBufferTransfer,
                         ::testing::Values(TransferCase{10, 6, 8, 4}, TransferCase{10, 0, 10, 10},
                                           TransferCase{10, 0, 3, 3}, TransferCase{10, 10, 5, 0},
                                           TransferCase{10, 9, 0, 0}, TransferCase{200000, 150000, 100000, 50000}));

TEST(VyrVectorBufferTransferRefusal, NullPointerOrEmptyBufferTransfersNothing) {
  CVyrVectorBuffer empty;
  uint8_t bytes[4] = {1, 2, 3, 4};
  EXPECT_EQ(empty.Read(bytes, 4), 0u);
  EXPECT_EQ(empty.Write(bytes, 4), 0u);
  CVyrVectorBuffer buffer(4);
  EXPECT_EQ(buffer.Read(nullptr, 4), 0u);
  EXPECT_EQ(buffer.Write(nullptr, 4), 0u);
  EXPECT_EQ(buffer.GetPosition(), 0u);
  // ReadAndRelease is a plain read for one array.
  ASSERT_EQ(buffer.Write(bytes, 4), 4u);
  // The write left the position at 4. Going back to 1 leaves three bytes, 2, 3 and 4, so a request
  // for 4 returns 3 and the first byte read is 2. The size stays 4 because nothing is dropped by
  // the read.
  ASSERT_TRUE(buffer.Seek(1, SEEK_SET));
  uint8_t out[4] = {};
  EXPECT_EQ(buffer.ReadAndRelease(out, 4), 3u);
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(buffer.GetSize(), 4u);
}

// ------------------------------------------------------------------ seek

struct SeekCase {
  uint32_t nSize;
  uint32_t nStart;
  int32_t offset;
  int32_t origin;
  bool bResult;
  uint32_t nPosition;
  // Distance from the chosen origin to the clamped position, not from the old position. From
  // position 2 of 10, SEEK_END with -4 lands on 6 and reports 4, while SEEK_END with 5 clamps to
  // 10 and reports 0 although the position rose by 8.
  uint32_t nMoved;
};

class VyrVectorBufferSeek : public ::testing::TestWithParam<SeekCase> {};

TEST_P(VyrVectorBufferSeek, ClampsAndReportsTheDistanceTravelled) {
  const SeekCase& c = GetParam();
  CVyrVectorBuffer buffer(c.nSize);
  // An empty buffer refuses every seek, so its case must skip the set-up and go straight to the
  // call under test.
  if (c.nSize != 0) {
    ASSERT_TRUE(buffer.Seek(static_cast<int32_t>(c.nStart), SEEK_SET));
  }
  // Starts at a value that no case expects, so a successful seek that forgot to set the output
  // would be noticed.
  uint32_t nMoved = 0xDEAD;
  EXPECT_EQ(buffer.Seek(c.offset, c.origin, &nMoved), c.bResult);
  EXPECT_EQ(buffer.GetPosition(), c.nPosition);
  if (c.bResult) {
    EXPECT_EQ(nMoved, c.nMoved);
    // The moved output is optional.
    ASSERT_TRUE(buffer.Seek(static_cast<int32_t>(c.nStart), SEEK_SET));
    EXPECT_TRUE(buffer.Seek(c.offset, c.origin));
    EXPECT_EQ(buffer.GetPosition(), c.nPosition);
  }
}

// Targets outside 0 to size are clamped and still succeed; an unknown origin (3 or -1) or an empty
// buffer fails and leaves the position alone. The INT32_MIN and INT32_MAX cases start from 5,
// where 5 + INT32_MAX does not fit in 32 signed bits, so the sum must not be allowed to wrap
// before it is clamped to 0 or 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, VyrVectorBufferSeek,
    ::testing::Values(SeekCase{10, 3, -5, SEEK_CUR, true, 0, 3}, SeekCase{10, 0, 100, SEEK_SET, true, 10, 10},
                      SeekCase{10, 2, 4, SEEK_CUR, true, 6, 4}, SeekCase{10, 2, -4, SEEK_END, true, 6, 4},
                      SeekCase{10, 2, 5, SEEK_END, true, 10, 0}, SeekCase{10, 8, -20, SEEK_END, true, 0, 10},
                      SeekCase{10, 4, -3, SEEK_SET, true, 0, 0}, SeekCase{10, 4, 0, SEEK_CUR, true, 4, 0},
                      SeekCase{10, 4, 1, 3, false, 4, 0}, SeekCase{10, 4, 1, -1, false, 4, 0},
                      SeekCase{0, 0, 0, SEEK_SET, false, 0, 0}, SeekCase{10, 5, INT32_MIN, SEEK_CUR, true, 0, 5},
                      SeekCase{10, 5, INT32_MAX, SEEK_CUR, true, 10, 5}));

// ------------------------------------------------------------------ At, Copy, Assign

TEST(VyrVectorBufferAccess, AtIsRangeChecked) {
  CVyrVectorBuffer buffer(3);
  buffer.At(2) = 0x5A;
  EXPECT_EQ(buffer.GetPtr()[2], 0x5A);
  const CVyrVectorBuffer& constBuffer = buffer;
  EXPECT_EQ(constBuffer.At(2), 0x5A);
  try {
    buffer.At(3);
    FAIL() << "no exception";
  } catch (const std::out_of_range& e) {
    // The exact text is part of the contract here, so rewording the exception message breaks this
    // test.
    EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
  }
  EXPECT_THROW(constBuffer.At(3), std::out_of_range);
  CVyrVectorBuffer empty;
  EXPECT_THROW(empty.At(0), std::out_of_range);
}

// A refused copy must return before it touches the old content. An accepted copy replaces
// everything, so copying 2 bytes over 6 leaves a size of 2 and no tail of the earlier data.
TEST(VyrVectorBufferAccess, CopyRefusesNullOrNothingAndKeepsBytes) {
  CVyrVectorBuffer buffer;
  const auto bytes = Pattern(6);
  ASSERT_TRUE(buffer.Copy(bytes.data(), 6));
  EXPECT_FALSE(buffer.Copy(nullptr, 4));
  EXPECT_FALSE(buffer.Copy(bytes.data(), 0));
  EXPECT_EQ(Bytes(buffer), bytes);
  const auto shorter = Pattern(2, 50);
  ASSERT_TRUE(buffer.Copy(shorter.data(), 2));
  EXPECT_EQ(Bytes(buffer), shorter);
}

TEST(VyrVectorBufferAccess, AssignTakesTheBytesOfAnyKind) {
  rst::CVyrListBuffer list;
  // The second argument of Pattern is the value to start from, so 3 bytes followed by 4 bytes
  // starting at 3 equal Pattern(7). The list has to be flattened across both parts, in order, to
  // match.
  CVyrBufferBase* pFirst = buftest::NewVector(Pattern(3));
  CVyrBufferBase* pSecond = buftest::NewVector(Pattern(4, 3));
  ASSERT_TRUE(list.Append(pFirst));
  ASSERT_TRUE(list.Append(pSecond));
  CVyrVectorBuffer buffer(1);
  buffer.Assign(list);
  EXPECT_EQ(Bytes(buffer), Pattern(7));
  // Assigning from itself keeps the bytes.
  buffer.Assign(buffer);
  EXPECT_EQ(Bytes(buffer), Pattern(7));
}

TEST(VyrVectorBufferAccess, CopiesAreDeepAndMovesTakeTheArray) {
  CVyrVectorBuffer original;
  // 200000 bytes are above the heap limit, so the copy and the moves below are exercised on
  // virtual blocks.
  const auto bytes = Pattern(200000);
  ASSERT_TRUE(original.Copy(bytes.data(), 200000));
  CVyrVectorBuffer copy(original);
  ASSERT_NE(copy.GetPtr(), original.GetPtr());
  copy.At(0) = 99;
  // The pattern starts with 0 and the copy's first byte was set to 99, so reading 0 here shows
  // that the two arrays are separate.
  EXPECT_EQ(original.At(0), 0);
  EXPECT_TRUE(copy.GetAllocator().IsVirtualBlock(copy.GetPtr()));

  const uint8_t* pArray = original.GetPtr();
  CVyrVectorBuffer moved(std::move(original));
  EXPECT_EQ(moved.GetPtr(), pArray);
  // Knowledge of which blocks are virtual must travel with the array. If the new owner's allocator
  // did not recognise the block, it could not give it back the right way.
  EXPECT_TRUE(moved.GetAllocator().IsVirtualBlock(pArray));
  EXPECT_EQ(original.GetSize(), 0u);  // NOLINT(bugprone-use-after-move): the moved-from state is defined
  EXPECT_EQ(Bytes(moved), bytes);

  copy = moved;
  EXPECT_EQ(Bytes(copy), bytes);
  moved = std::move(copy);
  EXPECT_EQ(Bytes(moved), bytes);
}

// ------------------------------------------------------------------ append

TEST(VyrVectorBufferAppend, EmptyBufferIsDeletedAndOnlyEmptyTargetSucceeds) {
  // An empty source is deleted and the pointer nulled in both cases, even when the result is
  // false. A caller must therefore look at the pointer, not at the result, to learn whether it
  // still owns the buffer.
  struct Case {
    uint32_t nTargetSize;
    bool bResult;
  };
  for (const Case& c : {Case{5, false}, Case{0, true}}) {
    SCOPED_TRACE(c.nTargetSize);
    CVyrVectorBuffer target(c.nTargetSize);
    int nDestroyed = 0;
    CVyrBufferBase* p = new ProbeBuffer({}, &nDestroyed);
    EXPECT_EQ(target.Append(p), c.bResult);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(nDestroyed, 1);
    EXPECT_EQ(target.GetSize(), c.nTargetSize);
  }
}

TEST(VyrVectorBufferAppend, CopiesEveryKindInAndTakesOwnership) {
  // The cast to the base pointer gives the three factories one return type, which the loop below
  // needs in order to hold them in a single list.
  auto makeVector = [] { return static_cast<CVyrBufferBase*>(buftest::NewVector(Pattern(40, 10))); };
  auto makeList = [] {
    auto* list = new rst::CVyrListBuffer();
    // 15 bytes starting at 10 end with 24, so the second part starts at 25 and the list holds the
    // same 40 bytes as the other two kinds.
    CVyrBufferBase* a = buftest::NewVector(Pattern(15, 10));
    CVyrBufferBase* b = buftest::NewVector(Pattern(25, 25));
    list->Append(a);
    list->Append(b);
    return static_cast<CVyrBufferBase*>(list);
  };
  auto makeFile = [] {
    auto* file = new rst::CVyrFileBuffer();
    const auto bytes = Pattern(40, 10);
    file->SetSize(40);
    file->Write(bytes.data(), 40);
    return static_cast<CVyrBufferBase*>(file);
  };
  // The unary plus turns each captureless lambda into a plain function pointer; without it the
  // three lambdas would have different types and the braced list would not compile.
  for (auto make : {+makeVector, +makeList, +makeFile}) {
    CVyrBufferBase* p = make();
    SCOPED_TRACE(p->GetBufferTypeID());
    ASSERT_EQ(p->GetSize(), 40u);
    p->Seek(7, SEEK_SET);  // Append takes the whole buffer, not what is left of it.
    CVyrVectorBuffer target;
    const auto head = Pattern(10);
    ASSERT_TRUE(target.Copy(head.data(), 10));
    ASSERT_TRUE(target.Seek(6, SEEK_SET));
    EXPECT_TRUE(target.Append(p));
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(Bytes(target), Pattern(50));
    EXPECT_EQ(target.GetPosition(), 0u);
  }
}

TEST(VyrVectorBufferAppend, RefusalLeavesBothBuffersAsTheyWere) {
  struct Case {
    const char* pszName;
    bool bRefuseSeek;
    bool bShortRead;
    bool bOutOfMemory;
  };
  for (const Case& c : {Case{"seek refused", true, false, false}, Case{"short read", false, true, false},
                        Case{"out of memory", false, false, true}}) {
    SCOPED_TRACE(c.pszName);
    vyrtest::LogCapture log;
    CVyrVectorBuffer target;
    const auto head = Pattern(10);
    ASSERT_TRUE(target.Copy(head.data(), 10));
    ASSERT_TRUE(target.Seek(6, SEEK_SET));
    int nDestroyed = 0;
    // The source is large enough to need virtual memory when appended, and its counter shows
    // whether Append deleted it.
    auto* pProbe = new ProbeBuffer(Pattern(300000, 1), &nDestroyed);
    pProbe->m_bRefuseSeek = c.bRefuseSeek;
    pProbe->m_bShortRead = c.bShortRead;
    CVyrBufferBase* p = pProbe;
    {
      // The argument 0 makes allocation fail in the third case, while -1 leaves allocation working
      // so that the other two fail through the probe's own flags.
      buftest::ScopedAllocationFailure failure(c.bOutOfMemory ? 0 : -1);
      EXPECT_FALSE(target.Append(p));
    }
    // The caller still owns its buffer, and the target is unchanged.
    EXPECT_EQ(p, pProbe);
    EXPECT_EQ(nDestroyed, 0);
    EXPECT_EQ(Bytes(target), head);
    // A successful append would have rewound to 0, so a position of 6 shows that the refusal left
    // it alone or put it back.
    EXPECT_EQ(target.GetPosition(), 6u);
    delete p;
    EXPECT_EQ(nDestroyed, 1);
  }
}

TEST(VyrVectorBufferAppend, SizeThatWouldOverflowIsRefused) {
  CVyrVectorBuffer target(0x200);
  int nDestroyed = 0;
  auto* pHuge = new buftest::HugeClaimBuffer(&nDestroyed);
  CVyrBufferBase* p = pHuge;
  // The claimed size plus 0x200 must be checked for 32-bit overflow before any storage is sized
  // from it. The source remains the caller's and is deleted below.
  EXPECT_FALSE(target.Append(p));
  EXPECT_EQ(p, pHuge);
  EXPECT_EQ(target.GetSize(), 0x200u);
  delete p;
  EXPECT_EQ(nDestroyed, 1);
}

TEST(VyrVectorBufferAppend, NullAndItselfAreRefused) {
  CVyrVectorBuffer target(4);
  CVyrBufferBase* pNull = nullptr;
  EXPECT_FALSE(target.Append(pNull));
  // Created on the heap because Append takes ownership of what it accepts; accepting itself would
  // leave the buffer responsible for deleting itself.
  auto* pSelf = new CVyrVectorBuffer(4);
  CVyrBufferBase* p = pSelf;
  EXPECT_FALSE(pSelf->Append(p));
  EXPECT_EQ(p, pSelf);
  EXPECT_EQ(pSelf->GetSize(), 4u);
  delete pSelf;
}

// ------------------------------------------------------------------ allocator

struct AllocationCase {
  uint32_t nSize;
  bool bVirtual;
};

class VyrLargeBlockAllocatorPath : public ::testing::TestWithParam<AllocationCase> {};

TEST_P(VyrLargeBlockAllocatorPath, LargeArraysComeFromVirtualMemoryAndGoBackThere) {
  const AllocationCase& c = GetParam();
  // The counters are static and carry totals from earlier tests, so the differences from this
  // reading are what is checked.
  const auto before = CVyrLargeBlockAllocator::GetCounters();
  {
    // Lives in an inner scope so that its destructor has released the array before the second
    // reading is taken.
    CVyrVectorBuffer buffer(c.nSize);
    ASSERT_EQ(buffer.GetSize(), c.nSize);
    EXPECT_EQ(buffer.GetAllocator().IsVirtualBlock(buffer.GetPtr()), c.bVirtual);
    EXPECT_EQ(buffer.GetAllocator().GetVirtualBlockCount(), c.bVirtual ? 1u : 0u);
    // Fresh storage reads as zeros on either path.
    EXPECT_EQ(buffer.GetPtr()[0], 0);
    EXPECT_EQ(buffer.GetPtr()[c.nSize - 1], 0);
    const auto during = CVyrLargeBlockAllocator::GetCounters();
    EXPECT_EQ(during.nVirtualAllocations - before.nVirtualAllocations, c.bVirtual ? 1u : 0u);
    EXPECT_EQ(during.nHeapAllocations - before.nHeapAllocations, c.bVirtual ? 0u : 1u);
  }
  const auto after = CVyrLargeBlockAllocator::GetCounters();
  EXPECT_EQ(after.nVirtualReleases - before.nVirtualReleases, c.bVirtual ? 1u : 0u);
  EXPECT_EQ(after.nHeapReleases - before.nHeapReleases, c.bVirtual ? 0u : 1u);
}

// The limit is inclusive for the heap: 102400 bytes (100 * 1024) still come from it, and 102401 is
// the first size served by virtual memory.
INSTANTIATE_TEST_SUITE_P(Sizes, VyrLargeBlockAllocatorPath,
                         ::testing::Values(AllocationCase{1000, false}, AllocationCase{102400, false},
                                           AllocationCase{102401, true}, AllocationCase{200000, true},
                                           AllocationCase{26 * 1024 * 1024, true}));

TEST(VyrLargeBlockAllocator, GrowingPastTheThresholdMovesTheArrayToVirtualMemory) {
  const auto before = CVyrLargeBlockAllocator::GetCounters();
  {
    CVyrVectorBuffer buffer;
    const auto bytes = Pattern(1000);
    ASSERT_TRUE(buffer.Copy(bytes.data(), 1000));
    ASSERT_FALSE(buffer.GetAllocator().IsVirtualBlock(buffer.GetPtr()));
    ASSERT_TRUE(buffer.SetSize(150000));
    EXPECT_TRUE(buffer.GetAllocator().IsVirtualBlock(buffer.GetPtr()));
    // Read straight from the new array: the first 1000 bytes must have been carried over when the
    // storage changed kind.
    EXPECT_EQ(std::vector<uint8_t>(buffer.GetPtr(), buffer.GetPtr() + 1000), bytes);
    const auto during = CVyrLargeBlockAllocator::GetCounters();
    // The small array went back to the heap as soon as it was replaced.
    EXPECT_EQ(during.nHeapReleases - before.nHeapReleases, 1u);
  }
  const auto after = CVyrLargeBlockAllocator::GetCounters();
  EXPECT_EQ(after.nVirtualAllocations - before.nVirtualAllocations, 1u);
  EXPECT_EQ(after.nVirtualReleases - before.nVirtualReleases, 1u);
}

TEST(VyrLargeBlockAllocator, NegativeRequestsCountAsNothingAndFailuresThrow) {
  CVyrLargeBlockAllocator allocator;
  // The count is signed, so a negative value can arrive. It is treated like 0 and gives null
  // instead of being turned into a huge unsigned size.
  EXPECT_EQ(allocator.Allocate(-5), nullptr);
  EXPECT_EQ(allocator.Allocate(0), nullptr);
  allocator.Release(nullptr);
  {
    buftest::ScopedAllocationFailure failure;
    try {
      allocator.Allocate(200000);
      FAIL() << "no exception";
    } catch (const std::bad_alloc& e) {
      EXPECT_STREQ(e.what(), "bad allocation");
    }
  }
  // A failed request must not leave an entry in the block list, or the destructor would try to
  // release a block that was never obtained.
  EXPECT_EQ(allocator.GetVirtualBlockCount(), 0u);
  // A block still listed when the allocator goes is given back.
  const auto before = CVyrLargeBlockAllocator::GetCounters();
  {
    CVyrLargeBlockAllocator scoped;
    // The result is deliberately not released, which leaves the destructor as the one place that
    // can raise the release counter.
    ASSERT_NE(scoped.Allocate(200000), nullptr);
  }
  EXPECT_EQ(CVyrLargeBlockAllocator::GetCounters().nVirtualReleases - before.nVirtualReleases, 1u);
}

}  // namespace
