// The page filter object and its walk over the page list: the results kept
// for the sheet's other windows, the debug dumps of the input and of every
// step, the host's pixel flavour, and the delivery.
#include "filters/VyrEditPageFilter.h"

#include <cstdio>

#include "foundation/image/VyrImageFile.h"
#include "foundation/log/LogFile.h"
#include "settings/VyrSetting.h"

// Takes one page through loading of the stored detection results, the listed steps, the
// pixel-flavour change and the push, in that order, and gives up at the first of these that fails.
// RunPageSteps looks each step up by id and calls it through a member pointer, so the step table
// decides what runs and when. SetOutputQueue has to come before the run, since delivery depends on
// the queue. A failed JPEG initialisation is only logged, so the object stays usable for other
// pages.
CVyrEditPageFilter::CVyrEditPageFilter(CVyrSetting* setting) : CVyrFilter(setting) {
  m_CompG4.SetBlockSize(CCompG4::kDefaultBlockSize);
  const int32_t result = m_CompJpeg.Init();
  if (result < 0) {
    LogError("(m_CompJpeg.init() error %d %s", __LINE__, "VyrEditPageFilter");
    LogError("CVyrEditPageFilter, the JPEG codec library answered 0x%08x: JPEG pages cannot be coded",
             static_cast<uint32_t>(result));
  }
}

CVyrEditPageFilter::~CVyrEditPageFilter() = default;

// The compressors push their code themselves, so they must hold the same queue as uncompressed
// pages; null is passed on to them too.
void CVyrEditPageFilter::SetOutputQueue(CVyrMsgQueue* queue) {
  m_pOutputQueue = queue;
  m_CompJpeg.SetQueue(queue);
  m_CompG4.SetQueue(queue);
}

void CVyrEditPageFilter::DumpImage(CVyrImageRasterAndInformation& image, const char* name, uint32_t number) {
  // Room for a 255-character name, ten digits, ".bmp" and the terminator: 270 of 272 bytes.
  char file[kFuncNameLength + 16];
  std::snprintf(file, sizeof(file), "%s%u.bmp", name, number);
  CVyrImageFile::SaveToFile(image, file);  // a dump that cannot be written changes nothing
}

bool CVyrEditPageFilter::PageFilter(CVyrImageRasterAndInformation*& image, uint32_t) {
  CLogFile::Printf("CVyrEditPageFilter::PageFilter start");
  if (image == nullptr) {
    LogError("CVyrEditPageFilter::PageFilter, no image");
    return false;
  }
  const ImageKeys keys = KeysOf(*image);
  const uint32_t dumpNumber = GetFilterValue("DebugPageFilteringImage", 0);
  if (!LoadDetectedInformation(*image)) {
    LogError("CVyrEditPageFilter::PageFilter, LoadDetectedInformation(image) failed");
    return false;
  }
  if (dumpNumber != 0) DumpImage(*image, "PageFilterInput", dumpNumber);

  // Cancelling skips the steps and the saving of their results, but the page still gets its
  // flavour and is delivered.
  if (GetFilterValue("FILTER_CANCEL_ALL", 0) != 0) {
    CLogFile::Printf("CVyrEditPageFilter::PageFilter, skip");
  } else if (!RunPageSteps(*image, keys.Side(), dumpNumber)) {
    return false;
  }

  // Comes after the steps because they can turn the flavour themselves, as DetectBarcode does with
  // a 1-bit page.
  const int32_t flavour = m_pSetting->IsBinaryPixelFlavor1(keys.Side(), keys.Window()) ? 1 : 0;
  if (!image->MakeProperImage(flavour)) {
    LogError("CVyrEditPageFilter::PageFilter, m_pImageRaster->MakeProperImage() is failed");
    return false;
  }
  // May set the pointer to null, so nothing below may touch the page.
  if (!CompressAndPush(image, COMPLETE_IMAGE, keys.Side())) return false;

  // Reached only after success: a page that fails under number 7 leaves 7 for the next one.
  if (dumpNumber != 0) WriteFilterValue("DebugPageFilteringImage", dumpNumber + 1);
  CLogFile::Printf("CVyrEditPageFilter::PageFilter end");
  return true;
}

bool CVyrEditPageFilter::RunPageSteps(CVyrImageRasterAndInformation& image, uint32_t side, uint32_t dumpNumber) {
  for (uint32_t index = 0; index < kPageListLength; ++index) {
    const int id = GetPageFilterList(index);
    const PageStep step = ChangeListToFuncPtr(id);
    if (step == nullptr) {
      LogError("CVyrEditPageFilter::PageFilter, function pointer is null");
      return false;
    }
    if (!(this->*step)(image, COMPLETE_IMAGE, side)) return false;
    if (dumpNumber != 0) {
      char name[kFuncNameLength];
      if (!GetFuncNameFromList(name, id)) return false;
      DumpImage(image, name, dumpNumber);
    }
  }
  // Runs only once all nine steps have succeeded, so a broken walk stores nothing here.
  if (!SaveDetectedInformation(image)) {
    LogError("CVyrEditPageFilter::PageFilter, SaveDetectedInformation failed");
    return false;
  }
  return true;
}

// True reports success with both pages left as they are and nothing pushed.
bool CVyrEditPageFilter::PageFilter_Duplex(CVyrImageRasterAndInformation&, CVyrImageRasterAndInformation&, bool, bool) {
  return true;
}

// ------------------------------------------------------------ special band operations

bool CVyrEditPageFilter::SpecialFilter(CVyrImageRasterAndInformation&, CVyrImageRasterAndInformation&, uint32_t) {
  return true;
}
bool CVyrEditPageFilter::SpecialFilter(CVyrImageRasterAndInformation&, uint32_t, uint32_t) { return true; }
bool CVyrEditPageFilter::SpecialFilter_First(CVyrImageRasterAndInformation&, uint32_t, uint32_t) { return true; }
bool CVyrEditPageFilter::FourPointDetectionFilter(CVyrImageRasterAndInformation&, CVyrImageRasterAndInformation&) {
  return true;
}
bool CVyrEditPageFilter::FourPointDetectionFilter(CVyrImageRasterAndInformation&, uint32_t) { return true; }
bool CVyrEditPageFilter::SpecialFilter_Second(CVyrImageRasterAndInformation&, uint32_t, uint32_t) { return true; }
