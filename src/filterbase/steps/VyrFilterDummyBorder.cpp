// The black border step: a page that the host (or, after deskew and auto
// size, the registry) wants framed gets a border of black of the asked
// width on every side.
//
// Method. The border's size in pixels from its width in MUD; the page is
// placed in a canvas of the larger size painted black (CVyrEnlarge), its
// results and location moved with it and its margin result kept. Cost:
// one write of the canvas.
#include "filterbase/VyrFilter.h"
#include "filterbase/VyrFilterSettingsFields.h"
#include "filterbase/steps/VyrEnlarge.h"
#include "foundation/log/LogFile.h"
#include "settings/VyrSetting.h"

namespace ff = filterfields;

bool CVyrFilter::ChangeNewArea(CVyrImageRasterAndInformation& image, uint32_t& width, uint32_t& length, uint32_t& x,
                               uint32_t& y, uint32_t& newWidth, uint32_t& newLength, uint32_t& top,
                               uint32_t& fillValue) {
  const uint64_t mud = m_pSetting->GetMUD();
  if (mud == 0) {
    LogError("CVyrFilter::ChangeNewArea, mud == 0");
    return false;
  }
  width = image.GetWidth();
  length = image.GetHeight();
  x = 0;
  y = 0;
  const ImageKeys keys = KeysOf(image);
  uint32_t dummy = ff::Word(*m_pSetting, CVyrSetting::DRIVER, keys.Side(), keys.Window(), ff::kAddDummyBlackBackground);
  uint32_t registry = 0;
  if (ReadFilterValue("AddDummyBlackBackground", registry) && registry != 0) dummy = registry;
  // In 64 bits: a border from a registry value must not wrap into a small
  // one, nor ask for a canvas larger than any image.
  const uint64_t addedLines = uint64_t{image.GetYResolution()} * dummy * 2 / mud;
  const uint64_t addedColumns = uint64_t{image.GetXResolution()} * dummy * 2 / mud;
  const uint64_t longer = length + addedLines;
  const uint64_t wider = width + addedColumns;
  const uint64_t lineBytes = (wider * image.GetBpp() + 7) / 8;
  if (longer > INT32_MAX || wider > INT32_MAX || lineBytes * longer > CVyrImageRaster::kMaxImageBytes) {
    LogError("CVyrFilter::ChangeNewArea, dummy size %d is too large", static_cast<int32_t>(dummy));
    return false;
  }
  newLength = static_cast<uint32_t>(longer);
  newWidth = static_cast<uint32_t>(wider);
  top = static_cast<uint32_t>(uint64_t{image.GetYResolution()} * dummy / mud);
  fillValue = image.GetBpp() == 1 && image.GetPixelFlavor() == 1 ? 0xFFFFFF : 0;
  return true;
}

bool CVyrFilter::AddDummyBlackBackground(CVyrImageRasterAndInformation& image) {
  CLogFile::Printf("CVyrFilter::AddDummyBlackBackground start");
  if (image.GetProcessFlag(ProcessList_AddDummyBlackBackground) == VYR_PROCESS_DONE) {
    CLogFile::Printf("CVyrFilter::GetFilterState_AddDummyBlackBackground, DONE");
    CLogFile::Printf("CVyrFilter::AddDummyBlackBackground exit (state=%s)", GetFilterStateName(FILTERSTATE_DONE));
    return true;
  }
  if (!IsAddDummyBlackBackground(image)) {
    CLogFile::Printf("CVyrFilter::AddDummyBlackBackground exit (state=%s)",
                     GetFilterStateName(FILTERSTATE_NOTSELECTED));
    return true;
  }
  MARGINRESULT margins;
  if (const MARGINRESULT* held = image.GetMarginResult()) margins = *held;
  uint32_t width = 0, length = 0, x = 0, y = 0, newWidth = 0, newLength = 0, top = 0, fill = 0;
  if (!ChangeNewArea(image, width, length, x, y, newWidth, newLength, top, fill)) {
    LogError("CVyrFilter::CutOut_ImageModification, ChangeNewArea is failed");
    return false;
  }
  if (newWidth == width && newLength == length) {
    CLogFile::Printf("CVyrFilter::CutOut_ImageModification no cutout");
    return true;
  }
  CVyrEnlarge enlarge;
  enlarge.m_MUD = m_pSetting->GetMUD();
  enlarge.m_FillValue = fill;
  if (!enlarge.EnlargeEx(image, static_cast<int32_t>(width), static_cast<int32_t>(length), 0, 0,
                         static_cast<int32_t>(newWidth), static_cast<int32_t>(newLength),
                         static_cast<int32_t>((newWidth - width) / 2), static_cast<int32_t>(top))) {
    LogError("CVyrFilter::CutOut_ImageModification, Enlarge is failed");
    return false;
  }
  image.SetMarginResult(&margins);
  image.SetProcessFlag(ProcessList_AddDummyBlackBackground, VYR_PROCESS_DONE);
  CLogFile::Printf("CVyrFilter::AddDummyBlackBackground end");
  return true;
}
