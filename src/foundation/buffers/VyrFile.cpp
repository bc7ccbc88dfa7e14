#include "foundation/buffers/VyrFile.h"

#include <climits>
#include <cstdio>

#include "platform/Platform.h"

namespace {

// The C library's seek takes a long, which is 32-bit on Windows; larger
// distances are travelled in steps that each fit.
bool SeekInSteps(std::FILE* pFile, int64_t distance, int origin) {
  constexpr int64_t kStep = LONG_MAX;
  int64_t first = distance;
  if (first > kStep) first = kStep;
  if (first < -kStep) first = -kStep;
  if (std::fseek(pFile, static_cast<long>(first), origin) != 0) return false;
  distance -= first;
  while (distance != 0) {
    int64_t step = distance;
    if (step > kStep) step = kStep;
    if (step < -kStep) step = -kStep;
    if (std::fseek(pFile, static_cast<long>(step), SEEK_CUR) != 0) return false;
    distance -= step;
  }
  return true;
}

}  // namespace

CVyrFile::~CVyrFile() { Close(); }

bool CVyrFile::Open(const char* pszFileName, uint32_t dwAccess) {
  return Open(pszFileName, dwAccess, kCreateAlways, kAttributeArchive);
}

bool CVyrFile::OpenReadWrite(const char* pszFileName) {
  return Open(pszFileName, kGenericRead | kGenericWrite, kCreateAlways, kAttributeArchive);
}

bool CVyrFile::Open(const char* pszFileName, uint32_t dwAccess, uint32_t dwDisposition, uint32_t dwFlags) {
  Close();
  if (pszFileName == nullptr || *pszFileName == '\0') return false;
  const bool bWrite = (dwAccess & kGenericWrite) != 0;
  const bool bExists = vyr::platform::FileExists(pszFileName);
  // Map the disposition onto the C library's modes; every mode that may
  // write is an update mode so that the same handle can read back.
  const char* pszMode = nullptr;
  switch (dwDisposition) {
    case kCreateNew:
      if (bExists) return false;
      pszMode = "wb+";
      break;
    case kCreateAlways:
      pszMode = "wb+";
      break;
    case kOpenExisting:
      if (!bExists) return false;
      pszMode = bWrite ? "rb+" : "rb";
      break;
    case kOpenAlways:
      pszMode = bExists ? (bWrite ? "rb+" : "rb") : "wb+";
      break;
    case kTruncateExisting:
      if (!bExists || !bWrite) return false;
      pszMode = "wb+";
      break;
    default:
      return false;
  }
  m_pFile = std::fopen(pszFileName, pszMode);
  if (m_pFile == nullptr) return false;
  // Unbuffered, like a system handle: a written byte is in the file at once.
  std::setvbuf(m_pFile, nullptr, _IONBF, 0);
  m_nUnflushed = 0;
  m_lastOp = LastOp::None;
  return true;
}

void CVyrFile::PrepareFor(LastOp op) {
  if (m_lastOp != LastOp::None && m_lastOp != op) std::fseek(m_pFile, 0, SEEK_CUR);
  m_lastOp = op;
}

uint32_t CVyrFile::Write(const void* pSrc, uint32_t n) {
  if (m_pFile == nullptr || pSrc == nullptr || n == 0) return 0;
  PrepareFor(LastOp::Write);
  const size_t nWritten = std::fwrite(pSrc, 1, n, m_pFile);
  m_nUnflushed += nWritten;
  return static_cast<uint32_t>(nWritten);
}

uint32_t CVyrFile::Read(void* pDst, uint32_t n) {
  if (m_pFile == nullptr || pDst == nullptr || n == 0) return 0;
  PrepareFor(LastOp::Read);
  const size_t nRead = std::fread(pDst, 1, n, m_pFile);
  // A read that ends at the end of the file must not block later writes.
  if (nRead < n) std::clearerr(m_pFile);
  return static_cast<uint32_t>(nRead);
}

bool CVyrFile::SetPointer(int64_t distance, uint32_t dwMoveMethod) {
  if (m_pFile == nullptr) return false;
  int origin = SEEK_SET;
  switch (dwMoveMethod) {
    case kFileBegin:
      if (distance < 0) return false;
      origin = SEEK_SET;
      break;
    case kFileCurrent:
      origin = SEEK_CUR;
      break;
    case kFileEnd:
      origin = SEEK_END;
      break;
    default:
      return false;
  }
  m_lastOp = LastOp::None;
  return SeekInSteps(m_pFile, distance, origin);
}

bool CVyrFile::Flush() {
  if (m_pFile == nullptr) return false;
  if (m_nUnflushed <= kFlushThreshold) return true;
  // After a read there is nothing of ours to hand over (and flushing a
  // stream whose last operation was input is not defined).
  if (m_lastOp != LastOp::Read && std::fflush(m_pFile) != 0) return false;
  m_nUnflushed = 0;
  m_lastOp = LastOp::None;
  return true;
}

bool CVyrFile::Close() {
  if (m_pFile == nullptr) return true;
  const int nResult = std::fclose(m_pFile);
  // The stream is gone whatever fclose answered; never close it twice.
  m_pFile = nullptr;
  m_nUnflushed = 0;
  m_lastOp = LastOp::None;
  return nResult == 0;
}
