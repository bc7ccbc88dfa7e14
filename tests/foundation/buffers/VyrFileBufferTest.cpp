/*
 * Exercises a byte buffer kept in a temporary file, and the file wrapper with its own handle. The
 * buffer has no file until SetSize makes one, and SetSize also sets the logical size at which
 * Write stops, so the tests size first, then write, then seek back before they read. Some results
 * are checked through the buffer and again through a separate stream on its path. The append tests
 * follow ownership: the source pointer becomes null once the buffer has consumed it and keeps its
 * value when the buffer refuses.
 */
#include "foundation/buffers/VyrFileBuffer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "VyrBufferTestSupport.h"
#include "common/TestSupport.h"
#include "foundation/buffers/VyrFile.h"
#include "foundation/buffers/VyrListBuffer.h"
#include "foundation/buffers/VyrVectorBuffer.h"

using buftest::Contents;
using buftest::NewVector;
using buftest::Pattern;
using buftest::ProbeBuffer;
using rst::CVyrBufferBase;
using rst::CVyrFileBuffer;

namespace {

namespace fs = std::filesystem;

// Reads through a stream of its own, so it sees what has reached the file, not what the buffer
// believes it holds. A path that cannot be opened gives an empty vector.
std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file buffer of n pattern bytes, written through the buffer.
void Fill(CVyrFileBuffer& buffer, uint32_t n, uint32_t nStart = 0) {
  // The size comes first because Write stops at it. A failed ASSERT leaves only this helper; the
  // calling test runs on with whatever state the buffer has.
  ASSERT_TRUE(buffer.SetSize(n));
  const auto bytes = Pattern(n, nStart);
  ASSERT_EQ(buffer.Write(bytes.data(), n), n);
  ASSERT_TRUE(buffer.Seek(0, SEEK_SET));
}

// ------------------------------------------------------------------ life of the file

TEST(VyrFileBufferLifetime, TemporaryFileHoldsTheBytesAndGoesWithTheBuffer) {
  // Declared outside the block so that the path can still be checked after the buffer is gone.
  std::string path;
  {
    CVyrFileBuffer buffer;
    EXPECT_STREQ(buffer.GetFilePath(), "");
    EXPECT_FALSE(buffer.IsFileOpen());
    ASSERT_TRUE(buffer.SetSize(100));
    path = buffer.GetFilePath();
    ASSERT_FALSE(path.empty());
    // rfind with start 0 can match only at the front, so a result of 0 means the name begins with
    // these letters.
    EXPECT_EQ(fs::path(path).filename().string().rfind("QV", 0), 0u) << path;
    const auto bytes = Pattern(100);
    ASSERT_EQ(buffer.Write(bytes.data(), 100), 100u);
    // Written bytes are in the file at once.
    EXPECT_EQ(FileBytes(path), bytes);
    // The write left the position at 100, the end, where a read would deliver nothing.
    ASSERT_TRUE(buffer.Seek(0, SEEK_SET));
    std::vector<uint8_t> out(100);
    EXPECT_EQ(buffer.Read(out.data(), 100), 100u);
    EXPECT_EQ(out, bytes);
  }
  EXPECT_FALSE(fs::exists(path));
}

TEST(VyrFileBufferLifetime, FileWrittenFromAnotherThreadIsStillDeleted) {
  struct Case {
    const char* pszName;
    bool bDestroyOnWorker;
  };
  for (const Case& c : {Case{"destroyed by creator", false}, Case{"destroyed by worker", true}}) {
    SCOPED_TRACE(c.pszName);
    // Held by a raw pointer so that either thread can destroy it.
    auto* pBuffer = new CVyrFileBuffer();
    std::string path;
    bool bWritten = false;
    std::thread worker([&] {
      const auto bytes = Pattern(5000);
      bWritten = pBuffer->SetSize(5000) && pBuffer->Write(bytes.data(), 5000) == 5000;
      path = pBuffer->GetFilePath();
    });
    // The join must come before bWritten and path are read: the worker writes both without a lock.
    worker.join();
    ASSERT_TRUE(bWritten);
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 5000u);
    EXPECT_EQ(Contents(*pBuffer), Pattern(5000));
    if (c.bDestroyOnWorker) {
      // Joined in the same statement, so the destructor has finished before the path is checked.
      std::thread([pBuffer] { delete pBuffer; }).join();
    } else {
      delete pBuffer;
    }
    EXPECT_FALSE(fs::exists(path));
  }
}

TEST(VyrFileBufferLifetime, WithoutFileEverythingFails) {
  CVyrFileBuffer buffer;
  uint8_t bytes[4] = {1, 2, 3, 4};
  EXPECT_EQ(buffer.Read(bytes, 4), 0u);
  EXPECT_EQ(buffer.Write(bytes, 4), 0u);
  EXPECT_FALSE(buffer.Seek(0, SEEK_SET));
  EXPECT_EQ(buffer.GetSize(), 0u);
  EXPECT_EQ(buffer.GetPtr(), nullptr);
  EXPECT_EQ(buffer.DetachFirstBlock(), nullptr);
  EXPECT_EQ(buffer.GetBufferTypeID(), rst::FILEBUFFER);
}

TEST(VyrFileBufferLifetime, SetSizeZeroMakesTheFileButReportsFailure) {
  std::string path;
  {
    CVyrFileBuffer buffer;
    // A false result here does not mean that there is no file: it exists, is open, and goes with
    // the buffer.
    EXPECT_FALSE(buffer.SetSize(0));  // seeking an empty buffer fails
    path = buffer.GetFilePath();
    EXPECT_TRUE(buffer.IsFileOpen());
    EXPECT_TRUE(fs::exists(path));
  }
  EXPECT_FALSE(fs::exists(path));
}

// ------------------------------------------------------------------ read, write, seek

TEST(VyrFileBufferTransfer, WriteStopsAtTheLogicalSize) {
  CVyrFileBuffer buffer;
  Fill(buffer, 100);
  ASSERT_TRUE(buffer.Seek(90, SEEK_SET));
  // The first ten values are 200 to 209, which cannot be mistaken for the 90 to 99 they replace.
  const auto source = Pattern(120, 200);
  // From position 90 of 100 only 10 of the 120 bytes fit. The position is then 100, so the next
  // write stores nothing.
  EXPECT_EQ(buffer.Write(source.data(), 120), 10u);
  EXPECT_EQ(buffer.GetPosition(), 100u);
  EXPECT_EQ(buffer.Write(source.data(), 1), 0u);
  auto expected = Pattern(90);
  expected.insert(expected.end(), source.begin(), source.begin() + 10);
  EXPECT_EQ(Contents(buffer), expected);
  EXPECT_EQ(FileBytes(buffer.GetFilePath()), expected);
}

TEST(VyrFileBufferTransfer, ReadOfBytesNeverWrittenFails) {
  // The logical size does not extend the file; bytes that are not in the
  // file cannot be read.
  CVyrFileBuffer buffer;
  ASSERT_TRUE(buffer.SetSize(50));
  std::vector<uint8_t> out(50);
  EXPECT_EQ(buffer.Read(out.data(), 50), 0u);
  EXPECT_EQ(buffer.GetPosition(), 0u);
  // Writing behind a gap fills the gap with zeros.
  ASSERT_TRUE(buffer.Seek(40, SEEK_SET));
  // Starts at 1 so that no tail byte is zero and the tail cannot pass for the filled gap.
  const auto tail = Pattern(10, 1);
  ASSERT_EQ(buffer.Write(tail.data(), 10), 10u);
  std::vector<uint8_t> expected(40, 0);
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(Contents(buffer), expected);
}

TEST(VyrFileBufferTransfer, ReadAfterWriteAndWriteAfterReadKeepTheirPlace) {
  CVyrFileBuffer buffer;
  Fill(buffer, 20);
  std::vector<uint8_t> out(5);
  ASSERT_EQ(buffer.Read(out.data(), 5), 5u);
  const uint8_t patch[3] = {0xA1, 0xA2, 0xA3};
  // No Seek stands between these calls; the buffer itself has to carry the position from reading
  // to writing and back.
  ASSERT_EQ(buffer.Write(patch, 3), 3u);      // bytes 5..7
  ASSERT_EQ(buffer.Read(out.data(), 2), 2u);  // bytes 8, 9
  EXPECT_EQ(out[0], 8);
  EXPECT_EQ(out[1], 9);
  auto expected = Pattern(20);
  expected[5] = 0xA1;
  expected[6] = 0xA2;
  expected[7] = 0xA3;
  EXPECT_EQ(Contents(buffer), expected);
}

struct FileSeekCase {
  uint32_t nStart;
  int32_t offset;
  int32_t origin;
  bool bResult;
  uint32_t nPosition;
  uint32_t nMoved;
};

class VyrFileBufferSeek : public ::testing::TestWithParam<FileSeekCase> {};

TEST_P(VyrFileBufferSeek, ClampsAndMovesTheFilePointer) {
  const FileSeekCase& c = GetParam();
  CVyrFileBuffer buffer;
  Fill(buffer, 100);
  ASSERT_TRUE(buffer.Seek(static_cast<int32_t>(c.nStart), SEEK_SET));
  // No case expects this value, so a Seek that succeeds without setting the distance is noticed.
  uint32_t nMoved = 0xDEAD;
  EXPECT_EQ(buffer.Seek(c.offset, c.origin, &nMoved), c.bResult);
  EXPECT_EQ(buffer.GetPosition(), c.nPosition);
  EXPECT_EQ(buffer.GetRemainingSize(), 100 - c.nPosition);
  // The distance is compared only after a successful Seek; a failed one promises nothing about it.
  if (c.bResult) {
    EXPECT_EQ(nMoved, c.nMoved);
  }
  // The file pointer is where the position says.
  uint8_t byte = 0;
  // At position 100 no byte is left, so the read must return 0 instead.
  if (c.nPosition < 100) {
    ASSERT_EQ(buffer.Read(&byte, 1), 1u);
    EXPECT_EQ(byte, Pattern(100)[c.nPosition]);
  } else {
    EXPECT_EQ(buffer.Read(&byte, 1), 0u);
  }
}

// The distance counts from the chosen origin, without sign. From position 10, -30 against the end
// gives position 70 and distance 30, not 60. An offset of 50 past the end is clamped to 100,
// distance 0; -20 from position 10 is clamped to 0, distance 10. The unknown origin 9 fails and
// leaves the position at 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, VyrFileBufferSeek,
    ::testing::Values(FileSeekCase{0, 50, SEEK_END, true, 100, 0}, FileSeekCase{10, -20, SEEK_CUR, true, 0, 10},
                      FileSeekCase{10, 30, SEEK_CUR, true, 40, 30}, FileSeekCase{10, -30, SEEK_END, true, 70, 30},
                      FileSeekCase{10, 250, SEEK_SET, true, 100, 100}, FileSeekCase{10, 5, 9, false, 10, 0}));

// ------------------------------------------------------------------ append

TEST(VyrFileBufferAppend, VectorBufferLandsBehindAndThePositionReturns) {
  CVyrFileBuffer buffer;
  Fill(buffer, 100);
  // A position in the middle shows that Append writes at the end, not here, and then restores it.
  ASSERT_TRUE(buffer.Seek(40, SEEK_SET));
  // Values 100 to 129 continue the first hundred, so the result must equal one unbroken pattern of
  // 130.
  CVyrBufferBase* p = NewVector(Pattern(30, 100));
  EXPECT_TRUE(buffer.Append(p));
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(buffer.GetSize(), 130u);
  EXPECT_EQ(buffer.GetPosition(), 40u);
  EXPECT_EQ(Contents(buffer), Pattern(130));
}

TEST(VyrFileBufferAppend, FileAndListBuffersAreCopiedInPieces) {
  // More than one copy block, so that the piecewise copy is exercised.
  constexpr uint32_t kSize = 2621440 + 123;
  auto makeFile = [] {
    auto* pFile = new CVyrFileBuffer();
    const auto bytes = Pattern(kSize, 7);
    pFile->SetSize(kSize);
    // The position stays at the end of the source, so Append has to rewind it before copying.
    pFile->Write(bytes.data(), kSize);
    return static_cast<CVyrBufferBase*>(pFile);
  };
  auto makeList = [] {
    auto* pList = new rst::CVyrListBuffer();
    CVyrBufferBase* a = NewVector(Pattern(1000000, 7));
    // Starts where the first part stopped, so both parts read as one run although a part boundary
    // falls inside the copy.
    CVyrBufferBase* b = NewVector(Pattern(kSize - 1000000, 7 + 1000000));
    pList->Append(a);
    pList->Append(b);
    return static_cast<CVyrBufferBase*>(pList);
  };
  // The unary plus turns each lambda into a plain function pointer; without it the two have
  // different types and cannot share a list.
  for (auto make : {+makeFile, +makeList}) {
    CVyrBufferBase* p = make();
    SCOPED_TRACE(p->GetBufferTypeID());
    // The path is copied now because a successful Append deletes the source. It stays empty for
    // the list buffer, which skips the file check below.
    const std::string sourcePath =
        p->GetBufferTypeID() == rst::FILEBUFFER ? static_cast<CVyrFileBuffer*>(p)->GetFilePath() : "";
    CVyrFileBuffer buffer;
    // Seven bytes of its own, 0 to 6, precede a source that starts at 7, so the sum is again one
    // pattern.
    Fill(buffer, 7);
    EXPECT_TRUE(buffer.Append(p));
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(buffer.GetSize(), kSize + 7);
    EXPECT_TRUE(Contents(buffer) == Pattern(kSize + 7));
    if (!sourcePath.empty()) {
      EXPECT_FALSE(fs::exists(sourcePath));
    }
  }
}

TEST(VyrFileBufferAppend, EmptyBufferIsDeletedAndSucceedsOnlyWithoutFile) {
  struct Case {
    bool bOpenFirst;
    bool bResult;
  };
  // An empty source is consumed in both cases. With a file open the result is false even so, which
  // means that false alone does not tell the caller it still owns the source; the pointer does.
  for (const Case& c : {Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(c.bOpenFirst);
    CVyrFileBuffer buffer;
    if (c.bOpenFirst) Fill(buffer, 10);
    int nDestroyed = 0;
    CVyrBufferBase* p = new ProbeBuffer({}, &nDestroyed);
    EXPECT_EQ(buffer.Append(p), c.bResult);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(nDestroyed, 1);
  }
}

TEST(VyrFileBufferAppend, RefusalLeavesBothBuffersAsTheyWere) {
  CVyrFileBuffer buffer;
  Fill(buffer, 20);
  ASSERT_TRUE(buffer.Seek(5, SEEK_SET));
  int nDestroyed = 0;
  auto* pProbe = new ProbeBuffer(Pattern(10), &nDestroyed);
  // Makes Append fail when it positions the source, before the target has changed.
  pProbe->m_bRefuseSeek = true;
  CVyrBufferBase* p = pProbe;
  EXPECT_FALSE(buffer.Append(p));
  EXPECT_EQ(p, pProbe);
  EXPECT_EQ(nDestroyed, 0);
  EXPECT_EQ(buffer.GetSize(), 20u);
  EXPECT_EQ(buffer.GetPosition(), 5u);
  // The refused source still belongs to the test.
  delete p;

  CVyrBufferBase* pNull = nullptr;
  EXPECT_FALSE(buffer.Append(pNull));
  // This buffer lives on the stack, so an Append that took ownership of it would delete an object
  // that was never allocated with new.
  CVyrBufferBase* pSelf = &buffer;
  EXPECT_FALSE(buffer.Append(pSelf));
  EXPECT_EQ(Contents(buffer), Pattern(20));
}

// ------------------------------------------------------------------ the file wrapper

class VyrFileTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so file names cannot clash between tests.
  vyrtest::TempFolder m_folder;
};

TEST_F(VyrFileTest, FlushOnlyAfterMoreThan1024Bytes) {
  CVyrFile file;
  ASSERT_TRUE(file.OpenReadWrite(m_folder.File("flush.bin").c_str()));
  const auto bytes = Pattern(1025);
  ASSERT_EQ(file.Write(bytes.data(), 1024), 1024u);
  EXPECT_TRUE(file.Flush());
  // Flush returned true and yet left all 1024 bytes counted: the limit must be exceeded, not just
  // reached. One byte more makes 1025, and the next Flush brings the count to 0.
  EXPECT_EQ(file.GetUnflushedByteCount(), 1024u);
  ASSERT_EQ(file.Write(bytes.data(), 1), 1u);
  EXPECT_TRUE(file.Flush());
  EXPECT_EQ(file.GetUnflushedByteCount(), 0u);
  EXPECT_TRUE(file.Close());
  EXPECT_TRUE(file.IsClosed());
  EXPECT_EQ(fs::file_size(m_folder.File("flush.bin")), 1025u);
  // Closed: nothing works, closing again is fine.
  EXPECT_FALSE(file.Flush());
  EXPECT_EQ(file.Write(bytes.data(), 1), 0u);
  // The null target is never written to, since a closed file delivers no bytes.
  EXPECT_EQ(file.Read(nullptr, 1), 0u);
  EXPECT_TRUE(file.Close());
}

TEST_F(VyrFileTest, DispositionsFollowTheSystemRules) {
  const std::string path = m_folder.File("d.bin");
  const std::string missing = m_folder.File("missing.bin");
  {
    CVyrFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CVyrFile::kGenericWrite));
    ASSERT_EQ(file.Write("abcdef", 6), 6u);
  }
  struct Case {
    const char* pszName;
    const std::string* pPath;
    uint32_t dwAccess;
    uint32_t dwDisposition;
    bool bOpens;
    uint64_t nSizeAfter;  // of the file once opened
  };
  const Case cases[] = {
      {"open existing", &path, CVyrFile::kGenericRead, CVyrFile::kOpenExisting, true, 6},
      {"open missing", &missing, CVyrFile::kGenericRead, CVyrFile::kOpenExisting, false, 0},
      {"create new on existing", &path, CVyrFile::kGenericWrite, CVyrFile::kCreateNew, false, 6},
      {"open always keeps", &path, CVyrFile::kGenericRead | CVyrFile::kGenericWrite, CVyrFile::kOpenAlways, true, 6},
      {"truncate existing", &path, CVyrFile::kGenericWrite, CVyrFile::kTruncateExisting, true, 0},
      {"bad disposition", &path, CVyrFile::kGenericRead, 77, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    {
      // Puts six bytes back before each row, since an earlier row may have truncated the file. The
      // inner scope ends this object before the open under test.
      CVyrFile setup;
      ASSERT_TRUE(setup.Open(path.c_str(), CVyrFile::kGenericWrite));
      ASSERT_EQ(setup.Write("abcdef", 6), 6u);
    }
    CVyrFile file;
    EXPECT_EQ(file.Open(c.pPath->c_str(), c.dwAccess, c.dwDisposition, CVyrFile::kAttributeArchive), c.bOpens);
    EXPECT_EQ(file.IsOpen(), c.bOpens);
    // For rows that must not open, nSizeAfter is not compared.
    if (c.bOpens) {
      EXPECT_EQ(fs::file_size(*c.pPath), c.nSizeAfter);
    }
  }
  // The failed open must not have created the file as a side effect.
  EXPECT_FALSE(fs::exists(missing));
}

TEST_F(VyrFileTest, ReadBackThroughTheSameHandle) {
  CVyrFile file;
  ASSERT_TRUE(file.OpenReadWrite(m_folder.File("rw.bin").c_str()));
  const auto bytes = Pattern(300);
  ASSERT_EQ(file.Write(bytes.data(), 300), 300u);
  // Moves to 300 - 100 = 200, so the read below asks for 200 bytes but gets the last 100.
  ASSERT_TRUE(file.SetPointer(-100, CVyrFile::kFileEnd));
  std::vector<uint8_t> out(200);
  EXPECT_EQ(file.Read(out.data(), 200), 100u);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 100), Pattern(100, 200));
  // Writing after a read that hit the end still works.
  ASSERT_EQ(file.Write(bytes.data(), 10), 10u);
  ASSERT_TRUE(file.SetPointer(0, CVyrFile::kFileBegin));
  // A target before the start and an unknown origin are both refused.
  EXPECT_FALSE(file.SetPointer(-1, CVyrFile::kFileBegin));
  EXPECT_FALSE(file.SetPointer(0, 9));
  // Opening again closes the first handle.
  ASSERT_TRUE(file.Open(m_folder.File("other.bin").c_str(), CVyrFile::kGenericWrite));
  // The 300 bytes first written plus the 10 added at the end.
  EXPECT_EQ(fs::file_size(m_folder.File("rw.bin")), 310u);
}

}  // namespace
