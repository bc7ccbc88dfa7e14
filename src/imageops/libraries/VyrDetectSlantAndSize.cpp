/*
 * Drives the library's DetectSlantAndSizeEx to find the paper's corners, slant and size rectangle,
 * for one side or for both sides at once. Every call passes the same m_Record, which links three
 * further records: setters fill them, SetImageInfo starts an image, raw_Piece sends a band or a
 * page, and the getters scale the pixel results. The record's mode field doubles as state, because
 * it tells whether the results in the record may be read. After a page call they are there
 * already; after bands the first getter makes one closing call to fetch them. SetImageInfo has to
 * come before the getters, since it supplies the resolution they scale with.
 */
#include "imageops/libraries/VyrDetectSlantAndSize.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <limits>

#include "foundation/image/VyrImageFile.h"
#include "foundation/log/LogFile.h"

namespace {

// Numbers the debug dumps of the process: one-sided and duplex apart.
std::atomic<uint32_t> g_simplexDumps{0};
// The front and back of one duplex piece each take a number from this counter, so a pair reads
// 00_front and 01_back.
std::atomic<uint32_t> g_duplexDumps{0};

// value x mud / resolution in 64 bits; the value itself when either is 0.
int32_t ToUnits(int32_t value, uint32_t mud, uint32_t resolution) {
  if (mud == 0 || resolution == 0) return value;
  // Corners can lie at negative positions, so the arithmetic is signed and rounds toward zero: -7
  // at 1600 dpi with mud 1200 gives -5. The product of a 32-bit value and mud fits in 64 bits;
  // only the quotient needs the clamp.
  const int64_t units = int64_t{value} * mud / resolution;
  return static_cast<int32_t>(std::clamp<int64_t>(units, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

VYRPOINT Scaled(const VYRPIXPOINT& point, uint32_t mud, uint32_t xres, uint32_t yres) {
  return {ToUnits(point.x, mud, xres), ToUnits(point.y, mud, yres)};
}

// A size rectangle {left, top, width, height} in the caller's unit.
void ScaledRect(const int32_t (&rect)[4], uint32_t mud, uint32_t xres, uint32_t yres, int32_t& ulx, int32_t& uly,
                int32_t& width, int32_t& length) {
  // Elements 0 and 2 run across the page and take the x resolution, 1 and 3 run down it and take
  // the y resolution.
  ulx = ToUnits(rect[0], mud, xres);
  uly = ToUnits(rect[1], mud, yres);
  width = ToUnits(rect[2], mud, xres);
  length = ToUnits(rect[3], mud, yres);
}

// The four corners and slant in the caller's unit, logged under the
// getter's name.
void ScaleFourPoints(const VYRPIXFOURPOINTS& corners, const VYRPIXPOINT& slant, uint32_t mud, uint32_t xres,
                     uint32_t yres, VYRPOINT& leftTop, VYRPOINT& rightTop, VYRPOINT& leftBottom, VYRPOINT& rightBottom,
                     VYRPOINT& slantVector, const char* name) {
  leftTop = Scaled(corners.leftTop, mud, xres, yres);
  rightTop = Scaled(corners.rightTop, mud, xres, yres);
  leftBottom = Scaled(corners.leftBottom, mud, xres, yres);
  rightBottom = Scaled(corners.rightBottom, mud, xres, yres);
  // The slant is scaled per axis like a point, so its direction stays true when the resolutions
  // differ: (300, 600) at 300 x 600 dpi with mud 1200 becomes (1200, 1200).
  slantVector = Scaled(slant, mud, xres, yres);
  CLogFile::Printf(
      "autosize result(%s(Upper side)):leftTop.x=0x%x, leftTop.y=0x%x; rightTop.x=0x%x, rightTop.y=0x%x", name,
      leftTop.x, leftTop.y, rightTop.x, rightTop.y);
  CLogFile::Printf(
      "autosize result(%s(Lower side)):leftBottom.x=0x%x, leftBottom.y=0x%x, rightBottom.x=0x%x, rightBottom.y=0x%x",
      name, leftBottom.x, leftBottom.y, rightBottom.x, rightBottom.y);
  CLogFile::Printf("autosize result(%s(Angle)):slantVectorX=0x%x, slantVectorY=0x%x", name, slantVector.x,
                   slantVector.y);
}

// The fifth entry serves sheet 0 only; FillCarrierSheet overwrites it with the value its caller
// passes.
constexpr uint32_t kCarrierValues[5] = {9700, 1000, 57344, 216000, 320000};
constexpr uint32_t kLegalLastValue = 379000;

// Puts one level in the three low bytes and leaves the top byte 0: 0x80 becomes 0x00808080.
uint32_t RepeatedColour(uint8_t level) { return uint32_t{level} | uint32_t{level} << 8 | uint32_t{level} << 16; }

}  // namespace

// The three pointers lead to members of this same object, so they hold only as long as the object
// stays at its address.
CVyrDetectSlantAndSize::CVyrDetectSlantAndSize() {
  OpenFilterKey(m_hKey);
  m_Record.lpSensor = &m_RecordA;
  m_Record.lpPaper = &m_RecordB;
  m_Record.lpDetect = &m_RecordC;
}

// Gives the library's handle back, if there is one, with a null image. This runs in the destructor
// body because the linked records and the carrier sheet array must still exist during the call.
CVyrDetectSlantAndSize::~CVyrDetectSlantAndSize() {
  if (m_Record.ullHandle != 0 && CanCall(m_lpfnDetectSlantAndSize)) {
    m_Record.dwMode = kVyrPixSlantRelease;
    m_lpfnDetectSlantAndSize(nullptr, &m_Record);
  }
}

bool CVyrDetectSlantAndSize::raw_GetProcAddress() {
  m_lpfnDetectSlantAndSize = Bind<PFN_DetectSlantAndSizeEx>("DetectSlantAndSizeEx");
  return m_lpfnDetectSlantAndSize != nullptr;
}

// ------------------------------------------------------------ setters

void CVyrDetectSlantAndSize::SetDetectThreshold(int32_t a, int32_t b) {
  // The duplex class's method of the same name fills lEdgeThreshold instead and leaves this pair
  // alone.
  m_RecordC.lBackgroundThreshold[0] = a;
  m_RecordC.lBackgroundThreshold[1] = b;
}

// The order is top, left, right, bottom, unlike SetMargins. These are the front side's values; the
// back side has its own set in the duplex class.
void CVyrDetectSlantAndSize::SetRevise(int32_t top, int32_t left, int32_t right, int32_t bottom) {
  m_RecordC.lFrontRevise[0] = top;
  m_RecordC.lFrontRevise[1] = left;
  m_RecordC.lFrontRevise[2] = right;
  m_RecordC.lFrontRevise[3] = bottom;
}

// The range runs from start up to, but not including, end. An empty or reversed range is refused
// and the old one stays. As 0, 0 means "no range" to Prepare and is refused here, this method can
// replace a range but not remove it.
bool CVyrDetectSlantAndSize::SetRange(uint32_t start, uint32_t end) {
  if (start >= end) return false;
  m_RangeStart = start;
  m_RangeEnd = end;
  return true;
}

void CVyrDetectSlantAndSize::SetCarrierSheetShadowThreshold(int32_t a, int32_t b) {
  m_RecordC.lCarrierShadowThreshold[0] = a;
  m_RecordC.lCarrierShadowThreshold[1] = b;
}

void CVyrDetectSlantAndSize::SetCarrierSheetEdgeThreshold(int32_t a, int32_t b) {
  m_RecordC.lCarrierEdgeThreshold[0] = a;
  m_RecordC.lCarrierEdgeThreshold[1] = b;
}

// A one-sided detector refuses either value and leaves the record untouched; the duplex class has
// the working method.
bool CVyrDetectSlantAndSize::SetCarrierSheetMode(bool) {
  CLogFile::Printf("Not implement! (carrier sheet mode is duplex mode only.)");
  return false;
}

void CVyrDetectSlantAndSize::SetPaperSize(uint32_t width, uint32_t length) {
  m_RecordB.dwPaperWidth = width;
  m_RecordB.dwPaperLength = length;
}

// The array comes as left, right, top, bottom: {10, 20, 30, 40} sets left 10, right 20, top 30 and
// bottom 40.
void CVyrDetectSlantAndSize::SetMargins(const uint32_t margins[4]) {
  m_RecordB.dwTopMargin = margins[2];
  m_RecordB.dwBottomMargin = margins[3];
  m_RecordB.dwLeftMargin = margins[0];
  m_RecordB.dwRightMargin = margins[1];
}

void CVyrDetectSlantAndSize::AllocateCarrierSheetSettings(uint32_t count) {
  // This frees the previous array, while m_RecordC keeps whatever pointer
  // SetCarrierSheetMode(true) gave it. Allocate first, then switch the mode on, and switch it on
  // again after each new allocation.
  m_CarrierSheets.reset(count > 0 ? new VYRPIXCARRIERSHEET[count]() : nullptr);
  m_CarrierSheetCount = count;
  for (uint32_t i = 0; i < count; ++i) std::memset(static_cast<void*>(&m_CarrierSheets[i]), 0, sizeof(VYRPIXCARRIERSHEET));
}

// Fills one allocated slot; an index past the allocated count returns false and writes nothing.
// When `extra` is given it must hold four values.
bool CVyrDetectSlantAndSize::FillCarrierSheet(uint32_t index, uint8_t colourA, uint8_t colourB, const uint32_t* extra,
                                              uint32_t last) {
  if (index >= m_CarrierSheetCount) return false;
  VYRPIXCARRIERSHEET& sheet = m_CarrierSheets[index];
  // Starting from a fresh sheet keeps the extras of an earlier fill from surviving when `extra` is
  // null this time.
  sheet = VYRPIXCARRIERSHEET{};
  sheet.dwColorA = RepeatedColour(colourA);
  sheet.dwColorB = RepeatedColour(colourB);
  std::copy(std::begin(kCarrierValues), std::end(kCarrierValues), sheet.dwValues);
  sheet.dwValues[4] = last;
  if (extra != nullptr) std::copy(extra, extra + 4, sheet.dwExtra);
  return true;
}

bool CVyrDetectSlantAndSize::SetCarrierSheetA4SizeMode(uint8_t colourA, uint8_t colourB, const uint32_t* extra) {
  return FillCarrierSheet(0, colourA, colourB, extra, kCarrierValues[4]);
}

// The legal sheet is slot 1, so at least two sheets must have been allocated; the A4 sheet in slot
// 0 needs only one.
bool CVyrDetectSlantAndSize::SetCarrierSheetLegalSizeMode(uint8_t colourA, uint8_t colourB, const uint32_t* extra) {
  return FillCarrierSheet(1, colourA, colourB, extra, kLegalLastValue);
}

// ------------------------------------------------------------ calls

bool CVyrDetectSlantAndSize::SetImageInfo(CVyrImageRasterAndInformation& info, VYRPOINT left, VYRPOINT right,
                                          bool front) {
  if (!CanCall(m_lpfnDetectSlantAndSize)) return false;
  VYRPIXIMAGEINFO copy;
  if (!PrepareImage(info, copy, "CVyrDetectSlantAndSize::SetImageInfo")) return false;
  // A handle left from an earlier image is released before a new one is started, as the record has
  // room for one handle only.
  if (m_Record.ullHandle != 0) {
    m_Record.dwMode = kVyrPixSlantRelease;
    m_lpfnDetectSlantAndSize(&copy, &m_Record);
  }
  // Every getter scales with this pair, for the back side as well, so it has to belong to the
  // image whose pieces follow.
  m_xres = info.GetXResolution();
  m_yres = info.GetYResolution();
  m_RecordA.leftSensor = {left.x, left.y};
  m_RecordA.rightSensor = {right.x, right.y};
  m_RecordB.dwFront = front ? 1 : 0;
  // Besides asking for a new image, this mode takes the previous image's results out of the ready
  // state, so no getter hands them out for the new one.
  m_Record.dwMode = kVyrPixSlantSetImage;
  const uint32_t code = m_lpfnDetectSlantAndSize(&copy, &m_Record);
  // This library function signals failure with a code other than 0, the reverse of DetectWidth.
  if (code != 0) {
    LogError("CVyrDetectSlantAndSize::SetImageInfo, m_lpfnDetectSlantAndSize returns %d", code);
    return false;
  }
  return true;
}

// Fills `copy` for the library and, for a whole page with a range set, narrows it to the lines of
// the range. The caller's image keeps its full height, as only the copy is changed.
bool CVyrDetectSlantAndSize::Prepare(CVyrImageRasterAndInformation& image, uint32_t mode, VYRPIXIMAGEINFO& copy) {
  if (!PrepareImage(image, copy, "CVyrDetectSlantAndSize::raw_Piece")) return false;
  if (mode != kVyrPixSlantPage || (m_RangeStart == 0 && m_RangeEnd == 0)) return true;
  // The range must end within the image. One-bit images are refused with a range.
  if (copy.lHeight < 0 || static_cast<uint32_t>(copy.lHeight) < m_RangeEnd || image.GetBpp() == 1) return false;
  const uint64_t skipped = uint64_t{m_RangeStart} * static_cast<uint32_t>(copy.lSync);
  // With a range of 100 to 400 and 2500 bytes a line, the data pointer moves on by 250000 bytes,
  // the height becomes 300 and the data size at most 750000.
  copy.lpData += skipped;
  copy.lHeight = static_cast<int32_t>(m_RangeEnd - m_RangeStart);
  copy.ullDataSize = copy.ullDataSize > skipped ? std::min<uint64_t>(copy.ullDataSize - skipped,
                                                                     uint64_t{m_RangeEnd - m_RangeStart} *
                                                                         static_cast<uint32_t>(copy.lSync))
                                                : 0;
  // raw_Piece reads this after the call to learn that the library counted its lines from
  // m_RangeStart.
  m_RangeApplied = 1;
  return true;
}

// Saves the image as the caller passed it, not the part cut out by a range, and only when the
// registry value is set. The longest name, with ten digits and a suffix, fits the 48 bytes.
void CVyrDetectSlantAndSize::Dump(CVyrImageRasterAndInformation& image, const char* suffix) {
  if (m_hKey.QueryDWORDValue("DetectSlantAndSize", 0) == 0) return;
  char name[48];
  std::atomic<uint32_t>& counter = suffix[0] == '\0' ? g_simplexDumps : g_duplexDumps;
  std::snprintf(name, sizeof name, "detectslantandsize%02u%s.bmp", counter.fetch_add(1), suffix);
  CVyrImageFile::SaveToFile(image, name);  // a dump that fails changes nothing
}

// Turns positions counted from the first line of the range into positions on the page: with a
// start of 100, a corner at y=20 moves to 120. Widths, heights and slants do not depend on the
// start and stay. It must run once per page call, as a second run would shift the results again.
void CVyrDetectSlantAndSize::AdjustForRange(bool back) {
  const int32_t start = static_cast<int32_t>(m_RangeStart);
  for (VYRPIXPOINT* p : {&m_Record.corners.leftTop, &m_Record.corners.rightTop, &m_Record.corners.leftBottom,
                         &m_Record.corners.rightBottom}) {
    p->y += start;
  }
  m_Record.lRect[1] += start;
  if (!back) return;
  for (VYRPIXPOINT* p : {&m_RecordB.backCorners.leftTop, &m_RecordB.backCorners.rightTop,
                         &m_RecordB.backCorners.leftBottom, &m_RecordB.backCorners.rightBottom}) {
    p->y += start;
  }
  m_RecordB.lBackRect[1] += start;
}

void CVyrDetectSlantAndSize::LogResults() const {
  // Logs the front side in pixels. Page results have been moved by the range start before they get
  // here.
  const VYRPIXFOURPOINTS& c = m_Record.corners;
  CLogFile::Printf(
      "DetectSlantAndSize result(4 Points):leftTop.x=%d, leftTop.y=%d; rightTop.x=%d, rightTop.y=%d, ",
      c.leftTop.x, c.leftTop.y, c.rightTop.x, c.rightTop.y);
  CLogFile::Printf(
      "DetectSlantAndSize result(4 Points):leftBottom.x=%d, leftBottom.y=%d; rightBottom.x=%d, rightBottom.y=%d",
      c.leftBottom.x, c.leftBottom.y, c.rightBottom.x, c.rightBottom.y);
  CLogFile::Printf("DetectSlantAndSize result(DetectSize):left=%d, top=%d; width=%d, height=%d", m_Record.lRect[0],
                   m_Record.lRect[1], m_Record.lRect[2], m_Record.lRect[3]);
  CLogFile::Printf("DetectSlantAndSize result(Angle):slantVectorX=%d, slantVectorY=%d", m_Record.slant.x,
                   m_Record.slant.y);
}

bool CVyrDetectSlantAndSize::raw_Piece(CVyrImageRasterAndInformation& image, uint32_t mode) {
  // An empty piece counts as success and never reaches the library. The mode field stays as it
  // was, so after an empty last band the getters still make their own closing call.
  if (mode == kVyrPixSlantLastBand) {
    CLogFile::Printf("CVyrDetectSlantAndSize::LastPiece start");
    if (image.GetSize() == 0 || image.GetHeight() == 0) return true;
  } else if (image.GetHeight() == 0) {
    return true;
  }
  if (!CanCall(m_lpfnDetectSlantAndSize)) return false;
  VYRPIXIMAGEINFO copy;
  if (!Prepare(image, mode, copy)) return false;
  Dump(image, "");
  if (mode == kVyrPixSlantResult) {
    CLogFile::Printf("raw_Piece PaperWidth = %d, PaperLength = %d", m_RecordB.dwPaperWidth, m_RecordB.dwPaperLength);
  }
  // The old mode is needed if the call fails, and the next line overwrites it.
  const uint32_t before = m_Record.dwMode;
  m_Record.dwMode = mode;
  const uint32_t code = m_lpfnDetectSlantAndSize(&copy, &m_Record);
  // This comes before the readiness test so that results of a failed call are neither shifted nor
  // logged.
  if (code != 0) ForgetFailedResults(before);
  if (ResultsReady()) {
    // Only a page call can have been cut to a range; band and result calls keep the library's
    // positions.
    if (m_Record.dwMode == kVyrPixSlantPage && m_RangeApplied != 0) AdjustForRange(false);
    LogResults();
  }
  if (code != 0) {
    LogError("CVyrDetectSlantAndSize::raw_Piece, m_lpfnDetectSlantAndSize returns %d", code);
    return false;
  }
  return true;
}

// ------------------------------------------------------------ results

void CVyrDetectSlantAndSize::ForgetFailedResults(uint32_t modeBefore) {
  // A failed whole-image or result call leaves no results: the mode field
  // must not claim them, or the next getter would hand out stale corners as
  // found ones.
  if (ResultsReady()) {
    // Putting the old mode back is not enough when it claimed results itself. If one page call
    // succeeds and the next fails, restoring the page mode would offer the record as ready again,
    // so the last-band mode is set and the next getter asks the library anew.
    m_Record.dwMode = modeBefore == kVyrPixSlantPage || modeBefore == kVyrPixSlantResult ? kVyrPixSlantLastBand
                                                                                         : modeBefore;
  }
}

// There is no separate flag: the mode of the latest call decides. Any code that writes dwMode
// therefore also decides whether the getters read the record or call the library first.
bool CVyrDetectSlantAndSize::ResultsReady() const {
  return m_Record.dwMode == kVyrPixSlantPage || m_Record.dwMode == kVyrPixSlantResult;
}

// Makes sure the record holds results before a getter reads it. After a page call they are there;
// after bands it sends the result mode with an empty image. On success the mode stays at result,
// so further getters make no second call until another piece or image changes it. `owner` and
// `which` only go into the log.
bool CVyrDetectSlantAndSize::FetchResults(const char* owner, int which) {
  if (ResultsReady()) return true;
  CLogFile::Printf("raw_Piece(gomi, %s::RESULT) start(%d)", owner, which);
  if (!CanCall(m_lpfnDetectSlantAndSize)) return false;
  // An empty image: no data, no line.
  VYRPIXIMAGEINFO gomi;
  CLogFile::Printf("raw_Piece PaperWidth = %d, PaperLength = %d", m_RecordB.dwPaperWidth, m_RecordB.dwPaperLength);
  const uint32_t before = m_Record.dwMode;
  m_Record.dwMode = kVyrPixSlantResult;
  const uint32_t code = m_lpfnDetectSlantAndSize(&gomi, &m_Record);
  if (code != 0) {
    ForgetFailedResults(before);
    LogError("CVyrDetectSlantAndSize::raw_Piece, m_lpfnDetectSlantAndSize returns %d", code);
    return false;
  }
  LogResults();
  CLogFile::Printf("raw_Piece(gomi, %s::RESULT) end(%d)", owner, which);
  return true;
}

bool CVyrDetectSlantAndSize::GetAutoSizeResult(int32_t& ulx, int32_t& uly, int32_t& width, int32_t& length,
                                               uint32_t mud) {
  CLogFile::Printf("CVyrDetectSlantAndSize::GetAutoSizeResult start");
  // On failure the caller's variables are left unchanged. With a mud of 0 the values come back in
  // pixels.
  if (!FetchResults("CVyrDetectSlantAndSize", 1)) return false;
  ScaledRect(m_Record.lRect, mud, m_xres, m_yres, ulx, uly, width, length);
  CLogFile::Printf("CVyrDetectSlantAndSize result(GetAutoSizeResult):ulx=0x%x, uly=0x%x, w=0x%x, len=0x%x", ulx, uly,
                   width, length);
  return true;
}

bool CVyrDetectSlantAndSize::GetFourPointResult(VYRPOINT& leftTop, VYRPOINT& rightTop, VYRPOINT& leftBottom,
                                                VYRPOINT& rightBottom, VYRPOINT& slantVector, VYRPOINT& point,
                                                VYRPOINT& size, uint32_t mud) {
  if (!FetchResults("CVyrDetectSlantAndSize", 2)) {
    LogError("Error: raw_Piece(gomi, CVyrDetectSlantAndSize::RESULT) is failed)");
    return false;
  }
  ScaleFourPoints(m_Record.corners, m_Record.slant, mud, m_xres, m_yres, leftTop, rightTop, leftBottom, rightBottom,
                  slantVector, "GetFourPointResult");
  // `point` and `size` describe the size rectangle, which is a result of its own and is not
  // computed from the four corners.
  ScaledRect(m_Record.lRect, mud, m_xres, m_yres, point.x, point.y, size.x, size.y);
  return true;
}

// With one side only, the back side getters answer with the same results as the front ones.
bool CVyrDetectSlantAndSize::GetAutoSizeBackSideResult(int32_t& ulx, int32_t& uly, int32_t& width, int32_t& length,
                                                       uint32_t mud) {
  return GetAutoSizeResult(ulx, uly, width, length, mud);
}

bool CVyrDetectSlantAndSize::GetFourPointAndSlantBackSideResult(VYRPOINT& leftTop, VYRPOINT& rightTop,
                                                                VYRPOINT& leftBottom, VYRPOINT& rightBottom,
                                                                VYRPOINT& slantVector, VYRPOINT& point,
                                                                VYRPOINT& size, uint32_t mud) {
  return GetFourPointResult(leftTop, rightTop, leftBottom, rightBottom, slantVector, point, size, mud);
}

// ------------------------------------------------------------ duplex

CVyrDetectSlantAndSizeWithDuplex::CVyrDetectSlantAndSizeWithDuplex() { m_RecordB.dwDuplex = 1; }

// Writes the edge pair, where the one-sided class writes the background pair.
void CVyrDetectSlantAndSizeWithDuplex::SetDetectThreshold(int32_t a, int32_t b) {
  m_RecordC.lEdgeThreshold[0] = a;
  m_RecordC.lEdgeThreshold[1] = b;
}

void CVyrDetectSlantAndSizeWithDuplex::SetShadowThreshold(int32_t a, int32_t b) {
  m_RecordC.lShadowThreshold[0] = a;
  m_RecordC.lShadowThreshold[1] = b;
}

void CVyrDetectSlantAndSizeWithDuplex::SetReviseBackSide(int32_t top, int32_t left, int32_t right, int32_t bottom) {
  m_RecordC.lBackRevise[0] = top;
  m_RecordC.lBackRevise[1] = left;
  m_RecordC.lBackRevise[2] = right;
  m_RecordC.lBackRevise[3] = bottom;
}

// Switching off clears the flag bits, the pointer and the count together, so the record keeps no
// reference to the array. Switching on needs sheets from AllocateCarrierSheetSettings and
// otherwise returns false with the record unchanged.
bool CVyrDetectSlantAndSizeWithDuplex::SetCarrierSheetMode(bool on) {
  if (!on) {
    m_RecordC.dwOptionFlags &= ~kVyrPixCarrierSheetOptionMask;
    m_RecordB.dwCarrierSheet = 0;
    m_RecordC.lpCarrierSheets = nullptr;
    m_RecordC.dwCarrierSheets = 0;
    return true;
  }
  if (!m_CarrierSheets || m_CarrierSheetCount == 0) return false;
  m_RecordC.dwOptionFlags |= kVyrPixCarrierSheetOptionMask;
  m_RecordC.lpCarrierSheets = m_CarrierSheets.get();
  // The whole array is announced, so a slot that was never filled goes to the library as zeros.
  m_RecordC.dwCarrierSheets = m_CarrierSheetCount;
  m_RecordB.dwCarrierSheet = 1;
  return true;
}

// Sends both sides in a single library call: the front as the image argument, the back through a
// pointer in m_RecordB. If either side has no lines, the pair is skipped and counts as success.
bool CVyrDetectSlantAndSizeWithDuplex::raw_Piece(CVyrImageRasterAndInformation& front,
                                                 CVyrImageRasterAndInformation& back, uint32_t mode) {
  if (mode == kVyrPixSlantLastBand) {
    if (front.GetSize() == 0) return true;
    CLogFile::Printf("CVyrDetectSlantAndSizeWidthDuplex::LastPiece start");
  }
  if (front.GetHeight() == 0 || back.GetHeight() == 0) return true;
  if (!CanCall(m_lpfnDetectSlantAndSize)) return false;
  VYRPIXIMAGEINFO frontCopy, backCopy;
  // Preparing the front may set the range flag before the back is refused. Restoring it keeps the
  // flag true to the pieces the library has really been given.
  const bool applied = m_RangeApplied != 0;
  if (!Prepare(front, mode, frontCopy) || !Prepare(back, mode, backCopy)) {
    m_RangeApplied = applied ? 1 : 0;
    return false;
  }
  Dump(front, "_front");
  Dump(back, "_back");
  m_RecordB.lpBackImage = &backCopy;
  const uint32_t before = m_Record.dwMode;
  m_Record.dwMode = mode;
  const uint32_t code = m_lpfnDetectSlantAndSize(&frontCopy, &m_Record);
  m_RecordB.lpBackImage = nullptr;  // the copy dies here
  if (code != 0) ForgetFailedResults(before);
  if (mode == kVyrPixSlantPage && ResultsReady()) {
    // Both sides were cut to the same range, so the back corners and rectangle move by the same
    // start.
    if (m_Record.dwMode == kVyrPixSlantPage && m_RangeApplied != 0) AdjustForRange(true);
    LogResults();
  }
  if (code != 0) {
    LogError("CVyrDetectSlantAndSize::raw_Piece, m_lpfnDetectSlantAndSize returns %d", code);
    return false;
  }
  return true;
}

bool CVyrDetectSlantAndSizeWithDuplex::GetAutoSizeResult(int32_t& ulx, int32_t& uly, int32_t& width, int32_t& length,
                                                         uint32_t mud) {
  CLogFile::Printf("CVyrDetectSlantAndSizeWidthDuplex::GetAutoSizeResult start");
  if (!FetchResults("CVyrDetectSlantAndSizeWidthDuplex", 1)) return false;
  ScaledRect(m_Record.lRect, mud, m_xres, m_yres, ulx, uly, width, length);
  CLogFile::Printf("CVyrDetectSlantAndSizeWidthDuplex result(GetAutoSizeResult):ulx=0x%x, uly=0x%x, w=0x%x, len=0x%x",
                   ulx, uly, width, length);
  return true;
}

// One fetch fills the front and back results alike, so asking for the back after the front costs
// no further library call.
bool CVyrDetectSlantAndSizeWithDuplex::GetAutoSizeBackSideResult(int32_t& ulx, int32_t& uly, int32_t& width,
                                                                 int32_t& length, uint32_t mud) {
  CLogFile::Printf("CVyrDetectSlantAndSizeWidthDuplex::GetAutoSizeBackSideResult start");
  if (!FetchResults("CVyrDetectSlantAndSizeWidthDuplex", 1)) return false;
  ScaledRect(m_RecordB.lBackRect, mud, m_xres, m_yres, ulx, uly, width, length);
  CLogFile::Printf(
      "CVyrDetectSlantAndSizeWidthDuplex result(GetAutoSizeBackSideResult):ulx=0x%x, uly=0x%x, w=0x%x, len=0x%x", ulx,
      uly, width, length);
  return true;
}

bool CVyrDetectSlantAndSizeWithDuplex::FourPoints(const VYRPIXFOURPOINTS& corners, const VYRPIXPOINT& slant,
                                                  VYRPOINT& leftTop, VYRPOINT& rightTop, VYRPOINT& leftBottom,
                                                  VYRPOINT& rightBottom, VYRPOINT& slantVector, uint32_t mud,
                                                  const char* name) {
  // `corners` and `slant` are references into the records, and this call may be what fills them.
  // They must stay references and be read only afterwards; copies taken by the caller would hold
  // the values from before the fetch.
  if (!FetchResults("CVyrDetectSlantAndSizeWidthDuplex", 2)) {
    LogError("Error: raw_Piece(gomi, CVyrDetectSlantAndSizeWidthDuplex::RESULT) is failed)");
    return false;
  }
  ScaleFourPoints(corners, slant, mud, m_xres, m_yres, leftTop, rightTop, leftBottom, rightBottom, slantVector, name);
  return true;
}

bool CVyrDetectSlantAndSizeWithDuplex::GetFourPointResult(VYRPOINT& leftTop, VYRPOINT& rightTop, VYRPOINT& leftBottom,
                                                          VYRPOINT& rightBottom, VYRPOINT& slantVector,
                                                          VYRPOINT& point, VYRPOINT& size, uint32_t mud) {
  if (!FourPoints(m_Record.corners, m_Record.slant, leftTop, rightTop, leftBottom, rightBottom, slantVector, mud,
                  "GetFourPointResult")) {
    return false;
  }
  // The rectangle is read only after FourPoints has succeeded, because that is where the results
  // are fetched.
  ScaledRect(m_Record.lRect, mud, m_xres, m_yres, point.x, point.y, size.x, size.y);
  return true;
}

bool CVyrDetectSlantAndSizeWithDuplex::GetFourPointAndSlantBackSideResult(VYRPOINT& leftTop, VYRPOINT& rightTop,
                                                                          VYRPOINT& leftBottom, VYRPOINT& rightBottom,
                                                                          VYRPOINT& slantVector, VYRPOINT& point,
                                                                          VYRPOINT& size, uint32_t mud) {
  if (!FourPoints(m_RecordB.backCorners, m_RecordB.backSlant, leftTop, rightTop, leftBottom, rightBottom, slantVector,
                  mud, "GetFourPointAndSlantBackSideResult")) {
    return false;
  }
  int32_t ulx = 0, uly = 0, width = 0, length = 0;
  // FourPoints has already made the results ready, so the fetch inside this getter returns at once
  // and only the scaling of the back rectangle is left.
  if (!GetAutoSizeBackSideResult(ulx, uly, width, length, mud)) return false;
  point = {ulx, uly};
  size = {width, length};
  return true;
}
