// Making and sending the scan settings at SCAN, and the two hooks around
// it: the feeding type fixed once the host has sent all its windows, and
// the preparation of the scan settings after they were sent.
//
// The scanner gets one SET WINDOW per present side and one page of each
// scan-mode kind. For a duplex scan the two translated windows are merged
// into one geometry and format, which both SCANNER windows then hold with
// their own identifier, tone, Selective and Rotation; the pages are merged
// in local blocks and sent once, the SCANNER pages kept per side. Every
// command goes through the host's write callback; what was sent before a
// refusal stays sent.
#include "foundation/blocks/VyrCommandBlocks.h"
#include "foundation/log/LogFile.h"
#include "korrix/VyrVSKorrix.h"
#include "korrix/VyrVSKorrixMerge.h"
#include "scanner/VyrResultCodes.h"

namespace {

using W = CVyrWindowData;

constexpr uint32_t kFirstResamplingWindowId = 2;
constexpr uint32_t kLastResamplingWindowId = 3;
constexpr uint32_t kBusinessCard = 2;
constexpr uint32_t kFeeder = 0;
constexpr uint32_t kRotationBits = 0x7FFF;
// The transfer length of SET WINDOW: bytes 6-8, big-endian.
constexpr uint32_t kSetWindowLengthByte = 6;
constexpr uint32_t kMaxSetWindowLength = 0xFFFFFF;

// A rescan's window (identifier 2 or 3) is never sent to the scanner.
bool IsResamplingWindow(const CVyrWindowData& window) {
  const uint32_t id = window.GetValueOr(W::WindowIdentifier, 0);
  return id >= kFirstResamplingWindowId && id <= kLastResamplingWindowId;
}

// What one side keeps of its own window in a duplex scan.
struct OwnWindowFields {
  uint32_t identifier;
  uint32_t brightness;
  uint32_t threshold;
  uint32_t contrast;
  bool selective;
  uint32_t rotation;
};

OwnWindowFields NoteOwnFields(const CVyrWindowData& window) {
  uint32_t rotation = 0;
  if (window.HasField(W::Rotation)) rotation = window.GetRotation();  // logs its reader's name
  return {window.GetValueOr(W::WindowIdentifier, 0), window.GetValueOr(W::Brightness, 0),
          window.GetValueOr(W::Threshold, 0),        window.GetValueOr(W::Contrast, 0),
          window.GetValueOr(W::Selective, 0) != 0,   rotation};
}

bool PutOwnFields(CVyrWindowData& window, const OwnWindowFields& own) {
  // Rotation before Selective: they share byte 48, and the rotation's
  // 16-bit write would clear the Selective bit written before it.
  return window.SetValue(W::WindowIdentifier, own.identifier) && window.SetValue(W::Brightness, own.brightness) &&
         window.SetValue(W::Threshold, own.threshold) && window.SetValue(W::Contrast, own.contrast) &&
         window.HasField(W::Rotation) && window.SetValue(W::Rotation, own.rotation & kRotationBits) &&
         window.SetValue(W::Selective, own.selective ? 1 : 0);
}

}  // namespace

// ---------------------------------------------------------------- making and sending

bool CVyrVSKorrix::MakeAndSendScanSettings() {
  CLogFile::Printf("CVyrVSKorrix::MakeAndSendScanSettings start");
  if (!SetScannerSettings()) {
    LogError("CVyrVSKorrix::MakeAndSendScanSettings, SetScannerSettings is failed");
    return false;
  }
  if (!SendScanSettings()) {
    LogError("CVyrVSKorrix::MakeAndSendScanSettings, SendScanSettings is failed");
    return false;
  }
  if (!SetScannerSettings_After()) {
    LogError("CVyrVSKorrix::MakeAndSendScanSettings, SetScannerSettings_After is failed");
    return false;
  }
  if (!SendScanSettings_After()) {
    LogError("CVyrVSKorrix::MakeAndSendScanSettings, SendScanSettings_After is failed");
    return false;
  }
  CLogFile::Printf("CVyrVSKorrix::MakeAndSendScanSettings end");
  return true;
}

bool CVyrVSKorrix::MergeScannerWindowsForDuplex() {
  CVyrWindowData& front = *WindowDataAt(SCANNER, FRONT, 0);
  CVyrWindowData& back = *WindowDataAt(SCANNER, BACK, 0);
  const OwnWindowFields frontOwn = NoteOwnFields(front);
  const OwnWindowFields backOwn = NoteOwnFields(back);
  if (!MergeWindowDataForDuplex(front, back, front) || !back.Copy(front.GetData(), front.GetSize())) {
    LogError("CVyrVSKorrix::SendScanSettings, MergeWindowDataForDuplex is failed");
    return false;
  }
  if (!PutOwnFields(front, frontOwn) || !PutOwnFields(back, backOwn)) {
    LogError("CVyrVSKorrix::SendScanSettings, the windows are too short for their own fields");
    return false;
  }
  return true;
}

int32_t CVyrVSKorrix::SendWindowBlock(CVyrWindowData& window) {
  CVyrSetWindowCDB cdb;
  // The CDB states the length the block has (52 for the scanner's own size).
  const uint32_t length = window.GetSize();
  uint8_t* bytes = cdb.GetPtr();
  if (length == 0 || length > kMaxSetWindowLength || bytes == nullptr) return kVyrErrorFailed;
  bytes[kSetWindowLengthByte] = static_cast<uint8_t>(length >> 16);
  bytes[kSetWindowLengthByte + 1] = static_cast<uint8_t>(length >> 8);
  bytes[kSetWindowLengthByte + 2] = static_cast<uint8_t>(length);
  return DriverExecWrite(bytes, window.GetPtr(), length);
}

bool CVyrVSKorrix::SendSetWindow(CVyrWindowData& window, const char* failure) {
  const bool sent = SendWindowBlock(window) == kVyrSuccess;
  if (!sent) LogError("CVyrVSKorrix::SendScanSettings, %s is failed", failure);
  return sent;
}

int32_t CVyrVSKorrix::SendScanModeBlock(CVyrDefineScanModeData& page) {
  CVyrDefineScanModeCDB cdb;
  const uint32_t length = page.GetSize();
  // The parameter list length is one byte: a page of another size than
  // the scanner's 20 bytes is announced as it is, a larger one not sent.
  if (length == 0 || !cdb.SetValue(CVyrDefineScanModeCDB::ParameterListLength, length)) return kVyrErrorFailed;
  return DriverExecWrite(cdb.GetPtr(), page.GetPtr(), length);
}

bool CVyrVSKorrix::SendScanModePage(CVyrDefineScanModeData& page, const char* failure) {
  const bool sent = SendScanModeBlock(page) == kVyrSuccess;
  if (!sent) LogError("CVyrVSKorrix::SendScanSettings, %s is failed", failure);
  return sent;
}

bool CVyrVSKorrix::SendScanSettings() {
  CLogFile::Printf("CVyrVSKorrix::SendScanSettings start");
  const bool front = GetWindowCount(SCANNER, FRONT) != 0;
  const bool back = GetWindowCount(SCANNER, BACK) != 0;
  if (!front && !back) {
    LogError("CVyrVSKorrix::SendScanSettings, !bIsFrontExisting && !bIsBackExisting");
    return false;
  }
  const bool duplex = front && back;
  if (duplex && !MergeScannerWindowsForDuplex()) return false;

  CVyrWindowData& frontWindow = *WindowDataAt(SCANNER, FRONT, 0);
  CVyrWindowData& backWindow = *WindowDataAt(SCANNER, BACK, 0);
  if (front && !IsResamplingWindow(frontWindow) &&
      !SendSetWindow(frontWindow, "ExecWrite(cdb_SetWindow.GetPtr(), m_WindowData[SCANNER][FRONT][0])"))
    return false;
  if (back && !IsResamplingWindow(backWindow) &&
      !SendSetWindow(backWindow, "ExecWrite(cdb_SetWindow.GetPtr(), m_WindowData[SCANNER][BACK][0])"))
    return false;

  // One page of each kind: the present side's, or both merged.
  using Merge = bool (*)(const CVyrDefineScanModeData&, const CVyrDefineScanModeData&, CVyrDefineScanModeData&);
  const auto sendPage = [&](CVyrDefineScanModeData* (CVyrSetting::*at)(uint32_t, uint32_t, uint32_t), Merge merge,
                            const char* failure) {
    CVyrDefineScanModeData& frontPage = *(this->*at)(SCANNER, FRONT, 0);
    CVyrDefineScanModeData& backPage = *(this->*at)(SCANNER, BACK, 0);
    if (!duplex) return SendScanModePage(front ? frontPage : backPage, failure);
    CVyrDefineScanModeData merged;
    if (!merge(frontPage, backPage, merged)) {
      LogError("CVyrVSKorrix::SendScanSettings, %s is failed", failure);
      return false;
    }
    return SendScanModePage(merged, failure);
  };
  if (!sendPage(&CVyrSetting::ReadControlAt, &MergeReadControlDataForDuplex, "ExecWrite (m_ReadControlData)") ||
      !sendPage(&CVyrSetting::OptionControlAt, &MergeOptionControlDataForDuplex, "ExecWrite (m_OptionControlData)") ||
      !sendPage(&CVyrSetting::FilterControlAt, &MergeFilterControlDataForDuplex, "ExecWrite (m_FilterControlData)"))
    return false;
  CLogFile::Printf("CVyrVSKorrix::SendScanSettings end");
  return true;
}

bool CVyrVSKorrix::SendScanSettings_After() {
  CLogFile::Printf("CVyrVSKorrix::SendScanSettings_After start");
  if (GetWindowCount(SCANNER, FRONT) == 0 && GetWindowCount(SCANNER, BACK) == 0) {
    LogError("CVyrVSKorrix::SendScanSettings_After, !bIsFrontExisting && !bIsBackExisting");
    return false;
  }
  CLogFile::Printf("CVyrVSKorrix::SendScanSettings_After end");
  return true;
}

// ---------------------------------------------------------------- around the sending

int32_t CVyrVSKorrix::PrepareScanSettings() {
  CLogFile::Printf("CVyrVSKorrix::PrepareScanSettings start");
  // The layers below first: the scanner thread's refusals, then the core's
  // check of the settings.
  if (const int32_t code = CVyrVSLumoScan::PrepareScanSettings(); code != kVyrSuccess) return code;
  if (const int32_t code = ReadScannerGammaData(); code != kVyrSuccess) return code;
  CLogFile::Printf("CVyrVSKorrix::PrepareScanSettings end with iErr = %d", kVyrSuccess);
  return kVyrSuccess;
}

int32_t CVyrVSKorrix::ReadScannerGammaData() {
  CLogFile::Printf("CVyrVSKorrix::ReadScannerGammaData() start");
  CLogFile::Printf("CVyrVSKorrix::CheckAndChangeGamma() end");
  return kVyrSuccess;
}

bool CVyrVSKorrix::AllWindowFinished() {
  CLogFile::Printf("CVyrVSKorrix::AllWindowFinished start");
  const CVyrDefineScanModeData* page = HostReadControlPage();
  const bool bizCard = page != nullptr && page->GetValueOr(CVyrDefineScanModeData::BizCard, 0) != 0;
  m_nFeedingType.store(bizCard ? kBusinessCard : kFeeder);
  CLogFile::Printf("CVyrVSKorrix::AllWindowFinished end");
  return true;
}
