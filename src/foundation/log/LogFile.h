// The process-wide diagnostic log.
//
// Every line is formatted here and handed to the log library (vyrjournal),
// which decides per level whether it is recorded and how it is decorated.
// The level question comes before formatting, so a switched-off level costs
// one library call. No write changes the caller's last-error value.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#if defined(__GNUC__)
#if defined(__MINGW32__)
#define VYR_PRINTF_FORMAT(fmt, args) __attribute__((format(gnu_printf, fmt, args)))
#else
#define VYR_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#endif
#else
#define VYR_PRINTF_FORMAT(fmt, args)
#endif

class CLogFile {
 public:
  static constexpr uint32_t kLevelInfo = 1;
  static constexpr uint32_t kLevelError = 3;
  static constexpr uint32_t kLevelImageData = 5;
  static constexpr size_t kLineBufferSize = 1024;

  // The instance, created on first use; null only when allocation fails.
  // The write operations are static: they do not depend on the instance,
  // so a null instance still logs.
  static CLogFile* GetInstance();
  static void DeleteInstance();

  static bool Printf(const char* format, ...) VYR_PRINTF_FORMAT(1, 2);
  static bool VPrintfError(const char* format, va_list args) VYR_PRINTF_FORMAT(1, 0);
  // One line at any level, formatted from an argument list.
  static bool VPrintfLevel(uint32_t level, const char* format, va_list args) VYR_PRINTF_FORMAT(2, 0);
  // Hands an already formatted text to the library as it stands.
  static bool WriteText(uint32_t level, const char* text);

  static bool IsLevelEnabled(uint32_t level);
  static bool IsInfoEnabled();
  static bool IsErrorEnabled();

  static bool SetThreadName(const char* name);
  static bool RemoveThreadName();

  // Asks the library for its folder and appends `fileName` to it. Dumps of
  // raw image data go beside that file.
  bool SetLogPath(const char* fileName);
  const char* GetLogPath() const { return m_szLogPath; }

  // Tests route every line to a sink of their own instead of the library.
  // While a sink is set, every level counts as enabled.
  using LineSink = void (*)(void* context, uint32_t level, const char* text);
  static void SetLineSinkForTesting(LineSink sink, void* context);

  // Tests name the log file without the log library.
  void SetLogPathForTesting(const char* path);

 private:
  CLogFile();
  ~CLogFile() = default;

  char m_szLogPath[260];
};

// The error-level line of a source file's failures.
bool LogError(const char* format, ...) VYR_PRINTF_FORMAT(1, 2);
