// The prescan dialog as the page stage drives it.
//
// The page stage shows a page in the prescan dialog when the host asks for a
// prescan, and asks the continue-scan question there for a page that came
// with a scanner error. The dialog runs on a user-interface thread of its
// own; the page thread reaches it only through one controller per dialog,
// whose operations post or send the dialog's private messages. The user
// interface (src/ui) is built on the pipeline, so the page stage holds the
// controller through this interface and is handed what makes it
// (ui/VyrPrescanControllerFactory.h makes the library's own).
//
// The dialog data travel by address with the messages: the page stage fills
// the host's values and the mode, the dialog writes back the values shown
// and the answers.
#pragma once

#include <cstddef>
#include <cstdint>

class CVyrImageRasterAndInformation;
class CVyrVS;

// The prescan dialog data: 36 bytes, every field 32 bits.
struct PRESCANDIALOGDATA {
  uint32_t nPrescanMode;     // 1: the dialog shows a prescan and may change brightness and contrast
  uint32_t nQuestion;        // 1: an error page, the dialog offers the continue-scan choices
  int32_t nBrightness;       // host units, of the host's front window 0
  int32_t nContrast;         // host units
  int32_t nBrightnessShown;  // dialog units
  int32_t nContrastShown;    // dialog units
  uint32_t bContinue;        // discard and continue; in a prescan, scan with the current settings
  uint32_t bCancel;          // cancel the scan
  uint32_t bSave;            // save and continue
};
static_assert(sizeof(PRESCANDIALOGDATA) == 36);
static_assert(offsetof(PRESCANDIALOGDATA, nBrightness) == 8 && offsetof(PRESCANDIALOGDATA, bContinue) == 24 &&
              offsetof(PRESCANDIALOGDATA, bSave) == 32);

class CVyrPrescanController {
 public:
  // The dialog's private messages.
  static constexpr uint32_t WM_PRESCAN_SETIMAGE = 0x8001;    // sent, lParam the image to show
  static constexpr uint32_t WM_PRESCAN_EXCHANGE = 0x8002;    // sent, lParam the data; nonzero when the user acted
  static constexpr uint32_t WM_PRESCAN_SETTINGS = 0x8003;    // sent, lParam the data to apply
  static constexpr uint32_t WM_PRESCAN_CLOSE = 0x8004;       // posted
  static constexpr uint32_t WM_PRESCAN_REDRAW = 0x8005;      // sent; 0 while no image is shown
  static constexpr uint32_t WM_PRESCAN_ENABLEVIEW = 0x8006;  // posted, wParam 0 busy, 1 idle
  // How long the start waits for the dialog's window, and a close for the
  // dialog's thread.
  static constexpr uint32_t kStartWaitMs = 60000;
  static constexpr uint32_t kCloseWaitMs = 60000;

  virtual ~CVyrPrescanController() = default;

  // Starts the dialog's thread and waits at most kStartWaitMs for its
  // window (the "_beginthread failed" and "WaitForSingleObject timeout"
  // lines at CreatePrescanDialog); true once the dialog exists.
  virtual bool CreatePrescanDialog() = 0;
  virtual bool HasDialog() const = 0;
  // Converts the host's brightness and contrast into the values shown and
  // hands the data to the dialog (WM_PRESCAN_SETTINGS).
  virtual void SetPrescanDialogSettings(PRESCANDIALOGDATA& data) = 0;
  // WM_PRESCAN_EXCHANGE: `answered` tells whether the user acted; the values
  // shown then come back converted into host units. Answers 1.
  virtual int32_t ExchangePrescanDialogData(PRESCANDIALOGDATA& data, bool& answered) = 0;
  // Turns the scanner's pressed panel buttons into answers: start/continue,
  // stop (cancel) and, for an error page, save. False when the scanner
  // cannot be asked.
  virtual bool GetPrescanAnswerFromScanner(PRESCANDIALOGDATA& data, bool& answered) = 0;
  // WM_PRESCAN_REDRAW, once more after 100 ms when no image was shown yet;
  // 0 without a dialog, else 1.
  virtual int32_t RedrawPrescanDialog() = 0;
  // WM_PRESCAN_SETIMAGE. The dialog does not copy the image: it stays the
  // caller's and must live until the next image, a busy
  // WM_PRESCAN_ENABLEVIEW or the close.
  virtual void SetPrescanImage(CVyrImageRasterAndInformation* image) = 0;
  // WM_PRESCAN_ENABLEVIEW: the controls are disabled while the page filter
  // runs.
  virtual void EnablePrescanView(bool enable) = 0;
  // WM_PRESCAN_CLOSE, then waits at most kCloseWaitMs for the dialog's
  // thread.
  virtual void ClosePrescanDialog() = 0;
};
