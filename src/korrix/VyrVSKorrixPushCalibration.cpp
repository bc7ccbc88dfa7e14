// New calibration data for a running scan: after a manually fed sheet the
// scanner thread may calibrate again, and the band filter of the scan takes
// the new shading lines, averages and background images from messages sent
// down the pipeline ahead of the next sheet. Each message carries its own
// copies: the scanner object may calibrate again while they travel.
#include <cstring>
#include <memory>
#include <new>

#include "foundation/log/LogFile.h"
#include "foundation/messages/VyrImgMsg.h"
#include "korrix/VyrVSKorrix.h"
#include "scanner/VyrResultCodes.h"

namespace {

CVyrShadingDataMsg::Record RecordOf(const VYRBACKGROUNDAVERAGE& average) {
  static_assert(sizeof(CVyrShadingDataMsg::Record) == sizeof(VYRBACKGROUNDAVERAGE));
  CVyrShadingDataMsg::Record record{};
  std::memcpy(&record, &average, sizeof(record));
  return record;
}

// A message slot takes its own copy of an image; a side without one (the
// back of a simplex scan) leaves its slot empty.
template <class SetSlot>
bool CopyInto(SetSlot setSlot, CVyrImageRasterAndInformation& image) {
  return image.GetSize() == 0 || setSlot(image);
}

}  // namespace

int32_t CVyrVSKorrix::PushAdjustData() {
  std::unique_ptr<CVyrShadingDataMsg> message(new (std::nothrow) CVyrShadingDataMsg());
  bool made = message != nullptr;
  // Both sides whatever the scan reads: a side without lines travels empty.
  for (int side = 0; made && side < CVyrShadingDataMsg::kSides; ++side) {
    CVyrShadingDataMsg& shading = *message;
    made = CopyInto([&](auto& image) { return shading.SetFirstImage(side, image); }, m_BlackShadingData[side]) &&
           CopyInto([&](auto& image) { return shading.SetSecondImage(side, image); }, m_WhiteShadingData[side]) &&
           shading.SetRecord(side, RecordOf(m_BackGroundAverage[side]));
  }
  if (!made) {
    LogError("CVyrVSKorrix::PushAdjustData, new CVyrShadingDataMsg(VYR_MSG_SHADING_DATA) is failed");
    return kVyrErrorException;
  }
  if (!PushToScanQueue(message.release())) {
    LogError("CVyrVSKorrix::PushAdjustData m_qScanImage.Push((CVyrMsg *)pMsg) failed");
    return kVyrErrorFailed;
  }
  return kVyrSuccess;
}

int32_t CVyrVSKorrix::PushBackgroundImageData() {
  std::unique_ptr<CVyrBackgroundImageDataMsg> message(new (std::nothrow) CVyrBackgroundImageDataMsg());
  bool made = message != nullptr;
  for (int side = 0; made && side < CVyrBackgroundImageDataMsg::kSides; ++side) {
    CVyrBackgroundImageDataMsg& background = *message;
    made = CopyInto([&](auto& image) { return background.SetImage(side, image); }, m_BackgroundImage[side]);
  }
  if (!made) {
    LogError(
        "CVyrVSKorrix::PushBackgroundImageData, new CVyrBackgroundImageDataMsg(VYR_MSG_BACKGROUND_IMAGE_DATA) is "
        "failed");
    return kVyrErrorException;
  }
  if (!PushToScanQueue(message.release())) {
    LogError("CVyrVSKorrix::PushBackgroundImageData m_qScanImage.Push((CVyrMsg *)pMsg) failed");
    return kVyrErrorFailed;
  }
  return kVyrSuccess;
}
