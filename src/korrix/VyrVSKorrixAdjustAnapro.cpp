// The analogue front end's offset and gain: each step sends the adjust data
// as they stand, scans a dark (offset) or lit (gain) strip, reduces it to
// one line per side and works the side's register out of its darkest or
// brightest sample. Cost: one adjustment scan and one pass over its lines.
#include <memory>

#include "calibration/LineStatistics.h"
#include "calibration/OneLineImageLogs.h"
#include "calibration/SensorAdjustFormulas.h"
#include "filterbase/ProcessList.h"
#include "foundation/log/LogFile.h"
#include "korrix/AnaproSettings.h"
#include "korrix/SensorLineCoverage.h"
#include "korrix/VyrVSKorrix.h"
#include "scanner/VyrResultCodes.h"

namespace {

// The window id is the only thing that tells the dark scan from the lit one; ScanAdjustLines
// treats both alike.
constexpr uint32_t kDarkWindowId = 255;
constexpr uint32_t kLitWindowId = 254;
constexpr uint32_t kDefaultOffsetTarget = 96;
constexpr uint32_t kScannerSource = 1;
constexpr uint32_t kDriverSource = 0;
// Indexed by the same side number as the line arrays and the registers in adj, so the order must
// stay front, then back.
const char* const kSideNames[2] = {"FRONT", "BACK"};

// Only the return value counts. The per-channel results are dropped because each side has a single
// gain register to work out.
uint16_t LargestSample(CVyrImageRaster& line) {
  uint16_t red = 0, green = 0, blue = 0;
  return GetMaxRGB(line, red, green, blue);
}

}  // namespace

// Writes value only after a successful read, so a default the caller put there survives a failed
// one.
bool CVyrVSKorrix::ReadGeneralValue(const char* name, uint32_t& value) const {
  uint32_t read = 0;
  if (m_GeneralKey.QueryValue(read, name) != 0) return false;
  value = read;
  return true;
}

int32_t CVyrVSKorrix::SendAdjustData(CVyrStrandelAdjustData& adj) {
  CVyrPivexSetAdjustDataCDB cdb;
  return ExecWrite(cdb, adj);
}

// On success each scanned side holds one averaged line. A one-sided scan leaves back unprocessed,
// so callers must limit themselves to GetScanSideCount sides. Filter failures give -1; scan and
// averaging errors pass through unchanged.
int32_t CVyrVSKorrix::ScanAdjustLines(uint32_t windowId, CVyrImageRasterAndInformation& front,
                                      CVyrImageRasterAndInformation& back) {
  CVyrImageRasterAndInformation* lines[kSideCount] = {&front, &back};
  if (const int32_t code = ScanAdjustImage(front, windowId); code != kVyrSuccess) return code;
  std::unique_ptr<CVyrKorrixFilter> filter(CreateFilterObject());
  if (filter == nullptr) return -1;
  const uint32_t sides = GetScanSideCount();
  // A two-sided scan arrives as one image in front. It has to be split before the loops below,
  // which treat each side as an image of its own.
  if (sides == 2 && !filter->Separate(front, back)) return -1;
  for (uint32_t side = 0; side < sides; ++side) {
    if (!filter->ImageExtend16(*lines[side], COMPLETE_IMAGE, kScannerSource, kDriverSource, side)) return -1;
  }
  for (uint32_t side = 0; side < sides; ++side) {
    if (const int32_t code = AverageToOneLine(*lines[side]); code != kVyrSuccess) return code;
    // Done before the callers search for the darkest or brightest sample, so the values filled in
    // here take part in that search.
    korrix::FillUnreadSensorPositions(*lines[side], side, CVyrKorrixFilter::GetSensorKind());
  }
  return kVyrSuccess;
}

void CVyrVSKorrix::TraceAnaproLines(CVyrImageRasterAndInformation (&lines)[kSideCount], const char* simplex,
                                    const char* duplex) const {
  // Tracing is off unless the setting exists and is nonzero.
  if (m_GeneralKey.QueryDWORDValue("TraceAnaproData", 0) == 0) return;
  if (GetScanSideCount() == 2) {
    WriteTwoImageLog(lines[FRONT], lines[BACK], duplex);
  } else {
    WriteImageLog(lines[FRONT], simplex);
  }
}

// Changes only the offsets in adj, and only once both the send and the scan have succeeded; an
// early return leaves adj as it was.
int32_t CVyrVSKorrix::AdjustAnaproOffset(CVyrStrandelAdjustData& adj) {
  if (korrix::AnaproAdjustmentDisabled(m_GeneralKey)) return kVyrSuccess;
  CLogFile::Printf("CVyrVSKorrix::AdjustAnaproOffset");
  // The scan must run with the very gain and offset that are read back from adj below, or minData
  // would not belong to the registers the formula starts from.
  if (const int32_t code = SendAdjustData(adj); code != kVyrSuccess) return code;
  CVyrImageRasterAndInformation lines[kSideCount];
  if (const int32_t code = ScanAdjustLines(kDarkWindowId, lines[FRONT], lines[BACK]); code != kVyrSuccess) return code;
  const int32_t target = static_cast<int32_t>(m_GeneralKey.QueryDWORDValue("OffsetAdjTarget", kDefaultOffsetTarget));
  const uint32_t sides = GetScanSideCount();
  for (uint32_t side = 0; side < sides; ++side) {
    const int32_t minData = GetImageMinData(lines[side]);
    const uint32_t gain = adj.GetGain(side);
    const uint32_t offset = adj.GetOffset(side);
    CLogFile::Printf("GetOffsetRegister_Feeder(%s) start", kSideNames[side]);
    CLogFile::Printf("minData:%d Gain:%d Offset:%d OffsetAdjTarget:%d", minData, static_cast<int>(gain),
                     static_cast<int>(offset), target);
    const uint32_t next = vyrcal::OffsetRegisterFor(offset, gain, minData, target);
    CLogFile::Printf("GetOffsetRegister_Feeder(%s) end", kSideNames[side]);
    CLogFile::Printf("new Offset is %d", static_cast<int>(next));
    // The new offset is only stored here. It reaches the scanner with the next send, either at the
    // start of a later step or through SendAdjustDataToScanner.
    adj.SetOffset(side, next);
  }
  // These lines were scanned with the old offset, so the trace shows the state before the
  // correction.
  TraceAnaproLines(lines, "TraceAnaproOffsetSimplex", "TraceAnaproOffsetDuplex");
  return kVyrSuccess;
}

// Mirrors the offset step but changes only the gains. Its scan uses whatever offsets adj holds, so
// offsets worked out earlier take effect here.
int32_t CVyrVSKorrix::AdjustAnaproGain(CVyrStrandelAdjustData& adj) {
  if (korrix::AnaproAdjustmentDisabled(m_GeneralKey)) return kVyrSuccess;
  CLogFile::Printf("CVyrVSKorrix::AdjustAnaproGain");
  if (const int32_t code = SendAdjustData(adj); code != kVyrSuccess) return code;
  CVyrImageRasterAndInformation lines[kSideCount];
  if (const int32_t code = ScanAdjustLines(kLitWindowId, lines[FRONT], lines[BACK]); code != kVyrSuccess) return code;
  const uint32_t target = korrix::GainAdjustTarget(m_GeneralKey, "CVyrVSKorrix::AdjustAnaproGain");
  const uint32_t sides = GetScanSideCount();
  for (uint32_t side = 0; side < sides; ++side) {
    const uint32_t maxData = LargestSample(lines[side]);
    const uint32_t gain = adj.GetGain(side);
    CLogFile::Printf("GetGainRegister(%s) start", kSideNames[side]);
    CLogFile::Printf("maxData:%d Gain:%d nGainAdjTarget:%d", static_cast<int>(maxData), static_cast<int>(gain),
                     static_cast<int>(target));
    const uint32_t next = vyrcal::GainRegisterFor(gain, maxData, target);
    CLogFile::Printf("GetGainRegister(%s) end", kSideNames[side]);
    CLogFile::Printf("newGainRegister : %d", static_cast<int>(next));
    adj.SetGain(side, next);
  }
  // The one-sided file keeps the two-sided name, as readers of these files expect.
  TraceAnaproLines(lines, "TraceAnaproGainDuplex", "TraceAnaproGainDuplex");
  return kVyrSuccess;
}

// Needed after the last adjustment step, whose result would otherwise stay in adj. With the
// adjustment disabled it reports success although nothing was sent.
int32_t CVyrVSKorrix::SendAdjustDataToScanner(CVyrStrandelAdjustData& adj) {
  if (korrix::AnaproAdjustmentDisabled(m_GeneralKey)) return kVyrSuccess;
  return SendAdjustData(adj);
}
