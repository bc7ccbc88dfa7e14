// The light curve's cache file: the scanner's 512 KiB table copied once per
// time stamp into the user's application-data folder (or, when that cannot
// be had, the temporary folder), read in GET MEMORY steps no longer than
// the host lets one command carry, and written beside the cache file before
// it takes the file's place, so a reader never finds half a table.
#include <algorithm>
#include <cstdio>
#include <new>

#include "calibration/LightCurveAdjustData.h"
#include "foundation/blocks/VyrCommandBlocks.h"
#include "foundation/buffers/VyrFile.h"
#include "foundation/log/LogFile.h"
#include "foundation/system/RegistryKey.h"
#include "korrix/VyrVSKorrix.h"
#include "platform/Platform.h"
#include "scanner/VyrResultCodes.h"

namespace plat = vyr::platform;

namespace {

uint32_t LittleEndian32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[3]} << 24);
}

// "<base>\Quorvel\<title>\VyrQlmHts<stamp>.dat" with its folders made; false
// (after an error line) when the path would not fit 260 characters or the
// folder cannot be made.
bool CacheFileBelow(const std::string& base, const char* title, uint32_t stamp, std::string& path) {
  const std::string folder = plat::JoinPath(plat::JoinPath(base, "Quorvel"), title);
  char name[32];
  std::snprintf(name, sizeof(name), "VyrQlmHts%08X.dat", stamp);
  const std::string file = plat::JoinPath(folder, name);
  if (file.size() >= plat::kMaxPath) {
    LogError("CVyrVSKorrix::GetLightCurveCacheFileName, %s is longer than %u characters", file.c_str(),
             static_cast<unsigned>(plat::kMaxPath - 1));
    return false;
  }
  if (!plat::FileExists(folder) && !CreateDirectoryRecursive(folder)) {
    LogError("CVyrVSKorrix::GetLightCurveCacheFileName, the folder %s cannot be made", folder.c_str());
    return false;
  }
  path = file;
  return true;
}

// The table into a new file beside `path`, which then replaces the cache
// file; false when any step fails (the new file is removed).
bool WriteCacheFile(const std::string& path, const std::vector<uint8_t>& table) {
  std::string temporary;
  if (!plat::CreateTempFileName(plat::FolderOf(path), "VQL", temporary)) return false;
  CVyrFile file;
  bool written = file.Open(temporary.c_str(), CVyrFile::kGenericWrite, CVyrFile::kCreateAlways, 0) &&
                 file.Write(table.data(), static_cast<uint32_t>(table.size())) == table.size();
  written = file.Close() && written;
  if (written && plat::ReplaceFileWith(temporary, path)) return true;
  plat::RemoveFile(temporary);
  return false;
}

}  // namespace

const char* CVyrVSKorrix::GetLightCurveCacheFileName() {
  if (!m_szLightCurveCacheFile.empty()) return m_szLightCurveCacheFile.c_str();
  char title[plat::kMaxPath] = {};
  GetModuleTitle(title);
  std::string appData;
  std::string path;
  if (plat::LookupApplicationDataFolder(appData) && CacheFileBelow(appData, title, m_dwLightCurveTimeStamp, path)) {
    m_szLightCurveCacheFile = path;
    return m_szLightCurveCacheFile.c_str();
  }
  CLogFile::Printf("CVyrVSKorrix::GetLightCurveCacheFileName, no application-data folder: the temporary folder");
  if (CacheFileBelow(plat::TempFolder(), title, m_dwLightCurveTimeStamp, path)) {
    m_szLightCurveCacheFile = path;
    return m_szLightCurveCacheFile.c_str();
  }
  LogError("CVyrVSKorrix::GetLightCurveCacheFileName, no folder for the light-curve cache");
  return nullptr;
}

int32_t CVyrVSKorrix::ReadLightCurveTable(std::vector<uint8_t>& table) {
  // The host's transfer limit, at least one byte, and what the CDB's
  // 24-bit length can state.
  const uint32_t step = std::clamp<uint32_t>(GetMaxTransferLength(), 1, kMaxReadTransferLength);
  CVyrGetMemoryCDB cdb;
  for (uint32_t offset = 0; offset < kLightCurveTableSize; offset += step) {
    const uint32_t length = std::min(step, kLightCurveTableSize - offset);
    if (!cdb.SetAddress(kLightCurveTableAddress + offset) || !cdb.SetTransferLength(length)) {
      LogError("CVyrVSKorrix::LoadLightCurveData !cdb.SetAddress(dwLightCurveTableAddress) || !cdb.SetTransferLength()");
      return kVyrErrorFailed;
    }
    if (const int32_t code = DriverExecRead(cdb.GetData(), table.data() + offset, length); code != kVyrSuccess) {
      LogError("CVyrVSKorrix::LoadLightCurveData, GET MEMORY of %u bytes at %08Xh failed (%d)", length,
               kLightCurveTableAddress + offset, code);
      return code;
    }
  }
  return kVyrSuccess;
}

int32_t CVyrVSKorrix::LoadLightCurveData() {
  CLogFile::Printf("CVyrVSKorrix::LoadLightCurveData start");
  CVyrGetMemoryCDB cdb;
  if (!cdb.SetAddress(kLightCurveStampAddress) || !cdb.SetTransferLength(kLightCurveStampLength)) {
    LogError("CVyrVSKorrix::LoadLightCurveData !cdb.SetAddress(dwLightCurveTimeStampAddress) || !cdb.SetTransferLength(4)");
    return kVyrErrorFailed;
  }
  uint8_t stampBytes[kLightCurveStampLength] = {};
  if (const int32_t code = DriverExecRead(cdb.GetData(), stampBytes, sizeof(stampBytes)); code != kVyrSuccess) {
    LogError("CVyrVSKorrix::LoadLightCurveData, GET MEMORY of the time stamp failed (%d)", code);
    return code;
  }
  const uint32_t stamp = LittleEndian32(stampBytes);
  if (stamp == kNoLightCurveStamp) {
    CLogFile::Printf("CVyrVSKorrix::LoadLightCurveData, the scanner has no light curve");
    return kVyrSuccess;
  }
  m_dwLightCurveTimeStamp = stamp;
  const char* path = GetLightCurveCacheFileName();
  if (path == nullptr) return kVyrErrorException;
  CLightCurveAdjustData cache;
  if (cache.CheckTimeStamp(path, stamp) == 0) {
    CLogFile::Printf("CVyrVSKorrix::LoadLightCurveData, %s is current", path);
    return kVyrSuccess;
  }
  std::vector<uint8_t> table;
  try {
    table.assign(kLightCurveTableSize, 0);
  } catch (const std::bad_alloc&) {
    LogError("CVyrVSKorrix::LoadLightCurveData, no memory for the table");
    return kVyrErrorException;
  }
  if (const int32_t code = ReadLightCurveTable(table); code != kVyrSuccess) return code;
  // A cache that cannot be written leaves the adjustment without the
  // correction; it goes on.
  if (!WriteCacheFile(path, table)) LogError("CVyrVSKorrix::LoadLightCurveData, %s cannot be written", path);
  CLogFile::Printf("CVyrVSKorrix::LoadLightCurveData end");
  return kVyrSuccess;
}
