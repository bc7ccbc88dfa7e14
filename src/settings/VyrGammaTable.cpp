// Gamma tables: a three-level dispatch (picture flag, feeding type, then
// composition and sensor version) onto the tone-curve generators.
//
// The picture flag and the feeding type only choose the path and what the
// log shows: the flatbed and feeder leaves of both picture flags call the
// same generators, and the business-card leaves hand over to the feeder
// leaf. So the curve depends on composition, sensor version, brightness and
// contrast alone. Nothing is cached; a table costs one generator run.
#include "settings/VyrGammaTable.h"

#include <atomic>

#include "foundation/log/LogFile.h"
#include "settings/VyrSetting.h"
#include "settings/VyrToneCurves.h"

namespace {

std::atomic<uint32_t> g_sensorVersion{0};

using Generator = void (*)(uint8_t*, int32_t, int32_t, int32_t);

struct GeneratorPair {
  Generator other;
  Generator sensorVer3;
};

// The generator pair of a composition; false for a composition that has
// no tone curve.
bool FindGenerators(uint32_t mode, GeneratorPair& pair) {
  switch (mode) {
    case 0:
      pair = {&MakeGammaCurve_Binary, &MakeGammaCurve_Binary_SensorVer3};
      return true;
    case 1:
      pair = {&MakeGammaCurve_Halftone, &MakeGammaCurve_Halftone_SensorVer3};
      return true;
    case 2:
      pair = {&MakeGammaCurve_Gray, &MakeGammaCurve_Gray_SensorVer3};
      return true;
    case 5:
      pair = {&MakeGammaCurve_Color, &MakeGammaCurve_Color_SensorVer3};
      return true;
    default:
      return false;
  }
}

// The address is logged as its low 32 bits, which is what the fixed
// 8-digit field of the line can show.
uint32_t AddressForLog(const uint8_t* table) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(table)); }

void LogParameters(const uint8_t* table, int32_t length, int32_t nBr, int32_t nCr, uint32_t mode,
                   uint32_t sensorVersion) {
  CLogFile::Printf("gmm=0x%08x, gammaLen=%d, nBr=%d, nCr=%d, mode=%d, sensorVer=%d", AddressForLog(table), length, nBr,
                   nCr, static_cast<int>(mode), static_cast<int>(sensorVersion));
}

// The common body of the four flatbed and feeder leaves.
// `leaf` is the leaf's qualified name, the first part of each of its lines.
bool RunLeaf(const char* leaf, uint8_t* table, int32_t length, int32_t nBr, int32_t nCr, uint32_t mode) {
  CLogFile::Printf("%s called", leaf);
  const uint32_t sensorVersion = vyr::GetSensorVersion();
  LogParameters(table, length, nBr, nCr, mode, sensorVersion);
  GeneratorPair pair{};
  if (!FindGenerators(mode, pair)) {
    LogError("%s, invalid mode(%d)", leaf, static_cast<int>(mode));
    return false;
  }
  if (table == nullptr && length > 0) {
    LogError("%s, gamma table is null", leaf);
    return false;
  }
  Generator make = sensorVersion == vyr::kSensorVersion3 ? pair.sensorVer3 : pair.other;
  make(table, length, nBr, nCr);
  return true;
}

}  // namespace

namespace vyr {

uint32_t GetSensorVersion() { return g_sensorVersion.load(std::memory_order_acquire); }

uint32_t ExchangeSensorVersion(uint32_t version) {
  return g_sensorVersion.exchange(version, std::memory_order_acq_rel);
}

}  // namespace vyr

bool CVyrSetting::CreateGammaTable(uint8_t* table, int32_t length, const GAMMATABLEPARAMETER* parameter) {
  CLogFile::Printf("CVyrSetting::CreateGammaTable called");
  if (parameter == nullptr) {
    LogError("CVyrSetting::CreateGammaTable, parameter is null");
    return false;
  }
  const GAMMATABLEPARAMETER& p = *parameter;
  switch (p.dwPicture) {
    case 0:
      return CreatePictureOffGammaTable(table, length, p.nBr, p.nCr, p.feedingType, p.mode);
    case 1:
      return CreatePictureOnGammaTable(table, length, p.nBr, p.nCr, p.feedingType, p.mode);
    default:
      LogError("CVyrSetting::CreateGammaTable, invalid picture flag(%d)", static_cast<int>(p.dwPicture));
      return false;
  }
}

bool CVyrSetting::CreatePictureOnGammaTable(uint8_t* table, int32_t length, int32_t nBr, int32_t nCr,
                                            uint32_t feedingType, uint32_t mode) {
  CLogFile::Printf("CVyrSetting::CreatePictureOnGammaTable called");
  switch (feedingType) {
    case 0:
      return CreatePictureOnFeederGammaTable(table, length, nBr, nCr, mode);
    case 1:
      return CreatePictureOnFlatbedGammaTable(table, length, nBr, nCr, mode);
    case 2:
      return CreatePictureOnBizCardGammaTable(table, length, nBr, nCr, mode);
    default:
      LogError("CVyrSetting::CreatePictureOnGammaTable, invalid feeding type(%d)", static_cast<int>(feedingType));
      return false;
  }
}

bool CVyrSetting::CreatePictureOffGammaTable(uint8_t* table, int32_t length, int32_t nBr, int32_t nCr,
                                             uint32_t feedingType, uint32_t mode) {
  CLogFile::Printf("CVyrSetting::CreatePictureOffGammaTable called");
  switch (feedingType) {
    case 0:
      return CreatePictureOffFeederGammaTable(table, length, nBr, nCr, mode);
    case 1:
      return CreatePictureOffFlatbedGammaTable(table, length, nBr, nCr, mode);
    case 2:
      return CreatePictureOffBizCardGammaTable(table, length, nBr, nCr, mode);
    default:
      LogError("CVyrSetting::CreatePictureOffGammaTable, invalid feeding type flag(%d)", static_cast<int>(feedingType));
      return false;
  }
}

bool CVyrSetting::CreatePictureOnFlatbedGammaTable(uint8_t* table, int32_t length, int32_t nBr, int32_t nCr,
                                                   uint32_t mode) {
  return RunLeaf("CVyrSetting::CreatePictureOnFlatbedGammaTable", table, length, nBr, nCr, mode);
}

bool CVyrSetting::CreatePictureOnFeederGammaTable(uint8_t* table, int32_t length, int32_t nBr, int32_t nCr,
                                                  uint32_t mode) {
  return RunLeaf("CVyrSetting::CreatePictureOnFeederGammaTable", table, length, nBr, nCr, mode);
}

bool CVyrSetting::CreatePictureOnBizCardGammaTable(uint8_t* table, int32_t length, int32_t nBr, int32_t nCr,
                                                   uint32_t mode) {
  CLogFile::Printf("CVyrSetting::CreatePictureOnBizCardGammaTable called");
  LogParameters(table, length, nBr, nCr, mode, vyr::GetSensorVersion());
  return CreatePictureOnFeederGammaTable(table, length, nBr, nCr, mode);
}

bool CVyrSetting::CreatePictureOffFlatbedGammaTable(uint8_t* table, int32_t length, int32_t nBr, int32_t nCr,
                                                    uint32_t mode) {
  return RunLeaf("CVyrSetting::CreatePictureOffFlatbedGammaTable", table, length, nBr, nCr, mode);
}

bool CVyrSetting::CreatePictureOffFeederGammaTable(uint8_t* table, int32_t length, int32_t nBr, int32_t nCr,
                                                   uint32_t mode) {
  return RunLeaf("CVyrSetting::CreatePictureOffFeederGammaTable", table, length, nBr, nCr, mode);
}

bool CVyrSetting::CreatePictureOffBizCardGammaTable(uint8_t* table, int32_t length, int32_t nBr, int32_t nCr,
                                                    uint32_t mode) {
  CLogFile::Printf("CVyrSetting::CreatePictureOffBizCardGammaTable called");
  LogParameters(table, length, nBr, nCr, mode, vyr::GetSensorVersion());
  return CreatePictureOffFeederGammaTable(table, length, nBr, nCr, mode);
}
