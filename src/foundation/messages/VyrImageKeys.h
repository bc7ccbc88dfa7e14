// What the stages read of a message's image: the side, the window and the
// feeding type of its additional image information.
#pragma once

#include <cstdint>

#include "foundation/messages/VyrImgMsg.h"

namespace vyrstage {

constexpr uint32_t kFrontSide = 0;
constexpr uint32_t kBackSide = 1;
constexpr uint32_t kSideCount = 2;

// 0 each when the image or its additional information is absent.
struct ImageKeys {
  int32_t side = 0;
  int32_t window = 0;
  int32_t feedingType = 0;
  bool present = false;  // the image has additional information

  // The side indexes the stages' stores and saved images.
  bool IsKnownSide() const { return side >= 0 && side < static_cast<int32_t>(kSideCount); }
};

inline ImageKeys ImageKeysOf(const CVyrImageRasterAndInformation* image) {
  ImageKeys keys;
  const ADDITIONALIMAGEINFORMATION* info = image != nullptr ? image->GetAdditionalImageInformation() : nullptr;
  if (info == nullptr) return keys;
  keys.side = info->nSide;
  keys.window = info->nWindowID;
  keys.feedingType = info->nfeedingType;
  keys.present = true;
  return keys;
}

// Of the image a pre-image information or image message carries.
inline ImageKeys ImageKeysOf(const CVyrMsg* msg) {
  const auto* carrier = dynamic_cast<const CVyrImgMsg*>(msg);
  return ImageKeysOf(carrier != nullptr ? carrier->Get() : nullptr);
}

}  // namespace vyrstage
