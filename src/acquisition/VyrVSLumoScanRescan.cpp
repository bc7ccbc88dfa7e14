// Rescan and discard around each sheet, and the settings of a rescan.
//
// When the scanner decides colour or gray for a side (the colour-or-gray
// detection bit of the side's option-control page), it keeps the sheet's
// image so that it can be read again with settings that fit its decision
// (RESCAN), and drops it after the sheet's results (DISCARD). A rescan's
// settings are a SET WINDOW of window 2 (front) or 3 (back) with the image
// kind the decision asks for, and gamma tables for that kind.
//
// This family delivers both sides in one stream, which the scanner cannot
// rescan: RescanProcess refuses such a sheet (and SCAN refuses the
// detection in the scanner before it starts, VyrVSLumoScanSettings.cpp).
// The discard is sent as it is.
#include <algorithm>
#include <new>
#include <vector>

#include "acquisition/VyrVSLumoScan.h"
#include "foundation/blocks/VyrCommandBlocks.h"
#include "foundation/log/LogFile.h"
#include "scanner/VyrResultCodes.h"
#include "settings/VyrBlockFields.h"

using settingfields::FieldOf;

namespace {

// Serves the log texts alone. A value other than FRONT reads as "Back", so an out-of-range side
// would not show up as such in the log.
const char* SideName(uint32_t side) { return side == CVyrSetting::FRONT ? "Front" : "Back"; }

// The rescan's window identifiers.
constexpr uint32_t kRescanWindowFront = 2;
constexpr uint32_t kRescanWindowBack = 3;
// Byte 50 of the window: bit 08h primary gamma, bits 03h the binary kind.
constexpr uint32_t kVendorByte = 50;
constexpr uint8_t kPrimaryGammaBit = 0x08;
constexpr uint8_t kBinaryKindBits = 0x03;
// The host's filter record reaches nAutoColorBinarizeMode from this size,
// nPictureMode from the next.
constexpr uint64_t kRecordWithBinarizeMode = 228;
constexpr uint64_t kRecordWithPictureMode = 257;
constexpr uint8_t kWindowColorGammaBit = 0x08;
constexpr uint32_t kLinearGammaEntries = 256;

// One row ties a filter mode to the three window values that express it: the image composition,
// the low two bits of byte 50 and the bits per sample. binaryKind has to stay within 0 to 3,
// because SetWindow_AutoColor ORs it in after clearing just those two bits.
struct FilterModeKind {
  uint32_t mode;
  uint32_t composition;
  uint8_t binaryKind;
  uint32_t bps;
};

// Modes 3 and 4 are the 8-bit kinds, gray and colour; the other rows are one bit per sample. Mode
// 102, for example, becomes composition 0, binary kind 3 and 1 bit. A mode that GetFilterMode can
// produce needs a row here, or the rescan is refused as an unknown filter mode.
constexpr FilterModeKind kFilterModes[] = {
    {1, 0, 0, 1},   {2, 1, 0, 1},   {3, 2, 0, 8},   {4, 5, 0, 8},
    {101, 0, 0, 1}, {102, 0, 3, 1}, {103, 0, 0, 1}, {104, 0, 1, 1},
};

// The result points into the constant table, so it stays valid and is not to be freed. Null means
// that the mode has no row, which the caller must check.
const FilterModeKind* KindOf(uint32_t mode) {
  for (const FilterModeKind& kind : kFilterModes) {
    if (kind.mode == mode) return &kind;
  }
  return nullptr;
}

// The host's binarisation modes as filter modes; 0 for one without.
uint32_t FilterModeOfBinarizeMode(uint32_t binarize) {
  // The numbers do not run in step: 2 stays 2, while 3 becomes 101 and 6 becomes 104. Since 0 is
  // no filter mode, the caller can take it as a refusal.
  switch (binarize) {
    case 1:
      return 1;
    case 2:
      return 2;
    case 3:
      return 101;
    case 4:
      return 102;
    case 5:
      return 103;
    case 6:
      return 104;
    default:
      return 0;
  }
}

}  // namespace

// ---------------------------------------------------------------- around each sheet

bool CVyrVSLumoScan::RescanProcess() {
  // A sheet without a rescan counts as success, so the caller can run this step for every sheet.
  if (!IsRescanCase()) {
    CLogFile::Printf("SCVyrVSLumo::RescanProcess, not rescan case");
    return true;
  }
  CLogFile::Printf("SCVyrVSLumo::RescanProcess, rescan start");
  // Without data in the scanner there is nothing to read again. The error goes out through
  // ScannerError, or FailScan if that fails, and the return is still true: false is kept for a
  // rescan that was refused or could not be set up.
  if (!CheckDataInScanner()) {
    if (!ScannerError()) FailScan("CVyrVSLumo::ScannerError() error");
    return true;
  }
  // This comes before the first setting is sent, so a refused sheet leaves the scanner's window
  // and gamma tables as they were.
  if (IsComplexedDuplexImageScanner()) {
    LogError("CVyrVSLumo::RescanProcess, rescan for complexed duplex image scanner is not implemented");
    return false;
  }
  const uint32_t side = GetScanSideIndex();
  // The window and the gamma tables must be in the scanner before the RESCAN command, which starts
  // the new read with them. If either fails, no command is sent.
  if (!CreateAndSendRescanSetting(side)) {
    LogError("CVyrVSLumo::RescanProcess, CreateAndSendRescanSetting(%s) failed", SideName(side));
    return false;
  }
  if (!SendRescanCommand(side)) {
    LogError("CVyrVSLumo::RescanProcess, SendRescanCommand(%s) failed", SideName(side));
    return false;
  }
  CLogFile::Printf("SCVyrVSLumo::RescanProcess, rescan end");
  return true;
}

// Runs under the same IsRescanCase condition as RescanProcess, so a sheet that was not kept for a
// rescan gets no DISCARD. It needs no settings and does not ask whether the scanner still holds
// data.
bool CVyrVSLumoScan::DiscardProcess() {
  if (!IsRescanCase()) {
    CLogFile::Printf("SCVyrVSLumo::DiscardProcess, not rescan case");
    return true;
  }
  const uint32_t side = GetScanSideIndex();
  if (!SendDiscardCommand(side)) {
    LogError("CVyrVSLumo::DiscardProcess, SendDiscardCommand(%s) failed", SideName(side));
    return false;
  }
  return true;
}

// The command's data is a single byte naming the side, 0 for front and 1 for back. These are not
// the window identifiers 2 and 3 that the rescan's SET WINDOW uses for the same sides.
bool CVyrVSLumoScan::SendRescanCommand(uint32_t side) {
  const CVyrRescanCDB cdb;
  uint8_t data = side == FRONT ? 0 : 1;
  if (const int32_t code = DriverExecWrite(cdb.GetData(), &data, sizeof(data)); code != kVyrSuccess) {
    LogError("CVyrVSLumo::SendRescanCommand, CVyrVSBase::ExecWrite failed (iErr=%d)", code);
    return false;
  }
  return true;
}

// Names the side with the same single byte as SendRescanCommand: 0 for front, 1 for back.
bool CVyrVSLumoScan::SendDiscardCommand(uint32_t side) {
  const CVyrDiscardCDB cdb;
  uint8_t data = side == FRONT ? 0 : 1;
  if (const int32_t code = DriverExecWrite(cdb.GetData(), &data, sizeof(data)); code != kVyrSuccess) {
    LogError("CVyrVSLumo::SendDiscardCommand, CVyrVSBase::ExecWrite failed (iErr=%d)", code);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- the rescan's settings

bool CVyrVSLumoScan::CreateAndSendRescanSetting(uint32_t side) {
  // The family's two further setting steps have nothing to send.
  return CreateAndSendRescanSetting_SetWindow(side) && CreateAndSendRescanSetting_Gamma(side);
}

// Turns the scanner's decision for a side into a filter mode in three steps: take the decision
// from the detection result, choose a mode that fits it and the host's settings, then let the
// detection windows raise that mode. The window and the gamma step each call this afresh, so the
// detection result and the settings must not change between them, or the tables would not match
// the window. On false, mode may already have been written and must not be used.
bool CVyrVSLumoScan::CreateAndSendRescanSetting_GetFilterMode(uint32_t side, uint32_t& mode) {
  CLogFile::Printf("CVyrVSLumo::CreateAndSendRescanSetting_GetFilterMode start");
  // The bytes used are 0 and 4, but a result below 8 bytes counts as none, so a partly filled one
  // is not taken for a decision.
  if (m_readColorBinaryResult.GetSize() < 8) {
    LogError("CVyrVSLumo::CreateAndSendRescanSetting_GetFilterMode, no result");
    return false;
  }
  const uint8_t* result = m_readColorBinaryResult.GetData();
  const uint8_t front = result[0];
  const uint8_t back = result[4];
  uint32_t decision = 0;
  // In folio mode the two sides share one decision, and a 1 on either makes both colour. With
  // front 0 and back 1, both sides get mode 4; outside folio mode the front would be decided by
  // its own 0 and just the back by its 1. Here a byte other than 1 counts as 0, whereas outside
  // folio mode a value above 1 is refused below.
  if (m_ImageSetting.IsFolioMode(m_nFeedingType.load())) {
    decision = front == 1 || back == 1 ? 1 : 0;
  } else {
    decision = side == FRONT ? front : back;
  }
  if (decision == 1) {
    mode = 4;
  } else if (decision == 0) {
    bool colourNeeded = false;
    // A decision of 0 does not settle the matter: the host may still want colour in some window.
    // The windows of both sides are asked, so one colour window on the back also makes the front's
    // rescan colour.
    for (uint32_t s = FRONT; s <= BACK; ++s) {
      for (uint32_t w = 0; w < GetWindowCount(CVyrSetting::DRIVER, s); ++w)
        colourNeeded |= IsColorNeededForWindow(s, w);
    }
    if (colourNeeded) {
      // Gray is read when the image is to be made binary after the scan, since that step needs the
      // 8-bit samples. Otherwise the scanner has to deliver the binary kind itself.
      mode = 4;
    } else if (m_ImageSetting.DoBinarizeInVS(side, m_nFeedingType.load())) {
      mode = 3;
    } else {
      const CVyrFilterSettingsElement* element = FilterSettingsAt(CVyrSetting::DRIVER, side, 0);
      const SCANFILTERSETTINGS* record = element != nullptr ? element->Record() : nullptr;
      // cbSize tells how much of the record the host filled in. A shorter record does not reach
      // this field, so it is not read and 0 stands in, which ends below as an unknown mode.
      const uint32_t binarize =
          record != nullptr && record->cbSize >= kRecordWithBinarizeMode ? record->nAutoColorBinarizeMode : 0;
      mode = FilterModeOfBinarizeMode(binarize);
      if (mode == 0) {
        LogError("CVyrVSLumo::CreateAndSendRescanSetting_GetFilterMode, unknown BinarizeMode(%d)",
                 static_cast<int32_t>(binarize));
        return false;
      }
    }
  } else {
    LogError("CVyrVSLumo::CreateAndSendRescanSetting_GetFilterMode, unknown DCGResult(%d)",
             static_cast<int32_t>(decision));
    return false;
  }
  // The mode chosen so far is one vote among those of the side's detection windows, so the final
  // mode can be higher than the decision alone asks for.
  mode = MergeDetectionWindowFilterMode(side, mode);
  CLogFile::Printf("CVyrVSLumo::CreateAndSendRescanSetting_GetFilterMode end (filterMode=%d)",
                   static_cast<int32_t>(mode));
  return true;
}

// Finds one mode that serves the page and its detection windows alike, as the sheet is read again
// just once per setting. Colour (4) wins over gray (3), and gray over the binary kinds. Depths
// other than 1, 8 and 24 cast no vote; if none is left, the mode passes through unchanged.
uint32_t CVyrVSLumoScan::MergeDetectionWindowFilterMode(uint32_t side, uint32_t mode) const {
  std::vector<uint32_t> modes;
  for (uint32_t depth : DetectionWindowDepths(side)) {
    if (depth == 1) modes.push_back(1);
    if (depth == 8) modes.push_back(3);
    if (depth == 24) modes.push_back(4);
  }
  if (modes.empty()) return mode;
  modes.push_back(mode);
  if (std::find(modes.begin(), modes.end(), 4u) != modes.end()) return 4;
  if (std::find(modes.begin(), modes.end(), 3u) != modes.end()) return 3;
  // Here just binary modes are left. If they agree, that mode stands. If they differ, as with a
  // 1-bit detection window (mode 1) and a page in mode 102, neither kind serves both, and the
  // result is gray (3), from which either can be made.
  if (std::all_of(modes.begin(), modes.end(), [&](uint32_t m) { return m == modes.front(); })) return modes.front();
  return 3;
}

// One entry for each detection window, in list order and with repeats, which make no difference to
// the merge.
std::vector<uint32_t> CVyrVSLumoScan::DetectionWindowDepths(uint32_t side) const {
  DetectionWindowList list;
  GetDetectionWindows(side, list);
  std::vector<uint32_t> depths;
  for (const DetectionWindowRecord& record : list) depths.push_back(record.DetectionBySpecifiedImage.nBpp);
  return depths;
}

// A mode that cannot be found leaves as an exception, not as false: the gamma step reads false as
// "no table needed" and would go on without one. Nothing on the way up through RescanProcess
// catches it.
bool CVyrVSLumoScan::CreateAndSendRescanSetting_IsRaw1DGamma(uint32_t side) {
  uint32_t mode = 0;
  if (!CreateAndSendRescanSetting_GetFilterMode(side, mode)) {
    LogError("CVyrVSLumo::CreateAndSendRescanSetting_IsRaw1DGamma, CreateAndSendRescanSetting_GetFilterMode(%s) failed",
             SideName(side));
    throw kVyrErrorFailed;
  }
  return true;
}

// Fails by exception for the same reason as the 1D question: false would quietly leave out the
// full-colour table.
bool CVyrVSLumoScan::CreateAndSendRescanSetting_IsRaw3DGamma(uint32_t side) {
  uint32_t mode = 0;
  if (!CreateAndSendRescanSetting_GetFilterMode(side, mode)) {
    LogError("CVyrVSLumo::CreateAndSendRescanSetting_IsRaw3DGamma, CreateAndSendRescanSetting_GetFilterMode(%s) failed",
             SideName(side));
    throw kVyrErrorFailed;
  }
  return true;
}

uint32_t CVyrVSLumoScan::CreateAndSendRescanSetting_IsColorPrimaryGamma(uint32_t side) {
  if (CreateAndSendRescanSetting_IsRaw1DGamma(side)) return 1;
  const CVyrFilterSettingsElement* element = FilterSettingsAt(CVyrSetting::DRIVER, side, 0);
  const SCANFILTERSETTINGS* record = element != nullptr ? element->Record() : nullptr;
  if (record != nullptr && record->cbSize >= kRecordWithPictureMode && record->nPictureMode == 1) return 1;
  const CVyrWindowData* window = WindowDataAt(CVyrSetting::DRIVER, side, 0);
  if (window != nullptr && window->GetSize() > kVendorByte &&
      (window->GetData()[kVendorByte] & kWindowColorGammaBit) != 0)
    return 1;
  return 0;
}

// Rewrites the image kind in the caller's copy of the window. Without the detection bit the window
// stays as it is and the call succeeds, so the rescan then repeats the scanner's own settings.
// After a false the window must not be sent.
bool CVyrVSLumoScan::CreateAndSendRescanSetting_SetWindow_AutoColor(CVyrWindowData& window, uint32_t side) {
  CLogFile::Printf("CVyrVSLumo::CreateAndSendRescanSetting_SetWindow_AutoColor start");
  if (FieldOf(OptionControlAt(CVyrSetting::SCANNER, side, 0), CVyrDefineScanModeData::AutoColor) == 0) {
    CLogFile::Printf("CVyrVSLumo::CreateAndSendRescanSetting_SetWindow_AutoColor exit");
    return true;
  }
  uint32_t mode = 0;
  if (!CreateAndSendRescanSetting_GetFilterMode(side, mode)) {
    LogError(
        "CVyrVSLumo::CreateAndSendRescanSetting_SetWindow_AutoColor, CreateAndSendRescanSetting_GetFilterMode failed");
    return false;
  }
  const FilterModeKind* kind = KindOf(mode);
  if (kind == nullptr) {
    LogError("CVyrVSLumo::CreateAndSendRescanSetting_SetWindow_AutoColor, unknown FilterMode(%d)",
             static_cast<int32_t>(mode));
    return false;
  }
  // Byte 50 exists from a size of 51 on. The check stands before the first change, so a window
  // that is too short is refused untouched.
  if (window.GetSize() <= kVendorByte) return false;
  window.SetValue(CVyrWindowData::ImageComposition, kind->composition);
  window.SetValue(CVyrWindowData::Bps, kind->bps);
  uint8_t* bytes = window.GetPtr();
  // Just the two low bits are replaced, as the rest of the byte holds other settings. With 4Ch in
  // the byte and binary kind 3, 4Ch & FCh gives 4Ch and the OR gives 4Fh.
  bytes[kVendorByte] = static_cast<uint8_t>((bytes[kVendorByte] & ~kBinaryKindBits) | kind->binaryKind);
  // JPEG has no one-bit samples, so a binary rescan must drop a compression taken over from the
  // first scan. ImageDataEnd then sees compression 0 and trims the last block to whole lines.
  if (kind->bps == 1) {
    window.SetValue(CVyrWindowData::CompType, 0);
    window.SetValue(CVyrWindowData::CompressionArgument, 0);
  }
  if (CreateAndSendRescanSetting_IsColorPrimaryGamma(side) == 1) {
    bytes[kVendorByte] = static_cast<uint8_t>(bytes[kVendorByte] | kPrimaryGammaBit);
  } else {
    bytes[kVendorByte] = static_cast<uint8_t>(bytes[kVendorByte] & ~kPrimaryGammaBit);
  }
  CLogFile::Printf("CVyrVSLumo::CreateAndSendRescanSetting_SetWindow_AutoColor end");
  return true;
}

bool CVyrVSLumoScan::CreateAndSendRescanSetting_SetWindow(uint32_t side) {
  const CVyrWindowData* scanner = WindowDataAt(CVyrSetting::SCANNER, side, 0);
  if (scanner == nullptr) return false;
  // The changes go into a copy, so the settings of the normal scan stay as they are for the next
  // sheet.
  CVyrWindowData window(*scanner);
  window.SetValue(CVyrWindowData::WindowIdentifier, side == FRONT ? kRescanWindowFront : kRescanWindowBack);
  if (!CreateAndSendRescanSetting_SetWindow_AutoColor(window, side)) {
    LogError("CVyrVSLumo::CreateAndSendRescanSetting_SetWindow, CreateAndSendRescanSetting_SetWindow_AutoColor failed");
    return false;
  }
  if (SendWindowData(window) != kVyrSuccess) {
    LogError("CVyrVSLumo::CreateAndSendRescanSetting_SetWindow, ExecWrite() is failed");
    return false;
  }
  // ImageDataEnd takes the compression from this record to decide how to trim the last block. It
  // is therefore updated once the scanner has accepted the window, and must not be left at the
  // first scan's values.
  if (!m_lastSetWindow[side].Copy(window.GetData(), window.GetSize())) {
    LogError("CVyrVSLumo::CreateAndSendRescanSetting_SetWindow, copy to m_lastSetWindow[%s] is failed", SideName(side));
    return false;
  }
  // The queue gets a window of its own, since the local one ends with this call.
  auto* copy = new (std::nothrow) CVyrWindowData(window);
  auto* message =
      copy != nullptr ? new (std::nothrow) CVyrTagPtrMsg<CVyrWindowData>(VYR_RESCAN_SET_WINDOW, copy) : nullptr;
  // Null covers both failed allocations. The copy is deleted here because no message holds it yet;
  // if it is null itself, the delete does nothing.
  if (message == nullptr) {
    delete copy;
    LogError("CVyrVSLumo::CreateAndSendRescanSetting_SetWindow msg==NULL");
    return false;
  }
  if (!PushToScanQueue(message)) {
    LogError("CVyrVSLumo::CreateAndSendRescanSetting_SetWindow m_qScanImage.Push((CVyrMsg *)msg) failed");
    return false;
  }
  return true;
}

// The rescan reads the raw image: each table the filter mode needs is a
// linear curve of 256 entries, sent as the scanner's gamma SEND.
bool CVyrVSLumoScan::SendLinearGamma(uint32_t qualifier) {
  CVyrSendCDB cdb;
  if (!cdb.SetValue(CVyrSendCDB::TransferDataType, kGammaDataType) ||
      !cdb.SetValue(CVyrSendCDB::DataTypeQualifier, qualifier) || !cdb.SetTransferLength(kLinearGammaEntries))
    return false;
  uint8_t table[kLinearGammaEntries];
  // The curve maps each value to itself: entry 0 is 0, entry 128 is 128 and entry 255 is 255, the
  // largest that fits the byte.
  for (uint32_t i = 0; i < kLinearGammaEntries; ++i) table[i] = static_cast<uint8_t>(i);
  return DriverExecWrite(cdb.GetData(), table, sizeof(table)) == kVyrSuccess;
}

// Sends the tables that belong to the mode: red, green and blue for mode 4, one gray table for the
// others, then the full-colour table in both cases. That makes four SENDs for colour and two
// otherwise. The first failure stops the sequence, and the tables sent before it stay in the
// scanner.
bool CVyrVSLumoScan::CreateAndSendRescanSetting_Gamma(uint32_t side) {
  CLogFile::Printf("CVyrVSLumo::CreateAndSendRescanSetting_Gamma start");
  uint32_t mode = 0;
  if (!CreateAndSendRescanSetting_GetFilterMode(side, mode)) {
    LogError(
        "CVyrVSLumo::CreateAndSendRescanSetting_SetWindow_AutoColor, CreateAndSendRescanSetting_GetFilterMode failed");
    return false;
  }
  if (mode == 4) {
    const bool sent = !CreateAndSendRescanSetting_IsRaw1DGamma(side) ||
                      (SendLinearGamma(kGammaRed) && SendLinearGamma(kGammaGreen) && SendLinearGamma(kGammaBlue));
    if (!sent) {
      LogError(
          "CVyrVSLumo::CreateAndSendRescanSetting_SetWindow_AutoColor, CreateAndSendRescanSetting_Gamma_Color failed");
      return false;
    }
  } else if (CreateAndSendRescanSetting_IsRaw1DGamma(side) && !SendLinearGamma(kGammaGray)) {
    LogError(
        "CVyrVSLumo::CreateAndSendRescanSetting_SetWindow_AutoColor, CreateAndSendRescanSetting_Gamma_Gray failed");
    return false;
  }
  if (CreateAndSendRescanSetting_IsRaw3DGamma(side) && !SendLinearGamma(kGammaFullColor)) {
    LogError(
        "CVyrVSLumo::CreateAndSendRescanSetting_SetWindow_AutoColor, CreateAndSendRescanSetting_Gamma_Full failed");
    return false;
  }
  CLogFile::Printf("CVyrVSLumo::CreateAndSendRescanSetting_Gamma end");
  return true;
}

// ---------------------------------------------------------------- status

int32_t CVyrVSLumoScan::CheckCancel() {
  // The status is read anew before its bits are looked at, or a button pressed since the last read
  // would be missed. If the read fails, the scanner's error is reported and the other reasons to
  // stop are not looked at in this call.
  if (ReadScannerEventStatus() != kVyrSuccess) {
    LogError("CVyrVSLumo::CheckCancel, UpdatePanelData() error");
    if (!ScannerError()) FailScan("CVyrVSLumo::ScannerError() error");
    return kVyrSuccess;
  }
  // Zeroed first, so a byte that is not filled in cannot look like a pressed stop button.
  uint8_t events[kPanelDataLength] = {};
  GetScannerEventStatus(events, sizeof(events));
  const SCANFEEDSETTINGS feed = GetScanFeedSettings();
  const char* reason = nullptr;
  // The first reason that holds is the one logged, and the later ones are not tried. The host's
  // callback comes last, so it is not called when the batch is already stopping; a null callback
  // is skipped, and a nonzero answer asks for the stop.
  if ((events[0] & 0x40) != 0) {
    reason = "CVyrVSLumo::CheckCancel, stop button";
  } else if (m_bAbortScan.load()) {
    reason = "CVyrVSLumo::CheckCancel, abort scan";
  } else if (m_dwErrorThreadId.load() != 0) {
    reason = "CVyrVSLumo::CheckCancel, error occur";
  } else if (feed.lpfnManualFeedYieldProc != nullptr && feed.lpfnManualFeedYieldProc(0, feed.lpManualFeedParam) != 0) {
    reason = "CVyrVSLumo::CheckCancel, callback stop";
  }
  if (reason == nullptr) return kVyrSuccess;
  CLogFile::Printf("%s", reason);
  // The stop works through this command, not through the return value, which is success on each
  // path. A caller cannot tell from it whether the batch was stopped.
  if (SendStopBatch() != kVyrSuccess) FailScan("CVyrVSLumo::CheckCancel, SendStopBatch() error");
  return kVyrSuccess;
}

// dataPresent is cleared at the start, so it is false when the status cannot be read. errorBit is
// just set, not cleared, so the caller must start it at false; it then also gathers the bit over
// several calls.
int32_t CVyrVSLumoScan::IsDataExist(bool& dataPresent, bool& errorBit) {
  dataPresent = false;
  CVyrReadData status;
  if (const int32_t code = SendGetScannerStatus(status); code != kVyrSuccess) {
    LogError("CVyrVSLumo::IsDataExist, SendGetScannerStatus error(%d)", code);
    return code;
  }
  const uint8_t* bytes = status.GetData();
  // Each byte is read only if the reply reaches it, so a short reply counts as no error and no
  // data. The two are independent: a reply of 40h, 01h reports both the error bit and data.
  if (status.GetSize() > 0 && (bytes[0] & 0x40) != 0) {
    CLogFile::Printf("CVyrVSLumo::IsDataExist, error bit");
    errorBit = true;
  }
  if (status.GetSize() > 1 && bytes[1] != 0) {
    CLogFile::Printf("CVyrVSLumo::IsDataExist, data exist");
    dataPresent = true;
  }
  return kVyrSuccess;
}
