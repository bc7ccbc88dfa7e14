// The scanner's detection results in the preprocess stage, and the page
// geometry the stage works out before the filter runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/LogCapture.h"
#include "pipeline/PreprocTestSupport.h"

namespace {

using namespace preproctest;

struct ResultsTest : ::testing::Test {
  void SetUp() override { PrepareWindows(m, setup); }

  // A simplex page with these messages between image-info start and end;
  // what left the stage.
  std::vector<std::unique_ptr<CVyrMsg>> RunPage(StageRun& run, std::vector<CVyrMsg*> results) {
    run.SendFilter();
    const VYRIMAGEINFO record = BlockRecord(setup, static_cast<int32_t>(setup.lines), false);
    run.SendPageStart(record, 0);
    run.Send(BlockMessage(record, ByteList(setup.lines * static_cast<size_t>(record.lSync), 0x40)));
    run.Send(PlainMessage(VYR_MSG_IMAGE_DONE));
    run.Send(PlainMessage(VYR_MSG_IMAGEINFO_START));
    for (CVyrMsg* msg : results) run.Send(msg);
    run.Send(InfoEndMessage());
    run.Process();
    return run.Output();
  }
  // The one page that left the stage.
  static CVyrImageRasterAndInformation& OnlyPage(const std::vector<std::unique_ptr<CVyrMsg>>& out) {
    const auto pages = PagesOf(out);
    EXPECT_EQ(pages.size(), 1u);
    static CVyrImageRasterAndInformation none;
    return pages.empty() ? none : *pages[0];
  }

  FilterModel m;
  PageSetup setup;
};

// ------------------------------------------------------------------ colour or gray

// Byte 0 answers for the FIRST order, byte 4 for the SECOND. Any answer but
// 0 is colour; a gray answer takes the mode the host's auto colour asks.
TEST_F(ResultsTest, ColourOrGrayIsReadPerOrderAndAGrayAnswerTakesTheHostsMode) {
  MakeCombinedDuplex(m);
  m.Driver(B, 0).nAutoColor = 0x80;
  m.Driver(B, 0).nAutoColorBinarizeMode = 4;
  StageRun run(m);
  run.SendFilter();
  const VYRIMAGEINFO record = BlockRecord(setup, 2, true);
  run.SendPageStart(record, 0);
  run.SendPageStart(record, 1);
  run.Send(BlockMessage(record, ByteList(2 * static_cast<size_t>(record.lSync), 1)));
  run.Send(PlainMessage(VYR_MSG_IMAGE_DONE));
  const ByteList block = {0x01, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00};
  for (int group = 0; group < 2; ++group) {
    run.Send(PlainMessage(VYR_MSG_IMAGEINFO_START));
    run.Send(ResultMessage(VYR_DETECT_COLOR_OR_GRAY_RESULT, block));
    run.Send(InfoEndMessage());
  }
  run.Process();

  const auto out = run.Output();
  ASSERT_FALSE(run.Failed());
  const auto pages = PagesOf(out);
  ASSERT_EQ(pages.size(), 2u);
  ASSERT_NE(pages[0]->GetColorOrGrayResult(), nullptr);
  EXPECT_EQ(pages[0]->GetColorOrGrayResult()->nImageMode, kImageModeColor);
  EXPECT_EQ(pages[0]->GetColorOrGrayResult()->nColorLines, 5);
  ASSERT_NE(pages[1]->GetColorOrGrayResult(), nullptr);
  EXPECT_EQ(pages[1]->GetColorOrGrayResult()->nImageMode, kImageModeKov2);
  for (CVyrImageRasterAndInformation* page : pages) {
    EXPECT_EQ(page->GetProcessFlag(ProcessList_DetectColorGray), VYR_PROCESS_DONE);
  }
}

struct GrayCase {
  uint32_t autoColor;
  uint32_t binarizeMode;
  int32_t mode;  // -1: no record
  bool error;
};

class GrayAnswer : public ResultsTest, public ::testing::WithParamInterface<GrayCase> {};

TEST_P(GrayAnswer, TakesTheModeOfTheHostsAutoColour) {
  const GrayCase& c = GetParam();
  m.Driver(F, 0).nAutoColor = c.autoColor;
  m.Driver(F, 0).nAutoColorBinarizeMode = c.binarizeMode;
  StageRun run(m);
  const auto out = RunPage(run, {ResultMessage(VYR_DETECT_COLOR_OR_GRAY_RESULT, ByteList(8, 0))});
  EXPECT_EQ(run.Failed(), c.error);
  CVyrImageRasterAndInformation* page =
      c.error ? run.Stage().m_PageImage[0].Get() : (PagesOf(out).empty() ? nullptr : PagesOf(out)[0]);
  ASSERT_NE(page, nullptr);
  const COLORORGRAYRESULT* result = page->GetColorOrGrayResult();
  if (c.mode < 0) {
    EXPECT_EQ(result, nullptr);
  } else {
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->nImageMode, c.mode);
  }
}

INSTANTIATE_TEST_SUITE_P(HostSettings, GrayAnswer,
                         ::testing::Values(GrayCase{0x800080, 0, kImageModeGray, false},
                                           GrayCase{0x81, 1, -1, false},  // both bits: no record
                                           GrayCase{0x80, 1, kImageModeSimpleBinary, false},
                                           GrayCase{0x80, 2, kImageModeErrorDiffusion, false},
                                           GrayCase{0x80, 3, kImageModeKov1, false},
                                           GrayCase{0x80, 5, kImageModeFtf, false},
                                           GrayCase{0x80, 6, kImageModeAbc, false},
                                           GrayCase{0x80, 7, -1, true}));  // outside the table

// ------------------------------------------------------------------ slant, patch code, blank page

// The slant's corners give the auto-size result as their bounding box.
TEST_F(ResultsTest, SlantCornersGiveTheirBoundingBox) {
  StageRun run(m);
  const auto out =
      RunPage(run, {ResultMessage(VYR_DETECT_SLANT_RESULT, BigEndian({10, 20, 110, 18, 12, 220, 112, 218}))});
  CVyrImageRasterAndInformation& page = OnlyPage(out);
  const AUTOSIZERESULT* box = page.GetAutoSizeResult();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->UpperLeftX, 10);
  EXPECT_EQ(box->UpperLeftY, 18);
  EXPECT_EQ(box->Width, 102);
  EXPECT_EQ(box->Length, 202);
  const DETECTSLANTRESULT* slant = page.GetDetectSlantResult();
  ASSERT_NE(slant, nullptr);
  EXPECT_EQ(slant->LowerRight.x, 112);
  EXPECT_EQ(slant->LowerRight.y, 218);
}

struct PatchCase {
  uint32_t mask;
  uint8_t block;  // bit 80h detected, low four bits the type
  int32_t stored;
};

class Patchcode : public ResultsTest, public ::testing::WithParamInterface<PatchCase> {};

// A detected type is stored only when some host window of the side asks
// for it.
TEST_P(Patchcode, IsStoredOnlyWhenAWindowAsksForItsType) {
  m.Driver(F, 0).nDetectPatchcodeType = GetParam().mask;
  StageRun run(m);
  const auto out = RunPage(run, {ResultMessage(VYR_DETECT_PATCHCODE_RESULT, {GetParam().block})});
  CVyrImageRasterAndInformation& page = OnlyPage(out);
  ASSERT_NE(page.GetPatchcodeResult(), nullptr);
  EXPECT_EQ(page.GetPatchcodeResult()->nDetectedPatchcode, GetParam().stored);
  EXPECT_EQ(page.GetProcessFlag(ProcessList_RecognizePatchcode), VYR_PROCESS_DONE);
}

INSTANTIATE_TEST_SUITE_P(Types, Patchcode,
                         ::testing::Values(PatchCase{0x04, 0x83, 3}, PatchCase{0x01, 0x83, 0}, PatchCase{0x04, 0x03, 0},
                                           PatchCase{0x3F, 0x86, 6}, PatchCase{0xFF, 0x87, 0}));

TEST_F(ResultsTest, ABlankPaperResultCarriesItsChangePointsAndTheScannersResolution) {
  StageRun run(m);
  const auto out = RunPage(run, {ResultMessage(VYR_DETECT_BLANK_PAPER_RESULT, BigEndian({11, 22, 33, 44}))});
  CVyrImageRasterAndInformation& page = OnlyPage(out);
  const BLANKPAGERESULT* blank = page.GetBlankPageResult();
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(blank->bIsBlankPage, 0) << "the page filter decides";
  EXPECT_EQ(blank->NumberOfChangePointX, 11);
  EXPECT_EQ(blank->NumberOfChangePointY, 22);
  EXPECT_EQ(blank->BlankPageDetectType, 1);
  EXPECT_EQ(blank->BlankPageDetectXResolution, 300);
  EXPECT_EQ(blank->BlankPageDetectYResolution, 300);
}

// A block shorter than its fields reads nothing past its bytes: what it
// does not hold reads 0.
TEST_F(ResultsTest, ShortResultBlocksReadZeroForWhatTheyDoNotHold) {
  StageRun run(m);
  const auto out = RunPage(run, {ResultMessage(VYR_MARGIN_RESULT, BigEndian({5}) /* 4 bytes */),
                                 ResultMessage(VYR_DETECT_SLANT_RESULT, BigEndian({7, 8, 9})),
                                 ResultMessage(VYR_DETECT_BLANK_PAPER_RESULT, {})});
  CVyrImageRasterAndInformation& page = OnlyPage(out);
  ASSERT_NE(page.GetMarginResult(), nullptr);
  EXPECT_EQ(page.GetMarginResult()->LeftMargin, 5);
  EXPECT_EQ(page.GetMarginResult()->TopMargin, 0);
  EXPECT_EQ(page.GetMarginResult()->BottomMargin, 0);
  ASSERT_NE(page.GetDetectSlantResult(), nullptr);
  EXPECT_EQ(page.GetDetectSlantResult()->UpperRight.x, 9);
  EXPECT_EQ(page.GetDetectSlantResult()->LowerRight.y, 0);
  ASSERT_NE(page.GetBlankPageResult(), nullptr);
  EXPECT_EQ(page.GetBlankPageResult()->NumberOfChangePointX, 0);
}

// ------------------------------------------------------------------ owned results

// Each side gets the heads that print on it (position code bit 0 the
// sheet's first side, bit 1 its second), as its own copy; data pointers
// are logged at full width.
TEST_F(ResultsTest, ImprinterHeadsGoToTheSideTheyPrintOn) {
  MakeCombinedDuplex(m);
  vyrtest::LogCapture log;
  StageRun run(m);
  run.SendFilter();
  const VYRIMAGEINFO record = BlockRecord(setup, 2, true);
  run.SendPageStart(record, 0);
  run.SendPageStart(record, 1);
  run.Send(BlockMessage(record, ByteList(2 * static_cast<size_t>(record.lSync), 1)));
  run.Send(PlainMessage(VYR_MSG_IMAGE_DONE));
  for (int group = 0; group < 2; ++group) {
    auto* result = new tagIMPRINTERRESULT;
    EXPECT_TRUE(result->AllocateAndClearBuffer(3, 1));
    for (int32_t head = 0; head < 3; ++head) {
      const char text[3] = {'H', static_cast<char>('0' + head), 0};
      EXPECT_TRUE(result->GetEntry(head, 0)->SetImprintedData(head + 1, text, 2));  // codes 1, 2, 3
    }
    run.Send(PlainMessage(VYR_MSG_IMAGEINFO_START));
    run.Send(new CVyrTagPtrMsg<tagIMPRINTERRESULT>(VYR_IMPRINTED_STRING, result));
    run.Send(InfoEndMessage());
  }
  run.Process();

  const auto out = run.Output();
  const auto pages = PagesOf(out);
  ASSERT_EQ(pages.size(), 2u);
  const std::vector<std::vector<std::string>> expected = {{"H0", "H2"}, {"H1", "H2"}};
  for (size_t side = 0; side < 2; ++side) {
    const tagIMPRINTERRESULT* heads = pages[side]->GetImprinterResult();
    ASSERT_NE(heads, nullptr);
    ASSERT_EQ(heads->countHeadID, 2) << "side " << side;
    for (int32_t head = 0; head < 2; ++head) {
      const IMPRINTEDDATA* entry = heads->GetEntry(head, 0);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry->lpData), static_cast<size_t>(entry->nLength)),
                expected[side][static_cast<size_t>(head)]);
    }
  }
  bool fullWidth = false;
  for (const std::string& text : log.Texts()) {
    unsigned long long address = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "ImprinterResult(HeadID=0, Layer=0): length=2, data=%16llX%c", &address, &tail) ==
            1 &&
        text.size() == std::string("ImprinterResult(HeadID=0, Layer=0): length=2, data=").size() + 16) {
      fullWidth = true;
    }
  }
  EXPECT_TRUE(fullWidth);
}

// The lamp-off image and the MICR waveform move into the page's results
// with their data.
TEST_F(ResultsTest, LampOffImageAndWaveformMoveIntoThePage) {
  auto* lampOff = new tagLAMPOFFIMAGERESULT;
  const ByteList pixels = Counting(32);
  ASSERT_TRUE(lampOff->SetImageData(pixels.data(), pixels.size()));
  lampOff->lWidth = 8;
  auto* waveform = new tagMICRWAVEFORMRESULT;
  ASSERT_TRUE(waveform->AppendData(pixels.data(), 16));
  StageRun run(m);
  const auto out = RunPage(run, {new CVyrTagPtrMsg<tagLAMPOFFIMAGERESULT>(VYR_LAMP_OFF_IMAGE_RESULT, lampOff),
                                 new CVyrTagPtrMsg<tagMICRWAVEFORMRESULT>(VYR_MICR_WAVEFORM_RESULT, waveform)});
  CVyrImageRasterAndInformation& page = OnlyPage(out);
  ASSERT_NE(page.GetLampOffImageResult(), nullptr);
  EXPECT_EQ(page.GetLampOffImageResult()->lWidth, 8);
  ASSERT_NE(page.GetLampOffImageResult()->lpData, nullptr);
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), page.GetLampOffImageResult()->lpData));
  ASSERT_NE(page.GetMicrWaveformResult(), nullptr);
  EXPECT_EQ(page.GetMicrWaveformResult()->dwDataLength, 16u);
}

// ------------------------------------------------------------------ geometry

struct GeometryTest : ResultsTest {
  void SetUp() override {
    m.SetWindows(1, 1);
    for (uint32_t source : {D, S}) {
      m.SetResolution(source, F, 0, 300, 300);
      m.SetArea(source, F, 0, 0, 0, 9920, 14032);
    }
    m.SetScanData(S, false);
  }
};

// The expected size in pixels: the scanner's window, the absolute top
// offset added for a duplex scan.
TEST_F(GeometryTest, TheExpectedSizeComesFromTheScannersWindow) {
  StageRun run(m);
  int32_t width = 0;
  int32_t height = 0;
  ASSERT_TRUE(run.Stage().GetImageWidthHeight(0, width, height));
  EXPECT_EQ(width, 2480);
  EXPECT_EQ(height, 3508);

  m.SetScanData(S, true);
  m.SetTopOffset(-2540);  // a tenth of an inch: 30 lines at 300 dpi
  ASSERT_TRUE(run.Stage().GetImageWidthHeight(0, width, height));
  EXPECT_EQ(width, 2480);
  EXPECT_EQ(height, 3538);
}

// With auto size the height is the paper length and the margins the
// scanner measured; without a paper-size result there is no height.
TEST_F(GeometryTest, AutoSizeTakesThePaperLengthAndNeedsIt) {
  m.SetReadControl(S, F, 0, CVyrDefineScanModeData::AutoSize, 1);
  StageRun run(m);
  int32_t width = 0;
  int32_t height = 0;
  ASSERT_TRUE(run.Stage().InitMPageImage(0));
  EXPECT_FALSE(run.Stage().GetImageWidthHeight(0, width, height));

  PAPERSIZERESULT paper;
  paper.Length = 12000;
  MARGINRESULT margin;
  margin.TopMargin = 120;
  margin.BottomMargin = 240;
  run.Stage().m_PageImage[0]->SetPaperSizeResult(&paper);
  run.Stage().m_PageImage[0]->SetMarginResult(&margin);
  ASSERT_TRUE(run.Stage().GetImageWidthHeight(0, width, height));
  EXPECT_EQ(height, (120 + 240 + 12000) * 300 / 1200);
}

// A page whose expected size cannot be had is reported, and still goes
// through the filter and on.
TEST_F(ResultsTest, APageWithoutItsExpectedSizeIsReportedAndGoesOn) {
  m.SetReadControl(S, F, 0, CVyrDefineScanModeData::AutoSize, 1);
  StageRun run(m);
  const auto out = RunPage(run, {});
  std::vector<uint32_t> expected = {
      VYR_MSG_ERROR,      VYR_MSG_PRE_IMAGE_INFORMATION, VYR_MSG_IMAGE_START,  VYR_MSG_TAG_LONG, VYR_MSG_IMAGE,
      VYR_MSG_IMAGE_DONE, VYR_MSG_IMAGEINFO_START,       VYR_MSG_IMAGEINFO_END};
  EXPECT_EQ(TypesOf(out), expected);
  EXPECT_EQ(run.Script()->coreCalls, 1);
}

struct LocationCase {
  const char* name;
  int32_t topMargin;  // < 0: no margin result
  bool autoSize;
  int32_t uly;
};

class ImageLocation : public ResultsTest, public ::testing::WithParamInterface<LocationCase> {};

// Where the page lies on the sheet, in the scanner's units: from the
// window's corner, starting the scanner's top margin above its top edge.
TEST_P(ImageLocation, StartsAtTheWindowCorner) {
  const LocationCase& c = GetParam();
  m.SetArea(S, F, 0, 120, 240, setup.pixels * 4, setup.lines * 4);
  if (c.autoSize) m.SetReadControl(S, F, 0, CVyrDefineScanModeData::AutoSize, 1);
  std::vector<CVyrMsg*> results = {
      ResultMessage(VYR_DETECT_PAPER_SIZE_RESULT, BigEndian({0, 0, 256, 40})),
      ResultMessage(VYR_DETECT_SLANT_RESULT, BigEndian({130, 20, 200, 20, 130, 60, 200, 60}))};
  if (c.topMargin >= 0) results.push_back(ResultMessage(VYR_MARGIN_RESULT, BigEndian({0, c.topMargin, 0, 0})));
  StageRun run(m);
  const auto out = RunPage(run, results);
  CVyrImageRasterAndInformation& page = OnlyPage(out);
  const IMAGELOCATION& location = page.m_AssistantInformation.ImageLocation;
  EXPECT_EQ(location.ulx, 120);
  EXPECT_EQ(location.uly, c.uly);
  EXPECT_EQ(location.lrx, 120 + static_cast<int32_t>(setup.pixels) * 4);
  EXPECT_EQ(location.lry - location.uly, page.GetHeight() * 4) << "the page's lines in the scanner's units";
  EXPECT_EQ(location.degree, 0);
  ASSERT_NE(page.GetDetectSlantResult(), nullptr);
  EXPECT_EQ(page.GetDetectSlantResult()->UpperLeft.x, 10) << "results become relative to the page";
}

INSTANTIATE_TEST_SUITE_P(Margins, ImageLocation,
                         ::testing::Values(LocationCase{"NoMargin", -1, false, 240},
                                           LocationCase{"ZeroTopMargin", 0, false, 240},
                                           LocationCase{"TopMargin", 36, false, -36},
                                           LocationCase{"AutoSizeWithoutMargin", -1, true, 0},
                                           LocationCase{"AutoSizeWithMargin", 36, true, -36}),
                         [](const auto& info) { return std::string(info.param.name); });

// A scanner that deskews by itself delivers an upright page: its slant
// becomes an upright rectangle of the same size, centred across the page,
// and the deskew step counts as done.
TEST_F(ResultsTest, AScannerThatDeskewsLeavesAnUprightSlant) {
  SetGeneralValue("REG_DO_DESKEW_IN_SCANNER_FOR_TK-R370", 1);
  m.SetOptionControl(S, F, 0, CVyrDefineScanModeData::Deskew, 1);
  StageRun run(m);
  const auto out =
      RunPage(run, {ResultMessage(VYR_DETECT_SLANT_RESULT, BigEndian({0, 0, 300, 400, -400, 300, -100, 700}))});
  CVyrImageRasterAndInformation& page = OnlyPage(out);
  const int32_t pageWidth = static_cast<int32_t>(setup.pixels) * 4;
  const int32_t x0 = (pageWidth - 500) / 2;
  const int32_t x1 = (pageWidth + 500) / 2;
  const DETECTSLANTRESULT* slant = page.GetDetectSlantResult();
  ASSERT_NE(slant, nullptr);
  EXPECT_EQ(slant->UpperLeft.x, x0);
  EXPECT_EQ(slant->UpperLeft.y, 0);
  EXPECT_EQ(slant->UpperRight.x, x1);
  EXPECT_EQ(slant->LowerLeft.y, 500);
  EXPECT_EQ(slant->LowerRight.x, x1);
  const AUTOSIZERESULT* box = page.GetAutoSizeResult();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->UpperLeftX, x0);
  EXPECT_EQ(box->Width, 500);
  EXPECT_EQ(box->Length, 500);
  ASSERT_EQ(run.Script()->states.size(), 1u);
  EXPECT_EQ(run.Script()->states[0][ProcessList_DeskewAndAutoSizeCut], VYR_PROCESS_DONE);
}

}  // namespace
