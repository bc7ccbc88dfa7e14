// The shading data of an adjustment: the background lines copied into the
// shading lines, the white one corrected by the scanner's light curve, and
// the shaded white background's average per colour, which a page the
// scanner ends early is filled with. Cost: one pass over each line.
#include <memory>

#include "calibration/CalibrationScanFacts.h"
#include "calibration/LightCurveApply.h"
#include "calibration/OneLineImageLogs.h"
#include "calibration/SensorAdjustFormulas.h"
#include "filterbase/ProcessList.h"
#include "foundation/log/LogFile.h"
#include "korrix/VyrVSKorrix.h"
#include "scanner/VyrResultCodes.h"

namespace {

constexpr uint32_t kBackGroundBitCount = 12;
constexpr uint32_t kDriverSource = 0;

}  // namespace

// Starts from the record the line already holds, so only nSide changes and its other fields
// survive. A line without a record gets a default one with side 0.
void CVyrVSKorrix::MarkShadingFront(CVyrImageRasterAndInformation& line) {
  ADDITIONALIMAGEINFORMATION info;
  if (const ADDITIONALIMAGEINFORMATION* kept = line.GetAdditionalImageInformation()) info = *kept;
  info.nSide = 0;
  line.SetAdditionalImageInformation(&info);
}

// Works on the shading copies and leaves the background members to CreateBackGroundAverage, which
// shades from them. It reports success even when no light curve is applied: the white shading line
// is then the plain copy of its background line.
int32_t CVyrVSKorrix::CreateShadingData() {
  CLogFile::Printf("CVyrVSKorrix::CreateShadingData start");
  const uint32_t sides = GetScanSideCount();
  for (uint32_t side = 0; side < sides; ++side) {
    // The copy takes the background line's results with it, side and all.
    m_BlackShadingData[side] = m_BlackBackGroundData[side];
    m_WhiteShadingData[side] = m_WhiteBackGroundData[side];
  }
  uint32_t cancel = 0;
  CLightCurveAdjustData curves;
  const char* path = GetLightCurveCacheFileName();
  // The value must be both present and nonzero to cancel. The tests below run in order, so a
  // cancelled correction never loads the curve file, and a null path never reaches LoadData. All
  // three cases log the same line.
  const bool cancelled = ReadGeneralValue("CancelLightCurveAdj", cancel) && cancel != 0;
  if (cancelled || path == nullptr || !curves.LoadData(path)) {
    LogError("Light Curve Adj canceled!!!");
  } else {
    for (uint32_t side = 0; side < sides; ++side) {
      const uint32_t dropOut = GetCalibrationDropOutColor(*this, side);
      const uint32_t emphasis = GetCalibrationEmphasisColor(*this, side);
      const VYRIMAGEINFO* black = m_BlackShadingData[side].GetImageInfo();
      VYRIMAGEINFO* white = m_WhiteShadingData[side].GetImageInfo();
      // The black line is only read, while the white one is corrected in place. A side lacking
      // either image is passed over without a log line.
      if (black != nullptr && white != nullptr) vyrcal::ApplyLightCurve(curves, *black, *white, side, dropOut, emphasis);
    }
  }
  // Written after the correction, so the two white logs show the line before and after the light
  // curve.
  if (m_GeneralKey.QueryDWORDValue("ShadingDebug", 0) != 0) {
    for (uint32_t side = 0; side < sides; ++side) {
      const std::string name = side == 0 ? "Front" : "Back";
      WriteImageLog(m_BlackBackGroundData[side], (name + "_Black_BackGroundData").c_str());
      WriteImageLog(m_BlackShadingData[side], (name + "_Black_ShadingData").c_str());
      WriteImageLog(m_WhiteBackGroundData[side], (name + "_White_BackGroundData").c_str());
      WriteImageLog(m_WhiteShadingData[side], (name + "_White_ShadingData").c_str());
    }
  }
  return kVyrSuccess;
}

// Each side's average is reset before its work starts, so a failure leaves no old value for that
// side. If side 1 fails, side 0 keeps its new average; if side 0 fails, side 1's record is not
// touched at all.
int32_t CVyrVSKorrix::CreateBackGroundAverage() {
  // One filter shades both sides' lines (the side is the call's).
  std::unique_ptr<CVyrKorrixFilter> filter;
  for (uint32_t side = 0; side < GetScanSideCount(); ++side) {
    m_BackGroundAverage[side] = VYRBACKGROUNDAVERAGE{};
    CVyrImageRasterAndInformation shaded;
    // Shading16 works on this local copy, so the member line stays unshaded.
    shaded = m_WhiteBackGroundData[side];
    if (filter == nullptr) filter.reset(CreateFilterObject());
    if (filter == nullptr) {
      LogError("CVyrVSKorrix::CreateBackGroundAverage flt == NULL");
      return kVyrErrorFailed;
    }
    if (!filter->Shading16(shaded, COMPLETE_IMAGE, kDriverSource, kDriverSource, side)) {
      LogError("CVyrVSKorrix::CreateBackGroundAverage flt->Shading(ShadeBackGroundData, COMPLETE_IMAGE, DRIVER, "
               "DRIVER, nSide == 0 ? FRONT : BACK) == false");
      return kVyrErrorFailed;
    }
    const char* name = side == 0 ? "Front" : "Back";
    if (m_GeneralKey.QueryDWORDValue("ShadingDebug", 0) != 0) {
      WriteImageLog(shaded, (std::string(name) + "_BackGroundShadingData").c_str());
    }
    VYRBACKGROUNDAVERAGE record{};
    // Another depth is only logged: the side then keeps the value-initialised record and the call
    // still succeeds.
    if (shaded.GetBps() == 16) {
      vyrcal::Make_Average(shaded, record);
    } else {
      LogError("Make_Average img.GetBps() != 16");
    }
    m_BackGroundAverage[side] = record;
    // Set last because the assignment above replaces the whole record; it holds 12 even when
    // averaging was skipped.
    m_BackGroundAverage[side].wBitCount = kBackGroundBitCount;
    CLogFile::Printf("m_BackGroundAverage[%s]>R:%d G:%d B:%d Gray:%d BitCount:%d", name, record.wRed, record.wGreen,
                     record.wBlue, record.wGray, static_cast<int>(kBackGroundBitCount));
  }
  return kVyrSuccess;
}
