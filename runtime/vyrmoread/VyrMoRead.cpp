// The MICR line reader's object and entry point: the request checked
// before a byte of the page is read, the reading kept (under a lock: the
// object is the process's one) for the Get calls. No exception leaves the
// library.
#define VYR_MOREAD_IMPLEMENTATION
#include "runtime/vyrmoread/VyrMoReadApi.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "runtime/support/MicrLine.h"

namespace {

class MocrReader final : public IVyrMocrReader {
 public:
  int32_t Decode(const VYRMOCRREQUEST* request) override {
    // The size is tested before lpPage is read. A larger cbSize is accepted, and only the fields
    // known here are used.
    if (request == nullptr || request->cbSize < kVyrMocrRequestSize || request->lpPage == nullptr) {
      return VYRMOCR_E_REQUEST;
    }
    vyrrt::RasterView view;
    if (vyrrt::ReadRaster(request->lpPage, vyrrt::RasterFormats{true, true, true}, view) != vyrrt::RasterFault::None) {
      return VYRMOCR_E_IMAGE;
    }
    const uint32_t band = request->dwBandLines != 0 ? request->dwBandLines : vyrrt::MicrBandLines(view.yResolution);
    // Checks the derived height as well as the caller's: on a page shorter than the default band
    // the request is refused, not trimmed.
    if (band == 0 || band > view.height) return VYRMOCR_E_REQUEST;
    try {
      const vyrrt::PixelArea page{0, 0, view.width, view.height};
      vyrrt::MicrReading reading = vyrrt::ReadMicrBand(view, page, band);
      // The slow reading is done before the lock is taken, so Get calls wait only for the move. A
      // Decode that fails earlier leaves the previous reading available.
      std::lock_guard<std::mutex> lock(m_mutex);
      m_reading = std::move(reading);
      return VYRMOCR_OK;
    } catch (const std::bad_alloc&) {
      return VYRMOCR_E_MEMORY;
    } catch (...) {
      return VYRMOCR_E_INTERNAL;
    }
  }

  int32_t GetString(char* buffer, uint32_t* length, uint32_t field, uint32_t terminate) override {
    if (length == nullptr || field > 1) return VYRMOCR_E_FIELD;
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string& text = field == 0 ? m_reading.best : m_reading.second;
    if (buffer == nullptr) {
      *length = static_cast<uint32_t>(text.size());
      return VYRMOCR_OK;
    }
    // *length is the capacity on entry and the count on return. With 30 characters, a capacity of
    // 10 copies 10 and adds no NUL; a capacity of 31 copies 30 and can put the NUL at index 30,
    // which is not counted.
    const auto copied = static_cast<uint32_t>(std::min<size_t>(text.size(), *length));
    std::memcpy(buffer, text.data(), copied);
    if (terminate != 0 && copied < *length) buffer[copied] = '\0';
    *length = copied;
    return VYRMOCR_OK;
  }

  // Takes no lock itself: the call it forwards to does, and a std::mutex must not be locked twice
  // by one thread.
  int32_t GetString(char* buffer, uint32_t* length, uint32_t field) override {
    return GetString(buffer, length, field, 0);
  }

  int32_t GetConfidential(uint32_t* values, uint32_t* byteCount, uint32_t field) override {
    if (byteCount == nullptr || field > 1) return VYRMOCR_E_FIELD;
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::vector<uint8_t>& scores = field == 0 ? m_reading.bestScores : m_reading.secondScores;
    if (values == nullptr) {
      *byteCount = static_cast<uint32_t>(scores.size() * sizeof(uint32_t));
      return VYRMOCR_OK;
    }
    // Capacity is in bytes and rounds down to whole values: 10 bytes hold 2 confidences, and 8 is
    // reported back.
    const size_t count = std::min<size_t>(scores.size(), *byteCount / sizeof(uint32_t));
    for (size_t i = 0; i < count; ++i) values[i] = scores[i];
    *byteCount = static_cast<uint32_t>(count * sizeof(uint32_t));
    return VYRMOCR_OK;
  }

 private:
  // Guards m_reading for one call at a time; a Decode between two Get calls changes what the
  // second one returns.
  std::mutex m_mutex;
  vyrrt::MicrReading m_reading;
};

}  // namespace

IVyrMocrReader* CreateVyrMocrInstance() {
  try {
    // Built on the first call, once even when threads race. If construction throws, the caller
    // gets null and a later call tries again.
    static MocrReader reader;
    return &reader;
  } catch (...) {
    return nullptr;
  }
}
