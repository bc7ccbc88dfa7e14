// The Lumo family's internal gamma: the host's brightness and contrast as
// the library's straight tone curve, y = 128 + c (x - 128) + brightness - 128,
// applied to every band in place. The curve's kind follows the gamma the
// page needs: colour, gray, halftone (picture) or line art.
#include <algorithm>

#include "filters/VyrLumoFilter.h"
#include "foundation/log/LogFile.h"
#include "settings/VyrBlockFields.h"
#include "settings/VyrSetting.h"

using settingfields::FieldOf;

namespace {

uint32_t CurveKindOf(uint32_t required) {
  switch (required) {
    case COLOR_GAMMA_PROCESSED:
      return kVyrPixGammaKindColor;
    case GRAY_GAMMA_PROCESSED:
      return kVyrPixGammaKindGray;
    case DITHER_GAMMA_PROCESSED:
      return kVyrPixGammaKindPicture;
    default:
      return kVyrPixGammaKindBinary;
  }
}

}  // namespace

int32_t CVyrLumoFilter::ContrastLevelOf(uint32_t contrast) {
  if (contrast == 0) return kVyrPixGammaLevelIdentity;
  return std::clamp(static_cast<int32_t>((uint64_t{contrast} * 6 + 128) / 255 + 1), kVyrPixGammaLevelLeast,
                    kVyrPixGammaLevelMost);
}

bool CVyrLumoFilter::InternalGamma(CVyrImageRasterAndInformation& image, uint32_t, uint32_t,
                                   uint32_t source, uint32_t required) {
  if (image.GetSize() != 0) {
    CLogFile::Printf("CVyrLumoFilter::InternalGamma Start");
    const ImageKeys keys = KeysOf(image);
    const uint32_t side = keys.Side();
    if (side >= kSideCount) {
      LogError("CVyrLumoFilter::InternalGamma, side %d is neither front nor back", keys.side);
      return false;
    }
    const uint32_t bpp = image.GetBps() * image.GetSpp();
    // A curve has nothing to map on line art (or 16-bit samples): the page
    // goes on as it is rather than being lost.
    if (bpp != 8 && bpp != 24) {
      CLogFile::Printf("CVyrLumoFilter::InternalGamma, no curve for %d bits per pixel", static_cast<int32_t>(bpp));
      CLogFile::Printf("CVyrLumoFilter::InternalGamma End");
      return true;
    }
    std::unique_ptr<CVyrGamma>& gamma = m_LumoGamma[side];
    if (gamma == nullptr || !gamma->IsTablesMade() || m_nLumoGammaBpp[side] != bpp) {
      gamma = std::make_unique<CVyrGamma>();
      m_nLumoGammaBpp[side] = bpp;
      const CVyrWindowData* data = m_pSetting->WindowDataAt(source, side, keys.Window());
      const int32_t brightness = static_cast<int32_t>(FieldOf(data, CVyrWindowData::Brightness)) - 128;
      const int32_t level = ContrastLevelOf(FieldOf(data, CVyrWindowData::Contrast));
      if (!gamma->Init() || !gamma->CreateGammaTable(bpp, CurveKindOf(required), brightness, level)) {
        LogError("CVyrLumoFilter::InternalGamma, CreateGammaTable failed");
        gamma.reset();
        return false;
      }
    }
    image.RefreshImageInfo();
    if (!gamma->ApplyInPlace(image)) return false;
  }
  CLogFile::Printf("CVyrLumoFilter::InternalGamma End");
  return true;
}
