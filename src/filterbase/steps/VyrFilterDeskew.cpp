// The parts of the deskew-and-auto-size step that stand on their own: the
// trim of the four corners by the host's margins along the slant, the
// slant-removal library's slice, and the results of a straightened page.
//
// Method. A corner's outward offset (left or right margin across, top or
// bottom margin down) is turned by the slant vector (A, B) / L, L its
// length, so the margins lie along the sheet's own edges; every product is
// taken in 64 bits, so no slant part can make a sum wrap. Cost: constant.
//
// The step itself, its cut to the window and the slant-removal path are in
// steps/VyrFilterDeskewStep.cpp.
#include <cmath>
#include <cstdint>

#include "filterbase/VyrFilter.h"
#include "foundation/log/LogFile.h"
#include "settings/VyrSetting.h"

namespace {

// The debug override also falls back to this slice when its value is out of range.
constexpr uint32_t kSkewfixSliceDefault = 50;
constexpr uint32_t kSliceLimit = 256;

// The order matters: these values index the offsets table in TrimFourPoint and the fields array in
// TrimFourPointOfSlantResult, so all three must change together.
enum Corner { kUL, kUR, kLL, kLR };

// Which corner each list place holds, by the slant.
void Places(const VYRPOINT& slant, Corner (&corner)[4]) {
  // This split must match CornerList in the step, which fills and reads its list by the same test.
  // Equal parts, including a (0, 0) slant, take the second order.
  if (slant.x < slant.y) {
    corner[0] = kUL, corner[1] = kLL, corner[2] = kLR, corner[3] = kUR;
  } else {
    corner[0] = kLL, corner[1] = kLR, corner[2] = kUR, corner[3] = kUL;
  }
}

const char* TrueFalse(bool value) { return value ? "true" : "false"; }

// The start line of either form of the result update, and its refusals.
bool MayStraightenResults(const CVyrImageRasterAndInformation& image, bool deskew, bool autoSize, bool folio) {
  CLogFile::Printf(
      "CVyrFilterDeskewAndAutoSizeCutFilter_SetDetectResult start (bDeskew=%s, bDetectPageSize=%s, bFolio=%s)",
      TrueFalse(deskew), TrueFalse(autoSize), TrueFalse(folio));
  // Both results must exist before either is rewritten, because the update starts from a copy of
  // the auto-size result.
  if (image.IsNullDetectSlantResult() || image.IsNullAutoSizeResult()) {
    LogError(
        "CVyrFilter::CVyrFilterDeskewAndAutoSizeCutFilter_SetDetectResult, image.IsNullDetectSlantResult() || "
        "image.IsNullAutoSizeResult()");
    return false;
  }
  if (!deskew) {
    LogError("CVyrFilter::CVyrFilterDeskewAndAutoSizeCutFilter_SetDetectResult called nevertheles bDeskew==false");
    return false;
  }
  return true;
}

}  // namespace

// Shifts four corners in place, given in the order Places sets for this slant. move holds top,
// left, right and bottom; positive values pull the corners inward and negative ones push them
// outward, so callers pass margins negated. The trim is all or nothing: if the shifted corners
// fail the order test, all four originals come back.
void CVyrFilter::TrimFourPoint(VYRPOINT* points, const int32_t* move, const VYRPOINT& slant) {
  CLogFile::Printf("TrimFourPoint, pMove[0]=%d, pMove[1]=%d, pMove[2]=%d, pMove[3]=%d", move[0], move[1], move[2],
                   move[3]);
  CLogFile::Printf("TrimFourPoint, slant.x=%d, slant.y=%d", slant.x, slant.y);
  VYRPOINT kept[4];
  for (int i = 0; i < 4; ++i) {
    CLogFile::Printf("TrimFourPoint, before (%d:x=%d, y=%d)", i, points[i].x, points[i].y);
    kept[i] = points[i];
  }
  Corner corner[4];
  Places(slant, corner);
  // Rows follow Corner, each holding the shift across, then down. Right and bottom are negated so
  // that one sign means inward on every side; widening first lets even INT32_MIN be negated.
  const int64_t offsets[4][2] = {{move[1], move[0]}, {-int64_t{move[2]}, move[0]}, {move[1], -int64_t{move[3]}},
                                 {-int64_t{move[2]}, -int64_t{move[3]}}};
  const int64_t sx = slant.x, sy = slant.y;
  const int64_t length = static_cast<int64_t>(std::sqrt(static_cast<double>(sx * sx + sy * sy)));
  // (a, b) is the direction of the sheet's top edge. A slant with x below y runs down the side
  // instead, so it is given a quarter turn: (0, 100) becomes (100, 0).
  const int64_t a = sx >= sy ? sx : sy, b = sx >= sy ? sy : -sx;
  VYRPOINT* at[4] = {};
  for (int i = 0; i < 4; ++i) {
    at[corner[i]] = &points[i];
    const int64_t ox = offsets[corner[i]][0], oy = offsets[corner[i]][1];
    // With slant (400, 300) the length is 500, so a left move of -10 shifts the upper left corner
    // by (-8, -6). A zero slant has no direction to turn by, and the offset is applied as it
    // stands.
    const int64_t dx = length == 0 ? ox : (a * ox - b * oy) / length;
    const int64_t dy = length == 0 ? oy : (b * ox + a * oy) / length;
    points[i].x = static_cast<int32_t>(points[i].x + dx);
    points[i].y = static_cast<int32_t>(points[i].y + dy);
  }
  // Opposite corners may meet but not cross, and at least one lower corner must lie below y = 0.
  const bool valid = at[kUL]->x <= at[kUR]->x && at[kLL]->x <= at[kLR]->x && at[kUL]->y <= at[kLL]->y &&
                     at[kUR]->y <= at[kLR]->y && !(at[kLL]->y <= 0 && at[kLR]->y <= 0);
  // Logged before any restore, so after a FALSE validity these are the rejected corners, not the
  // ones the caller gets.
  for (int i = 0; i < 4; ++i) CLogFile::Printf("TrimFourPoint, after (%d:x=%d, y=%d)", i, points[i].x, points[i].y);
  CLogFile::Printf("TrimFourPoint, trim validity=%s", valid ? "TRUE" : "FALSE");
  if (!valid) {
    for (int i = 0; i < 4; ++i) points[i] = kept[i];
  }
}

// Takes the margins as left, top, right, bottom, positive meaning wider, and reorders and negates
// them for TrimFourPoint: a = 5 and b = 7 move an unslanted upper left corner by (-5, -7).
void CVyrFilter::TrimFourPointOfSlantResult(int32_t a, int32_t b, int32_t c, int32_t d, DETECTSLANTRESULT& result) {
  Corner corner[4];
  Places(result.SlantVector, corner);
  VYRPOINT* fields[4] = {&result.UpperLeft, &result.UpperRight, &result.LowerLeft, &result.LowerRight};
  VYRPOINT points[4];
  for (int i = 0; i < 4; ++i) points[i] = *fields[corner[i]];
  const int32_t move[4] = {-b, -a, -c, -d};
  TrimFourPoint(points, move, result.SlantVector);
  // The slant vector is left unchanged by the trim, so the same order leads each point back to its
  // own field.
  for (int i = 0; i < 4; ++i) *fields[corner[i]] = points[i];
}

uint32_t CVyrFilter::GetSkewfixSlice(CVyrImageRasterAndInformation& image) {
  uint32_t slice = kSkewfixSliceDefault;
  uint32_t value = 0;
  // An override of 0 to 255 is taken, 0 included; 256 or more gives 50.
  if (ReadFilterValue("DEBUG_SKEWFIX_SLICE", value)) slice = value < kSliceLimit ? value : kSkewfixSliceDefault;
  if (image.GetProcessFlag(ProcessList_GRC) == VYR_PROCESS_DONE) {
    const ImageKeys keys = KeysOf(image);
    // The conversion comes after the override, so a debug value is also converted once GRC is
    // done.
    slice = ConvertSliceThroughGamma(kDriverSource, keys.Side(), keys.Window(), slice);
  }
  CLogFile::Printf("CVyrFilter::GetDetectSizeSlice, Slice for Skewfix = %d", slice);
  return slice;
}

bool CVyrFilter::CVyrFilterDeskewAndAutoSizeCutFilter_SetDetectResult(CVyrImageRasterAndInformation& image,
                                                                     uint32_t, uint32_t,
                                                                     const DETECTSLANTRESULT& newSlant, bool deskew,
                                                                     bool autoSize, bool folio) {
  if (!MayStraightenResults(image, deskew, autoSize, folio)) return false;
  AUTOSIZERESULT autoSizeResult = *image.GetAutoSizeResult();
  // Only the origin follows the new corners; Width and Length stay as detected.
  autoSizeResult.UpperLeftX = newSlant.UpperLeft.x;
  autoSizeResult.UpperLeftY = newSlant.UpperLeft.y;
  CLogFile::Printf("new results: UpperLeft.x=%d, UpperLeft.y=%d, UpperRight.x=%d, UpperRight.y=%d",
                   newSlant.UpperLeft.x, newSlant.UpperLeft.y, newSlant.UpperRight.x, newSlant.UpperRight.y);
  CLogFile::Printf("new results: LowerLeft.x=%d, LowerLeft.y=%d, LowerRight.x=%d, LowerRight.y=%d",
                   newSlant.LowerLeft.x, newSlant.LowerLeft.y, newSlant.LowerRight.x, newSlant.LowerRight.y);
  CLogFile::Printf("new results: SlantVector.x=%d, SlantVector.y=%d", newSlant.SlantVector.x, newSlant.SlantVector.y);
  CLogFile::Printf("new results: AutoSize.UpperLeftX=%d, AutoSize.UpperLeftY=%d, AutoSize.Width=%d, AutoSize.Length=%d",
                   autoSizeResult.UpperLeftX, autoSizeResult.UpperLeftY, autoSizeResult.Width,
                   autoSizeResult.Length);
  image.SetDetectSlantResult(&newSlant);
  image.SetAutoSizeResult(&autoSizeResult);
  CLogFile::Printf("CVyrFilterDeskewAndAutoSizeCutFilter_SetDetectResult End");
  return true;
}

bool CVyrFilter::CVyrFilterDeskewAndAutoSizeCutFilter_SetDetectResult(CVyrImageRasterAndInformation& image,
                                                                     uint32_t paperCx, uint32_t paperCy, bool deskew,
                                                                     bool autoSize, bool folio) {
  if (!MayStraightenResults(image, deskew, autoSize, folio)) return false;
  const uint32_t xres = image.GetXResolution(), yres = image.GetYResolution();
  // A zero here would collapse every corner onto the origin, so it is refused too.
  const uint32_t mud = m_pSetting->GetMUD();
  // A resolution of 0 would divide by zero: refused like the missing results.
  if (xres == 0 || yres == 0 || mud == 0) {
    LogError("CVyrFilter::CVyrFilterDeskewAndAutoSizeCutFilter_SetDetectResult, xres=%u, yres=%u, mud=%u", xres, yres,
             mud);
    return false;
  }
  // Pixels become MUD, multiplying before dividing to keep precision: 2550 pixels at 300 with mud
  // 1200 give 10200.
  const uint32_t w = image.GetWidth() * mud / xres, l = image.GetHeight() * mud / yres;
  const uint32_t cw = mud * paperCx / xres, cl = mud * paperCy / yres;
  DETECTSLANTRESULT slant;
  // A straight page's slant is level, one pixel long in MUD: 1200 / 300 gives (4, 0).
  slant.SlantVector = {static_cast<int32_t>(mud / xres), 0};
  auto at = [](uint32_t x, uint32_t y) { return VYRPOINT{static_cast<int32_t>(x), static_cast<int32_t>(y)}; };
  if (autoSize) {
    slant.UpperLeft = at(0, 0), slant.UpperRight = at(w, 0), slant.LowerLeft = at(0, l), slant.LowerRight = at(w, l);
  } else if (folio) {
    // A folio page keeps its paper against the right edge: with w = 10200 and cw = 9600 the left
    // corners lie at x = 600.
    slant.UpperLeft = at(w - cw, 0), slant.UpperRight = at(w, 0), slant.LowerLeft = at(w - cw, cl),
    slant.LowerRight = at(w, cl);
  } else {
    slant.UpperLeft = at(0, 0), slant.UpperRight = at(cw, 0), slant.LowerLeft = at(0, cl),
    slant.LowerRight = at(cw, cl);
  }
  // The other overload repeats the checks, logs a second start line and stores both results.
  return CVyrFilterDeskewAndAutoSizeCutFilter_SetDetectResult(image, paperCx, paperCy, slant, deskew, autoSize, folio);
}
