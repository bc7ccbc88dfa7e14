/*
 * Turns the scan settings into the starting state of the light adjustment and answers from it.
 * Init has to run first: the constructor's zeros read as a binary scan without options, so
 * IsOrgGrayNoOption would say true for either side. Init leaves the measurements alone, and
 * TraceLightData prints whatever m_LightData holds at that moment, zeros included.
 */
#include "calibration/AdjustLightHandler.h"

#include "calibration/CalibrationScanFacts.h"
#include "foundation/log/LogFile.h"
#include "settings/VyrSetting.h"

namespace {

// The names follow the order of EKind, because TraceLightData uses the kind's number as the index
// here.
constexpr const char* kKindNames[CAdjustLightHandler::kKindCount] = {"Dark", "Saturate", "Reference1", "Reference2",
                                                                     "Target"};
constexpr const char* kSideNames[CAdjustLightHandler::kSideCount] = {"Front", "Back"};
constexpr const char* kColorNames[CAdjustLightHandler::kColorCount] = {"Red", "Green", "Blue"};

// A composition that is neither gray nor RGB counts as binary.
uint32_t ColorModeOf(uint32_t composition) {
  switch (composition) {
    case CVyrWindowData::kCompositionGray:
      return CAdjustLightHandler::kGray;
    case CVyrWindowData::kCompositionRGB:
      return CAdjustLightHandler::kColor;
    default:
      return CAdjustLightHandler::kBinary;
  }
}

}  // namespace

CAdjustLightHandler::CAdjustLightHandler()
    : m_orgColorMode{},
      m_targetColorMode{},
      m_orgDropOut{},
      m_targetDropOut{},
      m_orgEmphasis{},
      m_targetEmphasis{},
      m_lXResolution(0),
      m_LightData{} {}

CAdjustLightHandler::~CAdjustLightHandler() = default;

// Only the counted sides are written. In a simplex scan the entries of side 1 keep what they held,
// which is zero after construction.
int32_t CAdjustLightHandler::Init(const CVyrSetting& scanner, CVyrStrandelAdjustData& adj) {
  const uint32_t sides = GetCalibrationSideCount(scanner);
  for (uint32_t side = 0; side < sides; ++side) {
    const CVyrWindowData* window = scanner.WindowDataAt(CVyrSetting::SCANNER, side, 0);
    const uint32_t composition = window != nullptr ? window->GetValueOr(CVyrWindowData::ImageComposition, 0) : 0;
    m_orgColorMode[side] = ColorModeOf(composition);
    m_targetColorMode[side] = kColor;
    m_orgDropOut[side] = GetCalibrationDropOutColor(scanner, side);
    m_orgEmphasis[side] = GetCalibrationEmphasisColor(scanner, side);
    m_targetDropOut[side] = 0;
    m_targetEmphasis[side] = 0;
  }
  m_TempAdj.Copy(adj.GetPtr(), adj.GetSize());
  const CVyrWindowData* front = scanner.WindowDataAt(CVyrSetting::SCANNER, CVyrSetting::FRONT, 0);
  m_lXResolution = front != nullptr ? front->GetValueOr(CVyrWindowData::XResolution, 0) : 0;
  return 0;
}

bool CAdjustLightHandler::IsOrgGrayNoOption(uint32_t side) const {
  // A side number of 2 or more is read as the back, so the index stays inside the arrays.
  const uint32_t s = side < kSideCount ? side : 1;
  // Binary passes as well, since only colour is excluded. A gray side with the custom drop-out
  // code 4 gives false.
  const bool gray = m_orgColorMode[s] != kColor && m_orgDropOut[s] == 0 && m_orgEmphasis[s] == 0;
  CLogFile::Printf("CAdjustLightHandler::IsOrgGrayNoOption(%s) returns %s", s == 0 ? "Front" : "Back",
                   gray ? "TRUE" : "FALSE");
  return gray;
}

void CAdjustLightHandler::TraceLightData() const {
  CLogFile::Printf("----------------------Trace Adjust Data(%s)----------------------", "AdjustLight_GetAdjustData");
  for (uint32_t kind = 0; kind < kKindCount; ++kind) {
    for (uint32_t side = 0; side < kSideCount; ++side) {
      for (uint32_t color = 0; color < kColorCount; ++color) {
        // Reference1, back, green is 2 x 6 + 1 x 3 + 1 = entry 16.
        const LightData& entry = m_LightData[IndexOf(kind, side, color)];
        CLogFile::Printf("%s_%s_%s > MAX:%d MIN:%d (reg:%d)", kKindNames[kind], kSideNames[side], kColorNames[color],
                         static_cast<int>(entry.max), static_cast<int>(entry.min), static_cast<int>(entry.reg));
      }
    }
  }
  CLogFile::Printf("-------------------------------------------");
}
