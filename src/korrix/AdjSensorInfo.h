// The adjustment cache: the sensor adjustments of the scanner, kept per
// paper path so that a scan only adjusts again when its entry is stale.
// The scanner object owns one once the first adjustment is saved; what an
// entry holds comes with the calibration.
#pragma once

class CAdjSensorInfo {
 public:
  CAdjSensorInfo() = default;
  virtual ~CAdjSensorInfo() = default;
  CAdjSensorInfo(const CAdjSensorInfo&) = delete;
  CAdjSensorInfo& operator=(const CAdjSensorInfo&) = delete;
};
