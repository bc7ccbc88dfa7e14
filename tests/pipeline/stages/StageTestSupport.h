// Helpers of the band and page stage tests: a settings model, the message
// sets the preprocess and band stages send, the stage's real queues with a
// run to the batch's end on the test's thread, and a short text for every
// message that comes out.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "filterbase/FilterTestModel.h"
#include "foundation/messages/VyrErrorMsg.h"
#include "foundation/messages/VyrImgMsg.h"
#include "foundation/messages/VyrMsgQueue.h"
#include "foundation/messages/VyrProcess.h"
#include "foundation/messages/VyrSemaphoreMsg.h"
#include "settings/HostRecords.h"

namespace stagetest {

using filtertest::B;
using filtertest::Bytes;
using filtertest::D;
using filtertest::F;
using filtertest::S;

using Messages = std::vector<std::unique_ptr<CVyrMsg>>;

// A settings model for the stages: host and scanner windows at 300 dpi,
// the host's SCAN data simplex or duplex.
class StageModel : public filtertest::FilterModel {
 public:
  StageModel(uint32_t front, uint32_t back, bool hostDuplex, bool scannerDuplex) {
    Layout(front, back, hostDuplex, scannerDuplex);
  }

  void Layout(uint32_t front, uint32_t back, bool hostDuplex, bool scannerDuplex) {
    SetWindows(front, back);
    for (uint32_t source : {D, S}) {
      for (uint32_t side : {F, B}) {
        for (uint32_t window = 0; window < Model().GetWindowCount(source, side); ++window) {
          SetResolution(source, side, window, 300, 300);
          SetArea(source, side, window, 0, 0, 1200, 1200);
        }
      }
    }
    SetScanData(D, hostDuplex);
    SetScanData(S, scannerDuplex);
  }
  void SetFlag8(uint32_t side, uint32_t window, uint32_t flag) { Driver(side, window).dwFlags8 |= flag; }
  void SetPrescan(uint32_t side) { Driver(side, 0).dwFlags24 |= kFlag24Prescan; }
  void SetHoleRemoval() { SetFlag8(F, 0, kFlag8HoleRemoval); }
  void SetFolio() { SetFlag8(F, 0, kFlag8Folio); }
  void SetCompression(uint32_t side, uint32_t window, uint32_t type, uint32_t argument) {
    SetWindowField(D, side, window, CVyrWindowData::CompType, type);
    SetWindowField(D, side, window, CVyrWindowData::CompressionArgument, argument);
  }
  void SetBrightnessContrast(uint32_t side, uint32_t window, uint32_t brightness, uint32_t contrast) {
    SetWindowField(D, side, window, CVyrWindowData::Brightness, brightness);
    SetWindowField(D, side, window, CVyrWindowData::Contrast, contrast);
  }
  uint32_t Brightness(uint32_t side, uint32_t window) {
    return Model().WindowDataAt(D, side, window)->GetValue(CVyrWindowData::Brightness);
  }
  uint32_t Contrast(uint32_t side, uint32_t window) {
    return Model().WindowDataAt(D, side, window)->GetValue(CVyrWindowData::Contrast);
  }
  // The host's feed settings, of the host's record size.
  void SetBlankPageBatchSeparation(uint32_t value, uint64_t recordSize = kFeedSettingsSize) {
    SCANFEEDSETTINGS feed{};
    feed.cbSize = recordSize;
    feed.nBlankPageBatchSep = value;
    ASSERT_TRUE(Model().StoreScanFeedSettings(&feed));
  }
  void SetBatch() { SetReadControl(D, F, 0, CVyrDefineScanModeData::Batch, 1); }
  // Window 0 of the side becomes a window added for detection: the host's
  // one window (1) asks barcodes on a dithered image, which gets a binary
  // detection window of its own.
  void AddBarcodeDetectionWindow(uint32_t side) {
    Model().m_HostWindowCount[side] = Model().GetWindowCount(D, side) - 1;
    const uint32_t host = Model().GetWindowCount(D, side) - 1;
    SetWindowField(D, side, host, CVyrWindowData::ImageComposition, CVyrWindowData::kCompositionDithered);
    DETECTBARCODEINFO barcode{};
    barcode.cbSize = sizeof(barcode);
    SCANFILTERSETTINGS record = Driver(side, host);
    record.lpDetectBarcodeInfo = &barcode;
    ASSERT_TRUE(Model().StoreScanFilterSettings(D, side, host, &record));
    ASSERT_TRUE(Model().GetDetectionWindowInfo(side, 0, nullptr));
  }
};

// ---------------------------------------------------------------- messages

inline void SetKeys(CVyrImageRasterAndInformation& image, uint32_t side, uint32_t window, uint32_t feeding = 0) {
  filtertest::SetKeys(image, static_cast<int32_t>(side), static_cast<int32_t>(window), static_cast<int32_t>(feeding));
}

inline CVyrMsg* PreImageInformation(uint32_t side, uint32_t window = 0, uint32_t feeding = 0) {
  auto* msg = new CVyrImgMsg(VYR_MSG_PRE_IMAGE_INFORMATION);
  auto* image = new CVyrImageRasterAndInformation;
  image->m_vyrImageInfo.lWidth = 32;
  image->m_vyrImageInfo.lHeight = 8;
  image->m_vyrImageInfo.lBps = 8;
  image->m_vyrImageInfo.lSpp = 1;
  SetKeys(*image, side, window, feeding);
  msg->reset(image);
  return msg;
}

// A gray page of 32 x 8 pixels whose bytes all are `fill`.
inline CVyrImageRasterAndInformation* Page(uint32_t side, uint32_t window, uint8_t fill, uint32_t feeding = 0) {
  auto* image = new CVyrImageRasterAndInformation;
  EXPECT_TRUE(image->CreateImage(32, 8, 8));
  image->SetXResolution(300);
  image->SetYResolution(300);
  std::memset(image->GetPtr(), fill, image->GetSize());
  SetKeys(*image, side, window, feeding);
  return image;
}

inline CVyrMsg* ImageMessage(CVyrImageRasterAndInformation* image) {
  auto* msg = new CVyrImgMsg(VYR_MSG_IMAGE);
  msg->reset(image);
  return msg;
}

inline CVyrMsg* Plain(uint32_t type) { return new CVyrMsg(type); }
inline CVyrMsg* ScanSide(uint32_t side) { return new CVyrTagLongMsg(VYR_SCANSIDE, side); }
inline CVyrErrorMsg* ErrorMessage(uint32_t key, uint32_t asc, uint32_t ascq = 0) {
  auto* msg = new CVyrErrorMsg;
  CVyrRequestSenseData sense;
  EXPECT_TRUE(sense.SetValue(CVyrRequestSenseData::SenseKey, key));
  EXPECT_TRUE(sense.SetValue(CVyrRequestSenseData::ASC, asc));
  EXPECT_TRUE(sense.SetValue(CVyrRequestSenseData::ASCQ, ascq));
  msg->SetSenseData(sense);
  return msg;
}
inline CVyrMsg* ImageInfoEnd(CVyrMsg* error = nullptr) { return new CVyrImageInfoEndMsg(error); }

// The seven messages of one side as the preprocess stage sends them; the
// band stage's sets have the same shape. An error page's image-info end
// carries the scanner's error.
inline std::vector<CVyrMsg*> SideSet(uint32_t side, uint32_t window, uint8_t fill, uint32_t feeding = 0,
                                     CVyrMsg* error = nullptr) {
  return {PreImageInformation(side, window, feeding),
          Plain(VYR_MSG_IMAGE_START),
          ScanSide(side),
          ImageMessage(Page(side, window, fill, feeding)),
          Plain(VYR_MSG_IMAGE_DONE),
          Plain(VYR_MSG_IMAGEINFO_START),
          ImageInfoEnd(error)};
}

// ---------------------------------------------------------------- descriptions

inline std::string SideLetter(int32_t side) { return side == 0 ? "F" : side == 1 ? "B" : "?"; }

inline std::string KeysOf(const CVyrImageRasterAndInformation* image) {
  const ADDITIONALIMAGEINFORMATION* info = image != nullptr ? image->GetAdditionalImageInformation() : nullptr;
  if (info == nullptr) return "-";
  return SideLetter(info->nSide) + std::to_string(info->nWindowID);
}

// "pre F0", "start", "side 1", "image B1", "done", "istart", "iend",
// "iend error", "error 7/01", "result 2", "batchdone", ...
inline std::string Describe(const CVyrMsg* msg) {
  const auto* image = dynamic_cast<const CVyrImgMsg*>(msg);
  switch (msg->GetType()) {
    case VYR_MSG_PRE_IMAGE_INFORMATION:
      return "pre " + KeysOf(image != nullptr ? image->Get() : nullptr);
    case VYR_MSG_IMAGE_START:
      return "start";
    case VYR_MSG_IMAGE:
      return "image " + KeysOf(image != nullptr ? image->Get() : nullptr);
    case VYR_MSG_IMAGE_DONE:
      return "done";
    case VYR_MSG_IMAGEINFO_START:
      return "istart";
    case VYR_MSG_IMAGEINFO_END: {
      const auto* end = dynamic_cast<const CVyrImageInfoEndMsg*>(msg);
      return end != nullptr && end->GetErrMsg() != nullptr ? "iend error" : "iend";
    }
    case VYR_MSG_TAG_LONG: {
      const auto* tagged = dynamic_cast<const CVyrTagLongMsg*>(msg);
      if (tagged == nullptr) return "long?";
      return tagged->GetTagID() == VYR_SCANSIDE ? "side " + std::to_string(tagged->GetValue())
                                                : "long " + std::to_string(tagged->GetTagID());
    }
    case VYR_MSG_TAG_POINTER: {
      const auto* tagged = dynamic_cast<const CVyrTagMsg*>(msg);
      return "pointer " + (tagged != nullptr ? std::to_string(tagged->GetTagID()) : std::string("?"));
    }
    case VYR_MSG_ERROR: {
      const auto* error = dynamic_cast<const CVyrErrorMsg*>(msg);
      if (error == nullptr) return "error?";
      char text[32];
      std::snprintf(text, sizeof(text), "error %X/%02X", error->GetSenseData().GetValue(CVyrRequestSenseData::SenseKey),
                    error->GetSenseData().GetValue(CVyrRequestSenseData::ASC));
      return text;
    }
    case VYR_MSG_SCANNING_RESULT: {
      const auto* result = dynamic_cast<const CVyrScanningResultMsg*>(msg);
      return "result " + (result != nullptr ? std::to_string(result->GetScanningResult().dwAnswer) : std::string("?"));
    }
    case VYR_MSG_BATCH_DONE:
      return "batchdone";
    case VYR_MSG_BATCH_START:
      return "batchstart";
    case VYR_MSG_SEMAPHORE:
      return "semaphore";
    case VYR_MSG_SHADING_DATA:
      return "shading";
    case VYR_MSG_BACKGROUND_IMAGE_DATA:
      return "background";
    default:
      return "type " + std::to_string(msg->GetType());
  }
}

inline std::vector<std::string> Describe(const Messages& messages) {
  std::vector<std::string> texts;
  for (const auto& msg : messages) texts.push_back(Describe(msg.get()));
  return texts;
}

// The stage's real queues: what the test feeds in, what comes out, and the
// error word the pipeline's stages share.
class StageQueues {
 public:
  static constexpr uint32_t kSlots = 2000;

  StageQueues() {
    EXPECT_TRUE(input.Create(kSlots));
    EXPECT_TRUE(output.Create(kSlots));
  }

  void Feed(CVyrMsg* msg) { ASSERT_TRUE(input.Push(msg, 0)); }
  void Feed(const std::vector<CVyrMsg*>& messages) {
    for (CVyrMsg* msg : messages) Feed(msg);
  }
  // Hands the stage its queues' error word, feeds batch-done and runs the
  // stage's loop on this thread to the batch's end.
  void RunToEnd(CVyrProcess& stage) {
    stage.SetErrorThreadIdPointer(&errorWord);
    Feed(Plain(VYR_MSG_BATCH_DONE));
    stage.ExecuteProcess();
  }
  Messages Take() {
    Messages messages;
    while (!output.IsEmpty()) {
      CVyrMsg* msg = nullptr;
      output.Pop(msg, 0);
      if (msg != nullptr) messages.emplace_back(msg);
    }
    return messages;
  }

  CVyrMsgQueue input;
  CVyrMsgQueue output;
  std::atomic<uint32_t> errorWord{0};
};

// The messages of a run whose description is `text`.
inline std::vector<const CVyrMsg*> Find(const Messages& messages, const std::string& text) {
  std::vector<const CVyrMsg*> found;
  for (const auto& msg : messages)
    if (Describe(msg.get()) == text) found.push_back(msg.get());
  return found;
}

inline CVyrImageRasterAndInformation* ImageIn(const CVyrMsg* msg) {
  const auto* carrier = dynamic_cast<const CVyrImgMsg*>(msg);
  return carrier != nullptr ? carrier->Get() : nullptr;
}

}  // namespace stagetest
