// CImageViewState: what the image pane knows apart from its window, and
// the arithmetic of showing a page in it.
//
// The pane shows one page at a zoom factor around a centre point (in page
// pixels). Fit-page mode takes the factor at which the whole page fits the
// window; a zoom in or out leaves that mode. The visible rectangle is the
// part of the page the window has room for at the factor, kept inside the
// page; the centre is pulled back so that the rectangle stays inside, and a
// page smaller than the window stays in its middle. The pane does not copy
// the page: it reads the pixels through the record's data pointer whenever
// it rebuilds its picture.
//
// The window side (the memory bitmap, drawing, the client size) belongs to
// the Windows pane, CImageView, which derives from this class; tests give a
// client size of their own.
#pragma once

#include <cstdint>

#include "foundation/image/VyrImageInfo.h"
#include "ui/ImageViewScaler.h"

// A part of the page, right and bottom exclusive.
struct PaneRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool operator==(const PaneRect&) const = default;
};

// The picture the pane puts on its background, and where.
struct PanePicture {
  vyrui::ViewBitmap bitmap;
  int32_t x = 0;
  int32_t y = 0;
};

class CImageViewState {
 public:
  // Results: 0 or a Windows error code.
  static constexpr int32_t kOk = 0;
  static constexpr int32_t kInvalidHandle = 6;
  static constexpr int32_t kNotEnoughMemory = 8;
  static constexpr int32_t kInvalidParameter = 87;
  static constexpr int32_t kInvalidName = 123;
  static constexpr int32_t kNotFound = 1168;

  enum ZoomMode : int32_t { kZoomIn = 0, kZoomOut = 1, kFitPage = 4 };
  static constexpr double kMinFactor = 1e-5;
  static constexpr double kMaxFactor = 1024.0;
  static constexpr uint32_t kDefaultBackColor = 0xFFFFFF;

  CImageViewState() = default;
  virtual ~CImageViewState() = default;
  CImageViewState(const CImageViewState&) = delete;
  CImageViewState& operator=(const CImageViewState&) = delete;

  // Answers the previous colour (0x00BBGGRR).
  uint32_t SetBackColor(uint32_t colour);
  uint32_t GetBackColor() const { return m_crBack; }
  // Drops what was shown, takes the record's leading fields (through the
  // file type), centres on (0, 0) when asked, then redraws.
  int32_t SetImage(const VYRIMAGEINFO& record, bool resetCentre);
  // Mode 0 doubles, 1 halves the factor, 4 fits the page; then SetZoom.
  int32_t Zoom(int32_t mode);
  // The factor limited to kMinFactor..kMaxFactor, the centre clamped, then
  // a redraw.
  int32_t SetZoom(double factor);
  // After a resize: leaves fit-page mode and keeps the factor.
  int32_t SetZoomKeepingFactor();
  double GetZoom() const { return m_dZoomFactor; }
  int32_t GetZoomMode() const { return m_nZoomMode; }
  // Moves the centre by (dx, dy) page pixels: 123 with nothing shown, 6
  // without a window.
  int32_t Scroll(int32_t dx, int32_t dy);
  // The record shown and the displayed rectangle (each may be null); false
  // with nothing shown.
  bool GetCurrentImageInfo(VYRIMAGEINFO* record, PaneRect* displayed) const;
  bool IsShowing() const { return m_nState == kShowing; }
  int32_t CentreX() const { return m_nCentreX; }
  int32_t CentreY() const { return m_nCentreY; }

  // Rebuilds the picture and draws it.
  virtual int32_t Redraw() = 0;
  // Drops everything shown.
  virtual void Close();

  // ---- the arithmetic, for any client and page size ----
  // The factor at which a W × H page fits a Cw × Ch window.
  static double FitFactor(int32_t cw, int32_t ch, int32_t w, int32_t h);
  // The visible rectangle at factor z around (cx, cy).
  static PaneRect VisibleRect(double z, int32_t cx, int32_t cy, int32_t cw, int32_t ch, int32_t w, int32_t h);
  // The centre pulled inside so that a rectangle of that size stays in
  // the page.
  static void ClampCentre(const PaneRect& visible, int32_t w, int32_t h, int32_t& cx, int32_t& cy);

 protected:
  // The window the pane draws into, and its client size.
  virtual bool HasClientWindow() const = 0;
  virtual bool GetClientSize(int32_t& cw, int32_t& ch) const = 0;
  // The steps of rebuilding the picture that need no window: the factor by
  // mode, the visible rectangle (kept as the displayed one), the bitmap
  // size, the scaling of the visible part less its last column and row,
  // and the byte order of the device-independent bitmap (blue first).
  // 123 with nothing shown, 6 without a window, else the scaler's code.
  int32_t PreparePicture(PanePicture& picture);

 private:
  static constexpr int32_t kNothing = 0;
  static constexpr int32_t kShowing = 2;

  // The record with the fields the pane takes; the rest zero.
  static VYRIMAGEINFO LeadingFields(const VYRIMAGEINFO& record);

  int32_t m_nState = kNothing;
  VYRIMAGEINFO m_img{};
  int32_t m_nZoomMode = kZoomIn;
  double m_dZoomFactor = 1.0;
  int32_t m_nCentreX = 0;
  int32_t m_nCentreY = 0;
  PaneRect m_rcDisplayed{};
  uint32_t m_crBack = kDefaultBackColor;
};
