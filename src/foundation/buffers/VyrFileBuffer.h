// A byte buffer whose bytes live in a temporary file.
//
// Used for pages too large to keep in memory. The temporary file is made on
// the first SetSize and deleted when the buffer is destroyed. The buffer
// keeps a logical size of its own: SetSize neither cuts nor extends the
// file, which grows only by writing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/buffers/VyrBufferBase.h"
#include "foundation/buffers/VyrFile.h"

namespace rst {

class CVyrFileBuffer : public CVyrBufferBase {
 public:
  static constexpr size_t kMaxPath = 260;

  CVyrFileBuffer();
  ~CVyrFileBuffer() override;
  CVyrFileBuffer(const CVyrFileBuffer&) = delete;
  CVyrFileBuffer& operator=(const CVyrFileBuffer&) = delete;

  uint32_t GetBufferTypeID() const override { return FILEBUFFER; }
  uint32_t Read(void* pDst, uint32_t n) override;
  uint32_t Write(const void* pSrc, uint32_t n) override;
  uint32_t ReadAndRelease(void* pDst, uint32_t n) override { return 0; }
  bool SetSize(uint32_t n) override;
  uint32_t GetSize() const override { return m_nSize; }
  void Clear() override {}
  uint8_t* GetPtr() override { return nullptr; }
  bool Append(CVyrBufferBase*& pBuffer) override;
  CVyrBufferBase* DetachFirstBlock() override { return nullptr; }
  uint32_t GetRemainingSize() const override { return m_nPosition <= m_nSize ? m_nSize - m_nPosition : 0; }
  bool Seek(int32_t offset, int32_t origin, uint32_t* pMoved = nullptr) override;

  uint32_t GetPosition() const { return m_nPosition; }
  // The temporary file's path; empty until the file is first needed.
  const char* GetFilePath() const { return m_szPath; }
  bool IsFileOpen() const { return m_file.IsOpen(); }

 private:
  bool OpenFile();
  bool SetFilePointerToPosition(uint32_t nMovedForward);
  bool SeekTo(uint32_t nPosition);
  bool AppendInChunks(CVyrBufferBase& source);

  char m_szPath[kMaxPath];
  CVyrFile m_file;
  uint32_t m_nPosition = 0;
  uint32_t m_nSize = 0;
};

}  // namespace rst
