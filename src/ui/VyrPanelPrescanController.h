// CVyrPanelPrescanController: the library's prescan controller while the
// prescan dialog has no window of its own.
//
// Nothing is shown: the dialog's messages go nowhere, the exchange reports
// that the user did nothing, and the answer comes from the scanner's panel
// buttons alone (start/continue, stop, and save for an error page), which
// the page stage polls. So a prescan or an error page is still answered,
// at the scanner. Brightness and contrast are converted through the host's
// value callback as a dialog would show them.
#pragma once

#include <cstdint>

#include "pipeline/VyrPrescanController.h"

class CVyrVS;

class CVyrPanelPrescanController : public CVyrPrescanController {
 public:
  // Event-status bits of the scanner's panel buttons.
  static constexpr uint32_t kContinueByte = 0;
  static constexpr uint8_t kContinueBit = 0x80;
  static constexpr uint32_t kStopByte = 0;
  static constexpr uint8_t kStopBit = 0x40;
  static constexpr uint32_t kSaveByte = 1;
  static constexpr uint8_t kSaveBit = 0x10;

  // `scanner`: the scanner object whose panel answers; not owned.
  explicit CVyrPanelPrescanController(CVyrVS* scanner) : m_pScanner(scanner) {}

  // There is no window to wait for: the controller stands for the dialog
  // from here until its close.
  bool CreatePrescanDialog() override;
  bool HasDialog() const override { return m_bOpen; }
  void SetPrescanDialogSettings(PRESCANDIALOGDATA& data) override;
  int32_t ExchangePrescanDialogData(PRESCANDIALOGDATA& data, bool& answered) override;
  bool GetPrescanAnswerFromScanner(PRESCANDIALOGDATA& data, bool& answered) override;
  int32_t RedrawPrescanDialog() override;
  void SetPrescanImage(CVyrImageRasterAndInformation* image) override;
  void EnablePrescanView(bool enable) override;
  void ClosePrescanDialog() override;

  // The host's conversion of brightness (kind 1) or contrast (kind 2):
  // direction 0 host to dialog units, 1 back. Unchanged without the
  // host's callback (a record shorter than 88 bytes has none).
  int32_t ConvertValue(int32_t kind, int32_t value, int32_t direction) const;

 private:
  CVyrVS* m_pScanner;
  bool m_bOpen = false;
};
