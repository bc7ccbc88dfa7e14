// Gamma-table parameters and the process-wide sensor version.
//
// The tables themselves are built by CVyrSetting::CreateGammaTable and the
// picture and leaf dispatchers below it (declared with the settings model),
// which choose one of the tone-curve generators of VyrToneCurves.h.
#pragma once

#include <cstddef>
#include <cstdint>

// Parameter block of CVyrSetting::CreateGammaTable.
struct GAMMATABLEPARAMETER {
  int32_t nBr;           // brightness 0..255, 128 neutral
  int32_t nCr;           // contrast step 1..7, 4 neutral
  uint32_t dwPicture;    // picture flag: 0 off, 1 on
  uint32_t feedingType;  // 0 feeder, 1 flatbed, 2 business card
  uint32_t mode;         // composition: 0 bi-level, 1 halftone, 2 gray, 5 RGB colour
};
static_assert(sizeof(GAMMATABLEPARAMETER) == 20);
static_assert(offsetof(GAMMATABLEPARAMETER, nCr) == 4);
static_assert(offsetof(GAMMATABLEPARAMETER, dwPicture) == 8);
static_assert(offsetof(GAMMATABLEPARAMETER, feedingType) == 12);
static_assert(offsetof(GAMMATABLEPARAMETER, mode) == 16);

namespace vyr {

// The sensor version of the attached scanner, 0 until the scanner's service
// data has been read. Only 3 is told apart: it selects the SensorVer3 tone
// curves. The scanner class writes it while pipeline threads may read it,
// so both sides go through an atomic.
uint32_t GetSensorVersion();
// Stores a new version and answers the previous one.
uint32_t ExchangeSensorVersion(uint32_t version);

constexpr uint32_t kSensorVersion3 = 3;

}  // namespace vyr
