// The wrappers of the text reader, the MICR readers and the imprinter
// stamp through the shipped libraries: the OCR area, fields read from gray
// and 1-bit pages, spaces and classes, the lock around the reading, the
// cheque's code line into its records without a log line that shows it,
// and the composer's layout, refusals and pixel flavour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/LogCapture.h"
#include "common/TestSupport.h"
#include "foundation/system/LibraryTestSupport.h"
#include "imageops/libraries/FilterTkMicr.h"
#include "imageops/libraries/MocrDetection.h"
#include "imageops/libraries/OcrDetection.h"
#include "imageops/libraries/PixTestSupport.h"
#include "imageops/libraries/VyrAddonFilter.h"
#include "imageops/libraries/VyrBinalize.h"
#include "tools/scansim/CodeSheets.h"

namespace {

constexpr char kField[] = "INV 2024-0815 TOTAL 1234.50";
// The log test below searches for the two nine-digit groups of this line.
constexpr char kCodeLine[] = "T021000021T 123456789U 0150";

// A 300 dpi gray strip with one line of text, cells `cell` high, from (60, 40).
scansim::SheetImage FieldSheet(const std::string& text, uint32_t cell = 40, double noise = 0) {
  // Paper at 225 and text at 40 stay clear of pure white and black, so the page has real gray
  // levels to be told apart.
  scansim::SheetImage sheet = scansim::MakePlainSheet(1800, 140, false, 300, scansim::Gray(225));
  scansim::DrawText(sheet, vyrrt::FontFace::Text, text, 60, 40, cell, scansim::Gray(40));
  if (noise > 0) scansim::AddPepperNoise(sheet, noise, 11);
  return sheet;
}

std::string FirstCandidate(const OCRRESULT& result) {
  // The length comes from the count, not from a NUL, and a result without a first candidate reads
  // as an empty string.
  return result.lpFirstCandidate == nullptr ? ""
                                            : std::string(reinterpret_cast<const char*>(result.lpFirstCandidate),
                                                          result.nCharCount);
}

// What a result holds, copied out of it.
struct Reading {
  uint16_t nCandidateCount = 0;
  uint16_t nCharCount = 0;
  std::string first;
  std::string second;  // empty without a second candidate
  bool hasSecond = false;
  bool hasRects = false;
  // Stays -1 when there are no rectangles, or none for a character.
  int32_t firstLeft = -1;
};

// Takes a copy so that a test can look at the reading after the OCRRESULT has gone out of scope.
Reading ReadingOf(const OCRRESULT& result) {
  Reading reading;
  reading.nCandidateCount = result.nCandidateCount;
  reading.nCharCount = result.nCharCount;
  reading.first = FirstCandidate(result);
  reading.hasSecond = result.lpSecondCandidate != nullptr;
  if (reading.hasSecond) {
    // Both candidates share the one character count, so the second is read with the length of the
    // first.
    reading.second.assign(reinterpret_cast<const char*>(result.lpSecondCandidate), result.nCharCount);
  }
  reading.hasRects = result.lpCharRect != nullptr;
  if (reading.hasRects && result.nCharCount > 0) reading.firstLeft = result.lpCharRect[0].left;
  return reading;
}

class OcrWrapper : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test's body from running, so the tests can count on an
  // initialised detector.
  void SetUp() override { ASSERT_TRUE(detector.Init()); }
  Reading Read(CVyrImageRasterAndInformation& page, const OCR_DETECTION_PARAM& param) {
    // The parameters stay set in the detector after the call, until the next Read or
    // SetDetectionParam replaces them.
    detector.SetDetectionParam(param);
    OCRRESULT result;
    // Expects success for an empty reading too; a test tells that case by the counts.
    EXPECT_TRUE(detector.Detect(page, result));
    return ReadingOf(result);
  }
  COcrDetection detector;
};

TEST_F(OcrWrapper, TheAreaTakesAMillimetreOfMarginAndItsOrigins) {
  // A millimetre at 300 dpi is 11.8 pixels, cut to 11, so a 2480 x 3508 page allows 11 to 2469
  // across and 11 to 3497 down. An all-zero rectangle means that whole area. With the origin at
  // the right, 0 to 600 becomes 2480 - 600 = 1880 to 2480, and the margin cuts the end to 2469.
  // With the origin at the bottom, 0 to 500 becomes 3008 to 3508, cut to 3497. Edges already
  // inside the margin, such as 100 and 900, are kept.
  struct Case {
    VYRRECT rect;
    bool right, bottom;
    VYRRECT expected;
  } const cases[] = {
      {{0, 0, 0, 0}, false, false, {11, 11, 2469, 3497}},
      {{0, 0, 600, 300}, true, false, {1880, 11, 2469, 300}},
      {{100, 0, 900, 500}, false, true, {100, 3008, 900, 3497}},
      {{5, 5, 3000, 4000}, false, false, {11, 11, 2469, 3497}},
  };
  for (const Case& c : cases) {
    OCR_DETECTION_PARAM param;
    param.rectOcr = c.rect;
    param.bOriginRight = c.right;
    param.bOriginBottom = c.bottom;
    detector.SetDetectionParam(param);
    // The area follows from the size and the resolution alone, so no page has to be loaded.
    const VYRRECT area = detector.GetDetectArea(2480, 3508, 300, 300);
    EXPECT_EQ(area.left, c.expected.left);
    EXPECT_EQ(area.top, c.expected.top);
    EXPECT_EQ(area.right, c.expected.right);
    EXPECT_EQ(area.bottom, c.expected.bottom);
  }
}

TEST_F(OcrWrapper, ReadsAFieldOnGrayAndOneBitPagesAndThroughSpeckle) {
  for (const double noise : {0.0, 0.01}) {
    CVyrImageRasterAndInformation gray;
    pixtest::LoadImage(gray, FieldSheet(kField, 40, noise));
    const Reading read = Read(gray, OCR_DETECTION_PARAM{});
    EXPECT_EQ(read.nCandidateCount, 2);
    EXPECT_EQ(read.first, kField) << noise;
    EXPECT_TRUE(read.hasSecond);
    EXPECT_EQ(read.second.size(), read.first.size());
    // The text is drawn from column 60; the range leaves a few pixels for the blank edge of the
    // first cell and for the reduction to black and white.
    EXPECT_GE(read.firstLeft, 58);
    EXPECT_LE(read.firstLeft, 64);
    EXPECT_EQ(gray.GetBpp(), 8u) << "the page itself stays gray";
  }
  // A 1-bit page (flavour 0) is read as it is.
  CVyrImageRasterAndInformation bilevel;
  pixtest::LoadImage(bilevel, FieldSheet(kField));
  CVyrBinalize binalize;
  ASSERT_TRUE(binalize.Init());
  binalize.SetParameter(128, 0);
  // Changes the page in place, which the check of its depth below confirms before the reading.
  ASSERT_TRUE(binalize.Binalize(bilevel));
  ASSERT_EQ(bilevel.GetBpp(), 1u);
  EXPECT_EQ(Read(bilevel, OCR_DETECTION_PARAM{}).first, kField);
}

TEST_F(OcrWrapper, SpacesAreLeftOutWhenAskedAndTheSecondCandidateKeepsTheFirstsLength) {
  CVyrImageRasterAndInformation page;
  pixtest::LoadImage(page, FieldSheet("AB C"));
  OCR_DETECTION_PARAM param;
  // The space counts as a character unless its removal is asked for.
  EXPECT_EQ(Read(page, param).nCharCount, 4);
  param.bRemoveSpace = 1;
  const Reading removed = Read(page, param);
  EXPECT_EQ(removed.nCharCount, 3);
  EXPECT_EQ(removed.first, "ABC");
  ASSERT_TRUE(removed.hasSecond);
  // The space has to go from the second candidate as well, otherwise its characters would no
  // longer line up with the first's.
  EXPECT_EQ(std::count(removed.second.begin(), removed.second.end(), ' '), 0);

  CVyrImageRasterAndInformation digits;
  pixtest::LoadImage(digits, FieldSheet("0815 1234"));
  // The same parameters are used again with removal still on, which is why the space between the
  // two groups is missing from the expected digits.
  param.dwOcrCharFilter = VYROCR_DIGITS;
  EXPECT_EQ(Read(digits, param).first, "08151234");
}

TEST_F(OcrWrapper, AnAreaOfPaperGivesAnEmptyResultAndTrue) {
  CVyrImageRasterAndInformation page;
  pixtest::LoadImage(page, FieldSheet(kField));
  OCR_DETECTION_PARAM param;
  param.rectOcr = VYRRECT{1000, 0, 1700, 140};  // right of the text
  // Finding no text is not a failure: Read expects Detect to return true, and the emptiness shows
  // in the counts and in the missing rectangles.
  const Reading read = Read(page, param);
  EXPECT_EQ(read.nCandidateCount, 0);
  EXPECT_EQ(read.nCharCount, 0);
  EXPECT_EQ(read.first, "");
  EXPECT_FALSE(read.hasRects);
}

TEST_F(OcrWrapper, TheLockIsTakenBeforeTheHandleAndLeftAfterItsClose) {
  CVyrImageRasterAndInformation page;
  pixtest::LoadImage(page, FieldSheet("AB"));
  // Starts before the reading so that the lines about the lock are in it.
  vyrtest::LogCapture log;
  Read(page, OCR_DETECTION_PARAM{});
  const std::vector<std::string> texts = log.Texts();
  const auto at = [&texts](const std::string& text) {
    // A text that was not logged gets the index one past the end, which is larger than that of any
    // logged line.
    return std::find(texts.begin(), texts.end(), text) - texts.begin();
  };
  // Comes first because the comparisons below only mean something for a line that was really
  // logged.
  ASSERT_LT(at("COcrDetection::detection end"), static_cast<ptrdiff_t>(texts.size()));
  EXPECT_LT(at("COcrDetection::lock end"), at("COcrDetection::createOcrHandle start"));
  EXPECT_LT(at("COcrDetection::detection end"), at("COcrDetection::unlock start"));
}

TEST_F(OcrWrapper, AReadingWaitsWhileAnotherHoldsTheMachineWideLock) {
  CVyrImageRasterAndInformation page;
  pixtest::LoadImage(page, FieldSheet("AB"));
  detector.SetDetectionParam(OCR_DETECTION_PARAM{});
  // A second user of the same lock, standing in for another reader on the machine.
  CVyrLockUser holder;
  ASSERT_TRUE(holder.Init());
  holder.Lock();
  vyrtest::LogCapture log;
  // The reading needs its own thread: it blocks until the Unlock below, which this thread has to
  // make.
  std::thread reader([this, &page] {
    OCRRESULT result;
    EXPECT_TRUE(detector.Detect(page, result));
  });
  // Without this wait the next check could pass merely because the reader had not started yet.
  // Once the line is there, the reading has got as far as asking for the lock.
  ASSERT_TRUE(log.WaitFor("COcrDetection::lock start"));
  EXPECT_EQ(log.IndexOf("COcrDetection::createOcrHandle start"), -1) << "read while the lock was held";
  holder.Unlock();
  // The order of the lines is compared only after the thread has ended, when the reading has
  // logged what it had to log.
  reader.join();
  EXPECT_GT(log.IndexOf("COcrDetection::createOcrHandle start"), log.IndexOf("COcrDetection::lock end"));
}

// ------------------------------------------------------------ MICR

// A 6 x 2.75 inch cheque at 300 dpi with its code line near the foot.
scansim::SheetImage Cheque() {
  scansim::SheetImage sheet = scansim::MakePlainSheet(1800, 825, false, 300, scansim::Gray(235));
  // A line of ordinary print further up, which must not find its way into the code line's record.
  scansim::DrawText(sheet, vyrrt::FontFace::Text, "PAY TO THE ORDER OF", 120, 200, 40);
  // The cell's top is at 825 - 75 - 36 = 714 and its bottom at 762, which leaves 63 pixels to the
  // foot of the cheque.
  scansim::DrawText(sheet, vyrrt::FontFace::Micr, kCodeLine, 240, 825 - 75 - 36, 48, scansim::Gray(30));
  return sheet;
}

TEST(MocrWrapper, ReadsTheChequesLineAndNoLogLineShowsIt) {
  CMocrDetection detector;
  ASSERT_TRUE(detector.Init());
  CVyrImageRasterAndInformation page;
  pixtest::LoadImage(page, Cheque());
  VYRMOCRIMAGEINFO image;
  // The page's own image record is copied byte for byte into the reader's type, so the two have to
  // agree in layout for the length of the reader's one.
  std::memcpy(static_cast<void*>(&image), page.GetImageInfo(), sizeof(image));
  VYRMOCRREQUEST request;
  // The request holds only a pointer, so image has to live through both calls of Decode.
  request.lpPage = &image;
  MOCRLINERESULT record;
  vyrtest::LogCapture log;
  ASSERT_TRUE(detector.Decode(request, record));
  EXPECT_EQ(record.bRead, 1);
  EXPECT_EQ(record.nLength, std::strlen(kCodeLine));
  EXPECT_STREQ(record.szField0, kCodeLine);
  for (uint32_t i = 0; i < record.nLength; ++i) EXPECT_GE(record.byConfidence0[i], 80) << i;
  // Searches the digits of the line and not the whole of it, so a log line that showed only a part
  // with one of the groups would fail too.
  for (const std::string& text : log.Texts()) {
    EXPECT_EQ(text.find("021000021"), std::string::npos) << text;
    EXPECT_EQ(text.find("123456789"), std::string::npos) << text;
  }
  // A request the reader refuses: false, the record as it was.
  MOCRLINERESULT untouched;
  // The request is the one that was just read, so its size is the only thing that can cause the
  // refusal.
  request.cbSize = 39;
  EXPECT_FALSE(detector.Decode(request, untouched));
  EXPECT_EQ(untouched.nLength, 0);
}

TEST(TkMicrWrapper, ReadsTheCheckAreasLineIntoTheImagesMicrResult) {
  CFilterTkMicr reader(1200);
  ASSERT_TRUE(reader.Init());
  CVyrImageRasterAndInformation page;
  pixtest::LoadImage(page, Cheque());
  VYRMICRSETTING setting;
  // The area to read is derived from the auto-size result, so that has to be set on the page
  // first.
  EXPECT_FALSE(reader.SetMicrInfo(page, &setting)) << "no auto-size result yet";
  AUTOSIZERESULT size;
  // The units turn into pixels by 300 / 1200: -40 gives -10, 7200 gives 1800 and 3300 gives 825.
  // The area runs from -10 to 1790 and is cut at the page's edge, which makes the left 0 and the
  // width 1790, not 1800.
  size.UpperLeftX = -40;  // 1200 units an inch: 10 pixels off the left
  size.Width = 7200;
  size.Length = 3300;
  page.SetAutoSizeResult(&size);
  // Neither this refusal nor the one for the wrong size below stops the valid setting after them
  // from being accepted.
  EXPECT_FALSE(reader.SetMicrInfo(page, nullptr));
  VYRMICRSETTING small;
  small.cbSize = 559;
  EXPECT_FALSE(reader.SetMicrInfo(page, &small));
  ASSERT_TRUE(reader.SetMicrInfo(page, &setting));
  EXPECT_EQ(reader.GetBlock().area.lX, 0);
  EXPECT_EQ(reader.GetBlock().area.lWidth, 1790);
  EXPECT_EQ(reader.GetBlock().area.lHeight, 825);
  // Works on the block that SetMicrInfo prepared and puts the result into the page.
  ASSERT_TRUE(reader.Page(page));
  ASSERT_FALSE(page.IsNullMicrResult());
  EXPECT_STREQ(page.GetMicrResult()->szText, kCodeLine);
  EXPECT_EQ(page.GetMicrResult()->nFont, 1);
  EXPECT_EQ(reader.GetBlock().result.szText[0], '\0') << "the block keeps no copy";
}

// ------------------------------------------------------------ scripted readers

// The scripted build of `name` in fixtures/<folder>, loaded first so that
// the wrapper, finding it by name in the seam folder, shares this copy.
class ScriptedLibrary {
 public:
  ScriptedLibrary(const char* folder, const char* name)
      : m_path(vyrtest::FixtureLibrary(folder, name)),
        m_env("VYRVS_LIBRARY_PATH", vyr::platform::FolderOf(m_path).c_str()),
        m_module(m_path) {}
  template <class F>
  F Bind(const char* entry) const {
    // Finds the script's entry points in the same loaded copy that the wrapper uses. What a script
    // sets is kept by that copy, so a second one would not see it.
    return m_module.Bind<F>(entry);
  }

 private:
  // The order of the members matters: the folder and the module are both taken from m_path, and
  // the environment is set before the module loads. They go in the reverse order, the module
  // first.
  std::string m_path;
  vyrtest::ScopedEnvironment m_env;
  pixtest::PixModule m_module;
};

TEST(ScriptedMicrReader, ALengthOfZeroReadsNoStringAndConfidencesAreCutAndCapped) {
  // Has to exist before the detector's Init, which looks the library up by name.
  ScriptedLibrary library("fakemoread", "vyrmoread.dll");
  const auto script = library.Bind<void (*)(uint32_t, uint32_t, uint32_t)>("FakeMocrScript");
  CMocrDetection detector;
  ASSERT_TRUE(detector.Init());
  VYRMOCRREQUEST request;
  // Length 0: no string, byte 8 stays 0, the confidences are read all the same.
  script(0, 12, 40);
  MOCRLINERESULT empty;
  ASSERT_TRUE(detector.Decode(request, empty));
  EXPECT_EQ(empty.bRead, 0);
  EXPECT_EQ(empty.nLength, 0);
  EXPECT_EQ(empty.szField0[0], '\0');
  EXPECT_EQ(empty.byConfidence0[2], 40);
  EXPECT_EQ(empty.byConfidence0[3], 0);
  // 80 characters and 400 confidence bytes of 300: 70 of each, 255 a value.
  script(80, 400, 300);
  MOCRLINERESULT cut;
  ASSERT_TRUE(detector.Decode(request, cut));
  EXPECT_EQ(cut.nLength, 70);
  EXPECT_EQ(std::strlen(cut.szField0), 70u);
  EXPECT_EQ(cut.byConfidence0[69], 255);
  EXPECT_EQ(cut.byConfidence1[69], 255);
  EXPECT_EQ(cut.byConfidence0[70], 0) << "nothing past the 70th";
  EXPECT_EQ(cut.szField1[70], '\0');
}

TEST(ScriptedTextReader, OneCandidateFillsTheFirstArraysAndALongerSecondIsCut) {
  ScriptedLibrary library("faketextread", "vyrtextread.dll");
  const auto script = library.Bind<void (*)(uint16_t, const char*, const char*)>("FakeOcrScript");
  COcrDetection detector;
  ASSERT_TRUE(detector.Init());
  CVyrImageRasterAndInformation page;
  // The picture does not matter: the scripted reader answers with the texts it was given.
  pixtest::LoadImage(page, scansim::MakePlainSheet(64, 64, false, 300, scansim::Gray(255)));
  // One candidate: the second string is empty and the wrapper has to leave the second arrays null.
  script(1, "AB C", "");
  OCR_DETECTION_PARAM param;
  param.bRemoveSpace = 1;
  detector.SetDetectionParam(param);
  OCRRESULT one;
  ASSERT_TRUE(detector.Detect(page, one));
  EXPECT_EQ(one.nCandidateCount, 1);
  EXPECT_EQ(FirstCandidate(one), "ABC");
  EXPECT_EQ(one.lpSecondCandidate, nullptr);
  EXPECT_EQ(one.lpSecondCandidateSub, nullptr);
  ASSERT_NE(one.lpCharRect, nullptr);
  // Removing the space takes its rectangle out as well, so index 2 belongs to C and not to the gap
  // before it.
  EXPECT_EQ(one.lpCharRect[2].left, 30) << "the rectangle of C, past the space";
  // The second candidate is longer than the first. As the result has a single count, it is cut to
  // the first's two characters.
  script(2, "AB", "XYZW");
  OCRRESULT two;
  ASSERT_TRUE(detector.Detect(page, two));
  EXPECT_EQ(two.nCandidateCount, 2);
  ASSERT_NE(two.lpSecondCandidate, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(two.lpSecondCandidate), two.nCharCount), "XY");
  EXPECT_EQ(two.lpSecondCandidateSub[1], 80);
}

// The reader is shared with other processes: while a reading is in it, a
// second process cannot take the machine-wide lock, and takes it as soon
// as the reading is over.
struct LockProbe {
  std::string folder;
  std::vector<std::string> answers;
  // Runs a separate program that tries to take the lock and writes the outcome to a file, then
  // keeps that outcome in answers. The file's number is the count of answers so far, so a later
  // attempt does not read an earlier one's file.
  std::string Try() {
    const std::string result = folder + "/probe-" + std::to_string(answers.size()) + ".txt";
    vyrtest::RunProgram(vyrtest::HelperProgram("gate_probe"), {"gate", "0", "300", result});
    answers.push_back(vyrtest::ReadFile(result));
    return answers.back();
  }
};

TEST(ScriptedTextReader, ASecondProcessCannotTakeTheLockWhileAReadingIsInTheReader) {
  ScriptedLibrary library("faketextread", "vyrtextread.dll");
  const auto script = library.Bind<void (*)(uint16_t, const char*, const char*)>("FakeOcrScript");
  const auto whileReading = library.Bind<void (*)(void (*)(void*), void*)>("FakeOcrWhileReading");
  vyrtest::TempFolder folder;
  LockProbe probe{folder.Path(), {}};
  // The reader calls this in the middle of a reading. As a plain function pointer it cannot
  // capture, so the probe travels as the context and has to live until the hook is removed.
  whileReading([](void* context) { static_cast<LockProbe*>(context)->Try(); }, &probe);
  COcrDetection detector;
  ASSERT_TRUE(detector.Init());
  CVyrImageRasterAndInformation page;
  pixtest::LoadImage(page, scansim::MakePlainSheet(64, 64, false, 300, scansim::Gray(255)));
  script(1, "AB", "");
  OCRRESULT result;
  ASSERT_TRUE(detector.Detect(page, result));
  // Takes the hook out again, so that no later reading calls into this test's probe.
  whileReading(nullptr, nullptr);
  // Exactly one answer also shows that the hook ran, and ran once; an empty list would fail here.
  EXPECT_EQ(probe.answers, std::vector<std::string>{"timeout"}) << "the reading ran under the machine-wide lock";
  // The same attempt succeeds now, so the timeout came from the reading and not from the probe.
  EXPECT_EQ(probe.Try(), "acquired") << "the lock is left when the reading is over";
}

// ------------------------------------------------------------ add-on

VYRADDONCOMPOSITION TextRecord(const char* text, uint32_t direction, uint32_t rotation) {
  VYRADDONCOMPOSITION record;
  record.dwFontSize = 12;
  record.dwUnitsPerInch = 72;  // 50-pixel cells at 300 dpi
  // Cuts a text that is too long for the record and still ends it with a NUL.
  std::snprintf(record.szText, sizeof(record.szText), "%s", text);
  record.nTextX = 5;  // millimetres
  record.nTextY = 5;
  record.dwDirection = direction;
  record.dwRotation = rotation;
  record.dwFormat = 2;  // OR
  return record;
}

TEST(AddonComposer, BoxesPixelsAndAnglesFollowTheRecord) {
  VyrAddonFilter composer;
  VYRADDONCOMPOSITION record = TextRecord("ABC", 0, 0);
  // A size of 12 at 12 units per inch makes a cell of one inch, 25.4 millimetres. In direction 0
  // the text runs down the page, so the box is one cell wide, 25.4 rounded up to 26, and three
  // cells long, 76.2 rounded up to 77. The small size shortens the length to 51, two thirds of
  // 76.2 rounded up, and leaves the width.
  record.dwUnitsPerInch = 12;
  // With the position at zero the right and bottom edges are the box's width and height.
  record.nTextX = record.nTextY = 0;
  composer.SetComposition(record);
  VYRRECT box{};
  ASSERT_TRUE(composer.TextBox(box));
  EXPECT_EQ(box.right, 26);
  EXPECT_EQ(box.bottom, 77);
  record.bSmallSize = 1;
  composer.SetComposition(record);
  ASSERT_TRUE(composer.TextBox(box));
  EXPECT_EQ(box.right, 26);
  EXPECT_EQ(box.bottom, 51);
  // 10 / 25.4 x 200 is 78.74, which is rounded to 79 and not cut to 78.
  EXPECT_EQ(VyrAddonFilter::MillimetresToPixels(10, 200), 79);
  // Angle A starts from the direction (0 gives 90, 1 gives 0, 2 gives 270, 3 gives 180), and a
  // rotation adds quarter turns modulo 360: direction 0 with rotation 3 gives 90 + 270 = 360, so
  // 0. In the rows without rotation B equals A.
  struct Angles {
    uint32_t direction, rotation, selector, a, b;
  } const angles[] = {{0, 0, 0, 90, 90}, {1, 0, 0, 0, 0}, {2, 0, 0, 270, 270}, {3, 0, 0, 180, 180},
                      {1, 1, 0, 90, 180}, {0, 3, 1, 0, 270}, {3, 1, 2, 270, 270}};
  for (const Angles& c : angles) {
    EXPECT_EQ(VyrAddonFilter::AngleA(c.direction, c.rotation), c.a) << c.direction << c.rotation;
    EXPECT_EQ(VyrAddonFilter::AngleB(c.direction, c.rotation, c.selector), c.b) << c.direction << c.rotation;
  }
}

TEST(AddonComposer, StampsTextThatReadsBackAndLeavesOneBitPagesInFlavourZero) {
  for (const int32_t flavour : {0, 1}) {
    CVyrImageRasterAndInformation page;
    pixtest::LoadImage(page, scansim::MakePlainSheet(900, 300, false, 300, scansim::Gray(255)));
    CVyrBinalize binalize;
    ASSERT_TRUE(binalize.Init());
    binalize.SetParameter(128, 0);
    ASSERT_TRUE(binalize.Binalize(page));
    // Puts the 1-bit page into the flavour under test before the composer sees it.
    page.SetFlavorAndImage(flavour);
    VyrAddonFilter composer;
    // Direction 1 gives angle 0, so the reader can take the page as it is, without turning it.
    composer.SetComposition(TextRecord("ABC 123", 1, 0));  // across the page, upright
    ASSERT_EQ(composer.Page(page), 0u) << flavour;
    // The composer hands the page back in flavour 0 whichever flavour it came in.
    EXPECT_EQ(page.GetPixelFlavor(), 0u);
    COcrDetection reader;
    ASSERT_TRUE(reader.Init());
    OCRRESULT read;
    ASSERT_TRUE(reader.Detect(page, read));
    EXPECT_EQ(FirstCandidate(read), "ABC 123") << flavour;
  }
}

TEST(AddonComposer, UnusableLayoutsAreRefusedBeforeTheStamp) {
  CVyrImageRasterAndInformation page;
  pixtest::LoadImage(page, scansim::MakePlainSheet(400, 300, false, 300, scansim::Gray(255)));
  // A copy of the pixels, against which the page is compared after each refusal.
  const std::vector<uint8_t> before(page.GetPtr(), page.GetPtr() + page.GetSize());
  struct Case {
    const char* what;
    void (*spoil)(VYRADDONCOMPOSITION&);
    // An empty text without a bitmap returns 0, the same as a successful stamp, because having
    // nothing to draw is not an error.
    uint32_t expected;
  } const cases[] = {
      {"format 3", [](VYRADDONCOMPOSITION& r) { r.dwFormat = 3; }, VyrAddonFilter::kUnusable},
      {"no units", [](VYRADDONCOMPOSITION& r) { r.dwUnitsPerInch = 0; }, VyrAddonFilter::kUnusable},
      {"nothing to compose", [](VYRADDONCOMPOSITION& r) { r.szText[0] = '\0'; }, 0},
  };
  for (const Case& c : cases) {
    VYRADDONCOMPOSITION record = TextRecord("AB", 0, 0);
    c.spoil(record);
    VyrAddonFilter composer;
    composer.SetComposition(record);
    EXPECT_EQ(composer.Page(page), c.expected) << c.what;
    // The cases share one page, so this also shows that each starts from unchanged pixels.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), page.GetPtr())) << c.what;
  }
  VYRIMAGEINFO bitmap{};
  bitmap.lWidth = 10;
  bitmap.lHeight = 10;
  // The text is empty so that the bitmap is all there is to compose. The refusal then comes from
  // the bitmap, whereas without it the same record would return 0.
  VYRADDONCOMPOSITION record = TextRecord("", 0, 0);
  record.lpBitmap = &bitmap;  // resolution 0
  VyrAddonFilter composer;
  composer.SetComposition(record);
  EXPECT_EQ(composer.Page(page), VyrAddonFilter::kUnusable);
}

}  // namespace
