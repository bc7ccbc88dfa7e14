/*
 * Shows the scaled page picture in a dialog's child window through an off-screen bitmap. CutImage
 * asks the base class for the picture, paints it over the background in a memory DC, and Draw
 * copies that result to the window, so a repaint needs no new scaling. Draw depends on an earlier
 * successful CutImage; Redraw runs the two in that order. The object owns the memory DC and the
 * bitmap but not the window.
 */
#ifdef _WIN32

#include "ui/ImageView.h"

#include <cstring>
#include <vector>

namespace {

// A device-independent bitmap header for the picture, top line first, with
// the palette its depth needs: white and black for one bit, the grey ramp
// for eight.
struct PictureInfo {
  // The header must come first with the colours directly behind it, because the structure is
  // passed to GDI as a BITMAPINFO.
  BITMAPINFOHEADER header;
  RGBQUAD colours[256];
};

void DescribePicture(const vyrui::ViewBitmap& bitmap, PictureInfo& info) {
  // Clearing also supplies colour 1 of a one-bit picture, which is black (0, 0, 0), and leaves
  // biClrUsed 0 for 24-bit pictures, which have no palette.
  std::memset(&info, 0, sizeof info);
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = bitmap.width;
  // A negative height tells GDI that the first line in memory is the top one.
  info.header.biHeight = -bitmap.height;
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<WORD>(bitmap.bps * bitmap.spp);
  info.header.biCompression = BI_RGB;
  if (bitmap.bps == 1) {
    info.colours[0] = RGBQUAD{255, 255, 255, 0};
    info.header.biClrUsed = 2;
  } else if (bitmap.spp == 1) {
    for (int i = 0; i < 256; ++i) {
      const auto level = static_cast<BYTE>(i);
      info.colours[i] = RGBQUAD{level, level, level, 0};
    }
    info.header.biClrUsed = 256;
  }
}

}  // namespace

CImageView::~CImageView() { DeleteMemoryBitmap(); }

int32_t CImageView::SetClientWindow(HWND window) {
  m_hwndClient = window;
  return kOk;
}

// IsWindow catches a handle whose window has been destroyed since it was set.
bool CImageView::HasClientWindow() const { return m_hwndClient != nullptr && IsWindow(m_hwndClient); }

bool CImageView::GetClientSize(int32_t& cw, int32_t& ch) const {
  RECT client{};
  if (!HasClientWindow() || !GetClientRect(m_hwndClient, &client)) return false;
  cw = client.right - client.left;
  ch = client.bottom - client.top;
  return true;
}

int32_t CImageView::Redraw() {
  if (const int32_t code = CutImage(); code != kOk) return code;
  return Draw();
}

// Both handles are reset, so repeated calls do nothing more. The bitmap can be deleted because
// CutImage and Draw deselect it before they return.
void CImageView::DeleteMemoryBitmap() {
  if (m_hMemoryDC != nullptr) DeleteDC(m_hMemoryDC);
  if (m_hBitmap != nullptr) DeleteObject(m_hBitmap);
  m_hMemoryDC = nullptr;
  m_hBitmap = nullptr;
}

int32_t CImageView::CutImage() {
  if (!IsShowing()) return kInvalidName;
  if (!HasClientWindow()) return kInvalidHandle;
  // The old bitmap goes first, so that after a failure below Draw reports kNotFound instead of
  // showing an outdated picture.
  DeleteMemoryBitmap();
  PanePicture picture;
  if (const int32_t code = PreparePicture(picture); code != kOk) return code;
  int32_t cw = 0;
  int32_t ch = 0;
  GetClientSize(cw, ch);

  HDC window = GetDC(m_hwndClient);
  if (window == nullptr) return kInvalidHandle;
  m_hMemoryDC = CreateCompatibleDC(window);
  // Made from the window's DC, since a fresh memory DC holds a monochrome bitmap and would yield
  // another. An empty client area still gets a 1 by 1 bitmap.
  m_hBitmap = CreateCompatibleBitmap(window, cw > 0 ? cw : 1, ch > 0 ? ch : 1);
  ReleaseDC(m_hwndClient, window);
  if (m_hMemoryDC == nullptr || m_hBitmap == nullptr) {
    DeleteMemoryBitmap();
    return kNotEnoughMemory;
  }
  HGDIOBJ previous = SelectObject(m_hMemoryDC, m_hBitmap);
  const RECT all{0, 0, cw, ch};
  HBRUSH back = CreateSolidBrush(GetBackColor());
  FillRect(m_hMemoryDC, &all, back);
  DeleteObject(back);
  PictureInfo info;
  DescribePicture(picture.bitmap, info);
  // Source and target sizes are equal, so GDI copies pixel for pixel; the scaling is already done.
  StretchDIBits(m_hMemoryDC, picture.x, picture.y, picture.bitmap.width, picture.bitmap.height, 0, 0,
                picture.bitmap.width, picture.bitmap.height, picture.bitmap.bytes.data(),
                reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
  // GDI cannot delete a bitmap that is selected into a DC, so the previous one goes back in.
  SelectObject(m_hMemoryDC, previous);
  return kOk;
}

int32_t CImageView::Draw() {
  if (!HasClientWindow()) return kInvalidHandle;
  if (m_hBitmap == nullptr || m_hMemoryDC == nullptr) return kNotFound;
  int32_t cw = 0;
  int32_t ch = 0;
  GetClientSize(cw, ch);
  HDC window = GetDC(m_hwndClient);
  if (window == nullptr) return kInvalidHandle;
  HGDIOBJ previous = SelectObject(m_hMemoryDC, m_hBitmap);
  BitBlt(window, 0, 0, cw, ch, m_hMemoryDC, 0, 0, SRCCOPY);
  SelectObject(m_hMemoryDC, previous);
  ReleaseDC(m_hwndClient, window);
  return kOk;
}

void CImageView::Close() {
  // Frees the GDI objects before the base class closes; m_hwndClient is left as it is.
  DeleteMemoryBitmap();
  CImageViewState::Close();
}

#endif
