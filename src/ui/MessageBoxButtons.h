// The continue-scan box's buttons, apart from its window: which buttons a
// message-box style asks for, with the ids and texts of the system's own
// message box, laid over the template's two button controls. The Windows
// box (CVsMsgBox) applies the plan; the tests check it on every build.
//
// The template has room for two buttons, so the one- and two-button types
// are laid out and a three-button type (abort/retry/ignore,
// yes/no/cancel, cancel/try/continue) or an unknown one has no plan: the
// box refuses to show rather than show a question with a button missing.
#pragma once

#include <cstdint>

namespace vyrui {

// The button type: the low four bits of a message-box style.
constexpr uint32_t kMessageBoxTypeMask = 0x0000000F;
constexpr uint32_t kTypeOk = 0;
constexpr uint32_t kTypeOkCancel = 1;
constexpr uint32_t kTypeAbortRetryIgnore = 2;
constexpr uint32_t kTypeYesNoCancel = 3;
constexpr uint32_t kTypeYesNo = 4;
constexpr uint32_t kTypeRetryCancel = 5;
constexpr uint32_t kTypeCancelTryContinue = 6;

// The system's button ids (IDOK, IDCANCEL, IDRETRY, IDYES, IDNO).
constexpr int32_t kIdOk = 1;
constexpr int32_t kIdCancel = 2;
constexpr int32_t kIdRetry = 4;
constexpr int32_t kIdYes = 6;
constexpr int32_t kIdNo = 7;

struct MessageBoxButton {
  int32_t id = 0;
  // The system's text of the button; Yes and No are the host's texts for
  // these keys, the others are shown as they are.
  const char* text = "";
  bool hostText = false;
};

struct MessageBoxPlan {
  // False: the type needs more buttons than the template holds, or is
  // unknown.
  bool shown = false;
  // 1 or 2 buttons, first on the template's first control.
  uint32_t count = 0;
  MessageBoxButton buttons[2];
  // A button with id 2 (Cancel) keeps the system menu's Close item.
  bool keepsClose = false;
};

MessageBoxPlan PlanMessageBoxButtons(uint32_t style);

}  // namespace vyrui
