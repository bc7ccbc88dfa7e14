// Bleed-through erasing through the [side][window] eraser, line padding
// removal, and the per-side colour of the scanner's backing.
#include <memory>

#include "filterbase/VyrFilter.h"
#include "filterbase/VyrFilterSettingsFields.h"
#include "foundation/log/LogFile.h"
#include "settings/VyrSetting.h"

namespace ff = filterfields;

namespace {

// Compared with EraseBackPage's source argument, which also picks the settings a new eraser is
// built from.
constexpr uint32_t kResamplingSource = CVyrSetting::RESAMPLING;

}  // namespace

// Each side and window has its own eraser in m_EraseBackPage, made on first use and kept, so
// successive bands of a page go to the same object.
bool CVyrFilter::EraseBackPage(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t third,
                               uint32_t source, uint32_t) {
  CLogFile::Printf("CVyrFilter::EraseBackPage Start");
  const int32_t state = GetFilterState_EraseBackPage(image);
  if (state != FILTERSTATE_NOTYET) {
    CLogFile::Printf("CVyrFilter::EraseBackPage exit (state=%s)", GetFilterStateName(state));
    return true;
  }
  // Empty images and depths other than 24 bits count as success, but the step is not marked done.
  if (image.GetSize() == 0 || image.GetBpp() != 24) return true;
  // With resampling the host's resampled image is the one to erase.
  if (m_pSetting->IsResamplingOn() && third != 0 && source != kResamplingSource) return true;
  uint32_t side = 0;
  uint32_t window = 0;
  if (!GetWindowTableIndex(image, m_EraseBackPage, "CVyrFilter::EraseBackPage", side, window)) return false;
  CVyrEraseBackPage* eraser = m_EraseBackPage.Get(side, window);
  if (eraser == nullptr) {
    const ImageKeys keys = KeysOf(image);
    auto made = std::make_unique<CVyrEraseBackPage>();
    // Init runs before the eraser enters the table: if it fails, the slot stays empty and the next
    // call tries again.
    if (!made->Init(ff::Word(*m_pSetting, source, keys.Side(), keys.Window(), ff::kIntensityOfBleedThrough))) {
      return false;
    }
    // The raw pointer is taken before the move, which leaves made empty.
    eraser = made.get();
    m_EraseBackPage.Reset(side, window, std::move(made));
  }
  bool done = false;
  switch (imageStatus) {
    case FIRST_BAND:
      done = eraser->First(image);
      break;
    case MIDDLE_BAND:
      done = eraser->Mid(image);
      break;
    case LAST_BAND:
      done = eraser->Last(image);
      break;
    case COMPLETE_IMAGE:
      done = eraser->Page(image);
      break;
    default:
      return false;
  }
  if (!done) return false;
  // Reached after every successful band, not just the last one.
  image.SetProcessFlag(ProcessList_EraseBackPage, VYR_PROCESS_DONE);
  CLogFile::Printf("CVyrFilter::EraseBackPage End");
  return true;
}

bool CVyrFilter::Packing1(CVyrImageRasterAndInformation& image) {
  if (image.GetSize() == 0) return true;
  if (!image.SetPack1()) {
    LogError("CVyrFilter::Packing1 image.SetPack1() failed!");
    return false;
  }
  return true;
}

void CVyrFilter::SetBackgroundColor(const VYRBACKGROUNDAVERAGE& record, uint32_t side) {
  SetBackGroundAverage(side, record);
}

// In folio mode side 0 is read whatever side is asked for, while SetBackgroundColor stores under
// exactly the side it is given.
void CVyrFilter::GetBackgroundColor(VYRBACKGROUNDAVERAGE& record, uint32_t side, uint32_t feedingType) const {
  record = GetBackGroundAverage(m_ImageSetting.IsFolioMode(feedingType) ? 0 : side);
}
