/*
 * Stands in for the prescan dialog when there is no window, keeping only an open flag and taking
 * answers from the scanner's buttons. Settings still get their shown values through ConvertValue,
 * which asks the host's callback. The derived dialog controller uses the same conversion in both
 * directions.
 */
#include "ui/VyrPanelPrescanController.h"

#include "foundation/log/LogFile.h"
#include "scanner/VyrVS.h"

namespace {

constexpr int32_t kBrightnessKind = 1;
constexpr int32_t kContrastKind = 2;
constexpr int32_t kHostToDialog = 0;
// The record reaches lpfnConvertValue from this size on.
constexpr uint64_t kConvertValueRecordSize = 88;

}  // namespace

bool CVyrPanelPrescanController::CreatePrescanDialog() {
  CLogFile::Printf("CVyrPanelPrescanController::CreatePrescanDialog, answered at the scanner's panel");
  m_bOpen = true;
  return true;
}

// The result starts as the value itself, so a callback that writes nothing leaves it unchanged.
int32_t CVyrPanelPrescanController::ConvertValue(int32_t kind, int32_t value, int32_t direction) const {
  if (m_pScanner == nullptr) return value;
  const vyrapi::DRIVERINFORMATION record = m_pScanner->GetDriverInformation();
  int32_t result = value;
  // The size is tested before the pointer is read: a host with a shorter record, say 80 bytes, has
  // not supplied this field.
  if (record.cbSize >= kConvertValueRecordSize && record.lpfnConvertValue != nullptr) {
    record.lpfnConvertValue(kind, value, &result, direction, record.lpContext);
  }
  return result;
}

void CVyrPanelPrescanController::SetPrescanDialogSettings(PRESCANDIALOGDATA& data) {
  data.nBrightnessShown = ConvertValue(kBrightnessKind, data.nBrightness, kHostToDialog);
  data.nContrastShown = ConvertValue(kContrastKind, data.nContrast, kHostToDialog);
}

int32_t CVyrPanelPrescanController::ExchangePrescanDialogData(PRESCANDIALOGDATA&, bool& answered) {
  // No window, so no user acted in it.
  answered = false;
  return 1;
}

// False means that the panel could not be read; true with `answered` false means that no button
// that counts was pressed.
bool CVyrPanelPrescanController::GetPrescanAnswerFromScanner(PRESCANDIALOGDATA& data, bool& answered) {
  answered = false;
  if (m_pScanner == nullptr || m_pScanner->ReadScannerEventStatus() != 0) {
    LogError("CVyrPanelPrescanController::GetPrescanAnswerFromScanner, the scanner's panel cannot be read");
    return false;
  }
  uint8_t events[CVyrVS::kPanelDataLength] = {};
  if (m_pScanner->GetScannerEventStatus(events, sizeof(events)) != 0) return false;
  // The order decides when several bits are set: 0xC0 in byte 0 holds both continue and stop, and
  // counts as continue.
  if ((events[kContinueByte] & kContinueBit) != 0) {
    data.bContinue = 1;
    answered = true;
  } else if ((events[kStopByte] & kStopBit) != 0) {
    data.bCancel = 1;
    answered = true;
  } else if ((events[kSaveByte] & kSaveBit) != 0 && data.nQuestion != 0) {
    // Save means something for an error page only.
    data.bSave = 1;
    answered = true;
  }
  return true;
}

// No window draws anything.
int32_t CVyrPanelPrescanController::RedrawPrescanDialog() { return 0; }
void CVyrPanelPrescanController::SetPrescanImage(CVyrImageRasterAndInformation*) {}
void CVyrPanelPrescanController::EnablePrescanView(bool) {}

void CVyrPanelPrescanController::ClosePrescanDialog() { m_bOpen = false; }
