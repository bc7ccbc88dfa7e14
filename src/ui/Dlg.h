// CDlg: the base of the library's modal dialogs (Windows only).
//
// One object is tied to one dialog made from a template of the library's
// own module. The dialog procedure finds the object through a window
// property set at WM_INITDIALOG, so messages that come before it (the
// first WM_SIZE, WM_SETFONT) get the system's default handling and never
// reach a handler; the property goes with WM_DESTROY, so nothing after it
// reaches the object either. The standard button ids end the dialog; a
// dialog that asks for it is centred on the desktop. The host's texts and
// language come from the scanner object's host record, or from a copy of
// the record given to a dialog made without the object; a host whose
// user-interface language is Arabic gets the dialog mirrored, all but the
// image pane (control 1000), which keeps its page the right way round.
// All windows are ANSI windows.
#pragma once

#ifdef _WIN32

#include <windows.h>

#include <cstdint>
#include <string>

#include "scanner/VyrPublicApi.h"

class CVyrVS;

class CDlg {
 public:
  // The window property that ties the window to its object.
  static constexpr const char* kObjectProperty = "{DB6271B3-EF68-46DF-B6C4-AB3D1F42A4D4}";
  // The control that is never mirrored.
  static constexpr int kUnmirroredControl = 1000;
  // The host's primary language that mirrors a dialog (Arabic).
  static constexpr uint32_t kLanguageArabic = 1;
  // The host record reaches its language callback from this size on.
  static constexpr uint64_t kLanguageRecordSize = 104;

  CDlg() = default;
  virtual ~CDlg() = default;
  CDlg(const CDlg&) = delete;
  CDlg& operator=(const CDlg&) = delete;

  virtual BOOL OnInitDialog(WPARAM wParam, LPARAM lParam);
  virtual void OnCommand(WORD id, WORD code, HWND control);
  virtual LRESULT OnPaint();
  virtual void OnSize(UINT type, int width, int height);
  virtual BOOL OnHScroll(WORD code, WORD position, HWND sender);
  virtual BOOL OnVScroll(WORD code, WORD position, HWND sender);
  virtual void OnGetMinMaxInfo(MINMAXINFO* info);
  virtual void OnTimer(WPARAM id, LPARAM lParam);
  virtual BOOL OnDrawItem(UINT id, DRAWITEMSTRUCT* item);
  virtual void OnOK();
  virtual void OnCancel();
  virtual void OnYes();
  virtual void OnNo();
  virtual BOOL IsCentered() const;
  virtual INT_PTR WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual int GetTemplateId() const = 0;

  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // Runs the dialog modally from the library's own module, owned by the
  // calling thread's active window: the dialog's result, -1 when it could
  // not be made.
  INT_PTR Run();

  // The scanner object whose host record gives the texts and the language;
  // not owned, may be null (then the record given below, if any, gives
  // them).
  void SetScanner(CVyrVS* scanner) { m_pScanner = scanner; }
  // The host record of a dialog made without the scanner object (a copy
  // is kept); the scanner object's record, when there is one, goes first.
  void SetHostRecord(const vyrapi::DRIVERINFORMATION& record) { m_HostRecord = record; }

  HWND m_hWnd = nullptr;

 protected:
  // The record the texts and the language come from: the scanner
  // object's, else the one given (empty until one is).
  vyrapi::DRIVERINFORMATION HostRecord() const;
  // The host's text for an English key ("" without one).
  std::string HostText(const char* key) const;
  void SetItemHostText(int id, const char* key) const;
  // The host's language, 0 when it has none to tell.
  uint32_t HostLanguage() const;
  // Moves a scroll bar for a scroll message: the sender's own bar of
  // `bar` (SB_HORZ, SB_VERT), or the sender itself when it is a scroll bar.
  void MoveScrollBar(WORD code, WORD position, HWND sender, int bar);

  CVyrVS* m_pScanner = nullptr;

 private:
  vyrapi::DRIVERINFORMATION m_HostRecord{};
};

#endif
