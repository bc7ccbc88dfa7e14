// The slant-and-size, cover-open, deskew and slant-removal wrappers: their
// records as the library receives them, the calls a page makes (through the
// test build that watches calls), results in the caller's unit without the
// integer factor's loss, and real pages through the shipped libraries:
// a slanted sheet found band by band, turned upright, straightened by the
// slant-removal library, and turned alike by the turning library.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "imageops/libraries/CoverOpenScan.h"
#include "imageops/libraries/FilterDeskew.h"
#include "imageops/libraries/FilterIPDeskew.h"
#include "imageops/libraries/PixTestSupport.h"
#include "imageops/libraries/RemSlant.h"
#include "imageops/libraries/VyrDetectSlantAndSize.h"
#include "tools/scansim/SlantSheets.h"

namespace {

using pixtest::LoadImage;

// The tests below rely on an image of 1200 by 1600 pixels with a paper of 1000 by 1400, whatever
// the angle. Another size would break their band loops and expected numbers.
scansim::SlantedSheet MediumSheet(double degrees, bool colour = false) {
  return scansim::MakeSlantedSheet(scansim::SmallSlantedSheetSpec(degrees, colour));
}

// ------------------------------------------------------------ records

TEST(VyrDetectSlantAndSizeRecords, AreLaidOutAsTheLibraryReadsThem) {
  CVyrDetectSlantAndSize simplex;
  const VYRPIXSLANTSIZE& main = simplex.MainRecord();
  EXPECT_EQ(main.cbSize, 104u);
  EXPECT_EQ(main.dwKind, 13u);
  EXPECT_EQ(main.dwOptions, 31u);
  // The main record reaches the other three through pointers, and these must lead to the records
  // inside the same object.
  EXPECT_EQ(main.lpSensor, &simplex.RecordA());
  EXPECT_EQ(main.lpPaper, &simplex.RecordB());
  EXPECT_EQ(main.lpDetect, &simplex.RecordC());
  const auto* c = reinterpret_cast<const uint8_t*>(&simplex.RecordC());
  // After its first eight bytes the detect record is filled with 0xFF up to byte 63, so a field
  // set by mistake in that stretch would show.
  for (int offset = 8; offset < 64; ++offset) EXPECT_EQ(c[offset], 0xFF) << offset;
  EXPECT_EQ(simplex.RecordB().dwDuplex, 0u);
  // Simplex and duplex differ in this flag of the paper record.
  EXPECT_EQ(CVyrDetectSlantAndSizeWithDuplex().RecordB().dwDuplex, 1u);

  const uint32_t margins[4] = {1, 2, 3, 4};  // left, right, top, bottom
  // The caller's order is not the record's: the four words from byte 16 on hold top, bottom, left,
  // right. Margins of 1, 2, 3, 4 must therefore arrive as 3, 4, 1, 2.
  simplex.SetMargins(margins);
  const auto* b = reinterpret_cast<const uint8_t*>(&simplex.RecordB());
  uint32_t words[4];
  // Copied out as bytes, so the words are read by their offset in the record and not by field
  // names.
  std::memcpy(words, b + 16, sizeof words);
  EXPECT_EQ(words[0], 3u);  // top
  EXPECT_EQ(words[1], 4u);  // bottom
  EXPECT_EQ(words[2], 1u);  // left
  EXPECT_EQ(words[3], 2u);  // right
  // Detaching clears the pointer in the main record, so the library is handed no detect record.
  simplex.DetachExtendedRecord(true);
  EXPECT_EQ(simplex.MainRecord().lpDetect, nullptr);
  // A range whose ends are equal is empty and is refused.
  EXPECT_FALSE(simplex.SetRange(5, 5));
  // The one-sided detector has no carrier sheet mode to switch on.
  EXPECT_FALSE(simplex.SetCarrierSheetMode(true));
}

TEST(VyrDetectSlantAndSizeRecords, CarrierSheetsCarryTheirWords) {
  CVyrDetectSlantAndSizeWithDuplex duplex;
  EXPECT_FALSE(duplex.SetCarrierSheetMode(true));  // nothing allocated
  // Room for the settings comes first, then the two sizes, then the mode; switching the mode on
  // before this step was refused above.
  duplex.AllocateCarrierSheetSettings(2);
  const uint32_t extra[4] = {7, 8, 9, 10};
  // One gray level is spread over three bytes, so 0x40 becomes 0x404040. A null pointer for the
  // extra words leaves them at 0.
  ASSERT_TRUE(duplex.SetCarrierSheetA4SizeMode(0x40, 0x80, nullptr));
  ASSERT_TRUE(duplex.SetCarrierSheetLegalSizeMode(0x41, 0x81, extra));
  ASSERT_TRUE(duplex.SetCarrierSheetMode(true));
  const VYRPIXSLANTDETECT& c = duplex.RecordC();
  ASSERT_EQ(c.dwCarrierSheets, 2u);
  // Switching on sets three option bits together, 0x04, 0x08 and 0x10, and the flag in the paper
  // record as well.
  EXPECT_EQ(c.dwOptionFlags & 0x1C, 0x1Cu);
  EXPECT_EQ(duplex.RecordB().dwCarrierSheet, 1u);
  const VYRPIXCARRIERSHEET& a4 = c.lpCarrierSheets[0];
  const VYRPIXCARRIERSHEET& legal = c.lpCarrierSheets[1];
  EXPECT_EQ(a4.cbSize, 52u);
  EXPECT_EQ(a4.dwKind, 3u);
  EXPECT_EQ(a4.dwColorA, 0x404040u);
  EXPECT_EQ(legal.dwColorB, 0x818181u);
  // The first four values are common to both sizes; the fifth tells them apart, 320000 for the A4
  // entry and 379000 for the legal one.
  const uint32_t words[] = {9700, 1000, 57344, 216000};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(a4.dwValues[i], words[i]);
    EXPECT_EQ(legal.dwValues[i], words[i]);
  }
  EXPECT_EQ(a4.dwValues[4], 320000u);
  EXPECT_EQ(legal.dwValues[4], 379000u);
  EXPECT_EQ(a4.dwExtra[3], 0u);
  EXPECT_EQ(legal.dwExtra[3], 10u);
  // Switching off has to undo all three traces of the mode: the option bits, the pointer to the
  // list and the flag in the paper record.
  ASSERT_TRUE(duplex.SetCarrierSheetMode(false));
  EXPECT_EQ(duplex.RecordC().dwOptionFlags & 0x1C, 0u);
  EXPECT_EQ(duplex.RecordC().lpCarrierSheets, nullptr);
  EXPECT_EQ(duplex.RecordB().dwCarrierSheet, 0u);
}

// ------------------------------------------------------------ calls

TEST(VyrDetectSlantAndSizeCalls, APageMakesTheCallsOfItsLife) {
  // Declared outside the inner block, so it is still there to count the call the detector makes in
  // its destructor.
  pixtest::PixFaultLibrary fault;
  scansim::SlantedSheet sheet = MediumSheet(1);
  CVyrImageRasterAndInformation whole, band;
  LoadImage(whole, sheet.image);
  VYRPIXSLANTSIZE seen;
  const char* entry = "DetectSlantAndSizeEx";
  {
    CVyrDetectSlantAndSize detector;
    ASSERT_TRUE(detector.Init());
    ASSERT_TRUE(detector.SetImageInfo(whole, {0, 0}, {0, 0}, true));
    // LastCall copies the record of the latest call and returns how many calls the entry has had.
    // Opening the image is the first, with mode 0.
    EXPECT_EQ(fault.LastCall(entry, &seen), 1u);
    EXPECT_EQ(seen.dwMode, 0u);
    // A second image first releases the handle it holds.
    ASSERT_TRUE(detector.SetImageInfo(whole, {0, 0}, {0, 0}, true));
    // The second opening takes two calls, a release and a new start: 1 + 2 = 3.
    EXPECT_EQ(fault.Calls(entry), 3u);
    // Kind 3 is the detector's handle. One is alive, so the first was really released and not just
    // forgotten.
    EXPECT_EQ(fault.LiveCorrectionHandles(3), 1);
    for (uint32_t first = 0, mode = 1; first < 1600; first += 400) {
      LoadImage(band, sheet.image, first, 400);
      mode = first == 0 ? 1 : first + 400 >= 1600 ? 3 : 2;
      ASSERT_TRUE(mode == 1 ? detector.FirstPiece(band) : mode == 2 ? detector.MidPiece(band) : detector.LastPiece(band));
      fault.LastCall(entry, &seen);
      EXPECT_EQ(seen.dwMode, mode);
    }
    EXPECT_EQ(fault.Calls(entry), 7u);
    int32_t ulx, uly, width, length;
    ASSERT_TRUE(detector.GetAutoSizeResult(ulx, uly, width, length, 0));  // one result call
    VYRPIXIMAGEINFO image;
    // After bands the results must be fetched, which takes one call with mode 6 and an image
    // without lines or data.
    EXPECT_EQ(fault.LastCall(entry, &seen, &image), 8u);
    EXPECT_EQ(seen.dwMode, 6u);
    EXPECT_EQ(image.lHeight, 0);
    EXPECT_EQ(image.lpData, nullptr);
    // The results were kept by the first getter, so the count stays at 8.
    ASSERT_TRUE(detector.GetAutoSizeResult(ulx, uly, width, length, 0));  // none more
    EXPECT_EQ(fault.Calls(entry), 8u);
    ASSERT_TRUE(detector.Page(whole));
    // A whole page brings its results along in the same call, so the getter adds none and the
    // count is 9.
    ASSERT_TRUE(detector.GetAutoSizeResult(ulx, uly, width, length, 0));
    EXPECT_EQ(fault.Calls(entry), 9u);
  }
  // The destructor releases the handle with a null image.
  VYRPIXIMAGEINFO image;
  EXPECT_EQ(fault.LastCall(entry, &seen, &image), 10u);
  EXPECT_EQ(seen.dwMode, 4u);
  // The release must name the handle it gives back; with 0 the library would have nothing to find.
  EXPECT_NE(seen.ullHandle, 0u);
  EXPECT_EQ(image.lpData, nullptr);
  // The one live handle counted earlier is gone, so the call in the destructor did release it.
  EXPECT_EQ(fault.LiveCorrectionHandles(3), 0);
}

TEST(VyrDetectSlantAndSizeCalls, EmptyBandsAndBadRangesMakeNoCall) {
  pixtest::PixFaultLibrary fault;
  CVyrDetectSlantAndSize detector;
  ASSERT_TRUE(detector.Init());
  CVyrImageRasterAndInformation empty, bilevel;
  // Made with one line and then cut to none, which gives a page with a valid width and depth but
  // nothing to read.
  ASSERT_TRUE(empty.CreateImage(100, 1, 8));
  ASSERT_TRUE(empty.SetHeight(0));
  // A band without lines counts as done, not as a failure, so a feed that ends early needs no
  // special case in the caller.
  EXPECT_TRUE(detector.FirstPiece(empty));
  EXPECT_TRUE(detector.MidPiece(empty));
  EXPECT_TRUE(detector.LastPiece(empty));
  EXPECT_TRUE(detector.Page(empty));
  ASSERT_TRUE(bilevel.CreateImage(100, 20, 1));
  ASSERT_TRUE(detector.SetRange(0, 10));
  // Refused by the wrapper itself; the count below shows that the library was not asked.
  EXPECT_FALSE(detector.Page(bilevel));
  EXPECT_EQ(fault.Calls("DetectSlantAndSizeEx"), 0u);
}

// A failed result call leaves no results behind: the next getter asks again
// and fails again rather than hand out what the record held.
TEST(VyrDetectSlantAndSizeCalls, ALibraryFailureIsFalseWithNothingWritten) {
  pixtest::PixFaultLibrary fault;
  scansim::SlantedSheet sheet = MediumSheet(1);
  CVyrImageRasterAndInformation whole;
  LoadImage(whole, sheet.image);
  CVyrDetectSlantAndSize detector;
  ASSERT_TRUE(detector.Init());
  ASSERT_TRUE(detector.SetImageInfo(whole, {0, 0}, {0, 0}, true));
  // Leaves the detector with a piece seen but no results, so the next getter has to ask the
  // library.
  ASSERT_TRUE(detector.FirstPiece(whole));
  fault.Fail("DetectSlantAndSizeEx", VYRPIX_E_INTERNAL);
  // The value -7 is no plausible result, so a getter that wrote before failing would be caught.
  int32_t ulx = -7, uly = -7, width = -7, length = -7;
  EXPECT_FALSE(detector.GetAutoSizeResult(ulx, uly, width, length, 1200));
  EXPECT_EQ(ulx, -7);
  EXPECT_EQ(length, -7);
  VYRPOINT p[7] = {{-7, -7}, {-7, -7}, {-7, -7}, {-7, -7}, {-7, -7}, {-7, -7}, {-7, -7}};
  // The second getter fails too, so the first failure was not remembered as finished results.
  EXPECT_FALSE(detector.GetFourPointResult(p[0], p[1], p[2], p[3], p[4], p[5], p[6], 1200));
  EXPECT_EQ(p[0].x, -7);
  // A whole image that fails does not make results of the record either.
  EXPECT_FALSE(detector.Page(whole));
  // Had the failed page been taken for a good one, this getter would answer from the record
  // without a call and return true.
  EXPECT_FALSE(detector.GetAutoSizeResult(ulx, uly, width, length, 1200));
  EXPECT_EQ(ulx, -7);
  fault.Fail(nullptr, 0);
  // With the fault lifted the same detector answers without being opened again, so a failure does
  // not spoil it.
  EXPECT_TRUE(detector.GetAutoSizeResult(ulx, uly, width, length, 1200));
}

// ------------------------------------------------------------ results through the library

TEST(VyrDetectSlantAndSizeResults, ASlantedSheetInTheCallersUnit) {
  // The pixels are the same in each case; just the resolution noted on the image changes, and with
  // it the factor from pixels to units.
  scansim::SlantedSheet sheet = MediumSheet(-2);
  struct Case {
    uint32_t dpi;
    // Units per inch the caller wants; 0 asks for plain pixels.
    uint32_t mud;
    // The exact quotient, mud / dpi. At 500 dpi it is 1200 / 500 = 2.4, so pixel 500 is unit 1200;
    // a factor cut to the integer 2 would give 1000, far outside the tolerance.
    double factor;
  } cases[] = {{300, 1200, 4.0}, {500, 1200, 2.4}, {1000, 1200, 1.2}, {300, 0, 1.0}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.dpi);
    sheet.image.resolution = test.dpi;
    CVyrImageRasterAndInformation whole, band;
    LoadImage(whole, sheet.image);
    CVyrDetectSlantAndSize detector;
    ASSERT_TRUE(detector.Init());
    ASSERT_TRUE(detector.SetImageInfo(whole, {0, 0}, {0, 0}, true));
    // Sixteen bands of 100 lines. The one starting at 1500 closes the page, and it has to go in as
    // the last piece for the results to be complete.
    for (uint32_t first = 0; first < 1600; first += 100) {
      LoadImage(band, sheet.image, first, 100);
      ASSERT_TRUE(first == 0 ? detector.FirstPiece(band) : first == 1500 ? detector.LastPiece(band)
                                                                          : detector.MidPiece(band));
    }
    VYRPOINT lt, rt, lb, rb, slant, point, size;
    ASSERT_TRUE(detector.GetFourPointResult(lt, rt, lb, rb, slant, point, size, test.mud));
    // The tolerance is 1.5 pixels turned into units, plus one unit for rounding: 7 units at a
    // factor of 4, and 2.5 with plain pixels.
    EXPECT_NEAR(lt.x, sheet.leftTop.x * test.factor, 1.5 * test.factor + 1);
    EXPECT_NEAR(lt.y, sheet.leftTop.y * test.factor, 1.5 * test.factor + 1);
    EXPECT_NEAR(rb.x, sheet.rightBottom.x * test.factor, 1.5 * test.factor + 1);
    EXPECT_NEAR(rb.y, sheet.rightBottom.y * test.factor, 1.5 * test.factor + 1);
    // The slant comes as a direction, not as an angle. Scaling both parts alike leaves its angle
    // unchanged, so the same limit serves at each resolution.
    EXPECT_NEAR(std::atan2(slant.y, slant.x) * 180 / std::numbers::pi, -2, 0.05);
    int32_t ulx, uly, width, length;
    ASSERT_TRUE(detector.GetAutoSizeResult(ulx, uly, width, length, test.mud));
    // Both getters must tell the same story, so the corner and the length are compared exactly.
    EXPECT_EQ(ulx, point.x);
    EXPECT_EQ(length, size.y);
  }
}

TEST(VyrDetectSlantAndSizeResults, ThousandPixelsAt300DpiAreFourThousandUnits) {
  // A sheet 1000 pixels wide, square to the feed.
  scansim::SlantedSheetSpec spec;
  // The paper is centred, so its left edge lies at 600 - 1000 / 2 = 100 pixels. At 300 dpi a pixel
  // is 1200 / 300 = 4 units, which makes the corner 400 and the width 4000.
  spec.imageWidth = 1200;
  spec.imageHeight = 900;
  spec.paperWidth = 1000;
  spec.paperLength = 700;
  spec.centreX = 600;
  spec.centreY = 450;
  spec.edgeMarks = false;
  scansim::SlantedSheet sheet = scansim::MakeSlantedSheet(spec);
  CVyrImageRasterAndInformation whole;
  LoadImage(whole, sheet.image);
  CVyrDetectSlantAndSize detector;
  ASSERT_TRUE(detector.Init());
  ASSERT_TRUE(detector.SetImageInfo(whole, {0, 0}, {0, 0}, true));
  ASSERT_TRUE(detector.Page(whole));
  int32_t ulx, uly, width, length;
  ASSERT_TRUE(detector.GetAutoSizeResult(ulx, uly, width, length, 1200));
  // Compared exactly, with no tolerance: the edges are straight and the factor is a whole number,
  // so there is nothing to round.
  EXPECT_EQ(width, 4000);
  EXPECT_EQ(ulx, 400);
}

TEST(VyrDetectSlantAndSizeResults, DuplexFindsBothSides) {
  // The two sides slant in opposite directions, so results handed out for the wrong side cannot
  // pass.
  scansim::SlantedSheet front = MediumSheet(1.5), back = MediumSheet(-1);
  CVyrImageRasterAndInformation frontImage, backImage;
  LoadImage(frontImage, front.image);
  LoadImage(backImage, back.image);
  CVyrDetectSlantAndSizeWithDuplex detector;
  ASSERT_TRUE(detector.Init());
  // The front image alone opens the detector, though the page call then takes both sides.
  ASSERT_TRUE(detector.SetImageInfo(frontImage, {0, 0}, {0, 0}, true));
  ASSERT_TRUE(detector.Page(frontImage, backImage));
  VYRPOINT lt, rt, lb, rb, slant, point, size;
  ASSERT_TRUE(detector.GetFourPointAndSlantBackSideResult(lt, rt, lb, rb, slant, point, size, 0));
  EXPECT_NEAR(lt.x, back.leftTop.x, 1.5);
  EXPECT_NEAR(rb.y, back.rightBottom.y, 1.5);
  EXPECT_NEAR(std::atan2(slant.y, slant.x) * 180 / std::numbers::pi, -1, 0.05);
  // Read after the back side on purpose: fetching one side must not overwrite the results of the
  // other.
  ASSERT_TRUE(detector.GetFourPointResult(lt, rt, lb, rb, slant, point, size, 0));
  EXPECT_NEAR(rt.x, front.rightTop.x, 1.5);
  EXPECT_NEAR(std::atan2(slant.y, slant.x) * 180 / std::numbers::pi, 1.5, 0.05);
}

// ------------------------------------------------------------ cover open

TEST(CoverOpenScanWrapper, AFailureAnswersTheLibrarysCode) {
  pixtest::PixFaultLibrary fault;
  CVyrImageRasterAndInformation image;
  ASSERT_TRUE(image.CreateImage(40, 30, 8));
  auto lampOff = std::make_unique<tagLAMPOFFIMAGERESULT>();
  // The lamp-off image is smaller than the page and has the same level of 5 all over, so the
  // expected result does not depend on how its pixels are matched to the page.
  std::vector<uint8_t> lamp(10 * 8, 5);
  tagLAMPOFFIMAGERESULT source;
  source.lWidth = 10;
  source.lHeight = 8;
  source.lSync = 10;
  source.lBps = 8;
  source.lSpp = 1;
  source.lXResolution = 75;
  source.lYResolution = 75;
  source.ullDataSize = lamp.size();
  source.lpData = lamp.data();
  ASSERT_TRUE(image.SetLampOffImageResultCopy(&source));
  source.lpData = nullptr;  // the copy owns its own bytes
  CCoverOpenScan scan;
  ASSERT_TRUE(scan.Init());
  // With a level of 100 everywhere, taking off the lamp light of 5 must leave 95.
  std::memset(image.GetPtr(), 100, image.GetSize());
  EXPECT_EQ(scan.execute(image), 0);
  EXPECT_EQ(image.GetPtr()[0], 95);  // lamp light off
  // The scan goes through the slant-and-size entry, so a fault placed there reaches it.
  fault.Fail("DetectSlantAndSizeEx", VYRPIX_E_INTERNAL);
  EXPECT_EQ(scan.execute(image), static_cast<int32_t>(VYRPIX_E_INTERNAL));
  // Still 95 and not 90: a run that fails does not take the lamp light off a second time.
  EXPECT_EQ(image.GetPtr()[0], 95);
}

// ------------------------------------------------------------ deskew

void SetSlantResult(CVyrImageRasterAndInformation& image, const scansim::SlantedSheet& sheet) {
  DETECTSLANTRESULT slant;
  auto units = [](const scansim::SheetPoint& p) {  // 300 dpi, MUD 1200
    // Rounded to the nearest unit and not cut off, also for corners left of or above the image. A
    // point at 100.3 pixels gives 401.2 and so 401.
    return VYRPOINT{static_cast<int32_t>(std::lround(p.x * 4)), static_cast<int32_t>(std::lround(p.y * 4))};
  };
  slant.UpperLeft = units(sheet.leftTop);
  slant.UpperRight = units(sheet.rightTop);
  slant.LowerLeft = units(sheet.leftBottom);
  slant.LowerRight = units(sheet.rightBottom);
  image.SetDetectSlantResult(&slant);
}

void FillRecord(CFilterIPDeskew& deskew, const DETECTSLANTRESULT& slant) {
  // The corners go over unchanged, in units and not in pixels; the wrapper does the conversion.
  deskew.m_RotInfo.leftTop = {slant.UpperLeft.x, slant.UpperLeft.y};
  deskew.m_RotInfo.leftBottom = {slant.LowerLeft.x, slant.LowerLeft.y};
  deskew.m_RotInfo.rightTop = {slant.UpperRight.x, slant.UpperRight.y};
  deskew.m_RotInfo.rightBottom = {slant.LowerRight.x, slant.LowerRight.y};
  deskew.m_RotInfo.byPrecise = 1;
  // The fill level is set on the wrapper and not in its rotation record. It is dark against the
  // paper, so the checks for levels above 200 can tell the two apart.
  deskew.m_FillValue = 20;
}

TEST(FilterIPDeskewWrapper, CornersConvertBothWaysWithNegativesToo) {
  pixtest::PixFaultLibrary fault;
  CVyrImageRasterAndInformation page;
  ASSERT_TRUE(page.CreateImage(600, 400, 8));
  // Different resolutions across and down give different factors, 1200 / 300 = 4 and 1200 / 200 =
  // 6, so mixing up the axes would show.
  page.SetXResolution(300);
  page.SetYResolution(200);
  CFilterIPDeskew deskew;
  deskew.m_RotInfo.leftTop = {1200, 600};
  deskew.m_RotInfo.rightTop = {2400, 600};
  deskew.m_RotInfo.leftBottom = {-120, 1800};
  deskew.m_RotInfo.rightBottom = {2400, 1800};
  CFilterIPDeskew::PaperSize paper;
  ASSERT_EQ(deskew.IpFunc(page, paper, false), 0);
  ROTATEIMAGEINFO seen;
  ASSERT_EQ(fault.LastCall("RotateImage", &seen), 1u);
  // 1200 / 4 = 300 across and 600 / 6 = 100 down; the left-bottom corner gives -120 / 4 = -30.
  EXPECT_EQ(seen.leftTop.x, 300);
  EXPECT_EQ(seen.leftTop.y, 100);
  EXPECT_EQ(seen.leftBottom.x, -30);  // a negative corner converts as any other
  EXPECT_EQ(seen.byBase, 0);
  EXPECT_EQ(seen.byValue88, 1);
  EXPECT_EQ(seen.dwValue92, 2u);
  // Size-to-paper false keeps the page's size.
  EXPECT_EQ(page.GetWidth(), 600u);
  EXPECT_EQ(page.GetHeight(), 400u);
  // The corners after the turn come back in MUD. The top edge is level, so
  // the turn only moves the left-top (300, 100) pixels to (0, 0): the
  // right-bottom (600, 300) lands at (300, 200) pixels, (1200, 1200) in MUD
  // at 300 x 200 dpi; the left-bottom's x, -330 pixels, is not positive and
  // stays as it is.
  DETECTSLANTRESULT result;
  deskew.GetSlantResult(result);
  EXPECT_EQ(result.UpperLeft.x, 0);
  EXPECT_EQ(result.UpperLeft.y, 0);
  // The right-top corner was 600 pixels across and moves left by 300, and the 300 pixels that
  // remain are 1200 units.
  EXPECT_EQ(result.UpperRight.x, 1200);
  EXPECT_EQ(result.LowerRight.x, 1200);
  EXPECT_EQ(result.LowerRight.y, 1200);
  EXPECT_EQ(result.LowerLeft.x, -330);
  // The left-bottom's y is positive and so is converted: 300 - 100 = 200 pixels, times 6 units.
  EXPECT_EQ(result.LowerLeft.y, 1200);
}

TEST(FilterIPDeskewWrapper, RefusesBinaryPagesBeforeLoadingAndKeepsThePageOnFailure) {
  CVyrImageRasterAndInformation bilevel;
  ASSERT_TRUE(bilevel.CreateImage(64, 64, 1));
  CFilterIPDeskew deskew;
  CFilterIPDeskew::PaperSize paper;
  EXPECT_EQ(deskew.IpFunc(bilevel, paper, true), CFilterIPDeskew::kGeneralFailure);
  // No module was loaded, so the depth is checked before the library is looked for.
  EXPECT_EQ(deskew.GetModule(), nullptr);

  pixtest::PixFaultLibrary fault;
  scansim::SlantedSheet sheet = MediumSheet(2);
  CVyrImageRasterAndInformation page;
  LoadImage(page, sheet.image);
  SetSlantResult(page, sheet);
  // The location and the flag are marks: they must come through the failed turn just as the pixels
  // do.
  page.SetImageLocationUpperLeft(11, 22);
  page.SetProcessFlag(25, 3);
  const std::vector<uint8_t> pixels = pixtest::Bytes(page);
  // The same wrapper goes on after its refusal, now with a page it accepts.
  FillRecord(deskew, *page.GetDetectSlantResult());
  fault.Fail("RotateImage", VYRPIX_E_INTERNAL);
  EXPECT_EQ(deskew.IpFunc(page, paper, true), CFilterIPDeskew::kGeneralFailure);
  // The turned image may replace the page only after the library has succeeded, so here each byte
  // must be the old one.
  EXPECT_EQ(pixtest::Bytes(page), pixels);
  EXPECT_EQ(page.GetWidth(), 1200u);
  ASSERT_NE(page.GetDetectSlantResult(), nullptr);
  EXPECT_EQ(page.GetImageLocationULX(), 11);
  EXPECT_EQ(page.GetProcessFlag(25), 3u);
}

TEST(FilterIPDeskewWrapper, TurnsASlantedPageToItsPaper) {
  for (bool colour : {false, true}) {
    SCOPED_TRACE(colour);
    scansim::SlantedSheet sheet = MediumSheet(2.5, colour);
    CVyrImageRasterAndInformation page;
    LoadImage(page, sheet.image);
    SetSlantResult(page, sheet);
    CFilterIPDeskew deskew;
    FillRecord(deskew, *page.GetDetectSlantResult());
    // Asks for the extended record as well, from which the angle is read below.
    deskew.m_bExtended = 1;
    deskew.SetBinarizeSlice(128);
    CFilterIPDeskew::PaperSize paper;
    ASSERT_EQ(deskew.IpFunc(page, paper, true), 0);
    // The size comes back in pixels: the paper's own 1000 by 1400, not the 1200 by 1600 of the
    // image around it.
    EXPECT_NEAR(paper.cx, 1000, 1);
    EXPECT_NEAR(paper.cy, 1400, 1);
    EXPECT_EQ(page.GetWidth(), paper.cx);
    EXPECT_EQ(page.GetBpp(), colour ? 24u : 8u);  // the page keeps its depth
    // The angle is given in radians: 2.5 degrees is about 0.0436.
    EXPECT_NEAR(deskew.m_ExtendedRecord.dRadian, 2.5 * std::numbers::pi / 180, 0.001);
    // Paper all over, away from the edges and the marks.
    for (uint32_t y : {20u, 700u, 1380u}) {
      // Paper is bright and the fill is 20, so a corner of background left by a wrong turn would
      // fall below 200. The lowest line read, 1380 + 10, is still inside the 1400 of the paper.
      EXPECT_GT(pixtest::SampleAt(page, 500, y), 200) << y;
      EXPECT_GT(pixtest::SampleAt(page, 20, y + 10), 200) << y;
    }
    DETECTSLANTRESULT result;
    deskew.GetSlantResult(result);
    EXPECT_EQ(result.UpperLeft.x, 0);
    EXPECT_EQ(result.UpperLeft.y, 0);
    // Back in units: 1000 * 4 = 4000 and 1400 * 4 = 5600. The tolerance of 8 units is 2 pixels.
    EXPECT_NEAR(result.LowerRight.x, 4000, 8);
    EXPECT_NEAR(result.LowerRight.y, 5600, 8);
  }
}

TEST(FilterDeskewWrapper, TurnsAsTheDeskewFilterDoes) {
  scansim::SlantedSheet sheet = MediumSheet(-1.5);
  CVyrImageRasterAndInformation viaPix, viaTurnkit;
  LoadImage(viaPix, sheet.image);
  LoadImage(viaTurnkit, sheet.image);
  SetSlantResult(viaPix, sheet);
  CFilterIPDeskew deskew;
  FillRecord(deskew, *viaPix.GetDetectSlantResult());
  CFilterIPDeskew::PaperSize paper;
  // Keeps the page's size, so both results have the same number of bytes to compare.
  ASSERT_EQ(deskew.IpFunc(viaPix, paper, false), 0);
  CFilterDeskew turn;
  ASSERT_NE(turn.m_lpfnGetPaperSize, nullptr);
  // Copied after the first turn has run, so this relies on IpFunc leaving the corners in its
  // record as they were filled in, in units.
  turn.m_RotInfo.leftTop = deskew.m_RotInfo.leftTop;
  turn.m_RotInfo.leftBottom = deskew.m_RotInfo.leftBottom;
  turn.m_RotInfo.rightTop = deskew.m_RotInfo.rightTop;
  turn.m_RotInfo.rightBottom = deskew.m_RotInfo.rightBottom;
  turn.m_RotInfo.byPrecise = 1;
  // Here the fill belongs to the rotation record. It must equal the level FillRecord gives the
  // other wrapper, or the areas outside the paper would differ.
  turn.m_RotInfo.dwFill = 20;
  ASSERT_EQ(turn.IpFunc(viaTurnkit), 0);
  // Byte for byte, without tolerance: the two libraries must place and blend each pixel in the
  // same way.
  EXPECT_EQ(pixtest::Bytes(viaTurnkit), pixtest::Bytes(viaPix));
}

// ------------------------------------------------------------ slant removal

TEST(RemSlantWrapper, PassesTheDepthCodeAndStraightensThePage) {
  CRemSlant slant;
  ASSERT_NE(slant.m_lpfnSkewFix, nullptr);
  CVyrImageRasterAndInformation lineOrder, pixelOrder;
  ASSERT_TRUE(lineOrder.CreateImage(10, 10, 24));
  lineOrder.m_vyrImageInfo.lRGBOrder = LINE_ORDER;
  ASSERT_TRUE(pixelOrder.CreateImage(10, 10, 24));
  // Plane order adds 100 to the depth, so 24 bits become 124; pixel order passes the depth as it
  // is.
  EXPECT_EQ(CRemSlant::DepthCode(lineOrder), 124u);
  EXPECT_EQ(CRemSlant::DepthCode(pixelOrder), 24u);

  scansim::SlantedSheet sheet = MediumSheet(3);
  CVyrImageRasterAndInformation page, work;
  LoadImage(page, sheet.image);
  // The output image must already have the shape of the page, so it is loaded with the same sheet
  // before the call.
  LoadImage(work, sheet.image);
  // The mode combines two flags: one for a page that is not bilevel, one for cutting the result to
  // the paper's size.
  EXPECT_EQ(slant.SetMode(page, true), kSkewfixMultiValued | kSkewfixPaperSize);
  EXPECT_EQ(slant.IpFunc(work, page), 0);
  // The angle comes in degrees here, not in radians as in the extended rotation record.
  EXPECT_NEAR(slant.m_lpfnGetSlant(), 3, 0.05);
  EXPECT_NEAR(slant.m_lpfnGetWidth(), 1000, 1);
  EXPECT_EQ(slant.m_Info.lResult, 0);
  EXPECT_GT(pixtest::SampleAt(work, 20, 30), 200);  // paper at the left-top now
}

TEST(RemSlantWrapper, WithoutTheLibraryItRefuses) {
  const vyrtest::ScopedEnvironment seam("VYRVS_LIBRARY_PATH", pixtest::FixtureFolder("pixfault").c_str());
  // The seam folder has no slant-removal library: the search goes on and
  // finds the built one, so the refusal is tried on a wrapper left unbound.
  CRemSlant slant;
  // A missing entry is imitated by clearing the pointer; the images are valid and alike, so
  // nothing else can cause the refusal.
  slant.m_lpfnSkewFix = nullptr;
  CVyrImageRasterAndInformation page, work;
  ASSERT_TRUE(page.CreateImage(10, 10, 8));
  ASSERT_TRUE(work.CreateImage(10, 10, 8));
  EXPECT_EQ(static_cast<uint32_t>(slant.IpFunc(work, page)), CRemSlant::kRefused);
  // One line shorter than the page, which is enough to count as another shape.
  ASSERT_TRUE(work.CreateImage(10, 9, 8));
  // The entry is put back from a freshly bound wrapper, so that the refusal after it comes from
  // the shape and not from the missing entry.
  slant.m_lpfnSkewFix = CRemSlant().m_lpfnSkewFix;
  EXPECT_EQ(static_cast<uint32_t>(slant.IpFunc(work, page)), CRemSlant::kRefused);  // not the page's shape
}

}  // namespace
