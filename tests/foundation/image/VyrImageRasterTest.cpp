/*
 * Checks how an image raster creates, sizes, copies and joins its pixel data, and that its record
 * keeps matching the buffer. The fixture replaces the pause and allocation hooks with a static
 * probe, so failed allocations can be staged and counted without waiting. Most tests build a small
 * patterned image, read its bytes back and compare them with a copy taken beforehand. That copy
 * must come first where an operation empties its source, as Attach and PutContent do. The last
 * test builds a page large enough to move a band to a file.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/log/LogFile.h"
#include "foundation/image/VyrImageRaster.h"
#include "foundation/buffers/VyrListBuffer.h"

namespace {

// Receives log lines from construction to destruction. The destructor sets the sink to null, not
// to an earlier one, so captures must not be nested.
class LogCapture {
 public:
  LogCapture() { CLogFile::SetLineSinkForTesting(&LogCapture::Sink, this); }
  ~LogCapture() { CLogFile::SetLineSinkForTesting(nullptr, nullptr); }
  // The level is a parameter because the tests look for an information line as well as for errors.
  bool Has(uint32_t level, const std::string& text) const {
    for (const auto& [lineLevel, line] : m_lines) {
      if (lineLevel == level && line.find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  }

 private:
  static void Sink(void* context, uint32_t level, const char* text) {
    static_cast<LogCapture*>(context)->m_lines.emplace_back(level, text);
  }
  std::vector<std::pair<uint32_t, std::string>> m_lines;
};

// Counts the pauses and allocation requests of SetSize and fails the first
// `failures` requests of one kind, so the retry paths run without waiting.
struct RetryProbe {
  // Static because the hooks are plain functions without a context argument. The values outlive a
  // test, so Reset has to run before each one.
  static inline int sleeps = 0;
  static inline uint32_t sleptMs = 0;
  static inline int sizeRequests = 0;
  static inline int pointerRequests = 0;
  static inline int sizeFailures = 0;
  static inline int pointerFailures = 0;

  static void Sleep(uint32_t ms) {
    ++sleeps;
    sleptMs += ms;
  }
  static bool Allow(CVyrImageRaster::AllocationStep step, uint32_t) {
    if (step == CVyrImageRaster::AllocationStep::BufferSize) {
      ++sizeRequests;
      // Compares first and counts down afterwards. With 3 failures the values seen are 3, 2, 1 and
      // 0, so three requests fail and the fourth passes; below zero, requests keep passing.
      return sizeFailures-- <= 0;
    }
    ++pointerRequests;
    return pointerFailures-- <= 0;
  }
  static void Reset() {
    sleeps = 0;
    sleptMs = 0;
    sizeRequests = pointerRequests = 0;
    sizeFailures = pointerFailures = 0;
  }
};

class ImageRasterTest : public ::testing::Test {
 protected:
  // The counters are cleared before the hooks go in, so a test starts from zero with no failures
  // planned.
  void SetUp() override {
    RetryProbe::Reset();
    CVyrImageRaster::SetSleepHookForTesting(&RetryProbe::Sleep);
    CVyrImageRaster::SetAllocationHookForTesting(&RetryProbe::Allow);
  }
  // The hooks are global to the class, so they are taken out again before other tests allocate.
  void TearDown() override {
    CVyrImageRaster::SetSleepHookForTesting(nullptr);
    CVyrImageRaster::SetAllocationHookForTesting(nullptr);
  }
};

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) {
    // The i >> 8 term shifts the sequence by one after each 256 bytes, so a block misplaced by 256
    // bytes does not compare equal by chance.
    bytes[i] = static_cast<uint8_t>(seed + i * 13 + (i >> 8));
  }
  return bytes;
}

std::vector<uint8_t> ReadAll(CVyrImageRaster& image) {
  std::vector<uint8_t> bytes(image.GetSize());
  if (!bytes.empty()) {
    // Reads through Seek and Read instead of GetPtr, so bytes in list blocks or in a file come
    // back without asking for one contiguous block. It leaves the read position at the end.
    EXPECT_TRUE(image.Seek(0, SEEK_SET));
    EXPECT_EQ(image.Read(bytes.data(), static_cast<uint32_t>(bytes.size())), bytes.size());
  }
  return bytes;
}

// An 8-bit image of `height` lines of `width` bytes filled from `seed`.
void MakeGray(CVyrImageRaster& image, int32_t width, int32_t height, uint8_t seed) {
  // At 8 bits a line has no padding, so the size is width * height and the pattern covers all of
  // it.
  ASSERT_TRUE(image.CreateImage(width, height, 8));
  const std::vector<uint8_t> bytes = Pattern(image.GetSize(), seed);
  std::memcpy(image.GetPtr(), bytes.data(), bytes.size());
}

// ------------------------------------------------------------ creation

struct CreateCase {
  int32_t width;
  int32_t height;
  int32_t bpp;
  // When false, the fields below are not looked at; the test just expects an image without bytes.
  bool ok;
  int32_t spp;
  int32_t bps;
  int32_t sync;
  uint32_t size;
};

// ImageRasterTest is a plain fixture, so the parameter interface is added beside it to get both
// the probe and the cases.
class CreateImageSizes : public ImageRasterTest, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(CreateImageSizes, GivesTheFormatAndSizeOfTheDepth) {
  const CreateCase& c = GetParam();
  CVyrImageRaster image;
  ASSERT_EQ(image.CreateImage(c.width, c.height, c.bpp), c.ok);
  if (!c.ok) {
    EXPECT_EQ(image.GetSize(), 0u);
    return;
  }
  const VYRIMAGEINFO& info = *image.GetImageInfo();
  EXPECT_EQ(info.cbSize, 128u);
  EXPECT_EQ(info.lSpp, c.spp);
  EXPECT_EQ(info.lBps, c.bps);
  EXPECT_EQ(info.lSync, c.sync);
  EXPECT_EQ(info.lRGBOrder, PIXEL_ORDER);
  EXPECT_EQ(image.GetSize(), c.size);
  EXPECT_EQ(info.ullDataSize, c.size);
  // The record repeats the buffer address, and the two must agree after each allocation.
  EXPECT_EQ(info.lpData, image.GetPtr());
  EXPECT_EQ(image.GetBpp(), static_cast<uint32_t>(c.bpp));
}

// Lines round up to whole bytes: 101 pixels of 12 bits are 1212 bits, which take 152 bytes, and
// two lines take 304. A depth of 48 splits into three 16-bit samples, while 4 is not supported.
INSTANTIATE_TEST_SUITE_P(
    Depths, CreateImageSizes,
    ::testing::Values(CreateCase{100, 10, 24, true, 3, 8, 300, 3000}, CreateCase{100, 10, 1, true, 1, 1, 13, 130},
                      CreateCase{7, 3, 1, true, 1, 1, 1, 3}, CreateCase{100, 10, 8, true, 1, 8, 100, 1000},
                      CreateCase{101, 2, 12, true, 1, 12, 152, 304}, CreateCase{100, 10, 16, true, 1, 16, 200, 2000},
                      CreateCase{100, 10, 48, true, 3, 16, 600, 6000}, CreateCase{100, 10, 4, false, 0, 0, 0, 0},
                      CreateCase{0, 10, 8, false, 0, 0, 0, 0}, CreateCase{100, -1, 8, false, 0, 0, 0, 0}));

// cbSize stays 0, which CreateImageEx accepts. A sync of 0 asks it to work out the line length.
VYRIMAGEINFO ColourRecord(int32_t width, int32_t height, int32_t sync, int32_t order) {
  VYRIMAGEINFO info{};
  info.lWidth = width;
  info.lHeight = height;
  info.lSync = sync;
  info.lSpp = 3;
  info.lBps = 8;
  info.lRGBOrder = order;
  return info;
}

TEST_F(ImageRasterTest, CreateImageExKeepsAGivenLineLengthAndOrder) {
  CVyrImageRaster padded;
  VYRIMAGEINFO info = ColourRecord(100, 4, 304, PIXEL_ORDER);
  ASSERT_TRUE(padded.CreateImageEx(&info));
  EXPECT_EQ(padded.GetSync(), 304u);
  EXPECT_EQ(padded.GetSize(), 304u * 4);

  CVyrImageRaster planes;
  info = ColourRecord(100, 4, 100, LINE_ORDER);
  ASSERT_TRUE(planes.CreateImageEx(&info));
  EXPECT_EQ(planes.GetRGBOrder(), static_cast<uint32_t>(LINE_ORDER));
  // One image line covers the three plane lines, 3 * 100 bytes, while GetSync stays at 100.
  EXPECT_EQ(planes.GetLineSize(), 300u);
  EXPECT_EQ(planes.GetSize(), 3u * 100 * 4);
}

TEST_F(ImageRasterTest, CreateImageExComputesTheLineAndSwitchesToPixelOrder) {
  CVyrImageRaster image;
  // Without a given length the line is computed for interleaved samples, 10 * 3 = 30 bytes, so the
  // requested plane order cannot be kept.
  VYRIMAGEINFO info = ColourRecord(10, 2, 0, LINE_ORDER);
  ASSERT_TRUE(image.CreateImageEx(&info));
  EXPECT_EQ(image.GetSync(), 30u);
  EXPECT_EQ(image.GetRGBOrder(), static_cast<uint32_t>(PIXEL_ORDER));
  EXPECT_EQ(image.GetSize(), 60u);
}

// A host's 68-byte record carries nothing from lFileType on: those fields
// must not keep what an earlier image left there.
TEST_F(ImageRasterTest, ShortRecordResetsWhatItDoesNotCarry) {
  CVyrImageRaster image;
  // Fills the fields behind the short record with values other than zero, so that a leftover would
  // show below.
  VYRIMAGEINFO earlier = ColourRecord(8, 2, 0, PIXEL_ORDER);
  earlier.lCompType = COMPTYPE_JPEG;
  earlier.lCompArgument = 75;
  earlier.lPixelFlavor = 1;
  earlier.lRealImageHeight = 999;
  earlier.lFileType = 1;
  ASSERT_TRUE(image.CreateImageEx(&earlier));
  ASSERT_EQ(image.GetCompType(), static_cast<uint32_t>(COMPTYPE_JPEG));

  // Exactly 68 bytes on the heap: ASan reports any read past them.
  VYRIMAGEINFO full = ColourRecord(5, 3, 0, PIXEL_ORDER);
  // The size field tells CreateImageEx how many bytes it may read from the caller.
  full.cbSize = 68;
  full.lXResolution = 300;
  full.lYResolution = 200;
  std::unique_ptr<uint8_t[]> shortRecord(new uint8_t[68]);
  std::memcpy(shortRecord.get(), &full, 68);
  ASSERT_TRUE(image.CreateImageEx(reinterpret_cast<const VYRIMAGEINFO*>(shortRecord.get())));

  const VYRIMAGEINFO& info = *image.GetImageInfo();
  // The image's own record has its full size, whatever the size of the one passed in.
  EXPECT_EQ(info.cbSize, 128u);
  EXPECT_EQ(info.lWidth, 5);
  EXPECT_EQ(info.lHeight, 3);
  EXPECT_EQ(info.lXResolution, 300);
  EXPECT_EQ(info.lYResolution, 200);
  EXPECT_EQ(info.lFileType, 0);
  EXPECT_EQ(info.lCompType, 0);
  EXPECT_EQ(info.lCompArgument, 0);
  EXPECT_EQ(info.lPixelFlavor, 0);
  EXPECT_EQ(info.lRealImageHeight, 0);
  EXPECT_EQ(image.GetSize(), 45u);
}

TEST_F(ImageRasterTest, CreateImageExRefusesUnusableRecords) {
  struct Bad {
    const char* what;
    VYRIMAGEINFO info;
  };
  std::vector<Bad> cases;
  VYRIMAGEINFO base = ColourRecord(10, 10, 0, PIXEL_ORDER);
  cases.push_back({"record shorter than 68 bytes", base});
  // One byte below the shortest accepted record. A size of 0, as in the other cases, is not what
  // gets refused here.
  cases.back().info.cbSize = 67;
  cases.push_back({"no width", base});
  cases.back().info.lWidth = 0;
  cases.push_back({"negative height", base});
  cases.back().info.lHeight = -5;
  cases.push_back({"no samples", base});
  cases.back().info.lSpp = 0;

  for (const Bad& bad : cases) {
    CVyrImageRaster image;
    EXPECT_FALSE(image.CreateImageEx(&bad.info)) << bad.what;
    EXPECT_EQ(image.GetSize(), 0u) << bad.what;
  }
  CVyrImageRaster image;
  EXPECT_FALSE(image.CreateImageEx(nullptr));
}

// Sizes that wrap in 32 bits (or are simply absurd) are refused before any
// allocation is asked for.
TEST_F(ImageRasterTest, OversizedImagesAreRefusedWithoutAllocating) {
  struct Oversize {
    const char* what;
    VYRIMAGEINFO info;
  };
  std::vector<Oversize> cases;
  VYRIMAGEINFO wraps = ColourRecord(1, 4, 0x40000000, PIXEL_ORDER);  // 4 x 2^30 = 2^32 -> 0 in 32 bits
  cases.push_back({"height x line wraps to 0", wraps});
  // 3 * 0x55555556 is 0x100000002, which would leave 2 in 32 bits: a tiny buffer for a huge line.
  cases.push_back({"three plane lines wrap", ColourRecord(1, 1, 0x55555556, LINE_ORDER)});
  cases.push_back({"negative line length", ColourRecord(1, 2, -1, PIXEL_ORDER)});
  // The line length is 0 here, so it is derived from the width: 0x7FFFFFFF pixels of 3 bytes do
  // not fit in 32 bits.
  cases.push_back({"line length from width wraps", ColourRecord(0x7FFFFFFF, 1, 0, PIXEL_ORDER)});
  cases.push_back({"beyond the sane bound", ColourRecord(1, 0x7FFFFFFF, 3, PIXEL_ORDER)});

  for (const Oversize& c : cases) {
    RetryProbe::Reset();
    CVyrImageRaster image;
    EXPECT_FALSE(image.CreateImageEx(&c.info)) << c.what;
    // No request may have reached the allocation step, so the sizes must be checked before it.
    EXPECT_EQ(RetryProbe::sizeRequests, 0) << c.what;
    EXPECT_EQ(image.GetSize(), 0u) << c.what;
  }
}

// ------------------------------------------------------------ SetSize retries

TEST_F(ImageRasterTest, SmallSizeFailsAfterOneTryAndOnePause) {
  LogCapture log;
  // More failures than SetSize has tries, so it must give up by itself.
  RetryProbe::sizeFailures = 100;
  CVyrImageRaster image;
  EXPECT_FALSE(image.SetSize(1000));
  EXPECT_EQ(RetryProbe::sizeRequests, 1);
  EXPECT_EQ(RetryProbe::sleeps, 1);
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "SetSize error size=1000"));
}

TEST_F(ImageRasterTest, LargeSizeIsTriedTenTimesThreeHundredMsApart) {
  RetryProbe::sizeFailures = 100;
  CVyrImageRaster image;
  // One byte above the threshold is the smallest size that gets the repeated tries. A pause
  // follows each failed try, the last included: 10 * 300 ms = 3000 ms.
  EXPECT_FALSE(image.SetSize(CVyrImageRaster::kLargeAllocationThreshold + 1));
  EXPECT_EQ(RetryProbe::sizeRequests, 10);
  EXPECT_EQ(RetryProbe::sleeps, 10);
  EXPECT_EQ(RetryProbe::sleptMs, 3000u);
  EXPECT_EQ(image.GetSize(), 0u);
}

TEST_F(ImageRasterTest, LargeSizeSucceedsOnALaterTry) {
  // Three failures give three pauses, and the fourth request goes through without another one.
  RetryProbe::sizeFailures = 3;
  CVyrImageRaster image;
  const uint32_t size = CVyrImageRaster::kLargeAllocationThreshold + 1;
  ASSERT_TRUE(image.SetSize(size));
  EXPECT_EQ(RetryProbe::sizeRequests, 4);
  EXPECT_EQ(RetryProbe::sleeps, 3);
  EXPECT_EQ(image.GetSize(), size);
  EXPECT_EQ(image.m_vyrImageInfo.ullDataSize, size);
  EXPECT_EQ(image.m_vyrImageInfo.lpData, image.GetPtr());
}

TEST_F(ImageRasterTest, ListBufferThatCannotMergeEmptiesTheImage) {
  CVyrImageRaster image;
  ASSERT_TRUE(image.CreateImage(10, 2, 8));
  ASSERT_TRUE(image.SetType(rst::LISTBUFFER));
  // The size is granted but the contiguous pointer is not. A list buffer has to merge its blocks
  // to offer one, and lpData needs it.
  RetryProbe::pointerFailures = 100;
  EXPECT_FALSE(image.SetSize(100));
  EXPECT_EQ(RetryProbe::pointerRequests, 1);
  EXPECT_EQ(image.GetSize(), 0u);
  EXPECT_EQ(image.GetWidth(), 0u);  // record cleared

  // Clears the planned failures, so the same image can show that it is usable again after the
  // failed call.
  RetryProbe::Reset();
  ASSERT_TRUE(image.SetSize(100));  // merges on the first ask
  EXPECT_EQ(RetryProbe::sleeps, 0);
  EXPECT_EQ(image.m_vyrImageInfo.lpData, image.GetPtr());
  EXPECT_NE(image.m_vyrImageInfo.lpData, nullptr);
}

TEST_F(ImageRasterTest, SizeZeroClearsTheRecordButHeightZeroKeepsTheFormat) {
  CVyrImageRaster image;
  ASSERT_TRUE(image.CreateImage(100, 10, 24));
  image.SetXResolution(300);
  // Height 0 drops the bytes but keeps width, line length and resolution, so SetHeight(2) can
  // rebuild 2 * 300 bytes. SetSize(0) forgets the format too and leaves only the size field of the
  // record.
  ASSERT_TRUE(image.SetHeight(0));
  EXPECT_EQ(image.GetSize(), 0u);
  EXPECT_EQ(image.GetWidth(), 100u);
  EXPECT_EQ(image.GetSync(), 300u);
  EXPECT_EQ(image.GetXResolution(), 300u);
  EXPECT_EQ(image.m_vyrImageInfo.ullDataSize, 0u);

  ASSERT_TRUE(image.SetHeight(2));
  EXPECT_EQ(image.GetSize(), 600u);
  ASSERT_TRUE(image.SetSize(0));
  EXPECT_EQ(image.GetWidth(), 0u);
  EXPECT_EQ(image.GetXResolution(), 0u);
  EXPECT_EQ(image.m_vyrImageInfo.cbSize, 128u);
}

TEST_F(ImageRasterTest, ResizeHeightKeepsWholeLines) {
  CVyrImageRaster image;
  ASSERT_TRUE(image.CreateImage(100, 1, 24));
  // 1000 bytes hold three lines of 300, and the remaining 100 are cut off.
  ASSERT_TRUE(image.ResizeHeight(1000));
  EXPECT_EQ(image.GetHeight(), 3u);
  EXPECT_EQ(image.GetSize(), 900u);
}

// ------------------------------------------------------------ copies

TEST_F(ImageRasterTest, CopyOfAListImageIsAnEqualVectorImage) {
  CVyrImageRaster band1;
  CVyrImageRaster band2;
  MakeGray(band1, 16, 3, 1);
  MakeGray(band2, 16, 2, 2);
  CVyrImageRaster page;
  ASSERT_TRUE(page.PutContent(band1));
  ASSERT_TRUE(page.PutContent(band2));
  ASSERT_EQ(page.GetBufferTypeID(), rst::LISTBUFFER);
  // Taken through Seek and Read while the page is still a list, before Copy touches it.
  const std::vector<uint8_t> bytes = ReadAll(page);

  CVyrImageRaster copy;
  ASSERT_TRUE(copy.Copy(page));
  EXPECT_EQ(copy.GetBufferTypeID(), rst::VECTORBUFFER);
  EXPECT_EQ(ReadAll(copy), bytes);
  VYRIMAGEINFO expected = page.m_vyrImageInfo;
  // The copy has its own buffer, so this one field must differ. Taking it over lets memcmp compare
  // the rest of the record.
  expected.lpData = copy.m_vyrImageInfo.lpData;
  EXPECT_EQ(std::memcmp(&expected, &copy.m_vyrImageInfo, sizeof(expected)), 0);
  EXPECT_EQ(copy.m_vyrImageInfo.lpData, copy.GetPtr());
  EXPECT_EQ(copy.GetHeight(), 5u);
}

TEST_F(ImageRasterTest, CopyReadsAFileImage) {
  CVyrImageRaster source;
  MakeGray(source, 20, 4, 5);
  const std::vector<uint8_t> bytes = ReadAll(source);
  // Moves the bytes to a file, so Copy has to read them through the buffer instead of from memory.
  ASSERT_TRUE(source.SetType(rst::FILEBUFFER));
  CVyrImageRaster copy;
  ASSERT_TRUE(copy.Copy(source));
  EXPECT_EQ(ReadAll(copy), bytes);
  EXPECT_EQ(copy.GetHeight(), 4u);
}

// Assignment fills the buffer kind the target already has, here a list, while Copy turned a list
// page into a vector. The different pointers show that nothing is shared.
TEST_F(ImageRasterTest, AssignmentCopiesBytesAndKeepsTheBufferKind) {
  CVyrImageRaster source;
  MakeGray(source, 8, 4, 3);
  CVyrImageRaster target;
  ASSERT_TRUE(target.SetType(rst::LISTBUFFER));
  target = source;
  EXPECT_EQ(target.GetBufferTypeID(), rst::LISTBUFFER);
  EXPECT_EQ(ReadAll(target), ReadAll(source));
  EXPECT_EQ(target.GetHeight(), 4u);
  EXPECT_NE(target.GetPtr(), source.GetPtr());
}

TEST_F(ImageRasterTest, AssigningToItselfOrBetweenEmptyImagesChangesNothing) {
  CVyrImageRaster image;
  MakeGray(image, 8, 2, 1);
  const std::vector<uint8_t> before = ReadAll(image);
  // The reference makes the self-assignment less obvious to the compiler, which may warn about
  // image = image.
  CVyrImageRaster& same = image;
  image = same;
  EXPECT_EQ(ReadAll(image), before);
  EXPECT_EQ(image.GetWidth(), 8u);

  CVyrImageRaster empty1;
  CVyrImageRaster empty2;
  empty2.SetXResolution(150);  // format without bytes: both GetPtr are null
  empty1 = empty2;
  // With no bytes to copy, the record is not taken over either, so the 150 does not arrive.
  EXPECT_EQ(empty1.GetXResolution(), 0u);
}

TEST_F(ImageRasterTest, AttachMovesEverythingAndEmptiesTheSource) {
  CVyrImageRaster source;
  MakeGray(source, 8, 2, 7);
  const std::vector<uint8_t> bytes = ReadAll(source);
  CVyrImageRaster target;
  target.Attach(source);
  EXPECT_EQ(ReadAll(target), bytes);
  EXPECT_EQ(target.GetWidth(), 8u);
  // Type 0 means that no buffer is left: the bytes moved instead of being copied.
  EXPECT_EQ(source.GetBufferTypeID(), 0u);
  EXPECT_EQ(source.GetWidth(), 0u);
  EXPECT_EQ(source.m_vyrImageInfo.cbSize, 128u);
}

// ------------------------------------------------------------ PutContent

TEST_F(ImageRasterTest, PutContentStacksUncompressedBands) {
  CVyrImageRaster page;
  CVyrImageRaster band1;
  // On the heap because the pointer form of PutContent takes over the object and sets the caller's
  // pointer to null. The reference form takes just the buffer.
  auto* band2 = new CVyrImageRaster();
  MakeGray(band1, 12, 10, 1);
  MakeGray(*band2, 12, 10, 2);
  // Both bands are read before they are handed over, since afterwards their bytes belong to the
  // page.
  std::vector<uint8_t> expected = ReadAll(band1);
  const std::vector<uint8_t> tail = ReadAll(*band2);
  expected.insert(expected.end(), tail.begin(), tail.end());

  ASSERT_TRUE(page.PutContent(band1));
  EXPECT_EQ(band1.GetBufferTypeID(), 0u);
  CVyrImageRaster* pointer = band2;
  ASSERT_TRUE(page.PutContent(pointer));
  EXPECT_EQ(pointer, nullptr);
  EXPECT_EQ(page.GetHeight(), 20u);
  // 20 lines of 12 bytes.
  EXPECT_EQ(page.m_vyrImageInfo.ullDataSize, 240u);
  EXPECT_EQ(page.GetWidth(), 12u);
  EXPECT_EQ(ReadAll(page), expected);

  CVyrImageRaster* none = nullptr;
  EXPECT_FALSE(page.PutContent(none));
  CVyrImageRaster empty;
  EXPECT_TRUE(page.PutContent(empty));  // nothing to add
  EXPECT_EQ(page.GetHeight(), 20u);
}

TEST_F(ImageRasterTest, PutContentOfCompressedStreamsAddsNoLines) {
  CVyrImageRaster page;
  for (uint8_t seed : {1, 2}) {
    CVyrImageRaster stream;
    // The two streams have 100 and 50 bytes, so the page must report 150. The seed serves only to
    // choose the size.
    ASSERT_TRUE(stream.SetSize(seed == 1 ? 100 : 50));
    stream.SetCompType(COMPTYPE_JPEG);
    stream.m_vyrImageInfo.lHeight = 30;  // the picture's height, not lines of bytes
    ASSERT_TRUE(page.PutContent(stream));
  }
  EXPECT_EQ(page.GetHeight(), 0u);
  EXPECT_EQ(page.m_vyrImageInfo.ullDataSize, 150u);
  EXPECT_EQ(page.GetSize(), 150u);
}

// A source that reports a size the buffers cannot hold together: the sizes
// come from the getters, as they do for an image whose bytes lie in a file.
class HugeReportingImage : public CVyrImageRaster {
 public:
  // Two of these add up to 0xA0000000, which still fits in 32 unsigned bits. The refusal therefore
  // comes from the size bound and not from a wrapped sum.
  uint32_t GetSize() const override { return 0x50000000; }
};

TEST_F(ImageRasterTest, PutContentRefusesATotalBeyondTheBound) {
  LogCapture log;
  HugeReportingImage page;
  HugeReportingImage band;
  ASSERT_TRUE(page.CreateImage(16, 2, 8));
  ASSERT_TRUE(band.CreateImage(16, 2, 8));
  EXPECT_FALSE(page.PutContent(band));
  EXPECT_EQ(page.GetHeight(), 2u);
  EXPECT_EQ(band.GetBufferTypeID(), rst::VECTORBUFFER);  // the band keeps its bytes
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrImageRaster::PutContent"));
}

// Once a page holds more than 64 MiB, the bands appended to it go to
// temporary files; reading the page back gives every byte as it came in.
TEST_F(ImageRasterTest, PageBeyond64MiBMovesLaterBandsToFiles) {
  LogCapture log;
  constexpr int32_t kWidth = 4096;
  // 4096 * 4352 bytes are 17 MiB. The fourth band finds 51 MiB on the page and stays in memory;
  // the fifth finds 68 MiB, above the 64 MiB limit.
  constexpr int32_t kBandLines = 17 * 256;  // 17 MiB per band
  constexpr int kBands = 5;                 // the fifth band arrives at 68 MiB
  CVyrImageRaster page;
  for (int band = 0; band < kBands; ++band) {
    auto* image = new CVyrImageRaster();
    // Each band has its own seed, so swapped or repeated bands would not match.
    MakeGray(*image, kWidth, kBandLines, static_cast<uint8_t>(band * 41));
    CVyrImageRaster* pointer = image;
    ASSERT_TRUE(page.PutContent(pointer)) << band;
  }
  EXPECT_TRUE(log.Has(CLogFile::kLevelInfo, "CVyrImageRaster::PutContent threshold over"));
  // The cast gives null if the page is not held as a list, which the next line turns into a clear
  // failure.
  auto* list = dynamic_cast<rst::CVyrListBuffer*>(page.GetBufferRef());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetBlockCount(), static_cast<uint32_t>(kBands));
  // Stops before the last block, since the bands that arrived below the limit must still be in
  // memory.
  for (uint32_t block = 0; block + 1 < kBands; ++block) {
    EXPECT_EQ(list->GetBlock(block)->GetBufferTypeID(), rst::VECTORBUFFER) << block;
  }
  EXPECT_EQ(list->GetBlock(kBands - 1)->GetBufferTypeID(), rst::FILEBUFFER);
  EXPECT_EQ(page.GetHeight(), static_cast<uint32_t>(kBands * kBandLines));

  const size_t bandBytes = size_t{kWidth} * kBandLines;
  ASSERT_EQ(page.GetSize(), bandBytes * kBands);
  ASSERT_TRUE(page.Seek(0, SEEK_SET));
  // One band is read at a time, so the check does not need the whole 85 MiB in a second buffer.
  // The reads run on from memory blocks into the file block without a new Seek.
  std::vector<uint8_t> chunk(bandBytes);
  for (int band = 0; band < kBands; ++band) {
    ASSERT_EQ(page.Read(chunk.data(), static_cast<uint32_t>(bandBytes)), bandBytes) << band;
    // Compared as one condition, so a difference reports the band number and not the contents of
    // two large vectors.
    EXPECT_TRUE(chunk == Pattern(bandBytes, static_cast<uint8_t>(band * 41))) << "band " << band << " differs";
  }
}

}  // namespace
