// The intake of the host's windows and scan-mode pages.
//
// The family's SET WINDOW and DEFINE SCAN MODE handlers hand each block
// here; it is kept in the settings model at the side and window the host
// named last with SetSideAndWindowIDOfFollowingSettings, as the DRIVER
// copy the settings translation reads at SCAN and as the RESAMPLING copy
// of a rescan:
//   - a window with window identifier 2 or 3 is a rescan's window: it is
//     kept as the RESAMPLING window only, any other as the DRIVER window;
//   - a read-control or filter-control page is kept as the DRIVER page, and
//     also as the RESAMPLING page when bit 7 of its page-code byte is set;
//   - an option-control page is kept as both.
// Hooks around the keeping let a family change the copies; this family's
// leave them as they are. A window the model does not have keeps nothing.
#include "foundation/log/LogFile.h"
#include "korrix/VyrVSKorrix.h"
#include "scanner/VyrResultCodes.h"

namespace {

constexpr uint32_t kFirstResamplingWindowId = 2;
constexpr uint32_t kLastResamplingWindowId = 3;
// Bit 7 of the page-code byte marks a page for the rescan as well.
constexpr uint32_t kPageCodeByte = 4;
constexpr uint8_t kResamplingPageBit = 0x80;

bool IsResamplingPage(const CVyrDefineScanModeData& page) {
  return page.GetSize() > kPageCodeByte && (page.GetData()[kPageCodeByte] & kResamplingPageBit) != 0;
}

// Replaces the kept block's bytes by the copy's (the block takes its size).
bool Keep(CVyrCdbData& kept, const CVyrCdbData& copy) { return kept.Copy(copy.GetData(), copy.GetSize()); }

}  // namespace

int32_t CVyrVSKorrix::ChangeSetWindow(CVyrWindowData& host) {
  const FollowingSettings following = GetFollowingSettings();
  const uint32_t side = static_cast<uint32_t>(following.side);
  const uint32_t window = following.windowIndex;
  if (!ChangeSetWindowCommon(host, side, window)) {
    LogError("CVyrVSKorrix::ChangeSetWindow ChangeSetWindowCommon(setWindow) failed");
    return kVyrErrorFailed;
  }
  const uint32_t id = host.GetValueOr(CVyrWindowData::WindowIdentifier, 0);
  const bool resampling = id >= kFirstResamplingWindowId && id <= kLastResamplingWindowId;
  CVyrWindowData* kept = WindowDataAt(resampling ? RESAMPLING : DRIVER, side, window);
  if (kept == nullptr) {
    LogError("CVyrVSKorrix::ChangeSetWindow, the settings have no window %u on side %u: nothing kept", window + 1,
             side);
    return kVyrErrorFailed;
  }
  CVyrWindowData copy(host);
  const bool changed =
      resampling ? ChangeSetWindowForResampling(copy, side, window) : ChangeSetWindowForDriver(copy, side, window);
  if (!changed) {
    LogError(resampling ? "CVyrVSKorrix::ChangeSetWindow ChangeSetWindowForResampling(setWindow) failed"
                        : "CVyrVSKorrix::ChangeSetWindow ChangeSetWindowForDriver(setWindow) failed");
    return kVyrErrorFailed;
  }
  if (!Keep(*kept, copy)) {
    LogError("CVyrVSKorrix::ChangeSetWindow, the window cannot be kept");
    return kVyrErrorFailed;
  }
  return kVyrSuccess;
}

int32_t CVyrVSKorrix::ChangeReadControlData(CVyrDefineScanModeData& page) {
  return KeepPage("ChangeReadControlData", m_ReadControlData, page,
                  IsResamplingPage(page) ? PageCopies::DriverAndResampling : PageCopies::DriverOnly,
                  &CVyrVSKorrix::ChangeReadControlDataCommon, &CVyrVSKorrix::ChangeReadControlDataForDriver,
                  &CVyrVSKorrix::ChangeReadControlDataForResampling);
}

int32_t CVyrVSKorrix::ChangeFilterControlData(CVyrDefineScanModeData& page) {
  return KeepPage("ChangeFilterControlData", m_FilterControlData, page,
                  IsResamplingPage(page) ? PageCopies::DriverAndResampling : PageCopies::DriverOnly,
                  &CVyrVSKorrix::ChangeFilterControlDataCommon, &CVyrVSKorrix::ChangeFilterControlDataForDriver,
                  &CVyrVSKorrix::ChangeFilterControlDataForResampling);
}

int32_t CVyrVSKorrix::ChangeOptionControlData(CVyrDefineScanModeData& page) {
  return KeepPage("ChangeOptionControlData", m_OptionControlData, page, PageCopies::DriverAndResampling,
                  &CVyrVSKorrix::ChangeOptionControlDataCommon, &CVyrVSKorrix::ChangeOptionControlDataForDriver,
                  &CVyrVSKorrix::ChangeOptionControlDataForResampling);
}

int32_t CVyrVSKorrix::KeepPage(const char* operation, CVyrWindowArray<CVyrDefineScanModeData>* family,
                               CVyrDefineScanModeData& host, PageCopies copies,
                               bool (CVyrVSKorrix::*common)(CVyrDefineScanModeData&, uint32_t, uint32_t),
                               bool (CVyrVSKorrix::*forDriver)(CVyrDefineScanModeData&, uint32_t, uint32_t),
                               bool (CVyrVSKorrix::*forResampling)(CVyrDefineScanModeData&, uint32_t, uint32_t)) {
  const FollowingSettings following = GetFollowingSettings();
  const uint32_t side = static_cast<uint32_t>(following.side);
  const uint32_t window = following.windowIndex;
  if (!(this->*common)(host, side, window)) {
    LogError("CVyrVSKorrix::%s %sCommon(defineScanModeData) failed", operation, operation);
    return kVyrErrorFailed;
  }
  const bool withResampling = copies == PageCopies::DriverAndResampling;
  CVyrDefineScanModeData* keptDriver = IsValidSide(side) ? family[FamilyIndex(DRIVER, side)].At(window) : nullptr;
  CVyrDefineScanModeData* keptResampling =
      IsValidSide(side) ? family[FamilyIndex(RESAMPLING, side)].At(window) : nullptr;
  // Both copies are looked up before either is kept: a page is kept whole or not at all.
  if (keptDriver == nullptr || (withResampling && keptResampling == nullptr)) {
    LogError("CVyrVSKorrix::%s, the settings have no window %u on side %u: nothing kept", operation, window + 1, side);
    return kVyrErrorFailed;
  }
  CVyrDefineScanModeData driverCopy(host);
  CVyrDefineScanModeData resamplingCopy(host);
  if (!(this->*forDriver)(driverCopy, side, window)) {
    LogError("CVyrVSKorrix::%s %sForDriver(defineScanModeData) failed", operation, operation);
    return kVyrErrorFailed;
  }
  if (withResampling && !(this->*forResampling)(resamplingCopy, side, window)) {
    LogError("CVyrVSKorrix::%s %sForResampling(defineScanModeData) failed", operation, operation);
    return kVyrErrorFailed;
  }
  if (!Keep(*keptDriver, driverCopy) || (withResampling && !Keep(*keptResampling, resamplingCopy))) {
    LogError("CVyrVSKorrix::%s, the page cannot be kept", operation);
    return kVyrErrorFailed;
  }
  return kVyrSuccess;
}

// ---------------------------------------------------------------- the hooks

bool CVyrVSKorrix::ChangeSetWindowCommon(CVyrWindowData&, uint32_t, uint32_t) { return true; }
bool CVyrVSKorrix::ChangeSetWindowForDriver(CVyrWindowData&, uint32_t, uint32_t) { return true; }
bool CVyrVSKorrix::ChangeSetWindowForResampling(CVyrWindowData&, uint32_t, uint32_t) { return true; }
bool CVyrVSKorrix::ChangeOptionControlDataCommon(CVyrDefineScanModeData&, uint32_t, uint32_t) { return true; }
bool CVyrVSKorrix::ChangeOptionControlDataForDriver(CVyrDefineScanModeData&, uint32_t, uint32_t) { return true; }
bool CVyrVSKorrix::ChangeOptionControlDataForResampling(CVyrDefineScanModeData&, uint32_t, uint32_t) { return true; }
bool CVyrVSKorrix::ChangeReadControlDataCommon(CVyrDefineScanModeData&, uint32_t, uint32_t) { return true; }
bool CVyrVSKorrix::ChangeReadControlDataForDriver(CVyrDefineScanModeData&, uint32_t, uint32_t) { return true; }
bool CVyrVSKorrix::ChangeReadControlDataForResampling(CVyrDefineScanModeData&, uint32_t, uint32_t) { return true; }
bool CVyrVSKorrix::ChangeFilterControlDataCommon(CVyrDefineScanModeData&, uint32_t, uint32_t) { return true; }
bool CVyrVSKorrix::ChangeFilterControlDataForDriver(CVyrDefineScanModeData&, uint32_t, uint32_t) { return true; }
bool CVyrVSKorrix::ChangeFilterControlDataForResampling(CVyrDefineScanModeData&, uint32_t, uint32_t) { return true; }
