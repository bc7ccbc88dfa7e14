// What the band and page stages read of a message's image: the side, the
// window and the feeding type of its additional image information
// (foundation/messages/VyrImageKeys.h), and the names the logs give them.
#pragma once

#include <cstdint>

#include "foundation/messages/VyrImageKeys.h"

namespace vyrstage {

// The feeding type of the flatbed.
constexpr uint32_t kFlatbedFeeding = 1;

inline const char* SideName(uint32_t side) { return side == kFrontSide ? "Front" : "Back"; }
inline const char* TrueFalse(bool value) { return value ? "TRUE" : "FALSE"; }

// The image carried, or null.
inline CVyrImageRasterAndInformation* ImageOf(CVyrMsg* msg) {
  auto* carrier = dynamic_cast<CVyrImgMsg*>(msg);
  return carrier != nullptr ? carrier->Get() : nullptr;
}

}  // namespace vyrstage
