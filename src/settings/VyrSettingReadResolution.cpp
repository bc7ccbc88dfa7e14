// Read resolutions: at which X and Y resolution the scanner reads each
// DRIVER window.
//
// First rule that applies: the host's specified resolution, the registry
// override, the window's fixed (reduce-moire) read mode, or a step table of
// the feeding type for the class of the composition the scanner reads. The
// band filters later convert to what the host asked. A question costs a
// registry read, a feed-settings copy and a walk over a table of at most 14
// rows.
#include "foundation/log/LogFile.h"
#include "settings/VyrSetting.h"

namespace {

constexpr uint32_t kFlatbed = 1;
constexpr uint32_t kCarrierSheetOn = 1;
constexpr uint16_t kCarrierSheetMinimumY = 200;
constexpr uint64_t kFeedFieldsSpecified = 64;  // cbSize that holds the specified resolutions
constexpr uint64_t kFeedFieldsCarrier = 84;    // cbSize that holds nCarrierSheet

// {lowest, highest, read} of the feeder and business-card tables; the same
// rows serve class 0 (colour) and class 1 (gray).
struct Step {
  uint16_t lowest;
  uint16_t highest;
  uint16_t read;
};
constexpr Step kXSteps[] = {{1, 300, 300}, {301, 600, 600}};
constexpr Step kYSteps[] = {{1, 100, 100},   {101, 150, 150}, {151, 200, 200}, {201, 240, 240},
                            {241, 300, 300}, {301, 400, 400}, {401, 600, 600}};
// {first, second} resolution pairs; only the largest value of a class counts.
constexpr uint16_t kOutputPairs[][2] = {{300, 100}, {300, 150}, {300, 200}, {300, 240},
                                        {300, 300}, {600, 400}, {600, 600}};
constexpr uint16_t kTableClasses[] = {0, 1};

uint16_t LookUp(const std::vector<VYRREADRESOLUTION>& table, uint32_t cls, uint16_t resolution) {
  for (const VYRREADRESOLUTION& row : table) {
    if (row.cls == cls && row.lowest <= resolution && resolution <= row.highest) return row.read;
  }
  return resolution;
}

// Reduce-moire modes fix the read resolution: 1 reads at 600, 2 at 300.
bool FixedReadResolution(uint32_t mode, uint16_t& resolution) {
  switch (mode) {
    case CVyrDefineScanModeData::kReduceMoire600:
      resolution = 600;
      return true;
    case CVyrDefineScanModeData::kReduceMoire300:
      resolution = 300;
      return true;
    default:
      return false;
  }
}

}  // namespace

void CVyrSetting::MakeReadResolutionTables(uint32_t feedingType) {
  m_ReadXResolutionTable.clear();
  m_ReadYResolutionTable.clear();
  m_ReadOutputResolutionTable.clear();
  if (feedingType == kFlatbed) {
    // One all-zero row: no window resolution changes on the flatbed.
    m_ReadXResolutionTable.push_back({0, 0, 0, 0});
    m_ReadYResolutionTable.push_back({0, 0, 0, 0});
    m_ReadOutputResolutionTable.push_back({0, 0, 0});
    return;
  }
  for (uint16_t cls : kTableClasses) {
    for (const Step& step : kXSteps) m_ReadXResolutionTable.push_back({cls, step.lowest, step.highest, step.read});
  }
  for (uint16_t cls : kTableClasses) {
    for (const Step& step : kYSteps) m_ReadYResolutionTable.push_back({cls, step.lowest, step.highest, step.read});
  }
  for (uint16_t cls : kTableClasses) {
    for (const auto& pair : kOutputPairs) m_ReadOutputResolutionTable.push_back({cls, pair[0], pair[1]});
  }
}

uint32_t CVyrSetting::GetResolutionClass(uint32_t composition) {
  switch (composition) {
    case CVyrWindowData::kCompositionRGB:
      return 0;
    case CVyrWindowData::kCompositionGray:
      return 1;
    case CVyrWindowData::kCompositionDithered:
      return 3;
    default:
      return 2;
  }
}

uint16_t CVyrSetting::GetReadXResolution(uint32_t side, uint32_t window) const {
  const SCANFEEDSETTINGS feed = GetScanFeedSettings();
  if (feed.cbSize >= kFeedFieldsSpecified && (feed.dwFlags & kFeedFlagUseSpecifiedXResolution) != 0) {
    CLogFile::Printf("CVyrSetting::GetReadXResolution, UseSpecifiedXResolution(xres=%d)",
                     static_cast<int>(feed.nSpecifiedXResolution));
    return static_cast<uint16_t>(feed.nSpecifiedXResolution);
  }
  // FFFFFFFFh reads as absent, so an unset value never becomes 65535 dpi.
  const uint32_t registry = GetRegistrySwitch("ScanningXResolution");
  if (registry != 0) {
    CLogFile::Printf("CVyrSetting::GetReadXResolution, registry key found (regResolution=%d)",
                     static_cast<int>(registry));
    return static_cast<uint16_t>(registry);
  }
  uint16_t resolution = 0;
  if (FixedReadResolution(GetFixedReadResolutionMode(DRIVER, side, window), resolution)) return resolution;
  resolution = static_cast<uint16_t>(GetDriverWindowValue(side, window, CVyrWindowData::XResolution));
  return LookUp(m_ReadXResolutionTable, GetResolutionClass(GetReadImageComposition(side, window)), resolution);
}

uint16_t CVyrSetting::GetReadYResolution(uint32_t side, uint32_t window) const {
  const SCANFEEDSETTINGS feed = GetScanFeedSettings();
  if (feed.cbSize >= kFeedFieldsSpecified && (feed.dwFlags & kFeedFlagUseSpecifiedYResolution) != 0) {
    CLogFile::Printf("CVyrSetting::GetReadYResolution, UseSpecifiedYResolution(yres=%d)",
                     static_cast<int>(feed.nSpecifiedYResolution));
    return static_cast<uint16_t>(feed.nSpecifiedYResolution);
  }
  const uint32_t registry = GetRegistrySwitch("ScanningYResolution");
  if (registry != 0) {
    CLogFile::Printf("CVyrSetting::GetReadYResolution, registry key found (regResolution=%d)",
                     static_cast<int>(registry));
    return static_cast<uint16_t>(registry);
  }
  uint16_t resolution = 0;
  if (FixedReadResolution(GetFixedReadResolutionMode(DRIVER, side, window), resolution)) return resolution;
  resolution = static_cast<uint16_t>(GetDriverWindowValue(side, window, CVyrWindowData::YResolution));
  // On a carrier sheet the detection of the sheet's edges needs at least
  // 200 lines per inch.
  if (resolution <= kCarrierSheetMinimumY && feed.cbSize >= kFeedFieldsCarrier &&
      feed.nCarrierSheet == kCarrierSheetOn &&
      (IsFourPointDetectionNeeded(FRONT) || IsFourPointDetectionNeeded(BACK))) {
    resolution = kCarrierSheetMinimumY;
  }
  return LookUp(m_ReadYResolutionTable, GetResolutionClass(GetReadImageComposition(side, window)), resolution);
}

uint32_t CVyrSetting::GetReadImageComposition(uint32_t side, uint32_t window) const {
  const uint32_t composition = GetDriverWindowValue(side, window, CVyrWindowData::ImageComposition);
  const uint32_t textEnhancement = GetDriverTextEnhancement(side, window);
  if (composition == CVyrWindowData::kCompositionRGB || (GetDriverAutoColor(side, window) & 0x800000) != 0 ||
      IsColorNeededForWindow(side, window)) {
    return CVyrWindowData::kCompositionRGB;
  }
  if (IsGrayNeededForWindow(side, window)) return CVyrWindowData::kCompositionGray;
  if (textEnhancement == 1 || DoKOV2InVS(side, window)) return CVyrWindowData::kCompositionGray;
  if (textEnhancement == 3 || DoABCInVS(side, window)) return CVyrWindowData::kCompositionGray;
  return IsHalftoneNeededForWindow(side, window) ? CVyrWindowData::kCompositionDithered
                                                 : CVyrWindowData::kCompositionBiLevel;
}

uint16_t CVyrSetting::GetMaxReadResolution(uint32_t composition) const {
  const uint32_t cls = GetResolutionClass(composition);
  uint16_t largest = 0;
  for (const VYRREADOUTPUTRESOLUTION& row : m_ReadOutputResolutionTable) {
    if (row.cls != cls) continue;
    if (row.first > largest) largest = row.first;
    if (row.second > largest) largest = row.second;
  }
  return largest;
}

bool CVyrSetting::IsReadXResolutionDifferentInSide(uint32_t side) const {
  return IsDifferentInSide(DRIVER, side,
                           [this](uint32_t, uint32_t s, uint32_t window) { return GetReadXResolution(s, window); });
}

bool CVyrSetting::IsReadYResolutionDifferentInSide(uint32_t side) const {
  return IsDifferentInSide(DRIVER, side,
                           [this](uint32_t, uint32_t s, uint32_t window) { return GetReadYResolution(s, window); });
}

namespace {

// What two windows must share to be read from one image.
struct ReadResolutionKey {
  uint16_t readX;
  uint16_t readY;
  uint16_t x;
  uint16_t y;
  uint32_t fixedMode;
  bool operator==(const ReadResolutionKey&) const = default;
};

ReadResolutionKey KeyOf(const CVyrSetting& s, uint32_t side, uint32_t window) {
  return {s.GetReadXResolution(side, window), s.GetReadYResolution(side, window),
          static_cast<uint16_t>(s.GetDriverWindowValue(side, window, CVyrWindowData::XResolution)),
          static_cast<uint16_t>(s.GetDriverWindowValue(side, window, CVyrWindowData::YResolution)),
          s.GetFixedReadResolutionMode(CVyrSetting::DRIVER, side, window)};
}

}  // namespace

bool CVyrSetting::IsReadResolutionDifferent() const {
  const uint32_t frontCount = GetWindowCount(DRIVER, FRONT);
  const uint32_t backCount = GetWindowCount(DRIVER, BACK);
  // Within each side, field by field over the windows as the comparison
  // order asks: every read X first, then every read Y, and so on. Comparing
  // whole keys per window answers the same, since any difference is true.
  for (uint32_t side : {static_cast<uint32_t>(FRONT), static_cast<uint32_t>(BACK)}) {
    const uint32_t count = side == FRONT ? frontCount : backCount;
    if (count == 0) continue;
    const ReadResolutionKey first = KeyOf(*this, side, 0);
    for (uint32_t window = 1; window < count; ++window) {
      if (!(KeyOf(*this, side, window) == first)) return true;
    }
  }
  if (frontCount > 0 && backCount > 0 && !(KeyOf(*this, BACK, 0) == KeyOf(*this, FRONT, 0))) return true;
  const uint32_t firstSide = frontCount > 0 ? FRONT : BACK;
  if (GetWindowCount(DRIVER, firstSide) == 0) return false;
  const ReadResolutionKey key = KeyOf(*this, firstSide, 0);
  return key.readX != key.x || key.readY != key.y;
}
