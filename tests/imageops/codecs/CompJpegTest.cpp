// CCompJpeg over the real codec library and over a scripted stand-in: the
// code it pushes, the density it sets, the pages it refuses, and what it
// does when the codec gives nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/LogCapture.h"
#include "imageops/algorithms/Bicubic.h"
#include "imageops/codecs/CompJpeg.h"
#include "imageops/codecs/JpegResult.h"
#include "imageops/codecs/JpegTestSupport.h"

namespace {

using codectest::Pixels;

class CompJpegTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_queue.Create(1000));
    m_compressor.SetQueue(&m_queue);
  }

  // Codes the page; the pushed chunks joined.
  int32_t Compress(const Pixels& page, std::vector<uint8_t>& stream, int32_t dpi = 300,
                   std::vector<VYRIMAGEINFO>* records = nullptr) {
    std::unique_ptr<CVyrImageRasterAndInformation> image(codectest::MakeImage(page, dpi));
    EXPECT_NE(image, nullptr);
    const int32_t result = m_compressor.Process(*image);
    stream = codectest::DrainImages(m_queue, nullptr, records);
    return result;
  }

  CVyrMsgQueue m_queue;
  CCompJpeg m_compressor;
};

class CompJpegWithCodec : public CompJpegTest {
 protected:
  void SetUp() override {
    CompJpegTest::SetUp();
    ASSERT_EQ(m_compressor.Init(), VYR_S_OK);
  }
};

TEST_F(CompJpegWithCodec, SamplePagesDecodeAtTheirQuality) {
  struct Case {
    int32_t components;
    uint32_t quality;
    double psnr;
  };
  std::vector<uint8_t> streams[2];
  for (const Case c : {Case{3, 75, 35.0}, Case{1, 75, 35.0}, Case{3, 90, 40.0}, Case{1, 90, 40.0}}) {
    const Pixels page = codectest::SamplePage(1240, 1754, c.components, 11);  // A4 at 150 dpi
    ASSERT_TRUE(m_compressor.SetQuality(c.quality));
    std::vector<uint8_t> stream;
    std::vector<VYRIMAGEINFO> records;
    ASSERT_EQ(Compress(page, stream, 150, &records), VYR_S_OK);
    Pixels decoded;
    ASSERT_TRUE(codectest::ReferenceDecode(stream, decoded)) << codectest::ReferenceName();
    const double psnr = codectest::Psnr(decoded, page);
    std::vector<uint8_t>& atLowerQuality = streams[c.components == 3 ? 0 : 1];
    if (c.quality == 90 && stream == atLowerQuality) {
#if defined(_WIN32)
      // Wine's imaging component ignores "ImageQuality" and codes at 75.
      std::printf("quality %u coded as 75 by this imaging component: %.1f dB\n", c.quality, psnr);
      continue;
#else
      ADD_FAILURE() << "quality " << c.quality << " coded as 75";
#endif
    }
    atLowerQuality = stream;
    EXPECT_GE(psnr, c.psnr) << c.components << " samples at quality " << c.quality;
    ASSERT_FALSE(records.empty());
    for (const VYRIMAGEINFO& record : records) {
      EXPECT_EQ(record.lCompType, COMPTYPE_JPEG);
      EXPECT_EQ(record.lCompArgument, int32_t(c.quality));
      EXPECT_EQ(record.lWidth, 1240);
      EXPECT_EQ(record.lHeight, 1754);
      EXPECT_EQ(record.lSpp, c.components);
      EXPECT_EQ(record.lXResolution, 150);
    }
    int units = 0, x = 0, y = 0;
    ASSERT_TRUE(codectest::ReadJfif(stream, units, x, y));
    EXPECT_EQ(units, 1);
    EXPECT_EQ(x, 150);
    EXPECT_EQ(y, 150);
  }
}

// A page of 300 x 600 dpi: each density is written as it is, neither taken
// for the other.
TEST_F(CompJpegWithCodec, DifferentXAndYDensitiesAreBothWritten) {
  for (const int32_t components : {1, 3}) {
    SCOPED_TRACE(components);
    std::unique_ptr<CVyrImageRasterAndInformation> image(
        codectest::MakeImage(codectest::SamplePage(96, 64, components, 5), 300));
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(image->SetYResolution(600));
    ASSERT_EQ(m_compressor.Process(*image), VYR_S_OK);
    std::vector<VYRIMAGEINFO> records;
    const std::vector<uint8_t> stream = codectest::DrainImages(m_queue, nullptr, &records);
    int units = 0, x = 0, y = 0;
    ASSERT_TRUE(codectest::ReadJfif(stream, units, x, y));
    EXPECT_EQ(units, 1);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 600);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front().lXResolution, 300);
    EXPECT_EQ(records.front().lYResolution, 600);
  }
}

TEST_F(CompJpegWithCodec, TheQualityIs75UntilSetAndRefusesAbove100) {
  EXPECT_EQ(m_compressor.GetQuality(), 75u);
  EXPECT_FALSE(m_compressor.SetQuality(101));
  EXPECT_EQ(m_compressor.GetQuality(), 75u);
  std::vector<uint8_t> stream;
  std::vector<VYRIMAGEINFO> records;
  ASSERT_EQ(Compress(codectest::SamplePage(64, 64, 3, 1), stream, 300, &records), VYR_S_OK);
  EXPECT_EQ(records.front().lCompArgument, 75);
}

TEST_F(CompJpegWithCodec, ChunksShareThePageResults) {
  std::unique_ptr<CVyrImageRasterAndInformation> image(codectest::MakeImage(codectest::SamplePage(64, 64, 3, 2)));
  image->SetColorOrGrayImageMode(4);
  image->SetProcessFlag(29, VYR_PROCESS_DONE);
  ASSERT_EQ(m_compressor.Process(*image), VYR_S_OK);
  CVyrMsg* message = nullptr;
  ASSERT_TRUE(m_queue.Pop(message, 0));
  std::unique_ptr<CVyrMsg> owned(message);
  CVyrImageRasterAndInformation* chunk = static_cast<CVyrImgMsg*>(message)->Get();
  EXPECT_EQ(chunk->GetDetectedInformation(), image->GetDetectedInformation());
  EXPECT_EQ(chunk->GetProcessFlag(29), VYR_PROCESS_DONE);
  EXPECT_EQ(image->GetUseCount(), 2u);  // the page and its chunk; the compressor keeps none
}

TEST_F(CompJpegWithCodec, LineModeAtZoomOneCodesTheSame) {
  const Pixels page = codectest::SamplePage(200, 120, 3, 3);
  std::vector<uint8_t> whole, lines;
  ASSERT_EQ(Compress(page, whole), VYR_S_OK);
  m_compressor.SetLineMode(true);
  ASSERT_EQ(Compress(page, lines), VYR_S_OK);
  EXPECT_FALSE(m_compressor.IsLineMode());  // cleared after the page
  EXPECT_EQ(lines, whole);
}

TEST_F(CompJpegWithCodec, APageOf70000LinesIsCodedAs65500) {
  const Pixels page{8, 70000, 1, std::vector<uint8_t>(8 * 70000, 0x90)};
  std::vector<uint8_t> stream;
  std::vector<VYRIMAGEINFO> records;
  ASSERT_EQ(Compress(page, stream, 300, &records), VYR_S_OK);
  EXPECT_EQ(codectest::ReadFrameHeader(stream).height, 65500);
  EXPECT_EQ(records.front().lHeight, 65500);
}

// A page zoomed by 2 or 4 in line mode is coded as the bicubic enlarger
// gives it: the stream and every chunk carry the enlarged size and the
// resolutions times the zoom, and the stream decodes close to the
// enlargement (it is the enlarger's own page, so JPEG is all that differs).
TEST_F(CompJpegWithCodec, AZoomedPageIsCodedEnlargedLineByLine) {
  for (const int32_t components : {1, 3}) {
    const Pixels page = codectest::SamplePage(120, 90, components, 4);
    for (const int32_t zoom : {2, 4}) {
      SCOPED_TRACE(std::to_string(components) + " samples, zoom " + std::to_string(zoom));
      const uint32_t width = 120 * zoom - 3;  // the window's size, a little short of the zoom
      const uint32_t height = 90 * zoom;
      m_compressor.SetZoom(zoom);
      m_compressor.SetLineMode(true);
      m_compressor.SetEnlargedSize(width, height);
      std::vector<uint8_t> stream;
      std::vector<VYRIMAGEINFO> records;
      ASSERT_EQ(Compress(page, stream, 150, &records), VYR_S_OK);
      EXPECT_FALSE(m_compressor.IsLineMode());
      EXPECT_EQ(m_compressor.GetZoom(), 1.0);
      ASSERT_FALSE(records.empty());
      for (const VYRIMAGEINFO& record : records) {
        EXPECT_EQ(record.lWidth, int32_t(width));
        EXPECT_EQ(record.lHeight, int32_t(height));
        EXPECT_EQ(record.lXResolution, 150 * zoom);
        EXPECT_EQ(record.lYResolution, 150 * zoom);
      }
      int units = 0, x = 0, y = 0;
      ASSERT_TRUE(codectest::ReadJfif(stream, units, x, y));
      EXPECT_EQ(x, 150 * zoom);

      // The enlargement the codec was fed, made here by the enlarger alone.
      std::unique_ptr<CVyrImageRasterAndInformation> image(codectest::MakeImage(page, 150));
      const VYRIMAGEINFO source = *image->GetImageInfo();
      CBicubic enlarger;
      enlarger.SetXRatio(width, 120);
      enlarger.SetYRatio(int32_t(height), 90);
      enlarger.SetSourceInfo(&source);
      ASSERT_EQ(enlarger.Initialize(), VYR_S_OK);
      Pixels enlarged{int32_t(width), int32_t(height), components,
                      std::vector<uint8_t>(size_t(width) * height * components)};
      VYRIMAGEINFO chunk = source;
      chunk.lpData = enlarged.data.data();
      chunk.ullDataSize = enlarged.data.size();
      chunk.lWidth = int32_t(width);
      chunk.lHeight = int32_t(height);
      chunk.lSync = int32_t(width) * components;
      ASSERT_EQ(enlarger.WriteBuffer(&chunk), int32_t(height));

      Pixels decoded;
      ASSERT_TRUE(codectest::ReferenceDecode(stream, decoded)) << codectest::ReferenceName();
      ASSERT_EQ(decoded.width, int32_t(width));
      ASSERT_EQ(decoded.height, int32_t(height));
      EXPECT_GE(codectest::Psnr(decoded, enlarged), 35.0);
    }
  }
}

// Only 2 and 4 enlarge, and only line by line: any other zoom, or a zoom
// fed as a whole image, fails the page and sends nothing.
TEST_F(CompJpegWithCodec, OtherZoomsAndWholeImageZoomsAreRefused) {
  const Pixels page = codectest::SamplePage(32, 32, 3, 4);
  struct Case {
    double zoom;
    bool lineMode;
  };
  for (const Case c : {Case{1.5, true}, Case{3.0, true}, Case{2.0, false}, Case{4.0, false}, Case{1.5, false}}) {
    m_compressor.SetZoom(c.zoom);
    m_compressor.SetLineMode(c.lineMode);
    m_compressor.SetEnlargedSize(uint32_t(32 * c.zoom), uint32_t(32 * c.zoom));
    std::vector<uint8_t> stream;
    EXPECT_EQ(Compress(page, stream), VYR_E_FAIL) << c.zoom << " " << c.lineMode;
    EXPECT_TRUE(stream.empty());
  }
}

// An enlarged size the enlarger cannot make (narrower than the page) fails
// the page when the codec asks for it, with the enlarger's answer.
TEST_F(CompJpegWithCodec, AnEnlargedSizeBelowThePageFails) {
  vyrtest::LogCapture log;
  m_compressor.SetZoom(2.0);
  m_compressor.SetLineMode(true);
  m_compressor.SetEnlargedSize(20, 64);
  std::vector<uint8_t> stream;
  EXPECT_EQ(Compress(codectest::SamplePage(32, 32, 1, 4), stream), VYR_E_FAIL);
  EXPECT_TRUE(stream.empty());
  EXPECT_TRUE(log.Contains("CCompJpeg::DecompStart is failed, bicubic cannot initialize!! rtn = 0x80004005"));
}

TEST_F(CompJpegTest, WithoutTheLibraryEveryPageFails) {
  std::vector<uint8_t> stream;
  EXPECT_EQ(Compress(codectest::SamplePage(16, 16, 3, 5), stream), VYR_E_INVALIDARG);

  vyrtest::LogCapture log;
  vyrtest::ScopedEnvironment half(
      "VYRVS_LIBRARY_PATH", vyr::platform::FolderOf(codectest::FixtureLibrary("halfjcodec", "vyrjcodec.dll")).c_str());
  EXPECT_EQ(m_compressor.Init(), VyrResultFromSystemError(vyr::platform::kErrorProcNotFound));
  EXPECT_TRUE(log.Contains("GetProcAddress Error in CBaseJpeg::Init()"));
  EXPECT_FALSE(m_compressor.IsBound());
  EXPECT_EQ(Compress(codectest::SamplePage(16, 16, 3, 5), stream), VYR_E_INVALIDARG);
  EXPECT_TRUE(stream.empty());
}

TEST_F(CompJpegWithCodec, APageWithoutDataIsRefused) {
  vyrtest::LogCapture log;
  CVyrImageRasterAndInformation empty;
  EXPECT_EQ(m_compressor.Process(empty), VYR_E_POINTER);
  EXPECT_TRUE(log.Contains("CCompJpeg::Process, image.GetVyrImageInfo() == NULL"));
}

class CompJpegWithFake : public CompJpegTest {
 protected:
  void SetUp() override {
    CompJpegTest::SetUp();
    ASSERT_EQ(m_compressor.Init(), VYR_S_OK);
  }
  codectest::FakeCodecLibrary m_fake;
};

// A JFIF segment with units 0 and density 1 x 1, cut after its units byte.
std::vector<std::vector<uint8_t>> SplitJfif() {
  return {{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x02, 0x00},
          {0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xD9}};
}

TEST_F(CompJpegWithFake, TheDensityIsPatchedOnlyInsideTheChunk) {
  m_fake.ScriptRun(SplitJfif());
  std::vector<uint8_t> stream;
  ASSERT_EQ(Compress(codectest::SamplePage(16, 16, 3, 6), stream, 400), VYR_S_OK);
  // Units became 1 in the first chunk; the density bytes lie in the second,
  // which holds no APP0 of its own and stays as the codec wrote it.
  std::vector<uint8_t> expected;
  for (const auto& chunk : SplitJfif()) expected.insert(expected.end(), chunk.begin(), chunk.end());
  expected[13] = 1;
  EXPECT_EQ(stream, expected);

  const std::vector<uint8_t> whole = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',  0x00,
                                      0x01, 0x02, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xD9};
  m_fake.ScriptRun({whole});
  ASSERT_EQ(Compress(codectest::SamplePage(16, 16, 3, 6), stream, 400), VYR_S_OK);
  int units = 0, x = 0, y = 0;
  ASSERT_TRUE(codectest::ReadJfif(stream, units, x, y));
  EXPECT_EQ(units, 1);
  EXPECT_EQ(x, 400);
  EXPECT_EQ(y, 400);
}

TEST_F(CompJpegWithFake, AChunkWithoutApp0BeforeEoiIsSentUnchanged) {
  const std::vector<uint8_t> chunk = {0x12, 0xFF, 0xD9, 0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I', 'F',
                                      0x00, 0x01, 0x02, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
  m_fake.ScriptRun({chunk});
  std::vector<uint8_t> stream;
  ASSERT_EQ(Compress(codectest::SamplePage(16, 16, 3, 7), stream), VYR_S_OK);
  EXPECT_EQ(stream, chunk);
}

TEST_F(CompJpegWithFake, ACodingWithoutCodeFailsAndSendsNothing) {
  vyrtest::LogCapture log;
  m_fake.ScriptRun({});
  std::vector<uint8_t> stream;
  EXPECT_EQ(Compress(codectest::SamplePage(16, 16, 3, 8), stream), VYR_E_FAIL);
  m_fake.ScriptRun({{}, {}});
  EXPECT_EQ(Compress(codectest::SamplePage(16, 16, 3, 8), stream), VYR_E_FAIL);
  EXPECT_TRUE(log.Contains("CCompJpeg::CompBuffer, buffer size is 0 --> send no message"));
  EXPECT_TRUE(m_queue.IsEmpty());
  EXPECT_EQ(m_fake.Alive(), 0);
}

// A zoom is served line by line only: asked for the whole image the
// wrapper answers VYR_E_NOTIMPL and the page fails; asked for the lines'
// description it answers 0.
TEST_F(CompJpegWithFake, AZoomIsServedLineByLineOnly) {
  m_fake.ScriptRun({{0xFF, 0xD8, 0xFF, 0xD9}});
  for (bool lineMode : {false, true}) {
    m_compressor.SetZoom(2.0);
    m_compressor.SetLineMode(lineMode);
    m_compressor.SetEnlargedSize(64, 64);
    std::vector<uint8_t> stream;
    EXPECT_EQ(Compress(codectest::SamplePage(32, 32, 3, 10), stream), lineMode ? VYR_S_OK : VYR_E_FAIL);
    EXPECT_EQ(m_fake.LastInfoAnswer(), lineMode ? VYR_S_OK : VYR_E_NOTIMPL) << lineMode;
    EXPECT_EQ(stream.empty(), !lineMode);
  }
}

TEST_F(CompJpegWithFake, AFailedRunFailsButKeepsWhatWasPushed) {
  m_fake.ScriptRun({{0xFF, 0xD8, 0x01}, {0x02, 0xFF, 0xD9}}, 0);
  std::vector<uint8_t> stream;
  EXPECT_EQ(Compress(codectest::SamplePage(16, 16, 3, 9), stream), VYR_E_FAIL);
  EXPECT_EQ(stream, (std::vector<uint8_t>{0xFF, 0xD8, 0x01, 0x02, 0xFF, 0xD9}));
  EXPECT_EQ(m_fake.Alive(), 0);  // the codec object is deleted after its run
}

}  // namespace
