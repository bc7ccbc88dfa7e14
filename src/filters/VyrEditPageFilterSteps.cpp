// The page filter's step table: the fixed page list, the step that serves
// each id and its debug name, and the steps that only hand a page to the
// band filter's own step.
//
// The colour saturation, blank page, barcode, patch code, text
// orientation, Embery filter, rotation and black background have files of
// their own. The MICR-line step reads no line and reports its state.
#include <cstdio>

#include "filters/VyrEditPageFilter.h"
#include "foundation/log/LogFile.h"
#include "settings/VyrSetting.h"

namespace {

constexpr int kPageList[CVyrEditPageFilter::kPageListLength] = {
    ProcessList_ColorSaturation,
    ProcessList_BlankPageDetection,
    ProcessList_DetectBarcode,
    ProcessList_MocrDetection,
    ProcessList_RecognizeTextOrientation,
    ProcessList_RecognizePatchcode,
    ProcessList_TextEnhancementFilter,
    ProcessList_EmberyFilter,
    ProcessList_RotationFilter,
};

struct StepRow {
  int id;
  CVyrEditPageFilter::PageStep step;
  const char* debugName;
};

constexpr StepRow kSteps[] = {
    {ProcessList_IsolateNotchComplement, &CVyrEditPageFilter::IsolateNotchErase_Page, "IsolateNotchComplement_Page"},
    {ProcessList_ColorSaturation, &CVyrEditPageFilter::ColorSaturation, "ColorSaturation"},
    {ProcessList_BlankPageDetection, &CVyrEditPageFilter::BlankPageDetection, "BlankPageDetection"},
    {ProcessList_DetectBarcode, &CVyrEditPageFilter::DetectBarcode, "DetectBarcode"},
    {ProcessList_RecognizePatchcode, &CVyrEditPageFilter::RecognizePatchcode, "RecognizePatchcode"},
    {ProcessList_RecognizeTextOrientation, &CVyrEditPageFilter::RecognizeTextOrientation, "RecognizeTextOrientation"},
    {ProcessList_TextEnhancementFilter, &CVyrEditPageFilter::TextEnhancementFilter_Page, "TextEnhancementFilter_Page"},
    {ProcessList_EmberyFilter, &CVyrEditPageFilter::EmberyFilter, "EmberyFilter"},
    {ProcessList_RotationFilter, &CVyrEditPageFilter::RotationFilter, "RotationFilter"},
    {ProcessList_MocrDetection, &CVyrEditPageFilter::DetectMocr, "MocrDetection"},
    {ProcessList_DetectHole, &CVyrEditPageFilter::DetectHole_Page, "DetectHole_Page"},
    {ProcessList_DeleteHole, &CVyrEditPageFilter::DeleteHole_Page, "DeleteHole_Page"},
    {ProcessList_OcrDetection, &CVyrEditPageFilter::OcrDetection_Page, "OcrDetection_Page"},
    {ProcessList_ChangeBackgroundColorToBlack, &CVyrEditPageFilter::ChangeBackgroundColorToBlack,
     "ChangeBackgroundColorToBlack"},
};

const StepRow* FindStep(int id) {
  for (const StepRow& row : kSteps) {
    if (row.id == id) return &row;
  }
  return nullptr;
}


}  // namespace

int CVyrEditPageFilter::GetPageFilterList(uint32_t index) {
  return index < kPageListLength ? kPageList[index] : kEndOfList;
}

CVyrEditPageFilter::PageStep CVyrEditPageFilter::ChangeListToFuncPtr(int id) const {
  if (const StepRow* row = FindStep(id)) return row->step;
  LogError("CVyrEditPageFilter::ChangeListToFuncPtr, unknown ProcessList");
  return nullptr;
}

bool CVyrEditPageFilter::GetFuncNameFromList(char* name, int id) {
  if (name == nullptr) return false;
  name[0] = '\0';
  const StepRow* row = id >= ProcessList_IsolateNotchComplement && id <= ProcessList_ChangeBackgroundColorToBlack
                           ? FindStep(id)
                           : nullptr;
  if (row == nullptr) {
    LogError("CVyrEditPageFilter::GetFuncNameFromList, unknown ProcessList");
    return false;
  }
  std::snprintf(name, kFuncNameLength, "%s", row->debugName);
  return true;
}

// ------------------------------------------------------------ the MICR line

// The page filter reads no MICR or OCR line: the step reports whether the
// scanner read one and never fails.
bool CVyrEditPageFilter::DetectMocr(CVyrImageRasterAndInformation& image, uint32_t, uint32_t) {
  CLogFile::Printf("Start DetectMocr");
  const int32_t state = GetFilterState_MocrDetection(image);
  CLogFile::Printf("CVyrEditPageFilter::DetectMocr exit (state=%s)", GetFilterStateName(state));
  return true;
}

// ------------------------------------------------------------ whole-page steps of the band filter

// The page filter runs them with the scanner's and the driver's settings.
bool CVyrEditPageFilter::TextEnhancementFilter_Page(CVyrImageRasterAndInformation& image, uint32_t imageStatus,
                                                    uint32_t side) {
  return TextEnhancementFilter(image, imageStatus, CVyrSetting::SCANNER, CVyrSetting::DRIVER, side);
}

bool CVyrEditPageFilter::OcrDetection_Page(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side) {
  CLogFile::Printf("CVyrEditPageFilter::OcrDetection_Page start");
  if (!OcrDetection(image, imageStatus, CVyrSetting::SCANNER, CVyrSetting::DRIVER, side)) {
    LogError("CVyrEditPageFilter::OcrDetection_Page, OcrDetection failed");
    return false;
  }
  CLogFile::Printf("CVyrEditPageFilter::OcrDetection_Page end");
  return true;
}

// ------------------------------------------------------------ band steps a page list may name

// The notch step of a page runs once: an entry already set (done, or not
// selected) by the band filter leaves the page alone.
bool CVyrEditPageFilter::IsolateNotchErase_Page(CVyrImageRasterAndInformation& image, uint32_t, uint32_t side) {
  CLogFile::Printf("Start IsolateNotchErase_Page");
  if (image.GetProcessFlag(ProcessList_IsolateNotchComplement) != 0) {
    CLogFile::Printf("CVyrEditPageFilter::IsolateNotchErase_Page exit since process has already done");
    return true;
  }
  if (!IsolateNotchComplement(image, COMPLETE_IMAGE, CVyrSetting::SCANNER, CVyrSetting::DRIVER, side)) {
    LogError("CVyrEditPageFilter::IsolateNotchErase_Page, IsolateNotchComplement failed");
    return false;
  }
  CLogFile::Printf("End IsolateNotchErase_Page");
  return true;
}

bool CVyrEditPageFilter::DetectHole_Page(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side) {
  CLogFile::Printf("CVyrEditPageFilter::DetectHole_Page start");
  if (!DetectHole(image, imageStatus, CVyrSetting::SCANNER, CVyrSetting::DRIVER, side)) {
    LogError("CVyrEditPageFilter::DetectHole_Page, DetectHole failed");
    return false;
  }
  CLogFile::Printf("CVyrEditPageFilter::DetectHole_Page end");
  return true;
}

bool CVyrEditPageFilter::DeleteHole_Page(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side) {
  CLogFile::Printf("CVyrEditPageFilter::DeleteHole_Page start");
  if (!DeleteHole(image, imageStatus, CVyrSetting::SCANNER, CVyrSetting::DRIVER, side)) {
    LogError("CVyrEditPageFilter::DeleteHole_Page, DeleteHole failed");
    return false;
  }
  CLogFile::Printf("CVyrEditPageFilter::DeleteHole_Page end");
  return true;
}
