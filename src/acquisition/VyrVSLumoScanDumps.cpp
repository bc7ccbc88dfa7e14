// The raw dumps of the scanner's data, switched on in the registry.
//
// "DebugScannerRawBinary": every READ block as the scanner sent it goes to
// "DebugRawScannerBin<n>.qelo" in the temporary folder, the first n of 0 to
// 99 whose file does not exist (99 again once all do); one file per block,
// or per page with "OnePageQelo".
// "RawScanImage": the page's blocks are appended, after a header, to a raw
// image file beside the log, named after the time the page started.
#include <cstdio>

#include "acquisition/VyrVSLumoScan.h"
#include "foundation/diagnostics/LogDump.h"
#include "foundation/log/LogFile.h"

void CVyrVSLumoScan::CloseRawDumpFile() {
  m_hRawDumpFile.Close();
  m_bRawDumpPage = false;
}

void CVyrVSLumoScan::DumpRawScannerData(CVyrImageRasterAndInformation& block) {
  if (!m_hRawDumpFile.IsOpen()) {
    if (m_bOnePageQelo) m_bRawDumpPage = true;
    const std::string folder = vyr::platform::TempFolder();
    std::string name;
    for (uint32_t number = 0; number < kRawDumpFiles; ++number) {
      char path[2 * vyr::platform::kMaxPath];
      std::snprintf(path, sizeof(path), "%s%s%u%s", folder.c_str(), "DebugRawScannerBin", number, ".qelo");
      name = path;
      if (!vyr::platform::FileExists(name)) break;
    }
    if (!m_hRawDumpFile.Open(name.c_str(), CVyrFile::kGenericWrite, CVyrFile::kCreateAlways,
                             CVyrFile::kAttributeArchive)) {
      LogError("CVyrVSLumo::DumpRawScannerData, %s cannot be created", name.c_str());
      return;
    }
  }
  const uint32_t size = block.GetSize();
  if (size != 0 && m_hRawDumpFile.Write(block.GetPtr(), size) != size)
    LogError("CVyrVSLumo::DumpRawScannerData, writing %u bytes failed", size);
  if (!m_bOnePageQelo) m_hRawDumpFile.Close();
}

void CVyrVSLumoScan::NameRawImageFile() {
  const vyr::platform::TimeOfDay now = vyr::platform::LocalTimeOfDay();
  std::snprintf(m_szRawScanImageFile, sizeof(m_szRawScanImageFile), "RawScanImage%02u[h]%02u[m]%02u[s]%04u[ms].dat",
                now.hour, now.minute, now.second, now.millisecond);
}

void CVyrVSLumoScan::AppendRawImage(CVyrImageRasterAndInformation& block) {
  if (m_szRawScanImageFile[0] == '\0') NameRawImageFile();
  DumpRawImage(m_szRawScanImageFile, block);
}
