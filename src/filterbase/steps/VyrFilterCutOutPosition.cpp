// Where the cut-out cuts: the host's window (or the auto-size rectangle)
// placed in the image, with the margins the host asked for as far as the
// image has them, kept at least 0.64 inch wide and long.
//
// Three rectangles take part, in pixels of the image: the scanning field
// (the image inside the margins the scanner left around the paper, with
// those margins), the destination (window or auto-size rectangle, with the
// wanted margins) and the result margins (what the image provides of the
// wanted ones). Positions in the results, the location and the host's
// margins are in the settings' unit (MUD); a value m becomes m x res / MUD
// pixels, truncated toward zero in 64 bits and held within 32 bits. Every
// divisor is checked before it is used. The rectangle itself is worked out
// in 64 bits, since host margins reach the ends of their 32 bits, and a
// cut that does not fit the image is refused with the step's error line.
//
// Also here: whether a page gets a black border (IsAddDummyBlackBackground),
// which the border step and its state query share.
#include <algorithm>

#include "filterbase/VyrFilter.h"
#include "filterbase/VyrFilterSettingsFields.h"
#include "foundation/log/LogFile.h"
#include "settings/VyrBlockFields.h"
#include "settings/VyrGammaTable.h"
#include "settings/VyrSensorDummyPixels.h"
#include "settings/VyrSetting.h"

using settingfields::FieldOf;
namespace ff = filterfields;

namespace {

constexpr uint32_t D = CVyrSetting::DRIVER;
constexpr uint32_t S = CVyrSetting::SCANNER;

// A value held within 32 bits instead of wrapping into another one.
int32_t Held(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// Refuses where Held would bend the value to the nearest limit; used for the final cut, which must
// not be moved silently.
bool FitsIn32(int64_t value) { return value >= INT32_MIN && value <= INT32_MAX; }

// With 1200 units to the inch and 300 dpi, 1500 units become 375 pixels. `mud` must not be 0; the
// callers check it first.
int32_t ToPixels(int64_t units, int64_t resolution, int64_t mud) { return Held(units * resolution / mud); }

// Not held within 32 bits, so the caller tests the result with FitsIn32 before narrowing it. Here
// the resolution is the divisor and must not be 0.
int64_t ToUnits(int64_t pixels, int64_t resolution, int64_t mud) { return pixels * mud / resolution; }

// The four margins of the rectangle in 64 bits.
struct Margins64 {
  int64_t left = 0;
  int64_t top = 0;
  int64_t right = 0;
  int64_t bottom = 0;
};

// Lets sums of margins, offsets and sizes run past 32 bits without overflowing before they are
// tested.
Margins64 Widened(const VyrMargins& m) { return {m.left, m.top, m.right, m.bottom}; }

// A cut of positive size inside the image; one that the enlargement will
// reach needs only to fit 32 bits (the image grows to it first).
bool IsCutInsideImage(int64_t x, int64_t y, int64_t width, int64_t length, int64_t imageWidth, int64_t imageLength,
                      bool enlarged) {
  // Each value is tested alone first, so the sums below are of 32-bit numbers and cannot overflow
  // 64 bits.
  if (width <= 0 || length <= 0 || !FitsIn32(x) || !FitsIn32(y) || !FitsIn32(width) || !FitsIn32(length)) return false;
  // A negative x or y passes here, because EnlargeImage_ForCutout adds that many pixels before the
  // image and moves the position to 0. Without enlargement, x = -20 is refused.
  if (enlarged) return FitsIn32(x + width) && FitsIn32(y + length);
  return x >= 0 && y >= 0 && x + width <= imageWidth && y + length <= imageLength;
}

// Only the exact angles count; 450 or -90 is not brought into the circle.
bool IsQuarterTurn(int32_t degree) { return degree == 90 || degree == 270; }

// Adds `deficit` pixels to a too small extent, half on each side where the
// image has room: `before` and `after` are the result margins, `relative`
// the window's offset in the field, `room*` what the field has left.
void WidenToMinimum(int64_t deficit, int64_t roomBefore, int64_t roomAfter, int64_t& before, int64_t& after,
                    int64_t& relative, int64_t& extent) {
  // An odd deficit gives its extra pixel to the front: 5 is split into 3 and 2.
  const int64_t half = (deficit + 1) / 2;
  int64_t a = half;
  int64_t b = deficit - half;
  // The side that lacks room takes what it has and the other side the rest: a deficit of 10 with
  // room for 2 in front becomes 2 and 8. The other side's room is not tested again here; a cut
  // that ends up outside the image is refused later by IsCutInsideImage.
  if (half > roomBefore) {
    a = roomBefore;
    b = deficit - roomBefore;
  } else if (half > roomAfter) {
    a = deficit - roomAfter;
    b = roomAfter;
  }
  before += a;
  after += b;
  relative -= a;
  // Both parts add up to the deficit in every branch, so the extent lands exactly on the minimum.
  extent += a + b;
}

}  // namespace

// Turns the margins with the page, for 90, 180 and 270 degrees; other angles leave them alone.
// Left, top, right, bottom of 1, 2, 3, 4 become 4, 1, 2, 3 at 90 degrees and 3, 4, 1, 2 at 180. At
// 270 both steps run, the quarter turn and then the half turn, and give 2, 3, 4, 1.
void CVyrFilter::RotateMarginResult(VyrMargins& margins, int32_t angle) {
  if (IsQuarterTurn(angle)) margins = {margins.bottom, margins.left, margins.top, margins.right};
  if (angle == 180 || angle == 270) {
    std::swap(margins.left, margins.right);
    std::swap(margins.top, margins.bottom);
  }
}

// Width and length go in as the image's size and come out as the field inside the margins, in the
// sheet's orientation and not the image's. The other references are results. After a false return
// they may be partly filled and must not be used.
bool CVyrFilter::GetScanningFieldFromImage(CVyrImageRasterAndInformation& image, uint32_t scannerSource, int32_t& x,
                                           int32_t& y, int32_t& width, int32_t& length, VyrMargins& margins,
                                           int32_t& degree) {
  const ImageKeys keys = KeysOf(image);
  const int64_t mud = m_pSetting->GetMUD();
  const int64_t xres = image.GetXResolution();
  const int64_t yres = image.GetYResolution();
  if (mud == 0 || xres == 0 || yres == 0 || m_pSetting->GetXResolution(S, keys.Side(), 0) == 0 ||
      m_pSetting->GetYResolution(S, keys.Side(), 0) == 0) {
    LogError(
        "CVyrFilter::GetScanningFieldFromImage, (mud==0) || (xres==0) || (yres==0)|| (srcxres==0) || (srcyres==0)");
    return false;
  }
  x = ToPixels(image.GetImageLocationULX(), xres, mud);
  y = ToPixels(image.GetImageLocationULY(), yres, mud);
  // Without a margin result the margins keep what the caller put in them.
  if (const MARGINRESULT* result = image.GetMarginResult()) {
    margins = {ToPixels(result->LeftMargin, xres, mud), ToPixels(result->TopMargin, yres, mud),
               ToPixels(result->RightMargin, xres, mud), ToPixels(result->BottomMargin, yres, mud)};
  }
  degree = image.GetImageLocationDegree();
  if (degree != 0) {
    if (IsQuarterTurn(degree)) std::swap(width, length);
    // The page was turned by `degree`, so turning its margins by the rest of the circle undoes it:
    // 4, 1, 2, 3 on a page turned by 90 degrees go through 270 and are 1, 2, 3, 4 again.
    RotateMarginResult(margins, 360 - degree);
  }

  // A page the scanner cut to its paper is as long as the paper, unless its
  // direction was corrected for a window of fixed size.
  const bool scannerAutoSize = m_pSetting->IsAutoSize(scannerSource, GetScannerSide(image), 0);
  const bool directionFixed = image.GetProcessFlag(ProcessList_CorrectUnusualScanningDirection) == VYR_PROCESS_DONE &&
                              !m_pSetting->IsAutoSize(D, keys.Side(), keys.Window());
  if (scannerAutoSize && !directionFixed) {
    // Before the auto-size cut the image may run on past the paper, so its length is replaced by
    // the detected paper length with the margins. At 1200 units to the inch and 300 dpi, a paper
    // of 13200 units with margins of 30 lines each gives 3360 lines.
    if (image.GetProcessFlag(ProcessList_AutoSizeCut) != VYR_PROCESS_DONE) {
      const PAPERSIZERESULT* paper = image.GetPaperSizeResult();
      if (paper == nullptr) {
        LogError("CVyrFilter::GetScanningFieldFromImage PaperSizeResult is NULL!!");
        return false;
      }
      const int32_t detectLength = ToPixels(paper->Length, yres, mud) + margins.bottom + margins.top;
      // The field may shrink to the paper but not grow past the lines the image holds.
      if (detectLength > length) {
        LogError(
            "CVyrFilter::GetScanningFieldFromImage Autosize image is smaller than DetectLength!! length = %d, "
            "DetectLength = %d",
            length, detectLength);
        return false;
      }
      CLogFile::Printf("CVyrFilter::GetScanningFieldFromImage length = %d, DetectLength = %d", length, detectLength);
      length = detectLength;
    } else {
      const AUTOSIZERESULT* autoSize = image.GetAutoSizeResult();
      if (autoSize == nullptr) {
        LogError("CVyrFilter::GetScanningFieldFromImage AutosizeResult is NULL!!");
        return false;
      }
      // The auto-size rectangle follows the image's orientation, so after a quarter turn its width
      // is the sheet's length.
      length = ToPixels(IsQuarterTurn(degree) ? autoSize->Width : autoSize->Length, yres, mud);
    }
  }
  // From here on the rectangle excludes the margins. The caller adds them again where it needs the
  // whole field: 2600 pixels with margins of 20 on both sides are 2560 here.
  x += margins.left;
  y += margins.top;
  width -= margins.left + margins.right;
  length -= margins.top + margins.bottom;
  CLogFile::Printf(
      "CVyrFilter::GetScanningFieldFromImage src:ulx = %d, uly = %d, width = %d,length = %d,margin:left = %d,top = "
      "%d,right = %d,bottom = %d",
      x, y, width, length, margins.left, margins.top, margins.right, margins.bottom);
  return true;
}

// Finds the destination rectangle and the wanted margins, without asking whether the image can
// provide them; the longer overload limits them afterwards. `fieldMargins` must be those of the
// image as scanned, before EnlargeMargin_ForCutout changes them.
bool CVyrFilter::GetCutOutPosition(CVyrImageRasterAndInformation& image, uint32_t scannerSource, uint32_t driverSource,
                                   int32_t& x, int32_t& y, int32_t& width, int32_t& length, VyrMargins& wanted,
                                   const VyrMargins& fieldMargins) {
  const ImageKeys keys = KeysOf(image);
  const int64_t mud = m_pSetting->GetMUD();
  const int64_t xres = image.GetXResolution();
  const int64_t yres = image.GetYResolution();
  if (mud == 0) {
    LogError("CVyrFilter::GetCutOutPosition, mud == 0");
    return false;
  }
  const CVyrWindowData* window = m_pSetting->WindowDataAt(driverSource, keys.Side(), keys.Window());
  // The block's words are unsigned, but a position may be negative: the cast turns 0xFFFFFFF6 back
  // into -10. Width and length stay unsigned.
  x = ToPixels(static_cast<int32_t>(FieldOf(window, CVyrWindowData::UpperLeftX)), xres, mud);
  y = ToPixels(static_cast<int32_t>(FieldOf(window, CVyrWindowData::UpperLeftY)), yres, mud);
  width = ToPixels(FieldOf(window, CVyrWindowData::Width), xres, mud);
  length = ToPixels(FieldOf(window, CVyrWindowData::Length), yres, mud);

  const SCANFILTERSETTINGS* record = ff::RecordOf(*m_pSetting, driverSource, keys.Side(), keys.Window());
  // Host margins are signed. A negative one makes the cut smaller than the window, because the
  // margins are added to its size.
  wanted = {ToPixels(ff::SignedWord(record, ff::kLeftMargin), xres, mud),
            ToPixels(ff::SignedWord(record, ff::kTopMargin), yres, mud),
            ToPixels(ff::SignedWord(record, ff::kRightMargin), xres, mud),
            ToPixels(ff::SignedWord(record, ff::kBottomMargin), yres, mud)};

  const uint32_t scannerSide = GetScannerSide(image);
  // In this case the rectangle read from the window above is replaced entirely, while the wanted
  // margins stay in force.
  if (m_pSetting->IsAutoSize(driverSource, scannerSide, 0)) {
    // The host asked for the paper itself: the destination is the paper the
    // size detection found.
    const AUTOSIZERESULT* autoSize = image.GetAutoSizeResult();
    if (autoSize == nullptr) {
      LogError("CVyrFilter::GetCutOutPosition AutoSize result = NULL!!");
      return false;
    }
    width = ToPixels(autoSize->Width, xres, mud);
    length = ToPixels(autoSize->Length, yres, mud);
    // Brings the detected size from the image's orientation to the sheet's, the one the field is
    // given in.
    if (IsQuarterTurn(image.GetImageLocationDegree())) std::swap(width, length);
    const CVyrWindowData* scanned = m_pSetting->WindowDataAt(scannerSource, scannerSide, 0);
    int32_t baseX = ToPixels(static_cast<int32_t>(FieldOf(scanned, CVyrWindowData::UpperLeftX)), xres, mud);
    int32_t baseY = fieldMargins.top > 0
                        ? -fieldMargins.top
                        : ToPixels(static_cast<int32_t>(FieldOf(scanned, CVyrWindowData::UpperLeftY)), yres, mud);
    // Once the page has been cut to its size, its location in the scan is added as well.
    if (image.GetProcessFlag(ProcessList_AutoSizeCut) == VYR_PROCESS_DONE) {
      baseX += ToPixels(image.GetImageLocationULX(), xres, mud);
      baseY += ToPixels(image.GetImageLocationULY(), yres, mud);
    }
    x = ToPixels(autoSize->UpperLeftX, xres, mud) + baseX;
    y = ToPixels(autoSize->UpperLeftY, yres, mud) + baseY;
  }
  CLogFile::Printf(
      "CVyrFilter::GetCutOutPosition dst:ulx = %d, uly = %d, width = %d,length = %d,margin:left = %d,top = "
      "%d,right = %d,bottom = %d",
      x, y, width, length, wanted.left, wanted.top, wanted.right, wanted.bottom);
  return true;
}

// True when the scanner cut to the paper but the host wants a window of fixed size, which may
// reach past that paper. CutOut_Normal grows the image on this answer and the position code
// accepts a cut outside the image on it, so both have to use the same rule.
bool CVyrFilter::IsEnlargeImageNeeded_ForCutout(CVyrImageRasterAndInformation& image, uint32_t scannerSource,
                                                uint32_t driverSource) {
  const ImageKeys keys = KeysOf(image);
  // The scanner's settings are looked up under window 0, the host's under the page's own window.
  const uint32_t scannerWindow = scannerSource == S ? 0 : keys.Window();
  const uint32_t driverWindow = driverSource == S ? 0 : keys.Window();
  return m_pSetting->IsAutoSize(scannerSource, GetScannerSide(image), scannerWindow) &&
         !m_pSetting->IsAutoSize(driverSource, keys.Side(), driverWindow);
}

// Rewrites the field's margins so that field and margins together cover the destination with its
// wanted margins too. The field's own position and size stay as they are. With no margins at
// first, a field from 100 to 2100 and a destination from 40 to 2300 give a left margin of 60 and a
// right one of 200, if the scanner is wide enough.
bool CVyrFilter::EnlargeMargin_ForCutout(int32_t fieldWidth, int32_t fieldLength, int32_t fieldX, int32_t fieldY,
                                         VyrMargins& fieldMargins, int32_t destinationWidth, int32_t destinationLength,
                                         int32_t destinationX, int32_t destinationY, const VyrMargins& wanted,
                                         CVyrImageRasterAndInformation& image) {
  const int64_t mud = m_pSetting->GetMUD();
  if (mud == 0) {
    LogError("CVyrFilter::EnlargeMargin_ForCutout mud == 0!!");
    return false;
  }
  int64_t newUlx = std::min(int64_t{destinationX} - wanted.left, int64_t{fieldX} - fieldMargins.left);
  const int64_t newUly = std::min(int64_t{destinationY} - wanted.top, int64_t{fieldY} - fieldMargins.top);
  int64_t newLrx = std::max(int64_t{destinationX} + destinationWidth + wanted.right,
                            int64_t{fieldX} + fieldWidth + fieldMargins.right);
  const int64_t newLry = std::max(int64_t{destinationY} + destinationLength + wanted.bottom,
                                  int64_t{fieldY} + fieldLength + fieldMargins.bottom);

  // The field can grow to what the scanner reads: its maximum width less
  // the sensor's dummy pixels, counted at 600 dpi.
  const int64_t resolution =
      image.GetImageLocationDegree() % 180 == 90 ? image.GetYResolution() : image.GetXResolution();
  const VYRDUMMYPIXELS dummy = VyrLookupDummyPixels(VyrSensorTypeOfVersion(vyr::GetSensorVersion()), 600);
  // The dummy pixels are scaled to the page's resolution: 60 of them at 600 dpi take 30 pixels off
  // at 300 dpi.
  const int32_t maxWidth =
      Held(m_pSetting->GetMaxWidth(S) * resolution / mud - int64_t{dummy.Total()} * resolution / 600);
  // Only the horizontal edges are limited, to 0 and to the readable width. Top and bottom may go
  // as far as the destination asks.
  if (newUlx < 1) newUlx = 0;
  newLrx = std::min<int64_t>(newLrx, maxWidth);
  CLogFile::Printf("CVyrFilter::EnlargeMargin_ForCutout max_width = %d, new_ulx = %d, new_lrx = %d", maxWidth,
                   Held(newUlx), Held(newLrx));
  // Turns the outer edges back into distances from the unchanged field. The right margin becomes
  // negative when the field itself reaches past the readable width.
  fieldMargins = {Held(fieldX - newUlx), Held(fieldY - newUly), Held(newLrx - fieldX - fieldWidth),
                  Held(newLry - fieldY - fieldLength)};
  CLogFile::Printf("CVyrFilter::EnlargeMargin_ForCutout new_img: margin:left = %d,top = %d,right = %d,bottom = %d",
                   fieldMargins.left, fieldMargins.top, fieldMargins.right, fieldMargins.bottom);
  return true;
}

// Combines field, destination and wanted margins into the cut, in the image's own orientation.
// targetWidth and targetLength are the size of the image to be cut. The results are written only
// on success; `doesNotFit`, which may be null, becomes true only when a cut was worked out but
// lies outside the image, not for missing data or a field that is too small.
bool CVyrFilter::GetCutOutPosition(CVyrImageRasterAndInformation& image, uint32_t scannerSource, uint32_t driverSource,
                                   int32_t targetWidth, int32_t targetLength, int32_t& outX, int32_t& outY,
                                   int32_t& outWidth, int32_t& outLength, MARGINRESULT& outMargins, bool* doesNotFit) {
  if (doesNotFit != nullptr) *doesNotFit = false;
  const ImageKeys keys = KeysOf(image);
  const int64_t mud = m_pSetting->GetMUD();
  const int64_t xres = image.GetXResolution();
  const int64_t yres = image.GetYResolution();
  if (mud == 0 || xres == 0 || yres == 0 || m_pSetting->GetXResolution(S, keys.Side(), 0) == 0 ||
      m_pSetting->GetYResolution(S, keys.Side(), 0) == 0) {
    LogError("CVyrFilter::GetCutOutPosition, (mud==0) || (xres==0) || (yres==0)|| (srcxres==0) || (srcyres==0)");
    return false;
  }
  CLogFile::Printf("CVyrFilter::GetCutOutPosition input: width = %d, length = %d", targetWidth, targetLength);
  // Nothing narrower or shorter than 0.64 inch is cut out.
  const int32_t minWidth = static_cast<int32_t>(xres * 64 / 100);
  const int32_t minLength = static_cast<int32_t>(yres * 64 / 100);

  int32_t sU = 0, sV = 0, sW = targetWidth, sL = targetLength, degree = 0;
  VyrMargins field;
  if (!GetScanningFieldFromImage(image, scannerSource, sU, sV, sW, sL, field, degree)) return false;
  // The minimum is tested against the field with its margins, which may be part of the cut as
  // well.
  const int64_t fieldWidth = int64_t{sW} + field.left + field.right;
  const int64_t fieldLength = int64_t{sL} + field.top + field.bottom;
  if (fieldWidth < minWidth || fieldLength < minLength) {
    LogError(
        "CVyrFilter::GetCutOutPosition, input image is too small!! width = %d, length = %d, minimum_width = %d, "
        "minimum_length = %d",
        Held(fieldWidth), Held(fieldLength), minWidth, minLength);
    return false;
  }

  int32_t dU = 0, dV = 0, dW = 0, dL = 0;
  VyrMargins wanted;
  if (!GetCutOutPosition(image, scannerSource, driverSource, dU, dV, dW, dL, wanted, field)) return false;
  // EnlargeMargin_ForCutout works on a copy; the scanned margins in `field` had to stay untouched
  // for the destination above.
  VyrMargins fieldCopy = field;
  const bool enlarged = IsEnlargeImageNeeded_ForCutout(image, scannerSource, driverSource);
  if (enlarged && !EnlargeMargin_ForCutout(sW, sL, sU, sV, fieldCopy, dW, dL, dU, dV, wanted, image)) {
    return false;
  }
  const Margins64 f = Widened(fieldCopy);
  const Margins64 w = Widened(wanted);

  // Offset of the destination from the field inside its margins; negative when the destination
  // starts before it.
  int64_t relU = int64_t{dU} - sU;
  int64_t relV = int64_t{dV} - sV;
  // Each margin is the smaller of what the host wants and what lies between the destination and
  // the field's outer edge. A destination 50 pixels into the field with a field margin of 20 has
  // 70 available, so a wanted 100 becomes 70. If the destination sticks out, the margin turns
  // negative and trims it: an offset of -40 with a field margin of 10 gives -30, which brings the
  // start of the cut to pixel 0 of the image.
  Margins64 result = {std::min(relU + f.left, w.left), std::min(relV + f.top, w.top),
                      std::min(w.right, f.right + sU + sW - dU - dW), std::min(w.bottom, f.bottom + sV + sL - dV - dL)};
  int64_t width = dW + result.left + result.right;
  int64_t length = dL + result.top + result.bottom;
  if (minWidth > width) {
    WidenToMinimum(minWidth - width, relU - result.left, sW - width - result.right - result.left - relU, result.left,
                   result.right, relU, width);
  }
  if (minLength > length) {
    WidenToMinimum(minLength - length, relV - result.top, sL - length - result.bottom - result.top - relV, result.top,
                   result.bottom, relV, length);
  }
  CLogFile::Printf(
      "CVyrFilter::GetCutOutPosition img:ulx = %d, uly = %d, width = %d,length = %d,margin:left = %d,top = "
      "%d,right = %d,bottom = %d",
      Held(relU), Held(relV), Held(width), Held(length), Held(result.left), Held(result.top), Held(result.right),
      Held(result.bottom));

  // From the sheet's orientation back to the image's own.
  int64_t x = f.left + relU;
  int64_t y = f.top + relV;
  if (degree == 180 || degree == 270) {
    // After a half turn the opposite edge comes first, so the distance is measured from there: a
    // field of 1000 without margins and a destination of 300 at 100 give 600. The margins change
    // places with it.
    x = f.right - relU - dW + sW;
    y = f.bottom - relV - dL + sL;
    std::swap(result.left, result.right);
    std::swap(result.top, result.bottom);
  }
  if (IsQuarterTurn(degree)) {
    // Has to be computed before y is overwritten. The image's x is what remains beyond the
    // destination along the sheet's length: 2000 lines without margins, a destination of 500 at
    // 100, give 1400. At 270 degrees this follows the half turn above.
    const int64_t turnedX = f.bottom + f.top + sL - dL - y;
    y = x;
    x = turnedX;
    // The same quarter turn as in RotateMarginResult, here in 64 bits.
    result = {result.bottom, result.left, result.top, result.right};
    std::swap(width, length);
  }
  // The position so far is that of the destination; the cut begins at the outer edge of its
  // margins.
  const int64_t cutX = x - result.left;
  const int64_t cutY = y - result.top;
  // Converted after the turn, so that each margin meets the resolution of the image axis it now
  // lies on.
  const Margins64 units = {ToUnits(result.left, xres, mud), ToUnits(result.top, yres, mud),
                           ToUnits(result.right, xres, mud), ToUnits(result.bottom, yres, mud)};
  if (!IsCutInsideImage(cutX, cutY, width, length, targetWidth, targetLength, enlarged) || !FitsIn32(units.left) ||
      !FitsIn32(units.top) || !FitsIn32(units.right) || !FitsIn32(units.bottom)) {
    LogError(
        "CVyrFilter::GetCutOutPosition, the cut does not fit the image (x=%lld, y=%lld, width=%lld, length=%lld, "
        "image %d x %d)",
        static_cast<long long>(cutX), static_cast<long long>(cutY), static_cast<long long>(width),
        static_cast<long long>(length), targetWidth, targetLength);
    if (doesNotFit != nullptr) *doesNotFit = true;
    return false;
  }
  // Position, size and margins have all passed the 32-bit test, so these casts keep their values.
  outX = static_cast<int32_t>(cutX);
  outY = static_cast<int32_t>(cutY);
  outWidth = static_cast<int32_t>(width);
  outLength = static_cast<int32_t>(length);
  outMargins.Clear();
  outMargins.LeftMargin = static_cast<int32_t>(units.left);
  outMargins.TopMargin = static_cast<int32_t>(units.top);
  outMargins.RightMargin = static_cast<int32_t>(units.right);
  outMargins.BottomMargin = static_cast<int32_t>(units.bottom);
  CLogFile::Printf(
      "CVyrFilter::GetCutOutPosition func:ulx = %d, uly = %d, width = %d,length = %d,margin:left = %d,top = "
      "%d,right = %d,bottom = %d",
      outX, outY, outWidth, outLength, outMargins.LeftMargin, outMargins.TopMargin, outMargins.RightMargin,
      outMargins.BottomMargin);
  return true;
}

// The host's setting alone is enough. The registry value counts only for a page whose deskew and
// auto-size cut are both done, so the answer for the same page can change as its steps proceed.
bool CVyrFilter::IsAddDummyBlackBackground(CVyrImageRasterAndInformation& image) {
  CLogFile::Printf("CVyrFilter::IsAddDummyBlackBackground start");
  const ImageKeys keys = KeysOf(image);
  if (ff::Word(*m_pSetting, D, keys.Side(), keys.Window(), ff::kAddDummyBlackBackground) != 0) {
    CLogFile::Printf("CVyrFilter::IsAddDummyBlackBackground, return true since required by driver");
    return true;
  }
  uint32_t registry = 0;
  if (ReadFilterValue("AddDummyBlackBackground", registry) && registry != 0 &&
      image.GetProcessFlag(ProcessList_DeskewAndAutoSizeCut) == VYR_PROCESS_DONE &&
      image.GetProcessFlag(ProcessList_AutoSizeCut) == VYR_PROCESS_DONE) {
    CLogFile::Printf(
        "CVyrFilter::IsAddDummyBlackBackground, return true since registry key, deskew and autosize are set");
    return true;
  }
  CLogFile::Printf("CVyrFilter::IsAddDummyBlackBackground, return false");
  CLogFile::Printf("CVyrFilter::IsAddDummyBlackBackground end");
  return false;
}
