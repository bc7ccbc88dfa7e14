// The blank-page step of the page filter: count the page's change points
// (or take the scanner's counts), then decide against a threshold.
//
// Method: the edge counter of the image-processing library counts the
// black-white transitions inside the page less 5-mm margins; the page is
// blank when the X and Y counts together do not exceed the threshold of
// BlankSkipThresh for the host's intensity, the page's depth and
// resolution, where the counts came from and the scanner's speed mode.
// Cost: one pass of the library over the page; the decision is constant.
//
// Counting and deciding are two entries of the page's step states, so
// counts the scanner already reported (counting DONE) are decided here
// without a second count, and a JPEG page, which cannot be counted, is
// left undecided.
#include "filterbase/VyrFilterSettingsFields.h"
#include "filters/VyrEditPageFilter.h"
#include "foundation/log/LogFile.h"
#include "imageops/libraries/BlankSkipThresh.h"
#include "imageops/libraries/CountEdge.h"
#include "settings/VyrSetting.h"

namespace ff = filterfields;

namespace {

constexpr uint32_t kJpegCompression = 128;
// The host's ScanSide values under which the host's back is the scanner's
// first side, whose speed mode is set on the other side's window.
constexpr uint32_t kScanSideBack = 1;
constexpr uint32_t kScanSideBothBackFirst = 3;

BLANKPAGERESULT& EnsureBlankPageResult(CVyrImageRasterAndInformation& image) {
  if (image.IsNullBlankPageResult()) {
    const BLANKPAGERESULT empty;
    image.SetBlankPageResult(&empty);
  }
  return *image.GetBlankPageResult();
}

}  // namespace

int32_t CVyrEditPageFilter::GetBlankPageIntensity(const CVyrImageRasterAndInformation& image) const {
  const ImageKeys keys = KeysOf(image);
  return static_cast<int32_t>(
      ff::Word(*m_pSetting, CVyrSetting::DRIVER, keys.Side(), keys.Window(), ff::kIntensityOfDetectBlankPaper));
}

bool CVyrEditPageFilter::BlankPageDetection(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side) {
  CLogFile::Printf("CVyrEditPageFilter::BlankPageDetection called");
  if (!CountEdge(image, imageStatus, side)) {
    CLogFile::Printf("CountEdge(image, imageStatus, _side) returns false");
    return false;
  }
  if (!BlankPageDecision(image)) {
    CLogFile::Printf("BlankPageDecision(image, imageStatus, _side) return false");
    return false;
  }
  return true;
}

bool CVyrEditPageFilter::CountEdge(CVyrImageRasterAndInformation& image, uint32_t, uint32_t) {
  CLogFile::Printf("CVyrEditPageFilter::CountEdge called");
  const int32_t detectState = GetFilterState_BlankPageDetection(image);
  CLogFile::Printf("CVyrEditPageFilter::CountEdge detectState : %d", detectState);
  if (detectState != FILTERSTATE_NOTYET) {
    CLogFile::Printf("CVyrEditPageFilter::CountEdge exit");
    return true;
  }
  const int32_t decisionState = GetFilterState_BlankPageDecision(image);
  CLogFile::Printf("CVyrEditPageFilter::CountEdge decisionState : %d", decisionState);
  if (decisionState != FILTERSTATE_NOTYET) {
    CLogFile::Printf("CVyrEditPageFilter::CountEdge exit");
    return true;
  }
  if (image.GetCompType() == kJpegCompression) {
    CLogFile::Printf("CVyrEditPageFilter::CountEdge image.GetCompType() == COMPTYPE_JPEG exit");
    return true;
  }
  const int32_t lSlice = GetBlankPageIntensity(image);
  CLogFile::Printf("lSlice : %d", lSlice);
  if (lSlice < 1) {
    CLogFile::Printf("lSlice <= 0, exit");
    return true;
  }
  if (!BlankPageDetection_for_8bit(image)) {
    LogError("BlankPageDetection_for_8bit returns false");
    return false;
  }
  image.SetProcessFlag(ProcessList_BlankPageDetection, VYR_PROCESS_DONE);
  return true;
}

bool CVyrEditPageFilter::BlankPageDetection_for_8bit(CVyrImageRasterAndInformation& image) {
  CLogFile::Printf("CVyrEditPageFilter::BlankPageDetection_for_8bit called");
  // A counter that cannot be loaded answers its own nonzero code below.
  CCountEdge counter;
  counter.Init();
  return counter.IpFunc(image) == 0;
}

bool CVyrEditPageFilter::BlankPageDecision(CVyrImageRasterAndInformation& image) {
  CLogFile::Printf("CVyrEditPageFilter::BlankPageDecision called");
  const int32_t detectState = GetFilterState_BlankPageDetection(image);
  CLogFile::Printf("CVyrEditPageFilter::BlankPageDecision detectState : %d", detectState);
  if (detectState != FILTERSTATE_DONE) return true;
  const int32_t decisionState = GetFilterState_BlankPageDecision(image);
  CLogFile::Printf("CVyrEditPageFilter::BlankPageDecision decisionState : %d", decisionState);
  if (decisionState != FILTERSTATE_NOTYET) return true;

  BLANKPAGERESULT& result = EnsureBlankPageResult(image);
  result.bIsBlankPage = 0;
  const int32_t lSlice = GetBlankPageIntensity(image);
  CLogFile::Printf("lSlice : %d", lSlice);
  if (lSlice < 1) {
    CLogFile::Printf("lSlice <= 0, SetBlankPage(false), return true");
    return true;
  }

  const int32_t lThresh = BlankSkipThresh::GetThresh(lSlice, image.GetBpp(),
                                                     static_cast<int32_t>(image.GetXResolution()),
                                                     static_cast<uint32_t>(result.GetDetectType()),
                                                     IsHighQualityForBlankPage(image) ? 1 : 0);
  // 64-bit: two library counts near the top of their range must not wrap
  // into a small sum that would call a full page blank.
  const int64_t allCount = static_cast<int64_t>(result.NumberOfChangePointX) + result.NumberOfChangePointY;
  CLogFile::Printf("XEdge:%d YEdge:%d AllCount:%lld lSlice:%d lThresh:%d", result.NumberOfChangePointX,
                   result.NumberOfChangePointY, static_cast<long long>(allCount), lSlice, lThresh);
  // A page is blank when its count is at most the threshold.
  const bool blank = allCount <= lThresh;
  CLogFile::Printf(blank ? "image.SetBlankPage(true)" : "image.SetBlankPage(false)");
  result.bIsBlankPage = blank ? 1 : 0;
  image.SetProcessFlag(ProcessList_BlankPageDecision, VYR_PROCESS_DONE);
  CLogFile::Printf("CVyrEditPageFilter::BlankPageDecision successfully end");
  return true;
}

bool CVyrEditPageFilter::IsHighQualityForBlankPage(const CVyrImageRasterAndInformation& image) const {
  uint32_t side = KeysOf(image).Side();
  const uint32_t scanSide = m_pSetting->GetScanSide(CVyrSetting::DRIVER);
  if (scanSide == kScanSideBack || scanSide == kScanSideBothBackFirst) side = side == 0 ? 1 : 0;
  const CVyrWindowData* window = m_pSetting->WindowDataAt(CVyrSetting::SCANNER, side, 0);
  return window == nullptr || !window->IsHighSpeed();
}
