// The text reader through its entry points: fields printed in the font at
// 300 dpi read back exactly in either polarity and through speckle, the
// character classes, the modes, the area's edges whichever way round, no
// characters against a broken request, handles, and the exports.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "imageops/codecs/ExportTable.h"
#include "imageops/libraries/DetectorLibrarySupport.h"
#include "runtime/vyrtextread/VyrTextReadApi.h"
#include "tools/scansim/CodeSheets.h"

namespace {

using detectortest::BilevelPage;

// Each test draws text onto a synthetic sheet, turns it into a 1-bit page, describes that page in
// a request record and hands it to functions bound from the library. FieldPage makes the pages,
// while the fixture holds the loaded library and the helpers that build requests and collect
// answers. A handle goes through create, info, results and close in that order, and ReadHandle
// does all but the first, so most tests compare plain strings. Tests of empty areas and of refused
// handles call the entry points directly, because there the return codes matter.
constexpr char kField[] = "INV 2024-0815 TOTAL 1234.50";

// A 300 dpi strip with lines of text from (60, 40), one line every 1.5
// cells, as a 1-bit page (set bit black, or white when inverted).
struct FieldPage {
  BilevelPage page;
  // Sheet is static because it runs in the initialiser list, before page exists. The polarity is
  // changed afterwards on the finished bits, so both polarities of a field carry the same shapes
  // and the same noise.
  FieldPage(const std::vector<std::string>& lines, uint32_t cell, bool setBitWhite = false, double noise = 0,
            uint32_t width = 1800)
      : page(Sheet(lines, cell, noise, width)) {
    if (setBitWhite) {
      // Whole bytes are flipped, so any padding bits past the width change along with the pixels.
      for (uint8_t& b : page.bits) b = static_cast<uint8_t>(~b);
    }
  }
  static scansim::SheetImage Sheet(const std::vector<std::string>& lines, uint32_t cell, double noise, uint32_t width) {
    // 40 pixels of paper lie above the first line, and the rest of the height follows the line
    // pitch. Two lines of cell 40 give 80 + 2 * 40 * 3 / 2 = 200 rows, with the lines starting at
    // rows 40 and 100. The area tests depend on these positions.
    const auto height = static_cast<uint32_t>(80 + lines.size() * cell * 3 / 2);
    scansim::SheetImage sheet = scansim::MakePlainSheet(width, height, false, 300, scansim::Gray(255));
    for (size_t i = 0; i < lines.size(); ++i) {
      scansim::DrawText(sheet, vyrrt::FontFace::Text, lines[i], 60, static_cast<int32_t>(40 + i * cell * 3 / 2), cell);
    }
    if (noise > 0) {
      // Black specks go in first, then white ones at half the rate, so a noise of 0.01 means 0.01
      // pepper and 0.005 salt. The seeds are fixed, which keeps the speckle the same from run to
      // run.
      scansim::AddPepperNoise(sheet, noise, 7);
      scansim::AddSaltNoise(sheet, noise / 2, 8);
    }
    return sheet;
  }
};

class TextReadLibrary : public ::testing::Test {
 protected:
  // Must stay declared ahead of the function pointers: members are initialised in declaration
  // order, and each pointer below is bound through this module.
  pixtest::PixModule library{detectortest::RuntimeLibrary("vyrtextread.dll")};
  PFN_VyrCreateOCRHandleEx createEx = library.Bind<PFN_VyrCreateOCRHandleEx>("VyrCreateOCRHandleEx");
  PFN_VyrCreateOCRHandle create = library.Bind<PFN_VyrCreateOCRHandle>("VyrCreateOCRHandle");
  PFN_VyrGetOcrInfo getInfo = library.Bind<PFN_VyrGetOcrInfo>("VyrGetOcrInfo");
  PFN_VyrGetOcrResult getResult = library.Bind<PFN_VyrGetOcrResult>("VyrGetOcrResult");
  PFN_VyrCloseOCRHandle close = library.Bind<PFN_VyrCloseOCRHandle>("VyrCloseOCRHandle");
  PFN_VyrGetLastOcrError lastError = library.Bind<PFN_VyrGetLastOcrError>("VyrGetLastOcrError");

  // Describes the whole page as the area. The record borrows the page's bits, so the page must
  // outlive each call that uses the record. Nothing here says whether a set bit is black or white,
  // so the library gets no hint of the polarity from this helper.
  static OCR_INFORMATIONEX RequestOf(const BilevelPage& page) {
    OCR_INFORMATIONEX info;
    info.pImg = page.bits.data();
    info.nWidth = static_cast<int32_t>(page.width);
    info.nHeight = static_cast<int32_t>(page.height);
    info.nSync = static_cast<int32_t>(page.stride);
    info.nDpi = 300;
    info.nAreaRight = info.nWidth;
    info.nAreaY2 = info.nHeight;
    return info;
  }

  struct Read {
    uint16_t candidates = 0;
    std::string best;
    std::string second;
    // Runs parallel to best: entry i holds the score and box of character i. secondChars does the
    // same for second.
    std::vector<VYROCRCHAR> bestChars;
    std::vector<VYROCRCHAR> secondChars;
  };
  // Reads, copies both candidates out and closes the handle.
  Read ReadHandle(VYROCRHANDLE handle) const {
    Read read;
    EXPECT_NE(handle, nullptr) << lastError();
    // The expectation above does not stop the test, so a failed create returns an empty Read here
    // instead of passing a null handle on.
    if (handle == nullptr) return read;
    VYROCRINFO info;
    EXPECT_EQ(getInfo(handle, &info), 0);
    read.candidates = info.wCandidates;
    for (int32_t index = 0; index < info.wCandidates; ++index) {
      VYROCRANSWER answer;
      EXPECT_EQ(getResult(handle, index, &answer, 0), 0);
      // wLength leaves out the terminator, so the byte at that index must be the closing zero.
      EXPECT_EQ(answer.lpszString[answer.wLength], '\0');
      (index == 0 ? read.best : read.second).assign(answer.lpszString, answer.wLength);
      (index == 0 ? read.bestChars : read.secondChars).assign(answer.lpChars, answer.lpChars + answer.wLength);
    }
    // Comes after the copying, so the caller's Read holds its own strings and vectors and nothing
    // in it points into the answer of a closed handle.
    close(handle);
    return read;
  }
  // Takes any request, including one whose classes, mode or edges a test has changed, and leaves
  // no handle open.
  Read ReadArea(const OCR_INFORMATIONEX& info) const { return ReadHandle(createEx(&info)); }
};

TEST_F(TextReadLibrary, ReadsAFieldExactlyInEitherPolarityAndThroughSpeckle) {
  struct Case {
    uint32_t cell;
    bool setBitWhite;
    double noise;
  } const cases[] = {{36, false, 0}, {36, true, 0}, {44, false, 0}, {50, true, 0}, {36, false, 0.01}, {44, true, 0.01}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cell " << c.cell << " white " << c.setBitWhite << " noise " << c.noise);
    const FieldPage field({kField}, c.cell, c.setBitWhite, c.noise);
    const Read read = ReadArea(RequestOf(field.page));
    EXPECT_EQ(read.candidates, 2);
    EXPECT_EQ(read.best, kField);
    // Fatal, unlike the checks before it, because the loop below uses one index for the characters
    // of both candidates.
    ASSERT_EQ(read.second.size(), read.best.size());
    EXPECT_NE(read.second, read.best);  // the runners-up differ from the winners
    for (size_t i = 0; i < read.bestChars.size(); ++i) {
      const VYROCRCHAR& ch = read.bestChars[i];
      // Speckle lowers the score asked for from 75 to 55, though the text itself must still match
      // exactly. Spaces are held to the same score, since they are skipped only further down,
      // before the box checks.
      EXPECT_GE(ch.byScore, c.noise > 0 ? 55 : 75) << i;
      EXPECT_GE(ch.byScore, read.secondChars[i].byScore) << i;
      if (kField[i] == ' ') continue;
      // Each box within the character's cell (one cell per character).
      const uint32_t cellWidth = vyrrt::CellWidth(c.cell);
      // The box may stick out two pixels to the left and one to the right. With a cell width of
      // 20, character 4 starts at 60 + 4 * 20 = 140, so its left edge must be at least 138 and its
      // right edge at most 161.
      EXPECT_GE(ch.dwLeft + 2, 60 + i * cellWidth) << i;
      EXPECT_LE(ch.dwRight, 60 + (i + 1) * cellWidth + 1) << i;
      EXPECT_GE(ch.dwTop + 2, 40u) << i;
      EXPECT_LE(ch.dwBottom, 40 + c.cell) << i;
    }
  }
}

TEST_F(TextReadLibrary, CharacterClassesLimitTheTemplates) {
  // Look-alikes side by side: under one class every character reads as
  // one of that class, and those of the class read as themselves.
  const std::string text = "O0 I1 S5 B8";
  const FieldPage field({text}, 40);
  struct Case {
    uint32_t classes;
    bool (*inClass)(char);
  } const cases[] = {
      {0, [](char) { return true; }},
      {VYROCR_DIGITS, [](char c) { return c >= '0' && c <= '9'; }},
      {VYROCR_CAPITALS, [](char c) { return c >= 'A' && c <= 'Z'; }},
      {VYROCR_DIGITS | VYROCR_CAPITALS, [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }},
  };
  for (const Case& c : cases) {
    OCR_INFORMATIONEX info = RequestOf(field.page);
    info.dwCharacterType = c.classes;
    const std::string read = ReadArea(info).best;
    ASSERT_EQ(read.size(), text.size()) << c.classes;
    for (size_t i = 0; i < text.size(); ++i) {
      // Spaces must survive under each set of classes, although no class predicate but the first
      // accepts them.
      if (text[i] == ' ') {
        EXPECT_EQ(read[i], ' ') << c.classes << " at " << i;
        continue;
      }
      EXPECT_TRUE(c.inClass(read[i])) << c.classes << " read " << read;
      // Under digits alone, the letter O may come back as any digit, but the 0 beside it must come
      // back as 0. With classes 0 the predicate accepts everything, so the whole text has to
      // match.
      if (c.inClass(text[i])) {
        EXPECT_EQ(read[i], text[i]) << c.classes << " at " << i;
      }
    }
  }
  const FieldPage digits({"0815 1234"}, 40);
  OCR_INFORMATIONEX info = RequestOf(digits.page);
  info.dwCharacterType = VYROCR_DIGITS;
  EXPECT_EQ(ReadArea(info).best, "0815 1234");
  const FieldPage small({"abc xyz."}, 40);
  info = RequestOf(small.page);
  info.dwCharacterType = VYROCR_SMALL | VYROCR_PUNCTUATION;
  EXPECT_EQ(ReadArea(info).best, "abc xyz.");
}

TEST_F(TextReadLibrary, ModesJoinEveryLineOrReadTheFirst) {
  const FieldPage field({"ABC 12", "Total: 9"}, 40);
  OCR_INFORMATIONEX info = RequestOf(field.page);
  // The mode is left as RequestOf gives it, and the two lines come back joined by one space.
  EXPECT_EQ(ReadArea(info).best, "ABC 12 Total: 9");
  info.dwMode = VYROCR_MODE_FIRST_LINE;
  EXPECT_EQ(ReadArea(info).best, "ABC 12");
  // Two spaces apart stay two spaces.
  const FieldPage spaced({"AB  C"}, 40);
  EXPECT_EQ(ReadArea(RequestOf(spaced.page)).best, "AB  C");
}

TEST_F(TextReadLibrary, TheAreaLimitsTheReadingWhicheverWayItsEdgesCome) {
  const FieldPage field({"ABC", "XYZ"}, 40);
  OCR_INFORMATIONEX info = RequestOf(field.page);
  // The second line only: its top as the "bottom" field, its foot as the "top".
  info.nAreaY1 = 40 + 60 - 5;
  // The area runs from row 95 to row 145. The first line fills rows 40 to 80 and the second 100 to
  // 140, so the second has five spare rows on both sides and the first is left out.
  info.nAreaY2 = 40 + 60 + 45;
  EXPECT_EQ(ReadArea(info).best, "XYZ");
  std::swap(info.nAreaY1, info.nAreaY2);
  EXPECT_EQ(ReadArea(info).best, "XYZ");
  // The first two characters of both lines; an area partly off the page.
  info = RequestOf(field.page);
  info.nAreaLeft = -100;
  // Characters are 20 pixels wide at cell 40, so the right edge at 100 falls exactly where the
  // third character begins. The left edge and the foot lie outside the 200-row page and must not
  // spoil the reading.
  info.nAreaRight = 60 + 2 * 20;
  info.nAreaY2 = 100000;
  EXPECT_EQ(ReadArea(info).best, "AB XY");
  // An area the margins invert, or one of paper alone: a handle with no candidate.
  for (const auto& [left, right, y1, y2] : {std::tuple{500, 400, 0, 100}, std::tuple{0, 1800, 60, 60},
                                          std::tuple{1000, 1700, 0, 200}}) {
    // Starts from a fresh request so that no edge carries over. Three characters end at column 60
    // + 3 * 20 = 120, so columns 400 to 500 and 1000 to 1700 hold paper alone, while the area from
    // row 60 to row 60 cuts through the first line but has no height.
    info = RequestOf(field.page);
    info.nAreaLeft = left;
    info.nAreaRight = right;
    info.nAreaY1 = y1;
    info.nAreaY2 = y2;
    const VYROCRHANDLE handle = createEx(&info);
    // Finding no text still counts as success: the handle is real and has to be closed, whereas a
    // broken request gives null.
    ASSERT_NE(handle, nullptr);
    VYROCRINFO counts;
    EXPECT_EQ(getInfo(handle, &counts), 0);
    EXPECT_EQ(counts.wCandidates, 0);
    VYROCRANSWER answer;
    EXPECT_EQ(getResult(handle, 0, &answer, 0), VYROCR_E_CANDIDATE);
    EXPECT_EQ(answer.lpszString, nullptr);
    close(handle);
  }
}

TEST_F(TextReadLibrary, BrokenRequestsGiveNoHandleAndErrorOne) {
  const FieldPage field({"ABC"}, 40);
  const OCR_INFORMATIONEX good = RequestOf(field.page);
  struct Case {
    const char* what;
    void (*spoil)(OCR_INFORMATIONEX&);
  } const cases[] = {
      {"null image", [](OCR_INFORMATIONEX& i) { i.pImg = nullptr; }},
      {"width 0", [](OCR_INFORMATIONEX& i) { i.nWidth = 0; }},
      {"height -1", [](OCR_INFORMATIONEX& i) { i.nHeight = -1; }},
      {"short lines", [](OCR_INFORMATIONEX& i) { i.nSync = (i.nWidth + 7) / 8 - 1; }},
      {"resolution 0", [](OCR_INFORMATIONEX& i) { i.nDpi = 0; }},
  };
  for (const Case& c : cases) {
    OCR_INFORMATIONEX info = good;
    // Spoils a copy, so good stays intact for the remaining cases. For the 1800-pixel page, the
    // short line length is 225 - 1 = 224 bytes, one too few.
    c.spoil(info);
    EXPECT_EQ(createEx(&info), nullptr) << c.what;
    EXPECT_EQ(lastError(), VYROCR_E_PARAMETER) << c.what;
    ReadArea(good);  // a good request clears the error
    EXPECT_EQ(lastError(), VYROCR_OK);
  }
  EXPECT_EQ(createEx(nullptr), nullptr);
  EXPECT_EQ(lastError(), VYROCR_E_PARAMETER);
  // The plain create call takes width, height, bytes per line and resolution in that order, so the
  // width is the broken value here.
  EXPECT_EQ(create(field.page.bits.data(), 0, 10, 10, 300), nullptr);
  EXPECT_EQ(lastError(), VYROCR_E_PARAMETER);
}

TEST_F(TextReadLibrary, AWholePageReadsEveryLine) {
  const FieldPage field({"INV 2024-0815", "TOTAL 1234.50"}, 40);
  // This entry point takes no area, classes or mode, yet must read both lines just as the default
  // request does.
  const Read read = ReadHandle(create(field.page.bits.data(), static_cast<int32_t>(field.page.width),
                                      static_cast<int32_t>(field.page.height), static_cast<int32_t>(field.page.stride),
                                      300));
  EXPECT_EQ(read.best, "INV 2024-0815 TOTAL 1234.50");
}

TEST_F(TextReadLibrary, ClosedAndMadeUpHandlesAreRefused) {
  const FieldPage field({"ABC"}, 40);
  const OCR_INFORMATIONEX info = RequestOf(field.page);
  const VYROCRHANDLE handle = createEx(&info);
  ASSERT_NE(handle, nullptr);
  close(handle);
  VYROCRINFO counts;
  VYROCRANSWER answer;
  EXPECT_EQ(getInfo(handle, &counts), VYROCR_E_HANDLE);
  EXPECT_EQ(getResult(handle, 0, &answer, 0), VYROCR_E_HANDLE);
  // The address of a local record is readable memory but was never handed out as a handle, so it
  // must be refused by its value.
  EXPECT_EQ(getInfo(reinterpret_cast<VYROCRHANDLE>(&counts), &counts), VYROCR_E_HANDLE);
  close(handle);  // a second close is refused, not a crash
  EXPECT_EQ(lastError(), VYROCR_E_HANDLE);
  const VYROCRHANDLE live = createEx(&info);
  // The candidates are numbered 0 and 1, which makes 2 the first index out of range. The failed
  // calls leave the handle open, so it is still closed below.
  EXPECT_EQ(getResult(live, 2, &answer, 0), VYROCR_E_CANDIDATE);
  EXPECT_EQ(getInfo(live, nullptr), VYROCR_E_PARAMETER);
  close(live);
}

TEST_F(TextReadLibrary, ExportsExactlyItsEntryPoints) {
  std::set<std::string> names;
  ASSERT_TRUE(codectest::ListExports(detectortest::RuntimeLibrary("vyrtextread.dll"), names));
  // Comparing whole sets catches an extra export as well as a missing one, whatever order they are
  // listed in.
  EXPECT_EQ(names, (std::set<std::string>{"VyrCreateOCRHandleEx", "VyrCreateOCRHandle", "VyrGetOcrInfo",
                                          "VyrGetOcrResult", "VyrCloseOCRHandle", "VyrGetLastOcrError"}));
}

}  // namespace
