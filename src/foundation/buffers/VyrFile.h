// A thin wrapper of an open file.
//
// The open, access and disposition values are those of the system's file
// API on every platform, so that callers written against them keep their
// meaning. Reads and writes go straight to the system (no buffering in this
// process), so another reader of the file sees every byte once Write has
// returned. Flush is rate-limited: it only hands the file to the system once
// more than 1024 bytes were written since the last flush.
#pragma once

#include <cstdint>
#include <cstdio>

class CVyrFile {
 public:
  // Access rights.
  static constexpr uint32_t kGenericRead = 0x80000000u;
  static constexpr uint32_t kGenericWrite = 0x40000000u;
  // Dispositions.
  static constexpr uint32_t kCreateNew = 1;
  static constexpr uint32_t kCreateAlways = 2;
  static constexpr uint32_t kOpenExisting = 3;
  static constexpr uint32_t kOpenAlways = 4;
  static constexpr uint32_t kTruncateExisting = 5;
  // Flags and attributes (kept for the callers; the portable open ignores
  // them).
  static constexpr uint32_t kAttributeArchive = 0x20;
  // Move methods of SetPointer.
  static constexpr uint32_t kFileBegin = 0;
  static constexpr uint32_t kFileCurrent = 1;
  static constexpr uint32_t kFileEnd = 2;

  static constexpr uint64_t kFlushThreshold = 1024;

  CVyrFile() = default;
  virtual ~CVyrFile();
  CVyrFile(const CVyrFile&) = delete;
  CVyrFile& operator=(const CVyrFile&) = delete;

  // Creates (or truncates) the file for the given access.
  bool Open(const char* pszFileName, uint32_t dwAccess);
  bool Open(const char* pszFileName, uint32_t dwAccess, uint32_t dwDisposition, uint32_t dwFlags);
  // Creates (or truncates) the file for reading and writing.
  bool OpenReadWrite(const char* pszFileName);

  // Bytes transferred; 0 when closed or on failure.
  uint32_t Write(const void* pSrc, uint32_t n);
  uint32_t Read(void* pDst, uint32_t n);
  // Moves the file pointer; a pointer beyond the end is allowed (the gap
  // reads as zeros once something is written behind it).
  bool SetPointer(int64_t distance, uint32_t dwMoveMethod);

  bool Flush();
  bool Close();
  bool IsOpen() const { return m_pFile != nullptr; }
  bool IsClosed() const { return m_pFile == nullptr; }
  uint64_t GetUnflushedByteCount() const { return m_nUnflushed; }

 private:
  enum class LastOp { None, Read, Write };
  // A stream that switches between reading and writing must be repositioned
  // in between.
  void PrepareFor(LastOp op);

  std::FILE* m_pFile = nullptr;
  uint64_t m_nUnflushed = 0;
  LastOp m_lastOp = LastOp::None;
};
