// The Lumo band filter: the cut of the scanner's offset lines.
//
// The scanner starts reading a fixed distance (the top offset, from its
// read data) before or after the page edge. A negative offset adds lines
// above a front page; the back is read in the other direction, so a
// positive offset adds lines at the end of a back page. CutOffset removes
// them, from a whole page at once or band by band while the page arrives
// (the counters remember how many lines of the side have passed).
#include "filters/VyrLumoFilter.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/log/LogFile.h"
#include "settings/VyrSetting.h"

namespace {

constexpr uint32_t kFront = 0;
constexpr uint32_t kBack = 1;

// Keeps the last `keep` of a band's lines.
bool KeepLastLines(CVyrImageRasterAndInformation& image, uint32_t keep) {
  const uint32_t height = image.GetHeight();
  return image.CutOutHorizontal(static_cast<int32_t>(height - keep), static_cast<int32_t>(keep));
}

}  // namespace

CVyrLumoFilter::CVyrLumoFilter(CVyrSetting* setting) : CVyrFilter(setting) {}

CVyrLumoFilter::~CVyrLumoFilter() = default;

void CVyrLumoFilter::SetWindowCount(uint32_t frontCount, uint32_t backCount) {
  CVyrFilter::SetWindowCount(frontCount, backCount);
  m_nCutTopLines = 0;
  m_nCutBottomLines = 0;
}

bool CVyrLumoFilter::SpecialFilter(CVyrImageRasterAndInformation&, CVyrImageRasterAndInformation&, uint32_t) {
  return true;
}

bool CVyrLumoFilter::SpecialFilter(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side) {
  return CutOffset(image, imageStatus, kScannerSource, kDriverSource, side) &&
         CutOutVertical(image, imageStatus, kScannerSource, kDriverSource, side);
}

bool CVyrLumoFilter::SpecialFilter_First(CVyrImageRasterAndInformation&, uint32_t, uint32_t) { return true; }
bool CVyrLumoFilter::FourPointDetectionFilter(CVyrImageRasterAndInformation&, CVyrImageRasterAndInformation&) {
  return true;
}
bool CVyrLumoFilter::FourPointDetectionFilter(CVyrImageRasterAndInformation&, uint32_t) { return true; }
bool CVyrLumoFilter::SpecialFilter_Second(CVyrImageRasterAndInformation&, uint32_t, uint32_t) { return true; }

uint32_t CVyrLumoFilter::OffsetLines() const {
  return static_cast<uint32_t>(std::llabs(static_cast<long long>(m_pSetting->GetTopOffsetInLines())));
}

bool CVyrLumoFilter::CutOffset(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t, uint32_t,
                               uint32_t) {
  CLogFile::Printf("CVyrLumoFilter::CutOffset start");
  if (image.GetSize() == 0) return true;
  const int32_t state = GetFilterState_CutOffset(image);
  if (state != FILTERSTATE_NOTYET) {
    CLogFile::Printf("CVyrLumoFilter::CutOffset exit (state=%s)", GetFilterStateName(state));
    return true;
  }
  const uint32_t side = GetScannerSide(image);
  if (GetFilterValue("CancelCutOff", 0) != 0) return true;

  const int32_t offset = m_pSetting->GetTopOffsetInLines();
  const bool top = (offset < 0 && side == kFront) || (offset > 0 && side == kBack);
  const int64_t realHeight = image.GetRealImageHeight();
  if (!(top ? CutTopOffset(image, imageStatus) : CutBottomOffset(image, imageStatus))) {
    LogError("CVyrLumoFilter::CutOffset failed, side=%s", GetSideName(side));
    return false;
  }
  const int64_t cutHeight = top ? realHeight - OffsetLines() : std::min<int64_t>(realHeight, image.GetHeight());
  image.m_vyrImageInfo.lRealImageHeight = static_cast<int32_t>(std::max<int64_t>(cutHeight, 0));
  image.SetProcessFlag(ProcessList_CutOffset, VYR_PROCESS_DONE);
  CLogFile::Printf("CVyrLumoFilter::CutOffset end");
  return true;
}

bool CVyrLumoFilter::CutTopOffset(CVyrImageRasterAndInformation& image, uint32_t imageStatus) {
  CLogFile::Printf("CVyrLumoFilter::CutTopOffset Start");
  const uint32_t lines = OffsetLines();
  const uint32_t height = image.GetHeight();
  if (imageStatus == COMPLETE_IMAGE) {
    if (lines > height || !image.CutOutHorizontal(static_cast<int32_t>(lines), static_cast<int32_t>(height - lines))) {
      LogError("CVyrLumoFilter::CutTopOffset, image.CutOutHorizontal(%d,%d) is failed", static_cast<int32_t>(lines),
               static_cast<int32_t>(height) - static_cast<int32_t>(lines));
      return false;
    }
  } else {
    const uint64_t passed = m_nCutTopLines;
    if (lines < uint64_t{height} + passed) {
      if (passed < lines) {
        // The offset ends inside this band.
        const uint32_t keep = static_cast<uint32_t>(passed + height - lines);
        CLogFile::Printf("CVyrLumoFilter::CutTopOffset, Offset=%d, Height=%d", static_cast<int32_t>(height - keep),
                         static_cast<int32_t>(keep));
        if (!KeepLastLines(image, keep)) return false;
      }
    } else if (!image.SetSize(0)) {
      return false;
    }
    m_nCutTopLines += height;
  }
  CLogFile::Printf("CVyrLumoFilter::CutTopOffset End");
  return true;
}

bool CVyrLumoFilter::CutBottomOffset(CVyrImageRasterAndInformation& image, uint32_t imageStatus) {
  CLogFile::Printf("CVyrLumoFilter::CutBottomOffset Start");
  const uint32_t height = image.GetHeight();
  if (imageStatus == COMPLETE_IMAGE) {
    const uint32_t lines = OffsetLines();
    // More offset lines than the page has is a page the cut cannot make
    // sense of: refused as the top cut refuses it.
    if (lines > height || !image.SetHeight(static_cast<int32_t>(height - lines))) {
      LogError("CVyrLumoFilter::CutBottomOffset, image.SetHeight(%d) is failed",
               static_cast<int32_t>(height) - static_cast<int32_t>(lines));
      return false;
    }
  } else {
    const uint32_t side = GetScannerSide(image);
    if (!m_pSetting->IsAutoSize(CVyrSetting::SCANNER, side, 0)) {
      if (m_pSetting->GetMUD() == 0) {
        LogError("CVyrLumoFilter::CutBottomOffset, mud == 0");
        return false;
      }
      const uint32_t windowLines = m_pSetting->GetLengthInPixels(CVyrSetting::SCANNER, side, 0);
      const uint32_t passed = m_nCutBottomLines;
      if (passed >= windowLines) {
        // The band lies wholly beyond the window.
        m_nCutBottomLines += height;
        return image.SetSize(0);
      }
      if (uint64_t{height} + passed > windowLines) {
        CLogFile::Printf("CVyrLumoFilter::CutBottomOffset, Offset=%d",
                         static_cast<int32_t>(passed + height - windowLines));
        if (!image.SetHeight(static_cast<int32_t>(windowLines - passed))) return false;
      }
      m_nCutBottomLines += image.GetHeight();
    }
  }
  CLogFile::Printf("CVyrLumoFilter::CutBottomOffset End");
  return true;
}

bool CVyrLumoFilter::CutOutVertical(CVyrImageRasterAndInformation& image, uint32_t, uint32_t, uint32_t, uint32_t) {
  CLogFile::Printf("CVyrLumoFilter::CutOutVertical start");
  if (image.GetSize() == 0) return true;
  const char* state = image.GetProcessFlag(ProcessList_CutOutVertical) == VYR_PROCESS_DONE ? "DONE" : "NOTSELECTED";
  CLogFile::Printf("CVyrFilter::GetFilterState_CutOutVertical, %s", state);
  CLogFile::Printf("CVyrLumoFilter::CutOutVertical exit (state=%s)", state);
  return true;
}
