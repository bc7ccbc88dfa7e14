// The punch-hole steps: detection through the process's punch-hole gate
// (CHoleRemoval), on this side alone or on both sides of the sheet at once,
// into a hole holder that travels with the image; removal later fills the
// holes and closes the holder. A one-sided scan (no other side at hand) is
// detected on its own side rather than failing the page.
#include <algorithm>
#include <memory>

#include "filterbase/VyrFilter.h"
#include "foundation/log/LogFile.h"
#include "imageops/libraries/HoleRemoval.h"
#include "settings/VyrSetting.h"

namespace {

constexpr int32_t kFlatbed = 1;
constexpr uint32_t kDefaultHoleSlice = 128;

}  // namespace

// ------------------------------------------------------------ the steps

bool CVyrFilter::DetectHole(CVyrImageRasterAndInformation& image, uint32_t, uint32_t, uint32_t, uint32_t) {
  CLogFile::Printf("CVyrFilter::DetectHole start");
  // The query answers DONE for a step done, with its own log line.
  const int32_t state = GetFilterState_DetectHole(image);
  if (state != FILTERSTATE_NOTYET) {
    CLogFile::Printf("CVyrFilter::DetectHole exit (state=%s)", GetFilterStateName(state));
    return true;
  }
  return DetectHoleBody(image);
}

bool CVyrFilter::DetectHoleBody(CVyrImageRasterAndInformation& image) {
  bool duplex = false;
  const ImageKeys keys = KeysOf(image);
  if (image.IsNullAdditionalImageInformation() || keys.feedingType != kFlatbed) {
    const uint32_t side = keys.Side();
    if (side >= kSideCount) {
      LogError("CVyrFilter::DetectHole, the image's side %d is neither front nor back", keys.side);
      return false;
    }
    CVyrImageRasterAndInformation& other = m_ImageForMultiStream[1 - side];
    if (other.GetSize() == 0) {
      // A one-sided scan has no other side: its holes are found on this
      // side alone, where failing would lose every page of the scan.
      CLogFile::Printf("CVyrFilter::DetectHole, m_ImageForMultiStream[%s].GetSize() == 0", GetSideName(1 - side));
    } else {
      const int64_t width = m_pSetting->GetMaxWidth(CVyrSetting::SCANNER);
      duplex = image.GetImageLocationULX() == width - other.GetImageLocationLRX() &&
               image.GetImageLocationULY() == other.GetImageLocationULY() &&
               image.GetImageLocationLRX() == width - other.GetImageLocationULX() &&
               image.GetImageLocationLRY() == other.GetImageLocationLRY();
    }
  }
  if (duplex ? !DetectHoleDuplex(image) : !DetectHoleSimplex(image)) {
    LogError(duplex ? "CVyrFilter::DetectHole, DetectHoleDuplex failed"
                    : "CVyrFilter::DetectHole, DetectHoleSimplex failed");
    return false;
  }
  image.SetProcessFlag(ProcessList_DetectHole, VYR_PROCESS_DONE);
  CLogFile::Printf("CVyrFilter::DetectHole end");
  return true;
}

bool CVyrFilter::DetectHoleSimplex(CVyrImageRasterAndInformation& image) {
  CLogFile::Printf("CVyrFilter::DetectHoleSimplex start");
  image.SetFlavorAndImage(1);
  std::unique_ptr<CHoleHandle> holder(CHoleRemoval::NewHandle(CHoleHandle::kSimplex));
  if (holder == nullptr) {
    LogError("CVyrFilter::DetectHoleSimplex, pHoleHandle is null");
    return false;
  }
  if (!CHoleRemoval::Instance().DetectSimplex(image, *holder, GetHoleLevel(image))) {
    LogError("CVyrFilter::DetectHoleSimplex, pHoleRemoval->DetectSimplex failed");
    return false;
  }
  image.m_AssistantInformation.DeleteHoleHandle();
  image.m_AssistantInformation.pHoleHandle = holder.release();
  image.SetFlavorAndImage(0);
  CLogFile::Printf("CVyrFilter::DetectHoleSimplex end");
  return true;
}

bool CVyrFilter::DetectHoleDuplex(CVyrImageRasterAndInformation& image) {
  CLogFile::Printf("CVyrFilter::DetectHoleDuplex start");
  const uint32_t side = KeysOf(image).Side();
  if (side >= kSideCount || m_ImageForMultiStream[1 - side].GetSize() == 0) {
    LogError("CVyrFilter::DetectHoleDuplex, m_ImageForMultiStream[%s].GetSize() == 0",
             side < kSideCount ? GetSideName(1 - side) : "?");
    return false;
  }
  CVyrImageRasterAndInformation& other = m_ImageForMultiStream[1 - side];
  // The working copy has results of its own and a copy of the side data
  // (which leaves the hole holder with the other side): turning and
  // cutting it must not touch the other side's page.
  CVyrImageRasterAndInformation small;
  if (!small.Duplicate(other)) {
    LogError("CVyrFilter::DetectHoleDuplex, antiSideImage.Duplicate(m_ImageForMultiStream[%s]) is failed",
             GetSideName(1 - side));
    return false;
  }
  if (!CreateSmallImages(small, image)) {
    LogError("CVyrFilter::DetectHoleDuplex, CreateSmallImages() is failed");
    return false;
  }
  image.SetFlavorAndImage(1);
  std::unique_ptr<CHoleHandle> holder(CHoleRemoval::NewHandle(CHoleHandle::kDuplex));
  if (holder == nullptr) {
    LogError("CVyrFilter::DetectHoleDuplex, pHoleHandle is null");
    return false;
  }
  if (!CHoleRemoval::Instance().DetectDuplex(image, &small, *holder, GetHoleLevel(image))) {
    LogError("CVyrFilter::DetectHoleDuplex, pHoleRemoval->DetectDuplex failed");
    return false;
  }
  image.m_AssistantInformation.DeleteHoleHandle();
  image.m_AssistantInformation.pHoleHandle = holder.release();
  image.SetFlavorAndImage(0);
  CLogFile::Printf("CVyrFilter::DetectHoleDuplex end");
  return true;
}

bool CVyrFilter::DeleteHole(CVyrImageRasterAndInformation& image, uint32_t, uint32_t, uint32_t, uint32_t) {
  CLogFile::Printf("CVyrFilter::DeleteHole start");
  // The query answers DONE for a step done, with its own log line.
  const int32_t state = GetFilterState_DeleteHole(image);
  if (state != FILTERSTATE_NOTYET) {
    CLogFile::Printf("CVyrFilter::DeleteHole exit (state=%s)", GetFilterStateName(state));
    return true;
  }
  return DeleteHoleBody(image);
}

bool CVyrFilter::DeleteHoleBody(CVyrImageRasterAndInformation& image) {
  CHoleHandle* holder = image.m_AssistantInformation.pHoleHandle;
  if (holder == nullptr) {
    LogError("CVyrFilter::DeleteHole, the image has no hole handle");
    return false;
  }
  CHoleRemoval& removal = CHoleRemoval::Instance();
  if (holder->IsDuplex() ? !removal.DeleteDuplex(image, *holder) : !removal.DeleteSimplex(image, *holder)) {
    LogError(holder->IsDuplex() ? "CVyrFilter::DeleteHole, DeleteDuplex failed"
                                : "CVyrFilter::DeleteHole, DeleteSimplex failed");
    return false;
  }
  image.m_AssistantInformation.DeleteHoleHandle();
  image.SetProcessFlag(ProcessList_DeleteHole, VYR_PROCESS_DONE);
  CLogFile::Printf("CVyrFilter::DeleteHole end");
  return true;
}

bool CVyrFilter::FillHoleArea(CVyrImageRasterAndInformation&, uint32_t, uint32_t, uint32_t, uint32_t) {
  CLogFile::Printf("CVyrFilter::FillHoleArea start");
  CLogFile::Printf("CVyrFilter::FillHoleArea exit (state=%s)", GetFilterStateName(FILTERSTATE_NOTSELECTED));
  return true;
}

// ------------------------------------------------------------ the level

uint32_t CVyrFilter::GetBinalizeSliceForDetectHole(CVyrImageRasterAndInformation& image) {
  uint32_t level = kDefaultHoleSlice;
  if (!ReadFilterValue("DEBUG_DETECT_HOLE_SLICE", level) || level >= 256) level = kDefaultHoleSlice;
  if (image.GetProcessFlag(ProcessList_GRC) == VYR_PROCESS_DONE) {
    const ImageKeys keys = KeysOf(image);
    level = ConvertSliceThroughGamma(CVyrSetting::DRIVER, keys.Side(), keys.Window(), level);
  }
  CLogFile::Printf("CVyrFilter::GetBinalizeSliceForDetectHole, Slice for DetectHole = %d", static_cast<int32_t>(level));
  return level;
}

uint8_t CVyrFilter::GetHoleLevel(CVyrImageRasterAndInformation& image) {
  return static_cast<uint8_t>(std::clamp<uint32_t>(GetBinalizeSliceForDetectHole(image), 1, 254));
}
