// CVsMsgBox: the continue-scan message box (template 102, Windows only).
//
// A message box built as a dialog so that it can be answered either on
// the screen or with the scanner's own buttons: timer 100 calls the poll
// callback every 500 ms on the box's thread, and the first nonzero answer
// ends the box with that answer, as a click on Yes or No would. It runs
// modally on the calling thread (the scanner thread) and blocks it until
// answered.
//
// The box is given its caption and text ready-made; it looks up only its
// button texts ("&Yes", "&No") through the host's text callback, and it
// is mirrored for a host whose language is Arabic, so it keeps a copy of
// the host record. The buttons follow the style's button type as in the
// system's message box (MessageBoxButtons.h); without a Cancel button the
// system menu loses its Close item, and Esc still ends the box with 2.
#pragma once

#ifdef _WIN32

#include <windows.h>

#include <cstdint>
#include <string>

#include "acquisition/VyrContinueScanBox.h"
#include "scanner/VyrPublicApi.h"
#include "ui/Dlg.h"

class CVsMsgBox : public CDlg, public CVyrContinueScanBox {
 public:
  static constexpr UINT_PTR kPollTimer = 100;
  using PollCallback = PollProc;

  explicit CVsMsgBox(const vyrapi::DRIVERINFORMATION& host);
  ~CVsMsgBox() override;

  // Fills the box and runs it modally, owned by the calling thread's active
  // window: the button's id, 2 for Esc, the poll's nonzero answer, or -1
  // when the box cannot be made or its button type cannot be laid out. A
  // null text or caption is shown empty; the texts must live until the box
  // has ended. Without a poll callback only the screen answers.
  INT_PTR Show(const char* text, const char* caption, uint32_t style, PollCallback poll, void* context);

  int32_t Run(const std::string& body, const std::string& caption, uint32_t style, PollProc poll,
              void* context) override;

  BOOL OnInitDialog(WPARAM wParam, LPARAM lParam) override;
  void OnCommand(WORD id, WORD code, HWND control) override;
  void OnTimer(WPARAM id, LPARAM lParam) override;
  BOOL IsCentered() const override;
  int GetTemplateId() const override;

 private:
  // Lays the style's buttons over the template's two controls; false when
  // the type has no plan (the box then ends at once with -1).
  bool LayOutButtons();

  const char* m_pszText = nullptr;
  const char* m_pszCaption = nullptr;
  uint32_t m_uStyle = 0;
  PollCallback m_pfnPoll = nullptr;
  void* m_pPollContext = nullptr;
  // The ids of the buttons laid out, 0 for none.
  int32_t m_nButtonIds[2] = {};
};

#endif
