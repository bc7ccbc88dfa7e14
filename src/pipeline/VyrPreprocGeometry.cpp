// Page geometry in the preprocess stage: the size the preprocess filter is
// to expect, where the page lies on the sheet (in the scanner's units) and
// the results moved to be relative to the page, and the changes that auto
// size and rotation make to the record that sizes a page buffer.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/log/LogFile.h"
#include "pipeline/VyrPreprocImageProcess.h"
#include "settings/VyrBlockFields.h"
#include "settings/VyrSetting.h"

using settingfields::FieldOf;

namespace {

// Converts between the window's scanner units and pixels by pixels = units * resolution / MUD,
// with the products formed in 64 bits. GetImageWidthHeight gives the expected size, and
// SetImageLocation builds on it to write the page's ImageLocation.
// CordinateSlantResultWithImageLocation reads that location, so it must run after it; it shifts
// the detected results, lets CordinateSlantResultForDeskew replace the slant where that applies,
// and turns them last. ReflectAutoSizeResult and ChangeImageInfoByRotation change only the record
// passed to them, leaving the page's own record alone.
int32_t ClampToInt32(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

bool IsQuarterTurn(uint32_t degrees) { return degrees == 90 || degrees == 270; }

// The length of the line from a to b, cut to whole units.
int32_t Distance(const VYRPOINT& a, const VYRPOINT& b) {
  // The cast comes before the subtraction, so two far-apart 32-bit coordinates cannot overflow.
  // From (0,0) to (300,400) the result is 500.
  const double dx = static_cast<double>(b.x) - a.x;
  const double dy = static_cast<double>(b.y) - a.y;
  return ClampToInt32(static_cast<int64_t>(std::sqrt(dx * dx + dy * dy)));
}

}  // namespace

// One of two conditions for CordinateSlantResultForDeskew to act; the other is the Deskew field of
// the side's option control.
bool CVyrPreprocImageProcess::IsDeskewInScannerSwitchOn() const {
  return m_pSetting->GetRegistrySwitch("REG_DO_DESKEW_IN_SCANNER_FOR_TK-R370") != 0;
}

// Returns the size after rotation, in pixels and lines. It fails, leaving width and height
// untouched, when MUD is 0 or when auto size is on and the page or its paper size result is
// missing.
bool CVyrPreprocImageProcess::GetImageWidthHeight(uint32_t order, int32_t& width, int32_t& height) {
  const int64_t mud = m_pSetting->GetMUD();
  if (mud == 0) {
    LogError("CVyrPreprocImageProcess::GetImageWidthHeight, mud==0");
    return false;
  }
  const CVyrWindowData* window = m_pSetting->WindowDataAt(CVyrSetting::SCANNER, order, 0);
  const uint64_t xres = FieldOf(window, CVyrWindowData::XResolution);
  const uint64_t yres = FieldOf(window, CVyrWindowData::YResolution);
  // Unsigned 32-bit pixels, as the window's own values give them.
  const uint32_t pixels =
      static_cast<uint32_t>(FieldOf(window, CVyrWindowData::Width) * xres / static_cast<uint64_t>(mud));
  // With a Length of 13200, 300 lines per unit of resolution and a MUD of 1200, this gives 13200 *
  // 300 / 1200 = 3300 lines.
  const uint32_t windowLines =
      static_cast<uint32_t>(FieldOf(window, CVyrWindowData::Length) * yres / static_cast<uint64_t>(mud));
  int64_t lines = windowLines;
  if (FieldOf(m_pSetting->ReadControlAt(CVyrSetting::SCANNER, order, 0), CVyrDefineScanModeData::AutoSize) == 0) {
    CLogFile::Printf("CVyrPreprocImageProcess::GetImageWidthHeight, not Autosize case");
  } else {
    CLogFile::Printf("CVyrPreprocImageProcess::GetImageWidthHeight, Autosize case");
    const CVyrImageRasterAndInformation* page = m_PageImage[order].Get();
    const PAPERSIZERESULT* paper = page != nullptr ? page->GetPaperSizeResult() : nullptr;
    if (paper == nullptr) {
      CLogFile::Printf("CVyrPreprocImageProcess::GetImageWidthHeight, IsNullPaperSizeResult");
      return false;
    }
    const MARGINRESULT* margin = page->GetMarginResult();
    const int64_t margins = margin != nullptr ? int64_t{margin->TopMargin} + margin->BottomMargin : 0;
    // With auto size on, the window's length is replaced by the measured paper plus both margins;
    // the width still comes from the window. A paper of 13200 with margins of 60 and 60 gives
    // 13320 * 300 / 1200 = 3330 lines. A missing margin result counts as zero.
    lines = (margins + paper->Length) * static_cast<int64_t>(yres) / mud;
  }
  int64_t columns = pixels;
  // GetRotation takes an unsigned length, so the line count is clamped to that range first. It is
  // asked with the length before any swap.
  if (IsQuarterTurn(
          m_ScanSetting.GetRotation(order, static_cast<uint32_t>(std::clamp<int64_t>(lines, 0, UINT32_MAX))))) {
    std::swap(columns, lines);
  }
  // The offset is added after the swap, so it lengthens the returned height whatever the rotation.
  // Its sign does not matter: -12 and 12 both add 12 lines.
  if (IsDuplexScan()) lines += std::abs(int64_t{m_pSetting->GetTopOffsetInLines()});
  width = ClampToInt32(columns);
  height = ClampToInt32(lines);
  CLogFile::Printf("CVyrPreprocImageProcess::GetImageWidthHeight(%s), h=%d, w=%d", GetOrderName(order), height, width);
  return true;
}

// Writes the page's rectangle in scanner units and without rotation, with the rotation kept beside
// it in degree. It returns false, leaving the location as it was, when the page is missing, a
// resolution or MUD is 0, or GetImageWidthHeight fails.
bool CVyrPreprocImageProcess::SetImageLocation(uint32_t order) {
  CVyrImageRasterAndInformation* page = m_PageImage[order].Get();
  if (page == nullptr) return false;
  const int64_t xres = page->m_vyrImageInfo.lXResolution;
  const int64_t yres = page->m_vyrImageInfo.lYResolution;
  const int64_t mud = m_pSetting->GetMUD();
  if (xres == 0 || yres == 0 || mud == 0) return false;
  int64_t w = page->m_vyrImageInfo.lWidth * mud / xres;
  int64_t h = page->m_vyrImageInfo.lHeight * mud / yres;
  int32_t width = 0;
  int32_t height = 0;
  if (!GetImageWidthHeight(order, width, height)) return false;
  if (page->GetCompType() == static_cast<uint32_t>(COMPTYPE_JPEG)) {
    // A JPEG page's record holds the buffer's guess, not the page.
    w = width * mud / xres;
    h = height * mud / yres;
  }
  const uint32_t degree = m_ScanSetting.GetRotation(order, static_cast<uint32_t>(std::max(height, 0)));
  // The sizes are those of the turned page, so a quarter turn is undone here; for a JPEG page this
  // reverses the swap made in GetImageWidthHeight.
  if (IsQuarterTurn(degree)) std::swap(w, h);
  const CVyrWindowData* window = m_pSetting->WindowDataAt(CVyrSetting::SCANNER, order, 0);
  const int32_t ulx = static_cast<int32_t>(FieldOf(window, CVyrWindowData::UpperLeftX));
  int32_t uly = static_cast<int32_t>(FieldOf(window, CVyrWindowData::UpperLeftY));
  // The scanner measured the page from its own top edge; the page then
  // starts the top margin above it.
  const MARGINRESULT* margin = page->GetMarginResult();
  // A positive top margin overrides the window's upper edge: a margin of 60 puts uly at -60, and
  // lry then becomes h - 60.
  if (margin != nullptr && margin->TopMargin > 0) uly = ClampToInt32(-int64_t{margin->TopMargin});
  if (FieldOf(m_pSetting->ReadControlAt(CVyrSetting::SCANNER, order, 0), CVyrDefineScanModeData::AutoSize) != 0) {
    // With auto size on, the window's upper edge is not used at all: the page starts at minus the
    // top margin, or at 0 without a margin result.
    uly = margin != nullptr ? ClampToInt32(-int64_t{margin->TopMargin}) : 0;
  }
  IMAGELOCATION& location = page->m_AssistantInformation.ImageLocation;
  location.cbSize = 32;
  location.ulx = ulx;
  location.uly = uly;
  location.lrx = ClampToInt32(ulx + w);
  location.lry = ClampToInt32(uly + h);
  location.degree = static_cast<int32_t>(degree);
  CLogFile::Printf(
      "CVyrPreprocImageProcess::SetImageLocation order = %s, w = %d, h = %d, ulx = %d, uly = %d, lrx = %d, lry = %d, "
      "Degree = %d",
      GetOrderName(order), ClampToInt32(w), ClampToInt32(h), location.ulx, location.uly, location.lrx, location.lry,
      location.degree);
  return true;
}

// Needs the ImageLocation that SetImageLocation wrote. The order matters: shift first, then the
// upright rectangle, which is computed from the unrotated page width, then the rotation over both.
void CVyrPreprocImageProcess::CordinateSlantResultWithImageLocation(uint32_t order) {
  CLogFile::Printf("CVyrPreprocImageProcess::CordinateSlantResultWithImageLocation start");
  CVyrImageRasterAndInformation* page = m_PageImage[order].Get();
  if (page == nullptr) return;
  const IMAGELOCATION& location = page->m_AssistantInformation.ImageLocation;
  const int64_t dx = location.ulx;
  int64_t dy = 0;
  // The vertical shift applies only when the auto size cut is already done. It is the distance
  // from the window's upper edge to the page's: with uly -60 and UpperLeftY 0, dy is -60 and the
  // results move down by 60.
  if (page->GetProcessFlag(ProcessList_AutoSizeCut) == VYR_PROCESS_DONE) {
    const CVyrWindowData* window = m_pSetting->WindowDataAt(CVyrSetting::SCANNER, order, 0);
    dy = int64_t{location.uly} - static_cast<int32_t>(FieldOf(window, CVyrWindowData::UpperLeftY));
  }
  // Results become relative to the page.
  page->ChangeDetectedResults_Offset(ClampToInt32(-dx), ClampToInt32(-dy));
  CordinateSlantResultForDeskew(order);
  // The extents passed are the page's height and width before the turn, because ImageLocation is
  // kept unrotated.
  if (location.degree != 0) {
    page->ChangeDetectedResults_Rotation(location.degree, ClampToInt32(int64_t{location.lry} - location.uly),
                                         ClampToInt32(int64_t{location.lrx} - location.ulx));
  }
  if (const DETECTSLANTRESULT* slant = page->GetDetectSlantResult()) {
    CLogFile::Printf(
        "CVyrPreprocImageProcess::CordinateSlantResultWithImageLocation ul = (%d,%d),ur = (%d,%d),ll = (%d,%d),lr = "
        "(%d,%d)",
        slant->UpperLeft.x, slant->UpperLeft.y, slant->UpperRight.x, slant->UpperRight.y, slant->LowerLeft.x,
        slant->LowerLeft.y, slant->LowerRight.x, slant->LowerRight.y);
  }
  CLogFile::Printf("CVyrPreprocImageProcess::CordinateSlantResultWithImageLocation end.");
}

// Returns true without touching anything when the switch or the side's Deskew option is off, and
// false when there is no slant result to rebuild. Otherwise it replaces both the slant and the
// auto size result, so that the two describe the same rectangle.
bool CVyrPreprocImageProcess::CordinateSlantResultForDeskew(uint32_t order) {
  const CVyrDefineScanModeData* option = m_pSetting->OptionControlAt(CVyrSetting::SCANNER, GetScannerSide(order), 0);
  if (!IsDeskewInScannerSwitchOn() || FieldOf(option, CVyrDefineScanModeData::Deskew) == 0) return true;
  CLogFile::Printf("CVyrPreprocImageProcess::CordinateSlantResultForDeskew start");
  CVyrImageRasterAndInformation* page = m_PageImage[order].Get();
  const DETECTSLANTRESULT* slant = page != nullptr ? page->GetDetectSlantResult() : nullptr;
  if (slant == nullptr) {
    CLogFile::Printf("CVyrPreprocImageProcess::CordinateSlantResultForDeskew DetectSlantResult is NULL!");
    return false;
  }
  // The scanner delivered the page upright: its slant becomes an upright
  // rectangle of the same size, centred across the page.
  const IMAGELOCATION& location = page->m_AssistantInformation.ImageLocation;
  const int64_t pageWidth = int64_t{location.lrx} - location.ulx;
  // The lengths are measured along the slanted edges, not between their coordinates, so the tilt
  // does not shorten them.
  const int32_t across = Distance(slant->UpperLeft, slant->UpperRight);
  const int32_t down = Distance(slant->UpperLeft, slant->LowerLeft);
  const MARGINRESULT* margin = page->GetMarginResult();
  const int32_t y0 = margin != nullptr ? ClampToInt32(-int64_t{margin->TopMargin}) : 0;
  // For a page 10200 wide and an upper edge 8000 long, x0 is 1100 and x1 is 9100, which leaves
  // 1100 on both sides.
  const int32_t x0 = ClampToInt32((pageWidth - across) / 2);
  const int32_t x1 = ClampToInt32((pageWidth + across) / 2);
  const int32_t y1 = ClampToInt32(int64_t{y0} + down);
  DETECTSLANTRESULT upright;
  upright.UpperLeft = {x0, y0};
  upright.UpperRight = {x1, y0};
  upright.LowerLeft = {x0, y1};
  upright.LowerRight = {x1, y1};
  upright.SlantVector = {0, 0};
  AUTOSIZERESULT box;
  box.UpperLeftX = x0;
  box.UpperLeftY = y0;
  box.Width = across;
  box.Length = down;
  page->SetDetectSlantResult(&upright);
  page->SetAutoSizeResult(&box);
  CLogFile::Printf("CVyrPreprocImageProcess::CordinateSlantResultForDeskew end.");
  return true;
}

// Overwrites width, bytes per line and height of the record with the detected size. With auto size
// off, or a result whose width or length is 0, the record stays as it was and the call still
// succeeds; only a MUD of 0 fails.
bool CVyrPreprocImageProcess::ReflectAutoSizeResult(VYRIMAGEINFO& record, uint32_t order) {
  CLogFile::Printf("CVyrPreprocImageProcess::ReflectAutoSizeResult start");
  if (FieldOf(m_pSetting->ReadControlAt(CVyrSetting::SCANNER, order, 0), CVyrDefineScanModeData::AutoSize) == 0) {
    CLogFile::Printf("CVyrPreprocImageProcess::ReflectAutoSizeResult exit(AutoSizeType::OFF)");
    return true;
  }
  const AUTOSIZERESULT& result = m_AutoSizeResult[order];
  if (result.Width == 0 || result.Length == 0) {
    CLogFile::Printf("CVyrPreprocImageProcess::ReflectAutoSizeResult exit(no result)");
    return true;
  }
  const int64_t mud = m_pSetting->GetMUD();
  if (mud == 0) {
    LogError("CVyrPreprocImageProcess::ReflectAutoSizeResult, mud == 0");
    return false;
  }
  const int64_t samples = record.lRGBOrder == PIXEL_ORDER ? record.lSpp : 1;
  record.lWidth = ClampToInt32(int64_t{result.Width} * record.lXResolution / mud);
  // Bytes per line, rounded up to a whole byte: 2550 one-bit pixels need 319 bytes. In pixel order
  // the samples of a pixel share the line, so 2550 pixels of three 8-bit samples need 7650.
  record.lSync = ClampToInt32((record.lBps * samples * record.lWidth + 7) / 8);
  const int64_t planes = record.lRGBOrder != PIXEL_ORDER ? record.lSpp : 1;
  // When the samples are not interleaved by pixel, the planes are counted as extra lines: 3300
  // lines of three samples become a height of 9900.
  record.lHeight = ClampToInt32(int64_t{result.Length} * record.lYResolution / mud * planes);
  CLogFile::Printf("CVyrPreprocImageProcess::ReflectAutoSizeResult end(width=%d, sync=%d, height=%d)", record.lWidth,
                   record.lSync, record.lHeight);
  return true;
}

// Swaps width and height for 90 and 270 degrees and recomputes the bytes per line; other angles
// leave the record alone. In pixel order, 2550 by 3300 with three 8-bit samples becomes 3300 by
// 2550 with 9900 bytes per line.
void CVyrPreprocImageProcess::ChangeImageInfoByRotation(VYRIMAGEINFO& record, uint32_t order) {
  CLogFile::Printf("CVyrPreprocImageProcess::ChangeImageInfoByRotation start");
  if (!IsQuarterTurn(m_ScanSetting.GetRotation(order, static_cast<uint32_t>(std::max(record.lHeight, 0))))) return;
  const int64_t planes = record.lRGBOrder == LINE_ORDER ? record.lSpp : 1;
  const int64_t samples = record.lRGBOrder != PIXEL_ORDER ? 1 : record.lSpp;
  // The old height is kept aside because lHeight is overwritten before lWidth is set from it.
  const int32_t width = record.lHeight;
  record.lHeight = ClampToInt32(record.lWidth * planes);
  record.lWidth = width;
  record.lSync = ClampToInt32((record.lBps * samples * width + 7) / 8);
  CLogFile::Printf("CVyrPreprocImageProcess::ChangeImageInfoByRotation end(w=%d, s=%d, h=%d)", record.lWidth,
                   record.lSync, record.lHeight);
}
