// What the calibration reads of a scan's settings, the same way wherever
// it is read: how many sides a calibration scan reads, and the drop-out and
// emphasis colour a side's scan asks for.
#pragma once

#include <cstdint>

class CVyrSetting;

// One side (the front) when the scanner's SCAN data list one window id,
// else two.
uint32_t GetCalibrationSideCount(const CVyrSetting& setting);
// The colour code of window 0 of a scanner side: 4 when the host's filter
// settings of the window read on that side ask a custom colour, else the
// scanner's filter-control byte of the side (0 none, 1 red, 2 green, 3
// blue).
uint32_t GetCalibrationDropOutColor(const CVyrSetting& setting, uint32_t side);
uint32_t GetCalibrationEmphasisColor(const CVyrSetting& setting, uint32_t side);
