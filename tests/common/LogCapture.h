// Captures the log lines written while it lives (through the log's test sink).
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/log/LogFile.h"

namespace vyrtest {

class LogCapture {
 public:
  struct Line {
    uint32_t level;
    std::string text;
  };

  LogCapture() { CLogFile::SetLineSinkForTesting(&LogCapture::Sink, this); }
  ~LogCapture() { CLogFile::SetLineSinkForTesting(nullptr, nullptr); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<Line> Lines() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const Line& line : Lines()) texts.push_back(line.text);
    return texts;
  }
  bool Contains(const std::string& text) const {
    auto texts = Texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  // A line of exactly that level and text.
  bool Has(uint32_t level, const std::string& text) const {
    for (const Line& line : Lines())
      if (line.level == level && line.text == text) return true;
    return false;
  }
  // Index of the first line with that text, or -1.
  int IndexOf(const std::string& text) const {
    const std::vector<Line> lines = Lines();
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].text == text) return static_cast<int>(i);
    return -1;
  }
  // Waits until a line with exactly that text has been written, by any
  // thread. False only when it never came: a guard against a hang that no
  // passing test reaches.
  bool WaitFor(const std::string& text) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_written.wait_for(lock, std::chrono::minutes(2), [&] {
      return std::any_of(m_lines.begin(), m_lines.end(), [&](const Line& line) { return line.text == text; });
    });
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
  }

 private:
  static void Sink(void* context, uint32_t level, const char* text) {
    auto* self = static_cast<LogCapture*>(context);
    std::lock_guard<std::mutex> lock(self->m_mutex);
    self->m_lines.push_back({level, text});
    self->m_written.notify_all();
  }

  mutable std::mutex m_mutex;
  mutable std::condition_variable m_written;
  std::vector<Line> m_lines;
};

}  // namespace vyrtest
