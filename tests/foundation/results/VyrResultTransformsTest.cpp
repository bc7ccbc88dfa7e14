// Result transforms: positions follow cut-outs, rotations and mirroring, and
// the two halves of a folio page are combined.
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

#include "foundation/results/VyrDetectedInformation.h"

namespace {

// Arguments go in as x, y, width, length, so a literal such as (10, 20, 100, 50) reads in the same
// order as the tuples that Tuple builds for comparison.
AUTOSIZERESULT AutoSize(int32_t x, int32_t y, int32_t w, int32_t l) {
  AUTOSIZERESULT r;
  r.UpperLeftX = x;
  r.UpperLeftY = y;
  r.Width = w;
  r.Length = l;
  return r;
}

// Packs the four fields into one value so that a single EXPECT_EQ covers position and size
// together. The pointer is dereferenced straight away, so the record must exist. Tests where a
// merge has to create the record assert that it is not null first.
std::tuple<int32_t, int32_t, int32_t, int32_t> Tuple(const AUTOSIZERESULT* r) {
  return {r->UpperLeftX, r->UpperLeftY, r->Width, r->Length};
}

// The four corners form a slightly skewed quadrilateral with distinct coordinates, so a corner
// that ends up in the wrong role shows in the numbers. The vector (3, 7) is not the difference of
// the top corners, which would be (100, 5), so a vector recomputed from the corners can be told
// from one carried through.
DETECTSLANTRESULT Slant() {
  DETECTSLANTRESULT s;
  s.UpperLeft = {10, 20};
  s.UpperRight = {110, 25};
  s.LowerLeft = {5, 220};
  s.LowerRight = {105, 225};
  s.SlantVector = {3, 7};
  return s;
}

// Compares the raw bytes of the whole record, so a change in a field that a test does not name
// still counts as a difference.
bool SameSlant(const DETECTSLANTRESULT& a, const DETECTSLANTRESULT& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

// A holder with an auto-size result, a slant, a margin and one barcode.
void FillGeometry(CVyrDetectedInformation& holder) {
  // The records built here are locals that end with this function, while the tests read them
  // through the holder afterwards. The helper therefore relies on the setters keeping their own
  // copies.
  const AUTOSIZERESULT size = AutoSize(10, 20, 100, 50);
  holder.SetAutoSizeResult(&size);
  const DETECTSLANTRESULT slant = Slant();
  holder.SetDetectSlantResult(&slant);
  MARGINRESULT margin;
  margin.LeftMargin = 1;
  margin.TopMargin = 2;
  margin.RightMargin = 3;
  margin.BottomMargin = 4;
  holder.SetMarginResult(&margin);
  BARCODERESULT barcodes;
  // A fatal assertion needs a function returning void, and it leaves just this helper: the calling
  // test carries on after a failure here. The entry must be allocated before its rectangle is
  // written on the next line.
  ASSERT_TRUE(barcodes.AllocateEntries(1));
  barcodes.lpBarcodeData[0].rcBarcode = {100, 200, 150, 260};
  ASSERT_TRUE(holder.SetBarcodeResult(&barcodes));
}

// ------------------------------------------------------------ offset

TEST(VyrResultTransformsOffset, MovesPositionsAndKeepsSizes) {
  struct Case {
    int32_t dx, dy;
    int32_t x, y;
  };
  // The third case moves the area by exactly its own position, (10 - 10, 20 - 20), so it lands on
  // the origin. Negative shifts are thus covered down to zero.
  const Case cases[] = {{0, 0, 10, 20}, {5, -3, 15, 17}, {-10, -20, 0, 0}};
  for (const Case& c : cases) {
    // A new holder per case keeps the shifts from adding up, so the expected values can be stated
    // relative to the original geometry.
    CVyrDetectedInformation holder;
    FillGeometry(holder);
    ASSERT_TRUE(holder.ChangeDetectedResults_Offset(c.dx, c.dy));
    EXPECT_EQ(Tuple(holder.GetAutoSizeResult()), std::make_tuple(c.x, c.y, 100, 50));
    const DETECTSLANTRESULT* slant = holder.GetDetectSlantResult();
    EXPECT_EQ(slant->LowerRight.x, 105 + c.dx);
    EXPECT_EQ(slant->LowerRight.y, 225 + c.dy);
    EXPECT_EQ(slant->SlantVector.x, 3);  // a direction, not a position
    const VYRRECT& rect = holder.GetBarcodeResult()->lpBarcodeData[0].rcBarcode;
    EXPECT_EQ(rect.left, 100 + c.dx);
    EXPECT_EQ(rect.bottom, 260 + c.dy);
    EXPECT_EQ(holder.GetMarginResult()->LeftMargin, 1);  // margins do not move
  }
}

// Each transform has to report success on an empty holder and must not create a record while doing
// so. The checks at the end would catch a default record made by one of the three calls.
TEST(VyrResultTransformsOffset, AbsentRecordsStayAbsent) {
  CVyrDetectedInformation holder;
  ASSERT_TRUE(holder.ChangeDetectedResults_Offset(4, 4));
  ASSERT_TRUE(holder.ChangeDetectedResults_Rotation(90, 100, 100));
  ASSERT_TRUE(holder.ChangeDetectedResults_FlipHorizontal(100));
  EXPECT_TRUE(holder.IsNullAutoSizeResult());
  EXPECT_TRUE(holder.IsNullDetectSlantResult());
  EXPECT_TRUE(holder.IsNullBarcodeResult());
}

// ------------------------------------------------------------ rotation

TEST(VyrResultTransformsRotation, AutoSizeFollowsTheImage) {
  struct Case {
    int32_t degrees;
    std::tuple<int32_t, int32_t, int32_t, int32_t> expected;
  };
  // Length 1000, width 800 before the rotation.
  const Case cases[] = {{90, {930, 10, 50, 100}}, {180, {690, 930, 100, 50}}, {270, {20, 690, 50, 100}},
                        {0, {10, 20, 100, 50}},   {45, {10, 20, 100, 50}},    {-90, {10, 20, 100, 50}}};
  for (const Case& c : cases) {
    CVyrDetectedInformation holder;
    FillGeometry(holder);
    ASSERT_TRUE(holder.ChangeDetectedResults_Rotation(c.degrees, 1000, 800));
    EXPECT_EQ(Tuple(holder.GetAutoSizeResult()), c.expected) << c.degrees;
  }
}

// Turning by 90 degrees maps a point (x, y) to (1000 - y, x), and the corners must also be
// renamed. Without that, UpperLeft would hold the point that is now at the upper right.
TEST(VyrResultTransformsRotation, SlantCornersStayInTheirRoles) {
  CVyrDetectedInformation holder;
  FillGeometry(holder);
  ASSERT_TRUE(holder.ChangeDetectedResults_Rotation(90, 1000, 800));
  const DETECTSLANTRESULT* s = holder.GetDetectSlantResult();
  // Old lower left (5, 220) goes to (1000 - 220, 5) and becomes the upper left.
  EXPECT_EQ(s->UpperLeft.x, 780);
  EXPECT_EQ(s->UpperLeft.y, 5);
  EXPECT_EQ(s->UpperRight.x, 980);  // old upper left (10, 20)
  EXPECT_EQ(s->UpperRight.y, 10);
  EXPECT_EQ(s->LowerRight.x, 975);  // old upper right (110, 25)
  EXPECT_EQ(s->LowerRight.y, 110);
  EXPECT_EQ(s->LowerLeft.x, 775);  // old lower right (105, 225)
  EXPECT_EQ(s->LowerLeft.y, 105);
  // The vector keeps its x part although the corners turned.
  EXPECT_EQ(s->SlantVector.x, 3);
  const MARGINRESULT* m = holder.GetMarginResult();
  // Margins move round by one side: the old bottom 4 becomes left, left 1 becomes top, top 2
  // becomes right and right 3 becomes bottom.
  EXPECT_EQ(std::make_tuple(m->LeftMargin, m->TopMargin, m->RightMargin, m->BottomMargin), std::make_tuple(4, 1, 2, 3));
  const VYRRECT& r = holder.GetBarcodeResult()->lpBarcodeData[0].rcBarcode;
  // The edges are exchanged so that left stays below right: left = 1000 - 260 = 740 and right =
  // 1000 - 200 = 800, while top and bottom take the old left 100 and right 150.
  EXPECT_EQ(std::make_tuple(r.left, r.top, r.right, r.bottom), std::make_tuple(740, 100, 800, 150));
}

TEST(VyrResultTransformsRotation, TurnsThatAddUpToAWholeCircleRestoreEverything) {
  struct Case {
    int32_t first, second;
  };
  const Case cases[] = {{180, 180}, {90, 270}, {270, 90}};
  for (const Case& c : cases) {
    CVyrDetectedInformation holder;
    FillGeometry(holder);
    // The second turn sees the image with length and width exchanged when
    // the first turned it by a quarter.
    const bool quarter = c.first != 180;
    ASSERT_TRUE(holder.ChangeDetectedResults_Rotation(c.first, 1000, 800));
    // For 90 then 270, the area is at (930, 10) sized 50 by 100 after the first turn. With length
    // 800 and width 1000 the second turn gives x = 10 and y = 1000 - 930 - 50 = 20, the starting
    // point. Passing the old dimensions again would give a different y.
    ASSERT_TRUE(holder.ChangeDetectedResults_Rotation(c.second, quarter ? 800 : 1000, quarter ? 1000 : 800));
    EXPECT_EQ(Tuple(holder.GetAutoSizeResult()), std::make_tuple(10, 20, 100, 50)) << c.first;
    EXPECT_TRUE(SameSlant(*holder.GetDetectSlantResult(), Slant())) << c.first;
    const VYRRECT& r = holder.GetBarcodeResult()->lpBarcodeData[0].rcBarcode;
    EXPECT_EQ(std::make_tuple(r.left, r.top, r.right, r.bottom), std::make_tuple(100, 200, 150, 260));
    EXPECT_EQ(holder.GetMarginResult()->BottomMargin, 4);
  }
}

// ------------------------------------------------------------ mirror

// The slant vector is the top edge's direction: mirrored, it is the edge
// from the new upper left to the new upper right, so an upright sheet
// stays upright and a slant turns the other way; it never trades x for y.
TEST(VyrResultTransformsMirror, TheSlantVectorFollowsTheMirroredTopEdge) {
  struct Case {
    VYRPOINT upperLeft, upperRight;
  };
  // The three top edges are level, falling to the right and rising to the right. For the second,
  // mirroring at 800 gives an upper left of (690, 25) and an upper right of (790, 20), so the
  // vector must become (100, -5).
  for (const Case& c : {Case{{10, 20}, {110, 20}}, Case{{10, 20}, {110, 25}}, Case{{10, 40}, {410, 10}}}) {
    CVyrDetectedInformation holder;
    DETECTSLANTRESULT slant;
    slant.UpperLeft = c.upperLeft;
    slant.UpperRight = c.upperRight;
    slant.LowerLeft = {c.upperLeft.x, c.upperLeft.y + 300};
    slant.LowerRight = {c.upperRight.x, c.upperRight.y + 300};
    // Here the vector agrees with the top corners from the start, unlike the one in Slant(). That
    // is what makes the comparison with the mirrored corners below meaningful.
    slant.SlantVector = {c.upperRight.x - c.upperLeft.x, c.upperRight.y - c.upperLeft.y};
    holder.SetDetectSlantResult(&slant);
    ASSERT_NE(holder.GetDetectSlantResult(), nullptr);
    ASSERT_TRUE(holder.ChangeDetectedResults_FlipHorizontal(800));
    const DETECTSLANTRESULT* s = holder.GetDetectSlantResult();
    EXPECT_EQ(s->SlantVector.x, s->UpperRight.x - s->UpperLeft.x) << c.upperRight.y;
    EXPECT_EQ(s->SlantVector.y, s->UpperRight.y - s->UpperLeft.y) << c.upperRight.y;
  }
}

TEST(VyrResultTransformsMirror, MirrorsLeftToRightAndBackAgain) {
  CVyrDetectedInformation holder;
  FillGeometry(holder);
  ASSERT_TRUE(holder.ChangeDetectedResults_FlipHorizontal(800));
  // The area's new left edge is its old right edge measured from the other side: 800 - (10 + 100)
  // = 690. Vertical position and both sizes stay.
  EXPECT_EQ(Tuple(holder.GetAutoSizeResult()), std::make_tuple(690, 20, 100, 50));
  const DETECTSLANTRESULT* s = holder.GetDetectSlantResult();
  EXPECT_EQ(s->UpperLeft.x, 690);  // from the old upper right (110, 25)
  EXPECT_EQ(s->UpperLeft.y, 25);
  EXPECT_EQ(s->LowerRight.x, 795);  // from the old lower left (5, 220)
  EXPECT_EQ(s->SlantVector.x, 3);  // as long along x, the other way along y
  EXPECT_EQ(s->SlantVector.y, -7);
  // Left and right margins trade places, 1 and 3.
  EXPECT_EQ(holder.GetMarginResult()->LeftMargin, 3);
  EXPECT_EQ(holder.GetMarginResult()->RightMargin, 1);
  const VYRRECT& r = holder.GetBarcodeResult()->lpBarcodeData[0].rcBarcode;
  // Left and right must be swapped as well as mirrored, or the rectangle would be inside out: 800
  // - 150 = 650 and 800 - 100 = 700.
  EXPECT_EQ(r.left, 650);
  EXPECT_EQ(r.right, 700);

  // Mirroring twice at the same width must undo itself, including the corner roles and the sign of
  // the vector's y part.
  ASSERT_TRUE(holder.ChangeDetectedResults_FlipHorizontal(800));
  EXPECT_TRUE(SameSlant(*holder.GetDetectSlantResult(), Slant()));
  EXPECT_EQ(Tuple(holder.GetAutoSizeResult()), std::make_tuple(10, 20, 100, 50));
}

// ------------------------------------------------------------ folio merges

// Two halves of a folio page: "left" is 800 pixels wide at 200 dpi, so with
// a unit of 1200 per inch the right half starts at dx = 4800.
class VyrResultTransformsFolio : public ::testing::Test {
 protected:
  static constexpr int32_t kUnit = 1200;
  static constexpr int32_t kDx = 4800;

  // Runs before each test of the fixture on new members. Both halves get the same image info,
  // because the merges derive the shift from pixel width and resolution: 800 * 1200 / 200 = 4800
  // units. The height comes to 6000 units in the same way.
  void SetUp() override {
    for (CVyrDetectedInformation* side : {&m_left, &m_right}) {
      VYRIMAGEINFO info{};
      info.lWidth = 800;
      info.lHeight = 1000;
      info.lXResolution = 200;
      info.lYResolution = 200;
      side->SetImageInfo(&info);
    }
  }

  CVyrDetectedInformation m_left;
  CVyrDetectedInformation m_right;
};

TEST_F(VyrResultTransformsFolio, ColorDecisionTakesTheRicherMode) {
  struct Case {
    int32_t left, right, merged;
  };
  // The merged mode is not simply the larger number: 101 with 3 gives 3, and 104 with 102 gives
  // 102. Two zeros give 1, so a merge does not leave the mode at 0.
  const Case cases[] = {{2, 101, 101},   {1, 1, 1},       {0, 0, 1},     {4, 1, 4}, {101, 3, 3},
                        {104, 102, 102}, {103, 104, 104}, {103, 2, 103}, {2, 1, 2}};
  for (const Case& c : cases) {
    CVyrDetectedInformation left(m_left), right(m_right);
    COLORORGRAYRESULT a, b;
    a.nImageMode = c.left;
    a.nColorLines = 10;
    b.nImageMode = c.right;
    b.nColorLines = 5;
    left.SetColorOrGrayResult(&a);
    right.SetColorOrGrayResult(&b);
    left.MergeColorOrGrayResult(right);
    EXPECT_EQ(left.GetColorOrGrayImageMode(), c.merged) << c.left << "+" << c.right;
    // The line counts add up, 10 + 5, whichever side's mode was chosen.
    EXPECT_EQ(left.GetColorOrGrayResult()->nColorLines, 15);
  }
}

// With no record on the left, the merge takes over the right one after shifting it. The right
// holder is changed too, so a caller that still needs the right half's own coordinates must save
// them before merging.
TEST_F(VyrResultTransformsFolio, OnlyTheRightAutoSizeMovesByTheLeftWidth) {
  const AUTOSIZERESULT right = AutoSize(100, 50, 600, 900);
  m_right.SetAutoSizeResult(&right);
  m_left.MergeAutoSizeResult(m_right, kUnit);
  ASSERT_NE(m_left.GetAutoSizeResult(), nullptr);
  EXPECT_EQ(Tuple(m_left.GetAutoSizeResult()), std::make_tuple(100 + kDx, 50, 600, 900));
  EXPECT_EQ(m_right.GetAutoSizeResult()->UpperLeftX, 100 + kDx);  // moved in the right record too
}

TEST_F(VyrResultTransformsFolio, BothAutoSizesJoinIntoOneArea) {
  const AUTOSIZERESULT left = AutoSize(300, 100, 4400, 5000);
  const AUTOSIZERESULT right = AutoSize(0, 60, 4500, 5200);
  m_left.SetAutoSizeResult(&left);
  m_right.SetAutoSizeResult(&right);
  m_left.MergeAutoSizeResult(m_right, kUnit);
  // Width: right part 0 + 4500, left part dx - 300.
  EXPECT_EQ(Tuple(m_left.GetAutoSizeResult()), std::make_tuple(300, 60, 4500 + kDx - 300, 5200));
}

TEST_F(VyrResultTransformsFolio, AnAutoSizeOutsideItsImageCountsAsAbsent) {
  struct Case {
    AUTOSIZERESULT size;
    bool valid;
  };
  // The image is 4800 x 6000 units.
  const Case cases[] = {{AutoSize(0, 0, 1, 1), true},       {AutoSize(-5, 0, 5, 10), false},
                        {AutoSize(4800, 6000, 1, 1), true}, {AutoSize(4801, 0, 10, 10), false},
                        {AutoSize(0, 6001, 10, 10), false}, {AutoSize(-5, -5, 6, 6), true}};
  for (const Case& c : cases) {
    m_left.SetAutoSizeResult(&c.size);
    EXPECT_EQ(m_left.IsAutoSizeResultValid(kUnit), c.valid) << c.size.UpperLeftX << "," << c.size.UpperLeftY;
  }
  // The size left in the holder by the last case was valid, so the refusal comes from the new
  // image info: with a resolution of 0 the image's extent in units cannot be worked out.
  VYRIMAGEINFO noResolution{};
  noResolution.lWidth = 800;
  m_left.SetImageInfo(&noResolution);
  EXPECT_FALSE(m_left.IsAutoSizeResultValid(kUnit));
}

TEST_F(VyrResultTransformsFolio, SlantOfBothHalvesSpansThePage) {
  const DETECTSLANTRESULT left = Slant();
  DETECTSLANTRESULT right = Slant();
  right.UpperLeft.y = 15;
  right.LowerRight.y = 240;
  m_left.SetDetectSlantResult(&left);
  m_right.SetDetectSlantResult(&right);
  m_left.MergeDetectSlantResult(m_right, kUnit);
  const DETECTSLANTRESULT* s = m_left.GetDetectSlantResult();
  // The merged corners form an upright box round both halves. Left is the smallest left x, 5, top
  // is the smallest y, 15, bottom is the largest y, 240, and right is the right half's largest x,
  // 110, plus the shift.
  EXPECT_EQ(s->UpperLeft.x, 5);
  EXPECT_EQ(s->LowerLeft.x, 5);
  EXPECT_EQ(s->UpperLeft.y, 15);
  EXPECT_EQ(s->UpperRight.y, 15);
  EXPECT_EQ(s->LowerLeft.y, 240);
  EXPECT_EQ(s->UpperRight.x, kDx + 110);
  EXPECT_EQ(s->LowerRight.x, kDx + 110);
  EXPECT_EQ(s->SlantVector.x, 3);
}

TEST_F(VyrResultTransformsFolio, CountsAddAndFlagsJoin) {
  BLANKPAGERESULT blankLeft, blankRight;
  blankLeft.bIsBlankPage = 0;
  blankLeft.NumberOfChangePointX = 3;
  blankRight.bIsBlankPage = 1;
  blankRight.NumberOfChangePointX = 4;
  // The left record's Y count is left unset, so the expected sum of 9 depends on a new record
  // starting at zero. The same goes for nSub further down.
  blankRight.NumberOfChangePointY = 9;
  m_left.SetBlankPageResult(&blankLeft);
  m_right.SetBlankPageResult(&blankRight);
  RESOLUTIONRESULT resolutionLeft, resolutionRight;
  resolutionLeft.ResultDPI = 300;
  resolutionLeft.nMain = 1;
  resolutionRight.ResultDPI = 600;
  resolutionRight.nMain = 2;
  resolutionRight.nSub = 5;
  m_left.SetResolutionResult(&resolutionLeft);
  m_right.SetResolutionResult(&resolutionRight);
  PAPERSIZERESULT paperLeft, paperRight;
  paperLeft.Length = 100;
  paperLeft.Width = 7;
  paperRight.Length = 120;
  paperRight.Width = 9;
  m_left.SetPaperSizeResult(&paperLeft);
  m_right.SetPaperSizeResult(&paperRight);
  TEXTORIENTATIONRESULT text;
  text.nTextAngle = 270;
  m_right.SetTextOrientationResult(&text);

  m_left.MergeBlankPageResult(m_right);
  m_left.MergeResolutionResult(m_right);
  m_left.MergePaperSizeResult(m_right);
  m_left.MergeTextOrientationResult(m_right);
  // A blank flag set on one side is enough to set the merged one.
  EXPECT_EQ(m_left.GetBlankPageResult()->bIsBlankPage, 1);
  EXPECT_EQ(m_left.GetBlankPageResult()->NumberOfChangePointX, 7);
  EXPECT_EQ(m_left.GetBlankPageResult()->NumberOfChangePointY, 9);
  // Resolution and paper length take the larger value, while nMain and nSub are added. The paper
  // width stays at the left's 7 even though the right has 9.
  EXPECT_EQ(m_left.GetResolutionResultDPI(), 600);
  EXPECT_EQ(m_left.GetResolutionResult()->nMain, 3);
  EXPECT_EQ(m_left.GetResolutionResult()->nSub, 5);
  EXPECT_EQ(m_left.GetPaperSizeResult()->Length, 120);
  EXPECT_EQ(m_left.GetPaperSizeResult()->Width, 7);
  ASSERT_NE(m_left.GetTextOrientationResult(), nullptr);
  // The left had no text orientation, so the right's angle is taken over.
  EXPECT_EQ(m_left.GetTextOrientationResult()->nTextAngle, 270);
}

TEST_F(VyrResultTransformsFolio, MergingABlockWithItselfCountsNothingTwice) {
  BLANKPAGERESULT blank;
  blank.NumberOfChangePointX = 3;
  m_left.SetBlankPageResult(&blank);
  // The copy is a separate holder object, so comparing holder addresses would not reveal that both
  // carry the same result. The count must stay 3 and not become 6.
  CVyrDetectedInformation same(m_left);
  m_left.MergeBlankPageResult(same);
  EXPECT_EQ(m_left.GetBlankPageResult()->NumberOfChangePointX, 3);
}

// Builds a record for a text whose length must fit in 16 bits. It expects a new record, since
// existing pointers would be overwritten. No terminating zero is stored: nCharCount is the length,
// which is why the texts are later compared with memcmp.
void FillOcrText(OCRRESULT& ocr, const char* text, bool secondCandidate) {
  const uint16_t n = static_cast<uint16_t>(std::strlen(text));
  ocr.nCharCount = n;
  ocr.nCandidateCount = secondCandidate ? 2 : 1;
  ocr.lpFirstCandidate = new uint8_t[n];
  // The trailing parentheses zero the array. The main candidate arrays go without them because
  // they are filled completely right after.
  ocr.lpFirstCandidateSub = new uint8_t[n]();
  std::memcpy(ocr.lpFirstCandidate, text, n);
  if (secondCandidate) {
    ocr.lpSecondCandidate = new uint8_t[n];
    ocr.lpSecondCandidateSub = new uint8_t[n]();
    std::memset(ocr.lpSecondCandidate, '#', n);
  }
  ocr.lpCharRect = new VYRRECT[n];
  // Character i covers 10 * i to 10 * i + 8, so an index or shift mistake shows directly in the
  // left edge.
  for (uint16_t i = 0; i < n; ++i) ocr.lpCharRect[i] = {10 * i, 0, 10 * i + 8, 12};
}

TEST_F(VyrResultTransformsFolio, OcrTextsJoinWithTheRightRectanglesMoved) {
  struct Case {
    bool leftSecond, rightSecond;
  };
  // The four combinations matter because the second candidate is optional per side: the merged
  // record needs one as soon as either side has it.
  const Case cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const Case& c : cases) {
    CVyrDetectedInformation left(m_left), right(m_right);
    OCRRESULT a, b;
    FillOcrText(a, "ABC", c.leftSecond);
    FillOcrText(b, "DE", c.rightSecond);
    left.SetOcrResult(&a);
    right.SetOcrResult(&b);
    left.MergeOcrResult(right, kUnit);
    const OCRRESULT* ocr = left.GetOcrResult();
    ASSERT_EQ(ocr->nCharCount, 5);
    EXPECT_EQ(ocr->nCandidateCount, (c.leftSecond || c.rightSecond) ? 2 : 1);
    EXPECT_EQ(std::memcmp(ocr->lpFirstCandidate, "ABCDE", 5), 0);
    // "C" is the left's last character and keeps its place at 20. Index 3 is "D", the right's
    // first, moved from 0 to 4800, and "E" ends at 4800 + 18.
    EXPECT_EQ(ocr->lpCharRect[2].left, 20);
    EXPECT_EQ(ocr->lpCharRect[3].left, kDx);
    EXPECT_EQ(ocr->lpCharRect[4].right, kDx + 18);
    EXPECT_EQ(ocr->lpCharRect[4].top, 0);
    if (c.leftSecond || c.rightSecond) {
      ASSERT_NE(ocr->lpSecondCandidate, nullptr);
      // A side without a second candidate contributes zero bytes.
      EXPECT_EQ(ocr->lpSecondCandidate[0], c.leftSecond ? '#' : 0);
      EXPECT_EQ(ocr->lpSecondCandidate[4], c.rightSecond ? '#' : 0);
    } else {
      EXPECT_EQ(ocr->lpSecondCandidate, nullptr);
    }
  }
}

TEST_F(VyrResultTransformsFolio, OnlyTheRightOcrIsCopiedMoved) {
  OCRRESULT b;
  FillOcrText(b, "XY", false);
  m_right.SetOcrResult(&b);
  m_left.MergeOcrResult(m_right, kUnit);
  ASSERT_NE(m_left.GetOcrResult(), nullptr);
  // The left must get a record of its own and not the right's pointer, yet both show the shift:
  // "Y" started at 10 and stands at 4810 in each holder.
  EXPECT_NE(m_left.GetOcrResult(), m_right.GetOcrResult());
  EXPECT_EQ(m_left.GetOcrResult()->lpCharRect[1].left, kDx + 10);
  EXPECT_EQ(m_right.GetOcrResult()->lpCharRect[1].left, kDx + 10);
}

// These results hold allocated buffers, so a merge into an empty left has to duplicate the
// contents. The tests for different pointers with equal contents tell a real copy from a shared
// buffer, which two holders would otherwise both refer to.
TEST_F(VyrResultTransformsFolio, OwningResultsOfTheRightAreCopiedWhenTheLeftHasNone) {
  BARCODERESULT barcodes;
  ASSERT_TRUE(barcodes.AllocateEntries(1));
  ASSERT_TRUE(barcodes.lpBarcodeData[0].SetText("RIGHT"));
  ASSERT_TRUE(m_right.SetBarcodeResult(&barcodes));
  tagIMPRINTERRESULT imprinter;
  ASSERT_TRUE(imprinter.AllocateAndClearBuffer(1, 1));
  ASSERT_TRUE(m_right.SetImprinterResult(&imprinter));
  tagMICRWAVEFORMRESULT waveform;
  const uint8_t bytes[2] = {5, 6};
  ASSERT_TRUE(waveform.AppendData(bytes, 2));
  m_right.SetMicrWaveformResult(&waveform);
  m_left.MergeBarcodeResult(m_right);
  m_left.MergeImprinterResult(m_right);
  m_left.MergeMicrWaveformResult(m_right);
  ASSERT_NE(m_left.GetBarcodeResult(), nullptr);
  EXPECT_NE(m_left.GetBarcodeResult()->lpBarcodeData, m_right.GetBarcodeResult()->lpBarcodeData);
  EXPECT_STREQ(m_left.GetBarcodeResult()->lpBarcodeData[0].lpszText, "RIGHT");
  EXPECT_EQ(m_left.GetImprinterResult()->countHeadID, 1);
  EXPECT_NE(m_left.GetMicrWaveformResult()->lpData, m_right.GetMicrWaveformResult()->lpData);
  EXPECT_EQ(m_left.GetMicrWaveformResult()->lpData[1], 6);
}

}  // namespace
