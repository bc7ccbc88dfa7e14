// The tone and cleaning wrappers: gray conversion, binarisation, edge
// emphasis, the bin filter, the dot erasers and their routing, through the
// shipped library and the build that fails and counts calls.
#include <gtest/gtest.h>

#include <cstring>

#include "common/LogCapture.h"
#include "imageops/libraries/BinFilter.h"
#include "imageops/libraries/EmberyFilter.h"
#include "imageops/libraries/IsolateNotchComplement.h"
#include "imageops/libraries/PixTestSupport.h"
#include "imageops/libraries/VyrBinalize.h"
#include "imageops/libraries/VyrColorToGray.h"
#include "imageops/libraries/VyrEdge.h"
#include "imageops/libraries/VyrIsolateErase.h"

namespace {

using namespace pixtest;

// A page that carries information a wrapper must not lose: a location,
// a colour-or-gray result and a step state.
void MarkInformation(CVyrImageRasterAndInformation& image) {
  // These numbers are checked again in ExpectInformation, so a change here must be made there too.
  image.SetImageLocationUpperLeft(12, 34);
  image.SetImageLocationLowerRight(560, 780);
  COLORORGRAYRESULT result{};
  result.nImageMode = 3;
  image.SetColorOrGrayResult(&result);
  image.SetProcessFlag(7, VYR_PROCESS_DONE);
}

// Looks at one coordinate of each corner, the result and the step flag; `where` names the page in
// the failure text, since several tests call this for two images.
void ExpectInformation(const CVyrImageRasterAndInformation& image, const char* where) {
  EXPECT_EQ(image.GetImageLocationULX(), 12) << where;
  EXPECT_EQ(image.GetImageLocationLRY(), 780) << where;
  // ASSERT guards the dereference on the next line. It returns from this helper alone, so the
  // calling test goes on after a failure.
  ASSERT_FALSE(image.IsNullColorOrGrayResult()) << where;
  EXPECT_EQ(image.GetColorOrGrayResult()->nImageMode, 3) << where;
  EXPECT_EQ(image.GetProcessFlag(7), uint32_t{VYR_PROCESS_DONE}) << where;
}

void ColourPage(CVyrImageRasterAndInformation& page, uint32_t width, uint32_t height, scansim::Rgb colour) {
  LoadImage(page, scansim::MakePlainSheet(width, height, true, 300, colour));
}

// A 1-bit page of flavour 0 (a set bit black) whose bytes are `fill`.
void BilevelPage(CVyrImageRasterAndInformation& page, uint32_t width, uint32_t height, uint8_t fill) {
  // As in any helper, a failed ASSERT leaves BilevelPage but not the test that called it.
  ASSERT_TRUE(page.CreateImage(static_cast<int32_t>(width), static_cast<int32_t>(height), 1));
  page.SetXResolution(300);
  page.SetYResolution(300);
  // With this flavour a fill of 0xFF makes an all-black page and 0x00 an all-white one; the tests
  // below rely on that.
  page.SetPixelFlavor(0);
  std::memset(page.GetPtr(), fill, page.GetSize());
}

// The leftmost pixel sits in the top bit of its byte: x = 9 gives byte 1 of the line and mask
// 0x40. GetSync is the line's length in bytes, and the 64-bit product keeps the offset from
// wrapping. Nothing checks the range, so x and y must lie on a 1-bit page.
void SetBit(CVyrImageRaster& page, uint32_t x, uint32_t y, bool on) {
  uint8_t& byte = page.GetPtr()[uint64_t{y} * page.GetSync() + x / 8];
  const uint8_t mask = static_cast<uint8_t>(0x80 >> (x % 8));
  byte = static_cast<uint8_t>(on ? byte | mask : byte & ~mask);
}

// Gives the stored bit, addressed as in SetBit. It means black on a page of flavour 0; with the
// other flavour the caller has to turn it round.
bool BitAt(CVyrImageRaster& page, uint32_t x, uint32_t y) {
  return (page.GetPtr()[uint64_t{y} * page.GetSync() + x / 8] & (0x80 >> (x % 8))) != 0;
}

// ------------------------------------------------------------ gray

TEST(VyrColorToGray, TheSystemsWeightsGiveTheKnownGrays) {
  // A pure red, green or blue page shows the weight of one channel by itself, and white shows that
  // the three together still reach 255.
  const struct {
    scansim::Rgb colour;
    uint8_t gray;
  } kCases[] = {{{255, 255, 255}, 255}, {{255, 0, 0}, 76}, {{0, 255, 0}, 150}, {{0, 0, 255}, 28}};
  for (const auto& c : kCases) {
    // The conversion replaces the 24-bit page by its 8-bit result, so each case needs a page of
    // its own.
    CVyrImageRasterAndInformation page;
    ColourPage(page, 6, 3, c.colour);
    MarkInformation(page);
    ASSERT_TRUE(CVyrColorToGray::ColorToGray(page));
    EXPECT_EQ(page.GetBpp(), 8u);
    // The last pixel of the last line of a 6 x 3 page: a wrong line length in the source or the
    // result would show here first.
    EXPECT_EQ(SampleAt(page, 5, 2), c.gray);
    ExpectInformation(page, "in place");
  }
}

TEST(VyrColorToGray, AWorkingCopyLeavesThePageItsInformation) {
  CVyrImageRasterAndInformation page;
  ColourPage(page, 6, 3, {0, 255, 0});
  MarkInformation(page);
  CVyrImageRasterAndInformation gray;
  ASSERT_TRUE(CVyrColorToGray::ColorToGray(page, gray));
  EXPECT_EQ(SampleAt(gray, 0, 0), 150);
  ExpectInformation(gray, "the copy");
  ExpectInformation(page, "the page");
  EXPECT_EQ(page.GetBpp(), 24u);

  CVyrImageRasterAndInformation planes;
  ColourPage(planes, 6, 3, {0, 255, 0});
  // The pixels are as before and just the declared order changes, so the refusals below come from
  // the order. Both the in-place and the copying form must refuse.
  planes.SetRGBOrder(LINE_ORDER);
  EXPECT_FALSE(CVyrColorToGray::ColorToGray(planes));
  EXPECT_FALSE(CVyrColorToGray::ColorToGray(planes, gray));
}

// ------------------------------------------------------------ binarisation

TEST(VyrBinalize, MethodThirteenDoublesThePage) {
  CVyrBinalize binalize;
  ASSERT_TRUE(binalize.Init());
  CVyrImageRasterAndInformation page;
  LoadImage(page, scansim::MakePlainSheet(100, 50, false, 200, scansim::Gray(40)));
  MarkInformation(page);
  binalize.SetParameter(128, kVyrPixBinalizeSmoothDoubled);
  EXPECT_TRUE(binalize.IsParameterSet());
  ASSERT_TRUE(binalize.Binalize(page));
  EXPECT_EQ(page.GetWidth(), 200u);
  EXPECT_EQ(page.GetHeight(), 100u);
  EXPECT_EQ(page.GetXResolution(), 400u);
  EXPECT_EQ(page.GetYResolution(), 400u);
  // 200 pixels at 8 to the byte make 25 bytes a line, which gives the 25 * 100 bytes compared
  // below.
  EXPECT_EQ(page.GetSync(), 25u);
  EXPECT_EQ(page.GetBpp(), 1u);
  EXPECT_EQ(page.GetPixelFlavor(), 0u) << "a set bit black";
  EXPECT_EQ(Bytes(page), std::vector<uint8_t>(25 * 100, 0xFF)) << "gray 40 is black at 128";
  ExpectInformation(page, "after binarising");
  binalize.ReleaseHandle();
  // Releasing the handle also drops the parameters, so an object used again needs SetParameter
  // first.
  EXPECT_FALSE(binalize.IsParameterSet());
}

// Success here does not mean that the destination holds the result: for a source that is already
// 1-bit the call returns true and writes nothing. A caller has to go on with the source in that
// case.
TEST(VyrBinalize, ABilevelSourceLeavesTheDestinationAsItWas) {
  CVyrBinalize binalize;
  ASSERT_TRUE(binalize.Init());
  binalize.SetParameter(128, kVyrPixBinalizeThreshold);
  CVyrImageRasterAndInformation source;
  BilevelPage(source, 16, 4, 0x0F);
  CVyrImageRasterAndInformation destination;
  LoadImage(destination, scansim::MakePlainSheet(8, 8, false, 300, scansim::Gray(77)));
  const std::vector<uint8_t> before = Bytes(destination);
  EXPECT_TRUE(binalize.Binalize(source, destination));
  EXPECT_EQ(Bytes(destination), before);
  EXPECT_EQ(destination.GetBpp(), 8u);
}

TEST(VyrBinalize, AWorkingCopyOfColourKeepsThePageAndItsLocation) {
  CVyrBinalize binalize;
  ASSERT_TRUE(binalize.Init());
  for (uint32_t method : {kVyrPixBinalizeThreshold, kVyrPixBinalizeDiffusion}) {
    // Set anew in each round, because ReleaseHandle at the end of the loop clears the parameters.
    binalize.SetParameter(128, method);
    CVyrImageRasterAndInformation page;
    ColourPage(page, 40, 10, {255, 0, 0});  // gray 76: black
    MarkInformation(page);
    CVyrImageRasterAndInformation bits;
    ASSERT_TRUE(binalize.Binalize(page, bits)) << method;
    EXPECT_EQ(bits.GetBpp(), 1u);
    EXPECT_EQ(bits.GetPixelFlavor(), 0u);
    size_t black = 0;
    for (uint32_t y = 0; y < 10; ++y)
      for (uint32_t x = 0; x < 40; ++x) black += BitAt(bits, x, y);
    // Gray 76: black at a threshold of 128, 70 % black when diffused.
    if (method == kVyrPixBinalizeThreshold) {
      EXPECT_EQ(black, 400u);
    } else {
      // (255 - 76) / 255 is about 0.702; with the tolerance of 0.05, between 261 and 300 of the
      // 400 pixels may be black. Diffusion keeps the average tone, not an exact count.
      EXPECT_NEAR(double(black) / 400.0, (255.0 - 76.0) / 255.0, 0.05);
    }
    ExpectInformation(bits, "the copy");
    ExpectInformation(page, "the page");
    EXPECT_EQ(page.GetBpp(), 24u);
    // Read after the call, so it shows that the record again holds the method the caller set.
    EXPECT_EQ(binalize.GetRecord().dwMethod, method) << "method 0 goes to the library as 4 for that call only";
    binalize.ReleaseHandle();
  }
}

TEST(VyrBinalize, AFailingLibraryLeavesThePageItsInformation) {
  // Declared before the wrapper, and so destroyed after it: the wrapper's clean-up still finds
  // this library in place. The other tests with a PixFaultLibrary keep the same order.
  PixFaultLibrary pix;
  CVyrBinalize binalize;
  ASSERT_TRUE(binalize.Init());
  binalize.SetParameter(128, kVyrPixBinalizeThreshold);
  CVyrImageRasterAndInformation page;
  LoadImage(page, scansim::MakePlainSheet(16, 8, false, 300, scansim::Gray(90)));
  MarkInformation(page);
  const std::vector<uint8_t> before = Bytes(page);
  // Set after Init, so that the handle is made normally and the binarising call is the one that
  // fails.
  pix.Fail("BinalizeRectEx", VYRPIX_E_INTERNAL);
  EXPECT_FALSE(binalize.Binalize(page));
  EXPECT_EQ(Bytes(page), before);
  EXPECT_EQ(page.GetBpp(), 8u);
  ExpectInformation(page, "after a failed call");
  // 16-bit samples are the library's to refuse.
  pix.Fail(nullptr, 0);
  CVyrImageRasterAndInformation deep;
  ASSERT_TRUE(deep.CreateImage(8, 4, 16));
  EXPECT_FALSE(binalize.Binalize(deep));
  EXPECT_EQ(deep.GetBpp(), 16u);
}

// ------------------------------------------------------------ edge emphasis

TEST(VyrEdge, TheLevelIsClampedAndMarkedForColour) {
  CVyrEdge edge;
  ASSERT_TRUE(edge.Init());
  // Levels are held to 1 to 5, and colour adds 512: 9 becomes 5 and is stored as 517, 0 becomes 1
  // and is stored as 513.
  const struct {
    uint32_t level;
    bool colour;
    uint32_t stored;
  } kCases[] = {{9, false, 5}, {0, false, 1}, {9, true, 517}, {0, true, 513}, {3, false, 3}};
  for (const auto& c : kCases) {
    CVyrImageRasterAndInformation band;
    if (c.colour) {
      ColourPage(band, 12, 10, {120, 130, 140});
    } else {
      LoadImage(band, scansim::MakePlainSheet(12, 10, false, 300, scansim::Gray(120)));
    }
    ASSERT_TRUE(edge.First(band, c.level));
    EXPECT_EQ(edge.GetRecord().dwLevel, c.stored) << c.level << " colour " << c.colour;
    // For a gray band both sides are the same value, so this line tests the colour cases alone.
    EXPECT_EQ(edge.GetRecord().ullColorMode, c.colour ? kVyrPixEdgeColorMode : edge.GetRecord().ullColorMode);
    // Ends the page, so that the next case can begin with First on the same object.
    ASSERT_TRUE(edge.Last(band));
  }
}

// First on a page without an image succeeds but leaves the record unstarted. The start then falls
// to the next band that has lines, even when it arrives through Mid.
TEST(VyrEdge, AnEmptyFirstBandLetsTheNextBandStart) {
  CVyrEdge edge;
  ASSERT_TRUE(edge.Init());
  CVyrImageRasterAndInformation empty;
  ASSERT_TRUE(edge.First(empty, 3));
  EXPECT_EQ(edge.GetRecord().dwStarted, 0u);
  CVyrImageRasterAndInformation band;
  LoadImage(band, scansim::MakePlainSheet(12, 30, false, 300, scansim::Gray(100)));
  ASSERT_TRUE(edge.Mid(band));
  EXPECT_EQ(edge.GetRecord().dwStarted, 1u);
  // 30 lines go in, 28 come out and 2 stay held for the band that follows, just as if First had
  // been given this band.
  EXPECT_EQ(band.GetHeight(), 28u);
  EXPECT_EQ(edge.GetHeldLines(), 2u);
}

TEST(VyrEdge, LastGivesTheHeldLinesWithTheBandAndKeepsItsInformation) {
  CVyrEdge edge;
  ASSERT_TRUE(edge.Init());
  CVyrImageRasterAndInformation first;
  LoadImage(first, scansim::MakePlainSheet(12, 20, false, 300, scansim::Gray(100)));
  ASSERT_TRUE(edge.First(first, 3));
  EXPECT_EQ(first.GetHeight(), 18u);
  EXPECT_EQ(edge.GetHeldLines(), 2u);
  CVyrImageRasterAndInformation last;
  LoadImage(last, scansim::MakePlainSheet(12, 30, false, 300, scansim::Gray(100)));
  MarkInformation(last);
  ASSERT_TRUE(edge.Last(last));
  // The 30 lines of this band and the 2 held from the first. Over the page no line is lost: 18 +
  // 32 equals 20 + 30.
  EXPECT_EQ(last.GetHeight(), 32u);
  // A flat gray has no edges to emphasise, so the held lines and the band's own must all still
  // read 100.
  EXPECT_EQ(Bytes(last), std::vector<uint8_t>(12 * 32, 100));
  ExpectInformation(last, "the last band");
}

TEST(VyrEdge, AFailingFinishLeavesTheBand) {
  PixFaultLibrary pix;
  CVyrEdge edge;
  ASSERT_TRUE(edge.Init());
  CVyrImageRasterAndInformation first;
  LoadImage(first, scansim::MakePlainSheet(12, 20, false, 300, scansim::Gray(100)));
  ASSERT_TRUE(edge.First(first, 2));
  CVyrImageRasterAndInformation last;
  // Gray 90 against the first band's 100: a held line that slipped into this band after the
  // failure would show in the bytes.
  LoadImage(last, scansim::MakePlainSheet(12, 30, false, 300, scansim::Gray(90)));
  MarkInformation(last);
  pix.Fail("EdgeFuncFinishEx", VYRPIX_E_INTERNAL);
  EXPECT_FALSE(edge.Last(last));
  EXPECT_EQ(last.GetHeight(), 30u);
  EXPECT_EQ(Bytes(last), std::vector<uint8_t>(12 * 30, 90));
  ExpectInformation(last, "after a failed finish");
}

TEST(VyrEdge, OneHandleServesAHundredColourPagesAndGoesWithTheObject) {
  PixFaultLibrary pix;
  {
    // The inner block ends the wrapper's life while `pix` still exists, so the live handles can be
    // counted after its destruction.
    CVyrEdge edge;
    ASSERT_TRUE(edge.Init());
    for (int page = 0; page < 100; ++page) {
      CVyrImageRasterAndInformation first;
      ColourPage(first, 8, 6, {10, 20, 30});
      ASSERT_TRUE(edge.First(first, 2));
      CVyrImageRasterAndInformation last;
      ColourPage(last, 8, 6, {10, 20, 30});
      ASSERT_TRUE(edge.Last(last));
      // The 6 lines of this band and 1 held from the first; the gray tests at level 3 hold 2.
      EXPECT_EQ(last.GetHeight(), 7u);
    }
    EXPECT_EQ(pix.LiveHandles(), 1);
    // A hundred pages of First and Last share the handle made once, so neither call may create
    // another.
    EXPECT_EQ(pix.Calls("CreateEdgeFuncHandle"), 1u);
  }
  EXPECT_EQ(pix.LiveHandles(), 0);
}

// ------------------------------------------------------------ bin filter and dot erasers

TEST(CBinFilter, BandsComeBackOneLineShortThenOneLineLong) {
  CBinFilter filter;
  ASSERT_TRUE(filter.Init());
  filter.SetFlags(kVyrPixBinDot1);
  // 99 + 100 + 101 equals the 300 lines fed: First keeps one line back, Mid gives one and keeps
  // one, and Last hands out the remainder.
  const uint32_t expected[] = {99, 100, 101};
  for (uint32_t b = 0; b < 3; ++b) {
    CVyrImageRasterAndInformation band;
    BilevelPage(band, 64, 100, 0);
    MarkInformation(band);
    const bool done = b == 0 ? filter.First(band) : b == 1 ? filter.Mid(band) : filter.Last(band);
    ASSERT_TRUE(done) << b;
    EXPECT_EQ(band.GetHeight(), expected[b]);
    ExpectInformation(band, "a filtered band");
  }
}

TEST(CEmberyFilter, ThePageIsSmoothedByMajority) {
  CEmberyFilter embery;
  ASSERT_TRUE(embery.Init(CEmberyFilter::kMajority | CEmberyFilter::kFlavourZero | 3));
  CVyrImageRasterAndInformation page;
  BilevelPage(page, 32, 16, 0);
  for (uint32_t y = 8; y < 16; ++y)
    for (uint32_t x = 0; x < 32; ++x) SetBit(page, x, y, true);
  // A black pixel on the white side of the border. Counted over 3 x 3 pixels, it and the three
  // below are black, 4 of 9, so it must turn white.
  SetBit(page, 9, 7, true);
  // A white pixel on the black side: two neighbours in its line and three below are black, 5 of 9,
  // so it must turn black. It lies far enough from x = 9 that neither spot affects the other.
  SetBit(page, 15, 8, false);
  ASSERT_TRUE(embery.PageEmberyFilter(page));
  EXPECT_FALSE(BitAt(page, 9, 7));
  EXPECT_TRUE(BitAt(page, 15, 8));
}

// Watches which library calls the setting word leads to, by call counts and the last EraseDot
// record, more than what becomes of the pixels. `pix` stands before `complement` so that it is
// destroyed last.
class IsolateRouting : public ::testing::Test {
 protected:
  PixFaultLibrary pix;
  CIsolateNotchComplement complement;
  CVyrImageRasterAndInformation page;

  void SetUp() override { BilevelPage(page, 64, 32, 0xFF); }
  // Tells which colour the latest EraseDot asked for; when both erasers have run, that is the
  // second one.
  uint32_t LastIsWhite() {
    VYRPIXERASEDOT record;
    pix.LastCall("EraseDot", &record);
    return record.bIsWhite;
  }
};

TEST_F(IsolateRouting, TheSettingWordPicksTheErasersAndTheFilterInOrder) {
  // 0x31 joins three parts: 0x10 runs the black eraser, 0x20 the white one, and the low bit 0x01
  // the bin filter.
  ASSERT_TRUE(complement.Init(0x31));
  EXPECT_EQ(complement.BlackEraser().GetOwnColor(), CVyrIsolateErase::kBlack);
  EXPECT_EQ(complement.WhiteEraser().GetOwnColor(), CVyrIsolateErase::kWhite);
  EXPECT_EQ(complement.Filter().GetFlags(), 0x31u);
  ASSERT_TRUE(complement.Page(page, 0x31));
  EXPECT_EQ(pix.Calls("EraseDot"), 2u);
  EXPECT_EQ(LastIsWhite(), 1u) << "the white eraser runs second";
  EXPECT_EQ(pix.Calls("BinFilter"), 1u);
  // The filter comes after both erasers: failing it leaves both run.
  pix.Fail("BinFilter", VYRPIX_E_INTERNAL);
  EXPECT_FALSE(complement.Page(page, 0x31));
  // Counts run on through the test: two calls from the first Page and two from this one.
  EXPECT_EQ(pix.Calls("EraseDot"), 4u);
}

TEST_F(IsolateRouting, OnFlavourZeroTheBlackEraserAsksForZeroAndTheWhiteOneForOne) {
  ASSERT_TRUE(complement.Init(0x10));
  ASSERT_TRUE(complement.Page(page, 0x10));
  EXPECT_EQ(LastIsWhite(), 0u);
  // Init was given 0x10, yet the white eraser runs: the word passed to Page decides which erasers
  // work.
  ASSERT_TRUE(complement.Page(page, 0x20));
  EXPECT_EQ(pix.Calls("EraseDot"), 2u);
  EXPECT_EQ(LastIsWhite(), 1u);
  EXPECT_EQ(pix.Calls("BinFilter"), 0u);
  // The bytes stay as they are and just their meaning is reversed, so the same black eraser must
  // now ask for the other value.
  page.SetPixelFlavor(1);
  ASSERT_TRUE(complement.Page(page, 0x10));
  EXPECT_EQ(LastIsWhite(), 1u);
}

TEST_F(IsolateRouting, AFailingBlackEraserStopsTheRoutingAndUnknownBitsRunNothing) {
  ASSERT_TRUE(complement.Init(0x31));
  pix.Fail("EraseDot", VYRPIX_E_INTERNAL);
  vyrtest::LogCapture log;
  EXPECT_FALSE(complement.Page(page, 0x31));
  // One call, not two: the white eraser is not tried once the black one has failed.
  EXPECT_EQ(pix.Calls("EraseDot"), 1u);
  EXPECT_EQ(pix.Calls("BinFilter"), 0u);
  EXPECT_TRUE(log.Has(CLogFile::kLevelError,
                      "BlackIsolate error: IpFunc(pDstImgRaster->GetVyrImageInfo(), image.GetVyrImageInfo(), "
                      "bIsWhite0) != VS_SUCCESS"));
  pix.Fail(nullptr, 0);
  const std::vector<uint8_t> before = Bytes(page);
  // 0x40 selects neither eraser nor filter, which counts as success: the call count stays at 1 and
  // the page keeps its bytes.
  EXPECT_TRUE(complement.Page(page, 0x40));
  EXPECT_EQ(pix.Calls("EraseDot"), 1u);
  EXPECT_EQ(Bytes(page), before);
}

TEST(CVyrIsolateErase, BandsMeasureThenGiveWhatTheLibraryGives) {
  CVyrIsolateErase eraser;
  ASSERT_TRUE(eraser.Init());
  eraser.SetOwnColor(CVyrIsolateErase::kBlack);
  // Flavour 0: black is value 1; a 2 x 2 black dot on white.
  CVyrImageRasterAndInformation first;
  BilevelPage(first, 64, 40, 0x00);
  for (uint32_t y = 20; y < 22; ++y)
    for (uint32_t x = 30; x < 32; ++x) SetBit(first, x, y, true);
  ASSERT_TRUE(eraser.First(first));
  EXPECT_EQ(first.GetHeight(), 35u) << "dot size 4 at 300 dpi, 5 lines held";
  CVyrImageRasterAndInformation last;
  BilevelPage(last, 64, 3, 0xFF);
  ASSERT_TRUE(eraser.Last(last));
  // The 3 lines of this band and the 5 held ones; 35 + 8 equals the 40 + 3 fed.
  EXPECT_EQ(last.GetHeight(), 8u);
  for (uint32_t y = 0; y < 35; ++y) EXPECT_EQ(Bytes(first)[y * 8 + 3], 0x00) << y;
  // A band shorter than what the library holds gives no line at all.
  CVyrImageRasterAndInformation shortBand;
  BilevelPage(shortBand, 64, 3, 0xFF);
  // First begins a new page on the same eraser after Last has closed the one before.
  ASSERT_TRUE(eraser.First(shortBand));
  EXPECT_EQ(shortBand.GetHeight(), 0u);
  CVyrImageRasterAndInformation rest;
  BilevelPage(rest, 64, 3, 0xFF);
  ASSERT_TRUE(eraser.Last(rest));
  // The 3 lines kept whole from the short band and these 3 come out together, so a band of no
  // lines is not a loss.
  EXPECT_EQ(rest.GetHeight(), 6u);
}

}  // namespace
