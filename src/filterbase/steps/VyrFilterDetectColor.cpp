// The automatic colour / gray / binary decision: the two steps that ask for
// it (DetectColorGray among colour, gray and binary as the host allows,
// DetectGrayBinary between gray and binary), the core both run, the
// thresholds it sets on the window's detector, and the results the filter
// hands out of its colour-or-gray detectors.
#include <algorithm>

#include "filterbase/VyrFilter.h"
#include "filterbase/VyrFilterSettingsFields.h"
#include "foundation/log/LogFile.h"
#include "settings/VyrGammaTable.h"
#include "settings/VyrSetting.h"
#include "settings/VyrToneCurves.h"

namespace ff = filterfields;

namespace {

// Both bits together, tested as a pair in ColorGrayCandidates and handed on whole by
// DetectGrayBinary. Bit 0x80 is also part of kColorOrGray, so the two masks overlap there.
constexpr uint32_t kGrayOrBinary = 0x81;
constexpr uint32_t kColorOrGray = 0x800080;
constexpr uint32_t kGrayBinaryBase = CVyrDetectColorGrayBinary::kGrayBinaryBase;
// Above and below the base, by the host's slice of gray and binary.
constexpr int32_t kUpperOffset[8] = {40, 48, 32, 32, 24, 24, 8, 0};
// Index for index with kUpperOffset, these give the distance of the lower level below the base.
// Slice 1 spans the widest band, 48 up and 46 down, 94 levels in all; slice 7 has no band, as both
// levels fall on the base itself. Both tables need eight entries, because the slice is clamped to
// 0..7 before it indexes them.
constexpr int32_t kLowerOffset[8] = {37, 46, 38, 24, 24, 8, 8, 0};
constexpr int32_t kToneBrightness = 128;
constexpr int32_t kToneContrast = 4;

// Clamps before narrowing, since a bare cast would wrap: 260 would become 4 instead of 255, and -3
// would become 253 instead of 0.
uint8_t Level(int32_t value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

}  // namespace

bool CVyrFilter::DetectColorGrayBinary(CVyrImageRasterAndInformation&, uint32_t, uint32_t, uint32_t, uint32_t) {
  CLogFile::Printf("CVyrFilter::DetectColorGrayBinary Start");
  CLogFile::Printf("CVyrFilter::DetectColorGrayBinary exit (state=%s)", GetFilterStateName(FILTERSTATE_NOTSELECTED));
  return true;
}

// Where gray and binary are both allowed, the gray-or-binary step decides
// between them later; this one only between colour and gray.
uint32_t CVyrFilter::ColorGrayCandidates(uint32_t autoColor) {
  // Both low bits must be set for the replacement: 0x800081 & 0x81 is 0x81, so the answer is
  // 0x800080. With 0x800080 or 0x800001 the test fails and the host's value goes through
  // unchanged.
  return (autoColor & kGrayOrBinary) == kGrayOrBinary ? kColorOrGray : autoColor;
}

bool CVyrFilter::DetectColorGray(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                                 uint32_t driverSource, uint32_t side) {
  // The candidates are read from the DRIVER settings whatever driverSource says; driverSource
  // serves only the thresholds further down. The folio side picks the settings here, while the
  // side argument picks the detector.
  const uint32_t autoColor =
      ff::Word(*m_pSetting, CVyrSetting::DRIVER, GetFolioSide(image), KeysOf(image).Window(), ff::kAutoColor);
  const StepArguments step{image, imageStatus, scannerSource, driverSource, side};
  return RunColorDecision(step, "DetectColorGray", ProcessList_DetectColorGray,
                          &CVyrFilter::GetFilterState_DetectColorGray, ColorGrayCandidates(autoColor));
}

// Unlike DetectColorGray this reads no setting for its candidates: the mask is fixed, and whether
// the step runs at all rests on its state query.
bool CVyrFilter::DetectGrayBinary(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                                  uint32_t driverSource, uint32_t side) {
  const StepArguments step{image, imageStatus, scannerSource, driverSource, side};
  return RunColorDecision(step, "DetectGrayBinary", ProcessList_DetectGrayBinary,
                          &CVyrFilter::GetFilterState_DetectGrayBinary, kGrayOrBinary);
}

// Shared frame of both steps, which differ in the log name, the process flag, the state query and
// the candidate mask. A state other than NOTYET counts as success and leaves the image unmarked,
// so true does not by itself mean that a decision was made.
bool CVyrFilter::RunColorDecision(const StepArguments& step, const char* name, int id,
                                  int32_t (CVyrFilter::*query)(CVyrImageRasterAndInformation&), uint32_t mask) {
  CLogFile::Printf("CVyrFilter::%s Start", name);
  const int32_t state = (this->*query)(step.image);
  if (state != FILTERSTATE_NOTYET) {
    CLogFile::Printf("CVyrFilter::%s exit (state=%s)", name, GetFilterStateName(state));
    return true;
  }
  // The flag below is set only once the core has gone through the whole page; a failure or a
  // single band returns here with the flag untouched.
  if (!DetectColorGrayBinaryCore(step.image, step.imageStatus, step.scannerSource, step.driverSource, step.side,
                                 mask)) {
    return false;
  }
  step.image.SetProcessFlag(id, VYR_PROCESS_DONE);
  CLogFile::Printf("CVyrFilter::%s End", name);
  return true;
}

// The order is fixed: find or make the detector, give it its thresholds, Init it with the page's
// geometry, then run Page over the raster. The detector stays in m_DetectColorGrayBinary
// afterwards, under side and window, where SetColorOrGrayThresholdTable can reach it.
bool CVyrFilter::DetectColorGrayBinaryCore(CVyrImageRasterAndInformation& image, uint32_t imageStatus,
                                           uint32_t scannerSource, uint32_t driverSource, uint32_t side,
                                           uint32_t mask) {
  CLogFile::Printf("CVyrFilter::DetectColorGrayBinaryCore Start setting = 0x%08x", mask);
  const uint32_t window = KeysOf(image).Window();
  CVyrDetectColorGrayBinary* detector =
      m_DetectColorGrayBinary.GetOrCreate(side, window, [] { return std::make_unique<CVyrDetectColorGrayBinary>(); });
  if (detector == nullptr) {
    LogError("CVyrFilter::DetectColorGrayBinaryCore, side %u or window %u lies outside the window tables", side,
             window);
    return false;
  }
  // Runs on every call, so a detector kept from an earlier page gets the current settings and
  // detection area. It looks the detector up again by side and window, hence it has to follow
  // GetOrCreate.
  if (!SetColorOrGrayOrBinaryThreshold(image, scannerSource, driverSource, GetFolioSide(image), side, window)) {
    LogError("CVyrFilter::SetColorOrGrayOrBinaryThreshold, failed");
    return false;
  }
  // The resolution the scanner read the side at, which may differ from
  // the image's own after a conversion.
  const uint32_t readSide = GetScannerSide(image);
  const uint32_t readResolution = m_pSetting->GetYResolution(CVyrSetting::SCANNER, readSide, 0);
  const uint32_t width = image.GetWidth();
  const uint32_t length = image.GetHeight();
  const uint32_t xResolution = image.GetXResolution();
  const uint32_t yResolution = image.GetYResolution();
  if (!detector->Init(mask, width, length, xResolution, yResolution, readResolution)) {
    LogError("CVyrFilter::DetectColorGrayBinaryCore, Init is failed");
    return false;
  }
  CLogFile::Printf("DetectColorGrayBinary[%s]->Init(srcWidth=%d, srcLength=%d, XRes=%d, YRes=%d)", GetSideName(side),
                   width, length, xResolution, yResolution);
  // A band gets this far with thresholds set and Init done, then returns false without an error
  // line of its own.
  if (imageStatus != COMPLETE_IMAGE) return false;  // the decision needs the whole page
  if (!detector->Page(image)) {
    LogError("CVyrFilter::DetectColorGrayBinaryCore, Page is failed");
    return false;
  }
  CLogFile::Printf("CVyrFilter::DetectColorGrayBinaryCore End");
  return true;
}

// Two sides are in play: settingsSide, the folio side, selects the settings, and side selects the
// detector in the table. The detector must already exist, as this method looks it up but does not
// make one.
bool CVyrFilter::SetColorOrGrayOrBinaryThreshold(CVyrImageRasterAndInformation& image, uint32_t, uint32_t source,
                                                 uint32_t settingsSide, uint32_t side, uint32_t window) {
  CVyrDetectColorGrayBinary* detector = m_DetectColorGrayBinary.Get(side, window);
  if (detector == nullptr) return false;
  const auto field = [&](ff::Field which) { return ff::Word(*m_pSetting, source, settingsSide, window, which); };
  const uint32_t sensitivity = field(ff::kSensitivityOfColorGray);
  const uint32_t intensity = field(ff::kIntensityOfColorGray);
  CLogFile::Printf("CVyrFilter::DetectColorGrayBinary, nSensitivityOfColorGray = %d, nIntensityOfColorGray = %d",
                   sensitivity, intensity);
  // The clamp keeps the table index valid for whatever the setting holds: 9 becomes 7, and
  // 0xFFFFFFFF turns into -1 in the cast and ends as 0.
  const int32_t slice = std::clamp(static_cast<int32_t>(field(ff::kSliceOfGrayBinary)), 0, 7);
  const uint8_t upper = Level(static_cast<int32_t>(kGrayBinaryBase) + kUpperOffset[slice]);
  // The base is made signed first, so a subtraction larger than the base would go negative and be
  // clamped to 0 rather than wrap. For slice 3 the pair is base + 32 and base - 24.
  const uint8_t lower = Level(static_cast<int32_t>(kGrayBinaryBase) - kLowerOffset[slice]);
  detector->SetColorGrayThreshold(sensitivity, intensity, kGrayBinaryBase, field(ff::kIntensityOfGrayBinary),
                                  field(ff::kAutoColorBinarizeMode));
  SetColorOrGrayParameter(side, window, sensitivity, intensity);

  uint8_t curve[256];
  // The sensor version chooses the curve function only; brightness 128, contrast 4 and the 256
  // entries, one for each 8-bit level, are the same in both branches.
  if (vyr::GetSensorVersion() == 3) {
    MakeGammaCurve_Gray_SensorVer3(curve, 256, kToneBrightness, kToneContrast);
  } else {
    MakeGammaCurve_Gray(curve, 256, kToneBrightness, kToneContrast);
  }
  // The lower level goes before the upper one. Both are bytes, so the compiler would not notice a
  // swap.
  detector->SetGammaTableInfo(curve, lower, upper);
  detector->SetDetectArea(image, m_pSetting->GetMUD());
  return true;
}

bool CVyrFilter::SetColorOrGrayParameter(uint32_t, uint32_t, uint32_t, uint32_t) { return true; }

bool CVyrFilter::SetColorOrGrayParameterWithGamma(uint32_t, uint32_t, uint32_t, uint32_t) { return true; }

// Returns false both when no detector has been made for this side and window and when the detector
// refuses the table.
bool CVyrFilter::SetColorOrGrayThresholdTable(uint32_t side, uint32_t window,
                                              CVyrDetectColorOrGrayThresholdBuilder& builder) {
  CVyrDetectColorGrayBinary* detector = m_DetectColorGrayBinary.Get(side, window);
  return detector != nullptr && detector->SetThresholdTable(builder);
}

// Reads m_DetectColorOrGray, a different table from the one the two steps above fill. Both outputs
// are zeroed first, so a caller that gets false sees 0 and 0.
bool CVyrFilter::GetDetectColorOrGrayResult(uint32_t& mode, uint32_t& lines, uint32_t side, uint32_t window) {
  mode = 0;
  lines = 0;
  CVyrDetectColorOrGray* detector = m_DetectColorOrGray.Get(side, window);
  if (detector == nullptr) return false;
  detector->GetDetectColorOrGrayResult(&mode, &lines);
  CLogFile::Printf("CVyrFilter::GetDetectColorOrGrayResult(%d, %d)", mode, lines);
  // The result can be fetched once: the slot is emptied after the read, and a second call returns
  // false until a new detector is put there. The local pointer must not be used past this line.
  m_DetectColorOrGray.Reset(side, window, nullptr);
  return true;
}
