/*
 * Fills messages with images and hands out pointers to the stored ones. CopyImage works on a
 * single heap image, created on demand, while the shading and background setters duplicate into
 * arrays that are part of the message. Pointers from the array getters are therefore valid only as
 * long as the message lives.
 */
#include "foundation/messages/VyrImgMsg.h"

#include <new>

namespace {
constexpr int32_t kImageCopyFailed = -4996;
}

int32_t CVyrImgMsg::CopyImage(const CVyrImgMsg& source) {
  CVyrImageRasterAndInformation* from = source.Get();
  if (from == nullptr) return kImageCopyFailed;
  if (IsNull()) {
    auto* image = new (std::nothrow) CVyrImageRasterAndInformation();
    if (image == nullptr) return kImageCopyFailed;
    // Attached before the copy, so a failed copy leaves the new image with this message.
    reset(image);
  }
  if (Get() == from) return 0;  // the same image: nothing to copy
  return Get()->Copy(*from) ? 0 : kImageCopyFailed;
}

bool CVyrShadingDataMsg::SetFirstImage(int side, CVyrImageRasterAndInformation& image) {
  // The side is tested first, so a value such as 2 never indexes the array.
  return IsSide(side) && m_FirstImage[side].Duplicate(image);
}

bool CVyrShadingDataMsg::SetSecondImage(int side, CVyrImageRasterAndInformation& image) {
  return IsSide(side) && m_SecondImage[side].Duplicate(image);
}

CVyrImageRasterAndInformation* CVyrShadingDataMsg::GetFirstImage(int side) {
  return IsSide(side) ? &m_FirstImage[side] : nullptr;
}

CVyrImageRasterAndInformation* CVyrShadingDataMsg::GetSecondImage(int side) {
  return IsSide(side) ? &m_SecondImage[side] : nullptr;
}

const CVyrShadingDataMsg::Record* CVyrShadingDataMsg::GetRecord(int side) const {
  return IsSide(side) ? &m_Record[side] : nullptr;
}

bool CVyrShadingDataMsg::SetRecord(int side, const Record& record) {
  if (!IsSide(side)) return false;
  m_Record[side] = record;
  return true;
}

bool CVyrBackgroundImageDataMsg::SetImage(int side, CVyrImageRasterAndInformation& image) {
  return IsSide(side) && m_Image[side].Duplicate(image);
}

CVyrImageRasterAndInformation* CVyrBackgroundImageDataMsg::GetImage(int side) {
  return IsSide(side) ? &m_Image[side] : nullptr;
}
