// Helpers of the page and preprocess filter tests: a settings model with
// one window per side at 300 dpi, a queue for the delivered pages, and the
// messages taken out of it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "filterbase/FilterTestModel.h"
#include "filters/VyrEditPageFilter.h"
#include "foundation/messages/VyrImgMsg.h"
#include "foundation/messages/VyrMsgQueue.h"

namespace pagetest {

using namespace filtertest;

constexpr uint32_t kG4 = 3;
constexpr uint32_t kJpeg = 128;

// One window per side, host and scanner at 300 dpi, an A4-like window of
// 9920 x 14030 MUD (1200 per inch).
inline void PrepareModel(FilterModel& m) {
  m.SetWindows(1, 1);
  for (uint32_t source : {D, S}) {
    for (uint32_t side : {F, B}) {
      m.SetResolution(source, side, 0, 300, 300);
      m.SetArea(source, side, 0, 0, 0, 9920, 14030);
    }
  }
}

inline void SetCompression(FilterModel& m, uint32_t type, uint32_t argument = 0, uint32_t side = F) {
  m.SetWindowField(D, side, 0, CVyrWindowData::CompType, type);
  m.SetWindowField(D, side, 0, CVyrWindowData::CompressionArgument, argument);
}

// A page of the given depth for side 0, window 0.
inline CVyrImageRasterAndInformation* NewPage(int32_t width, int32_t height, int32_t bitsPerPixel, int32_t xres = 300,
                                              int32_t yres = 300) {
  auto* page = new CVyrImageRasterAndInformation;
  MakeImage(*page, width, height, bitsPerPixel, xres, yres);
  SetKeys(*page, 0, 0);
  return page;
}

// A log line that begins with `prefix` (for lines that carry a number).
inline bool HasLineStarting(const vyrtest::LogCapture& log, const std::string& prefix) {
  for (const std::string& text : log.Texts()) {
    if (text.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// The images the filter pushed, in order (owned by the caller).
class Delivered {
 public:
  Delivered() { EXPECT_TRUE(m_queue.Create(10000)); }
  CVyrMsgQueue* Queue() { return &m_queue; }
  std::vector<std::unique_ptr<CVyrImageRasterAndInformation>> Take() {
    std::vector<std::unique_ptr<CVyrImageRasterAndInformation>> images;
    while (!m_queue.IsEmpty()) {
      CVyrMsg* message = nullptr;
      if (!m_queue.Pop(message, 0)) break;
      auto* image = dynamic_cast<CVyrImgMsg*>(message);
      EXPECT_NE(image, nullptr);
      if (image != nullptr && image->Get() != nullptr) images.emplace_back(image->Detach());
      delete message;
    }
    return images;
  }
  // Every delivered byte, the chunks joined.
  std::vector<uint8_t> TakeBytes() {
    std::vector<uint8_t> bytes;
    for (auto& image : Take()) {
      const uint8_t* data = image->GetPtr();
      bytes.insert(bytes.end(), data, data + image->GetSize());
    }
    return bytes;
  }

 private:
  CVyrMsgQueue m_queue;
};

}  // namespace pagetest
