// The text-orientation step of the page filter: in which right angle the
// text of the page runs, for the rotation step and the host.
//
// Method: the text-orientation library on the whole page; when it finds no
// answer on a page above 300 dpi, once more on a copy reduced to about
// 300 dpi (the library is tuned for text of that size). Cost: one or two
// passes of the library, plus one reduction for the retry.
//
// Failing recognition never fails the page: the angle is then 0 and the
// step counts as done. Only a reduced copy that cannot be made fails it.
#include "filters/VyrEditPageFilter.h"
#include "foundation/log/LogFile.h"
#include "imageops/libraries/FilterTextOrientationRecognition.h"

namespace {

TEXTORIENTATIONRESULT& EnsureTextOrientationResult(CVyrImageRasterAndInformation& image) {
  if (image.IsNullTextOrientationResult()) {
    const TEXTORIENTATIONRESULT empty;
    image.SetTextOrientationResult(&empty);
  }
  return *image.GetTextOrientationResult();
}

// One attempt with a recogniser of its own: 0 and the angle, or the code.
int32_t Recognise(CVyrImageRasterAndInformation& image, uint32_t& angle) {
  CFilterTextOrientationRecognition recogniser;
  // A missing library shows as a failing recognition.
  recogniser.Init();
  const int32_t code = recogniser.IpFunc(image);
  angle = code == 0 ? recogniser.GetResult() : 0;
  return code;
}

}  // namespace

bool CVyrEditPageFilter::RecognizeTextOrientation(CVyrImageRasterAndInformation& image, uint32_t, uint32_t) {
  CLogFile::Printf("Start RecognizeTextOrientation");
  const int32_t state = GetFilterState_RecognizeTextOrientation(image);
  if (state != FILTERSTATE_NOTYET) {
    CLogFile::Printf("CVyrEditPageFilter::RecognizeTextOrientation exit (state=%s)", GetFilterStateName(state));
    return true;
  }
  EnsureTextOrientationResult(image).nTextAngle = 0;
  uint32_t angle = 0;
  const int32_t code = Recognise(image, angle);
  if (code == 0) {
    EnsureTextOrientationResult(image).nTextAngle = static_cast<int32_t>(angle);
    CLogFile::Printf("CFilterTextOrientationRecognition return %d degree", static_cast<int>(angle));
  } else {
    LogError("CFilterTextOrientationRecognition error %d", code);
    if (!RecognizeTextOrientation_retry(image)) {
      LogError("CVyrEditPageFilter::RecognizeTextOrientation, RecognizeTextOrientation_retry failed");
      return false;
    }
  }
  image.SetProcessFlag(ProcessList_RecognizeTextOrientation, VYR_PROCESS_DONE);
  CLogFile::Printf("End RecognizeTextOrientation");
  return true;
}

uint32_t CVyrEditPageFilter::GetTextOrientationRetryResolution(uint32_t resolution) {
  if (resolution <= kRetryResolution) return resolution;
  const uint32_t q = resolution / kRetryResolution;
  if (q >= 8) return resolution / 8;
  if (q >= 4) return resolution / 4;
  return resolution / 2;
}

bool CVyrEditPageFilter::RecognizeTextOrientation_retry(CVyrImageRasterAndInformation& image) {
  CLogFile::Printf("CVyrEditPageFilter::RecognizeTextOrientation_retry start");
  const uint32_t resolution = image.GetXResolution();
  if (resolution > kRetryResolution) {
    const uint32_t target = GetTextOrientationRetryResolution(resolution);
    CVyrImageRasterAndInformation reduced;
    if (!CreateSmallImages_Rescon_core(reduced, image, target, target)) {
      LogError("CVyrEditPageFilter::RecognizeTextOrientation_retry, CreateSmallImages_Rescon_core failed");
      return false;
    }
    uint32_t angle = 0;
    const int32_t code = Recognise(reduced, angle);
    if (code == 0) {
      EnsureTextOrientationResult(image).nTextAngle = static_cast<int32_t>(angle);
      CLogFile::Printf(
          "CVyrEditPageFilter::RecognizeTextOrientation_retry, CFilterTextOrientationRecognition success (%d degree)",
          static_cast<int>(angle));
    } else {
      LogError("CVyrEditPageFilter::RecognizeTextOrientation_retry, CFilterTextOrientationRecognition fail(%d)",
               code);
    }
  }
  CLogFile::Printf("CVyrEditPageFilter::RecognizeTextOrientation_retry end");
  return true;
}
