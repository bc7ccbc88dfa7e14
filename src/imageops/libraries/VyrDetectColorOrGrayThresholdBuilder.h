// CVyrDetectColorOrGrayThresholdBuilder: the source of the 256-entry
// threshold table the colour detectors may use in place of their explicit
// thresholds (entry i: how far a pixel's channels must spread apart to be
// colour when its brightest channel is i). A scanner family supplies the
// concrete builder, modelled on its sensor.
#pragma once

#include <cstdint>

class CVyrDetectColorOrGrayThresholdBuilder {
 public:
  CVyrDetectColorOrGrayThresholdBuilder() = default;
  CVyrDetectColorOrGrayThresholdBuilder(const CVyrDetectColorOrGrayThresholdBuilder&) = delete;
  CVyrDetectColorOrGrayThresholdBuilder& operator=(const CVyrDetectColorOrGrayThresholdBuilder&) = delete;
  virtual ~CVyrDetectColorOrGrayThresholdBuilder() = default;

  // Fills `size` bytes of `table`; true when it did. Callers pass 256.
  virtual bool BuildThresholdTable(uint8_t* table, uint32_t size) = 0;
  // The coefficient of a level of 1 to 7, for the builder's own use.
  virtual double GetCoefficient(uint32_t level) = 0;
};
