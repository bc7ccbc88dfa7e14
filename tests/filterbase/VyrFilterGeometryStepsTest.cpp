// The geometry steps of the filter framework: quarter and half turns with
// their results and location, the marked mirror and half turn, the folio
// join, the page length, and the enlargement into a larger canvas.
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

#include "common/LogCapture.h"
#include "filterbase/FilterTestModel.h"
#include "filterbase/steps/VyrCutOut.h"
#include "filterbase/steps/VyrEnlarge.h"
#include "imageops/algorithms/Rotation.h"

namespace {

using namespace filtertest;

// A model with one window per side at MUD 1200, and a filter over it.
struct Geometry : ::testing::Test {
  Geometry() { m.SetWindows(1, 1); }
  // The model is declared before the filter that points to it, so it is built first and destroyed
  // last.
  FilterModel m;
  TestFilter filter{&m.Model()};
};

// An image without a result gives four times -1, so a missing result shows as a failed comparison
// and not as a null access.
std::tuple<int32_t, int32_t, int32_t, int32_t> AutoSizeOf(const CVyrImageRasterAndInformation& image) {
  const AUTOSIZERESULT* r = image.GetAutoSizeResult();
  return r == nullptr ? std::make_tuple(-1, -1, -1, -1)
                      : std::make_tuple(r->UpperLeftX, r->UpperLeftY, r->Width, r->Length);
}

void SetAutoSize(CVyrImageRasterAndInformation& image, int32_t x, int32_t y, int32_t width, int32_t length) {
  AUTOSIZERESULT size;
  size.UpperLeftX = x;
  size.UpperLeftY = y;
  size.Width = width;
  size.Length = length;
  image.SetAutoSizeResult(&size);
}

// The first pixel of a byte is its highest bit. Pixel 26 lies in byte 3 and is reached with a
// shift of 7 - 2 = 5.
uint8_t PixelBit(CVyrImageRasterAndInformation& image, uint32_t x, uint32_t y) {
  return (image.GetPtr()[y * image.GetSync() + x / 8] >> (7 - x % 8)) & 1;
}

// ------------------------------------------------------------ turns

TEST_F(Geometry, RotationMainTurnsPixelsResultsAndLocation) {
  // A page 1000 x 2000 MUD: 250 x 500 pixels at 300 dpi and MUD 1200.
  CVyrImageRasterAndInformation image;
  MakeImage(image, 250, 500, 8);
  SetAutoSize(image, 100, 200, 300, 400);
  image.SetImageLocationDegree(0);
  CVyrImageRasterAndInformation original;
  // A copy is kept because the turn replaces the image's pixels, and both turns below are compared
  // with the unturned page.
  ASSERT_TRUE(original.Copy(image));

  ASSERT_TRUE(filter.RotationMain(image, 180));
  // The rectangle is measured from the opposite corner after a half turn: 1000 - 100 - 300 = 600
  // across and 2000 - 200 - 400 = 1400 down, with its size unchanged.
  EXPECT_EQ(AutoSizeOf(image), std::make_tuple(600, 1400, 300, 400));
  EXPECT_EQ(image.GetImageLocationDegree(), 180);
  // In a half turn the last pixel of the page becomes the first one.
  EXPECT_EQ(image.GetPtr()[0], original.GetPtr()[original.GetSize() - 1]);

  CVyrImageRasterAndInformation quarter;
  MakeImage(quarter, 250, 500, 8);
  SetAutoSize(quarter, 100, 200, 300, 400);
  ASSERT_TRUE(filter.RotationMain(quarter, 90));
  EXPECT_EQ(quarter.GetWidth(), 500u);
  EXPECT_EQ(quarter.GetHeight(), 250u);
  // After the quarter turn the distance from the old bottom becomes the left edge: 2000 - 200 -
  // 400 = 1400. The old left edge, 100, becomes the top, and width and length change places.
  EXPECT_EQ(AutoSizeOf(quarter), std::make_tuple(1400, 100, 400, 300));
  EXPECT_EQ(quarter.GetImageLocationDegree(), 90);
  // Destination (x, 0) is source (0, H - 1 - x).
  for (uint32_t x = 0; x < 500; x += 37) EXPECT_EQ(quarter.GetPtr()[x], original.GetPtr()[(499 - x) * 250]);
  // A quarter turn exchanges the resolutions with the directions.
  CVyrImageRasterAndInformation uneven;
  // Unequal resolutions are needed here, since an exchange of 300 with 300 could not be seen.
  MakeImage(uneven, 8, 4, 8, 200, 300);
  ASSERT_TRUE(filter.RotationMain(uneven, 270));
  EXPECT_EQ(uneven.GetXResolution(), 300u);
  EXPECT_EQ(uneven.GetYResolution(), 200u);
  // The degree keeps advancing, modulo a full turn.
  ASSERT_TRUE(filter.RotationMain(quarter, 270));
  // 90 + 270 = 360, which is stored as 0.
  EXPECT_EQ(quarter.GetImageLocationDegree(), 0);
}

TEST_F(Geometry, RotationMainRoundsAOneBitLengthToWholeBytes) {
  CVyrImageRasterAndInformation image;
  // 1001 pixels are one more than 125 whole bytes. This width becomes the length after the quarter
  // turn, which makes the rounding visible.
  MakeImage(image, 1001, 500, 1);
  CVyrImageRasterAndInformation original;
  ASSERT_TRUE(original.Copy(image));
  ASSERT_TRUE(filter.RotationMain(image, 90));
  EXPECT_EQ(image.GetWidth(), 500u);
  // 1001 is rounded up to the next multiple of 8, which is 1008, so the turned page is seven lines
  // longer than the source was wide.
  EXPECT_EQ(image.GetHeight(), 1008u);
  for (uint32_t y = 0; y < 1001; y += 97)
    for (uint32_t x = 0; x < 500; x += 41) ASSERT_EQ(PixelBit(image, x, y), PixelBit(original, y, 499 - x));
  // The seven added lines are white at flavour 0.
  for (uint32_t i = 1001 * image.GetSync(); i < image.GetSize(); ++i) ASSERT_EQ(image.GetPtr()[i], 0xFF);
}

TEST_F(Geometry, RotationMainByZeroLeavesThePageAndAZeroResolutionFails) {
  CVyrImageRasterAndInformation image;
  MakeImage(image, 20, 10, 8);
  const std::vector<uint8_t> before = Bytes(image);
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter.RotationMain(image, 0));
  EXPECT_TRUE(log.Contains("CVyrFilter::RotationMain exit, since angle=0"));
  EXPECT_EQ(Bytes(image), before);
  // A zero resolution is refused before the page is turned: size and bytes are compared with the
  // copy below. The turn by 0 degrees above had left that copy valid.
  image.SetXResolution(0);
  EXPECT_FALSE(filter.RotationMain(image, 90));
  EXPECT_TRUE(log.Contains("CVyrEditPageFilter::RotationFilter, xres == 0 || yres == 0"));
  EXPECT_EQ(image.GetWidth(), 20u);
  EXPECT_EQ(Bytes(image), before);
}

TEST_F(Geometry, FlipHorizontalMirrorsOnlyAMarkedPageAndMovesItsResults) {
  // 1000 MUD wide: 250 pixels at 300 dpi.
  CVyrImageRasterAndInformation image;
  MakeImage(image, 250, 4, 8);
  BARCODERESULT barcodes;
  ASSERT_TRUE(barcodes.AllocateEntries(1));
  // The rectangle lies between 100 and 150 across. In the mirror the old right edge gives the new
  // left one: 1000 - 150 = 850.
  barcodes.lpBarcodeData[0].rcBarcode = {100, 20, 150, 60};
  ASSERT_TRUE(image.SetBarcodeResult(&barcodes));
  const std::vector<uint8_t> before = Bytes(image);
  // Only state 1 asks for the mirror. State 0 is an unmarked page and state 2 is one already
  // mirrored, and both are successes that change nothing.
  for (uint32_t state : {0u, 2u}) {
    image.SetProcessFlag(ProcessList_FlipHorizontal, state);
    vyrtest::LogCapture log;
    ASSERT_TRUE(filter.FlipHorizontal(image));
    EXPECT_TRUE(log.Contains("CVyrFilter::GetFilterState_FlipHorizontal, NOTYET"));
    EXPECT_TRUE(log.Contains("CVyrFilter::FlipHorizontal exit (state=NOTYET)"));
    EXPECT_EQ(Bytes(image), before);
  }
  image.SetProcessFlag(ProcessList_FlipHorizontal, 1);
  ASSERT_TRUE(filter.FlipHorizontal(image));
  EXPECT_EQ(image.GetBarcodeResult()->lpBarcodeData[0].rcBarcode.left, 850);
  // The last pixel of the first line, at offset 249, becomes its first. The lines themselves stay
  // in their order, unlike in a half turn.
  EXPECT_EQ(image.GetPtr()[0], before[249]);
  // The step moves its own mark from 1 to 2. Without that the second call below would mirror the
  // page back.
  EXPECT_EQ(image.GetProcessFlag(ProcessList_FlipHorizontal), 2u);
  // Done once: a second call leaves the page.
  const std::vector<uint8_t> flipped = Bytes(image);
  ASSERT_TRUE(filter.FlipHorizontal(image));
  EXPECT_EQ(Bytes(image), flipped);
}

TEST_F(Geometry, Rotate180TurnsAMarkedByteImageAndRefusesTheOthers) {
  CVyrImageRasterAndInformation image;
  MakeImage(image, 250, 500, 8);
  SetAutoSize(image, 100, 200, 300, 400);
  // As with the mirror, the value 1 marks the page for the turn, and 2 is what the step leaves
  // behind.
  image.SetProcessFlag(ProcessList_Rotate180, 1);
  const std::vector<uint8_t> before = Bytes(image);
  ASSERT_TRUE(filter.Rotate180(image));
  // The numbers are the same as for a half turn by RotationMain, because page and rectangle are
  // the same.
  EXPECT_EQ(AutoSizeOf(image), std::make_tuple(600, 1400, 300, 400));
  EXPECT_EQ(image.GetPtr()[0], before.back());
  EXPECT_EQ(image.GetProcessFlag(ProcessList_Rotate180), 2u);
  EXPECT_EQ(image.GetImageLocationDegree(), 0);  // the location does not turn

  struct Case {
    int32_t bitsPerPixel;
    bool lineOrder;
    const char* text;
  };
  // The first case fails on its depth. The second has 8 bits per sample, so it passes that check
  // and fails on the order of its samples.
  for (const Case& c : {Case{1, false, "CVyrFilter::Rotate180, bps != 8"},
                        Case{24, true, "CVyrFilter::Rotate180, RGBOrder != PIXEL_ORDER"}}) {
    CVyrImageRasterAndInformation other;
    MakeImage(other, 16, 4, c.bitsPerPixel);
    if (c.lineOrder) {
      other.m_vyrImageInfo.lRGBOrder = LINE_ORDER;
      // In line order a plane line has one byte per pixel, so 16 pixels give 16. Three such lines
      // take the same 48 bytes as one line in pixel order, so the buffer's size still fits the
      // record.
      other.m_vyrImageInfo.lSync = 16;
    }
    other.SetProcessFlag(ProcessList_Rotate180, 1);
    const std::vector<uint8_t> untouched = Bytes(other);
    vyrtest::LogCapture log;
    EXPECT_FALSE(filter.Rotate180(other));
    // The text differs between the cases, so each image is shown to fail for its own reason and
    // not for the other's.
    EXPECT_TRUE(log.Contains(c.text));
    EXPECT_EQ(Bytes(other), untouched);
  }
}

// ------------------------------------------------------------ folio

struct Folio : Geometry {
  Folio() {
    m.Driver().dwFlags8 |= kFlag8Folio;
    element.nFeederType = 0;
    m.Driver().lpFolioSetting = &element;
    m.Driver().nFolioSettingCount = 1;
  }
  ~Folio() override {
    // The setting is a member of this fixture and is destroyed before the model in the base, so
    // the driver data must not keep pointing to it.
    m.Driver().lpFolioSetting = nullptr;
    m.Driver().nFolioSettingCount = 0;
  }
  // Builds one half in a single value, so a byte in the joined page tells which half it came from.
  // Both resolutions are 300, because halves that differ in them are refused.
  void Half(CVyrImageRasterAndInformation& image, int32_t side, int32_t width, int32_t height, int32_t bpp,
            uint8_t value) {
    ASSERT_TRUE(image.CreateImage(width, height, bpp));
    image.SetXResolution(300);
    image.SetYResolution(300);
    std::memset(image.GetPtr(), value, image.GetSize());
    SetKeys(image, side, 0, 0);
  }
  FOLIOSETTING element;
};

TEST_F(Folio, TwoGrayHalvesJoinSideBySideAndTheShorterIsFilledWhite) {
  CVyrImageRasterAndInformation front, back;
  Half(front, 0, 1000, 1400, 8, 0x11);
  Half(back, 1, 1000, 1300, 8, 0x22);
  // The location starts away from 0 so that the lower right corner below is seen to be counted
  // from the upper left one and not from the origin.
  front.SetImageLocationUpperLeft(10, 20);
  ASSERT_TRUE(filter.Folio(front, back, COMPLETE_IMAGE));
  ASSERT_EQ(front.GetWidth(), 2000u);
  // The joined page takes the longer of the two lengths, 1400, and not the back's 1300.
  ASSERT_EQ(front.GetHeight(), 1400u);
  const uint8_t* data = front.GetPtr();
  EXPECT_EQ(data[0], 0x11);
  EXPECT_EQ(data[1000], 0x22);
  EXPECT_EQ(data[1299 * 2000 + 1999], 0x22);
  for (uint32_t y = 1300; y < 1400; ++y) {
    ASSERT_EQ(data[y * 2000 + 999], 0x11);
    ASSERT_EQ(data[y * 2000 + 1000], 0xFF);
    ASSERT_EQ(data[y * 2000 + 1999], 0xFF);
  }
  EXPECT_EQ(front.GetProcessFlag(ProcessList_Folio), VYR_PROCESS_DONE);
  // The corner follows the joined size: 10 + 8000 = 8010 across, and 20 + 5600 = 5620 down in the
  // next check.
  EXPECT_EQ(front.GetImageLocationLRX(), 10 + 2000 * 1200 / 300);
  EXPECT_EQ(front.GetImageLocationLRY(), 20 + 1400 * 1200 / 300);
  // Done: a second call keeps the page.
  ASSERT_TRUE(filter.Folio(front, back, COMPLETE_IMAGE));
  EXPECT_EQ(front.GetWidth(), 2000u);
}

TEST_F(Folio, TheFrontGoesRightWhenTheHostAsks) {
  element.bPutFrontSideInRightSide = 1;
  CVyrImageRasterAndInformation front, back;
  // The widths 10 and 6 differ on purpose: the seam lies at column 6 only if the back was really
  // put on the left.
  Half(front, 0, 10, 4, 8, 0x11);
  Half(back, 1, 6, 4, 8, 0x22);
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter.Folio(front, back, COMPLETE_IMAGE));
  EXPECT_TRUE(log.Contains("CVyrFilter::Folio, replace FrontImage with BackImage"));
  ASSERT_EQ(front.GetWidth(), 16u);
  EXPECT_EQ(front.GetPtr()[0], 0x22);
  EXPECT_EQ(front.GetPtr()[6], 0x11);
  ASSERT_NE(front.GetAdditionalImageInformation(), nullptr);
  // The result stays the front's image even though its pixels now start with the back's, so the
  // side in its record has to remain 0.
  EXPECT_EQ(front.GetAdditionalImageInformation()->nSide, 0);
}

TEST_F(Folio, AnEmptyBackLeavesTheFrontAsItWas) {
  CVyrImageRasterAndInformation front, back;
  Half(front, 0, 10, 4, 8, 0x11);
  // The back has a record but no pixels, which is the case of a sheet whose second side delivered
  // nothing.
  SetKeys(back, 1, 0, 0);
  const std::vector<uint8_t> before = Bytes(front);
  // The state is read before the call because a page that was not joined must not be marked as
  // done.
  const uint32_t state = front.GetProcessFlag(ProcessList_Folio);
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter.Folio(front, back, COMPLETE_IMAGE));
  EXPECT_TRUE(log.Contains("CVyrFilter::Folio, return front image since back size=0"));
  EXPECT_EQ(Bytes(front), before);
  EXPECT_EQ(front.GetProcessFlag(ProcessList_Folio), state);
  // Both empty fail.
  CVyrImageRasterAndInformation none;
  SetKeys(none, 0, 0, 0);
  // With neither half there is no page to pass on, so this is a failure, whereas a missing back
  // alone is not.
  EXPECT_FALSE(filter.Folio(none, back, COMPLETE_IMAGE));
  EXPECT_TRUE(log.Contains("CVyrFilter::Folio, FrontImage.GetSize()=NULL and BackImage.GetSize()=NULL"));
}

TEST_F(Folio, ColourLinesJoinWholeAndOneBitHalvesJoinAtTheBit) {
  CVyrImageRasterAndInformation front, back;
  Half(front, 0, 1000, 3, 24, 0x31);
  Half(back, 1, 1000, 3, 24, 0x32);
  ASSERT_TRUE(filter.Folio(front, back, COMPLETE_IMAGE));
  // 2000 pixels of three bytes give 6000 per line, and the seam lies between bytes 2999 and 3000.
  ASSERT_EQ(front.GetSync(), 6000u);
  for (uint32_t y = 0; y < 3; ++y) {
    EXPECT_EQ(front.GetPtr()[y * 6000 + 2999], 0x31);
    EXPECT_EQ(front.GetPtr()[y * 6000 + 3000], 0x32);
  }

  // 1001 pixels end one bit into byte 125, so the right half cannot be copied by whole bytes and
  // has to be shifted by one bit.
  CVyrImageRasterAndInformation left, right;
  Half(left, 0, 1001, 4, 1, 0x00);
  Half(right, 1, 500, 3, 1, 0x00);
  // Left pixel 1000 and right pixels 0 and 499 set; the left's padding
  // bits set too, which must not reach the right half.
  for (uint32_t y = 0; y < 4; ++y) left.GetPtr()[y * left.GetSync() + 125] = 0xFF;
  for (uint32_t y = 0; y < 3; ++y) {
    right.GetPtr()[y * right.GetSync()] = 0x80;
    // Byte 62 starts at pixel 496 and 0x10 is its fourth bit, so this is pixel 499, the last one
    // of the right half.
    right.GetPtr()[y * right.GetSync() + 62] = 0x10;
  }
  ASSERT_TRUE(filter.Folio(left, right, COMPLETE_IMAGE));
  ASSERT_EQ(left.GetWidth(), 1501u);
  // 1001 + 500 = 1501 pixels need 187 bytes and 5 bits, which makes 188.
  ASSERT_EQ(left.GetSync(), 188u);
  for (uint32_t y = 0; y < 3; ++y) {
    EXPECT_EQ(PixelBit(left, 1000, y), 1);
    EXPECT_EQ(PixelBit(left, 1001, y), 1);
    // Padding bits carried over from the left half would appear from pixel 1002 on. At 1001 they
    // would be hidden, because the right half's own first pixel is set there.
    for (uint32_t x = 1002; x < 1500; ++x) ASSERT_EQ(PixelBit(left, x, y), 0) << x;
    // Pixel 499 of the right half lands at 1001 + 499 = 1500, the last one of the joined line.
    EXPECT_EQ(PixelBit(left, 1500, y), 1);
  }
  // The missing right line is white at flavour 0.
  for (uint32_t x = 1001; x < 1501; ++x) ASSERT_EQ(PixelBit(left, x, 3), 1) << x;
}

TEST_F(Folio, HalvesThatDifferFailAfterBothTurnsAndFlavourOneJoinsAsZero) {
  element.nRotateAngleLeftSide = 90;
  element.nRotateAngleRightSide = 90;
  CVyrImageRasterAndInformation front, back;
  Half(front, 0, 8, 16, 8, 0x11);
  Half(back, 1, 8, 16, 8, 0x22);
  // A quarter turn exchanges the resolutions, so the 200 set for Y is compared as X against the
  // front's 300. Compared before the turn, the X values would have been equal.
  back.SetYResolution(200);  // the X resolution after the turn
  vyrtest::LogCapture log;
  EXPECT_FALSE(filter.Folio(front, back, COMPLETE_IMAGE));
  EXPECT_TRUE(log.Contains("CVyrFilter::Folio, XresL != XresR"));
  // The 8 x 16 halves are 16 wide now. A failed join can therefore leave its two inputs changed,
  // and a caller must not take them for the original halves.
  EXPECT_EQ(front.GetWidth(), 16u);  // both halves were turned first
  EXPECT_EQ(back.GetWidth(), 16u);

  // The angles are set back so that the second part joins its halves unturned.
  element.nRotateAngleLeftSide = 0;
  element.nRotateAngleRightSide = 0;
  CVyrImageRasterAndInformation left, right;
  Half(left, 0, 8, 2, 1, 0x0F);
  Half(right, 1, 8, 2, 1, 0x0F);
  // Only the left half has flavour 1; the right one keeps the flavour it was built with. The join
  // has to bring both to one meaning before their bits share a line.
  left.SetPixelFlavor(1);
  ASSERT_TRUE(filter.Folio(left, right, COMPLETE_IMAGE));
  EXPECT_EQ(left.GetPixelFlavor(), 0u);
  EXPECT_EQ(left.GetPtr()[0], 0xF0);  // inverted to flavour 0
  // The right half was not inverted, so its byte is still 0x0F.
  EXPECT_EQ(left.GetPtr()[1], 0x0F);
}

// ------------------------------------------------------------ length

TEST_F(Geometry, TheLengthIsCutOrFilledWithWhiteForOneBitPages) {
  CVyrImageRasterAndInformation image;
  MakeImage(image, 16, 1000, 8);
  const std::vector<uint8_t> before = Bytes(image);
  ASSERT_TRUE(filter.ImageBottomCutAndFillFilter(image, 800));
  EXPECT_EQ(image.GetHeight(), 800u);
  // The cut takes the lines off the end, so what is left is the first 800 lines of 16 bytes
  // unchanged.
  EXPECT_EQ(Bytes(image), std::vector<uint8_t>(before.begin(), before.begin() + 800 * 16));
  // A length of 0 is refused, and the image keeps its 800 lines for the checks at the end of this
  // test.
  EXPECT_FALSE(filter.ImageBottomCutAndFillFilter(image, 0));

  for (int32_t flavour : {0, 1}) {
    CVyrImageRasterAndInformation bits;
    MakeImage(bits, 20, 100, 1);
    bits.SetPixelFlavor(flavour);
    ASSERT_TRUE(filter.ImageBottomCutAndFillFilter(bits, 120));
    ASSERT_EQ(bits.GetHeight(), 120u);
    // 20 pixels need 3 bytes, so the 20 added lines are bytes 300 to 359.
    ASSERT_EQ(bits.GetSize(), 120u * 3);
    // White is a cleared bit at flavour 1 and a set bit at flavour 0, so the fill has to follow
    // the image's flavour.
    for (uint32_t i = 100 * 3; i < 120 * 3; ++i) ASSERT_EQ(bits.GetPtr()[i], flavour == 1 ? 0x00 : 0xFF);
  }
  // No data but a record with a size: extended, not null.
  CVyrImageRasterAndInformation sized;
  sized.m_vyrImageInfo.lWidth = 8;
  sized.m_vyrImageInfo.lHeight = 2;
  // 8 pixels of 1 bit fill exactly one byte, so the extension to 4 lines below must give 4 bytes.
  sized.m_vyrImageInfo.lSync = 1;
  sized.m_vyrImageInfo.lBps = 1;
  sized.m_vyrImageInfo.lSpp = 1;
  // The image counts as null by the size in its record and not by its buffer. That is why this one
  // is extended while the empty one below is refused.
  EXPECT_FALSE(CVyrFilter::IsNullImage(sized));
  ASSERT_TRUE(filter.ExtendImageLength(sized, 4));
  EXPECT_EQ(sized.GetSize(), 4u);
  EXPECT_EQ(sized.GetPtr()[3], 0xFF);
  CVyrImageRasterAndInformation empty;
  EXPECT_TRUE(CVyrFilter::IsNullImage(empty));
  EXPECT_FALSE(filter.ImageBottomCutAndFillFilter(empty, 10));
  // CutImageLength: shorter images and empty ones are refused.
  EXPECT_FALSE(CVyrFilter::CutImageLength(image, 900));
  // A length equal to the image's own is accepted and cuts nothing; 900 was refused above because
  // the image has only 800 lines.
  EXPECT_TRUE(CVyrFilter::CutImageLength(image, 800));
  EXPECT_TRUE(CVyrFilter::CutImageLength(image, 10));
  EXPECT_EQ(image.GetHeight(), 10u);
  EXPECT_FALSE(CVyrFilter::CutImageLength(empty, 0));
}

TEST_F(Geometry, AnUnknownDepthIsNotFilled) {
  CVyrImageRasterAndInformation image;
  // The filters here know depths of 1, 8 and 24 bits; 16 stands for a depth without a fill rule.
  MakeImage(image, 4, 4, 16);
  vyrtest::LogCapture log;
  EXPECT_FALSE(filter.ImageBottomFillFilter(image, 2, 4));
  EXPECT_TRUE(log.Contains("CVyrFilter::ImageBottomFillFilter, unknown color mode"));
  // Lines beyond the image are refused, not painted.
  CVyrImageRasterAndInformation bits;
  MakeImage(bits, 8, 4, 1);
  // The image has 4 lines, so 9 reaches past its buffer.
  EXPECT_FALSE(filter.ImageBottomFillFilter(bits, 2, 9));
}

// ------------------------------------------------------------ black border

TEST_F(Geometry, TheBlackBorderFramesThePageAndKeepsItsMargins) {
  // 100 MUD at MUD 1200 and 300 dpi: 25 pixels on every side.
  m.SetRecordWord(D, F, 0, 200, 100);
  for (int32_t flavour : {0, 1}) {
    CVyrImageRasterAndInformation image;
    MakeImage(image, 40, 10, 1);
    // 0x5A has the bits 01011010, so the page differs from a solid border at both flavours.
    std::memset(image.GetPtr(), 0x5A, image.GetSize());
    image.SetPixelFlavor(flavour);
    SetKeys(image, 0, 0);
    MARGINRESULT margins;
    margins.LeftMargin = 7;
    margins.BottomMargin = 9;
    image.SetMarginResult(&margins);
    // 40 x 10 pixels at 4 MUD each are 160 x 40, so the location matches the page before the
    // border is added.
    image.SetImageLocationLowerRight(160, 40);
    ASSERT_TRUE(filter.AddDummyBlackBackground(image));
    // 25 pixels on both sides make 40 + 50 = 90 wide and 10 + 50 = 60 high.
    ASSERT_EQ(image.GetWidth(), 90u);
    ASSERT_EQ(image.GetHeight(), 60u);
    const uint8_t black = flavour == 1 ? 1 : 0;
    for (uint32_t y = 0; y < 60; ++y) {
      for (uint32_t x = 0; x < 90; ++x) {
        const bool page = x >= 25 && x < 65 && y >= 25 && y < 35;
        if (!page) {
          ASSERT_EQ(PixelBit(image, x, y), black) << x << ", " << y;
        }
      }
    }
    // The page itself: 0x5A from bit 25 on.
    EXPECT_EQ(PixelBit(image, 25, 25), 0);
    EXPECT_EQ(PixelBit(image, 26, 25), 1);
    // The margins describe the page and not the border, so they must not grow with the canvas.
    EXPECT_EQ(image.GetMarginResult()->LeftMargin, 7);
    EXPECT_EQ(image.GetMarginResult()->BottomMargin, 9);
    EXPECT_EQ(image.GetImageLocationLRX(), 160 + 100);
    // The location grows outwards by the border's 100 MUD: the left edge goes from 0 to -100 and
    // the right one from 160 to 260.
    EXPECT_EQ(image.GetImageLocationULX(), -100);
    EXPECT_EQ(image.GetProcessFlag(ProcessList_AddDummyBlackBackground), VYR_PROCESS_DONE);
    // Once only.
    ASSERT_TRUE(filter.AddDummyBlackBackground(image));
    EXPECT_EQ(image.GetWidth(), 90u);
  }
}

TEST_F(Geometry, TheBorderIsLeftOutWhenNotAskedAndABorderThatWrapsFails) {
  CVyrImageRasterAndInformation image;
  MakeImage(image, 40, 10, 8);
  SetKeys(image, 0, 0);
  const std::vector<uint8_t> before = Bytes(image);
  vyrtest::LogCapture log;
  // With no border asked for the step succeeds without touching the page, so callers need not
  // check the setting first.
  ASSERT_TRUE(filter.AddDummyBlackBackground(image));
  EXPECT_TRUE(log.Contains("CVyrFilter::AddDummyBlackBackground exit (state=NOTSELECTED)"));
  EXPECT_EQ(Bytes(image), before);
  // A registry width whose border wraps 32 bits is refused, the page kept.
  m.SetRecordWord(D, F, 0, 200, 1);
  // Twice 0x80000000 is 2 to the power of 32, which is 0 in 32 bits. The new size would look like
  // the old one, so the border width has to be checked itself and not only the sum.
  m.SetFilterValue("AddDummyBlackBackground", 0x80000000u);
  // A second filter is built once the value is in the model, because the first one existed before
  // it.
  TestFilter withRegistry(&m.Model());
  EXPECT_FALSE(withRegistry.AddDummyBlackBackground(image));
  // The same bits read as a signed number are -2147483648, which is how the message shows the
  // width.
  EXPECT_TRUE(log.Contains("CVyrFilter::ChangeNewArea, dummy size -2147483648 is too large"));
  EXPECT_TRUE(log.Contains("CVyrFilter::CutOut_ImageModification, ChangeNewArea is failed"));
  EXPECT_EQ(Bytes(image), before);
  EXPECT_EQ(image.GetWidth(), 40u);
}

// ------------------------------------------------------------ fill values

VYRBACKGROUNDAVERAGE Background(uint16_t gray, uint16_t red, uint16_t green, uint16_t blue, uint16_t bits) {
  VYRBACKGROUNDAVERAGE record{};
  record.wGray = gray;
  record.wRed = red;
  record.wGreen = green;
  record.wBlue = blue;
  record.wBitCount = bits;
  return record;
}

TEST_F(Geometry, TheFillValueIsTheSidesBackgroundInEightBits) {
  struct Case {
    uint16_t sample;
    uint16_t bits;
    uint32_t expected;
  };
  // The sample is scaled to its top eight bits: 0x3FF of 10 bits is shifted right by 2 to 0xFF,
  // 0x0F of 4 bits left by 4 to 0xF0, and 0xFFF0 of 16 bits right by 8 to 0xFF.
  for (const Case& c : {Case{0x3FF, 10, 0xFF}, Case{0x0F, 4, 0xF0}, Case{0xC8, 8, 0xC8}, Case{0xFFF0, 16, 0xFF}}) {
    ASSERT_TRUE(filter.SetBackGroundAverage(1, Background(c.sample, c.sample, 0, c.sample, c.bits)));
    CVyrImageRasterAndInformation gray, colour;
    MakeImage(gray, 4, 4, 8);
    MakeImage(colour, 4, 4, 24);
    SetKeys(gray, 1, 0);
    SetKeys(colour, 1, 0);
    EXPECT_EQ(filter.GetFillValue(gray, 1, 0), c.expected) << c.bits;
    // Red goes into the low byte and blue into the third. Green was given as 0, so the middle byte
    // stays empty: 0xC8 gives 0xC800C8.
    EXPECT_EQ(filter.GetFillValue(colour, 1, 0), c.expected | c.expected << 16) << c.bits;
  }
  CVyrImageRasterAndInformation bits, deep;
  MakeImage(bits, 8, 2, 1);
  // A 1-bit page takes white by its flavour, and the side's background plays no part.
  EXPECT_EQ(filter.GetFillValue(bits, 0, 0), 0xFFu);
  bits.SetPixelFlavor(1);
  EXPECT_EQ(filter.GetFillValue(bits, 0, 0), 0x00u);
  MakeImage(deep, 4, 2, 16);
  // Side 1 still has the background from the last case, so the 0 comes from the depth of 16 bits
  // and not from a missing background.
  EXPECT_EQ(filter.GetFillValue(deep, 1, 0), 0u);
}

TEST_F(Geometry, GrayAndColourLinesAreFilledWithTheBackground) {
  ASSERT_TRUE(filter.SetBackGroundAverage(0, Background(0x55, 0x10, 0x20, 0x30, 8)));
  // Plane order: each line is a red, a green and a blue plane line.
  CVyrImageRasterAndInformation planes;
  MakeImage(planes, 5, 2, 24);
  planes.m_vyrImageInfo.lRGBOrder = LINE_ORDER;
  // A plane line of 5 pixels is 5 bytes long, and three of them make the 15 bytes of one image
  // line.
  planes.m_vyrImageInfo.lSync = 5;
  SetKeys(planes, 0, 0);
  ASSERT_TRUE(filter.ExtendImageLength(planes, 3));
  ASSERT_EQ(planes.GetSize(), 3u * 15);
  // The two source lines take 30 bytes, so this points to the red plane line of the added one.
  const uint8_t* added = planes.GetPtr() + 2 * 15;
  for (uint32_t x = 0; x < 5; ++x) {
    EXPECT_EQ(added[x], 0x10);
    EXPECT_EQ(added[5 + x], 0x20);
    EXPECT_EQ(added[10 + x], 0x30);
  }
  CVyrImageRasterAndInformation pixels;
  MakeImage(pixels, 3, 2, 24);
  SetKeys(pixels, 0, 0);
  ASSERT_TRUE(filter.ExtendImageLength(pixels, 3));
  // In pixel order the three samples alternate, so the fill has to be laid out by the image's
  // order and not only by its depth.
  const uint8_t expected[] = {0x10, 0x20, 0x30, 0x10, 0x20, 0x30, 0x10, 0x20, 0x30};
  EXPECT_EQ(std::memcmp(pixels.GetPtr() + 2 * 9, expected, 9), 0);
  CVyrImageRasterAndInformation gray;
  MakeImage(gray, 3, 2, 8);
  SetKeys(gray, 0, 0);
  ASSERT_TRUE(filter.ImageBottomCutAndFillFilter(gray, 4));
  // Two lines of 3 bytes come first, so bytes 6 to 11 are the two new ones. Gray pages take the
  // gray sample 0x55 and not one of the colours.
  for (uint32_t i = 6; i < 12; ++i) EXPECT_EQ(gray.GetPtr()[i], 0x55);
}

// ------------------------------------------------------------ cut record

TEST(VyrCutOut, ThreeBandsAreCutAsOnePage) {
  CVyrCutOut record;
  record.SetParameter(10, 300, 2, 150, 6, 120, 1200);
  std::vector<CVyrImageRasterAndInformation> bands(3);
  for (uint32_t i = 0; i < 3; ++i) {
    MakeImage(bands[i], 10, 100, 8);
    for (uint32_t y = 0; y < 100; ++y)
      for (uint32_t x = 0; x < 10; ++x) bands[i].GetPtr()[y * 10 + x] = static_cast<uint8_t>(i * 100 + y + x);
  }
  ASSERT_TRUE(record.CutOut(bands[0]));
  EXPECT_EQ(bands[0].GetSize(), 0u);
  EXPECT_EQ(bands[0].GetHeight(), 0u);
  // Even a band that delivers no lines reports the new width of 6.
  EXPECT_EQ(bands[0].GetWidth(), 6u);
  // The record carries the page's progress from band to band: 150 - 100 leaves 50 lines still to
  // skip. The bands must therefore be passed in order and to the same record.
  EXPECT_EQ(record.m_OffsetY, 50);
  ASSERT_TRUE(record.CutOut(bands[1]));
  ASSERT_EQ(bands[1].GetHeight(), 50u);
  ASSERT_EQ(bands[1].GetWidth(), 6u);
  EXPECT_EQ(bands[1].GetPtr()[0], static_cast<uint8_t>(100 + 50 + 2));
  // 50 of the 120 lines have been delivered, and the rest of the rectangle starts at the top of
  // the next band.
  EXPECT_EQ(record.m_NewLength, 70);
  EXPECT_EQ(record.m_OffsetY, 0);
  ASSERT_TRUE(record.CutOut(bands[2]));
  ASSERT_EQ(bands[2].GetHeight(), 70u);
  EXPECT_EQ(bands[2].GetPtr()[69 * 6 + 5], static_cast<uint8_t>(200 + 69 + 7));
  EXPECT_EQ(record.m_NewLength, 0);
  // A band after the rectangle delivers nothing.
  CVyrImageRasterAndInformation after;
  MakeImage(after, 10, 100, 8);
  ASSERT_TRUE(record.CutOut(after));
  EXPECT_EQ(after.GetSize(), 0u);
  EXPECT_EQ(after.GetHeight(), 0u);
}

TEST(VyrCutOut, AFullSizeRecordLeavesTheImageAndTheResultsMoveWithTheCut) {
  CVyrImageRasterAndInformation image;
  MakeImage(image, 40, 40, 8);
  const std::vector<uint8_t> before = Bytes(image);
  CVyrCutOut whole;
  // The rectangle has the image's own size, so the cut is skipped although the offsets 3 and 5 are
  // not zero.
  whole.SetParameter(40, 40, 3, 5, 40, 40, 1200);
  ASSERT_TRUE(whole.CutOut(image));
  EXPECT_EQ(Bytes(image), before);
  // 12 x 8 pixels cut off the top left at 300 dpi and MUD 1200: 48 x 32 MUD.
  SetAutoSize(image, 100, 100, 40, 40);
  image.SetImageLocationLowerRight(160, 160);
  CVyrCutOut part;
  part.SetParameter(40, 40, 12, 8, 20, 20, 1200);
  ASSERT_TRUE(part.CutOut(image));
  EXPECT_EQ(image.GetWidth(), 20u);
  // The results are counted from the new corner: 100 - 48 = 52 and 100 - 32 = 68. The size of the
  // rectangle stays.
  EXPECT_EQ(AutoSizeOf(image), std::make_tuple(52, 68, 40, 40));
  EXPECT_EQ(image.GetImageLocationULX(), 48);
  EXPECT_EQ(image.GetImageLocationULY(), 32);
  // Of 40 columns 12 go on the left and 20 stay, so 8 are cut on the right. Below, 40 - 8 - 20 =
  // 12 lines are cut, each 4 MUD high.
  EXPECT_EQ(image.GetImageLocationLRX(), 160 - 8 * 4);
  EXPECT_EQ(image.GetImageLocationLRY(), 160 - 12 * 4);
  // A rectangle the band cannot hold fails with the band unchanged.
  const std::vector<uint8_t> cut = Bytes(image);
  CVyrCutOut beyond;
  // The image is 20 wide by now, and columns 15 to 24 reach past it.
  beyond.SetParameter(20, 20, 15, 0, 10, 10, 1200);
  vyrtest::LogCapture log;
  EXPECT_FALSE(beyond.CutOut(image));
  EXPECT_TRUE(log.Contains("CVyrCutOut::CutOut CutOut Parameter:offset_x=15, offset_y=0, n_width=10, n_length = 0"));
  EXPECT_EQ(Bytes(image), cut);
}

// ------------------------------------------------------------ fill lack and the cut-out enlargement

TEST_F(Geometry, FillLackAddsTheLinesToTheEndOfTheScannersWindow) {
  ASSERT_TRUE(filter.SetBackGroundAverage(0, Background(0x44, 0, 0, 0, 8)));
  m.SetResolution(S, F, 0, 300, 300);
  m.SetArea(S, F, 0, 0, 0, 4800, 2400);  // 600 lines at 300 dpi
  CVyrImageRasterAndInformation image;
  MakeImage(image, 16, 400, 8);
  SetKeys(image, 0, 0);
  image.SetImageLocationLowerRight(64, 1600);  // ends at line 400
  const std::vector<uint8_t> before = Bytes(image);
  ASSERT_TRUE(filter.FillLack(image));
  ASSERT_EQ(image.GetHeight(), 600u);
  EXPECT_EQ(std::vector<uint8_t>(image.GetPtr(), image.GetPtr() + before.size()), before);
  for (uint32_t i = 400 * 16; i < 600 * 16; ++i) ASSERT_EQ(image.GetPtr()[i], 0x44);
  // 200 lines of 4 MUD were added to 1600, so the image now ends where the scanner's window does.
  EXPECT_EQ(image.GetImageLocationLRY(), 2400);
  EXPECT_EQ(image.GetProcessFlag(ProcessList_FillLack), VYR_PROCESS_DONE);

  CVyrImageRasterAndInformation turned;
  MakeImage(turned, 16, 400, 8);
  SetKeys(turned, 0, 0);
  turned.SetImageLocationLowerRight(64, 1600);
  // On a turned page the end of the scan is no longer at the bottom. The step refuses it with the
  // length unchanged.
  turned.SetImageLocationDegree(90);
  vyrtest::LogCapture log;
  EXPECT_FALSE(filter.FillLack(turned));
  EXPECT_TRUE(log.Contains("CVyrFilter::FillLack failed! rotated image is no supported"));
  EXPECT_EQ(turned.GetHeight(), 400u);
}

TEST_F(Geometry, TheCutOutEnlargementPutsTheRectangleInsideTheImage) {
  ASSERT_TRUE(filter.SetBackGroundAverage(0, Background(0x66, 0, 0, 0, 8)));
  CVyrImageRasterAndInformation image;
  MakeImage(image, 100, 50, 8);
  SetKeys(image, 0, 0);
  const std::vector<uint8_t> before = Bytes(image);
  // The rectangle starts 10 pixels left of the image and 5 lines above it, and the call has to
  // make room for it there.
  int32_t x = -10, y = -5;
  ASSERT_TRUE(filter.EnlargeImage_ForCutout(image, x, y, 130, 50));
  // The offsets are passed by reference and come back counted in the larger image, so the caller
  // can cut with them directly.
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  // The rectangle reaches from -10 to 120 and the image from 0 to 100, which together is 130: 10
  // columns are added on the left and 20 on the right.
  ASSERT_EQ(image.GetWidth(), 130u);
  ASSERT_EQ(image.GetHeight(), 55u);
  EXPECT_EQ(image.GetPtr()[0], 0x66);
  EXPECT_EQ(image.GetPtr()[5 * 130 + 10], before[0]);
  // The last source pixel (99, 49) moves by (10, 5) to (109, 54), and the fill goes on in column
  // 110.
  EXPECT_EQ(image.GetPtr()[54 * 130 + 109], before[49 * 100 + 99]);
  EXPECT_EQ(image.GetPtr()[54 * 130 + 110], 0x66);
  // A rectangle inside the image leaves it.
  const uint8_t* buffer = image.GetPtr();
  int32_t inX = 3, inY = 4;
  ASSERT_TRUE(filter.EnlargeImage_ForCutout(image, inX, inY, 20, 20));
  // The same pointer shows that no new buffer was made when nothing had to be added.
  EXPECT_EQ(image.GetPtr(), buffer);
  EXPECT_EQ(inX, 3);
}

TEST_F(Geometry, ACardIsCutToThePartOfItsRectangleInsideTheImage) {
  CVyrImageRasterAndInformation image;
  MakeImage(image, 100, 80, 8);
  const std::vector<uint8_t> before = Bytes(image);
  // (-40, 80) MUD, 200 x 400 MUD at 300 dpi and MUD 1200: from (0, 20),
  // 40 x 100 pixels, the length limited to the 60 lines the image holds.
  SetAutoSize(image, -40, 80, 200, 400);
  ASSERT_TRUE(filter.CardCutOut(image, 1, 0));
  ASSERT_EQ(image.GetWidth(), 40u);
  ASSERT_EQ(image.GetHeight(), 60u);
  EXPECT_EQ(image.GetPtr()[0], before[20 * 100]);
  EXPECT_EQ(image.GetPtr()[59 * 40 + 39], before[79 * 100 + 39]);
  EXPECT_EQ(image.GetProcessFlag(ProcessList_CardCutOut), VYR_PROCESS_DONE);
  ASSERT_NE(image.GetMarginResult(), nullptr);
  EXPECT_EQ(image.GetMarginResult()->LeftMargin, 0);
  // A 1-bit page, a page without a rectangle and a rectangle outside fail.
  vyrtest::LogCapture log;
  CVyrImageRasterAndInformation bits, plain, outside;
  MakeImage(bits, 16, 8, 1);
  // The rectangle itself is valid, so this failure comes from the 1-bit depth.
  SetAutoSize(bits, 0, 0, 40, 40);
  EXPECT_FALSE(filter.CardCutOut(bits, 1, 0));
  MakeImage(plain, 16, 8, 8);
  EXPECT_FALSE(filter.CardCutOut(plain, 1, 0));
  EXPECT_TRUE(log.Contains("CVyrFilter::CardCutOut, AutoSizeResult is null"));
  MakeImage(outside, 16, 8, 8);
  // From -400 and 200 wide, the rectangle ends at -200, so no part of it lies on the image. The
  // card above only started outside and could still be cut.
  SetAutoSize(outside, -400, 0, 200, 40);
  EXPECT_FALSE(filter.CardCutOut(outside, 1, 0));
  EXPECT_TRUE(log.Contains("CVyrFilter::CardCutOut, invalid autosize result"));
  EXPECT_EQ(outside.GetWidth(), 16u);
}

// A card cut to its rectangle goes back into a page of the window's
// length, below the host's paper-area offset, on the side's background.
TEST_F(Geometry, ACardIsSetBackIntoAPageOfTheWindowsLengthBelowThePaperAreaOffset) {
  ASSERT_TRUE(filter.SetBackGroundAverage(0, Background(0x66, 0, 0, 0, 8)));
  // Window 100 x 200 pixels at 300 dpi; paper-area offset 40 MUD (10 lines).
  m.SetResolution(D, F, 0, 300, 300);
  m.SetArea(D, F, 0, 0, 0, 400, 800);
  m.SetRecordWord(D, F, 0, 208, 40);
  CVyrImageRasterAndInformation image;
  MakeImage(image, 100, 80, 8);
  SetKeys(image, 0, 0);
  const std::vector<uint8_t> before = Bytes(image);
  SetAutoSize(image, 40, 80, 200, 200);  // 50 x 50 pixels from (10, 20)
  vyrtest::LogCapture log;
  // The status 3 is the value recorded for COMPLETE_IMAGE. The step needs the whole page, and a
  // call with 2 is left alone further down.
  ASSERT_TRUE(filter.CutOut_ImageModification(image, 3, 1, 0));
  // The width comes from the card, 200 MUD or 50 pixels, and not from the window's 100. Only the
  // length is taken from the window: 800 MUD are 200 lines.
  ASSERT_EQ(image.GetWidth(), 50u);
  ASSERT_EQ(image.GetHeight(), 200u);
  EXPECT_EQ(image.GetPtr()[0], 0x66);
  EXPECT_EQ(image.GetPtr()[9 * 50 + 49], 0x66);
  // The card's first pixel, (10, 20) in the source, lies below the 10 filled lines of the offset.
  EXPECT_EQ(image.GetPtr()[10 * 50], before[20 * 100 + 10]);
  EXPECT_EQ(image.GetPtr()[59 * 50 + 49], before[69 * 100 + 59]);
  EXPECT_EQ(image.GetPtr()[60 * 50], 0x66);
  EXPECT_EQ(image.GetPtr()[199 * 50 + 49], 0x66);
  EXPECT_TRUE(log.Contains("CVyrFilter::CutOut_ImageModification parameters: targetWidth=50, targetHeight=200, "
                           "ulx=0, uly=40, newWidth=50, newHeight=200, newULY=10"));
  EXPECT_TRUE(log.Contains("CVyrFilter::CutOut_ImageModification end"));
  // A 1-bit page and a part of an image are left; a card outside fails.
  CVyrImageRasterAndInformation bits, part, outside;
  MakeImage(bits, 16, 8, 1);
  SetAutoSize(bits, 0, 0, 40, 40);
  ASSERT_TRUE(filter.CutOut_ImageModification(bits, 3, 1, 0));
  EXPECT_EQ(bits.GetWidth(), 16u);
  MakeImage(part, 16, 8, 8);
  SetAutoSize(part, 0, 0, 40, 40);
  // The success with an unchanged width means that the step was skipped and not that a cut
  // happened to fit.
  ASSERT_TRUE(filter.CutOut_ImageModification(part, 2, 1, 0));
  EXPECT_EQ(part.GetWidth(), 16u);
  MakeImage(outside, 16, 8, 8);
  SetKeys(outside, 0, 0);
  SetAutoSize(outside, -400, 0, 200, 40);
  EXPECT_FALSE(filter.CutOut_ImageModification(outside, 3, 1, 0));
  EXPECT_TRUE(log.Contains("CVyrFilter::CutOut_ImageModification, CardCutOut is failed"));
  // The cut comes first and fails here, so the page has not been enlarged either.
  EXPECT_EQ(outside.GetWidth(), 16u);
}

// ------------------------------------------------------------ enlarge

TEST(VyrEnlarge, TheCopiedPartIsCentredAndTheNewAreaFilled) {
  CVyrImageRasterAndInformation image;
  MakeImage(image, 100, 3, 8, 300, 300);
  const std::vector<uint8_t> before = Bytes(image);
  SetAutoSize(image, 40, 40, 80, 8);
  CVyrEnlarge enlarge;
  enlarge.m_MUD = 1200;
  enlarge.m_FillValue = 0xAB;
  // 121 - 100 leaves 21 columns to share out. The left side gets 10 and the right side the odd one
  // as well, 11.
  ASSERT_TRUE(enlarge.Enlarge(image, 100, 3, 0, 0, 121, 3, 0));
  ASSERT_EQ(image.GetWidth(), 121u);
  for (uint32_t y = 0; y < 3; ++y) {
    const uint8_t* line = image.GetPtr() + y * 121;
    for (uint32_t x = 0; x < 10; ++x) ASSERT_EQ(line[x], 0xAB);
    ASSERT_EQ(std::vector<uint8_t>(line + 10, line + 110),
              std::vector<uint8_t>(before.begin() + y * 100, before.begin() + y * 100 + 100));
    for (uint32_t x = 110; x < 121; ++x) ASSERT_EQ(line[x], 0xAB);
  }
  // Results move by (left - xoff) x MUD / xres.
  EXPECT_EQ(AutoSizeOf(image), std::make_tuple(40 + 10 * 1200 / 300, 40, 80, 8));
}

TEST(VyrEnlarge, OneBitLinesShiftByTheLeftMarginAndEqualSizeKeepsTheBuffer) {
  CVyrImageRasterAndInformation image;
  MakeImage(image, 13, 2, 1, 300, 300);
  std::memset(image.GetPtr(), 0, image.GetSize());
  image.GetPtr()[0] = 0xA0;  // pixels 0 and 2
  image.GetPtr()[1] = 0x08;  // pixel 12
  CVyrEnlarge enlarge;
  enlarge.m_MUD = 1200;
  enlarge.m_FillValue = 0xFF;
  // The 13 x 2 source goes into 20 x 3 pixels with 3 columns on its left and 1 line above. That
  // leaves 20 - 13 - 3 = 4 columns of fill on its right.
  ASSERT_TRUE(enlarge.EnlargeEx(image, 13, 2, 0, 0, 20, 3, 3, 1));
  ASSERT_EQ(image.GetSync(), 3u);
  // Line 0 is fill; line 1 holds the source line from bit 3.
  for (uint32_t x = 0; x < 20; ++x) EXPECT_EQ(PixelBit(image, x, 0), 1) << x;
  for (uint32_t x = 0; x < 20; ++x) {
    const bool source = x >= 3 && x < 16;
    // The set source pixels 0, 2 and 12 appear at 3, 5 and 15. The other source pixels are clear,
    // which tells them from the fill of set bits.
    const uint32_t expected = source ? ((x - 3 == 0 || x - 3 == 2 || x - 3 == 12) ? 1 : 0) : 1;
    EXPECT_EQ(PixelBit(image, x, 1), expected) << x;
  }
  const uint8_t* buffer = image.GetPtr();
  // Source and target are both 20 x 3 now, so the call succeeds without making a new buffer.
  ASSERT_TRUE(enlarge.EnlargeEx(image, 20, 3, 0, 0, 20, 3, 0, 0));
  EXPECT_EQ(image.GetPtr(), buffer);
}

TEST(VyrEnlarge, PlaneOrderColourIsEnlargedPlaneByPlane) {
  // Two pixels of one line: red plane 1 2, green 3 4, blue 5 6.
  CVyrImageRasterAndInformation image;
  MakeImage(image, 2, 1, 24, 300, 300);
  image.m_vyrImageInfo.lRGBOrder = LINE_ORDER;
  image.m_vyrImageInfo.lSync = 2;
  const uint8_t planes[] = {1, 2, 3, 4, 5, 6};
  std::memcpy(image.GetPtr(), planes, sizeof(planes));
  CVyrEnlarge enlarge;
  enlarge.m_MUD = 1200;
  // The low byte fills the red plane, the middle one green and the third blue, the same packing as
  // GetFillValue returns.
  enlarge.m_FillValue = 0x302010;
  ASSERT_TRUE(enlarge.EnlargeEx(image, 2, 1, 0, 0, 4, 2, 1, 1));
  ASSERT_EQ(image.GetSync(), 4u);
  // A line has three planes of 4 bytes, so the two lines take 24.
  ASSERT_EQ(image.GetSize(), 2u * 12);
  // The first row is the added line. In the second one each plane has one fill byte on both sides
  // of its two pixels, so the planes are widened separately and not as one run of 6 bytes.
  const std::vector<uint8_t> expected = {0x10, 0x10, 0x10, 0x10, 0x20, 0x20, 0x20, 0x20, 0x30, 0x30, 0x30, 0x30,
                                         0x10, 1,    2,    0x10, 0x20, 3,    4,    0x20, 0x30, 5,    6,    0x30};
  EXPECT_EQ(Bytes(image), expected);
}

TEST(VyrEnlarge, BadPlacementsAreRefusedWithTheImageUntouched) {
  CVyrImageRasterAndInformation image;
  MakeImage(image, 10, 4, 8, 300, 300);
  const std::vector<uint8_t> before = Bytes(image);
  CVyrEnlarge enlarge;
  enlarge.m_MUD = 1200;
  vyrtest::LogCapture log;
  EXPECT_FALSE(enlarge.EnlargeEx(image, 10, 4, -1, 0, 20, 4, 0, 0));
  EXPECT_TRUE(log.Contains("CVyrEnlarge::EnlargeEx, (xoffset < 0) || (yoffset < 0) is not implemented"));
  // 20 - 10 columns leave room for a left margin of at most 10, so 11 is the first value that
  // fails.
  EXPECT_FALSE(enlarge.EnlargeEx(image, 10, 4, 0, 0, 20, 4, 11, 0));  // left beyond the room
  // 6 - 4 lines leave room for 2 above, so 3 is one too many.
  EXPECT_FALSE(enlarge.EnlargeEx(image, 10, 4, 0, 0, 20, 6, 0, 3));   // top beyond the room
  EXPECT_FALSE(enlarge.EnlargeEx(image, 12, 4, 0, 0, 20, 4, 0, 0));   // wider than the image
  enlarge.m_MUD = 0;
  // This placement is valid in itself, so the failure comes from the zero MUD alone.
  EXPECT_FALSE(enlarge.EnlargeEx(image, 10, 4, 0, 0, 20, 4, 0, 0));
  EXPECT_TRUE(log.Contains("CVyrEnlarge::EnlargeEx, (mud==0) || (xres==0) || (yres==0)"));
  EXPECT_EQ(image.GetWidth(), 10u);
  EXPECT_EQ(Bytes(image), before);
}

}  // namespace
