// The black-background step of the page filter: everything outside the
// page's four detected corners becomes black (0).
//
// Method: the lines above the upper corners and below the lower ones are
// cleared whole; on every line between, the span inside the page lies
// between the edges the line crosses (integer crossings of the corner
// lines), and the bytes left and right of it are cleared. An edge that
// runs level (its two corners on one line) crosses no line and so bounds
// no span; a side left without any bounding edge takes the corners'
// outermost x. Cost: one pass over the bytes cleared, constant work a line.
#include <algorithm>
#include <cstring>

#include "filters/VyrEditPageFilter.h"
#include "foundation/log/LogFile.h"
#include "settings/VyrSetting.h"

namespace {

struct Point {
  int64_t x;
  int64_t y;
};

int64_t Clamp(int64_t value, int64_t high) { return std::clamp<int64_t>(value, 0, high); }

// Where the line through p and q crosses line y; false when it runs level.
bool Crossing(const Point& p, const Point& q, int64_t y, int64_t& x) {
  if (p.y == q.y) return false;
  x = p.x + (p.x - q.x) * (y - p.y) / (p.y - q.y);
  return true;
}

// The larger (or smaller) of the crossings that exist; `fallback` when
// neither does.
int64_t Bound(bool haveA, int64_t a, bool haveB, int64_t b, bool larger, int64_t fallback) {
  if (haveA && haveB) return larger ? std::max(a, b) : std::min(a, b);
  if (haveA) return a;
  if (haveB) return b;
  return fallback;
}

// Per-line edits stay inside the bytes only when the buffer holds every
// line at its natural length.
bool HoldsWholeLines(CVyrImageRaster& image) {
  return image.GetPtr() != nullptr && image.GetLineSize64() >= image.GetNaturalLineSize64() &&
         uint64_t{image.GetSize()} >= image.GetLineSize64() * image.GetHeight();
}

constexpr uint8_t kKeepFrom[8] = {0xFF, 0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x03, 0x01};

void ClearBinaryLine(uint8_t* line, int64_t lineBytes, int64_t width, int64_t left, int64_t right) {
  if (left > 0) {
    std::memset(line, 0, static_cast<size_t>(std::min(left / 8, lineBytes)));
    if (left % 8 != 0 && left / 8 < lineBytes) line[left / 8] &= kKeepFrom[left % 8];
  }
  if (right < width) {
    const int64_t from = std::min((right + 7) / 8, lineBytes);
    std::memset(line + from, 0, static_cast<size_t>(lineBytes - from));
    if (right % 8 != 0 && right / 8 < lineBytes) line[right / 8] &= static_cast<uint8_t>(~kKeepFrom[right % 8]);
  }
}

void ClearLine(uint8_t* line, int64_t pixelBytes, int64_t width, int64_t left, int64_t right) {
  std::memset(line, 0, static_cast<size_t>(left * pixelBytes));
  if (right < width) std::memset(line + right * pixelBytes, 0, static_cast<size_t>((width - right) * pixelBytes));
}

}  // namespace

bool CVyrEditPageFilter::ChangeBackgroundColorToBlack(CVyrImageRasterAndInformation& image, uint32_t, uint32_t) {
  CLogFile::Printf("ChangeBackgroundColorToBlack start");
  const int32_t state = GetFilterState_ChangeBackgroundColorToBlack(image);
  if (state != FILTERSTATE_NOTYET) {
    CLogFile::Printf("CVyrEditPageFilter::ChangeBackgroundColorToBlack exit (state=%s)", GetFilterStateName(state));
    return true;
  }
  const DETECTSLANTRESULT* slant = image.GetDetectSlantResult();
  if (slant == nullptr) {
    LogError("CVyrEditPageFilter::ChangeBackgroundColorToBlack, DETECTSLANTRESULT is null");
    return false;
  }
  const int64_t mud = m_pSetting->GetMUD();
  const int64_t xres = image.GetXResolution();
  const int64_t yres = image.GetYResolution();
  const uint32_t bps = image.GetBps();
  if (mud == 0 || xres == 0 || yres == 0 || !HoldsWholeLines(image) || (bps != 1 && bps % 8 != 0)) {
    LogError("CVyrEditPageFilter::ChangeBackgroundColorToBlack, the page cannot be cleared (mud=%d, xres=%d, "
             "yres=%d, bps=%d)",
             static_cast<int>(mud), static_cast<int>(xres), static_cast<int>(yres), static_cast<int>(bps));
    return false;
  }
  auto pixels = [&](const VYRPOINT& p) { return Point{p.x * xres / mud, p.y * yres / mud}; };
  const Point ul = pixels(slant->UpperLeft);
  const Point ur = pixels(slant->UpperRight);
  const Point ll = pixels(slant->LowerLeft);
  const Point lr = pixels(slant->LowerRight);
  const int64_t width = image.GetWidth();
  const int64_t height = image.GetHeight();
  const int64_t lineBytes = image.GetLineSize64();
  uint8_t* const data = image.GetPtr();

  const int64_t top = Clamp(std::min(ul.y, ur.y), height);
  const int64_t bottom = Clamp(std::max(ll.y, lr.y), height);
  std::memset(data, 0, static_cast<size_t>(top * lineBytes));
  if (bottom > top) std::memset(data + bottom * lineBytes, 0, static_cast<size_t>((height - bottom) * lineBytes));

  const int64_t outerLeft = std::min({ul.x, ur.x, ll.x, lr.x});
  const int64_t outerRight = std::max({ul.x, ur.x, ll.x, lr.x});
  const int64_t pixelBytes = int64_t{bps} * image.GetSpp() / 8;
  for (int64_t y = top; y < bottom; ++y) {
    int64_t left = 0;
    int64_t right = 0;
    if (ul.y == ur.y) {
      left = ul.x;
      right = ur.x;
    } else {
      int64_t a = 0, b = 0, c = 0, d = 0;
      const bool haveA = Crossing(ul, ur, y, a);
      const bool haveB = Crossing(ur, lr, y, b);
      const bool haveC = Crossing(lr, ll, y, c);
      const bool haveD = Crossing(ll, ul, y, d);
      if (ur.y < ul.y) {
        left = Bound(haveA, a, haveD, d, true, outerLeft);
        right = Bound(haveB, b, haveC, c, false, outerRight);
      } else {
        left = Bound(haveC, c, haveD, d, true, outerLeft);
        right = Bound(haveA, a, haveB, b, false, outerRight);
      }
    }
    left = Clamp(left, width);
    right = Clamp(right, width);
    uint8_t* line = data + y * lineBytes;
    if (bps == 1) {
      ClearBinaryLine(line, lineBytes, width, left, right);
    } else {
      ClearLine(line, pixelBytes, width, left, right);
    }
  }
  image.SetProcessFlag(ProcessList_ChangeBackgroundColorToBlack, VYR_PROCESS_DONE);
  CLogFile::Printf("ChangeBackgroundColorToBlack end");
  return true;
}
