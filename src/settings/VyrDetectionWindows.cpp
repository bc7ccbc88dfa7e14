// Detection by specified image and the detection-window list.
//
// The list is rebuilt from the settings on every question (a walk over the
// windows of one side, a few records), so it follows every change of the
// window counts and filter settings at once and needs no invalidation.
// The process-wide block is the only state here; it sits behind a lock.
#include "settings/VyrWindowWalk.h"
#include "settings/VyrDetectionWindows.h"

#include "foundation/log/LogFile.h"
#include "settings/VyrSetting.h"

namespace {

struct OverrideValue {
  const char* registryName;
  const char* logLabel;  // the field named in the log line
};

// In the order of CVyrSpecifiedImageBlock::Override.
const OverrideValue kOverrideValues[] = {
    {"SPECIFIED_IMAGE_RESOLUTION", "resolution"},
    {"SPECIFIED_IMAGE_BPP", "bpp"},
    {"SPECIFIED_IMAGE_BRIGHTNESS", "brightness"},
    {"SPECIFIED_IMAGE_CONTRAST", "contrast"},
    {"USE_SPECIFIED_IMAGE_FOR_BARCODE", "bUseForBarcodeDetection"},
    {"USE_SPECIFIED_IMAGE_FOR_TEXTORIENTATION", "bUseForTextOrientationDetection"},
    {"USE_SPECIFIED_IMAGE_FOR_BLANKPAGE", "bUseForBlankPageDetection"},
    {"USE_SPECIFIED_IMAGE_FOR_PATCHCODE", "bUseForPatchcodeDetection"},
};

DETECTIONBYSPECIFIEDIMAGE FreshBlock() {
  DETECTIONBYSPECIFIEDIMAGE block{};
  block.cbSize = sizeof(DETECTIONBYSPECIFIEDIMAGE);
  return block;
}

}  // namespace

CVyrSpecifiedImageBlock& CVyrSpecifiedImageBlock::Process() {
  static CVyrSpecifiedImageBlock instance;
  return instance;
}

DETECTIONBYSPECIFIEDIMAGE CVyrSpecifiedImageBlock::Update(const DETECTIONBYSPECIFIEDIMAGE* hostBlock,
                                                          const CVyrSetting& settings) {
  std::lock_guard<std::mutex> hold(m_lock);
  if (!m_bOverridesRead) {
    m_block = FreshBlock();
  }
  if (hostBlock != nullptr) {
    m_block = *hostBlock;
  }
  if (!m_bOverridesRead) {
    ReadOverrides(settings);
    m_bOverridesRead = true;
  }
  ApplyOverrides();
  return m_block;
}

void CVyrSpecifiedImageBlock::ReadOverrides(const CVyrSetting& settings) {
  for (int i = 0; i < kOverrideCount; ++i) {
    m_overrides[i] = settings.GetRegistrySwitch(kOverrideValues[i].registryName);
    if (m_overrides[i] != 0) {
      CLogFile::Printf("CVyrSetting::GetDetectionBySpecifiedImage, %s registry found(%d)", kOverrideValues[i].logLabel,
                       static_cast<int>(m_overrides[i]));
    }
  }
}

// A zero override never clears anything: the registry can only switch a
// use on or replace a value.
void CVyrSpecifiedImageBlock::ApplyOverrides() {
  if (m_overrides[kResolution] != 0) m_block.nResolution = m_overrides[kResolution];
  if (m_overrides[kBpp] != 0) m_block.nBpp = m_overrides[kBpp];
  if (m_overrides[kBrightness] != 0) m_block.nBrightness = m_overrides[kBrightness];
  if (m_overrides[kContrast] != 0) m_block.nContrast = m_overrides[kContrast];
  if (m_overrides[kUseForBarcode] != 0) m_block.bUseForBarcodeDetection = 1;
  if (m_overrides[kUseForTextOrientation] != 0) m_block.bUseForTextOrientationDetection = 1;
  if (m_overrides[kUseForBlankPage] != 0) m_block.bUseForBlankPageDetection = 1;
  if (m_overrides[kUseForPatchcode] != 0) m_block.bUseForPatchcodeDetection = 1;
}

// ------------------------------------------------------------ the settings

namespace {

constexpr uint32_t kDriver = CVyrSetting::DRIVER;

// Version-228 fields of a window's element, or null (every field 0).
const SCANFILTERSETTINGS* FieldsV1(const CVyrSetting& settings, uint32_t side, uint32_t window) {
  return settings.GetDriverFilterFieldsV1(side, window);
}

// lpDetectBarcodeInfo belongs to every element, whatever its version.
bool AsksBarcode(const CVyrSetting& settings, uint32_t side, uint32_t window) {
  const CVyrFilterSettingsElement* element = settings.FilterSettingsAt(kDriver, side, window);
  return element != nullptr && element->Record()->lpDetectBarcodeInfo != nullptr;
}

bool AsksBlankPage(const CVyrSetting& settings, uint32_t side, uint32_t window) {
  const SCANFILTERSETTINGS* f = FieldsV1(settings, side, window);
  return f != nullptr && (f->dwFlags16 & kFlag16DetectBlankPaper) != 0;
}

bool AsksPatchcode(const CVyrSetting& settings, uint32_t side, uint32_t window) {
  const SCANFILTERSETTINGS* f = FieldsV1(settings, side, window);
  return f != nullptr && f->nDetectPatchcodeType != 0;
}

bool AsksTextOrientation(const CVyrSetting& settings, uint32_t side, uint32_t window) {
  const SCANFILTERSETTINGS* f = FieldsV1(settings, side, window);
  return f != nullptr && (f->dwFlags8 & kFlag8TextOrientationRecognition) != 0;
}


// Whether the specified image serves a detection that some window asks.
bool NeedsSpecifiedImageRecord(const CVyrSetting& settings, uint32_t examinedSide,
                               const DETECTIONBYSPECIFIEDIMAGE& block) {
  return (block.bUseForBarcodeDetection != 0 && AnyDriverWindowOfSide(settings, examinedSide, AsksBarcode)) ||
         (block.bUseForBlankPageDetection != 0 && AnyDriverWindowOfSide(settings, examinedSide, AsksBlankPage)) ||
         (block.bUseForPatchcodeDetection != 0 && AnyDriverWindowOfSide(settings, examinedSide, AsksPatchcode)) ||
         (block.bUseForTextOrientationDetection != 0 && AnyDriverWindowOfSide(settings, examinedSide, AsksTextOrientation));
}

// A window whose binary output is made from a halftone or an automatic
// binarisation by error diffusion reads barcodes badly: it gets a plain
// binary detection window.
bool NeedsBinaryBarcodeImage(const CVyrSetting& settings, uint32_t side, uint32_t window) {
  const uint32_t composition = settings.GetDriverWindowValue(side, window, CVyrWindowData::ImageComposition);
  const uint32_t textEnhancement = settings.GetDriverTextEnhancement(side, window);
  if (composition == CVyrWindowData::kCompositionDithered && textEnhancement == 0) return true;
  const SCANFILTERSETTINGS* f = FieldsV1(settings, side, window);
  return f != nullptr && (f->nAutoColor & 0x01) != 0 && f->nAutoColorBinarizeMode == 2;
}

DETECTIONBYSPECIFIEDIMAGE BinaryBarcodeBlock() {
  DETECTIONBYSPECIFIEDIMAGE block{};
  block.cbSize = sizeof(DETECTIONBYSPECIFIEDIMAGE);
  block.nBpp = 1;
  block.bUseForBarcodeDetection = 1;
  return block;
}

}  // namespace

DETECTIONBYSPECIFIEDIMAGE CVyrSetting::GetDetectionBySpecifiedImage() const {
  return GetDetectionBySpecifiedImage(CVyrSpecifiedImageBlock::Process());
}

DETECTIONBYSPECIFIEDIMAGE CVyrSetting::GetDetectionBySpecifiedImage(CVyrSpecifiedImageBlock& block) const {
  const uint32_t firstSide = m_WindowCount[DRIVER][FRONT] == 0 ? BACK : FRONT;
  // Null below record version 281 or when the host attached no block.
  const DETECTIONBYSPECIFIEDIMAGE* hostBlock = GetDetectionBySpecifiedImage(DRIVER, firstSide, 0);
  return block.Update(hostBlock, *this);
}

void CVyrSetting::GetDetectionWindowList(uint32_t side, DetectionWindowList& list) const {
  GetDetectionWindowList(side, list, CVyrSpecifiedImageBlock::Process());
}

void CVyrSetting::GetDetectionWindowList(uint32_t side, DetectionWindowList& list,
                                         CVyrSpecifiedImageBlock& block) const {
  list.clear();
  if (!IsValidSide(side)) return;
  const uint32_t hostCount = m_HostWindowCount[side];
  if (hostCount == 0) return;
  const uint32_t count = m_WindowCount[DRIVER][side];
  if (count < hostCount) return;  // the counts were never consistent: nothing to stand for
  const uint32_t first = count - hostCount;
  const uint32_t last = count - 1;
  const DETECTIONBYSPECIFIEDIMAGE specified = GetDetectionBySpecifiedImage(block);

  // In folio mode the front's settings stand for both sides.
  const uint32_t examinedSide = IsFolio() ? static_cast<uint32_t>(FRONT) : side;
  int32_t nextWindowId = 0;

  if (count > 0 && NeedsSpecifiedImageRecord(*this, examinedSide, specified)) {
    DetectionWindowRecord record;
    record.nSide = static_cast<int32_t>(side);
    record.nWindowID = 0;
    record.nBaseWindowID = static_cast<int32_t>(first);
    record.DetectionBySpecifiedImage = specified;
    for (uint32_t window = first; window <= last; ++window) {
      record.DestinationList.push_back(
          {static_cast<int32_t>(side), static_cast<int32_t>(window), kDetectionKindSpecifiedImage});
    }
    list.push_back(std::move(record));
    nextWindowId = 1;
  }

  if (specified.bUseForBarcodeDetection != 0) return;
  for (uint32_t window = first; window <= last; ++window) {
    if (!AsksBarcode(*this, examinedSide, window)) continue;
    if (!NeedsBinaryBarcodeImage(*this, side, window)) continue;
    DetectionWindowRecord record;
    record.nSide = static_cast<int32_t>(side);
    record.nWindowID = nextWindowId++;
    record.nBaseWindowID = static_cast<int32_t>(first);
    record.DetectionBySpecifiedImage = BinaryBarcodeBlock();
    record.DestinationList.push_back(
        {static_cast<int32_t>(side), static_cast<int32_t>(window), kDetectionKindBinaryBarcode});
    list.push_back(std::move(record));
  }
}

uint32_t CVyrSetting::GetDetectionWindowCount(uint32_t side) const {
  DetectionWindowList list;
  GetDetectionWindowList(side, list);
  return static_cast<uint32_t>(list.size());
}

bool CVyrSetting::GetDetectionWindowInfo(uint32_t side, uint32_t window, DetectionWindowRecord* record) const {
  DetectionWindowList list;
  GetDetectionWindowList(side, list);
  for (const DetectionWindowRecord& candidate : list) {
    if (candidate.nWindowID != static_cast<int32_t>(window)) continue;
    if (record != nullptr) *record = candidate;
    return true;
  }
  return false;
}
