// CPrescanDlg: the prescan dialog (template 103, Windows only).
//
// In prescan mode it shows the processed page and lets the user change
// brightness and contrast before the scan goes on; for an error page
// (caption "Tarvolan") it shows the page the scanner reported and asks
// whether to go on, keeping or discarding the page. It runs modally on a
// user-interface thread of its own and is driven by the six private
// messages of the page stage's controller. It never ends itself: the
// buttons only set answers, which the controller collects with
// WM_PRESCAN_EXCHANGE; WM_PRESCAN_CLOSE ends it.
//
// The zoom buttons are of the control library's decorated button class,
// so the dialog holds that library (vyrwidgets.dll) for its life; without
// it the template cannot be made.
#pragma once

#ifdef _WIN32

#include <windows.h>

#include <cstdint>

#include "foundation/system/VyrLibrary.h"
#include "pipeline/VyrPrescanController.h"
#include "ui/Dlg.h"
#include "ui/ImageView.h"
#include "ui/PrescanDialogRules.h"

class CVyrImageRaster;

class CPrescanDlg : public CDlg {
 public:
  static constexpr const char* kControlLibraryName = "vyrwidgets.dll";
  static constexpr const char* kPaneProperty = "ParentClass";
  static constexpr uint32_t kPaneBackColor = 0xC0C0C0;
  static constexpr UINT_PTR kRedrawTimer = 100;
  static constexpr UINT kRedrawDelayMs = 50;
  static constexpr int32_t kMaxZoomLevel = 5;
  static constexpr int32_t kMinZoomLevel = -5;
  // The host record reaches its value-range callback from this size on.
  static constexpr uint64_t kValueRangeRecordSize = 80;

  CPrescanDlg();
  ~CPrescanDlg() override;

  // Given by the controller before the dialog starts: the event signalled
  // once the dialog exists, and where it writes its window handle.
  void SetStartSignal(HANDLE event, HWND* windowField) {
    m_hStartEvent = event;
    m_pWindowField = windowField;
  }

  BOOL OnInitDialog(WPARAM wParam, LPARAM lParam) override;
  void OnCommand(WORD id, WORD code, HWND control) override;
  void OnSize(UINT type, int width, int height) override;
  BOOL OnHScroll(WORD code, WORD position, HWND sender) override;
  BOOL OnVScroll(WORD code, WORD position, HWND sender) override;
  void OnGetMinMaxInfo(MINMAXINFO* info) override;
  void OnTimer(WPARAM id, LPARAM lParam) override;
  BOOL OnDrawItem(UINT id, DRAWITEMSTRUCT* item) override;
  void OnOK() override;
  void OnCancel() override;
  INT_PTR WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int GetTemplateId() const override;
  // WM_PRESCAN_REDRAW: 1 when the pane shows a page, else 0.
  virtual LRESULT OnRedraw();

  bool IsControlLibraryLoaded() const { return m_ControlLibrary.GetModule() != nullptr; }

 private:
  // The private messages.
  LRESULT OnSetImage(CVyrImageRaster* image);
  LRESULT OnExchange(PRESCANDIALOGDATA* data);
  void OnSettings(const PRESCANDIALOGDATA* data);
  void OnEnableView(bool enable);
  // Answers a message through DWLP_MSGRESULT.
  INT_PTR Answer(LRESULT result);

  void ReadValueRanges();
  void SetupValueControls(int label, int trackbar, int spin, int edit, const vyrui::PrescanValueRange& range,
                          bool enabled);
  void SyncTrackbarFromEdit(int edit, int trackbar, const vyrui::PrescanValueRange& range);
  void WriteEditNumber(int edit, int32_t value);
  int32_t ReadEditNumber(int edit) const;
  void ZoomPane(int32_t mode, int32_t step);
  void UpdateScrollBars();
  void LayoutControls();
  void PrepareZoomButton(int id, int icon);
  void ScrollPane(HWND sender, int bar);
  static LRESULT CALLBACK PaneSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  CVyrLibrary m_ControlLibrary;
  HANDLE m_hStartEvent = nullptr;
  HWND* m_pWindowField = nullptr;
  vyrui::PrescanAnswers m_Answers;
  vyrui::PrescanValueRange m_Brightness;
  vyrui::PrescanValueRange m_Contrast;
  bool m_bBrightnessEnabled = true;
  bool m_bContrastEnabled = true;
  RECT m_rcInitialWindow{};
  RECT m_rcInitialClient{};
  RECT m_rcInitialPane{};
  RECT m_rcInitialLabel{};
  HWND m_hSizeGrip = nullptr;
  bool m_bDrawEnabled = true;
  bool m_bLaidOut = false;  // the initial rectangles are taken
  int m_nLaidOutWidth = 0;   // the client size the controls are placed for
  int m_nLaidOutHeight = 0;
  WNDPROC m_pfnPaneProc = nullptr;
  CImageView m_ImageView;
  int32_t m_nZoomLevel = 0;
  HICON m_hIcons[2] = {};
};

#endif
