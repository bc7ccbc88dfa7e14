// The paper-size detection step and what the filter hands out of its size
// detectors: one CVyrDetectSize per side and window, reset at the first
// band, fed every band, and for a whole page reset, fed and read into the
// image's results at once.
#include "filterbase/VyrFilter.h"
#include "foundation/log/LogFile.h"
#include "settings/VyrSetting.h"

namespace {

constexpr uint32_t kSliceLimit = 256;

}  // namespace

bool CVyrFilter::DetectSize(CVyrImageRasterAndInformation& image, uint32_t imageStatus) {
  CLogFile::Printf("CVyrFilter::DetectSize start");
  CLogFile::Printf("DetectSize start (side = %s)", GetSideName(KeysOf(image).Side()));
  if (imageStatus > COMPLETE_IMAGE) return false;
  uint32_t side = 0;
  uint32_t window = 0;
  if (!GetWindowTableIndex(image, m_DetectSize, "CVyrFilter::DetectSize", side, window)) return false;
  CVyrDetectSize* detector = m_DetectSize.GetOrCreate(side, window, [] { return std::make_unique<CVyrDetectSize>(); });
  // A detector whose library could not be had tries again on the next page.
  if (detector == nullptr || (!detector->IsReady() && !detector->Init())) return false;

  if (imageStatus != COMPLETE_IMAGE) {
    if (imageStatus == FIRST_BAND) detector->Initialize();
    if (image.GetSize() == 0) return true;
    if (!detector->DetectSize(image, GetDetectSizeSlice(image))) return false;
    CLogFile::Printf("CVyrFilter::DetectSize end");
    return true;
  }
  detector->Initialize();
  if (!detector->DetectSize(image, GetDetectSizeSlice(image))) {
    LogError("CVyrFilter::DetectSize, DetectSize failed");
    return false;
  }
  if (!detector->GetDetectSizeResult(image, m_pSetting->GetMUD())) {
    LogError("CVyrFilter::DetectSize, GetAutoSizeResult failed");
    return false;
  }
  CLogFile::Printf("CVyrFilter::DetectSize end");
  return true;
}

bool CVyrFilter::GetAutoSizeResult(uint32_t& ulx, uint32_t& uly, uint32_t& width, uint32_t& length, uint32_t side,
                                   uint32_t window) {
  CVyrDetectSize* detector = m_DetectSize.Get(side, window);
  if (detector == nullptr) return false;
  return detector->GetAutoSizeResult(ulx, uly, width, length, m_pSetting->GetMUD());
}

uint32_t CVyrFilter::GetDetectSizeSlice(CVyrImageRasterAndInformation& image) {
  uint32_t slice = 0;
  uint32_t value = 0;
  if (ReadFilterValue("DEBUG_DETECT_SIZE_SLICE", value) && value < kSliceLimit) {
    slice = value;
    if (slice != 0 && image.GetProcessFlag(ProcessList_GRC) == VYR_PROCESS_DONE) {
      const ImageKeys keys = KeysOf(image);
      slice = ConvertSliceThroughGamma(kDriverSource, keys.Side(), keys.Window(), slice);
    }
  }
  CLogFile::Printf("CVyrFilter::GetDetectSizeSlice, Slice for DetectSize = %d", slice);
  return slice;
}

uint32_t CVyrFilter::ConvertSliceThroughGamma(uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }
