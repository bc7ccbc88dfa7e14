// The writers walk the samples of the first line once and format each with
// snprintf into one buffer, which goes to the file in a single write: cost
// linear in the samples, one system call per file.
#include "calibration/OneLineImageLogs.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include "foundation/log/LogFile.h"
#include "platform/Platform.h"

namespace {

// The local time of day with milliseconds. std::localtime shares one
// result between its callers, so they take turns.
struct TimeOfDay {
  int hour;
  int minute;
  int second;
  int millisecond;
};

TimeOfDay LocalTimeOfDay() {
  static std::mutex guard;
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::lock_guard<std::mutex> hold(guard);
  const std::tm* local = std::localtime(&seconds);
  if (local == nullptr) return {0, 0, 0, static_cast<int>(milliseconds)};
  return {local->tm_hour, local->tm_min, local->tm_sec, static_cast<int>(milliseconds)};
}

std::string FileNameOf(const char* format, const char* name) {
  const TimeOfDay time = LocalTimeOfDay();
  char file[vyr::platform::kMaxPath];
  std::snprintf(file, sizeof(file), format, name != nullptr ? name : "", time.hour, time.minute, time.second,
                time.millisecond);
  return vyr::platform::JoinPath(vyr::platform::TempFolder(), file);
}

constexpr const char* kImageLogFormat = "%s%02d%02d%02d.%03d.log";
constexpr const char* kOneLineLogFormat = "OneLineImage_%s%02d%02d%02d.%03d.log";

// The lines of one file, written at once; a file that cannot be made is
// left out without a word.
class LogText {
 public:
  void Line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char line[160];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    if (length > 0) m_text.append(line, static_cast<size_t>(std::min<int>(length, sizeof(line) - 1)));
  }
  void WriteTo(const std::string& path) const {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return;
    if (!m_text.empty()) std::fwrite(m_text.data(), 1, m_text.size(), file);
    std::fclose(file);
  }

 private:
  std::string m_text;
};

uint16_t Sample16(const uint8_t* bytes, uint64_t index) {
  uint16_t sample;
  std::memcpy(&sample, bytes + index * 2, sizeof(sample));
  return sample;
}

}  // namespace

std::string OneLineImageLogPath(const char* name) { return FileNameOf(kImageLogFormat, name); }

void WriteImageLog(CVyrImageRaster& image, const char* name) {
  const uint64_t samples = uint64_t{image.GetSpp()} * image.GetWidth();
  const uint8_t* bytes = image.GetPtr();
  const uint64_t size = bytes != nullptr ? image.GetSize() : 0;
  LogText text;
  if (image.GetBps() == 8) {
    for (uint64_t i = 0; i < std::min(samples, size); ++i) text.Line("%d\r\n", bytes[i]);
  } else {
    for (uint64_t i = 0; i < std::min(samples, size / 2); ++i) text.Line("%d\r\n", Sample16(bytes, i));
  }
  text.WriteTo(FileNameOf(kImageLogFormat, name));
}

void WriteTwoImageLog(CVyrImageRaster& first, CVyrImageRaster& second, const char* name) {
  const uint64_t width = first.GetWidth();
  const uint32_t spp = first.GetSpp();
  const bool lineOrder = first.GetRGBOrder() == static_cast<uint32_t>(LINE_ORDER);
  // The samples walked: one per sample of the line, except for a pixel-order
  // image of two or more than three samples, which writes none.
  uint64_t samples = 0;
  if (lineOrder) {
    samples = width * spp;
  } else if (spp == 1 || spp == 3) {
    samples = width * spp;
  }
  const uint8_t* a = first.GetPtr();
  const uint8_t* b = second.GetPtr();
  const uint64_t needed = samples * 2;
  if (samples != 0 && (a == nullptr || b == nullptr || first.GetSize() < needed || second.GetSize() < needed)) {
    LogError("WriteTwoImageLog, %s: the images hold %u and %u bytes, %llu are needed", name != nullptr ? name : "",
             first.GetSize(), second.GetSize(), static_cast<unsigned long long>(needed));
    return;
  }
  LogText text;
  if (!lineOrder && spp == 3) {
    for (uint64_t pixel = 0; pixel < width; ++pixel) {
      const uint64_t s = pixel * 3;
      text.Line("%d\t%d\t%d\t%d\t%d\t%d\r\n", Sample16(a, s), Sample16(a, s + 1), Sample16(a, s + 2), Sample16(b, s),
                Sample16(b, s + 1), Sample16(b, s + 2));
    }
  } else {
    for (uint64_t s = 0; s < samples; ++s) text.Line("%d\t%d\r\n", Sample16(a, s), Sample16(b, s));
  }
  text.WriteTo(FileNameOf(kImageLogFormat, name));
}

void WriteOneLineImageLog(rst::CVyrRaster& raster, const char* name) {
  const uint8_t* bytes = raster.GetPtr();
  const uint64_t values = bytes != nullptr ? raster.GetSize() / 2 : 0;
  LogText text;
  for (uint64_t i = 0; i < values; ++i) text.Line("%d\r\n", Sample16(bytes, i));
  text.WriteTo(FileNameOf(kOneLineLogFormat, name));
}
