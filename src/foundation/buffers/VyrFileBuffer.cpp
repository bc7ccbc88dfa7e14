#include "foundation/buffers/VyrFileBuffer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "platform/Platform.h"

namespace rst {

namespace {

// Copies between two files go through a bounded heap block, so a page of
// tens of MB does not need its size again in memory.
constexpr uint32_t kCopyChunk = 1u << 20;

}  // namespace

CVyrFileBuffer::CVyrFileBuffer() { m_szPath[0] = '\0'; }

CVyrFileBuffer::~CVyrFileBuffer() {
  m_file.Close();
  if (m_szPath[0] != '\0') vyr::platform::RemoveFile(m_szPath);
}

bool CVyrFileBuffer::OpenFile() {
  if (m_file.IsOpen()) return true;
  if (m_szPath[0] == '\0') {
    std::string path;
    if (!vyr::platform::CreateTempFileName(vyr::platform::TempFolder(), "QV", path)) return false;
    if (path.size() >= kMaxPath) {
      // The name does not fit; do not leave the file behind.
      vyr::platform::RemoveFile(path);
      return false;
    }
    std::memcpy(m_szPath, path.c_str(), path.size() + 1);
  }
  return m_file.OpenReadWrite(m_szPath);
}

bool CVyrFileBuffer::SetSize(uint32_t n) {
  if (!OpenFile()) return false;
  m_nSize = n;
  return Seek(0, SEEK_SET);
}

bool CVyrFileBuffer::SetFilePointerToPosition(uint32_t nMovedForward) {
  if (m_file.SetPointer(m_nPosition, CVyrFile::kFileBegin)) return true;
  if (nMovedForward == 0) return false;
  // The system refused a pointer past the end: fill the gap from where the
  // file pointer is, then try again.
  static const uint8_t kFiller[4096] = {};
  uint32_t nLeft = nMovedForward;
  while (nLeft != 0) {
    const uint32_t nStep = std::min<uint32_t>(nLeft, sizeof(kFiller));
    if (m_file.Write(kFiller, nStep) != nStep) return false;
    nLeft -= nStep;
  }
  return m_file.SetPointer(m_nPosition, CVyrFile::kFileBegin);
}

bool CVyrFileBuffer::Seek(int32_t offset, int32_t origin, uint32_t* pMoved) {
  if (m_nSize == 0 || !m_file.IsOpen()) return false;
  const uint32_t nOldPosition = m_nPosition;
  uint32_t nMoved = 0;
  if (!ResolveSeek(offset, origin, m_nPosition, m_nSize, m_nPosition, nMoved)) return false;
  if (pMoved != nullptr) *pMoved = nMoved;
  const uint32_t nForward = m_nPosition > nOldPosition ? m_nPosition - nOldPosition : 0;
  return SetFilePointerToPosition(nForward);
}

uint32_t CVyrFileBuffer::Read(void* pDst, uint32_t n) {
  if (pDst == nullptr || !m_file.IsOpen() || m_nPosition > m_nSize) return 0;
  const uint32_t nCount = std::min(n, m_nSize - m_nPosition);
  if (nCount == 0) return 0;
  const uint32_t nRead = m_file.Read(pDst, nCount);
  if (nRead != nCount) {
    // Keep the file pointer where the buffer thinks it is.
    m_file.SetPointer(m_nPosition, CVyrFile::kFileBegin);
    return 0;
  }
  m_nPosition += nCount;
  return nCount;
}

uint32_t CVyrFileBuffer::Write(const void* pSrc, uint32_t n) {
  if (pSrc == nullptr || !m_file.IsOpen() || m_nPosition > m_nSize) return 0;
  const uint32_t nCount = std::min(n, m_nSize - m_nPosition);
  if (nCount == 0) return 0;
  const uint32_t nWritten = m_file.Write(pSrc, nCount);
  if (!m_file.Flush() || nWritten != nCount) {
    m_file.SetPointer(m_nPosition, CVyrFile::kFileBegin);
    return 0;
  }
  m_nPosition += nCount;
  return nCount;
}

bool CVyrFileBuffer::SeekTo(uint32_t nPosition) {
  if (m_nSize == 0 || nPosition > m_nSize || !m_file.IsOpen()) return false;
  const uint32_t nForward = nPosition > m_nPosition ? nPosition - m_nPosition : 0;
  m_nPosition = nPosition;
  return SetFilePointerToPosition(nForward);
}

bool CVyrFileBuffer::AppendInChunks(CVyrBufferBase& source) {
  std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[kCopyChunk]);
  if (!chunk) return false;
  // Read through the source's own interface, so that a list of blocks is
  // not merged into one array first.
  uint32_t nLeft = source.GetSize();
  while (nLeft != 0) {
    const uint32_t nStep = std::min(nLeft, kCopyChunk);
    if (source.Read(chunk.get(), nStep) != nStep || Write(chunk.get(), nStep) != nStep) return false;
    nLeft -= nStep;
  }
  return true;
}

bool CVyrFileBuffer::Append(CVyrBufferBase*& pBuffer) {
  // Appending the buffer to itself would delete it under its own feet.
  if (pBuffer == nullptr || pBuffer == this) return false;
  const uint32_t nAdd = pBuffer->GetSize();
  if (nAdd == 0) {
    delete pBuffer;
    pBuffer = nullptr;
    return !m_file.IsOpen();
  }
  const uint32_t nOld = m_nSize;
  const uint32_t nOldPosition = m_nPosition;
  if (static_cast<uint64_t>(nOld) + nAdd > std::numeric_limits<uint32_t>::max()) return false;
  auto restore = [&]() {
    m_nSize = nOld;
    m_nPosition = nOldPosition;
    if (m_file.IsOpen()) m_file.SetPointer(m_nPosition, CVyrFile::kFileBegin);
    return false;
  };
  if (!SetSize(nOld + nAdd)) return restore();
  if (!pBuffer->Seek(0, SEEK_SET) || !SeekTo(nOld)) return restore();
  if (pBuffer->GetBufferTypeID() == VECTORBUFFER) {
    // Contiguous bytes go to the file in one write.
    const uint8_t* pBytes = pBuffer->GetPtr();
    if (pBytes == nullptr || Write(pBytes, nAdd) != nAdd) return restore();
  } else if (!AppendInChunks(*pBuffer)) {
    return restore();
  }
  delete pBuffer;
  pBuffer = nullptr;
  return SeekTo(nOldPosition);
}

}  // namespace rst
