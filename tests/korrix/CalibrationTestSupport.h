// The calibration's building blocks on a Korrix object after a translated
// SCAN: the members they fill, the scanner's windows they read and change,
// a clock and an application-data folder the test sets, and the host's
// scans they start from.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ScanSettingsTestSupport.h"
#include "calibration/VyrPivexAdjustData.h"
#include "foundation/image/ImageTempFolder.h"
#include "foundation/system/RegistryKey.h"
#include "platform/Platform.h"

namespace vyrtest::calibration {

using scansettings::Bytes;
using scansettings::HostScan;

// The protected members, read through member pointers of a derived class.
struct Members : CVyrVSKorrix {
  static auto& BlackLines(CVyrVSKorrix& k) { return k.*(&Members::m_BlackBackGroundData); }
  static auto& WhiteLines(CVyrVSKorrix& k) { return k.*(&Members::m_WhiteBackGroundData); }
  static auto& Cache(CVyrVSKorrix& k) { return k.*(&Members::m_pAdjSensorInfo); }
  static auto& ErrorInPreviousBatch(CVyrVSKorrix& k) { return k.*(&Members::m_bErrorInPreviousBatch); }
  static auto& SavedWindows(CVyrVSKorrix& k) { return k.*(&Members::m_AdjustOnelineWindowData); }
  static auto& LightCurveStamp(CVyrVSKorrix& k) { return k.*(&Members::m_dwLightCurveTimeStamp); }
};

// The local time the platform answers while a test runs.
struct LocalClock {
  static uint64_t& Now() {
    static uint64_t now = 13300000000ull;  // a day in 2022, in seconds since 1601
    return now;
  }
  static uint64_t Read() { return Now(); }
  LocalClock() { vyr::platform::SetLocalSecondsSourceForTesting(&LocalClock::Read); }
  ~LocalClock() { vyr::platform::SetLocalSecondsSourceForTesting(nullptr); }
  LocalClock(const LocalClock&) = delete;
  LocalClock& operator=(const LocalClock&) = delete;
  void Advance(int64_t seconds) { Now() = static_cast<uint64_t>(static_cast<int64_t>(Now()) + seconds); }
};

// The application-data folder the platform answers: a path, or none.
struct ApplicationData {
  static std::string& Folder() {
    static std::string folder;
    return folder;
  }
  static bool& Answers() {
    static bool answers = true;
    return answers;
  }
  static bool Lookup(std::string& path) {
    if (!Answers()) return false;
    path = Folder();
    return true;
  }
  explicit ApplicationData(const std::string& folder) {
    Folder() = folder;
    Answers() = true;
    vyr::platform::SetApplicationDataLookupForTesting(&ApplicationData::Lookup);
  }
  ~ApplicationData() { vyr::platform::SetApplicationDataLookupForTesting(nullptr); }
  ApplicationData(const ApplicationData&) = delete;
  ApplicationData& operator=(const ApplicationData&) = delete;
};

inline std::string ModuleTitle() {
  char title[vyr::platform::kMaxPath] = {};
  GetModuleTitle(title);
  return title;
}

// "<base>/Quorvel/<title>/<name>".
inline std::string CachePathBelow(const std::string& base, const std::string& name) {
  namespace plat = vyr::platform;
  return plat::JoinPath(plat::JoinPath(plat::JoinPath(base, "Quorvel"), ModuleTitle()), name);
}

struct CalibrationFixture : scansettings::ScanSettingsFixture {
  ImageTempFolder temp;
  LocalClock clock;

  // The host's settings, then the first half of its SCAN: the feeding
  // set-up, the settings translated and sent, the SCAN data kept for the
  // scanner; then the traffic forgotten.
  void Translate(const HostScan& scan) {
    session.Configure(scan);
    Bytes ids = scan.back.empty() ? Bytes{0} : Bytes{0, 1};
    Bytes cdb = scansettings::Hex("1B 00 00 00 00 00");
    cdb[4] = static_cast<uint8_t>(ids.size());
    CVyrScanCDB scanCdb;
    CVyrScanData scanData;
    ASSERT_EQ(korrix.OnScanEx(cdb.data(), ids.data(), static_cast<uint32_t>(ids.size()), scanCdb, scanData), 0);
    ASSERT_EQ(korrix.m_ScanData[CVyrSetting::SCANNER].GetSize(), ids.size());
    scanner.ClearLog();
  }
  static HostScan Simplex() { return HostScan{}; }
  static HostScan Duplex() { return scansettings::DuplexHost(); }
  static HostScan Colored(HostScan scan) {
    scan.EachWindow([](scansettings::HostWindow& w) { w.window.Composition(5).Bps(8); });
    return scan;
  }

  CVyrWindowData& ScannerWindow(uint32_t side) { return *korrix.WindowDataAt(CVyrSetting::SCANNER, side, 0); }
  // The width of the scanner's window 0 of a side in pixels at its X
  // resolution (the unit is 1/1200 inch).
  void SetScannerWidthInPixels(uint32_t side, uint32_t pixels) {
    const uint32_t resolution = ScannerWindow(side).GetValue(CVyrWindowData::XResolution);
    ASSERT_TRUE(ScannerWindow(side).SetValue(CVyrWindowData::Width, pixels * 1200 / resolution));
  }
  void SetDriverPlaten(bool on) {
    CVyrDefineScanModeData* page = korrix.ReadControlAt(CVyrSetting::DRIVER, CVyrSetting::FRONT, 0);
    ASSERT_TRUE(page->SetValue(CVyrDefineScanModeData::Platen, on ? 1 : 0));
  }
  // The sensor version the library and the scanner agree on.
  void UseSensorVersion(uint8_t version) {
    vyr::ExchangeSensorVersion(version);
    scanner.SetSensorVersions(version, version);
  }
};

inline std::vector<uint16_t> Samples16(CVyrImageRaster& image, uint32_t offset, uint32_t count) {
  std::vector<uint16_t> samples(count);
  if (image.GetPtr() == nullptr || offset + uint64_t{count} * 2 > image.GetSize()) return {};
  std::memcpy(samples.data(), image.GetPtr() + offset, count * 2u);
  return samples;
}

inline Bytes AdjustBytes(const CVyrCdbData& block) { return BytesOf(block); }

}  // namespace vyrtest::calibration
