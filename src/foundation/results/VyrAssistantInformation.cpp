#include "foundation/results/VyrAssistantInformation.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <new>
#include <string>

#include "foundation/log/LogFile.h"
#include "platform/Platform.h"

namespace {

// The path held in a record, bounded by the record's text field.
std::string PathOf(const tagFILEINFORMATION& record) {
  const size_t length = strnlen(record.szFilePath, tagFILEINFORMATION::kPathCapacity);
  return std::string(record.szFilePath, length);
}

// Copies min(record size, own size) bytes of a file record.
void CopyFileRecord(tagFILEINFORMATION& target, const tagFILEINFORMATION& source) {
  const uint64_t stated = source.ImageInfo.cbSize;
  const size_t count = stated < sizeof(tagFILEINFORMATION) ? static_cast<size_t>(stated) : sizeof(tagFILEINFORMATION);
  std::memcpy(static_cast<void*>(&target), &source, count);
  // A path that filled its field without a NUL must not run past it.
  target.szFilePath[tagFILEINFORMATION::kPathCapacity - 1] = '\0';
}

// An own copy of `count` points; null for none (or a failed allocation,
// which `failed` reports).
VYRPOINT* CopyPoints(const VYRPOINT* points, int32_t count, bool& failed) {
  if (points == nullptr || count < 1) {
    return nullptr;
  }
  VYRPOINT* copy = new (std::nothrow) VYRPOINT[static_cast<size_t>(count)];
  if (copy == nullptr) {
    failed = true;
    return nullptr;
  }
  std::memcpy(copy, points, static_cast<size_t>(count) * sizeof(VYRPOINT));
  return copy;
}

// Copies a file's bytes onto an existing (empty) file, replacing what it
// holds. Streams rather than the file-system library: its overwriting copy
// refuses an existing target on some runtimes. `error` gets errno.
bool CopyFileContents(const std::string& from, const std::string& to, uint32_t& error) {
  errno = 0;
  std::ifstream source(from, std::ios::binary);
  if (!source) {
    error = errno != 0 ? static_cast<uint32_t>(errno) : ENOENT;
    return false;
  }
  std::ofstream target(to, std::ios::binary | std::ios::trunc);
  if (!target) {
    error = errno != 0 ? static_cast<uint32_t>(errno) : EACCES;
    return false;
  }
  // An empty file copies to an empty file (streaming nothing would count
  // as a failed insertion).
  if (source.peek() != std::char_traits<char>::eof()) {
    target << source.rdbuf();
  }
  target.flush();
  if (!target || source.bad()) {
    error = errno != 0 ? static_cast<uint32_t>(errno) : EIO;
    return false;
  }
  return true;
}

}  // namespace

void tagFILEINFORMATION::Zero() {
  const uint64_t size = ImageInfo.cbSize;
  std::memset(static_cast<void*>(this), 0, sizeof(*this));
  ImageInfo.cbSize = size;
}

void tagASSISTANTINFORMATION::DeleteHoleHandle() {
  delete pHoleHandle;
  pHoleHandle = nullptr;
}

void tagASSISTANTINFORMATION::FreeOutline() {
  delete[] OutlineInfo.lpPoints1;
  delete[] OutlineInfo.lpPoints2;
  std::memset(static_cast<void*>(&OutlineInfo), 0, sizeof(OutlineInfo));
  OutlineInfo.cbSize = sizeof(tagOUTLINEINFORMATION);
}

void tagASSISTANTINFORMATION::Clear() {
  DeleteHoleHandle();
  DeleteFileInfo();
  CContourHandle::Drop(pContourHandle);
  FreeOutline();
  ImageLocation.Clear();
}

void tagASSISTANTINFORMATION::DeleteFileInfo() {
  if (FileInfo.HasFile()) {
    const std::string path = PathOf(FileInfo);
    if (!vyr::platform::RemoveFile(path)) {
      LogError("tagASSISTANTINFORMATION::DeleteFileInfo, DeleteFile failed(%08X)", vyr::platform::GetLastErrorValue());
    }
  }
  FileInfo.Zero();
}

void tagASSISTANTINFORMATION::SetFileInfo(const tagFILEINFORMATION& record) {
  if (&record == &FileInfo) {
    return;
  }
  DeleteFileInfo();
  CopyFileRecord(FileInfo, record);
}

void tagASSISTANTINFORMATION::MoveFileInfo(tagFILEINFORMATION& record) {
  if (&record == &FileInfo) {
    return;
  }
  SetFileInfo(record);
  record.Zero();
}

bool tagASSISTANTINFORMATION::CopyFileInfo(const tagFILEINFORMATION& record) {
  if (&record == &FileInfo) {
    return true;
  }
  DeleteFileInfo();
  if (!record.HasFile()) {
    return true;
  }
  std::string copyPath;
  if (!vyr::platform::CreateTempFileName(vyr::platform::TempFolder(), "VYR", copyPath)) {
    LogError("CImageExpansion::Double, GetTempFileName failed");
    LogError("tagASSISTANTINFORMATION::CopyFileInfo, could not get temp file path");
    return false;
  }
  // From here on the new (empty) file exists: every failure removes it, so
  // a failed copy leaves no stray temporary file behind.
  uint32_t error = 0;
  const bool copied =
      copyPath.size() < tagFILEINFORMATION::kPathCapacity && CopyFileContents(PathOf(record), copyPath, error);
  if (!copied) {
    LogError("tagASSISTANTINFORMATION::CopyFileInfo, CopyFile failed(%08X)", error);
    vyr::platform::RemoveFile(copyPath);
    return false;
  }
  CopyFileRecord(FileInfo, record);
  std::memset(FileInfo.szFilePath, 0, sizeof(FileInfo.szFilePath));
  std::memcpy(FileInfo.szFilePath, copyPath.c_str(), copyPath.size());
  return true;
}

bool tagASSISTANTINFORMATION::SetOutlineInfo(const tagOUTLINEINFORMATION& record) {
  if ((record.lpPoints1 != nullptr && record.lpPoints1 == OutlineInfo.lpPoints1) ||
      (record.lpPoints2 != nullptr && record.lpPoints2 == OutlineInfo.lpPoints2)) {
    return true;  // the outline held already
  }
  FreeOutline();
  const uint32_t stated = record.cbSize;
  const size_t count = stated < sizeof(tagOUTLINEINFORMATION) ? stated : sizeof(tagOUTLINEINFORMATION);
  std::memcpy(static_cast<void*>(&OutlineInfo), &record, count);
  OutlineInfo.cbSize = sizeof(tagOUTLINEINFORMATION);
  // The copied pointers are the record's; replace them by own copies. A
  // count is kept only together with its array, so no reader walks a count
  // over a missing array.
  bool failed = false;
  const bool hasFirst = count >= offsetof(tagOUTLINEINFORMATION, nPointCount1) + sizeof(int32_t);
  const bool hasSecond = count >= offsetof(tagOUTLINEINFORMATION, nPointCount2) + sizeof(int32_t);
  OutlineInfo.lpPoints1 = hasFirst ? CopyPoints(record.lpPoints1, record.nPointCount1, failed) : nullptr;
  OutlineInfo.lpPoints2 = hasSecond ? CopyPoints(record.lpPoints2, record.nPointCount2, failed) : nullptr;
  if (OutlineInfo.lpPoints1 == nullptr) {
    OutlineInfo.nPointCount1 = 0;
  }
  if (OutlineInfo.lpPoints2 == nullptr) {
    OutlineInfo.nPointCount2 = 0;
  }
  return !failed;
}

void tagASSISTANTINFORMATION::SetContourHandle(CContourHandle* holder) {
  if (holder == pContourHandle) {
    return;
  }
  CContourHandle::Drop(pContourHandle);
  pContourHandle = holder;
}

CContourHandle* tagASSISTANTINFORMATION::ShareContourHandle(CContourHandle* holder) {
  if (holder == pContourHandle) {
    // Already this image's holder: counting it again would make it outlive
    // its last owner.
    return pContourHandle;
  }
  SetContourHandle(holder);
  if (pContourHandle != nullptr) {
    pContourHandle->AddReference();
  }
  return pContourHandle;
}
