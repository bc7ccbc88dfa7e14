// The filter object: its entry points and their order, the working images,
// the window tables, the base separation, the gamma table image processing
// assumes, and the end step.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "filterbase/FilterTestModel.h"
#include "filterbase/VyrFilterErrorNotice.h"
#include "platform/Platform.h"

namespace {

using namespace filtertest;

// A filter that records the parts the entry points call, in order, and
// answers as told.
class RecordingFilter : public TestFilter {
 public:
  using TestFilter::TestFilter;

  // The answer depends on the side alone: side 0 gives frontCommon and the others give backCommon,
  // so a test can fail one side and see whether the entry point still goes on to the other.
  bool EditImageFilter_CommonPart_Simplex(uint32_t status, uint32_t side) override {
    calls.push_back("common " + std::to_string(side) + " " + std::to_string(status));
    return side == 0 ? frontCommon : backCommon;
  }
  // Records side and status in the same form as the simplex hook but under another word, so the
  // list shows which kind of common part the entry point chose.
  bool EditImageFilter_CommonPart_Duplex(uint32_t status, uint32_t side) override {
    calls.push_back("duplex " + std::to_string(side) + " " + std::to_string(status));
    return true;
  }
  bool EditImageFilter_IndividualPart(CVyrImageRasterAndInformation& image, uint32_t status, uint32_t side,
                                      bool move) override {
    calls.push_back("individual " + std::to_string(side) + (move ? " move" : " copy"));
    // Only a move hands the working image on to the caller's image. For a copy nothing is done
    // here, so the working image keeps its data until the entry point discards it, which the
    // duplex tests rely on.
    if (move) image.Attach(m_ImageForMultiStream[side]);
    return true;
  }
  bool SpecialFilter(CVyrImageRasterAndInformation&, CVyrImageRasterAndInformation&, uint32_t) override {
    calls.push_back("special");
    // With special set to false the two-image entry has to stop here, and "post" must not appear
    // in the list.
    return special;
  }
  bool PostSpecialFilter(CVyrImageRasterAndInformation&, CVyrImageRasterAndInformation&, uint32_t) override {
    calls.push_back("post");
    return true;
  }

  // The tests compare the list as a whole, so an extra, missing or misplaced call fails as well as
  // a wrong one. It is not cleared between two entry calls on the same filter.
  std::vector<std::string> calls;
  bool frontCommon = true;
  bool backCommon = true;
  bool special = true;
};

class FilterEntry : public ::testing::Test {
 protected:
  // One window per side is the starting point; a test that needs other counts sets them on the
  // filter itself.
  FilterEntry() { m.SetWindows(1, 1); }
  FilterModel m;
};

// ------------------------------------------------------------ simplex entry

TEST_F(FilterEntry, SimplexRunsCommonPartThenWindowIdThenIndividualPart) {
  RecordingFilter filter(&m.Model());
  CVyrImageRasterAndInformation band;
  MakeImage(band, 8, 4, 8);
  // A copy is taken first because the entry point moves the band into the filter, and the bytes
  // have to come back unchanged after the individual part attaches them.
  const std::vector<uint8_t> pixels = Bytes(band);
  ASSERT_TRUE(filter.Filter(band, LAST_BAND, 1, 5));
  // In these strings LAST_BAND prints as 2 and COMPLETE_IMAGE as 3, after the side. A single-image
  // call asks for a move, where the duplex entry asks for a copy.
  EXPECT_EQ(filter.calls, (std::vector<std::string>{"common 1 2", "individual 1 move"}));
  // The window id reached the image before the individual part moved it out.
  ASSERT_NE(band.GetAdditionalImageInformation(), nullptr);
  EXPECT_EQ(band.GetAdditionalImageInformation()->nWindowID, 5);
  EXPECT_EQ(Bytes(band), pixels);
}

// The recorder's other answers stay true, so the missing "individual" entry can only come from the
// failed common part.
TEST_F(FilterEntry, SimplexStopsAtAFailedCommonPart) {
  RecordingFilter filter(&m.Model());
  filter.frontCommon = false;
  CVyrImageRasterAndInformation band;
  MakeImage(band, 8, 4, 8);
  vyrtest::LogCapture log;
  EXPECT_FALSE(filter.Filter(band, COMPLETE_IMAGE, 0, 0));
  EXPECT_EQ(filter.calls, (std::vector<std::string>{"common 0 3"}));
  EXPECT_TRUE(log.Contains("CVyrFilter::Filter, EditImageFilter_CommonPart_Simplex(image, imageStatus, Front)"));
}

TEST_F(FilterEntry, SideOutsideFrontAndBackIsRefused) {
  RecordingFilter filter(&m.Model());
  CVyrImageRasterAndInformation band;
  MakeImage(band, 8, 4, 8);
  // 2 is the first number past the two sides. The recorder would accept it, so the empty call list
  // below shows that the entry point refuses the side before it reaches a hook.
  EXPECT_FALSE(filter.Filter(band, COMPLETE_IMAGE, 2, 0));
  EXPECT_FALSE(filter.SetWindowIDToEditImageFilter(7, 0));
  EXPECT_FALSE(filter.DiscardImageFromEditImageFilter(2));
  EXPECT_TRUE(filter.calls.empty());
  // 8 x 4 pixels at 8 bits are 32 bytes. A refused call must not have moved them into the filter.
  EXPECT_EQ(band.GetSize(), 32u);  // the caller keeps its band
}

TEST_F(FilterEntry, TwoImageEntryRunsSpecialThenPost) {
  RecordingFilter filter(&m.Model());
  CVyrImageRasterAndInformation front, back;
  // Two empty images are enough, since both recorded steps ignore their images and only the order
  // and the answers are tested.
  EXPECT_TRUE(filter.Filter(front, back, MIDDLE_BAND));
  EXPECT_EQ(filter.calls, (std::vector<std::string>{"special", "post"}));
  // Without this the second run would be appended to the first, and the comparison below would see
  // three entries.
  filter.calls.clear();
  filter.special = false;
  EXPECT_FALSE(filter.Filter(front, back, MIDDLE_BAND));
  EXPECT_EQ(filter.calls, (std::vector<std::string>{"special"}));
}

// ------------------------------------------------------------ duplex entry

class DuplexEntry : public FilterEntry {
 protected:
  // The side is written into each image's own record because Filter_Duplex reads it from there;
  // the order of the arguments alone does not settle it.
  void Load(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back) {
    MakeImage(front, 8, 4, 8);
    MakeImage(back, 8, 4, 8);
    SetKeys(front, 0, 0);
    SetKeys(back, 1, 0);
  }
};

TEST_F(DuplexEntry, SimplexCommonPartsFrontFirstThenBothIndividualPartsAndDiscards) {
  // With true here both sides get an individual part. The test that passes false shows the back's
  // part left out.
  m.SetScanData(D, true);
  RecordingFilter filter(&m.Model());
  CVyrImageRasterAndInformation front, back;
  Load(front, back);
  // The false in fifth place selects one simplex common part per side; true selects a single
  // duplex common part for the sheet.
  ASSERT_TRUE(filter.Filter_Duplex(front, back, 0, 0, false, 3, 4));
  // Both common parts come before the first individual part, so an individual part may count on
  // the other side being ready too.
  EXPECT_EQ(filter.calls,
            (std::vector<std::string>{"common 0 3", "common 1 3", "individual 0 copy", "individual 1 copy"}));
  // The recorder leaves the working images alone on a copy, so a size of 0 is the work of the
  // entry point's own discard.
  EXPECT_EQ(filter.m_ImageForMultiStream[0].GetSize(), 0u);
  EXPECT_EQ(filter.m_ImageForMultiStream[1].GetSize(), 0u);
}

TEST_F(DuplexEntry, FailedFrontCommonPartLeavesTheBackAlone) {
  m.SetScanData(D, true);
  RecordingFilter filter(&m.Model());
  // backCommon stays true, so a "common 1" entry would show up if the entry point went on after
  // the front had failed.
  filter.frontCommon = false;
  CVyrImageRasterAndInformation front, back;
  Load(front, back);
  vyrtest::LogCapture log;
  EXPECT_FALSE(filter.Filter_Duplex(front, back, 0, 0, false, 0, 0));
  EXPECT_EQ(filter.calls, (std::vector<std::string>{"common 0 3"}));
  EXPECT_TRUE(log.Contains("CVyrFilter::Filter_Duplex, EditImageFilter_CommonPart_Simplex(imageStatus, Front)"));
}

TEST_F(DuplexEntry, DuplexCommonPartRunsOnceForTheSheet) {
  m.SetScanData(D, true);
  RecordingFilter filter(&m.Model());
  CVyrImageRasterAndInformation front, back;
  Load(front, back);
  ASSERT_TRUE(filter.Filter_Duplex(front, back, 0, 0, true, 0, 0));
  // The sheet's common part is recorded with side 0 although it stands for both sides.
  EXPECT_EQ(filter.calls[0], "duplex 0 3");
  // One duplex common part and two individual parts make 3; a simplex common part run in addition
  // would raise the count.
  EXPECT_EQ(filter.calls.size(), 3u);
}

TEST_F(DuplexEntry, OneHostSideSkipsTheBackIndividualPartButDiscardsBoth) {
  m.SetScanData(D, false);
  RecordingFilter filter(&m.Model());
  CVyrImageRasterAndInformation front, back;
  Load(front, back);
  ASSERT_TRUE(filter.Filter_Duplex(front, back, 0, 0, false, 0, 0));
  // The back's common part still runs even though no individual part follows it.
  EXPECT_EQ(filter.calls, (std::vector<std::string>{"common 0 3", "common 1 3", "individual 0 copy"}));
  EXPECT_EQ(filter.m_ImageForMultiStream[0].GetSize(), 0u);
  EXPECT_EQ(filter.m_ImageForMultiStream[1].GetSize(), 0u);
}

TEST_F(DuplexEntry, FolioSheetIsJoinedByTheFrontsIndividualPart) {
  m.SetScanData(D, true);
  // The flag is set in the driver data before the filter is built. With it the front's individual
  // part answers for the whole sheet.
  m.Driver().dwFlags8 |= kFlag8Folio;
  RecordingFilter filter(&m.Model());
  CVyrImageRasterAndInformation front, back;
  Load(front, back);
  ASSERT_TRUE(filter.Filter_Duplex(front, back, 0, 0, false, 0, 0));
  // A back individual part would come after the front's, so it is enough to look at the last
  // entry.
  EXPECT_EQ(filter.calls.back(), "individual 0 copy");
}

TEST_F(DuplexEntry, SidesFromTheImagesAreChecked) {
  m.SetScanData(D, true);
  RecordingFilter filter(&m.Model());
  CVyrImageRasterAndInformation front, back;
  Load(front, back);
  // Side 5 overwrites the valid side 1 that Load wrote, so the pair fails on the back image's
  // record alone.
  SetKeys(back, 5, 0);
  vyrtest::LogCapture log;
  EXPECT_FALSE(filter.Filter_Duplex(front, back, 0, 0, false, 0, 0));
  // Two images of one side would leave the first one lost in the filter.
  SetKeys(back, 0, 0);
  EXPECT_FALSE(filter.Filter_Duplex(front, back, 0, 0, false, 0, 0));
  EXPECT_TRUE(filter.calls.empty());
  // Both images still hold their 8 x 4 = 32 bytes, so the sides are checked before either image is
  // moved into the filter.
  EXPECT_EQ(front.GetSize(), 32u);
  EXPECT_EQ(back.GetSize(), 32u);
}

// ------------------------------------------------------------ working images

TEST_F(FilterEntry, WindowIdNeedsAnImageWithData) {
  RecordingFilter filter(&m.Model());
  vyrtest::LogCapture log;
  EXPECT_FALSE(filter.SetWindowIDToEditImageFilter(0, 3));
  // The refusal must not leave a new information record behind on an empty image.
  EXPECT_TRUE(filter.m_ImageForMultiStream[0].IsNullAdditionalImageInformation());
  EXPECT_TRUE(log.Contains("CVyrFilter::SetWindowIDToEditImageFilter, m_ImageForMultiStream[side].GetSize() == 0"));

  CVyrImageRasterAndInformation band;
  MakeImage(band, 4, 4, 8);
  // This moves the band in as side 0, which gives the second attempt the data that the first one
  // lacked.
  ASSERT_TRUE(filter.SetImageToEditImageFilter(band, 0));
  ASSERT_TRUE(filter.SetWindowIDToEditImageFilter(0, 3));
  const ADDITIONALIMAGEINFORMATION* info = filter.m_ImageForMultiStream[0].GetAdditionalImageInformation();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->cbSize, 24u);
  EXPECT_EQ(info->nWindowID, 3);
  // The side in the record is the one passed to the call, so later steps can find the image's side
  // from the image itself.
  EXPECT_EQ(info->nSide, 0);
}

TEST_F(FilterEntry, DiscardEmptiesTheSideAndDropsItsResults) {
  RecordingFilter filter(&m.Model());
  // An empty side counts as success, so a caller may discard both sides without asking which one
  // was filled.
  EXPECT_TRUE(filter.DiscardImageFromEditImageFilter(1));  // nothing there

  CVyrImageRasterAndInformation band;
  MakeImage(band, 4, 4, 8);
  band.SetResolutionResultDPI(300);
  CVyrImageRasterAndInformation sharer;
  // The call to the base class's assignment shares the result block only and leaves the pixels
  // out. The use count then tells how many holders the results have.
  sharer.CVyrDetectedInformation::operator=(band);
  ASSERT_EQ(sharer.GetUseCount(), 2u);
  ASSERT_TRUE(filter.SetImageToEditImageFilter(band, 1));
  // The working image takes the data over, so the caller's band is empty from here on.
  EXPECT_EQ(band.GetSize(), 0u);
  ASSERT_TRUE(filter.DiscardImageFromEditImageFilter(1));
  EXPECT_EQ(filter.m_ImageForMultiStream[1].GetSize(), 0u);
  EXPECT_FALSE(filter.m_ImageForMultiStream[1].HasBlock());
  // A count of 1 means that only sharer is left: neither the emptied band nor the discarded
  // working image still holds the block.
  EXPECT_EQ(sharer.GetUseCount(), 1u);
}

// ------------------------------------------------------------ window tables

struct Counted {
  // The counter goes up here and down in the destructor, so its value is the number of elements
  // that exist, whichever table holds them.
  explicit Counted(int* alive) : alive(alive) { ++*alive; }
  virtual ~Counted() { --*alive; }
  int* alive;
};

TEST_F(FilterEntry, TablesTakeRowsAtTheFirstSizingAndConvertersLiveForOneImage) {
  RecordingFilter filter(&m.Model());
  CVyrWindowTable<Counted> detectors;
  CVyrWindowTable<Counted> converters;
  // The life given at registration decides what the next sizing does with the elements: Scan keeps
  // them, Image deletes them.
  filter.RegisterWindowTable(detectors, TestFilter::TableLife::Scan);
  filter.RegisterWindowTable(converters, TestFilter::TableLife::Image);
  int alive = 0;

  filter.SetWindowCount(3, 1);
  // Both rows get the larger of the two counts: 3 windows on one side and 1 on the other give rows
  // of 3, so either side can be indexed up to window 2.
  filter.SizeWindowResultVectors();
  EXPECT_EQ(detectors.GetRowLength(), 3u);
  EXPECT_EQ(converters.GetRowLength(), 3u);
  EXPECT_TRUE(detectors.Reset(1, 2, std::make_unique<Counted>(&alive)));  // both rows have 3
  EXPECT_TRUE(converters.Reset(0, 1, std::make_unique<Counted>(&alive)));
  EXPECT_FALSE(detectors.Reset(0, 3, std::make_unique<Counted>(&alive)));  // deleted, not stored
  // Three elements were made and the refused one is gone again. A table that leaked it, or stored
  // it elsewhere, would leave 3 here.
  EXPECT_EQ(alive, 2);

  // The next image: same rows, the converter gone, the detector kept.
  filter.SizeWindowResultVectors();
  EXPECT_EQ(detectors.GetRowLength(), 3u);
  EXPECT_NE(detectors.Get(1, 2), nullptr);
  EXPECT_EQ(converters.Get(0, 1), nullptr);
  EXPECT_EQ(alive, 1);

  // More windows grow the rows; what was kept stays where it was.
  filter.SetWindowCount(2, 5);
  filter.SizeWindowResultVectors();
  EXPECT_EQ(detectors.GetRowLength(), 5u);
  EXPECT_NE(detectors.Get(1, 2), nullptr);
  // Smaller counts do not shorten the rows: 1 and 1 leave them at 5, so an element stored earlier
  // at a higher window keeps its place.
  filter.SetWindowCount(1, 1);
  filter.SizeWindowResultVectors();
  EXPECT_EQ(detectors.GetRowLength(), 5u);
}

TEST_F(FilterEntry, TableElementMadeOnFirstUseAndKept) {
  CVyrWindowTable<Counted> table;
  table.GrowRowsTo(2);
  int alive = 0;
  int made = 0;
  // The factory counts its own runs, which separates an element made anew from one that was found
  // in the table.
  auto make = [&] {
    ++made;
    return std::make_unique<Counted>(&alive);
  };
  Counted* first = table.GetOrCreate(1, 1, make);
  EXPECT_EQ(table.GetOrCreate(1, 1, make), first);
  EXPECT_EQ(made, 1);
  // Row 2 does not exist. The answer is null and the factory is not run, so nothing is built that
  // could not be stored.
  EXPECT_EQ(table.GetOrCreate(2, 0, make), nullptr);
  EXPECT_EQ(made, 1);
  table.EmptyElements();
  EXPECT_EQ(alive, 0);
  // EmptyElements deletes what the rows hold but keeps their length, so the table can be filled
  // again without sizing it.
  EXPECT_EQ(table.GetRowLength(), 2u);
}

TEST_F(FilterEntry, WindowNumbersFromTheImageAreCheckedAgainstTheTables) {
  RecordingFilter filter(&m.Model());
  CVyrWindowTable<Counted> table;
  filter.RegisterWindowTable(table, TestFilter::TableLife::Scan);
  filter.SetWindowCount(2, 2);
  filter.SizeWindowResultVectors();
  CVyrImageRasterAndInformation image;
  // The start value 9 fits neither index, so the values read below must have been written by the
  // call.
  uint32_t side = 9, window = 9;

  SetKeys(image, 1, 1);
  EXPECT_TRUE(filter.GetWindowTableIndex(image, table, "CVyrFilter::GrayToBinary", side, window));
  EXPECT_EQ(side, 1u);
  EXPECT_EQ(window, 1u);
  // With two rows of two, each pair has one number just outside: window 2, side 2, side -1 and
  // window -1. The negative ones matter because the record's numbers are signed while the indices
  // are not.
  for (auto keys : {std::pair{0, 2}, std::pair{2, 0}, std::pair{-1, 0}, std::pair{0, -1}}) {
    SetKeys(image, keys.first, keys.second);
    // A new capture for each pair keeps the count of lines at exactly one for each refusal.
    vyrtest::LogCapture log;
    EXPECT_FALSE(filter.GetWindowTableIndex(image, table, "CVyrFilter::GrayToBinary", side, window));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, CLogFile::kLevelError);
    // Finding the text at position 0 means the line starts with it. The name passed in by the
    // caller heads the message, so the log tells which step met the bad number.
    EXPECT_EQ(log.Lines()[0].text.rfind("CVyrFilter::GrayToBinary, side", 0), 0u);
  }
}

// ------------------------------------------------------------ base separation

TEST_F(FilterEntry, SeparateSplitsEvenAndOddBytes) {
  RecordingFilter filter(&m.Model());
  CVyrImageRasterAndInformation combined, second;
  ASSERT_TRUE(combined.CreateImage(6, 1, 8));
  // The high digit tells the two images apart: 0x1n belongs at even offsets and 0x2n at odd ones.
  const uint8_t bytes[] = {0x10, 0x20, 0x11, 0x21, 0x12, 0x22};
  std::memcpy(combined.GetPtr(), bytes, sizeof(bytes));
  combined.SetResolutionResultDPI(200);
  ASSERT_TRUE(filter.Separate(combined, second));
  EXPECT_EQ(Bytes(combined), (std::vector<uint8_t>{0x10, 0x11, 0x12}));
  EXPECT_EQ(Bytes(second), (std::vector<uint8_t>{0x20, 0x21, 0x22}));
  // Six interleaved bytes become two lines of three, so width and line length are halved in both
  // images, including the one that was split in place.
  EXPECT_EQ(combined.GetSync(), 3u);
  EXPECT_EQ(second.GetSync(), 3u);
  EXPECT_EQ(combined.GetWidth(), 3u);
  EXPECT_EQ(second.GetWidth(), 3u);
  EXPECT_EQ(combined.GetResolutionResultDPI(), 200);  // the first image keeps its results
}

TEST_F(FilterEntry, SeparateOfAnEmptyImageFails) {
  RecordingFilter filter(&m.Model());
  CVyrImageRasterAndInformation combined, second;
  // There are no bytes to divide, so the call reports failure and does not hand back two empty
  // images as a result.
  EXPECT_FALSE(filter.Separate(combined, second));
}

// ------------------------------------------------------------ gamma table for image processing

class GammaForImageProc : public FilterEntry {
 protected:
  void Download(uint32_t family, uint32_t size) {
    std::vector<uint8_t> table(size);
    // The entries fall from 255 to 0 and start over after 256, so entry 0 is 255 and entry 255 is
    // 0. A table of 1024 repeats this four times.
    for (uint32_t i = 0; i < size; ++i) table[i] = static_cast<uint8_t>(255 - i % 256);
    ASSERT_TRUE(m.Model().StoreSendTable(family, D, F, 0, table.data(), size));
  }
};

TEST_F(GammaForImageProc, DownloadedTableOfTheComposition) {
  m.SetWindowField(D, F, 0, CVyrWindowData::GRC, 1);
  m.SetWindowField(D, F, 0, CVyrWindowData::ImageComposition, 5);
  // The table is stored under the green family, and composition 5 has to lead to that one.
  Download(CVyrSetting::kSendGreenGamma, 256);
  RecordingFilter filter(&m.Model());
  uint8_t table[256] = {};
  ASSERT_TRUE(filter.GetGammaTableForImageProc(D, F, 0, table));
  EXPECT_EQ(table[0], 255);
  EXPECT_EQ(table[255], 0);
}

TEST_F(GammaForImageProc, DownloadedTableOfAnotherSizeIsRefused) {
  m.SetWindowField(D, F, 0, CVyrWindowData::GRC, 1);
  m.SetWindowField(D, F, 0, CVyrWindowData::ImageComposition, 2);
  // The buffer to be filled has 256 entries, so a stored table of 1024 cannot be taken over as it
  // is.
  Download(CVyrSetting::kSendGrayGamma, 1024);
  RecordingFilter filter(&m.Model());
  uint8_t table[256] = {};
  EXPECT_FALSE(filter.GetGammaTableForImageProc(D, F, 0, table));
  m.SetWindowField(D, F, 0, CVyrWindowData::ImageComposition, 3);  // no table for this composition
  EXPECT_FALSE(filter.GetGammaTableForImageProc(D, F, 0, table));
}

// Here no table is downloaded, so the filter has the settings model build one; the log line below
// confirms that path.
TEST_F(GammaForImageProc, BuiltTableFollowsTheSettingsModel) {
  m.SetWindowField(D, F, 0, CVyrWindowData::ImageComposition, 2);
  m.SetWindowField(D, F, 0, CVyrWindowData::Brightness, 0);  // 128
  m.SetWindowField(D, F, 0, CVyrWindowData::Contrast, 255);  // level 8, limited to 7
  RecordingFilter filter(&m.Model());
  uint8_t table[256] = {};
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter.GetGammaTableForImageProc(D, F, 0, table));
  EXPECT_TRUE(log.Contains("CVyrSetting::CreateGammaTable called"));
  uint8_t expected[256] = {};
  // The expected table is built from the converted values, brightness 128 and contrast 7, not from
  // the raw 0 and 255 in the window record.
  ASSERT_TRUE(CVyrSetting::CreatePictureOffGammaTable(expected, 256, 128, 7, 0, 2));
  EXPECT_EQ(std::memcmp(table, expected, 256), 0);
}

TEST_F(GammaForImageProc, PictureFlagOtherThanOnOrOffFails) {
  m.Driver().nPictureMode = 2;
  RecordingFilter filter(&m.Model());
  uint8_t table[256] = {};
  vyrtest::LogCapture log;
  EXPECT_FALSE(filter.GetGammaTableForImageProc(D, F, 0, table));
  EXPECT_TRUE(log.Contains("CVyrSetting::CreateGammaTable, invalid picture flag(2)"));
  // Both lines are expected: the settings model names the bad value, and the filter names the step
  // that failed because of it.
  EXPECT_TRUE(log.Contains("CVyrFilter::GetGammaTableForImageProc, CreateGammaTable failed"));
}

// ------------------------------------------------------------ end step

TEST_F(FilterEntry, EndGivesAFlavourOnePageFlavourZeroWithoutPadding) {
  RecordingFilter filter(&m.Model());
  CVyrImageRasterAndInformation page;
  ASSERT_TRUE(page.CreateImage(12, 2, 1));
  ASSERT_TRUE(page.SetPack4());
  ASSERT_EQ(page.GetSync(), 4u);
  page.SetPixelFlavor(1);
  uint8_t* data = page.GetPtr();
  data[0] = 0xF0;
  data[1] = 0x30;
  data[4] = 0x0F;
  data[5] = 0xC0;
  ASSERT_TRUE(filter.End(page, COMPLETE_IMAGE, 1, 0, 0));
  EXPECT_EQ(page.GetPixelFlavor(), 0u);
  EXPECT_EQ(page.GetSync(), 2u);
  EXPECT_EQ(page.GetSize(), 4u);
  // 0xF0 inverted is 0x0F. In the next byte 0x30 becomes 0xCF, of which only the upper four bits
  // belong to pixels 8 to 11, hence 0xC0.
  EXPECT_EQ(Bytes(page)[0], 0x0F);
  EXPECT_EQ(Bytes(page)[1] & 0xF0, 0xC0);  // the padding bits beyond pixel 12 are not the page's
  // The second line now starts at offset 2 because the padding is gone: 0x0F from offset 4 was
  // inverted and moved here.
  EXPECT_EQ(Bytes(page)[2], 0xF0);
  EXPECT_EQ(page.GetProcessFlag(ProcessList_End), VYR_PROCESS_DONE);
}

TEST_F(FilterEntry, EndOnADonePageTouchesNothing) {
  RecordingFilter filter(&m.Model());
  CVyrImageRasterAndInformation page;
  ASSERT_TRUE(page.CreateImage(12, 2, 1));
  ASSERT_TRUE(page.SetPack4());
  page.SetPixelFlavor(1);
  // The mark alone stops the step. Flavour 1 and the 4-byte lines would otherwise give it work to
  // do.
  page.SetProcessFlag(ProcessList_End, VYR_PROCESS_DONE);
  const std::vector<uint8_t> before = Bytes(page);
  vyrtest::LogCapture log;
  ASSERT_TRUE(filter.End(page, COMPLETE_IMAGE, 1, 0, 0));
  EXPECT_EQ(Bytes(page), before);
  EXPECT_EQ(page.GetSync(), 4u);
  EXPECT_TRUE(log.Contains("CVyrFilter::End exit (state=DONE)"));
}

// ------------------------------------------------------------ resampling

// The codes handed to the host's notification and the message boxes shown,
// in place of the scanner object and the system's box.
std::vector<int32_t> g_notified;
// The notifier is passed as a plain function, which has no object to write to, so the codes go
// into a variable at namespace scope.
void RecordNotice(int32_t code) { g_notified.push_back(code); }

// Put in place of the system's file chooser so that no box waits for a user during the test. The
// texts are kept for comparison, and a request for a file is answered as not chosen.
class MessageRecorder : public vyr::platform::FileChooser {
 public:
  bool ChooseFileToOpen(const vyr::platform::OpenFileRequest&, std::string&, uint32_t&) override { return false; }
  void ShowMessageBox(const std::string& text) override { shown.push_back(text); }
  std::vector<std::string> shown;
};

TEST_F(FilterEntry, BothResampleOverloadsReportAnUnexpectedCallToTheHostAndLeaveTheImage) {
  vyrtest::LogCapture log;
  MessageRecorder messages;
  vyr::platform::SetFileChooserForTesting(&messages);
  // The vector outlives a single test, so it is emptied before the codes are counted.
  g_notified.clear();
  SetFilterErrorNotifier(&RecordNotice);
  TestFilter filter(&m.Model());
  CVyrImageRasterAndInformation front, back;
  ASSERT_TRUE(front.CreateImage(8, 2, 8));
  front.GetPtr()[0] = 77;
  EXPECT_EQ(filter.Resample(front, 0), CVyrFilter::kGenericFailure);
  EXPECT_EQ(filter.Resample(front, back), CVyrFilter::kGenericFailure);
  SetFilterErrorNotifier(nullptr);
  // The notifier has been taken out, so this third call adds a message box but no code: three
  // texts against two codes below.
  EXPECT_EQ(filter.Resample(front, 1), CVyrFilter::kGenericFailure) << "no notifier: the code still comes back";
  vyr::platform::SetFileChooserForTesting(nullptr);
  EXPECT_EQ(g_notified, (std::vector<int32_t>{CVyrFilter::kGenericFailure, CVyrFilter::kGenericFailure}));
  EXPECT_EQ(messages.shown, (std::vector<std::string>(3, "unexpected call")));
  EXPECT_TRUE(log.Has(CLogFile::kLevelError, "CVyrFilter::Resample unexpected call"));
  // The pixel written before the calls and the width are unchanged, so the failing calls did no
  // part of a resampling.
  EXPECT_EQ(front.GetWidth(), 8u);
  EXPECT_EQ(front.GetPtr()[0], 77);
}

}  // namespace
