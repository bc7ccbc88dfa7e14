// The cut-out step: the host's window (with the margins it asked for, as
// far as the image holds them) cut from the image the scanner read, which
// spans the scanner's whole width and the paper's length.
//
// Method. GetFilterState_CutOut computes the rectangle (GetCutOutPosition,
// steps/VyrFilterCutOutPosition.cpp); the image keeps only that rectangle,
// its lines packed without fill bytes, and its margin result becomes the
// margins the cut kept. Cost: one copy of the kept part of the image.
//
// Not built yet: the enlargement a window needs when it reaches beyond an
// image the scanner cut to the paper (the scanner's auto size under a
// fixed host window), and the cut to the window's length after four-point
// detection; an image that needs either fails the step with an error line,
// rather than going on with the wrong size.
#include "filterbase/VyrFilter.h"
#include "foundation/log/LogFile.h"
#include "settings/VyrSetting.h"

namespace {

// Band statuses of a step call: only a complete image is cut.
constexpr uint32_t kBandStatusPart = 2;
constexpr uint32_t kBandStatusComplete = 3;

}  // namespace

bool CVyrFilter::CutOut(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                        uint32_t driverSource, uint32_t side) {
  CLogFile::Printf("CVyrFilter::CutOut start");
  // The card cut is never asked for; the normal path follows.
  CLogFile::Printf("CVyrFilter::IsCardCutOut start");
  CLogFile::Printf("CVyrFilter::IsCardCutOut, return false");
  CLogFile::Printf("CVyrFilter::IsCardCutOut end");
  if (!CutOut_Normal(image, imageStatus, scannerSource, driverSource, side)) {
    LogError("CVyrFilter::CutOut, CutOut_Normal is failed");
    return false;
  }
  CLogFile::Printf("CVyrFilter::CutOut do SetPack1");
  if (!image.SetPack1()) {
    LogError("CVyrFilter::CutOut, image.SetPack1() is failed");
    return false;
  }
  CLogFile::Printf("CVyrFilter::CutOut end");
  return true;
}

bool CVyrFilter::CutOut_Normal(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                               uint32_t driverSource, uint32_t side) {
  (void)side;
  CLogFile::Printf("CVyrFilter::CutOut_Normal start");
  if (image.GetSize() == 0) return true;
  int32_t x = 0, y = 0, width = 0, length = 0, code = 0;
  MARGINRESULT margins{};
  margins.cbSize = sizeof(margins);
  const int32_t state =
      GetFilterState_CutOut(image, static_cast<int32_t>(image.GetWidth()), static_cast<int32_t>(image.GetHeight()), x,
                            y, width, length, margins, code);
  if (state == FILTERSTATE_DONE || state == FILTERSTATE_NOTSELECTED) {
    CLogFile::Printf("CVyrFilter::CutOut_Normal exit (state=%s)", GetFilterStateName(state));
    return true;
  }
  if (code != 0) {
    LogError("CVyrFilter::CutOut_Normal, CutOutPosition is not fixed!! res = %d", code);
    return false;
  }
  if (IsEnlargeImageNeeded_ForCutout(image, scannerSource, driverSource)) {
    LogError("CVyrFilter::CutOut_Normal, the image cut to the paper must be enlarged for the window: not built yet");
    return false;
  }
  if (imageStatus == kBandStatusPart) return true;
  if (imageStatus != kBandStatusComplete) return false;
  // Refused before the page is touched: a failed page keeps what it was.
  if (m_ImageSetting.IsCutToWindowAreaNeeded(FactsOf(image))) {
    LogError("CVyrFilter::CutOut_Normal, the cut to the window's length is not built yet");
    return false;
  }
  if (!image.CutOut(x, y, width, length)) {
    LogError("CVyrFilter::CutOut_Normal, the window (x=%d, y=%d, w=%d, l=%d) is not inside the image (%u x %u)", x, y,
             width, length, image.GetWidth(), image.GetHeight());
    return false;
  }
  const ImageKeys keys = KeysOf(image);
  image.SetMarginResult(&margins);
  const bool autoSize = m_pSetting->IsAutoSize(driverSource, keys.Side(), keys.Window());
  image.SetProcessFlag(autoSize ? ProcessList_AutoSizeCut : ProcessList_CutOut, VYR_PROCESS_DONE);
  CLogFile::Printf("CVyrFilter::CutOut_Normal end");
  return true;
}
