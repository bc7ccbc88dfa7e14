// The adjustment cache: the adjust data of the scanner's last full sensor
// adjustment with the scan conditions it was made under, one entry for the
// feeder and one for the platen, so that a scan adjusts again only when its
// entry is stale or its conditions differ.
//
// The scanner object owns one from its first saved adjustment on. Which
// entry a call uses follows the Platen bit of the host's read-control page
// of the first side in use; the conditions are those of window 0 of each
// scanned side in the scanner's settings. Storing an entry clears the other
// one: a new adjustment on one paper path leaves the other path's stale.
#pragma once

#include <cstdint>

#include "calibration/VyrPivexAdjustData.h"

class CVyrSetting;

class CAdjSensorInfo {
 public:
  static constexpr uint32_t kSideCount = 2;
  // Seconds an entry stays fresh when "ReAdjustmentTimeSpan" is absent.
  static constexpr uint32_t kDefaultReAdjustmentTimeSpan = 300;

  // What an entry compares, per side (0 front, 1 back).
  struct Conditions {
    uint64_t timeStamp = 0;  // local time in seconds since 1601 when stored
    uint8_t valid[kSideCount] = {};
    uint32_t width[kSideCount] = {};  // window width in pixels
    int32_t left[kSideCount] = {};    // upper-left X in pixels
    uint32_t xResolution[kSideCount] = {};
    uint32_t yResolution[kSideCount] = {};
    uint32_t samplesPerPixel[kSideCount] = {};
    uint32_t dropOut[kSideCount] = {};   // one sample per pixel only, else 0
    uint32_t emphasis[kSideCount] = {};  // one sample per pixel only, else 0
  };
  struct Entry {
    Conditions conditions;
    CVyrStrandelAdjustData adjustData;
  };

  explicit CAdjSensorInfo(const CVyrSetting& scanner);
  virtual ~CAdjSensorInfo();
  CAdjSensorInfo(const CAdjSensorInfo&) = delete;
  CAdjSensorInfo& operator=(const CAdjSensorInfo&) = delete;

  // True when the current path's entry is due: at least the span
  // ("ReAdjustmentTimeSpan", 300 s) has passed since it was stored, as an
  // unsigned difference, so an entry never stored and a clock set back are
  // due as well.
  bool IsAdjustTiming() const;
  // True when the current path's entry holds every scanned side and each
  // side's conditions now equal the stored ones (drop-out and emphasis only
  // for one sample per pixel); `adj` then receives the stored block.
  // Conditions that cannot be worked out (no window block, a measurement
  // unit of 0) match nothing, and `adj` stays untouched.
  bool GetInfo(CVyrStrandelAdjustData& adj) const;
  // Clears both entries, then stores `adj` and the conditions of each
  // scanned side in the current path's entry, stamped now.
  void SetInfo(const CVyrStrandelAdjustData& adj);

  const Entry& FeederEntry() const { return m_Feeder; }
  const Entry& PlatenEntry() const { return m_Platen; }

 private:
  struct SideConditions {
    uint32_t width;
    int32_t left;
    uint32_t xResolution;
    uint32_t yResolution;
    uint32_t samplesPerPixel;
    uint32_t dropOut;
    uint32_t emphasis;
  };
  bool IsPlatenPath() const;
  const Entry& CurrentEntry() const { return IsPlatenPath() ? m_Platen : m_Feeder; }
  Entry& CurrentEntry() { return IsPlatenPath() ? m_Platen : m_Feeder; }
  // The side's conditions now; false when they cannot be worked out.
  bool ConditionsNow(uint32_t side, SideConditions& now) const;

  const CVyrSetting& m_Scanner;
  Entry m_Feeder;
  Entry m_Platen;
};
