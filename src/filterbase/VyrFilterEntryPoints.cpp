// The entry points through which the stages hand images to a filter: one
// side at a time (Filter), combined front and back data of one band
// (Filter with two images) and the two sides of a sheet (Filter_Duplex),
// with the working-image helpers they share.
//
// Sides index the two working images. The side of Filter_Duplex comes from
// the image's additional information, which carries what the host asked,
// so every side is checked before it is used.
#include "filterbase/VyrFilter.h"

#include "foundation/log/LogFile.h"
#include "settings/VyrSetting.h"

namespace {

bool IsValidSide(uint32_t side) { return side < CVyrFilter::kSideCount; }

}  // namespace

bool CVyrFilter::Filter(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side, uint32_t windowId) {
  CLogFile::Printf("CVyrFilter::Filter start");
  if (!SetImageToEditImageFilter(image, side)) return false;
  if (!EditImageFilter_CommonPart_Simplex(imageStatus, side)) {
    LogError("CVyrFilter::Filter, EditImageFilter_CommonPart_Simplex(image, imageStatus, %s)", GetSideName(side));
    return false;
  }
  if (!SetWindowIDToEditImageFilter(side, windowId)) {
    LogError("CVyrFilter::Filter, SetWindowIDToEditImageFilter(%s, 0)", GetSideName(side));
    return false;
  }
  if (!EditImageFilter_IndividualPart(image, imageStatus, side, true)) {
    LogError("CVyrFilter::Filter, EditImageFilter_IndividualPart(image, imageStatus, %s, true)", GetSideName(side));
    return false;
  }
  CLogFile::Printf("CVyrFilter::Filter end");
  return true;
}

bool CVyrFilter::Filter(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back,
                        uint32_t imageStatus) {
  CLogFile::Printf("CVyrFilter::Filter(2) start");
  if (!SpecialFilter(front, back, imageStatus)) return false;
  if (!PostSpecialFilter(front, back, imageStatus)) return false;
  CLogFile::Printf("CVyrFilter::Filter(2) end");
  return true;
}

bool CVyrFilter::Filter_Duplex(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back, uint32_t,
                               uint32_t, bool duplexCommon, uint32_t frontWindowId, uint32_t backWindowId) {
  CLogFile::Printf("CVyrFilter::Filter_Duplex start");
  const ImageKeys frontKeys = KeysOf(front);
  const ImageKeys backKeys = KeysOf(back);
  const uint32_t frontSide = frontKeys.Side();
  const uint32_t backSide = backKeys.Side();
  // Both images go to working images of their own sides: two images of
  // one side, or a side outside front and back, cannot be processed.
  if (!IsValidSide(frontSide) || !IsValidSide(backSide) || frontSide == backSide) {
    LogError("CVyrFilter::Filter_Duplex, invalid sides (front image %d, back image %d)", frontKeys.side, backKeys.side);
    return false;
  }
  if (!SetImageToEditImageFilter(front, frontSide) || !SetImageToEditImageFilter(back, backSide)) return false;

  if (duplexCommon) {
    if (!EditImageFilter_CommonPart_Duplex(COMPLETE_IMAGE, frontSide)) {
      LogError("CVyrFilter::Filter_Duplex, EditImageFilter_CommonPart_Duplex(imageStatus, %s)", GetSideName(frontSide));
      return false;
    }
  } else {
    for (uint32_t side : {frontSide, backSide}) {
      if (!EditImageFilter_CommonPart_Simplex(COMPLETE_IMAGE, side)) {
        LogError("CVyrFilter::Filter_Duplex, EditImageFilter_CommonPart_Simplex(imageStatus, %s)", GetSideName(side));
        return false;
      }
    }
  }

  if (!SetWindowIDToEditImageFilter(frontSide, frontWindowId)) {
    LogError("CVyrFilter::Filter_Duplex, SetWindowIDToEditImageFilter(%s, 0)", GetSideName(frontSide));
    return false;
  }
  if (!SetWindowIDToEditImageFilter(backSide, backWindowId)) {
    LogError("CVyrFilter::Filter_Duplex, SetWindowIDToEditImageFilter(%s, 0)", GetSideName(backSide));
    return false;
  }

  if (!EditImageFilter_IndividualPart(front, COMPLETE_IMAGE, frontSide, false)) {
    LogError("CVyrFilter::Filter_Duplex, EditImageFilter_IndividualPart(front_image, imageStatus, %s, true)",
             GetSideName(frontSide));
    return false;
  }
  // In folio mode the front's individual part has joined both sides. A host
  // that asked one side only gets no back page.
  const bool hostAskedBothSides = m_pSetting == nullptr || m_pSetting->m_ScanData[CVyrSetting::DRIVER].GetSize() != 1;
  if (!m_ImageSetting.IsFolioMode(frontKeys.FeedingType()) && hostAskedBothSides) {
    if (!EditImageFilter_IndividualPart(back, COMPLETE_IMAGE, backSide, false)) {
      LogError("CVyrFilter::Filter_Duplex, EditImageFilter_IndividualPart(back_image, imageStatus, %s, true)",
               GetSideName(backSide));
      return false;
    }
  }

  if (!DiscardImageFromEditImageFilter(frontSide)) {
    LogError("CVyrFilter::Filter_Duplex, DiscardImageFromEditImageFilter(firstSide=%s) failed", GetSideName(frontSide));
    return false;
  }
  if (!DiscardImageFromEditImageFilter(backSide)) {
    LogError("CVyrFilter::Filter_Duplex, DiscardImageFromEditImageFilter(secondSide=%s) failed", GetSideName(backSide));
    return false;
  }
  CLogFile::Printf("CVyrFilter::Filter_Duplex end");
  return true;
}

bool CVyrFilter::SetImageToEditImageFilter(CVyrImageRasterAndInformation& image, uint32_t side) {
  CLogFile::Printf("SetImageToEditImageFilter start");
  if (!IsValidSide(side)) {
    LogError("CVyrFilter::SetImageToEditImageFilter, invalid side %u", side);
    return false;
  }
  m_ImageForMultiStream[side].Attach(image);
  CLogFile::Printf("SetImageToEditImageFilter end");
  return true;
}

bool CVyrFilter::SetWindowIDToEditImageFilter(uint32_t side, uint32_t windowId) {
  CLogFile::Printf("SetWindowIDToEditImageFilter start");
  if (!IsValidSide(side)) {
    LogError("CVyrFilter::SetWindowIDToEditImageFilter, invalid side %u", side);
    return false;
  }
  CVyrImageRasterAndInformation& image = m_ImageForMultiStream[side];
  if (image.GetSize() == 0) {
    LogError("CVyrFilter::SetWindowIDToEditImageFilter, m_ImageForMultiStream[side].GetSize() == 0");
    return false;
  }
  if (!image.SetWindowID(static_cast<int32_t>(windowId))) {
    LogError("CVyrFilter::SetWindowIDToEditImageFilter, the additional information cannot be made");
    return false;
  }
  CLogFile::Printf("SetWindowIDToEditImageFilter end");
  return true;
}

bool CVyrFilter::DiscardImageFromEditImageFilter(uint32_t side) {
  CLogFile::Printf("DiscardImageFromEditImageFilter start");
  if (!IsValidSide(side)) {
    LogError("CVyrFilter::DiscardImageFromEditImageFilter, invalid side %u", side);
    return false;
  }
  CVyrImageRasterAndInformation& image = m_ImageForMultiStream[side];
  if (image.GetSize() != 0) {
    image.CVyrDetectedInformation::Release();
    if (!image.SetSize(0)) return false;
  }
  CLogFile::Printf("DiscardImageFromEditImageFilter end");
  return true;
}
