// Helpers for the output-stage tests: a settings model over a registry of
// its own, the page-to-output queue, the host-side sense data, and the
// messages the page stage sends for one side of a sheet.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/blocks/VyrRequestSenseData.h"
#include "foundation/messages/VyrErrorMsg.h"
#include "foundation/messages/VyrImgMsg.h"
#include "foundation/messages/VyrMsgQueue.h"
#include "foundation/messages/VyrSemaphoreMsg.h"
#include "pipeline/VSImageData.h"
#include "pipeline/VyrKorrixDriverProcess.h"
#include "settings/ModelTestSupport.h"

namespace stagetest {

inline std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 9));
  return bytes;
}

// An uncompressed image of `lines` lines of `width` pixels at `bpp` bits,
// filled from `seed`, at the given resolutions, naming its side and window.
inline CVyrImageRasterAndInformation* MakeImage(int32_t width, int32_t lines, int32_t bpp, uint8_t seed,
                                                int32_t side = 0, int32_t window = 0, int32_t xres = 300,
                                                int32_t yres = 300) {
  auto* image = new CVyrImageRasterAndInformation();
  EXPECT_TRUE(image->CreateImage(width, lines, bpp));
  image->SetXResolution(xres);
  image->SetYResolution(yres);
  const std::vector<uint8_t> bytes = Pattern(image->GetSize(), seed);
  if (!bytes.empty()) std::memcpy(image->GetPtr(), bytes.data(), bytes.size());
  ADDITIONALIMAGEINFORMATION info;
  info.nSide = side;
  info.nWindowID = window;
  image->SetAdditionalImageInformation(&info);
  return image;
}

// The bytes of an image, read without consuming them.
inline std::vector<uint8_t> BytesOf(CVyrImageRaster& image) {
  std::vector<uint8_t> bytes(image.GetSize());
  if (!bytes.empty()) {
    EXPECT_TRUE(image.Seek(0, SEEK_SET));
    EXPECT_EQ(image.Read(bytes.data(), static_cast<uint32_t>(bytes.size())), bytes.size());
  }
  return bytes;
}

inline CVyrMsg* ImageMessage(uint32_t type, CVyrImageRasterAndInformation* image) {
  auto* msg = new CVyrImgMsg(type);
  msg->reset(image);
  return msg;
}

template <class T>
CVyrMsg* PointerMessage(uint32_t tag, T* payload) {
  return new CVyrTagPtrMsg<T>(tag, payload);
}

inline CVyrMsg* ErrorMessage(uint32_t key, uint32_t code) {
  auto* msg = new CVyrErrorMsg();
  CVyrRequestSenseData sense;
  EXPECT_TRUE(sense.SetSenseCode(key, code));
  msg->SetSenseData(sense);
  return msg;
}

// One side of a sheet as the page stage sends it: pre-image information,
// image start, scan side, the image messages, image done, image-info start,
// the tagged messages given, image-info end.
struct SideSet {
  int32_t side = 0;
  int32_t window = 0;
  std::vector<CVyrImageRasterAndInformation*> chunks;
  std::vector<CVyrMsg*> results;  // between image-info start and end
};

inline SideSet SideOf(std::vector<CVyrImageRasterAndInformation*> chunks, int32_t side = 0, int32_t window = 0) {
  SideSet set;
  set.side = side;
  set.window = window;
  set.chunks = std::move(chunks);
  return set;
}

inline std::vector<CVyrMsg*> Messages(const SideSet& set) {
  std::vector<CVyrMsg*> out;
  auto* pre = new CVyrImageRasterAndInformation();
  ADDITIONALIMAGEINFORMATION info;
  info.nSide = set.side;
  info.nWindowID = set.window;
  pre->SetAdditionalImageInformation(&info);
  out.push_back(ImageMessage(VYR_MSG_PRE_IMAGE_INFORMATION, pre));
  out.push_back(ImageMessage(VYR_MSG_IMAGE_START, nullptr));
  out.push_back(new CVyrTagLongMsg(VYR_SCANSIDE, static_cast<uint32_t>(set.side)));
  for (CVyrImageRasterAndInformation* chunk : set.chunks) out.push_back(ImageMessage(VYR_MSG_IMAGE, chunk));
  out.push_back(new CVyrMsg(VYR_MSG_IMAGE_DONE));
  out.push_back(new CVyrMsg(VYR_MSG_IMAGEINFO_START));
  for (CVyrMsg* result : set.results) out.push_back(result);
  out.push_back(new CVyrImageInfoEndMsg());
  return out;
}

// The stage over its own queue and model; the batch has begun (Reset).
class StageFixture : public modeltest::ModelFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_queue.Create(64));
    m_queue.DisableTrace();
    m_stage = std::make_unique<CVyrKorrixDriverProcess>(&m_queue, &Model(), &m_sense, nullptr);
    m_stage->Reset();
  }
  void TearDown() override { m_stage.reset(); }

  void Push(CVyrMsg* msg) { ASSERT_TRUE(m_queue.Push(msg, 0)); }
  void Push(const std::vector<CVyrMsg*>& msgs) {
    for (CVyrMsg* msg : msgs) Push(msg);
  }
  void PushSide(SideSet set) { Push(Messages(set)); }
  void PushBatchDone() { Push(new CVyrMsg(VYR_MSG_BATCH_DONE)); }

  // The page of one GetImageData, or null with the code in `code`.
  IVSImageData* Fetch(int32_t* code = nullptr) {
    IVSImageData* page = nullptr;
    const int32_t result = m_stage->GetImageData(&page);
    if (code != nullptr) *code = result;
    return page;
  }

  bool SenseIs(uint32_t key, uint32_t asc, uint32_t ascq) const {
    return m_sense.GetValueOr(CVyrRequestSenseData::SenseKey, 99) == key &&
           m_sense.GetValueOr(CVyrRequestSenseData::ASC, 999) == asc &&
           m_sense.GetValueOr(CVyrRequestSenseData::ASCQ, 999) == ascq;
  }

  CVyrMsgQueue m_queue;
  CVyrRequestSenseData m_sense;
  std::unique_ptr<CVyrKorrixDriverProcess> m_stage;
};

// Records what the host's error notification was told.
struct NotifyRecorder {
  std::vector<int32_t> codes;
  static void Callback(int32_t code, void* context) { static_cast<NotifyRecorder*>(context)->codes.push_back(code); }
};

}  // namespace stagetest
