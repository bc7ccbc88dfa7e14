// The deskew-and-auto-size step: a page fed at a slant turned straight by
// the four corners its slant detection found, widened by the host's
// margins, and cut to the paper (auto size) or to the host's window.
//
// Method. The corners are trimmed along the slant (TrimFourPoint), the
// image-processing library turns the page about its left-top corner (the
// right-top one for the left-hand page of a folio) through
// CFilterIPDeskew, and the page's slant, auto-size, margin results and
// location are rewritten to describe the straight page; without auto size
// the window is then cut out with a CVyrCutOut and the page cut or filled
// to the window's length. The slant-removal path (SkewfixDeskewAndAutosize)
// does the same through skewfix under one process-wide lock; no step takes
// it. Cost: one bilinear turn of the page (four samples per output pixel)
// and one copy for the cut.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "filterbase/VyrFilter.h"
#include "foundation/log/LogFile.h"
#include "imageops/algorithms/DrawLine.h"
#include "imageops/algorithms/Rotation.h"
#include "imageops/libraries/FilterIPDeskew.h"
#include "imageops/libraries/RemSlant.h"
#include "settings/VyrSetting.h"

namespace {

constexpr uint32_t kPrimaryGammaSize = 256;
// Corners closer than this (MUD) in any direction describe no page to turn.
constexpr int32_t kLeastCornerSpan = 64;
// The base type the deskew logs: a turn by four corners.
constexpr int32_t kDeskewBaseType = 3;

// Every use of the slant-removal library goes through this lock: the
// library keeps one state for the process.
std::mutex& SkewfixLock() {
  static std::mutex lock;
  return lock;
}

// The four corners of a slant result in the trim's list order.
struct CornerList {
  VYRPOINT points[4];
  void From(const DETECTSLANTRESULT& r) {
    if (r.SlantVector.x < r.SlantVector.y) {
      points[0] = r.UpperLeft, points[1] = r.LowerLeft, points[2] = r.LowerRight, points[3] = r.UpperRight;
    } else {
      points[0] = r.LowerLeft, points[1] = r.LowerRight, points[2] = r.UpperRight, points[3] = r.UpperLeft;
    }
  }
  void To(DETECTSLANTRESULT& r) const {
    if (r.SlantVector.x < r.SlantVector.y) {
      r.UpperLeft = points[0], r.LowerLeft = points[1], r.LowerRight = points[2], r.UpperRight = points[3];
    } else {
      r.LowerLeft = points[0], r.LowerRight = points[1], r.UpperRight = points[2], r.UpperLeft = points[3];
    }
  }
};

bool CornersSpanAPage(const DETECTSLANTRESULT& r) {
  return int64_t{r.LowerLeft.y} - r.UpperLeft.y >= kLeastCornerSpan &&
         int64_t{r.LowerRight.y} - r.UpperRight.y >= kLeastCornerSpan &&
         int64_t{r.UpperRight.x} - r.UpperLeft.x >= kLeastCornerSpan &&
         int64_t{r.LowerRight.x} - r.LowerLeft.x >= kLeastCornerSpan;
}

VYRPIXPOINT PixPoint(const VYRPOINT& p) { return VYRPIXPOINT{p.x, p.y}; }

int32_t Clamp32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// A black column down the last column of the page, which the slant
// removal takes as the paper's right border.
bool CloseRightBorder(CVyrImageRasterAndInformation& image) {
  CDrawLine line;
  return line.VertLine(image, static_cast<int32_t>(image.GetWidth()) - 1, static_cast<int32_t>(image.GetHeight()));
}

}  // namespace

const SCANFILTERSETTINGS* CVyrFilter::HostFilterFieldsOf(const CVyrImageRasterAndInformation& image) const {
  const ImageKeys keys = KeysOf(image);
  return m_pSetting->GetDriverFilterFieldsV1(keys.Side(), keys.Window());
}

bool CVyrFilter::DeskewAndAutoSizeCut(CVyrImageRasterAndInformation& image, uint32_t, uint32_t, uint32_t, uint32_t) {
  CLogFile::Printf("CVyrFilter::DeskewAndAutoSizeCut start");
  bool deskew = false;
  const int32_t state = GetFilterState_Deskew(image, deskew);
  if (state == FILTERSTATE_DONE || state == FILTERSTATE_NOTSELECTED) {
    CLogFile::Printf("CVyrFilter::DeskewAndAutoSizeCut exit (state=%s)", GetFilterStateName(state));
    return true;
  }
  const ImageKeys keys = KeysOf(image);
  const bool autoSize = m_pSetting->IsAutoSize(kDriverSource, keys.Side(), keys.Window()) &&
                        GetFilterState_AutoSizeCut(image) == FILTERSTATE_NOTYET;
  // The slant detectors are fed by the family's band corrections, which are
  // not built yet: until they are, a page reaches this step without
  // corners, and it goes on as it came (the cut-out step then cuts it to
  // the window), as it did before this step was built.
  if (image.IsNullDetectSlantResult()) {
    CLogFile::Printf("CVyrFilter::DeskewAndAutoSizeCut, no slant result: the slant detection that feeds this step "
                     "is not built yet");
    CLogFile::Printf("CVyrFilter::DeskewAndAutoSizeCut exit (state=%s)", GetFilterStateName(FILTERSTATE_NOTSELECTED));
    return true;
  }
  // A library failure in the turn comes as its code; the turn left the
  // page, its results and its side data as they were, so the page stops
  // here with an error line rather than leaving the band filter.
  try {
    if (!CVyrFilterDeskewAndAutoSizeCutFilter(image, deskew, autoSize)) {
      LogError("CVyrFilter::DeskewAndAutoSizeCut, CVyrFilterDeskewAndAutoSizeCutFilter failed");
      return false;
    }
  } catch (int32_t code) {
    LogError("CVyrFilter::DeskewAndAutoSizeCut, the deskew failed (code=%d)", code);
    return false;
  }
  if (autoSize) image.SetProcessFlag(ProcessList_AutoSizeCut, VYR_PROCESS_DONE);
  if (deskew) image.SetProcessFlag(ProcessList_DeskewAndAutoSizeCut, VYR_PROCESS_DONE);
  image.SetProcessFlag(ProcessList_CutOut, VYR_PROCESS_DONE);
  CLogFile::Printf("CVyrFilter::DeskewAndAutoSizeCut end");
  return true;
}

bool CVyrFilter::GetDeskewBinarizeSlice(CVyrImageRasterAndInformation& image, uint32_t& slice) {
  const ImageKeys keys = KeysOf(image);
  slice = GetThresholdTable(
      static_cast<uint8_t>(m_pSetting->GetDriverWindowValue(keys.Side(), keys.Window(), CVyrWindowData::Brightness)));
  if (image.GetProcessFlag(ProcessList_GRC) == VYR_PROCESS_DONE) {
    uint32_t family = 0;
    switch (image.GetProcessedGamma()) {
      case SIMPLE_BINARY_GAMMA_PROCESSED:
      case DITHER_GAMMA_PROCESSED:
      case GRAY_GAMMA_PROCESSED:
        family = CVyrSetting::kSendGrayGamma;
        break;
      case COLOR_GAMMA_PROCESSED:
        family = CVyrSetting::kSendGreenGamma;
        break;
      default:
        LogError("CVyrFilter::CVyrFilterDeskewAndAutoSizeCutFilter, Invalid Gamma Parameter!");
        return false;
    }
    CVyrSendData* table = m_pSetting->SendDataAt(family, CVyrSetting::SCANNER, GetScannerSide(image), 0);
    if (table == nullptr || table->GetSize() != kPrimaryGammaSize || table->GetPtr() == nullptr) return false;
    slice = table->GetPtr()[std::min<uint32_t>(slice, kPrimaryGammaSize - 1)];
  }
  slice = std::clamp<uint32_t>(slice, 1, 254);
  CLogFile::Printf("CVyrFilter::CVyrFilterDeskewAndAutoSizeCutFilter binary slice = %d", slice);
  return true;
}

bool CVyrFilter::CVyrFilterDeskewAndAutoSizeCutFilter(CVyrImageRasterAndInformation& image, bool deskew,
                                                      bool autoSize) {
  CLogFile::Printf("CVyrFilterDeskewAndAutoSizeCutFilter called");
  if (image.IsNullDetectSlantResult()) {
    LogError("CVyrFilter::CVyrFilterDeskewAndAutoSizeCutFilter, DetectSlantResult is null");
    return false;
  }
  DETECTSLANTRESULT corners = *image.GetDetectSlantResult();
  const SCANFILTERSETTINGS* host = HostFilterFieldsOf(image);
  const int32_t move[4] = {host != nullptr ? -host->nTopMargin : 0, host != nullptr ? -host->nLeftMargin : 0,
                           host != nullptr ? -host->nRightMargin : 0, host != nullptr ? -host->nBottomMargin : 0};
  CornerList list;
  list.From(corners);
  TrimFourPoint(list.points, move, corners.SlantVector);
  list.To(corners);

  const ImageKeys keys = KeysOf(image);
  const uint32_t fillValue = GetFillValue(image, GetFolioSide(image), keys.Window());
  if (image.GetBpp() == 1) {
    LogError("CVyrFilter::CVyrFilterDeskewAndAutoSizeCutFilter, deskew for Bpp = 1 is not implemented");
    return false;
  }
  const bool rightHand = m_ImageSetting.IsImageOnRightSide(FactsOf(image));
  CLogFile::Printf("--------------DESKEWINFO----------------");
  CLogFile::Printf("leftTop.x : %d leftTop.y : %d", corners.UpperLeft.x, corners.UpperLeft.y);
  CLogFile::Printf("leftBottom.x : %d leftBottom.y : %d", corners.LowerLeft.x, corners.LowerLeft.y);
  CLogFile::Printf("rightTop.x : %d rightTop.y : %d", corners.UpperRight.x, corners.UpperRight.y);
  CLogFile::Printf("rightBottom.x : %d rightBottom.y : %d", corners.LowerRight.x, corners.LowerRight.y);
  CLogFile::Printf("slantVector.x : %d slantVector : %d", corners.SlantVector.x, corners.SlantVector.y);
  CLogFile::Printf("isPrecise : %s", "true");
  CLogFile::Printf("base.nType : %d", kDeskewBaseType);
  CFilterIPDeskew turn;
  turn.m_MUD = m_pSetting->GetMUD();
  turn.m_BasePoint = rightHand ? 1 : 0;
  turn.m_FillValue = fillValue;

  if (!CornersSpanAPage(corners)) {
    LogError("SkewCorrection is calling with bad parameter.");
    LogError("leftTop.x=%d, leftTop.y=%d, rightTop.x=%d, rightTop.y=%d", corners.UpperLeft.x, corners.UpperLeft.y,
             corners.UpperRight.x, corners.UpperRight.y);
    LogError("leftBottom.x=%d, leftBottom.y=%d, rightBottom.x=%d, rightBottom.y=%d", corners.LowerLeft.x,
             corners.LowerLeft.y, corners.LowerRight.x, corners.LowerRight.y);
    if (!CVyrFilterDeskewAndAutoSizeCutFilter_CutOut(image, rightHand)) {
      LogError("CVyrFilter::CVyrFilterDeskewAndAutoSizeCutFilter, CVyrFilterDeskewAndAutoSizeCutFilter_CutOut failed");
      return false;
    }
    return true;
  }
  turn.m_RotInfo.leftTop = PixPoint(corners.UpperLeft);
  turn.m_RotInfo.leftBottom = PixPoint(corners.LowerLeft);
  turn.m_RotInfo.rightTop = PixPoint(corners.UpperRight);
  turn.m_RotInfo.rightBottom = PixPoint(corners.LowerRight);
  turn.m_RotInfo.slant = PixPoint(corners.SlantVector);
  turn.m_RotInfo.byPrecise = 1;

  if (m_pSetting->IsDeskewFlag16Set(keys.Side(), keys.Window())) {
    uint32_t slice = 0;
    if (!GetDeskewBinarizeSlice(image, slice)) return false;
    turn.m_bExtended = 1;
    turn.SetBinarizeSlice(slice);
  }

  CFilterIPDeskew::PaperSize paper;
  CLogFile::Printf(autoSize ? "SkewCorrection start IpFuncEx" : "SkewCorrection start IpFunc");
  const int32_t code = turn.IpFunc(image, paper, autoSize);
  CLogFile::Printf(autoSize ? "SkewCorrection end IpFuncEx err = %d" : "SkewCorrection end IpFunc err = %d", code);
  if (code != 0) throw code;

  DETECTSLANTRESULT straight;
  turn.GetSlantResult(straight);
  if (!CVyrFilterDeskewAndAutoSizeCutFilter_SetDetectResult(image, paper.cx, paper.cy, straight, deskew, autoSize,
                                                            !rightHand)) {
    LogError(
        "CVyrFilter::CVyrFilterDeskewAndAutoSizeCutFilter, CVyrFilterDeskewAndAutoSizeCutFilter_SetDetectResult "
        "failed");
    return false;
  }
  MARGINRESULT noMargins;
  image.SetMarginResult(&noMargins);
  if (!LocateStraightPage(image, autoSize, rightHand)) return false;
  if (!autoSize && !CVyrFilterDeskewAndAutoSizeCutFilter_CutOut(image, rightHand)) {
    LogError("CVyrFilter::CVyrFilterDeskewAndAutoSizeCutFilter, CVyrFilterDeskewAndAutoSizeCutFilter_CutOut failed");
    return false;
  }
  CLogFile::Printf("End Deskew");
  return true;
}

bool CVyrFilter::LocateStraightPage(CVyrImageRasterAndInformation& image, bool autoSize, bool rightHand) {
  const int64_t xres = image.GetXResolution(), yres = image.GetYResolution();
  if (xres == 0 || yres == 0) {
    LogError("CVyrFilter::CVyrFilterDeskewAndAutoSizeCutFilter, xres :%d  or yres : %d equal zero",
             static_cast<int32_t>(xres), static_cast<int32_t>(yres));
    return false;
  }
  const int64_t mud = m_pSetting->GetMUD();
  const int64_t w = int64_t{image.GetWidth()} * mud / xres;
  const int64_t l = int64_t{image.GetHeight()} * mud / yres;
  int64_t ulx = 0, uly = 0, lrx = 0, lry = 0;
  if (autoSize) {
    // The paper lies centred in the feed path.
    ulx = (m_pSetting->GetMaxWidth(kDriverSource) - w) / 2, uly = 0, lrx = ulx + w, lry = l;
  } else {
    const SCANFILTERSETTINGS* host = HostFilterFieldsOf(image);
    const int64_t areaX = host != nullptr ? host->nPaperAreaULX : 0;
    const int64_t areaY = host != nullptr ? host->nPaperAreaULY : 0;
    const int64_t areaWidth = host != nullptr ? host->nPaperAreaWidth : 0;
    uly = areaY, lry = uly + l;
    if (rightHand) {
      ulx = areaX, lrx = ulx + w;
    } else {
      lrx = areaX + areaWidth, ulx = lrx - w;
    }
  }
  image.SetImageLocationUpperLeft(Clamp32(ulx), Clamp32(uly));
  image.SetImageLocationLowerRight(Clamp32(lrx), Clamp32(lry));
  CLogFile::Printf("CVyrFilter::CVyrFilterDeskewAndAutoSizeCutFilter ulx = %d, uly = %d, lrx = %d, lry = %d, deg = %d",
                   image.GetImageLocationULX(), image.GetImageLocationULY(), image.GetImageLocationLRX(),
                   image.GetImageLocationLRY(), image.GetImageLocationDegree());
  return true;
}

bool CVyrFilter::CVyrFilterDeskewAndAutoSizeCutFilter_CutOut(CVyrImageRasterAndInformation& image, bool rightHand) {
  CLogFile::Printf("CVyrFilterDeskewAndAutoSizeCutFilter_CutOut start");
  const int64_t mud = m_pSetting->GetMUD();
  const int64_t xres = image.GetXResolution(), yres = image.GetYResolution();
  if (mud == 0 || xres == 0 || yres == 0) {
    LogError("CVyrFilter::CVyrFilterDeskewAndAutoSizeCutFilter_CutOut, mud==0 || xres==0 || yres==0");
    return false;
  }
  const ImageKeys keys = KeysOf(image);
  const auto window = [&](uint32_t field) -> int64_t {
    return m_pSetting->GetDriverWindowValue(keys.Side(), keys.Window(), field);
  };
  const int64_t windowXres = window(CVyrWindowData::XResolution), windowYres = window(CVyrWindowData::YResolution);
  // The window's size in its own pixels, then at the image's resolution.
  const int64_t requiredWidth =
      windowXres == 0 ? 0 : xres * (window(CVyrWindowData::Width) * windowXres / mud) / windowXres;
  const int64_t requiredLength =
      windowYres == 0 ? 0 : yres * (window(CVyrWindowData::Length) * windowYres / mud) / windowYres;
  const int64_t width = image.GetWidth(), length = image.GetHeight();
  const int64_t newWidth = std::min(width, requiredWidth), newLength = std::min(length, requiredLength);
  int64_t offsetX = rightHand ? 0 : width - newWidth, offsetY = 0;
  if (m_pSetting->IsAutoSize(kScannerSource, GetScannerSide(image), 0)) {
    const SCANFILTERSETTINGS* host = HostFilterFieldsOf(image);
    const int64_t areaX = host != nullptr ? host->nPaperAreaULX : 0;
    const int64_t areaY = host != nullptr ? host->nPaperAreaULY : 0;
    offsetX += (window(CVyrWindowData::UpperLeftX) - areaX) * xres / mud;
    offsetY = (window(CVyrWindowData::UpperLeftY) - areaY) * yres / mud;
  }
  CLogFile::Printf(
      "CVyrFilterDeskewAndAutoSizeCutFilter_CutOut, CutOut Parameters = (oldWidth=%d, oldHeight=%d, xoffset=%d, "
      "yoffset=%d, newWidth=%d, newHeight=%d)",
      Clamp32(width), Clamp32(length), Clamp32(offsetX), Clamp32(offsetY), Clamp32(newWidth), Clamp32(newLength));
  // The window's numbers come from the host: a rectangle the page cannot
  // hold is refused rather than cut.
  const bool inside = newWidth > 0 && newLength > 0 && offsetX >= 0 && offsetY >= 0 && offsetX + newWidth <= width &&
                      offsetY + newLength <= length;
  if (newWidth != width || newLength != length || offsetX != 0 || offsetY != 0) {
    CVyrCutOut cut;
    CLogFile::Printf("cutout:width=%d, length=%d, offset x=%d, offset y=%d, newWidth=%d, newLength=%d, mud=%d",
                     Clamp32(width), Clamp32(length), Clamp32(offsetX), Clamp32(offsetY), Clamp32(newWidth),
                     Clamp32(newLength), Clamp32(mud));
    cut.SetParameter(Clamp32(width), Clamp32(length), Clamp32(offsetX), Clamp32(offsetY), Clamp32(newWidth),
                     Clamp32(newLength), static_cast<uint32_t>(mud));
    if (!inside || !cut.CutOut(image)) {
      LogError("CVyrFilter::CVyrFilterDeskewAndAutoSizeCutFilter, CutOut is failed");
      return false;
    }
  }
  if (requiredLength > INT32_MAX || !ImageBottomCutAndFillFilter(image, static_cast<uint32_t>(requiredLength))) {
    LogError(
        "CVyrFilter::ImageBottomCutAndFillFilter, CorrectScanningDirectionBottomCutAndFillFilter(image, "
        "required_length) is failed.");
    return false;
  }
  CLogFile::Printf("CVyrFilterDeskewAndAutoSizeCutFilter_CutOut End");
  return true;
}

bool CVyrFilter::SkewfixDeskewAndAutosize(CVyrImageRasterAndInformation& image, bool deskew, bool autoSize) {
  CLogFile::Printf("SkewfixDeskewAndAutosize start");
  CVyrImageRasterAndInformation straight;
  if (!straight.CreateImageEx(&image.m_vyrImageInfo)) {
    LogError("CVyrFilter::SkewfixDeskewAndAutosize, dst.CreateImageEx(info) failed");
    return false;
  }
  const bool mirrored = !m_ImageSetting.IsImageOnRightSide(FactsOf(image));
  CRotation rotation;
  if (mirrored && !rotation.FlipHorizontal(&image)) {
    LogError("CVyrFilter::SkewfixDeskewAndAutosize, FlipHorizontal failed");
    return false;
  }
  // From here on a failure gives the page back the way it came.
  const auto unmirror = [&] {
    if (mirrored) rotation.FlipHorizontal(&image);
  };
  if (!CloseRightBorder(image)) {
    LogError("CVyrFilter::SkewfixDeskewAndAutosize, VertLine failed");
    unmirror();
    return false;
  }
  int32_t result = 0;
  int64_t newWidth = 0, newLength = 0;
  double slant = 0;
  {
    CLogFile::Printf("Entering CriticalSection...");
    std::lock_guard<std::mutex> hold(SkewfixLock());
    CLogFile::Printf("Entered CriticalSection.");
    CRemSlant removal;
    if (removal.m_lpfnModeSet == nullptr) {
      LogError("CRemSlant::IpFunc, !m_lpfnModeSet");
      result = -1;
    } else {
      // With auto size the library reports the paper's size, to which the
      // page is then cut; else the page's own, and the window cut follows.
      removal.SetMode(image, autoSize);
      removal.m_ModeValue = GetSkewfixSlice(image);
      result = removal.IpFunc(straight, image);
      if (result >= 0) {
        newWidth = std::max<int64_t>(0, std::min<int64_t>(image.GetWidth(), removal.m_lpfnGetWidth()));
        newLength = std::max<int64_t>(0, std::min<int64_t>(image.GetHeight(), removal.m_lpfnGetHeight()));
        slant = removal.m_lpfnGetSlant();
      }
    }
    CLogFile::Printf("Leaving CriticalSection...");
  }
  CLogFile::Printf("Left CriticalSection.");
  if (result < 0) {
    LogError("CVyrFilter::SkewfixDeskewAndAutosize, slant.IpFunc abend(%d)", result);
    unmirror();
    return false;
  }
  CLogFile::Printf("CVyrFilter::SkewfixDeskewAndAutosize result (retcode=%d, width=%d, height=%d, slant=%f)", result,
                   Clamp32(newWidth), Clamp32(newLength), slant);
  // The straight page takes the image's place with the image's results,
  // states and side data.
  straight.TakeInformation(image);
  image.Attach(straight);
  unmirror();
  if (result > 0) {
    LogError("CVyrFilter::SkewfixDeskewAndAutosize, slant.IpFunc failed(%d)", result);
    return true;
  }
  const int64_t width = image.GetWidth(), length = image.GetHeight();
  if (autoSize) {
    const int64_t offsetX = mirrored ? width - newWidth : 0;
    CVyrCutOut cut;
    cut.SetParameter(Clamp32(width), Clamp32(length), Clamp32(offsetX), 0, Clamp32(newWidth), Clamp32(newLength),
                     m_pSetting->GetMUD());
    if (newWidth == 0 || newLength == 0 || !cut.CutOut(image)) {
      LogError(
          "CVyrFilter::SkewfixDeskewAndAutosize, CutOut is failed(original_width=%d, original_height=%d, xoffset=%d, "
          "yoffset=%d, new_width=%d, new_height=%d, mud=%d)",
          Clamp32(width), Clamp32(length), Clamp32(offsetX), 0, Clamp32(newWidth), Clamp32(newLength),
          m_pSetting->GetMUD());
      return false;
    }
  } else if (!CVyrFilterDeskewAndAutoSizeCutFilter_CutOut(image, !mirrored)) {
    LogError("CVyrFilter::SkewfixDeskewAndAutosize, CVyrFilterDeskewAndAutoSizeCutFilter_CutOut failed");
    return false;
  }
  if (!CVyrFilterDeskewAndAutoSizeCutFilter_SetDetectResult(image, static_cast<uint32_t>(newWidth),
                                                            static_cast<uint32_t>(newLength), deskew, autoSize,
                                                            mirrored)) {
    LogError("CVyrFilter::SkewfixDeskewAndAutosize, CVyrFilterDeskewAndAutoSizeCutFilter_SetDetectResult failed");
    return false;
  }
  MARGINRESULT noMargins;
  image.SetMarginResult(&noMargins);
  CLogFile::Printf("SkewfixDeskewAndAutosize end");
  return true;
}
