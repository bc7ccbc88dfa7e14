// CImageView: the image pane on Windows, drawn into a child window of a
// dialog (Windows only).
//
// It keeps a memory bitmap of the window's client size: the background
// colour with the scaled picture in its middle, rebuilt whenever the page,
// the zoom or the position changes (CutImage), and copied to the window
// when asked to draw (Draw). The arithmetic is CImageViewState's.
#pragma once

#ifdef _WIN32

#include <windows.h>

#include "ui/ImageViewState.h"

class CImageView : public CImageViewState {
 public:
  CImageView() = default;
  ~CImageView() override;

  // The window drawn into; 0.
  int32_t SetClientWindow(HWND window);
  HWND GetClientWindow() const { return m_hwndClient; }
  // CutImage, then Draw when it succeeded: the first failure's code.
  int32_t Redraw() override;
  // Rebuilds the memory bitmap: 123 with nothing shown, 6 without a
  // window, the scaler's code when it fails (leaving no bitmap).
  int32_t CutImage();
  // Copies the memory bitmap to the window: 6 without a window, 1168
  // without a bitmap.
  int32_t Draw();
  void Close() override;
  bool HasMemoryBitmap() const { return m_hBitmap != nullptr; }

 protected:
  bool HasClientWindow() const override;
  bool GetClientSize(int32_t& cw, int32_t& ch) const override;

 private:
  void DeleteMemoryBitmap();

  HDC m_hMemoryDC = nullptr;
  HBITMAP m_hBitmap = nullptr;
  HWND m_hwndClient = nullptr;
};

#endif
