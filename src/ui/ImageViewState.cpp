/*
 * Keeps an image pane's page record, zoom factor and centre point and turns them into a picture
 * ready to draw. SetImage, the zoom methods and Scroll change that state and end in the virtual
 * Redraw. PreparePicture, left for the derived class to call, settles the factor and centre
 * against the current client size and has MakeViewBitmap scale the visible part. It writes both
 * back, so the next zoom or scroll starts from what was last prepared.
 */
#include "ui/ImageViewState.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

uint32_t CImageViewState::SetBackColor(uint32_t colour) { return std::exchange(m_crBack, colour); }

// The copy is shallow: lpData still points at the caller's pixels, which must stay valid until
// Close or the next SetImage.
VYRIMAGEINFO CImageViewState::LeadingFields(const VYRIMAGEINFO& record) {
  VYRIMAGEINFO copy = record;
  // The pane takes the fields through the file type; the compression stays
  // too, as the scaler refuses compressed data by it.
  copy.lCompArgument = 0;
  copy.lPixelFlavor = 0;
  copy.lRealImageHeight = 0;
  std::fill(std::begin(copy.byReserved88), std::end(copy.byReserved88), uint8_t{0});
  return copy;
}

int32_t CImageViewState::SetImage(const VYRIMAGEINFO& record, bool resetCentre) {
  // Must come before the new record is stored, since Close clears m_img and the state.
  Close();
  m_img = LeadingFields(record);
  m_nState = kShowing;
  if (resetCentre) {
    m_nCentreX = 0;
    m_nCentreY = 0;
  }
  return Redraw();
}

int32_t CImageViewState::Zoom(int32_t mode) {
  m_nZoomMode = mode;
  // Doubling starts from the stored factor, including one PreparePicture fitted: 0.4 becomes 0.8.
  // Mode 4 leaves the factor alone here, as PreparePicture computes it.
  if (mode == kZoomIn) m_dZoomFactor *= 2.0;
  if (mode == kZoomOut) m_dZoomFactor /= 2.0;
  return SetZoom(m_dZoomFactor);
}

int32_t CImageViewState::SetZoom(double factor) {
  m_dZoomFactor = std::clamp(factor, kMinFactor, kMaxFactor);
  int32_t cw = 0;
  int32_t ch = 0;
  GetClientSize(cw, ch);
  // ClampCentre uses only the rectangle's size, so the centre need not be inside the page yet.
  // With nothing shown the page size is 0 and the centre ends at (0, 0).
  const PaneRect visible =
      VisibleRect(m_dZoomFactor, m_nCentreX, m_nCentreY, cw, ch, m_img.lWidth, m_img.lHeight);
  ClampCentre(visible, m_img.lWidth, m_img.lHeight, m_nCentreX, m_nCentreY);
  return Redraw();
}

int32_t CImageViewState::SetZoomKeepingFactor() {
  // Set directly, because Zoom(kZoomIn) would also double the factor.
  m_nZoomMode = kZoomIn;
  return SetZoom(m_dZoomFactor);
}

int32_t CImageViewState::Scroll(int32_t dx, int32_t dy) {
  if (m_nState != kShowing) return kInvalidName;
  if (!HasClientWindow()) return kInvalidHandle;
  int32_t cw = 0;
  int32_t ch = 0;
  GetClientSize(cw, ch);
  const PaneRect visible =
      VisibleRect(m_dZoomFactor, m_nCentreX, m_nCentreY, cw, ch, m_img.lWidth, m_img.lHeight);
  m_nCentreX += dx;
  m_nCentreY += dy;
  ClampCentre(visible, m_img.lWidth, m_img.lHeight, m_nCentreX, m_nCentreY);
  return Redraw();
}

// When the answer is false, neither output is written.
bool CImageViewState::GetCurrentImageInfo(VYRIMAGEINFO* record, PaneRect* displayed) const {
  if (m_nState != kShowing) return false;
  if (record != nullptr) *record = m_img;
  if (displayed != nullptr) *displayed = m_rcDisplayed;
  return true;
}

// Forgets the data pointer without freeing the pixels, which the pane does not own. Centre,
// factor, mode and back colour survive for the next page.
void CImageViewState::Close() {
  m_img = VYRIMAGEINFO{};
  m_rcDisplayed = PaneRect{};
  m_nState = kNothing;
}

double CImageViewState::FitFactor(int32_t cw, int32_t ch, int32_t w, int32_t h) {
  if (w < 1 || h < 1) return 1.0;
  // The tighter axis decides: a 2000 × 1000 page in an 800 × 600 window gives min(0.4, 0.6) = 0.4.
  return std::min(static_cast<double>(cw) / w, static_cast<double>(ch) / h);
}

namespace {

// One axis of the visible rectangle: its first pixel and its length.
std::pair<int32_t, int32_t> VisibleSpan(double z, int32_t centre, int32_t client, int32_t size) {
  // Window pixels over the factor are page pixels: 800 at factor 2 shows 400. The limit is applied
  // in double, before the cast, as a tiny factor can push the quotient past int32_t.
  int32_t length = static_cast<int32_t>(std::clamp(static_cast<double>(client) / z, 0.0, static_cast<double>(size)));
  int32_t first = std::max(static_cast<int32_t>(centre - length * 0.5), 0);
  if (first >= size) first = size - 1;
  // A span running over the far edge slides back at full length: size 1000, length 400 and centre
  // 950 give first 750, moved to 600.
  if (first + length > size) {
    first = size - length;
    if (first < 0) {
      first = 0;
      length = size;
    }
  }
  return {first, length};
}

}  // namespace

PaneRect CImageViewState::VisibleRect(double z, int32_t cx, int32_t cy, int32_t cw, int32_t ch, int32_t w,
                                      int32_t h) {
  if (w < 1 || h < 1 || z <= 0.0) return PaneRect{};
  const auto [left, sw] = VisibleSpan(z, cx, cw, w);
  const auto [top, sh] = VisibleSpan(z, cy, ch, h);
  return PaneRect{left, top, left + sw, top + sh};
}

void CImageViewState::ClampCentre(const PaneRect& visible, int32_t w, int32_t h, int32_t& cx, int32_t& cy) {
  // With 400 of 1000 columns visible the centre stays within 200..800.
  cx = std::min(std::max(cx, visible.Width() / 2), w - visible.Width() / 2);
  cy = std::min(std::max(cy, visible.Height() / 2), h - visible.Height() / 2);
}

int32_t CImageViewState::PreparePicture(PanePicture& picture) {
  if (m_nState != kShowing || m_img.lpData == nullptr) return kInvalidName;
  if (!HasClientWindow()) return kInvalidHandle;
  int32_t cw = 0;
  int32_t ch = 0;
  GetClientSize(cw, ch);
  const int32_t w = m_img.lWidth;
  const int32_t h = m_img.lHeight;
  if (m_nZoomMode == kFitPage) m_dZoomFactor = std::clamp(FitFactor(cw, ch, w, h), kMinFactor, kMaxFactor);
  const double z = m_dZoomFactor;
  PaneRect visible = VisibleRect(z, m_nCentreX, m_nCentreY, cw, ch, w, h);
  ClampCentre(visible, w, h, m_nCentreX, m_nCentreY);
  // Taken again because the clamp may have moved the centre. The displayed rectangle is stored
  // before scaling, so it changes even when MakeViewBitmap fails.
  visible = VisibleRect(z, m_nCentreX, m_nCentreY, cw, ch, w, h);
  m_rcDisplayed = visible;

  // 400 visible columns at factor 2 give 802, cut to a client width of 800. The lower bound of 1
  // avoids an empty target, which the scaler refuses.
  const int32_t dw = std::clamp(static_cast<int32_t>((visible.Width() + 1) * z), 1, std::max(cw, 1));
  const int32_t dh = std::clamp(static_cast<int32_t>((visible.Height() + 1) * z), 1, std::max(ch, 1));
  // The last column and row of the visible part are left out, as the pane
  // always did; a part one pixel wide keeps its one column.
  const vyrui::SourcePart part{visible.left, visible.top, std::max(visible.Width() - 1, 1),
                               std::max(visible.Height() - 1, 1)};
  if (const int32_t code = vyrui::MakeViewBitmap(m_img, part, dw, dh, picture.bitmap); code != kOk) return code;
  // The device-independent bitmap wants blue first. Plane-ordered pages
  // come out of the scaler in that order already; interleaved ones keep
  // the page's red-first order and are turned here.
  if (picture.bitmap.spp == 3 && m_img.lRGBOrder != LINE_ORDER) {
    for (int32_t y = 0; y < picture.bitmap.height; ++y) {
      uint8_t* line = picture.bitmap.bytes.data() + static_cast<size_t>(y) * picture.bitmap.sync;
      for (int32_t x = 0; x < picture.bitmap.width; ++x) std::swap(line[3 * x], line[3 * x + 2]);
    }
  }
  // Centres a bitmap smaller than the window: 400 rows in 600 leave y = 100.
  picture.x = (cw - picture.bitmap.width) / 2;
  picture.y = (ch - picture.bitmap.height) / 2;
  return kOk;
}
