// Result transforms: the positions stored in the detection results move with
// the pixels when an image is cut, enlarged, rotated or mirrored, and the
// results of the two halves of a folio page are combined into one.
//
// Positions are in the host's measurement unit, from the upper left corner,
// x to the right and y downward. Every transform is a constant amount of
// work per record (per barcode entry or OCR character where a record holds
// many). Arithmetic runs in 64 bits and wraps back to the 32-bit fields, so
// extreme values from a detector cannot overflow a signed computation.
#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/log/LogFile.h"
#include "foundation/results/VyrDetectedInformation.h"

namespace {

// Keeps the low 32 bits and reads them as two's complement, so 2147483648 becomes -2147483648
// instead of being clamped. The steps through the unsigned types make the narrowing a plain
// reduction modulo 2^32.
int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

// The left operand is widened before the addition, so the sum of two 32-bit values is exact until
// Wrap cuts it down.
int32_t Add(int32_t a, int64_t b) { return Wrap(static_cast<int64_t>(a) + b); }

// Both parameters are 64-bit, so 32-bit arguments widen at the call and even subtracting the
// smallest int32_t is exact before the wrap.
int32_t Sub(int64_t a, int64_t b) { return Wrap(a - b); }

// pixels x unit / resolution, in 64 bits.
int64_t PixelsToUnit(int64_t pixels, int32_t unit, int32_t resolution) {
  // Multiplying before dividing keeps the fraction: 100 pixels at 300 per inch with 1200 units per
  // inch give 400, whereas 100 / 300 first would give 0. The quotient truncates toward zero, and a
  // resolution of 0 answers 0 instead of dividing by it.
  return resolution != 0 ? pixels * unit / resolution : 0;
}

// Rotates a point clockwise with an image of length l and width w (before
// the rotation).
VYRPOINT RotatePoint(VYRPOINT p, int32_t degrees, int32_t l, int32_t w) {
  // With l = 1100 and w = 850 the point (100, 200) goes to (900, 100) at 90, to (750, 900) at 180
  // and to (200, 750) at 270. At a quarter turn the old x or y becomes the other coordinate, so l
  // and w must be the sizes from before the turn. Any other angle returns the point unchanged.
  switch (degrees) {
    case 90:
      return {Sub(l, p.y), p.x};
    case 180:
      return {Sub(w, p.x), Sub(l, p.y)};
    case 270:
      return {p.y, Sub(w, p.x)};
    default:
      return p;
  }
}

// Rotates a box stored as a corner plus a size. The stored corner must again be the upper left
// one, so the box's own size enters the sum as well as the image's: at 90 degrees the old lower
// left corner becomes the upper left.
void RotateAutoSize(AUTOSIZERESULT& r, int32_t degrees, int32_t l, int32_t w) {
  // The quarter turns exchange Width and Length and mix X with Y, so every case reads from this
  // copy and not from fields already overwritten.
  const AUTOSIZERESULT old = r;
  switch (degrees) {
    case 90:
      // For l = 1100 and a box at (100, 200), 300 wide and 400 long, the new corner is x = 1100 -
      // 200 - 400 = 500 and y = 100, with a width of 400 and a length of 300.
      r.UpperLeftX = Wrap(static_cast<int64_t>(l) - old.UpperLeftY - old.Length);
      r.UpperLeftY = old.UpperLeftX;
      r.Width = old.Length;
      r.Length = old.Width;
      break;
    case 180:
      // A half turn keeps Width and Length; only the corner moves, to the mirror of the old lower
      // right corner.
      r.UpperLeftX = Wrap(static_cast<int64_t>(w) - old.UpperLeftX - old.Width);
      r.UpperLeftY = Wrap(static_cast<int64_t>(l) - old.UpperLeftY - old.Length);
      break;
    case 270:
      r.UpperLeftX = old.UpperLeftY;
      r.UpperLeftY = Wrap(static_cast<int64_t>(w) - old.UpperLeftX - old.Width);
      r.Width = old.Length;
      r.Length = old.Width;
      break;
    default:
      break;
  }
}

// Works in two steps: all four corners are rotated into locals first, then handed out under their
// new names, so no assignment can overwrite a corner that is still needed. SlantVector is left
// alone: on a rectangular sheet the edge that becomes the top one runs, after the turn, in the
// same direction as the old top edge.
void RotateSlant(DETECTSLANTRESULT& r, int32_t degrees, int32_t l, int32_t w) {
  const VYRPOINT ul = RotatePoint(r.UpperLeft, degrees, l, w);
  const VYRPOINT ur = RotatePoint(r.UpperRight, degrees, l, w);
  const VYRPOINT ll = RotatePoint(r.LowerLeft, degrees, l, w);
  const VYRPOINT lr = RotatePoint(r.LowerRight, degrees, l, w);
  // The corners change places so that UpperLeft is again the upper left one.
  switch (degrees) {
    case 90:
      // Clockwise by 90 the left edge becomes the top edge, so the old lower left corner is now
      // the upper left and the old upper left is the upper right.
      r.UpperLeft = ll;
      r.UpperRight = ul;
      r.LowerRight = ur;
      r.LowerLeft = lr;
      break;
    case 180:
      r.UpperLeft = lr;
      r.UpperRight = ll;
      r.LowerLeft = ur;
      r.LowerRight = ul;
      break;
    case 270:
      r.UpperLeft = ur;
      r.UpperRight = lr;
      r.LowerLeft = ul;
      r.LowerRight = ll;
      break;
    default:
      break;
  }
}

// Margins are distances from the sheet's edges, not positions, so they only change sides and need
// no image size. At 90 degrees each value moves one side clockwise: bottom to left, left to top,
// top to right, right to bottom.
void RotateMargin(MARGINRESULT& r, int32_t degrees) {
  const MARGINRESULT old = r;
  switch (degrees) {
    case 90:
      r.LeftMargin = old.BottomMargin;
      r.TopMargin = old.LeftMargin;
      r.RightMargin = old.TopMargin;
      r.BottomMargin = old.RightMargin;
      break;
    case 180:
      r.LeftMargin = old.RightMargin;
      r.TopMargin = old.BottomMargin;
      r.RightMargin = old.LeftMargin;
      r.BottomMargin = old.TopMargin;
      break;
    case 270:
      r.LeftMargin = old.TopMargin;
      r.TopMargin = old.RightMargin;
      r.RightMargin = old.BottomMargin;
      r.BottomMargin = old.LeftMargin;
      break;
    default:
      break;
  }
}

// Maps the edges directly instead of two corners, choosing them so that left stays at or before
// right and top at or above bottom. With l = 1100, left 100, top 200, right 250 and bottom 260
// turn by 90 degrees into left 840, top 100, right 900 and bottom 250.
VYRRECT RotateRect(const VYRRECT& old, int32_t degrees, int32_t l, int32_t w) {
  switch (degrees) {
    case 90:
      return {Sub(l, old.bottom), old.left, Sub(l, old.top), old.right};
    case 180:
      return {Sub(w, old.right), Sub(l, old.bottom), Sub(w, old.left), Sub(l, old.top)};
    case 270:
      return {old.top, Sub(w, old.right), old.bottom, Sub(w, old.left)};
    default:
      return old;
  }
}

// Every entry of a barcode result.
template <class Change>
void ForEachBarcode(BARCODERESULT* result, Change change) {
  // Callers pass the getter's answer straight in, so a missing result is accepted here and is
  // simply nothing to do. The array is tested as well, because the count alone does not prove that
  // entries exist.
  if (result == nullptr || result->lpBarcodeData == nullptr) {
    return;
  }
  for (int32_t i = 0; i < result->nBarcodeCount; ++i) {
    change(result->lpBarcodeData[i].rcBarcode);
  }
}

// Moves the OCR character rectangles right by dx.
void ShiftOcrRects(OCRRESULT& result, int32_t dx) {
  // The rectangles are optional in an OCR result, so nCharCount may be above 0 without them.
  if (result.lpCharRect == nullptr) {
    return;
  }
  for (uint16_t i = 0; i < result.nCharCount; ++i) {
    result.lpCharRect[i].left = Add(result.lpCharRect[i].left, dx);
    result.lpCharRect[i].right = Add(result.lpCharRect[i].right, dx);
  }
}

// Joins one array of the two OCR results: the left side's elements, then the
// right side's. A side without that array contributes zero bytes; when
// neither has it the joined array stays null.
template <class T>
bool JoinArray(T*& joined, const T* left, size_t leftCount, const T* right, size_t rightCount) {
  // Set before any return, so that on failure the caller can clear the whole record without
  // meeting a stale pointer.
  joined = nullptr;
  if (left == nullptr && right == nullptr) {
    return true;
  }
  // The trailing parentheses zero the elements, which is what fills the share of a side without
  // this array: 3 characters on the left without a second candidate and 2 on the right with one
  // give 0, 0, 0, r0, r1. Indexes therefore mean the same character in every joined array.
  joined = new (std::nothrow) T[leftCount + rightCount]();
  if (joined == nullptr) {
    return false;
  }
  if (left != nullptr && leftCount != 0) {
    std::memcpy(joined, left, leftCount * sizeof(T));
  }
  if (right != nullptr && rightCount != 0) {
    std::memcpy(joined + leftCount, right, rightCount * sizeof(T));
  }
  return true;
}

// Expects a freshly constructed `joined`, since JoinArray overwrites its pointers without freeing
// them. dx is the distance by which the right half's characters move.
bool JoinOcr(OCRRESULT& joined, const OCRRESULT& left, const OCRRESULT& right, int32_t dx) {
  const size_t leftCount = left.nCharCount;
  const size_t rightCount = right.nCharCount;
  joined.nCandidateCount = std::max(left.nCandidateCount, right.nCandidateCount);
  // The cast is exact only because MergeOcrResult has already refused a sum above 65535.
  joined.nCharCount = static_cast<uint16_t>(leftCount + rightCount);
  // The chain stops at the first failed allocation. The arrays not reached are still null from
  // construction, so Clear can release exactly those that were made.
  const bool allocated =
      JoinArray(joined.lpFirstCandidate, left.lpFirstCandidate, leftCount, right.lpFirstCandidate, rightCount) &&
      JoinArray(joined.lpFirstCandidateSub, left.lpFirstCandidateSub, leftCount, right.lpFirstCandidateSub,
                rightCount) &&
      JoinArray(joined.lpSecondCandidate, left.lpSecondCandidate, leftCount, right.lpSecondCandidate, rightCount) &&
      JoinArray(joined.lpSecondCandidateSub, left.lpSecondCandidateSub, leftCount, right.lpSecondCandidateSub,
                rightCount) &&
      JoinArray(joined.lpCharRect, left.lpCharRect, leftCount, right.lpCharRect, rightCount);
  if (!allocated) {
    joined.Clear();
    return false;
  }
  // Only the right side's elements are moved. If the right side had no rectangles its share is
  // zero fill, which has to stay zero and not turn into rectangles at dx.
  if (joined.lpCharRect != nullptr && right.lpCharRect != nullptr) {
    for (size_t i = leftCount; i < leftCount + rightCount; ++i) {
      joined.lpCharRect[i].left = Add(joined.lpCharRect[i].left, dx);
      joined.lpCharRect[i].right = Add(joined.lpCharRect[i].right, dx);
    }
  }
  return true;
}

// The colour decision of a joined page: the richer mode wins.
int32_t MergeImageMode(int32_t left, int32_t right) {
  // The order of this list is the rule: the first mode that either side has wins, so gray joined
  // with error diffusion gives gray. A mode that is not listed counts as simple binary.
  static constexpr int32_t kPriority[] = {kImageModeColor, kImageModeGray, kImageModeKov1,          kImageModeKov2,
                                          kImageModeAbc,   kImageModeFtf,  kImageModeErrorDiffusion};
  for (int32_t mode : kPriority) {
    if (left == mode || right == mode) {
      return mode;
    }
  }
  return kImageModeSimpleBinary;
}

}  // namespace

// ------------------------------------------------------------ offsets, rotation, mirror

bool CVyrDetectedInformation::ChangeDetectedResults_Offset(int32_t dx, int32_t dy) {
  // Nothing to move counts as success, as does having no information block. The return value
  // therefore does not tell whether a position was changed.
  if ((dx == 0 && dy == 0) || m_pDetectedInformation == nullptr) {
    return true;
  }
  if (AUTOSIZERESULT* size = GetAutoSizeResult()) {
    size->UpperLeftX = Add(size->UpperLeftX, dx);
    size->UpperLeftY = Add(size->UpperLeftY, dy);
  }
  // All four corners move by the same amount, so the differences between them, and with them the
  // slant, stay as they were.
  if (DETECTSLANTRESULT* slant = GetDetectSlantResult()) {
    for (VYRPOINT* corner : {&slant->UpperLeft, &slant->UpperRight, &slant->LowerLeft, &slant->LowerRight}) {
      corner->x = Add(corner->x, dx);
      corner->y = Add(corner->y, dy);
    }
  }
  ForEachBarcode(GetBarcodeResult(), [dx, dy](VYRRECT& rect) {
    rect.left = Add(rect.left, dx);
    rect.right = Add(rect.right, dx);
    rect.top = Add(rect.top, dy);
    rect.bottom = Add(rect.bottom, dy);
  });
  return true;
}

bool CVyrDetectedInformation::ChangeDetectedResults_Rotation(int32_t degrees, int32_t length, int32_t width) {
  // Angles are not normalised: 0, -90 and 450 all leave the results as they are and answer true.
  // Length and width must be those of the image before the rotation, because every helper
  // subtracts old coordinates from them.
  if ((degrees != 90 && degrees != 180 && degrees != 270) || m_pDetectedInformation == nullptr) {
    return true;
  }
  if (AUTOSIZERESULT* size = GetAutoSizeResult()) {
    RotateAutoSize(*size, degrees, length, width);
  }
  if (DETECTSLANTRESULT* slant = GetDetectSlantResult()) {
    RotateSlant(*slant, degrees, length, width);
  }
  if (MARGINRESULT* margin = GetMarginResult()) {
    RotateMargin(*margin, degrees);
  }
  ForEachBarcode(GetBarcodeResult(),
                 [degrees, length, width](VYRRECT& rect) { rect = RotateRect(rect, degrees, length, width); });
  return true;
}

bool CVyrDetectedInformation::ChangeDetectedResults_FlipHorizontal(int32_t width) {
  if (m_pDetectedInformation == nullptr) {
    return true;
  }
  if (AUTOSIZERESULT* size = GetAutoSizeResult()) {
    // The box's right edge becomes its left edge: on a width of 850, a box at x = 100 that is 300
    // wide moves to 850 - 100 - 300 = 450. Y and both sizes are unaffected.
    size->UpperLeftX = Wrap(static_cast<int64_t>(width) - size->UpperLeftX - size->Width);
  }
  if (DETECTSLANTRESULT* slant = GetDetectSlantResult()) {
    // Left and right corners trade places, so each new corner is the mirror of its opposite in the
    // old record; without the copy, the second assignment would read a corner already replaced.
    const DETECTSLANTRESULT old = *slant;
    slant->UpperLeft = {Sub(width, old.UpperRight.x), old.UpperRight.y};
    slant->UpperRight = {Sub(width, old.UpperLeft.x), old.UpperLeft.y};
    slant->LowerLeft = {Sub(width, old.LowerRight.x), old.LowerRight.y};
    slant->LowerRight = {Sub(width, old.LowerLeft.x), old.LowerLeft.y};
    // The top edge now runs from the old upper right's mirror to the old
    // upper left's: as long along x, the other way along y (exchanging x
    // and y would turn an upright sheet's slant a quarter turn).
    slant->SlantVector = {old.SlantVector.x, Wrap(-int64_t{old.SlantVector.y})};
  }
  if (MARGINRESULT* margin = GetMarginResult()) {
    std::swap(margin->LeftMargin, margin->RightMargin);
  }
  ForEachBarcode(GetBarcodeResult(), [width](VYRRECT& rect) {
    // Saved because rect.left is overwritten before the new right edge is worked out. On a width
    // of 850, the edges 100 and 250 become 600 and 750, still in order.
    const int32_t left = rect.left;
    rect.left = Sub(width, rect.right);
    rect.right = Sub(width, left);
  });
  return true;
}

// ------------------------------------------------------------ folio merges

int32_t CVyrDetectedInformation::GetFolioOffset(int32_t unit) const {
  // The offset comes from this object's own image, which makes it the left half: its width is
  // where the right half begins. 2480 pixels at 300 per inch with a unit of 1200 give 9920.
  // Without image information or an X resolution the offset is 0, and the right half's positions
  // are then not moved.
  const VYRIMAGEINFO* info = GetImageInfo();
  if (info == nullptr || info->lXResolution == 0) {
    return 0;
  }
  return Wrap(PixelsToUnit(info->lWidth, unit, info->lXResolution));
}

// Valid means that the box reaches into the image: its right and bottom edges lie at 1 or more,
// and its upper left corner is not beyond the image's width or length. A true answer also proves
// that the size result exists, which MergeAutoSizeResult relies on when it uses the pointers
// untested.
bool CVyrDetectedInformation::IsAutoSizeResultValid(int32_t unit) const {
  const AUTOSIZERESULT* size = GetAutoSizeResult();
  const VYRIMAGEINFO* info = GetImageInfo();
  if (size == nullptr || info == nullptr || info->lXResolution == 0 || info->lYResolution == 0) {
    return false;
  }
  const int64_t w = PixelsToUnit(info->lWidth, unit, info->lXResolution);
  const int64_t l = PixelsToUnit(info->lHeight, unit, info->lYResolution);
  return static_cast<int64_t>(size->UpperLeftX) + size->Width >= 1 &&
         static_cast<int64_t>(size->UpperLeftY) + size->Length >= 1 && size->UpperLeftX <= w && size->UpperLeftY <= l;
}

// The blocks are compared, not the objects, so two objects that refer to one block are refused
// too. Every merge asks this first and does nothing when it answers false.
bool CVyrDetectedInformation::CanMergeWith(const CVyrDetectedInformation& other) const {
  // Merging a block into itself would count every result twice.
  return m_pDetectedInformation != nullptr && other.m_pDetectedInformation != nullptr &&
         other.m_pDetectedInformation != m_pDetectedInformation;
}

// When both halves have a slant result, the joined one is the upright rectangle around them: the
// left edge comes from the left half, the right edge from the right half plus the offset, and top
// and bottom from whichever reaches further.
void CVyrDetectedInformation::MergeDetectSlantResult(CVyrDetectedInformation& other, int32_t unit) {
  if (!CanMergeWith(other)) {
    return;
  }
  DETECTSLANTRESULT* right = other.GetDetectSlantResult();
  if (right == nullptr) {
    return;
  }
  const int32_t dx = GetFolioOffset(unit);
  DETECTSLANTRESULT* left = GetDetectSlantResult();
  if (left == nullptr) {
    // The corners are shifted inside `other` before being handed over, so its slant result
    // afterwards holds positions on the joined page and no longer its own.
    for (VYRPOINT* corner : {&right->UpperLeft, &right->UpperRight, &right->LowerLeft, &right->LowerRight}) {
      corner->x = Add(corner->x, dx);
    }
    SetDetectSlantResult(right);
    return;
  }
  const int32_t leftX = std::min(left->UpperLeft.x, left->LowerLeft.x);
  const int32_t topY = std::min({left->UpperLeft.y, left->UpperRight.y, right->UpperLeft.y, right->UpperRight.y});
  const int32_t bottomY = std::max({left->LowerLeft.y, left->LowerRight.y, right->LowerLeft.y, right->LowerRight.y});
  // The offset is added after the maximum, as both right corners move by the same dx. With right
  // corners at x = 800 and 810 and dx = 2000, the joined edge is at 2810.
  const int32_t rightX = Add(std::max(right->UpperRight.x, right->LowerRight.x), dx);
  left->UpperLeft = {leftX, topY};
  left->LowerLeft = {leftX, bottomY};
  left->UpperRight = {rightX, topY};
  left->LowerRight = {rightX, bottomY};
}

void CVyrDetectedInformation::MergeAutoSizeResult(CVyrDetectedInformation& other, int32_t unit) {
  if (!CanMergeWith(other)) {
    return;
  }
  // Both checks run before any field changes. An invalid right box leaves this side as it is, and
  // an invalid left box is replaced by the shifted right one instead of stretching the joined
  // area.
  const bool leftValid = IsAutoSizeResultValid(unit);
  const bool rightValid = other.IsAutoSizeResultValid(unit);
  if (!rightValid) {
    return;
  }
  const int32_t dx = GetFolioOffset(unit);
  AUTOSIZERESULT* right = other.GetAutoSizeResult();
  if (!leftValid) {
    right->UpperLeftX = Add(right->UpperLeftX, dx);
    SetAutoSizeResult(right);
    return;
  }
  AUTOSIZERESULT* left = GetAutoSizeResult();
  const int64_t top = std::min(left->UpperLeftY, right->UpperLeftY);
  const int64_t bottom = std::max(static_cast<int64_t>(left->UpperLeftY) + left->Length,
                                  static_cast<int64_t>(right->UpperLeftY) + right->Length);
  // The joined width is measured in two parts from the seam: `a` reaches right to the end of the
  // right box, `b` reaches left to the start of the left box. With dx = 2000, a left box at 500
  // and a right box at 0 that is 1200 wide, they are 1200 and 1500, so the width is 2700.
  // UpperLeftX stays that of the left box.
  int64_t a = static_cast<int64_t>(right->UpperLeftX) + right->Width;
  int64_t b = static_cast<int64_t>(dx) - left->UpperLeftX;
  a = a < 1 ? 0 : a;
  b = b < 1 ? 0 : b;
  left->UpperLeftY = Wrap(top);
  // The length spans from the higher top to the lower bottom: boxes from 50 to 1000 and from 20 to
  // 900 give a top of 20 and a length of 980.
  left->Length = Wrap(bottom - top);
  left->Width = Wrap(a + b);
}

void CVyrDetectedInformation::MergeBlankPageResult(CVyrDetectedInformation& other) {
  if (!CanMergeWith(other)) {
    return;
  }
  const BLANKPAGERESULT* right = other.GetBlankPageResult();
  if (right == nullptr) {
    return;
  }
  BLANKPAGERESULT* left = GetBlankPageResult();
  if (left == nullptr) {
    SetBlankPageResult(right);
    return;
  }
  left->bIsBlankPage = (left->bIsBlankPage != 0 || right->bIsBlankPage != 0) ? 1 : 0;
  // Each half counted its own pixels' changes, so the joined page has the sum of both counts.
  left->NumberOfChangePointX = Add(left->NumberOfChangePointX, right->NumberOfChangePointX);
  left->NumberOfChangePointY = Add(left->NumberOfChangePointY, right->NumberOfChangePointY);
}

void CVyrDetectedInformation::MergeColorOrGrayResult(CVyrDetectedInformation& other) {
  if (!CanMergeWith(other)) {
    return;
  }
  const COLORORGRAYRESULT* right = other.GetColorOrGrayResult();
  if (right == nullptr) {
    return;
  }
  COLORORGRAYRESULT* left = GetColorOrGrayResult();
  if (left == nullptr) {
    SetColorOrGrayResult(right);
    return;
  }
  // Only the mode is chosen by priority; the two numbers below are added up over both halves.
  left->nImageMode = MergeImageMode(left->nImageMode, right->nImageMode);
  left->nReserved1 = Add(left->nReserved1, right->nReserved1);
  left->nColorLines = Add(left->nColorLines, right->nColorLines);
}

void CVyrDetectedInformation::MergePaperSizeResult(CVyrDetectedInformation& other) {
  if (!CanMergeWith(other)) {
    return;
  }
  const PAPERSIZERESULT* right = other.GetPaperSizeResult();
  if (right == nullptr) {
    return;
  }
  PAPERSIZERESULT* left = GetPaperSizeResult();
  if (left == nullptr) {
    SetPaperSizeResult(right);
    return;
  }
  // The halves lie side by side, so the longer one sets the length of the joined page.
  left->Length = std::max(left->Length, right->Length);
}

void CVyrDetectedInformation::MergeTextOrientationResult(CVyrDetectedInformation& other) {
  if (!CanMergeWith(other)) {
    return;
  }
  // A result already held by this side stays; the other's is taken only to fill a gap.
  if (GetTextOrientationResult() == nullptr && other.GetTextOrientationResult() != nullptr) {
    SetTextOrientationResult(other.GetTextOrientationResult());
  }
}

void CVyrDetectedInformation::MergeBarcodeResult(CVyrDetectedInformation& other) {
  if (!CanMergeWith(other)) {
    return;
  }
  if (GetBarcodeResult() == nullptr && other.GetBarcodeResult() != nullptr &&
      !SetBarcodeResult(other.GetBarcodeResult())) {
    LogError("CVyrDetectedInformation::MergeBarcodeResult, SetBarcodeResult failed");
  }
}

void CVyrDetectedInformation::MergeResolutionResult(CVyrDetectedInformation& other) {
  if (!CanMergeWith(other)) {
    return;
  }
  const RESOLUTIONRESULT* right = other.GetResolutionResult();
  if (right == nullptr) {
    return;
  }
  RESOLUTIONRESULT* left = GetResolutionResult();
  if (left == nullptr) {
    SetResolutionResult(right);
    return;
  }
  // The higher resolution wins so that neither half is given less than it asked for, while nMain
  // and nSub accumulate over both.
  left->ResultDPI = std::max(left->ResultDPI, right->ResultDPI);
  left->nMain = Add(left->nMain, right->nMain);
  left->nSub = Add(left->nSub, right->nSub);
}

void CVyrDetectedInformation::MergeImprinterResult(CVyrDetectedInformation& other) {
  if (!CanMergeWith(other)) {
    return;
  }
  // The setter runs only when this side has no result and the other has one. The merge returns
  // nothing, so a failed copy shows up in the log alone.
  if (GetImprinterResult() == nullptr && other.GetImprinterResult() != nullptr &&
      !SetImprinterResult(other.GetImprinterResult())) {
    LogError("CVyrDetectedInformation::MergeImprinterResult, SetImprinterResult failed");
  }
}

void CVyrDetectedInformation::MergeMicrWaveformResult(CVyrDetectedInformation& other) {
  if (!CanMergeWith(other)) {
    return;
  }
  if (GetMicrWaveformResult() == nullptr && other.GetMicrWaveformResult() != nullptr &&
      !SetMicrWaveformData(other.GetMicrWaveformResult())) {
    LogError("CVyrDetectedInformation::MergeMicrWaveformResult, SetMicrWaveformData failed");
  }
}

void CVyrDetectedInformation::MergeOcrResult(CVyrDetectedInformation& other, int32_t unit) {
  if (!CanMergeWith(other)) {
    return;
  }
  OCRRESULT* right = other.GetOcrResult();
  if (right == nullptr) {
    return;
  }
  const int32_t dx = GetFolioOffset(unit);
  OCRRESULT* left = GetOcrResult();
  if (left == nullptr) {
    // The shift is made in `other` itself and the copy is taken afterwards, so the order matters:
    // copying first would store the right half's unshifted rectangles.
    ShiftOcrRects(*right, dx);
    if (!SetOcrResultCopy(right)) {
      LogError("CVyrDetectedInformation::MergeOcrResult, SetOcrResultCopy failed");
    }
    return;
  }
  // The character count is a 16-bit field: a joined text that would not fit
  // keeps the left text alone rather than a count that misstates its arrays.
  if (static_cast<uint32_t>(left->nCharCount) + right->nCharCount > UINT16_MAX) {
    // For example, 40000 and 30000 characters make 70000, which a 16-bit count would store as
    // 4464.
    LogError("CVyrDetectedInformation::MergeOcrResult, too many characters (%u + %u)", left->nCharCount,
             right->nCharCount);
    return;
  }
  // The text is joined in a separate record while both sources are only read, so a failed
  // allocation leaves the left text complete. The left result is replaced only once all arrays
  // exist.
  OCRRESULT joined;
  if (!JoinOcr(joined, *left, *right, dx)) {
    LogError("CVyrDetectedInformation::MergeOcrResult, allocation failed");
    return;
  }
  SetOcrResult(&joined);
}
