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

// Keeps the calling thread's last-error value across a scope, also when an
// exception leaves it.
class CLastErrorGuard {
 public:
  CLastErrorGuard();
  ~CLastErrorGuard();
  CLastErrorGuard(const CLastErrorGuard&) = delete;
  CLastErrorGuard& operator=(const CLastErrorGuard&) = delete;

 private:
  uint32_t m_dwLastError;
};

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

  // Asks the library for its folder and appends `fileName` to it.
  bool SetLogPath(const char* fileName);
  const char* GetLogPath() const { return m_szLogPath; }

  // Tests route every line to a sink of their own instead of the library.
  // While a sink is set, every level counts as enabled.
  using LineSink = void (*)(void* context, uint32_t level, const char* text);
  static void SetLineSinkForTesting(LineSink sink, void* context);

  // ---- dumps ----
  // Structured dumps (LogDump.cpp). Each keeps the caller's last-error value.
  // One line of hex text; buffers over 64 bytes show their first and last 32.
  static bool HexDump(const char* title, const void* bytes, size_t length, uint32_t level);
  // A command block with its command name, then its data when given.
  static bool DumpCdb(const char* title, const uint8_t* cdb, const void* data, size_t dataLength);
  // One line describing a pipeline message, then the dumps its type calls for.
  static bool DumpMessage(const char* title, class CVyrMsg* message);
  // One line per present record of a detection-results block; always true.
  static bool DumpDetectedInformation(const struct DETECTEDINFORMATION* block);
  // Appends an image band to a raw image file in the log folder.
  bool DumpRawImage(const char* fileName, class CVyrImageRaster& image);
  // Tests name the log file without the log library.
  void SetLogPathForTesting(const char* path);
  // ---- end dumps ----

 private:
  CLogFile();
  ~CLogFile() = default;

  char m_szLogPath[260];
};

// The error-level line of a source file's failures.
bool LogError(const char* format, ...) VYR_PRINTF_FORMAT(1, 2);
