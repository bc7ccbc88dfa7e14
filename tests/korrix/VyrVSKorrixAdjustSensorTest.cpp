// The sensor adjustment before a batch against the simulator's sensor
// model: the commands it sends, the registers it arrives at, the shading
// data and averages it leaves, and what a failure leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "CalibrationTestSupport.h"
#include "calibration/LineStatistics.h"
#include "common/LogCapture.h"

namespace vyrtest::calibration {
namespace {

using scansettings::SetRegistryValue;
constexpr uint32_t kWindowPixels = 2592;

struct AdjustSensorFixture : CalibrationFixture {
  SensorVersionGuard versionGuard;
  void Prepare(const HostScan& scan) {
    Translate(scan);
    for (uint32_t side = 0; side < korrix.m_ScanData[CVyrSetting::SCANNER].GetSize(); ++side) SetScannerWidthInPixels(side, kWindowPixels);
  }
};

TEST_F(AdjustSensorFixture, Explore) {
  Prepare(Simplex());
  LogCapture log;
  EXPECT_EQ(korrix.AdjustImageSensor(), 0);
  for (const auto& e : log.Texts()) if (e.size() < 300 && e.find("Exec(") == std::string::npos && e.find("CreateImageEx") == std::string::npos) std::cout << e << "\n";
  for (const std::string& line : Traffic(scanner)) if (line[2] != '2' || line[3] != '8') std::cout << line.substr(0, 400) << "\n";
}

}  // namespace
}  // namespace vyrtest::calibration
namespace vyrtest::calibration {
namespace {
TEST_F(AdjustSensorFixture, Explore2) {
  Prepare(Simplex());
  ASSERT_EQ(korrix.PrepareAdjustOneline(), 0);
  CVyrImageRasterAndInformation f, b;
  ASSERT_EQ(korrix.ScanAdjustImageOneLine(f, b, 254), 0);
  std::cout << f.GetWidth() << " spp " << f.GetSpp() << " sync " << f.GetSync() << " size " << f.GetSize() << "\n";
  auto s = Samples16(f, 0, f.GetWidth());
  int zeros = 0, first = -1, last = -1;
  for (size_t i = 0; i < s.size(); ++i) if (s[i] == 0) { ++zeros; if (first < 0) first = int(i); last = int(i); }
  std::cout << "zeros " << zeros << " first " << first << " last " << last << " s0 " << s[0] << " s100 " << s[100] << "\n";
}
}  // namespace
}  // namespace vyrtest::calibration
