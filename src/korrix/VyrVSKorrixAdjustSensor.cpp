// The sensor adjustment before a batch: reuse of the cached adjustment, or
// offset, LED light, gain and offset again on one-line scans, the final
// adjust data, the background lines, the shading data and background
// averages, the scanner's windows put back and the result cached. A failed
// run leaves the settings model as it found it and the cache as it was.
#include "calibration/CalibrationScanFacts.h"
#include "foundation/log/LogFile.h"
#include "korrix/VyrVSKorrix.h"
#include "scanner/VyrResultCodes.h"

namespace {

// Readies the scanner by one of three routes chosen in AdjustImageSensor: keep the present shading
// lines, send a cached result, or measure afresh. One CVyrStrandelAdjustData record runs through
// the fresh route: it is sized, given a starting gain and offset, refined step by step, sent to
// the scanner and at last saved. The background scans must come after that sending, so that they
// are taken with the final values, and the windows are restored only after those scans. Settings
// changed on the way are covered by a snapshot taken just before the sequence.
constexpr uint32_t kDefaultInitialGain = 0;
constexpr uint32_t kDefaultInitialOffset = 30;
// Means that no current is configured. DecideAdjustData starts from it, so a missing setting and
// an explicit 255 both leave the LED current alone.
constexpr uint32_t kNoLedCurrent = 255;

}  // namespace

void CVyrVSKorrix::TraceAdjustData(CVyrStrandelAdjustData& adjData, const char* label, bool duplex) const {
  CLogFile::Printf("----------------------Trace Adjust Data(%s)----------------------", label);
  for (uint32_t side = 0; side < (duplex ? 2u : 1u); ++side) {
    const char* name = side == 0 ? "FRONT" : "BACK";
    CLogFile::Printf("Gain(%s) : %d", name, static_cast<int>(adjData.GetGain(side)));
    CLogFile::Printf("Offset(%s) : %d", name, static_cast<int>(adjData.GetOffset(side)));
    CLogFile::Printf("R(%s) : %d", name, static_cast<int>(adjData.GetLEDPowerRed(side)));
    CLogFile::Printf("G(%s) : %d", name, static_cast<int>(adjData.GetLEDPowerGreen(side)));
    CLogFile::Printf("B(%s) : %d", name, static_cast<int>(adjData.GetLEDPowerBlue(side)));
  }
  CLogFile::Printf("-------------------------------------------");
}

// Sets the starting point for the measuring steps on both sides, even for a simplex scan. A
// configured value that a setter refuses ends the adjustment here, before the sequence has begun.
int32_t CVyrVSKorrix::InitializeGainOffset(CVyrStrandelAdjustData& adjData) {
  const uint32_t gain = m_GeneralKey.QueryDWORDValue("InitialGain", kDefaultInitialGain);
  const uint32_t offset = m_GeneralKey.QueryDWORDValue("InitialOffset", kDefaultInitialOffset);
  if (!adjData.SetGain(FRONT, gain)) {
    LogError("CVyrVSKorrix::InitializeGainOffset adj.SetGain(FRONT, dwInitGain) == false");
    return kVyrErrorException;
  }
  if (!adjData.SetGain(BACK, gain)) {
    LogError("CVyrVSKorrix::InitializeGainOffset adj.SetGain(BACK, dwInitGain) == false");
    return kVyrErrorException;
  }
  if (!adjData.SetOffset(FRONT, offset)) {
    LogError("CVyrVSKorrix::InitializeGainOffset adj.SetOffset(FRONT, dwInitOffset) == false");
    return kVyrErrorException;
  }
  if (!adjData.SetOffset(BACK, offset)) {
    LogError("CVyrVSKorrix::InitializeGainOffset adj.SetOffset(BACK, dwInitOffset) == false");
    return kVyrErrorException;
  }
  return kVyrSuccess;
}

// Runs as the last step of the measured sequence, so light and gain are found before any LED is
// taken out here. The zeros reach the scanner with the SendAdjustDataToScanner call that follows
// the steps.
int32_t CVyrVSKorrix::DecideAdjustData(CVyrStrandelAdjustData& adjData) {
  for (uint32_t side = 0; side < GetScanSideCount(); ++side) {
    const uint32_t dropOut = GetCalibrationDropOutColor(*this, side);
    const uint32_t emphasis = GetCalibrationEmphasisColor(*this, side);
    // The LEDs a colour the scan drops (all but it) or emphasises (it) does
    // without; a custom colour keeps them all.
    bool off[3] = {false, false, false};
    // A drop-out value of 2 gives off = {true, false, true}, so only green stays lit. Drop-out 0
    // with emphasis 2 switches off green alone. A drop-out above 3 leaves the three LEDs as
    // measured, and emphasis is then not looked at.
    if (dropOut >= 1 && dropOut <= 3) {
      for (uint32_t c = 0; c < 3; ++c) off[c] = c != dropOut - 1;
    } else if (dropOut == 0 && emphasis >= 1 && emphasis <= 3) {
      off[emphasis - 1] = true;
    }
    if (off[0]) adjData.SetLEDPowerRed(side, 0);
    if (off[1]) adjData.SetLEDPowerGreen(side, 0);
    if (off[2]) adjData.SetLEDPowerBlue(side, 0);
    uint32_t current = kNoLedCurrent;
    if (ReadGeneralValue("LEDCurrent", current) && current != kNoLedCurrent) adjData.SetLEDCurrent(side, current);
  }
  return kVyrSuccess;
}

// Ends the calibration by giving the scanner the windows kept in m_AdjustOnelineWindowData, which
// must be filled before this runs. It has to follow the background scans, because it overwrites
// the length they were made with.
int32_t CVyrVSKorrix::RestoreAdjustOneline() {
  if (IsPlatenSelected()) {
    if (const int32_t code = GetFlatbedInformation(); code != kVyrSuccess) return code;
  }
  for (uint32_t side = 0; side < GetScanSideCount(); ++side) {
    // The window in the settings is replaced as a whole and then sent, so the settings and the
    // scanner hold the same values again.
    CVyrWindowData* window = WindowDataAt(SCANNER, side, 0);
    if (window == nullptr) return kVyrErrorFailed;
    *window = m_AdjustOnelineWindowData[side];
    if (const int32_t code = SendWindowBlock(*window); code != kVyrSuccess) return code;
  }
  // Only the front's read-control page is sent, for duplex too; if it is missing, the restore
  // fails.
  CVyrDefineScanModeData* page = ReadControlAt(SCANNER, FRONT, 0);
  const int32_t code = page != nullptr ? SendScanModeBlock(*page) : kVyrErrorFailed;
  if (code != kVyrSuccess) {
    LogError("CVyrVSKorrix::PrepareAdjustOneline() (iErr = ExecWrite(cdb, data)) != VS_SUCCESS");
    return code;
  }
  return kVyrSuccess;
}

// Copies window 0 and the filter-control page of both sides, scanned or not. A side that lacks one
// of them is passed over, and PutBackAdjustSnapshot makes the same test before writing.
void CVyrVSKorrix::TakeAdjustSnapshot(AdjustSettingsSnapshot& snapshot) {
  for (uint32_t side = 0; side < kSideCount; ++side) {
    if (const CVyrWindowData* window = WindowDataAt(SCANNER, side, 0)) snapshot.windows[side] = *window;
    if (const CVyrDefineScanModeData* page = FilterControlAt(SCANNER, side, 0)) snapshot.filterControl[side] = *page;
  }
}

void CVyrVSKorrix::PutBackAdjustSnapshot(const AdjustSettingsSnapshot& snapshot) {
  for (uint32_t side = 0; side < kSideCount; ++side) {
    if (CVyrWindowData* window = WindowDataAt(SCANNER, side, 0)) *window = snapshot.windows[side];
    if (CVyrDefineScanModeData* page = FilterControlAt(SCANNER, side, 0)) *page = snapshot.filterControl[side];
  }
}

// Tells whether the kept dark and lit lines can be applied sample by sample to this side's scan:
// width, X resolution and samples per pixel must all agree. A line of 600 positions fails against
// a window 1200 pixels wide.
bool CVyrVSKorrix::ShadingFitsWindow(uint32_t side) {
  const CVyrWindowData* window = WindowDataAt(SCANNER, side, 0);
  if (window == nullptr) return false;
  for (CVyrImageRasterAndInformation* line : {&m_BlackShadingData[side], &m_WhiteShadingData[side]}) {
    // An empty line counts as fitting, since it holds nothing that could be applied wrongly.
    if (line->GetSize() == 0) continue;
    if (line->GetWidth() != GetWidthInPixels(SCANNER, side, 0) ||
        line->GetXResolution() != window->GetValueOr(CVyrWindowData::XResolution, 0) ||
        line->GetSpp() != window->GetSamplesPerPixel()) {
      return false;
    }
  }
  return true;
}

// The route for a cancelled adjustment: nothing is scanned or sent, the background lines are
// emptied, and the shading lines stay where they fit. It reports success even when lines had to be
// dropped.
int32_t CVyrVSKorrix::KeepShadingWithoutAdjusting() {
  for (uint32_t side = 0; side < kSideCount; ++side) {
    m_BlackBackGroundData[side].SetSize(0);
    m_WhiteBackGroundData[side].SetSize(0);
    MarkShadingFront(m_BlackShadingData[side]);
    MarkShadingFront(m_WhiteShadingData[side]);
  }
  // Lines of another width, resolution or colour count would shade the
  // wrong samples: the scan then goes unshaded.
  for (uint32_t side = 0; side < GetScanSideCount(); ++side) {
    // Only scanned sides are checked, so a simplex scan leaves the back's lines alone. One line
    // that does not fit empties both colours of its side, so no dark line is left without its lit
    // partner.
    if (ShadingFitsWindow(side)) continue;
    LogError("CVyrVSKorrix::AdjustImageSensor, the kept %s shading lines do not fit the scan: emptied",
             side == 0 ? "front" : "back");
    m_BlackShadingData[side].SetSize(0);
    m_WhiteShadingData[side].SetSize(0);
  }
  return kVyrSuccess;
}

int32_t CVyrVSKorrix::AdjustImageSensor() {
  CLogFile::Printf("CVyrVSKorrix::AdjustImageSensor start");
  uint32_t cancel = 0;
  if (ReadGeneralValue("CancelAdjustImageSensor", cancel) && cancel != 0) return KeepShadingWithoutAdjusting();
  CVyrPivexSetAdjustDataCDB cdb;
  CVyrStrandelAdjustData adjData;
  // The record takes its size from the command that carries it, so the data matches the parameter
  // length the command announces. This must come before any value is loaded or set.
  if (!adjData.SetSize(cdb.GetDataContent(CVyrPivexSetAdjustDataCDB::ParameterListLength))) {
    LogError("CVyrVSKorrix::AdjustImageSensor adjData.SetSize(cdb.GetDataContent("
             "CVyrPivexSetAdjustDataCDB::ParameterListLength)) == false");
    return kVyrErrorException;
  }
  // With a cached result the method ends here whatever the sending returns; a failed send does not
  // lead on to a fresh measurement.
  if (LoadAdjustInfo(adjData)) {
    CLogFile::Printf("LoadAdjustInfo succeeded");
    const int32_t code = SendAdjustDataToScanner(adjData);
    if (code != kVyrSuccess) {
      LogError("CVyrVSKorrix::AdjustImageSensor LoadAdjustInfo -> (iErr = SendAdjustDataToScanner(adjData)) != "
               "VS_SUCCESS , %08x",
               code);
    }
    return code;
  }
  if (InitializeGainOffset(adjData) != kVyrSuccess) {
    LogError("CVyrVSKorrix::AdjustImageSensor InitializeGainOffset(adjData) != VS_SUCCESS -> %08x",
             kVyrErrorException);
    return kVyrErrorException;
  }
  // The steps change the scanner's windows and filter-control pages in the
  // settings; a failure puts them back as they were (the scanner itself is
  // told again by the next batch's settings).
  AdjustSettingsSnapshot snapshot;
  TakeAdjustSnapshot(snapshot);
  const int32_t code = RunAdjustSequence(adjData);
  if (code != kVyrSuccess) {
    // Only the settings are written back here; nothing is sent.
    PutBackAdjustSnapshot(snapshot);
    return code;
  }
  // Reached only after the whole sequence has succeeded, so no half-finished values get into the
  // cache. A failed save becomes the result of the adjustment.
  return SaveAdjustSensorInfo(adjData);
}

// Takes the record from its starting values to finished shading data. Each step relies on what the
// earlier ones left in the record, the settings or the scanner, and the first failing code ends
// the run; undoing the changed settings is left to the caller.
int32_t CVyrVSKorrix::RunAdjustSequence(CVyrStrandelAdjustData& adjData) {
  if (const int32_t code = PrepareAdjustOneline(); code != kVyrSuccess) {
    CLogFile::Printf("CVyrVSKorrix::AdjustImageSensor (iErr = PrepareAdjustOneline()) != VS_SUCCESS");
    return code;
  }
  // The manual switch replaces the five measured steps, DecideAdjustData included, while
  // everything from the sending of the data onwards is shared.
  if (m_GeneralKey.QueryDWORDValue("ManualAdjustAnaproSwitchOn", 0) != 0) {
    SetManualAdjustData(adjData);
    CAdjustLightHandler handler;
    handler.Init(*this, adjData);
    AdjustLight_DebugLightPower(handler);
  } else {
    const bool duplex = GetScanSideCount() == 2;
    struct Step {
      // Names the state the record is in before the step runs, so "Offset(1)" heads the values
      // that the first offset step left and AdjustLight is about to use.
      const char* traceBefore;
      int32_t (CVyrVSKorrix::*run)(CVyrStrandelAdjustData&);
      const char* failure;
    };
    // The offset is measured twice because the first pass used the starting light and gain; the
    // second one finds it again under the values just decided.
    const Step steps[] = {
        {"Start", &CVyrVSKorrix::AdjustAnaproOffset, "AdjustAnaproOffset"},
        {"Offset(1)", &CVyrVSKorrix::AdjustLight, "AdjustLight"},
        {"AdjustLight", &CVyrVSKorrix::AdjustAnaproGain, "AdjustAnaproGain"},
        {"Gain", &CVyrVSKorrix::AdjustAnaproOffset, "AdjustAnaproOffset"},
        {"Offset(2)", &CVyrVSKorrix::DecideAdjustData, "DecideAdjustData"},
    };
    for (const Step& step : steps) {
      TraceAdjustData(adjData, step.traceBefore, duplex);
      if (const int32_t code = (this->*step.run)(adjData); code != kVyrSuccess) {
        LogError("CVyrVSKorrix::AdjustImageSensor (iErr = %s(adjData)) != VS_SUCCESS : %08x", step.failure, code);
        return code;
      }
    }
    TraceAdjustData(adjData, "LightAdjust Complete", duplex);
  }
  if (const int32_t code = SendAdjustDataToScanner(adjData); code != kVyrSuccess) {
    LogError("CVyrVSKorrix::AdjustImageSensor (iErr = SendAdjustDataToScanner(adjData)) != VS_SUCCESS , %08x", code);
    return code;
  }
  // Sets the window length for the background scans, so it has to precede ReadBackGroundData.
  if (const int32_t code = PrepareReadBackGroundData(); code != kVyrSuccess) {
    LogError("CVyrVSKorrix::AdjustImageSensor (iErr = PrepareReadBackGroundData()) != VS_SUCCESS, %08x", code);
    return code;
  }
  if (const int32_t code = ReadBackGroundData(); code != kVyrSuccess) {
    LogError("CVyrVSKorrix::AdjustImageSensor (iErr = ReadBackGroundData()) != VS_SUCCESS , %08x", code);
    return code;
  }
  // Needs both the dark and the lit lines, which are complete only once ReadBackGroundData has
  // succeeded.
  CreateShadingData();
  if (const int32_t code = CreateBackGroundAverage(); code != kVyrSuccess) {
    LogError("CVyrVSKorrix::AdjustImageSensor (iErr = CreateBackGroundAverage()) != VS_SUCCESS : %08x", code);
    return code;
  }
  if (const int32_t code = RestoreAdjustOneline(); code != kVyrSuccess) {
    LogError("CVyrVSKorrix::AdjustImageSensor (iErr = RestoreAdjustOneline()) != VS_SUCCESS , %08x", code);
    return code;
  }
  return kVyrSuccess;
}
