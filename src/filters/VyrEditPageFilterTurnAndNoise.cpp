// The Embery noise filter and the rotation step of the page filter.
//
// Method: the Embery filter is the image-processing library's bin filter
// in its majority mode over a 1-bit page, at the host's level. The
// rotation turns the page by the angle that makes the host's rotation, the
// scanner's and the text's add up, with its detection results and
// location. Cost: one pass over the page each; the rotation holds the
// page twice while it turns.
#include <algorithm>

#include "filterbase/VyrFilterSettingsFields.h"
#include "filters/VyrEditPageFilter.h"
#include "foundation/log/LogFile.h"
#include "imageops/libraries/EmberyFilter.h"
#include "settings/VyrSetting.h"

namespace ff = filterfields;

namespace {

constexpr ff::Field kEmberyFilterLevel = {ff::kEmberyFilter.offset + 4, ff::kEmberyFilter.version};
// The level shares the flags word with the mode bits above it.
constexpr uint32_t kLevelMask = 0x0FFF;
constexpr uint32_t kModeFlavourOne = 0x1000;
constexpr uint32_t kModeFlavourZero = 0x3000;

}  // namespace

uint32_t CVyrEditPageFilter::GetEmberyFlags(const CVyrImageRasterAndInformation& image) const {
  const ImageKeys keys = KeysOf(image);
  uint32_t level = ff::Word(*m_pSetting, CVyrSetting::DRIVER, keys.Side(), keys.Window(), kEmberyFilterLevel);
  if (level > kLevelMask) {
    // A larger level would set the mode bits: the filter's strongest level.
    CLogFile::Printf("CVyrEditPageFilter::EmberyFilter, nEmberyFilterLevel 0x%x limited to 0x%x", level, kLevelMask);
    level = kLevelMask;
  }
  return level + (image.GetPixelFlavor() == 0 ? kModeFlavourZero : kModeFlavourOne);
}

bool CVyrEditPageFilter::EmberyFilter(CVyrImageRasterAndInformation& image, uint32_t, uint32_t) {
  CLogFile::Printf("CVyrEditPageFilter::EmberyFilter Start");
  const int32_t state = GetFilterState_EmberyFilter(image);
  if (state != FILTERSTATE_NOTYET) {
    CLogFile::Printf("CVyrEditPageFilter::EmberyFilter exit (state=%s)", GetFilterStateName(state));
    return true;
  }
  if (image.GetBpp() != 1) return true;
  const uint32_t flags = GetEmberyFlags(image);
  CEmberyFilter filter;
  if (!filter.Init(flags)) {
    LogError("CVyrEditPageFilter::EmberyFilter, filter.Init(%d) is failed", static_cast<int>(flags));
    return false;
  }
  CLogFile::Printf("CVyrEditPageFilter::EmberyFilter, dwFlags = 0x%x", filter.Filter().GetFlags());
  // The page's results wait in a holder while its pixels are replaced.
  CVyrImageRasterAndInformation holder;
  holder.TakeInformation(image);
  const bool filtered = filter.PageEmberyFilter(image);
  image.TakeInformation(holder);
  if (!filtered) {
    LogError("CVyrEditPageFilter::EmberyFilter, filter.PageEmberyFilter(image) is failed");
    return false;
  }
  image.SetProcessFlag(ProcessList_EmberyFilter, VYR_PROCESS_DONE);
  CLogFile::Printf("CVyrEditPageFilter::EmberyFilter End");
  return true;
}

bool CVyrEditPageFilter::RotationFilter(CVyrImageRasterAndInformation& image, uint32_t, uint32_t) {
  CLogFile::Printf("Start Rotation");
  int32_t angle = 0;
  const int32_t state = GetFilterState_RotationFilter(image, angle);
  if (state != FILTERSTATE_NOTYET) {
    CLogFile::Printf("CVyrEditPageFilter::RotationFilter exit (state=%s)", GetFilterStateName(state));
    return true;
  }
  // The delivered page has exactly its turned size.
  if (!RotationMain(image, angle, false)) return false;
  image.SetProcessFlag(ProcessList_RotationFilter, VYR_PROCESS_DONE);
  CLogFile::Printf("End Rotation, angle=%d", angle);
  return true;
}
