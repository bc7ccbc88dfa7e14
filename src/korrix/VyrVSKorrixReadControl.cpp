// The read-control translation (scan-mode page 32h): which sides the
// scanner scans, whether it delivers the whole page, and how it feeds.
//
// Most values are the host's, from the page that the whole scan follows
// (window 0 of the first side with host windows); the scan side and auto
// size are decided here, and the separation follows the host's new-file
// setting. Both scanner sides get the same values.
#include "korrix/VyrKorrixPageStep.h"
#include "korrix/VyrVSKorrix.h"

namespace {

using P = CVyrDefineScanModeData;

constexpr uint32_t kScanSideBoth = 2;
constexpr uint32_t kScanSideOne = 0;
constexpr uint32_t kBothScanMode = 1;
constexpr uint32_t kBusinessCard = 2;
// nAutoNewFile: 1 separates at every sheet, 2 when the scanner reports its
// new-file event, in bit 0 of panel byte 1.
constexpr uint32_t kNewFileAlways = 1;
constexpr uint32_t kNewFileOnEvent = 2;
constexpr uint32_t kNewFileEventByte = 1;
constexpr uint8_t kNewFileEventBit = 0x01;

bool HostFlag(const P* page, uint32_t field) { return page != nullptr && page->GetValueOr(field, 0) != 0; }

}  // namespace

uint32_t CVyrVSKorrix::GetReadScanSide() const {
  // The host's own ScanSide has become the mapping between host sides and
  // scanner sides; the scanner is only told whether it scans both.
  return GetWindowCount(DRIVER, FRONT) != 0 && GetWindowCount(DRIVER, BACK) != 0 ? kScanSideBoth : kScanSideOne;
}

bool CVyrVSKorrix::GetReadPlaten() const { return HostFlag(HostReadControlPage(), P::Platen); }

bool CVyrVSKorrix::GetReadBatch() const {
  const P* page = HostReadControlPage();
  return !HostFlag(page, P::Platen) && HostFlag(page, P::Batch);
}

uint16_t CVyrVSKorrix::GetReadMaximumNumberOfDocumentsInBatchMode() const {
  const P* page = HostReadControlPage();
  return static_cast<uint16_t>(page != nullptr ? page->GetValueOr(P::MaximumNumberOfDocumentsInBatchMode, 0) : 0);
}

bool CVyrVSKorrix::GetReadMixture() const { return HostFlag(HostReadControlPage(), P::Mixture); }

bool CVyrVSKorrix::GetReadSeparation() {
  if (!HostFlag(HostReadControlPage(), P::Separation)) return false;
  switch (GetAutoNewFile()) {
    case kNewFileAlways:
      // The settings sent with SCAN do not separate; those made again
      // before a manually fed sheet do.
      return !IsInScanCommand();
    case kNewFileOnEvent:
      // The panel is read into the pending events and looked at there, so
      // a press read on the way stays for whoever waits for it (the stop
      // check, the continue-scan and prescan answers, the host's READ). A
      // failed read leaves what is pending to decide.
      ReadScannerEventStatus();
      return IsPanelEventPending(kNewFileEventByte, kNewFileEventBit);
    default:
      return false;
  }
}

bool CVyrVSKorrix::SetScannerSettings_ReadControl(CVyrDefineScanModeData& page, uint32_t scannerSide,
                                                  uint32_t driverSide) {
  CVyrKorrixPageStep step("SetScannerSettings_ReadControl", "readControl", page);
  switch (
      step.Begin(scannerSide, driverSide, GetWindowCount(SCANNER, scannerSide), ReadControlAt(DRIVER, driverSide, 0))) {
    case CVyrKorrixPageStep::EStart::kSkip:
      return true;
    case CVyrKorrixPageStep::EStart::kFailed:
      return false;
    case CVyrKorrixPageStep::EStart::kWrite:
      break;
  }
  return step.Number(P::ScanSide, "ScanSide", "SetScanSide(", GetReadScanSide()) &&
         step.Number(P::BothScanMode, "BothScanMode", "SetBothScanMode(", kBothScanMode) &&
         step.Flag(P::AutoSize, "AutoSize", "SetAutoSize(", IsWholePageReadNeeded()) &&
         step.Flag(P::MF, "NSF", "SetMF(", HostFlag(HostReadControlPage(), P::MF)) &&
         step.Flag(P::Batch, "Batch", "SetBATCH(", GetReadBatch()) &&
         step.Flag(P::Platen, "Platen", "SetPlaten(", GetReadPlaten()) &&
         step.Flag(P::BizCard, "BizCard", "SetBizCardOn(", m_nFeedingType.load() == kBusinessCard) &&
         step.Number(P::MaximumNumberOfDocumentsInBatchMode, "MaximumNumberOfDocumentsInBatchMode",
                     "SetMaximumNumberOfDocumentsInBatchMode(", GetReadMaximumNumberOfDocumentsInBatchMode()) &&
         step.Flag(P::Separation, "Separation", "SetSeparation(", GetReadSeparation()) &&
         step.Flag(P::Mixture, "Mixture", "SetMixture(", GetReadMixture()) && step.End();
}
