// The page stage's runs of the page filter, and what a preview run asks of
// the user: the prescan answer, or the continue-scan answer of an error
// page.
//
// A preview run works on a copy of the saved image and shows the result;
// the final run moves the saved image into the page filter, which delivers
// it into the image queue. While a preview is shown the stage polls every
// 100 ms of the platform's clock: the dialog first, then the scanner's
// panel buttons, then the error word of the pipeline (a failed stage
// answers cancel) and the host's abort (cancel as well).
#include <new>

#include "foundation/blocks/VyrCdbData.h"
#include "foundation/blocks/VyrRequestSenseData.h"
#include "foundation/log/LogFile.h"
#include "foundation/messages/VyrErrorMsg.h"
#include "pipeline/StageImageKeys.h"
#include "pipeline/VyrEditPageImageProcess.h"
#include "scanner/VyrVS.h"
#include "settings/VyrSetting.h"

using vyrstage::kBackSide;
using vyrstage::kFrontSide;
using vyrstage::TrueFalse;

namespace {

// Brightness and contrast are one byte each in the window descriptor.
constexpr int32_t kMaxWindowByte = 255;

// An 8-byte panel block with the continue-scan indication bits of byte 2
// (bit 4 and the indication bit) set to `on`.
CVyrCdbData_ PanelBlock(bool on) {
  uint8_t bytes[CVyrVS::kPanelDataLength] = {};
  if (on) bytes[CVyrVS::kPanelIndicationByte] = 0x10 | CVyrVS::kPanelIndicationBit;
  CVyrCdbData_ block;
  block.Copy(bytes, sizeof(bytes));
  return block;
}

}  // namespace

bool CVyrEditPageImageProcess::RunPageFilter(PRESCANDIALOGDATA& data, bool& preview, bool question,
                                             CVyrPrescanController* dialog) {
  CLogFile::Printf("CVyrEditPageImageProcess::RunPageFilter start");
  m_PageFilter->SetPreview(preview);
  m_PageFilter->SetOutputQueue(preview ? nullptr : &m_ImageQueue);
  const bool duplexInput = IsDuplexInput();
  const bool duplexOutput = IsDuplexOutput(preview);
  const bool duplexFourPoint = IsDuplexFourPointDetection();
  CLogFile::Printf(
      "CVyrEditPageImageProcess::RunPageFilter bIsDuplexInput=%s, bIsDuplexOutput=%s, "
      "bIsDuplexFourPointDetection=%s",
      TrueFalse(duplexInput), TrueFalse(duplexOutput), TrueFalse(duplexFourPoint));

  const bool shown = dialog != nullptr && dialog->HasDialog();
  if (shown) dialog->EnablePrescanView(false);
  // What the run leaves with the stage: the page of a preview run.
  CVyrAutoPtr<CVyrImageRasterAndInformation> work(new (std::nothrow) CVyrImageRasterAndInformation());
  bool filtered = work.IsValid();
  if (!filtered) {
    LogError("CVyrEditPageImageProcess::RunPageFilter, no work image");
    SendInnerError();
  } else if (duplexInput) {
    CVyrAutoPtr<CVyrImageRasterAndInformation> back(new (std::nothrow) CVyrImageRasterAndInformation());
    if (!back.IsValid() || !GetSavedImage(*work, kFrontSide, preview) || !GetSavedImage(*back, kBackSide, preview)) {
      SendInnerError();
      filtered = false;
    } else if (!m_PageFilter->PageFilter_Duplex(*work, *back, duplexOutput, duplexFourPoint)) {
      LogError("CVyrEditPageImageProcess::RunPageFilter PageFilter_Duplex failed!!");
      SendInnerError();
      filtered = false;
    } else if (!duplexOutput) {
      back->SetSize(0);
      back->CVyrDetectedInformation::Release();
    }
  } else if (duplexOutput) {
    LogError("CVyrEditPageImageProcess::RunPageFilter RunPageFilter_ImageProcess !bIsDuplexInput && bIsDuplexOutput");
    SendInnerError();
    filtered = false;
  } else if (!GetSavedImage(*work, m_nSide, preview)) {
    SendInnerError();
    filtered = false;
  } else {
    CVyrImageRasterAndInformation* page = work.Detach();
    if (!m_PageFilter->PageFilter(page, m_nSide)) {
      LogError("CVyrEditPageImageProcess::RunPageFilter PageFilter failed!!");
      SendInnerError();
      filtered = false;
    }
    // Null once the filter has handed the page on.
    work.reset(page);
  }
  if (shown) dialog->EnablePrescanView(true);
  if (!filtered) return false;
  if (!preview) return true;

  // ---- a preview: show it and wait for the answer ----
  if (shown && work.IsValid()) {
    dialog->SetPrescanImage(work.Get());
    // The dialog draws it until the next page or its close.
    m_ShownImage = work;
  }
  if (!ContinueScanLedOn(question)) {
    LogError("CVyrEditPageImageProcess::RunPageFilter, ContinueScanLedOn failed");
    return false;
  }
  if (dialog != nullptr) dialog->RedrawPrescanDialog();
  if (const int32_t code = ClearScanPanelBeforePrescanDialog(); code != 0) {
    LogError("CVyrEditPageImageProcess::RunPageFilter, ClearScanPanelBeforePrescanDialog failed (iErr=%d)", code);
    // The page is given up: the host must learn why.
    SendInnerError();
    return false;
  }

  bool answered = false;
  while (dialog != nullptr) {
    dialog->ExchangePrescanDialogData(data, answered);
    if (answered) break;
    if (!dialog->GetPrescanAnswerFromScanner(data, answered)) {
      // The scanner's own reason goes to the host.
      CVyrRequestSenseData sense;
      uint8_t bytes[CVyrRequestSenseData::kSenseLength] = {0xF0};
      if (CVyrVS* scanner = ScannerObject()) scanner->CopySenseData(bytes, sizeof(bytes), CVyrVSBase::SCANNER);
      sense.Copy(bytes, sizeof(bytes));
      SendSenseError(sense);
      return false;
    }
    if (answered) break;
    if (IsPipelineFailed()) {
      data.bCancel = 1;
      break;
    }
    if (IsAbortRequested()) {
      // The host ends the batch (its unload, or the object goes): nobody
      // will answer, and the host waits for the batch's end.
      CLogFile::Printf("CVyrEditPageImageProcess::RunPageFilter, the host aborts the scan: cancel");
      data.bCancel = 1;
      break;
    }
    m_Sleep(kPollIntervalMs);
  }

  if (question && (data.bContinue != 0 || data.bSave != 0 || data.bCancel != 0)) {
    return AnswerContinueScan(data, preview);
  }
  if (data.bCancel != 0) {
    SendAbortError();
    CLogFile::Printf("CVyrEditPageImageProcess::RunPageFilter cancel end");
    return false;
  }
  if (data.bContinue != 0) preview = false;  // scan with the settings as they are now
  WriteDialogValuesToHostWindows(data);
  CLogFile::Printf("CVyrEditPageImageProcess::RunPageFilter end");
  return true;
}

bool CVyrEditPageImageProcess::AnswerContinueScan(PRESCANDIALOGDATA& data, bool& preview) {
  if (m_pVirtualScan != nullptr) m_pVirtualScan->SendErrorClear();
  SCANNINGRESULT result;
  const bool save = data.bSave != 0;
  if (save) {
    CLogFile::Printf("nContinueScanSaveContinue");
    result.dwAnswer = SCANNINGRESULT::kContinueScanSaveContinue;
    preview = false;  // the page is run once more and delivered
    // A batch scan without prescan reports the error itself once the page
    // is saved.
    m_bDiscardErrorMessage = !(m_pSetting->IsBatch() && !IsPrescanRequested());
    SendPaperEjectCommand();
  } else if (data.bContinue != 0) {
    CLogFile::Printf("nContinueScanDiscardContinue");
    result.dwAnswer = SCANNINGRESULT::kContinueScanDiscardContinue;
  } else {
    CLogFile::Printf("nContinueScanCancel");
    result.dwAnswer = SCANNINGRESULT::kContinueScanCancel;
  }
  auto* message = new (std::nothrow) CVyrScanningResultMsg(&result);
  if (message == nullptr || !Forward(message)) {
    LogError("m_PushQueue.Push error (CVyrScanningResultMsg)");
    return false;
  }
  if (!save) DrainToScannerError();
  if (!ContinueScanLedOff()) {
    SendInnerError();
    return false;
  }
  CLogFile::Printf("CVyrEditPageImageProcess::RunPageFilter continuescan end");
  return save;
}

void CVyrEditPageImageProcess::DrainToScannerError() {
  // The scanner thread sends the error it kept for the error page when it
  // ends, ahead of its batch-done. A batch-done that comes first ends the
  // drain too and goes on, so the batch's end is never lost.
  while (!m_bBatchEnded) {
    CVyrMsg* msg = nullptr;
    const bool popped = m_PopQueue != nullptr && m_PopQueue->Pop(msg, VYR_INFINITE);
    if (msg == nullptr) return;
    const uint32_t type = msg->GetType();
    if (type == VYR_MSG_ERROR) {
      Forward(msg);
      return;
    }
    if (type == VYR_MSG_BATCH_DONE) {
      OnBatchDone(msg);
      return;
    }
    delete msg;  // a semaphore message releases its page slot
    if (!popped) return;
  }
}

void CVyrEditPageImageProcess::WriteDialogValuesToHostWindows(const PRESCANDIALOGDATA& data) {
  if (data.nBrightness < 0 || data.nBrightness > kMaxWindowByte || data.nContrast < 0 ||
      data.nContrast > kMaxWindowByte) {
    LogError(
        "CVyrEditPageImageProcess::RunPageFilter, brightness %d or contrast %d is outside 0..255; the host "
        "windows keep theirs",
        data.nBrightness, data.nContrast);
    return;
  }
  for (uint32_t side : {kFrontSide, kBackSide}) {
    const uint32_t windows = m_pSetting->GetWindowCount(CVyrSetting::DRIVER, side);
    for (uint32_t window = 0; window < windows; ++window) {
      CVyrWindowData* host = m_pSetting->WindowDataAt(CVyrSetting::DRIVER, side, window);
      if (host == nullptr) continue;
      if (!host->SetValue(CVyrWindowData::Brightness, static_cast<uint32_t>(data.nBrightness)) ||
          !host->SetValue(CVyrWindowData::Contrast, static_cast<uint32_t>(data.nContrast))) {
        LogError("CVyrEditPageImageProcess::RunPageFilter, window %u of the %s takes no brightness or contrast", window,
                 vyrstage::SideName(side));
      }
    }
  }
}

bool CVyrEditPageImageProcess::GetSavedImage(CVyrImageRasterAndInformation& target, uint32_t side, bool preview) {
  CVyrImageRasterAndInformation& saved = m_SavedImage[side];
  if (preview) {
    // Results into the target's own block, states, side data and pixels;
    // the saved image stays for the next run.
    if (!target.Duplicate(saved)) {
      LogError("CVyrEditPageImageProcess::GetSavedImage imagecopy failed!!");
      return false;
    }
    return true;
  }
  target.Attach(saved);
  static_cast<CVyrDetectedInformation&>(saved) = static_cast<const CVyrDetectedInformation&>(target);
  saved.SetSize(0);
  return true;
}

bool CVyrEditPageImageProcess::ContinueScanLedOn(bool question) {
  if (!question) return true;
  const CVyrCdbData_ bits = PanelBlock(true);
  CVyrVS* scanner = ScannerObject();
  if (scanner == nullptr || scanner->WritePanelData(bits, bits) != 0) {
    SendInnerError();
    return false;
  }
  return true;
}

bool CVyrEditPageImageProcess::ContinueScanLedOff() {
  CVyrVS* scanner = ScannerObject();
  return scanner != nullptr && scanner->WritePanelData(PanelBlock(false), PanelBlock(true)) == 0;
}

int32_t CVyrEditPageImageProcess::ClearScanPanelBeforePrescanDialog() {
  CVyrVS* scanner = ScannerObject();
  const int32_t code = scanner != nullptr ? scanner->ClearScannerPanelData() : -4996;
  if (code != 0) {
    LogError("CVyrEditPageImageProcess::ClearScanPanelBeforePrescanDialog, ClearScannerPanelData failed (iErr=%d)",
             code);
  }
  return code;
}

bool CVyrEditPageImageProcess::SendPaperEjectCommand() {
  CLogFile::Printf("CVyrEditPageImageProcess::SendPaperEjectCommand start");
  // The scanner ejects the sheet itself once the error is cleared.
  CLogFile::Printf("CVyrEditPageImageProcess::SendPaperEjectCommand end");
  return true;
}
