// The Korrix family's internal gamma: the scanner's own tone curve, made in
// software. The window's brightness and contrast, the picture flag, the
// feeding type and the curve the page needs choose a curve of the settings'
// generators; the filter mode replaces it for line art (black and white,
// error diffusion) or turns it off. One table per side, built at a side's
// first band or whole image and kept for its later bands. The
// colour-or-gray thresholds come from the same sensor's tone model.
//
// Method. The table is built once per page side (256 entries) and applied
// through the library's lookup, three tables for colour. Cost: one lookup
// per sample.
#include <algorithm>
#include <cstdio>
#include <numeric>

#include "filters/VyrCustomDetectColorOrGrayThresholdBuilder.h"
#include "filters/VyrKorrixFilter.h"
#include "foundation/log/LogFile.h"
#include "platform/Platform.h"
#include "settings/VyrBlockFields.h"
#include "settings/VyrGammaTable.h"
#include "settings/VyrSetting.h"

using settingfields::FieldOf;
using settingfields::SideId;

namespace {

constexpr uint32_t kTableLength = 256;
constexpr uint32_t kPictureRecordVersion = 257;
constexpr uint32_t kTextEnhancementRecordVersion = 228;
constexpr uint32_t kTextBinarizeMode = 3;

// The curve the page needs, as the generators' composition.
uint32_t CurveModeOf(uint32_t required) {
  switch (required) {
    case DITHER_GAMMA_PROCESSED:
      return 1;
    case GRAY_GAMMA_PROCESSED:
      return 2;
    case COLOR_GAMMA_PROCESSED:
      return 5;
    default:
      return 0;
  }
}

void WriteGammaData(const uint8_t* table) {
  const std::string path = vyr::platform::TempFolder() + "GammaData";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return;  // a dump that cannot be made is skipped
  std::fprintf(file, "trace gamma data\r\n%u\r\n", kTableLength);
  for (uint32_t i = 0; i < kTableLength; ++i) std::fprintf(file, "%u\r\n", table[i]);
  std::fclose(file);
}

}  // namespace

int32_t CVyrKorrixFilter::InternalGammaBrightnessOf(uint32_t brightness) {
  return brightness == 0 ? 128 : static_cast<int32_t>(std::min<uint32_t>(brightness, 255));
}

int32_t CVyrKorrixFilter::InternalGammaContrastOf(uint32_t contrast) {
  if (contrast == 0) return 4;
  return static_cast<int32_t>(std::clamp<uint64_t>(uint64_t{contrast} * 7 / 255 + 1, 1, 7));
}

bool CVyrKorrixFilter::IsTextEnhancementApplied(const CVyrImageRasterAndInformation& image, uint32_t source,
                                                uint32_t side, uint32_t window) const {
  const CVyrFilterSettingsElement* element = m_pSetting->FilterSettingsAt(source, side, window);
  if (element == nullptr || !element->Has(kTextEnhancementRecordVersion)) return false;
  const SCANFILTERSETTINGS& record = *element->Record();
  if (record.nAutoColor == 0) return record.nTextEnhancement == 1;
  if (image.GetColorOrGrayResult() == nullptr) return false;
  const int32_t mode = image.GetColorOrGrayImageMode();
  return mode != 0 && mode != 3 && mode != 4 && record.nAutoColorBinarizeMode == kTextBinarizeMode;
}

bool CVyrKorrixFilter::BuildInternalGammaTable(const CVyrImageRasterAndInformation& image, uint32_t source,
                                               uint32_t side, uint32_t required, uint8_t* table) {
  const ImageKeys keys = KeysOf(image);
  const uint32_t window = keys.Window();
  const CVyrWindowData* data = m_pSetting->WindowDataAt(source, side, window);
  GAMMATABLEPARAMETER parameter{};
  parameter.nBr = InternalGammaBrightnessOf(FieldOf(data, CVyrWindowData::Brightness));
  parameter.nCr = InternalGammaContrastOf(FieldOf(data, CVyrWindowData::Contrast));
  if (IsTextEnhancementApplied(image, source, side, window)) {
    parameter.nBr = 128;
    parameter.nCr = 4;
  }
  const CVyrFilterSettingsElement* element = m_pSetting->FilterSettingsAt(source, side, window);
  parameter.dwPicture = element != nullptr && element->Has(kPictureRecordVersion) ? element->Record()->nPictureMode : 0;
  parameter.feedingType = keys.FeedingType();
  parameter.mode = CurveModeOf(required);
  if (!CVyrSetting::CreateGammaTable(table, kTableLength, &parameter)) {
    LogError("CVyrKorrixFilter::InternalGamma, CreateGammaTable failed");
    return false;
  }
  const CVyrDefineScanModeData* control = m_pSetting->FilterControlAt(source, side, window);
  const uint32_t filterMode =
      FieldOf(control, SideId(side, CVyrDefineScanModeData::FilterModeFront, CVyrDefineScanModeData::FilterModeBack));
  if (filterMode == 0) return true;
  CLogFile::Printf("FilterMode is %d", static_cast<int32_t>(filterMode));
  if (filterMode == 1 || filterMode == 2) {
    // Black and white, or error diffusion: the line-art curves.
    parameter.mode = filterMode == 1 ? 0 : 1;
    if (!CVyrSetting::CreateGammaTable(table, kTableLength, &parameter)) {
      LogError(filterMode == 1 ? "CVyrKorrixFilter::InternalGamma, CreateGammaTable for filtermode=B/W failed"
                               : "CVyrKorrixFilter::InternalGamma, CreateGammaTable for filtermode=ED failed");
      return false;
    }
  } else {
    std::iota(table, table + kTableLength, uint8_t{0});
  }
  table[kTableLength - 1] = 255;
  return true;
}

bool CVyrKorrixFilter::InternalGamma(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t,
                                     uint32_t source, uint32_t required) {
  const ImageKeys keys = KeysOf(image);
  const uint32_t side = keys.Side();
  if (side >= kSideCount) {
    LogError("CVyrKorrixFilter::InternalGamma, side %d is neither front nor back", keys.side);
    return false;
  }
  std::unique_ptr<CVyrGamma>& gamma = m_InternalGamma[side];
  if (gamma == nullptr) {
    auto made = std::make_unique<CVyrGamma>();
    if (!made->Init()) {
      LogError("CVyrKorrixFilter::InternalGamma, the gamma library could not be loaded");
      return false;
    }
    gamma = std::move(made);
  }
  // A new page side builds its table anew; its later bands keep it.
  if (imageStatus == FIRST_BAND || imageStatus == COMPLETE_IMAGE) m_nInternalGammaBpp[side] = 0;
  if (image.GetSize() == 0) return true;
  const uint32_t bpp = image.GetSpp() * image.GetBps();
  // The tables hold one entry per 8-bit sample: line art and 16-bit
  // samples have nothing they could map, so they go on as they are.
  if (bpp != 8 && bpp != 24) {
    CLogFile::Printf("CVyrKorrixFilter::InternalGamma, no curve for %d bits per pixel", static_cast<int32_t>(bpp));
    return true;
  }
  if (m_nInternalGammaBpp[side] != bpp) {
    CLogFile::Printf("CVyrKorrixFilter::InternalGamma Initialize");
    // Until the tables are made for this depth they serve no band.
    m_nInternalGammaBpp[side] = 0;
    uint8_t table[kTableLength];
    if (!gamma->InitTable(bpp) || !BuildInternalGammaTable(image, source, side, required, table)) return false;
    for (uint32_t channel = bpp == 24 ? 1 : 0; channel <= (bpp == 24 ? 3u : 0u); ++channel) {
      gamma->SetGammaTable(channel, table);
    }
    if (GetFilterValue("GammaDebug", 0) != 0) WriteGammaData(table);
    m_nInternalGammaBpp[side] = bpp;
  }
  CLogFile::Printf("CVyrKorrixFilter::InternalGamma Start");
  image.RefreshImageInfo();
  const bool applied = gamma->ApplyInPlace(image);
  CLogFile::Printf("CVyrKorrixFilter::InternalGamma End");
  return applied;
}

// ------------------------------------------------------------ colour-or-gray thresholds

uint32_t CVyrKorrixFilter::GetThresholdSensorVersion() {
  const uint32_t version = vyr::GetSensorVersion();
  return version == 2 || version == 3 ? 1 : 0;
}

namespace {

// The detector's table from the builder at the window's level; `caller`
// names the entry in the log line.
bool SetThresholdsOfSensor(CVyrKorrixFilter& filter, const char* caller, uint32_t side, uint32_t window,
                           uint32_t level) {
  CVyrCustomDetectColorOrGrayThresholdBuilder builder(level, CVyrKorrixFilter::GetThresholdSensorVersion());
  CLogFile::Printf("CVyrKorrixFilter::%s sensor version = %d", caller, static_cast<int32_t>(builder.GetSensorVersion()));
  return filter.SetColorOrGrayThresholdTable(side, window, builder);
}

}  // namespace

bool CVyrKorrixFilter::SetColorOrGrayParameter(uint32_t side, uint32_t window, uint32_t level, uint32_t) {
  return SetThresholdsOfSensor(*this, "SetColorOrGrayParameter", side, window, level);
}

bool CVyrKorrixFilter::SetColorOrGrayParameterWithGamma(uint32_t side, uint32_t window, uint32_t level, uint32_t) {
  return SetThresholdsOfSensor(*this, "SetColorOrGrayParameterWithGamma", side, window, level);
}
