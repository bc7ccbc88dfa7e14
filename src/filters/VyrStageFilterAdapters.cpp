/*
 * Forwards the calls of the band and page stages to the filter each adapter owns. Nearly every
 * operation first checks that a filter is held; the ones that answer a bool then log the refusal
 * and return false, and the others do nothing. Otherwise the arguments go on unchanged and the
 * filter's own answer comes back. The adapters keep no state beside the filter and enforce no
 * order of calls, so any sequence the filter needs is up to the stage.
 */
#include "filters/VyrStageFilterAdapters.h"

#include <cstring>

#include "filters/VyrKorrixFilter.h"
#include "foundation/log/LogFile.h"

namespace {

// Returns false whatever LogError answers, so a caller can log and refuse in one return statement.
// The operation is passed as an argument to a fixed format, never as the format itself.
bool Missing(const char* operation) {
  LogError("%s, the adapter holds no filter", operation);
  return false;
}

}  // namespace

// ---------------------------------------------------------------- band filter

void CVyrBandFilterAdapter::SetWindowCount(uint32_t frontCount, uint32_t backCount) {
  // There is no result to carry a refusal, so without a filter the counts are dropped and nothing
  // is logged.
  if (m_Filter.IsValid()) m_Filter->SetWindowCount(frontCount, backCount);
}

bool CVyrBandFilterAdapter::SetImageToEditImageFilter(CVyrImageRasterAndInformation& image, uint32_t side) {
  if (!m_Filter.IsValid()) return Missing("CVyrBandFilterAdapter::SetImageToEditImageFilter");
  return m_Filter->SetImageToEditImageFilter(image, side);
}

bool CVyrBandFilterAdapter::EditImageFilter_CommonPart_Simplex(uint32_t imageStatus, uint32_t side) {
  if (!m_Filter.IsValid()) return Missing("CVyrBandFilterAdapter::EditImageFilter_CommonPart_Simplex");
  return m_Filter->EditImageFilter_CommonPart_Simplex(imageStatus, side);
}

bool CVyrBandFilterAdapter::EditImageFilter_CommonPart_Duplex(uint32_t imageStatus, uint32_t side) {
  if (!m_Filter.IsValid()) return Missing("CVyrBandFilterAdapter::EditImageFilter_CommonPart_Duplex");
  return m_Filter->EditImageFilter_CommonPart_Duplex(imageStatus, side);
}

bool CVyrBandFilterAdapter::SetWindowIDToEditImageFilter(uint32_t side, uint32_t windowId) {
  if (!m_Filter.IsValid()) return Missing("CVyrBandFilterAdapter::SetWindowIDToEditImageFilter");
  return m_Filter->SetWindowIDToEditImageFilter(side, windowId);
}

bool CVyrBandFilterAdapter::EditImageFilter_IndividualPart(CVyrImageRasterAndInformation& image, uint32_t imageStatus,
                                                           uint32_t side, bool takeOver) {
  if (!m_Filter.IsValid()) return Missing("CVyrBandFilterAdapter::EditImageFilter_IndividualPart");
  return m_Filter->EditImageFilter_IndividualPart(image, imageStatus, side, takeOver);
}

bool CVyrBandFilterAdapter::DiscardImageFromEditImageFilter(uint32_t side) {
  if (!m_Filter.IsValid()) return Missing("CVyrBandFilterAdapter::DiscardImageFromEditImageFilter");
  return m_Filter->DiscardImageFromEditImageFilter(side);
}

bool CVyrBandFilterAdapter::SetShadingData(CVyrImageRasterAndInformation& black, CVyrImageRasterAndInformation& white,
                                           uint32_t side) {
  // The shading call exists on CVyrKorrixFilter and not on the general interface, hence the
  // run-time cast. A null pointer casts to null, so an adapter without a filter is refused by the
  // same branch as a filter of another family.
  auto* korrix = dynamic_cast<CVyrKorrixFilter*>(m_Filter.Get());
  if (korrix == nullptr) {
    LogError("CVyrBandFilterAdapter::SetShadingData, the band filter takes no shading lines");
    return false;
  }
  return korrix->SetShadingData(black, white, side);
}

bool CVyrBandFilterAdapter::SetBackgroundEntry(uint32_t side, const CVyrShadingDataMsg::Record& entry) {
  if (!m_Filter.IsValid()) return Missing("CVyrBandFilterAdapter::SetBackgroundEntry");
  // The record is reinterpreted byte for byte, so both types must have the same size; a change to
  // just one of them stops the build here. Equal size says nothing about field order, which has to
  // be kept in step by hand.
  static_assert(sizeof(VYRBACKGROUNDAVERAGE) == sizeof(CVyrShadingDataMsg::Record));
  VYRBACKGROUNDAVERAGE average;
  // Copying into a local gives the filter a properly typed and aligned object, which a pointer
  // cast on the message record would not guarantee.
  std::memcpy(&average, &entry, sizeof(average));
  return m_Filter->SetBackGroundAverage(side, average);
}

bool CVyrBandFilterAdapter::SetBackgroundImageData(CVyrImageRasterAndInformation& image, uint32_t side) {
  // Same cast as in SetShadingData: null covers both a missing filter and one of another family.
  auto* korrix = dynamic_cast<CVyrKorrixFilter*>(m_Filter.Get());
  if (korrix == nullptr) {
    LogError("CVyrBandFilterAdapter::SetBackgroundImageData, the band filter takes no background image");
    return false;
  }
  return korrix->SetBackgroundImageData(image, side);
}

bool CVyrBandFilterAdapter::ReleaseContourInfo() {
  // The warp correction, whose contours these are, keeps none yet: it
  // comes with the family's warp steps, and so does their release.
  return m_Filter.IsValid();
}

// ---------------------------------------------------------------- page filter

void CVyrPageFilterAdapter::SetWindowCount(uint32_t frontCount, uint32_t backCount) {
  if (m_Filter.IsValid()) m_Filter->SetWindowCount(frontCount, backCount);
}

void CVyrPageFilterAdapter::SetPreview(bool preview) {
  if (!m_Filter.IsValid()) return;
  // One flag drives both switches: preview on turns compression and expansion off, preview off
  // allows both again. Setting only one would leave the other at its value from the previous call.
  m_Filter->SetNoCompression(preview);
  m_Filter->SetNoExpansion(preview);
}

void CVyrPageFilterAdapter::SetOutputQueue(CVyrMsgQueue* queue) {
  if (m_Filter.IsValid()) m_Filter->SetOutputQueue(queue);
}

// The image pointer is passed by reference, so the filter can put another image in its place.
// Callers must go on with the pointer as it stands after the call, not with a copy taken before.
bool CVyrPageFilterAdapter::PageFilter(CVyrImageRasterAndInformation*& image, uint32_t side) {
  if (!m_Filter.IsValid()) return Missing("CVyrPageFilterAdapter::PageFilter");
  return m_Filter->PageFilter(image, side);
}

bool CVyrPageFilterAdapter::PageFilter_Duplex(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back,
                                              bool duplexOutput, bool duplexFourPointDetection) {
  if (!m_Filter.IsValid()) return Missing("CVyrPageFilterAdapter::PageFilter_Duplex");
  return m_Filter->PageFilter_Duplex(front, back, duplexOutput, duplexFourPointDetection);
}
