// Captures the log lines written while it lives (through the log's test sink).
#pragma once

#include <algorithm>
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
  void Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
  }

 private:
  static void Sink(void* context, uint32_t level, const char* text) {
    auto* self = static_cast<LogCapture*>(context);
    std::lock_guard<std::mutex> lock(self->m_mutex);
    self->m_lines.push_back({level, text});
  }

  mutable std::mutex m_mutex;
  std::vector<Line> m_lines;
};

}  // namespace vyrtest
