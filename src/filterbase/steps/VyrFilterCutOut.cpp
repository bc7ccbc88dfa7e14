// The cut-out step: the host's window (with the margins it asked for, as
// far as the image holds them) cut from the image the scanner read, which
// spans the scanner's whole width and the paper's length.
//
// Method. GetFilterState_CutOut computes the rectangle (GetCutOutPosition,
// steps/VyrFilterCutOutPosition.cpp). An image the scanner cut to the
// paper under a fixed host window is first enlarged with the side's
// background so that the window lies inside it. The window's cut record
// (CVyrCutOut) takes the rectangle and cuts it, moving the results and the
// location; after four-point detection (or for a folio sheet) the page is
// then cut or filled to the window's length, and its lines are packed
// without fill bytes. Cost: one copy of the kept part of the image, one of
// the canvas when it is enlarged.
#include <algorithm>
#include <memory>
#include <new>

#include "filterbase/VyrFilter.h"
#include "filterbase/VyrFilterSettingsFields.h"
#include "filterbase/steps/VyrEnlarge.h"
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
  if (IsEnlargeImageNeeded_ForCutout(image, scannerSource, driverSource) &&
      !EnlargeImage_ForCutout(image, x, y, width, length)) {
    return false;
  }
  uint32_t tableSide = 0, tableWindow = 0;
  if (!GetWindowTableIndex(image, m_CutOut, "CVyrFilter::CutOut_Normal", tableSide, tableWindow)) return false;
  CVyrCutOut* record = m_CutOut.GetOrCreate(
      tableSide, tableWindow, [] { return std::unique_ptr<CVyrCutOut>(new (std::nothrow) CVyrCutOut); });
  if (record == nullptr) return false;
  const uint32_t mud = m_pSetting->GetMUD();
  record->SetParameter(static_cast<int32_t>(image.GetWidth()), static_cast<int32_t>(image.GetHeight()), x, y, width,
                       length, mud);
  // Only a complete image is cut; a part of one keeps its size and its
  // state, so that the complete image is cut when it comes.
  if (imageStatus == kBandStatusPart) return true;
  if (imageStatus != kBandStatusComplete || !record->CutOut(image)) return false;
  const ImageKeys keys = KeysOf(image);
  if (m_ImageSetting.IsCutToWindowAreaNeeded(FactsOf(image))) {
    const uint64_t yres = image.GetYResolution();
    const uint64_t windowYres = m_pSetting->GetYResolution(driverSource, keys.Side(), keys.Window());
    const int64_t marginLines =
        mud == 0 ? 0 : static_cast<int64_t>(yres) * (int64_t{margins.TopMargin} + margins.BottomMargin) / mud;
    const int64_t required =
        (windowYres == 0 ? 0
                         : static_cast<int64_t>(
                               uint64_t{m_pSetting->GetLengthInPixels(driverSource, keys.Side(), keys.Window())} *
                               yres / windowYres)) +
        marginLines;
    if (required < 0 || required > INT32_MAX ||
        !ImageBottomCutAndFillFilter(image, static_cast<uint32_t>(required))) {
      LogError("CVyrFilter::CutOut_Normal, ImageBottomCutAndFillFilter is failed");
      return false;
    }
  }
  image.SetMarginResult(&margins);
  const bool autoSize = m_pSetting->IsAutoSize(driverSource, keys.Side(), keys.Window());
  image.SetProcessFlag(autoSize ? ProcessList_AutoSizeCut : ProcessList_CutOut, VYR_PROCESS_DONE);
  CLogFile::Printf("CVyrFilter::CutOut_Normal end");
  return true;
}

bool CVyrFilter::EnlargeImage_ForCutout(CVyrImageRasterAndInformation& image, int32_t& x, int32_t& y, int32_t width,
                                        int32_t length) {
  CLogFile::Printf("CVyrFilter::EnlargeImage_ForCutout Start");
  const int64_t imageWidth = image.GetWidth();
  const int64_t imageLength = image.GetHeight();
  const int64_t left = std::max<int64_t>(-int64_t{x}, 0);
  const int64_t top = std::max<int64_t>(-int64_t{y}, 0);
  const int64_t newWidth = std::max<int64_t>(int64_t{x} + width, imageWidth) + left;
  const int64_t newLength = std::max<int64_t>(int64_t{y} + length, imageLength) + top;
  CVyrEnlarge enlarge;
  enlarge.m_MUD = m_pSetting->GetMUD();
  enlarge.m_FillValue = GetFillValue(image, GetScannerSide(image), KeysOf(image).Window());
  if (newWidth > INT32_MAX || newLength > INT32_MAX ||
      !enlarge.EnlargeEx(image, static_cast<int32_t>(imageWidth), static_cast<int32_t>(imageLength), 0, 0,
                         static_cast<int32_t>(newWidth), static_cast<int32_t>(newLength), static_cast<int32_t>(left),
                         static_cast<int32_t>(top))) {
    LogError(" CVyrFilter::EnlargeImage_ForCutout EnlargeEx Failed!");
    return false;
  }
  x += static_cast<int32_t>(left);
  y += static_cast<int32_t>(top);
  CLogFile::Printf("CVyrFilter::EnlargeImage_ForCutout Finished");
  return true;
}

bool CVyrFilter::CardCutOut(CVyrImageRasterAndInformation& image, uint32_t, uint32_t) {
  CLogFile::Printf("CVyrFilter::CardCutOut start");
  if (image.GetSize() == 0) {
    CLogFile::Printf("CVyrFilter::CardCutOut, image.GetSize()==0");
    return false;
  }
  const uint32_t bpp = image.GetBpp();
  if ((bpp != 8 && bpp != 24) || (bpp == 24 && image.GetRGBOrder() != static_cast<uint32_t>(PIXEL_ORDER))) {
    CLogFile::Printf("CVyrFilter::CardCutOut, Process for binary or LINE_ORDER image has not implemented");
    return false;
  }
  const AUTOSIZERESULT* card = image.GetAutoSizeResult();
  if (card == nullptr) {
    CLogFile::Printf("CVyrFilter::CardCutOut, AutoSizeResult is null");
    return false;
  }
  const int64_t mud = m_pSetting->GetMUD();
  const int64_t xres = image.GetXResolution();
  const int64_t yres = image.GetYResolution();
  if (mud == 0 || xres == 0 || yres == 0) {
    CLogFile::Printf("CVyrFilter::CardCutOut, (mud==0) || (xres==0) || (yres==0)");
    return false;
  }
  // The part of the card that lies inside the image, in pixels.
  const int64_t x = std::max<int64_t>(card->UpperLeftX, 0) * xres / mud;
  const int64_t y = std::max<int64_t>(card->UpperLeftY, 0) * yres / mud;
  int64_t width = std::max<int64_t>(int64_t{card->Width} + std::min(card->UpperLeftX, 0), 0) * xres / mud;
  int64_t length = std::max<int64_t>(int64_t{card->Length} + std::min(card->UpperLeftY, 0), 0) * yres / mud;
  width = std::min<int64_t>(width, int64_t{image.GetWidth()} - x);
  length = std::min<int64_t>(length, int64_t{image.GetHeight()} - y);
  if (width < 1 || length < 1) {
    CLogFile::Printf("CVyrFilter::CardCutOut, invalid autosize result");
    return false;
  }
  CVyrCutOut cut;
  cut.SetParameter(static_cast<int32_t>(image.GetWidth()), static_cast<int32_t>(image.GetHeight()),
                   static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(width),
                   static_cast<int32_t>(length), static_cast<uint32_t>(mud));
  if (!cut.CutOut(image)) {
    CLogFile::Printf("CVyrFilter::CardCutOut, CutOut is failed");
    return false;
  }
  MARGINRESULT none;
  image.SetMarginResult(&none);
  image.SetProcessFlag(ProcessList_CardCutOut, VYR_PROCESS_DONE);
  CLogFile::Printf("CVyrFilter::CardCutOut end");
  return true;
}

// A card fed under a larger window: cut to its rectangle, then set back into
// a page of the window's length, the card below the host's paper-area
// offset and the rest the side's background. Only 8- and 24-bit pages of a
// complete image are changed. No step takes this path (IsCardCutOut
// answers false); the class offers it.
bool CVyrFilter::CutOut_ImageModification(CVyrImageRasterAndInformation& image, uint32_t bandStatus, uint32_t source,
                                          uint32_t side) {
  CLogFile::Printf("CVyrFilter::CutOut_ImageModification start");
  const uint32_t bpp = image.GetBpp();
  if ((bpp != 8 && bpp != 24) || bandStatus != kBandStatusComplete) {
    CLogFile::Printf("CVyrFilter::CutOut_ImageModification no cutout");
    return true;
  }
  const ImageKeys keys = KeysOf(image);
  const int64_t windowYres = m_pSetting->GetYResolution(CVyrSetting::DRIVER, keys.Side(), keys.Window());
  const int64_t mud = m_pSetting->GetMUD();
  const int64_t yres = image.GetYResolution();
  if (windowYres == 0 || mud == 0 || yres == 0) {
    LogError("CVyrFilter::CutOut_ImageModification, srcyres == 0 || mud == 0 || yres == 0");
    return false;
  }
  if (!CardCutOut(image, source, CVyrSetting::DRIVER)) {
    LogError("CVyrFilter::CutOut_ImageModification, CardCutOut is failed");
    return false;
  }
  const int64_t width = image.GetWidth();
  const int64_t length = image.GetHeight();
  const int64_t targetHeight =
      int64_t{m_pSetting->GetLengthInPixels(CVyrSetting::DRIVER, keys.Side(), keys.Window())} * yres / windowYres;
  const int64_t uly = std::max<int64_t>(
      static_cast<int32_t>(filterfields::Word(*m_pSetting, CVyrSetting::DRIVER, GetFolioSide(image), keys.Window(),
                                               filterfields::kPaperAreaULY)), 0);
  const int64_t newULY = uly * yres / mud;
  const int64_t newHeight = std::max(targetHeight, newULY + length);
  CLogFile::Printf(
      "CVyrFilter::CutOut_ImageModification parameters: targetWidth=%d, targetHeight=%d, ulx=%d, uly=%d, "
      "newWidth=%d, newHeight=%d, newULY=%d",
      static_cast<int32_t>(width), static_cast<int32_t>(targetHeight), 0, static_cast<int32_t>(uly),
      static_cast<int32_t>(width), static_cast<int32_t>(newHeight), static_cast<int32_t>(newULY));
  if (newHeight == length && newULY == 0) {
    CLogFile::Printf("CVyrFilter::CutOut_ImageModification no cutout");
    return true;
  }
  CVyrEnlarge enlarge;
  enlarge.m_MUD = static_cast<uint32_t>(mud);
  enlarge.m_FillValue = GetFillValue(image, side, keys.Window());
  if (newHeight > INT32_MAX ||
      !enlarge.Enlarge(image, static_cast<int32_t>(width), static_cast<int32_t>(length), 0, 0,
                       static_cast<int32_t>(width), static_cast<int32_t>(newHeight), static_cast<int32_t>(newULY))) {
    LogError("CVyrFilter::CutOut_ImageModification, Enlarge is failed");
    return false;
  }
  CLogFile::Printf("CVyrFilter::CutOut_ImageModification end");
  return true;
}
