// CVyrCustomDetectColorOrGrayThresholdBuilder: the Korrix family's
// colour-or-gray threshold table, modelled on its sensor's tone response.
// Entry i is how far a pixel's channels may spread at brightness i and
// still be gray: the level's share of the sensor's response at i, taken
// back through the inverse response.
#pragma once

#include <cstdint>

#include "imageops/libraries/VyrDetectColorOrGrayThresholdBuilder.h"

class CVyrCustomDetectColorOrGrayThresholdBuilder : public CVyrDetectColorOrGrayThresholdBuilder {
 public:
  static constexpr uint32_t kTableLength = 256;
  static constexpr uint32_t kLevelCount = 8;

  // Level 1 to 7; sensor version 1 for the newer sensors, else 0.
  CVyrCustomDetectColorOrGrayThresholdBuilder(uint32_t level, uint32_t sensorVersion)
      : m_nLevel(level), m_nSensorVersion(sensorVersion) {}

  // False, the table unchanged, for a length other than 256 or a level
  // (after the version's shift) outside 1 to 7.
  bool BuildThresholdTable(uint8_t* table, uint32_t size) override;
  // The level's share of the response; 0 outside 1 to 7.
  double GetCoefficient(uint32_t level) override;

  uint32_t GetLevel() const { return m_nLevel; }
  uint32_t GetSensorVersion() const { return m_nSensorVersion; }

 private:
  // The sensor's response to level x and its inverse.
  double Forward(double x) const;
  double Inverse(double y) const;
  // The level the table is built for: a version above 0 moves the level
  // into its own band of seven when that stays below 8.
  uint32_t EffectiveLevel() const;

  uint32_t m_nLevel = 1;
  uint32_t m_nSensorVersion = 0;
};
