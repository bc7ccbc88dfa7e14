// The edge and isolated-dot steps: Edge through the [side][window] edge
// emphasiser band by band, IsolateNotchComplement through a
// CIsolateNotchComplement made for one whole 1-bit page.
#include "filterbase/VyrFilter.h"
#include "foundation/log/LogFile.h"
#include "imageops/libraries/IsolateNotchComplement.h"
#include "settings/VyrBlockFields.h"
#include "settings/VyrSetting.h"

using settingfields::FieldOf;

// The emphasiser lives in m_Edge between calls, so the bands of a page must come with the same
// side and window, first to last, to meet the same object.
bool CVyrFilter::Edge(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t, uint32_t source,
                      uint32_t) {
  uint32_t cancel = 0;
  // A non-zero registry value ends the step as a success before the state is asked for, leaving
  // the image unmarked.
  if (ReadFilterValue("CancelEdge", cancel) && cancel != 0) return true;
  CLogFile::Printf("CVyrFilter::Edge Start");
  const int32_t state = GetFilterState_Edge(image);
  if (state != FILTERSTATE_NOTYET) {
    CLogFile::Printf("CVyrFilter::Edge exit (state=%s)", GetFilterStateName(state));
    return true;
  }
  uint32_t side = 0;
  uint32_t window = 0;
  if (!GetWindowTableIndex(image, m_Edge, "CVyrFilter::Edge", side, window)) return false;
  CVyrEdge* edge = m_Edge.Get(side, window);
  if (edge == nullptr) {
    auto made = std::make_unique<CVyrEdge>();
    // Init comes before the object enters the table, so a failed one is dropped, the slot stays
    // empty and the next call tries again.
    if (!made->Init()) {
      LogError("CVyrFilter::Edge, CVyrEdge::Init is failed");
      return false;
    }
    // The raw pointer is taken before the move, because made is null afterwards; the object itself
    // stays where it is, now owned by m_Edge.
    edge = made.get();
    m_Edge.Reset(side, window, std::move(made));
  }
  // Wrapped in a lambda so that the setting is read only where it is used, for a first band or a
  // whole page. Middle and last bands are passed no level.
  const auto level = [&] {
    const ImageKeys keys = KeysOf(image);
    return FieldOf(m_pSetting->FilterControlAt(source, keys.Side(), keys.Window()),
                   CVyrDefineScanModeData::IntensityOfEdgeEmphasis);
  };
  bool done = false;
  switch (imageStatus) {
    case FIRST_BAND:
      done = edge->First(image, level());
      break;
    case MIDDLE_BAND:
      done = edge->Mid(image);
      break;
    case LAST_BAND:
      done = edge->Last(image);
      break;
    case COMPLETE_IMAGE:
      done = edge->Page(image, level());
      break;
    default:
      LogError("CVyrFilter::Edge, invalid imageStatus(%d)", static_cast<int32_t>(imageStatus));
      return false;
  }
  if (!done) {
    LogError("CVyrFilter::Edge, CVyrEdge failed");
    return false;
  }
  // Set after each successful call, for a band as well as for a whole page.
  image.SetProcessFlag(ProcessList_Edge, VYR_PROCESS_DONE);
  CLogFile::Printf("CVyrFilter::Edge End");
  return true;
}

// The state query also fills flags, which then steer both Init and Page of the complement.
bool CVyrFilter::IsolateNotchComplement(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t,
                                        uint32_t, uint32_t) {
  uint32_t flags = 0;
  const int32_t state = GetFilterState_IsolateNotchComplement(image, flags);
  if (state != FILTERSTATE_NOTYET) {
    CLogFile::Printf("CVyrFilter::IsolateNotchComplement exit (state=%s)", GetFilterStateName(state));
    return true;
  }
  if (image.GetSize() == 0 && imageStatus != LAST_BAND) {
    LogError("IsolateErase, image.GetSize() = 0");
    return false;
  }
  // A page of more than one bit per pixel is skipped as a success, without a mark. A last band
  // passes this check and the size check above, only to be turned away by the whole-page test
  // below.
  if (image.GetBpp() != 1 && imageStatus != LAST_BAND) {
    CLogFile::Printf("CVyrFilter::IsolateNotchComplement is skiped, not binary image");
    return true;
  }
  CLogFile::Printf("CVyrFilter::IsolateNotchComplement Start");
  CIsolateNotchComplement complement;
  // A member that cannot be made ready stays unbound: the pass through it
  // fails below.
  complement.Init(flags);
  if (imageStatus != COMPLETE_IMAGE) {
    LogError("CVyrFilter::IsolateNotchComplement imageStatus is not CompleteImage");
    return false;
  }
  // The page's results, states and side data wait in a holder while the
  // wrappers replace its raster, and come back on every path.
  CVyrImageRasterAndInformation holder;
  holder.TakeInformation(image);
  const bool done = complement.Page(image, flags);
  // Comes before the test of done, so a failed pass also gives the page its information back.
  image.TakeInformation(holder);
  if (!done) return false;
  image.SetFlavorAndImage(0);
  // Marked only after the information is back, so that the mark lands among the page's own
  // restored states.
  image.SetProcessFlag(ProcessList_IsolateNotchComplement, VYR_PROCESS_DONE);
  CLogFile::Printf("CVyrFilter::IsolateNotchComplement End");
  return true;
}
