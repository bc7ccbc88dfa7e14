// The option-control translation (scan-mode page 30h): the scanner's
// built-in options.
//
// This family leaves nearly all of them off: the imprinter, endorser and
// add-on are off, and skew, staples, MICR, patch codes and barcodes are
// detected by the system. The scanner is asked to deskew (under its
// registry switch), to detect double feeds by ultrasound or by length, and
// to offer continue-scan. Both scanner sides get the same values.
#include "korrix/VyrKorrixPageStep.h"
#include "korrix/VyrVSKorrix.h"

namespace {

using P = CVyrDefineScanModeData;

}  // namespace

bool CVyrVSKorrix::GetReadDeskew() const {
  // The switch is 1, every host window of both sides asks deskew, and none
  // asks the software's own variant (nDeskew bit 16).
  return IsScannerDeskewOn();
}

bool CVyrVSKorrix::GetReadDFDbyUSS() const {
  // On the platen there is no feed to watch.
  const CVyrDefineScanModeData* page = HostReadControlPage();
  if (page != nullptr && page->GetValueOr(P::Platen, 0) != 0) return false;
  return IsDFDbyUSSSelected();
}

bool CVyrVSKorrix::GetReadDFDbyLength() const {
  const CVyrDefineScanModeData* page = HostReadControlPage();
  if (page != nullptr && page->GetValueOr(P::Platen, 0) != 0) return false;
  return IsDFDbyLengthSelected();
}

bool CVyrVSKorrix::SetScannerSettings_OptionControl(CVyrDefineScanModeData& page, uint32_t scannerSide,
                                                    uint32_t driverSide) {
  CVyrKorrixPageStep step("SetScannerSettings_OptionControl", "optionControl", page);
  switch (step.Begin(scannerSide, driverSide, GetWindowCount(SCANNER, scannerSide),
                     OptionControlAt(DRIVER, driverSide, 0))) {
    case CVyrKorrixPageStep::EStart::kSkip:
      return true;
    case CVyrKorrixPageStep::EStart::kFailed:
      return false;
    case CVyrKorrixPageStep::EStart::kWrite:
      break;
  }
  if (!(step.Flag(P::Endorser, "Endorser", "SetEndorserOn(", false) &&
        step.Flag(P::Addon, "Addon", "SetAddonOn(", false) && step.Flag(P::Imprint, "Imprint", "SetImprint(", false) &&
        step.Flag(P::SkewDetect, "SkewDetect", "SetSkewDetectOn(", false) &&
        step.Flag(P::Deskew, "Deskew", "SetDeskewOn(", GetReadDeskew()) &&
        step.Flag(P::StapleDetect, "StapleDetect", "SetStapleDetectOn(", false) &&
        step.Flag(P::DFDbyUSS, "DFDbyUSS", "SetDFDbyUSSOn(", GetReadDFDbyUSS()) &&
        step.Flag(P::DFDbyInfrared, "DFDbyInfrared", "SetDFDbyThicknessOn(", false) &&
        step.Flag(P::DFDbyLength, "DFDbyLength", "SetDFDbyLengthOn(", GetReadDFDbyLength()) &&
        step.Flag(P::Micr, "Micr", "SetMicr(", false) &&
        step.Flag(P::PatchCode, "PatchCode", "SetPatchCodeOn(", false) &&
        step.Flag(P::Barcode, "Barcode", "SetBarcodeOn(", false) &&
        step.Flag(P::ContinueScan, "ContinueScan", "SetContinueScan(", GetContinueScan() != 0) &&
        step.Flag(P::ResamplingOn, "Resampling", "SetResamplingOn(", false) &&
        step.Flag(P::AutoNewFile, "AutoNewFile", "SetAutoNewFileOn(", false) &&
        step.Flag(P::VerifyScan, "VerifyScan", "SetVerifyScanOn(", false) &&
        step.Flag(P::Flapper, "Flapper", "SetFlapperOn(", false)))
    return false;
  // Moiré reduction off; a page too short for its byte is left as it is.
  step.Trace("ReduceMoire=%d", static_cast<int>(P::kReduceMoireOff));
  page.SetReduceMoire(P::kReduceMoireOff);
  return step.End();
}
