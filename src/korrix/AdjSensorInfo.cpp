/*
 * Saves a sensor adjustment together with the window geometry it was made under, and hands it back
 * while that geometry still holds. Storing and comparing both go through ConditionsNow, so the two
 * sets of values are rounded alike. Age is a separate question: GetInfo ignores the time stamp, so
 * a caller must ask IsAdjustTiming as well. Settings are read through a kept reference at each
 * call, so the scanner must outlive this object.
 */
#include "korrix/AdjSensorInfo.h"

#include "calibration/CalibrationScanFacts.h"
#include "platform/Platform.h"
#include "settings/VyrSetting.h"

CAdjSensorInfo::CAdjSensorInfo(const CVyrSetting& scanner) : m_Scanner(scanner) {}

CAdjSensorInfo::~CAdjSensorInfo() = default;

bool CAdjSensorInfo::IsPlatenPath() const { return m_Scanner.IsPlatenSelected(); }

bool CAdjSensorInfo::IsAdjustTiming() const {
  const uint64_t now = vyr::platform::LocalTimeInSeconds();
  const uint64_t span = m_Scanner.m_GeneralKey.QueryDWORDValue("ReAdjustmentTimeSpan", kDefaultReAdjustmentTimeSpan);
  // With a span of 300, an entry 299 s old is still fresh and one 300 s old is due; a span of 0
  // makes every entry due.
  return now - CurrentEntry().conditions.timeStamp >= span;
}

bool CAdjSensorInfo::ConditionsNow(uint32_t side, SideConditions& now) const {
  const CVyrWindowData* window = m_Scanner.WindowDataAt(CVyrSetting::SCANNER, side, 0);
  const uint64_t mud = m_Scanner.GetMUD();
  if (window == nullptr || mud == 0 || !window->HasField(CVyrWindowData::ImageComposition)) return false;
  const uint64_t xResolution = window->GetValue(CVyrWindowData::XResolution);
  const int64_t ulx = static_cast<int32_t>(window->GetValue(CVyrWindowData::UpperLeftX));
  // Window units become pixels, rounded down: a width of 10200 at 300 dpi with 1200 units per inch
  // gives 2550. The product is taken in 64 bits because it can exceed 32.
  now.width = static_cast<uint32_t>(uint64_t{window->GetValue(CVyrWindowData::Width)} * xResolution / mud);
  // The divisor is cast to signed too; an unsigned one would turn a negative left edge into a huge
  // value.
  now.left = static_cast<int32_t>(ulx * static_cast<int64_t>(xResolution) / static_cast<int64_t>(mud));
  now.xResolution = static_cast<uint32_t>(xResolution);
  now.yResolution = window->GetValue(CVyrWindowData::YResolution);
  now.samplesPerPixel = window->GetSamplesPerPixel();
  const bool oneSample = now.samplesPerPixel == 1;
  now.dropOut = oneSample ? GetCalibrationDropOutColor(m_Scanner, side) : 0;
  now.emphasis = oneSample ? GetCalibrationEmphasisColor(m_Scanner, side) : 0;
  return true;
}

bool CAdjSensorInfo::GetInfo(CVyrStrandelAdjustData& adj) const {
  const Entry& entry = CurrentEntry();
  const Conditions& stored = entry.conditions;
  for (uint32_t side = 0; side < GetCalibrationSideCount(m_Scanner); ++side) {
    SideConditions now{};
    if (stored.valid[side] == 0 || !ConditionsNow(side, now)) return false;
    if (now.width != stored.width[side] || now.left != stored.left[side] ||
        now.xResolution != stored.xResolution[side] || now.yResolution != stored.yResolution[side] ||
        now.samplesPerPixel != stored.samplesPerPixel[side]) {
      return false;
    }
    if (stored.samplesPerPixel[side] == 1 &&
        (now.dropOut != stored.dropOut[side] || now.emphasis != stored.emphasis[side])) {
      return false;
    }
  }
  CVyrStrandelAdjustData& kept = const_cast<CVyrStrandelAdjustData&>(entry.adjustData);
  return adj.Copy(kept.GetPtr(), kept.GetSize());
}

void CAdjSensorInfo::SetInfo(const CVyrStrandelAdjustData& adj) {
  m_Feeder.conditions = Conditions{};
  m_Platen.conditions = Conditions{};
  Entry& entry = CurrentEntry();
  for (uint32_t side = 0; side < GetCalibrationSideCount(m_Scanner); ++side) {
    entry.adjustData.Copy(adj.GetData(), adj.GetSize());
    SideConditions now{};
    // A side skipped here keeps valid at 0 from the clearing above, so GetInfo later refuses the
    // whole entry.
    if (!ConditionsNow(side, now)) continue;
    Conditions& stored = entry.conditions;
    stored.width[side] = now.width;
    stored.left[side] = now.left;
    stored.xResolution[side] = now.xResolution;
    stored.yResolution[side] = now.yResolution;
    stored.samplesPerPixel[side] = now.samplesPerPixel;
    stored.dropOut[side] = now.dropOut;
    stored.emphasis[side] = now.emphasis;
    stored.valid[side] = 1;
  }
  entry.conditions.timeStamp = vyr::platform::LocalTimeInSeconds();
}
