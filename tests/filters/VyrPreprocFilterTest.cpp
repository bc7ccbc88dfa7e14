// The preprocess filter: a JPEG page from the scanner stays JPEG, with the
// page size written into its frame header, only when nothing left needs its
// pixels; otherwise it is decoded and keeps its results.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "filters/PageFilterTestSupport.h"
#include "filters/VyrPreprocFilter.h"
#include "imageops/codecs/JpegTestSupport.h"

namespace {

using namespace pagetest;

// A stream with a frame header of 0 lines and 16 samples, the bytes before
// EOI as a scanner leaves them.
std::vector<uint8_t> Stream() {
  // The stream is 17 bytes long, the byte count several tests pass to SetJpegData. The size test
  // reads the lines at offset 7 and the width at offset 9, so a byte inserted before them would
  // break it.
  return {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x00, 0x00, 0x10, 0x01, 0x01, 0x11, 0x00, 0xFF, 0xD9};
}

// A JPEG page of side 0 as the scanner sent it, every step settled.
CVyrImageRasterAndInformation* NewJpegPage(const std::vector<uint8_t>& stream) {
  // The caller owns the returned page, and the tests put it in a unique_ptr at once.
  auto* page = new CVyrImageRasterAndInformation;
  VYRIMAGEINFO info = VyrEmptyImageInfo();
  info.lWidth = 16;
  info.lHeight = 1;
  info.lBps = 8;
  info.lSpp = 1;
  // The compressed bytes are stored as a single line as long as the stream, so the buffer holds
  // exactly the stream whatever size the picture has.
  info.lSync = static_cast<int32_t>(stream.size());
  info.lCompType = kJpeg;
  EXPECT_TRUE(page->CreateImageEx(&info));
  std::copy(stream.begin(), stream.end(), page->GetPtr());
  SetKeys(*page, 0, 0);
  // With no step left open, nothing asks for the pixels. A test that wants the page decoded opens
  // one step again or changes a setting.
  for (uint32_t& state : page->m_nProcessFlag) state = VYR_PROCESS_NOTSELECTED;
  return page;
}

struct PreprocTest : ::testing::Test {
  void SetUp() override {
    PrepareModel(m);
    // Both the scanner's and the host's window must say JPEG for a page to stay as it is. Tests
    // change one of the two to reach the other paths.
    for (uint32_t source : {D, S}) m.SetWindowField(source, F, 0, CVyrWindowData::CompType, kJpeg);
  }
  FilterModel m;
};

// JPEG stores its 16-bit fields with the high byte first.
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

TEST_F(PreprocTest, ASettledJpegPageStaysJpegWithItsSizeWritten) {
  CVyrPreprocFilter filter(&m.Model());
  // The arguments are side, width, lines and byte count. The width is beyond the limit of 65500
  // and the count is 2 below the 17 bytes of the stream, so both the limit and the shortening show
  // in one page.
  ASSERT_TRUE(filter.SetJpegData(0, 70000, 1200, 15));
  std::unique_ptr<CVyrImageRasterAndInformation> page(NewJpegPage(Stream()));
  ASSERT_TRUE(filter.IsOnlyJpegAcceptedProcess(*page));
  ASSERT_TRUE(filter.PageFilter(*page));
  EXPECT_EQ(page->GetCompType(), kJpeg);
  const uint8_t* data = page->GetPtr();
  EXPECT_EQ(Be16(data + 7), 1200) << "the lines the frame header left 0";
  EXPECT_EQ(Be16(data + 9), 65500) << "a width above 65500 is written as 65500";
  EXPECT_EQ(page->GetWidth(), 65500u);
  EXPECT_EQ(page->GetHeight(), 1200u);
  // The line length follows the written width although just 15 bytes are stored. For a JPEG page
  // the size is therefore not line length times height.
  EXPECT_EQ(page->GetSync(), 65500u);
  EXPECT_EQ(page->GetSize(), 15u) << "cut to the bytes the scanner sent";
}

TEST_F(PreprocTest, AnImageBlockIsLeftUntouched) {
  CVyrPreprocFilter filter(&m.Model());
  filter.SetJpegData(0, 100, 200, 17);
  std::vector<uint8_t> block = Stream();
  block[0] = 0xFF;
  // Only the second byte really changes, since the first is 0xFF already. That is enough for the
  // filter to return true without writing the 100 by 200 size it was given.
  block[1] = 0xFF;
  std::unique_ptr<CVyrImageRasterAndInformation> page(NewJpegPage(block));
  ASSERT_TRUE(filter.PageFilter(*page));
  EXPECT_EQ(Bytes(*page), block);
}

TEST_F(PreprocTest, AStreamWithoutFrameHeaderIsNotDelivered) {
  CVyrPreprocFilter filter(&m.Model());
  filter.SetJpegData(0, 100, 200, 6);
  // The last two bytes equal the start of the frame header in Stream, but nothing follows them, so
  // there is no place to write the size. The page is refused rather than passed on without one,
  // and both the inner and the outer step log it.
  std::unique_ptr<CVyrImageRasterAndInformation> page(NewJpegPage({0xFF, 0xD8, 0xFF, 0xD9, 0xFF, 0xC0}));
  vyrtest::LogCapture log;
  EXPECT_FALSE(filter.PageFilter(*page));
  EXPECT_TRUE(log.Contains("CVyrPreprocFilter::PageFilter, SetJpegDimension failed(width=100, height=200)"));
  EXPECT_TRUE(log.Contains("CVyrPreprocFilter::PageFilter, PageFilterCore failed"));
}

TEST_F(PreprocTest, ARawPageIsLeftAlone) {
  CVyrPreprocFilter filter(&m.Model());
  // A page without compression needs no SetJpegData call: the filter succeeds and changes nothing.
  std::unique_ptr<CVyrImageRasterAndInformation> page(NewPage(8, 8, 8));
  const std::vector<uint8_t> bytes = Bytes(*page);
  ASSERT_TRUE(filter.PageFilter(*page));
  EXPECT_EQ(Bytes(*page), bytes);
}

// Whatever still needs the pixels decodes the page; the decoded page keeps
// the results and states the scanner's page had.
TEST_F(PreprocTest, APageThatMustBeWorkedOnIsDecoded) {
  // The setup runs on a page and model that would otherwise keep the JPEG, and before the filter
  // is built, so each case has one single reason to decode.
  struct Case {
    const char* name;
    std::function<void(FilterModel&, CVyrImageRasterAndInformation&)> setup;
  };
  const Case cases[] = {
      {"blank page still to detect",
       [](FilterModel&, CVyrImageRasterAndInformation& p) { p.SetProcessFlag(ProcessList_BlankPageDetection, 0); }},
      {"a prescan", [](FilterModel& m, CVyrImageRasterAndInformation&) { m.Driver().dwFlags24 |= kFlag24Prescan; }},
      {"sense data from the scanner",
       [](FilterModel&, CVyrImageRasterAndInformation& p) { p.m_AssistantInformation.bRequestSense = 1; }},
      {"the host wants no JPEG",
       [](FilterModel& m, CVyrImageRasterAndInformation&) { m.SetWindowField(D, F, 0, CVyrWindowData::CompType, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    codectest::FakeCodecLibrary fake;
    VYRIMAGEINFO decoded = VyrEmptyImageInfo();
    decoded.lWidth = 16;
    decoded.lHeight = 4;
    decoded.lBps = 8;
    decoded.lSpp = 1;
    decoded.lSync = 16;
    fake.ScriptDecode(decoded, {});
    // Each case gets its own model, so that a setting from one cannot be the cause of decoding in
    // the next. The fixture's SetUp does not reach this model, which is why the JPEG windows are
    // set again.
    FilterModel model;
    PrepareModel(model);
    for (uint32_t source : {D, S}) model.SetWindowField(source, F, 0, CVyrWindowData::CompType, kJpeg);
    std::unique_ptr<CVyrImageRasterAndInformation> page(NewJpegPage(Stream()));
    // The value is put on the compressed page to prove that it is carried over to the decoded one,
    // whose height of 4 differs from the 1 of the stored stream.
    page->SetResolutionResultDPI(300);
    c.setup(model, *page);
    CVyrPreprocFilter filter(&model.Model());
    filter.SetJpegData(0, 16, 4, 17);
    ASSERT_TRUE(filter.PageFilter(*page));
    EXPECT_EQ(page->GetCompType(), 0u);
    EXPECT_EQ(page->GetHeight(), 4u);
    EXPECT_EQ(page->GetResolutionResultDPI(), 300) << "the results went with the page";
    EXPECT_EQ(page->GetProcessFlag(ProcessList_Shading), VYR_PROCESS_NOTSELECTED);
  }
}

TEST_F(PreprocTest, AnInvalidExpectedSizeOrAFailedDecodingFails) {
  CVyrPreprocFilter filter(&m.Model());
  std::unique_ptr<CVyrImageRasterAndInformation> page(NewJpegPage(Stream()));
  // A negative width is refused with its own message, so this half needs no codec.
  filter.SetJpegData(0, -1, 4, 17);
  vyrtest::LogCapture log;
  EXPECT_FALSE(filter.PageFilterCore(*page, false));
  EXPECT_TRUE(log.Contains("DeCompressionFilter failed.  invalid m_widthForJpegData(=-1)"));
  EXPECT_TRUE(log.Contains("CVyrPreprocFilter::PageFilterCore, DeCompressionFilter failed"));

  codectest::FakeCodecLibrary fake;
  // The last argument, 0, makes the scripted decoding fail. The page must then come back still
  // compressed and with its 200 dpi result, so a caller finds it as it was before the attempt.
  fake.ScriptDecode(VyrEmptyImageInfo(), {}, 0);
  CVyrPreprocFilter failing(&m.Model());
  failing.SetJpegData(0, 16, 4, 17);
  page->SetResolutionResultDPI(200);
  log.Clear();
  EXPECT_FALSE(failing.PageFilterCore(*page, false));
  EXPECT_TRUE(HasLineStarting(log, "DeCompressionFilter failed.  m_pDecompJpeg error 0x"));
  EXPECT_EQ(page->GetCompType(), kJpeg) << "the page as it was";
  EXPECT_EQ(page->GetResolutionResultDPI(), 200) << "with its results";
}

TEST_F(PreprocTest, ASideTheScannerSendsRawIsNotDecoded) {
  // The host's window still says JPEG and so does the page itself, yet the scanner's window
  // decides: the call returns true and leaves the stream alone.
  m.SetWindowField(S, F, 0, CVyrWindowData::CompType, 0);
  CVyrPreprocFilter filter(&m.Model());
  std::unique_ptr<CVyrImageRasterAndInformation> page(NewJpegPage(Stream()));
  EXPECT_TRUE(filter.DeCompressionFilter(*page, COMPLETE_IMAGE, 0));
  EXPECT_EQ(Bytes(*page), Stream());
}

TEST_F(PreprocTest, DuplexSheets) {
  CVyrPreprocFilter filter(&m.Model());
  std::unique_ptr<CVyrImageRasterAndInformation> front(NewJpegPage(Stream()));
  std::unique_ptr<CVyrImageRasterAndInformation> back(NewJpegPage(Stream()));
  // The last key is the feeding type. Two sides with different types, 0 and 2 here, are not
  // accepted as one sheet.
  SetKeys(*back, 1, 0, 2);
  vyrtest::LogCapture log;
  EXPECT_FALSE(filter.PageFilterDuplex(*front, *back));
  EXPECT_TRUE(log.Contains("CVyrPreprocFilter::PageFilterDuplex, different FeedingType(frontType=0, backType=2)"));

  // Hole removal sends both sides through the duplex page filter: both are
  // decoded although each alone could stay JPEG.
  m.Driver(F).dwFlags8 |= kFlag8HoleRemoval;
  // SetUp prepares the front alone, so the back needs its JPEG windows too. Its feeding type then
  // goes back to 0, or the sheet would be refused as before.
  for (uint32_t source : {D, S}) m.SetWindowField(source, B, 0, CVyrWindowData::CompType, kJpeg);
  SetKeys(*back, 1, 0, 0);
  codectest::FakeCodecLibrary fake;
  VYRIMAGEINFO decoded = VyrEmptyImageInfo();
  decoded.lWidth = 16;
  decoded.lHeight = 2;
  decoded.lBps = 8;
  decoded.lSpp = 1;
  decoded.lSync = 16;
  fake.ScriptDecode(decoded, {});
  CVyrPreprocFilter duplex(&m.Model());
  duplex.SetJpegData(0, 16, 2, 17);
  duplex.SetJpegData(1, 16, 2, 17);
  // Asserted first so that the decoding below can be put down to the duplex rule and not to
  // something open on the front page.
  ASSERT_TRUE(duplex.IsOnlyJpegAcceptedProcess(*front));
  ASSERT_TRUE(duplex.PageFilterDuplex(*front, *back));
  EXPECT_EQ(front->GetCompType(), 0u);
  EXPECT_EQ(back->GetCompType(), 0u);
}

}  // namespace
