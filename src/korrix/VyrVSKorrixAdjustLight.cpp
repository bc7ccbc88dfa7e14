// The LED light adjustment: the scanner switched to colour without drop-out
// or emphasis, four one-line lit scans at fixed LED powers (off, full, and
// two references), the scan mode put back, and the LED powers decided from
// what was measured (VyrVSKorrixAdjustDecide.cpp). Cost: four adjustment
// scans; the optional power sweep one scan per step.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "calibration/ColorToRGB.h"
#include "calibration/LineStatistics.h"
#include "calibration/OneLineImageLogs.h"
#include "foundation/buffers/VyrFile.h"
#include "foundation/log/LogFile.h"
#include "korrix/VyrVSKorrix.h"
#include "platform/Platform.h"
#include "scanner/VyrResultCodes.h"
#include "settings/VyrGammaTable.h"

namespace {

constexpr uint32_t kLitWindowId = 254;
constexpr uint32_t kSaturatePower = 8191;
constexpr uint32_t kDefaultReferenceDarkPower = 250;
// A stored "LEDCurrent" of 255 counts as not set, just like a value that cannot be read, and
// leaves the currents chosen by AdjustLight_PrepareSetting.
constexpr uint32_t kNoLedCurrent = 255;
constexpr uint32_t kFilterControlPageCode = 0x36;
// Byte positions in the filter-control page, indexed by side with the front first.
constexpr uint32_t kDropOutByte[2] = {11, 12};
constexpr uint32_t kEmphasisByte[2] = {13, 14};
const char* const kSideNames[2] = {"FRONT", "BACK"};
// MeasureLight indexes this table with the measurement kind, so its order must follow the
// handler's kind values.
const char* const kKindNames[4] = {"Dark", "Saturate", "Reference1", "Reference2"};
const char* const kColourNames[3] = {"Red", "Green", "Blue"};

// Values other than binary and gray fall through to RGB. ChangeLightScanMode refuses modes above
// kColor before it calls this, so an unknown mode does not pass as colour.
uint32_t CompositionOf(uint32_t colourMode) {
  switch (colourMode) {
    case CAdjustLightHandler::kBinary:
      return CVyrWindowData::kCompositionBiLevel;
    case CAdjustLightHandler::kGray:
      return CVyrWindowData::kCompositionGray;
    default:
      return CVyrWindowData::kCompositionRGB;
  }
}

// Writes a side's drop-out and emphasis colours into a filter-control page:
// only into a page of its code and only inside it.
void PutColours(CVyrDefineScanModeData* page, uint32_t side, uint32_t dropOut, uint32_t emphasis) {
  // The size test comes before byte 4 is read, and the mask compares only the low six bits of that
  // byte with the page code. An absent or different page is left alone without an error. The two
  // colour bytes are bounded separately: a page of 13 bytes takes the drop-out bytes at 11 and 12
  // but neither emphasis byte.
  if (page == nullptr || page->GetSize() <= 4 || (page->At(4) & 0x3F) != kFilterControlPageCode) return;
  if (kDropOutByte[side] < page->GetSize()) page->At(kDropOutByte[side]) = static_cast<uint8_t>(dropOut);
  if (kEmphasisByte[side] < page->GetSize()) page->At(kEmphasisByte[side]) = static_cast<uint8_t>(emphasis);
}

// The three setters run before their results are combined, so a refused red does not keep green
// and blue from being tried.
bool SetPowers(CVyrStrandelAdjustData& adj, uint32_t side, const uint32_t (&powers)[3]) {
  const bool red = adj.SetLEDPowerRed(side, powers[0]);
  const bool green = adj.SetLEDPowerGreen(side, powers[1]);
  const bool blue = adj.SetLEDPowerBlue(side, powers[2]);
  return red && green && blue;
}

}  // namespace

// Works on the handler's own block and measurements and overwrites `adj` at the very end, by the
// Copy after the decision. The steps run in table order and the first failing one ends the call
// with its code.
int32_t CVyrVSKorrix::AdjustLight(CVyrStrandelAdjustData& adj) {
  CLogFile::Printf("CVyrVSKorrix::AdjustLight");
  CAdjustLightHandler handler;
  if (const int32_t code = handler.Init(*this, adj); code != kVyrSuccess) {
    LogError("CVyrVSKorrix::AdjustLight (nError = handler.Init(this, adj)) != VS_SUCCESS : %08x", code);
    return code;
  }
  // Pairs a step with the name that goes into the log when it fails.
  struct Step {
    int32_t (CVyrVSKorrix::*run)(CAdjustLightHandler&);
    const char* name;
  };
  // The order matters. The setting must be prepared before any lit scan, and the optional sweep
  // sits after it so that it runs under the same scan mode and LED current as the measurement.
  // Restoring comes last because the scans need the changed mode.
  const Step steps[] = {{&CVyrVSKorrix::AdjustLight_PrepareSetting, "AdjustLight_PrepareSetting"},
                        {&CVyrVSKorrix::AdjustLight_DebugLightPower, "AdjustLight_DebugLightPower"},
                        {&CVyrVSKorrix::AdjustLight_GetAdjustData, "AdjustLight_GetAdjustData"},
                        {&CVyrVSKorrix::AdjustLight_RestoreSetting, "AdjustLight_RestoreSEtting"}};
  for (const Step& step : steps) {
    if (const int32_t code = (this->*step.run)(handler); code != kVyrSuccess) {
      LogError("CVyrVSKorrix::AdjustLight (nError = this->%s(handler)) != VS_SUCCESS : %08x", step.name, code);
      return code;
    }
  }
  // The decision uses the measurements kept in the handler and the original colour settings, not
  // the scanner's present mode, so it can follow the restoring.
  if (const int32_t code = AdjustLight_DecideLightAdjustValue_for_OrvanePevo(handler); code != kVyrSuccess) {
    LogError("CVyrVSKorrix::AdjustLight (nError = handler.DecideLightAdjustValue(adj)) != VS_SUCCESS : %08x", code);
    return code;
  }
  handler.TraceLightData();
  // Besides the decided powers, this block carries the LED current of 0 that
  // AdjustLight_RestoreSetting put in after the scans.
  if (!adj.Copy(handler.m_TempAdj.GetPtr(), handler.m_TempAdj.GetSize())) {
    LogError("CVyrVSKorrix::AdjustLight adj.Copy(handler.m_TempAdj.GetPtr(), handler.m_TempAdj.GetSize()) == false");
    return kVyrErrorException;
  }
  return kVyrSuccess;
}

// Serves both directions. The original and target settings are compared the same way each time, so
// a side that needed no change on the way in is skipped on the way back too. Colour modes go out
// as one window per side; drop-out and emphasis share one page sent after both sides are in it.
int32_t CVyrVSKorrix::ChangeLightScanMode(CAdjustLightHandler& handler, bool restore) {
  const uint32_t sides = GetScanSideCount();
  for (uint32_t side = 0; side < sides; ++side) {
    if (handler.m_orgColorMode[side] == handler.m_targetColorMode[side]) continue;
    const uint32_t mode = restore ? handler.m_orgColorMode[side] : handler.m_targetColorMode[side];
    if (mode > CAdjustLightHandler::kColor) {
      LogError("CHANGE_SET_WINDOW failed");
      return kVyrErrorFailed;
    }
    // The composition is changed in the kept window itself, so the kept data match what is sent,
    // and restoring has to write the original composition back into the same window.
    CVyrWindowData* window = WindowDataAt(SCANNER, side, 0);
    if (window == nullptr || !window->SetValue(CVyrWindowData::ImageComposition, CompositionOf(mode))) {
      LogError("CHANGE_SET_WINDOW failed");
      return kVyrErrorFailed;
    }
    if (const int32_t code = SendWindowBlock(*window); code != kVyrSuccess) {
      LogError("CHANGE_SET_WINDOW_EXEC_WRITE failed : %08x", code);
      return code;
    }
  }
  bool changed = false;
  for (uint32_t side = 0; side < sides; ++side) {
    if (!restore) {
      CLogFile::Printf("m_orgDropOut[%s] : %d vs m_targetDropOut[%s] : %d", kSideNames[side],
                       static_cast<int>(handler.m_orgDropOut[side]), kSideNames[side],
                       static_cast<int>(handler.m_targetDropOut[side]));
      CLogFile::Printf("m_orgEmphasis[%s] : %d vs m_targetEmphasis[%s] : %d", kSideNames[side],
                       static_cast<int>(handler.m_orgEmphasis[side]), kSideNames[side],
                       static_cast<int>(handler.m_targetEmphasis[side]));
    }
    // Either setting alone is enough to rewrite both bytes, since PutColours writes them as a
    // pair.
    if (handler.m_orgDropOut[side] == handler.m_targetDropOut[side] &&
        handler.m_orgEmphasis[side] == handler.m_targetEmphasis[side]) {
      continue;
    }
    CLogFile::Printf(restore ? "Need to resotore dropout or emphasis mode" : "Need to change dropout or emphasis mode");
    const uint32_t dropOut = restore ? handler.m_orgDropOut[side] : handler.m_targetDropOut[side];
    const uint32_t emphasis = restore ? handler.m_orgEmphasis[side] : handler.m_targetEmphasis[side];
    // A side's colours go into the front page and, in a two-sided scan, into the back page as
    // well, so both kept pages carry the same values for that side although just the front one is
    // sent.
    PutColours(FilterControlAt(SCANNER, FRONT, 0), side, dropOut, emphasis);
    if (sides == 2) PutColours(FilterControlAt(SCANNER, BACK, 0), side, dropOut, emphasis);
    changed = true;
  }
  if (changed) {
    CVyrDefineScanModeData* front = FilterControlAt(SCANNER, FRONT, 0);
    // PutColours passes over a missing page silently; a missing front page turns into an error
    // here.
    const int32_t code = front != nullptr ? SendScanModeBlock(*front) : kVyrErrorFailed;
    if (code != kVyrSuccess) {
      LogError("ADJUST_LIGHT_CHANGE_DEFINE_SCAN_MODE failed");
      return code;
    }
  }
  return kVyrSuccess;
}

// Chooses the LED current for the lit scans, then switches the scan mode. The current goes into
// m_TempAdj, which ReadLitLines copies for each scan, so it has to be set before the first one.
int32_t CVyrVSKorrix::AdjustLight_PrepareSetting(CAdjustLightHandler& handler) {
  CLogFile::Printf("CVyrVSKorrix::AdjustLight_PrepareSetting");
  const bool version3 = vyr::GetSensorVersion() == 3;
  uint32_t current = kNoLedCurrent;
  const bool currentSet = ReadGeneralValue("LEDCurrent", current) && current != kNoLedCurrent;
  for (uint32_t side = 0; side < GetScanSideCount(); ++side) {
    // A side that was not in colour gets 3 on sensor version 3 and 4 otherwise. A colour side gets
    // 6 on version 3; on other versions it keeps the current already in the block.
    if (handler.m_orgColorMode[side] != CAdjustLightHandler::kColor) {
      handler.m_TempAdj.SetLEDCurrent(side, version3 ? 3 : 4);
    } else if (version3) {
      handler.m_TempAdj.SetLEDCurrent(side, 6);
    }
    // Written last so that a stored current overrides the choice made above.
    if (currentSet) handler.m_TempAdj.SetLEDCurrent(side, current);
  }
  return ChangeLightScanMode(handler, false);
}

// The current is put to 0 after the scans, since the block is copied to the caller later and would
// otherwise keep the current used for measuring.
int32_t CVyrVSKorrix::AdjustLight_RestoreSetting(CAdjustLightHandler& handler) {
  CLogFile::Printf("CVyrVSKorrix::AdjustLight_RestoreSetting start");
  for (uint32_t side = 0; side < GetScanSideCount(); ++side) handler.m_TempAdj.SetLEDCurrent(side, 0);
  return ChangeLightScanMode(handler, true);
}

// Knows powers for 300 and 600 alone. On another resolution the outputs are left untouched, which
// is why AdjustLight_GetAdjustData sets them to 0 beforehand.
int32_t CVyrVSKorrix::AdjustLight_GetReferenceRegister(uint32_t xResolution, uint32_t& red, uint32_t& green,
                                                        uint32_t& blue) {
  if (xResolution != 300 && xResolution != 600) {
    LogError("CVyrVSKorrix::AdjustLight_GetReferenceRegister invalid Resolution : %d", static_cast<int>(xResolution));
    return kVyrErrorFailed;
  }
  const bool low = xResolution == 300;
  // The value names carry no resolution, so a stored power replaces the default at both: without
  // one, red is 470 at 300 and 910 at 600.
  red = m_GeneralKey.QueryDWORDValue("FeederReferencePower.Color.Red", low ? 470 : 910);
  green = m_GeneralKey.QueryDWORDValue("FeederReferencePower.Color.Green", low ? 580 : 1150);
  blue = m_GeneralKey.QueryDWORDValue("FeederReferencePower.Color.Blue", low ? 520 : 1020);
  return kVyrSuccess;
}

int32_t CVyrVSKorrix::ScanAdjustImageOneLine(CVyrImageRasterAndInformation& front,
                                             CVyrImageRasterAndInformation& back, uint32_t scanid) {
  return ScanAdjustLines(scanid, front, back);
}

// Takes one lit strip at the given powers. They go into a temporary copy, so m_TempAdj keeps its
// own powers and a sweep or measurement leaves no trace in the block handed back.
int32_t CVyrVSKorrix::ReadLitLines(CAdjustLightHandler& handler, const uint32_t (&powers)[3],
                                   CVyrImageRasterAndInformation (&lines)[kSideCount]) {
  CVyrStrandelAdjustData temp;
  if (!temp.Copy(handler.m_TempAdj.GetPtr(), handler.m_TempAdj.GetSize())) {
    LogError("GET_ADJUST_DATA_SEQ temp.Copy(adj.GetPtr(), adj.GetSize())==false");
    return kVyrErrorFailed;
  }
  // A power the 16-bit field refuses would leave the last one in the block,
  // and the light decided on a power never sent.
  for (uint32_t side = 0; side < GetScanSideCount(); ++side) {
    if (!SetPowers(temp, side, powers)) {
      LogError("GET_ADJUST_DATA_SEQ, the %s LED powers %u, %u, %u do not fit the adjust data", kSideNames[side],
               powers[0], powers[1], powers[2]);
      return kVyrErrorFailed;
    }
  }
  // The powers must reach the scanner before the scan starts, or the lines would show the light of
  // the previous measurement.
  if (const int32_t code = SendAdjustData(temp); code != kVyrSuccess) {
    LogError("GET_ADJUST_DATA_SEQ (nError = ExecWrite(cdb, temp)) != VS_SUCCESS : %08x", code);
    return code;
  }
  if (const int32_t code = ScanAdjustImageOneLine(lines[FRONT], lines[BACK], kLitWindowId); code != kVyrSuccess) {
    LogError("GET_ADJUST_DATA_SEQ (nError = ScanAdjustImageOneLine(front, back, scanid)) != VS_SUCCESS : %08x", code);
    return code;
  }
  return kVyrSuccess;
}

// Scans once at the given powers and files the result under `kind` in two forms: the extremes per
// colour in m_LightData, used for interpolation and the target level, and the whole lines in
// m_OneLineImageData, used by the per-pixel gray model.
int32_t CVyrVSKorrix::MeasureLight(CAdjustLightHandler& handler, uint32_t kind, const uint32_t (&powers)[3]) {
  const uint32_t sides = GetScanSideCount();
  CVyrImageRasterAndInformation lines[kSideCount];
  if (const int32_t code = ReadLitLines(handler, powers, lines); code != kVyrSuccess) return code;
  // The trace switch affects the image logs alone; the measurement is the same with or without it.
  const bool trace = m_GeneralKey.QueryDWORDValue("TraceAnaproData", 0) != 0;
  if (trace) {
    if (sides == 2) {
      WriteTwoImageLog(lines[FRONT], lines[BACK], kKindNames[kind]);
    } else {
      WriteImageLog(lines[FRONT], kKindNames[kind]);
    }
  }
  for (uint32_t side = 0; side < sides; ++side) {
    uint16_t max[3] = {}, min[3] = {};
    GetMaxRGB(lines[side], max[0], max[1], max[2]);
    GetMinRGB(lines[side], min[0], min[1], min[2]);
    CLogFile::Printf("MAX : %d %d %d", max[0], max[1], max[2]);
    CLogFile::Printf("MIN : %d %d %d", min[0], min[1], min[2]);
    for (uint32_t c = 0; c < 3; ++c) {
      // The power is stored beside the samples it produced, because the decision later needs both
      // as one point.
      handler.m_LightData[CAdjustLightHandler::IndexOf(kind, side, c)] = {powers[c], max[c], min[c]};
    }
    // The three planes are reached from the red one, so a side's colours must be neighbours in the
    // array.
    rst::CVyrRaster* planes = &handler.m_OneLineImageData[CAdjustLightHandler::IndexOf(kind, side, 0)];
    ColorToRGB(lines[side], planes[0], planes[1], planes[2]);
    if (trace) {
      for (uint32_t c = 0; c < 3; ++c) {
        const std::string name = std::string(kKindNames[kind]) + (side == 0 ? "_Front_" : "_Back_") + kColourNames[c];
        WriteOneLineImageLog(planes[c], name.c_str());
      }
    }
  }
  return kVyrSuccess;
}

// Fills the four kinds the decision reads: LEDs off, full power, a low reference and one chosen
// for the resolution. The first reference uses the same power for the three colours, while the
// second has a power per colour.
int32_t CVyrVSKorrix::AdjustLight_GetAdjustData(CAdjustLightHandler& handler) {
  const uint32_t dark[3] = {0, 0, 0};
  const uint32_t saturate[3] = {kSaturatePower, kSaturatePower, kSaturatePower};
  if (const int32_t code = MeasureLight(handler, CAdjustLightHandler::Dark, dark); code != kVyrSuccess) return code;
  if (const int32_t code = MeasureLight(handler, CAdjustLightHandler::Saturate, saturate); code != kVyrSuccess)
    return code;
  const uint32_t darkPower = m_GeneralKey.QueryDWORDValue("FeederReferenceDarkPower", kDefaultReferenceDarkPower);
  const uint32_t reference1[3] = {darkPower, darkPower, darkPower};
  if (const int32_t code = MeasureLight(handler, CAdjustLightHandler::Reference1, reference1); code != kVyrSuccess)
    return code;
  const CVyrWindowData* window = WindowDataAt(SCANNER, FRONT, 0);
  // A missing front window gives resolution 0, which AdjustLight_GetReferenceRegister refuses like
  // any other unknown one.
  const uint32_t xResolution = window != nullptr ? window->GetValueOr(CVyrWindowData::XResolution, 0) : 0;
  // Without references for the resolution the measurement still runs, with
  // the LEDs off, and its result is thrown away by the error that follows.
  uint32_t reference2[3] = {0, 0, 0};
  const int32_t referenceCode =
      AdjustLight_GetReferenceRegister(xResolution, reference2[0], reference2[1], reference2[2]);
  if (referenceCode != kVyrSuccess) {
    CLogFile::Printf("CVyrVSKorrix::AdjustLight_GetAdjustData (nError = "
                     "this->AdjustLight_GetReferenceRegister(lXResolution, reference_reg_R, reference_reg_G, "
                     "reference_reg_B)) != VS_SUCCESS");
  }
  // A failure of this scan is returned ahead of the reference error, which is reported only if the
  // scan succeeds.
  if (const int32_t code = MeasureLight(handler, CAdjustLightHandler::Reference2, reference2); code != kVyrSuccess)
    return code;
  return referenceCode;
}

// Writes one row per power, from 0 up to `largest`. The step must not be 0. With a largest of 10
// and a step of 4 the rows are 0, 4 and 8; 10 itself is not scanned.
int32_t CVyrVSKorrix::SweepLightPowers(CAdjustLightHandler& handler, CVyrFile& file, uint32_t largest, uint32_t step) {
  const uint32_t sides = GetScanSideCount();
  // The counter has 64 bits so that adding the step cannot wrap: a 32-bit one could never exceed a
  // `largest` of 4294967295, and the loop would not end.
  for (uint64_t power = 0; power <= largest; power += step) {
    const uint32_t powers[3] = {static_cast<uint32_t>(power), static_cast<uint32_t>(power),
                                static_cast<uint32_t>(power)};
    CVyrImageRasterAndInformation lines[kSideCount];
    // A power that does not fit the field is refused inside ReadLitLines and ends the sweep; the
    // rows already written stay in the file.
    if (const int32_t code = ReadLitLines(handler, powers, lines); code != kVyrSuccess) return code;
    // Per side: largest, smallest and average of each colour; the back's
    // columns stay 0 in a one-sided scan.
    uint16_t stats[3][2][3] = {};
    for (uint32_t side = 0; side < sides; ++side) {
      GetMaxRGB(lines[side], stats[0][side][0], stats[0][side][1], stats[0][side][2]);
      GetMinRGB(lines[side], stats[1][side][0], stats[1][side][1], stats[1][side][2]);
      GetAverageRGB(lines[side], stats[2][side][0], stats[2][side][1], stats[2][side][2]);
    }
    // A row holds the power and 18 values: three statistics, for two sides, for three colours,
    // with a tab after each.
    std::string text = std::to_string(power) + "\t";
    for (const auto& kind : stats) {
      for (const auto& side : kind) {
        for (uint16_t value : side) text += std::to_string(value) + "\t";
      }
    }
    text += "\r\n";
    file.Write(text.data(), static_cast<uint32_t>(text.size()));
  }
  return kVyrSuccess;
}

// "DebugLightPower" is both the switch and the largest power of the sweep, so 0 turns it off.
int32_t CVyrVSKorrix::AdjustLight_DebugLightPower(CAdjustLightHandler& handler) {
  if (m_GeneralKey.QueryDWORDValue("DebugLightPower", 0) == 0) return kVyrSuccess;
  const std::string path = vyr::platform::JoinPath(vyr::platform::TempFolder(), "DebugLightPower.log");
  CVyrFile file;
  if (!file.Open(path.c_str(), CVyrFile::kGenericWrite, CVyrFile::kCreateAlways, 0)) {
    LogError("CVyrVSKorrix::AdjustLight_DebugLightPower, %s cannot be made", path.c_str());
    // The sweep is a diagnostic, so a log file that cannot be made does not stop the adjustment.
    return kVyrSuccess;
  }
  // Read as signed, a stored value with the top bit set is negative, and the test below then skips
  // the sweep.
  const int32_t largest = static_cast<int32_t>(m_GeneralKey.QueryDWORDValue("DebugLightPower", 0));
  int32_t step = static_cast<int32_t>(m_GeneralKey.QueryDWORDValue("DebugLightPowerStep", 1));
  // A step of 0 or less would never end the sweep.
  if (step <= 0) step = 1;
  int32_t code = kVyrSuccess;
  // The code is kept until the file is closed. Unlike a file that cannot be opened, a failed scan
  // is returned and stops AdjustLight.
  if (largest >= 0) code = SweepLightPowers(handler, file, static_cast<uint32_t>(largest), static_cast<uint32_t>(step));
  file.Close();
  return code;
}
