/*
 * Serves one finished page to the host through plain getters that share a single owned page
 * pointer. The numeric getters go through Field, which turns a missing page into 0, while
 * GetBuffer turns it into null. Release ends the object's life and first decides, from the page's
 * file type and the running executable's path, whether the temporary file outlives the page.
 */
#include "pipeline/VSImageData.h"

#include <cctype>
#include <cstring>

#include "foundation/log/LogFile.h"
#include "platform/Platform.h"

namespace {

// Room for the executable's path as the system gives it (MAX_PATH + 1).
constexpr uint32_t kExecutablePathCapacity = 261;

// Tries each start at which the part still fits. Adding to start, rather than subtracting the
// lengths, keeps the unsigned test from wrapping when the part is longer than the text: 5 + 0
// against 3 fails at once.
bool ContainsNoCase(const char* text, const char* part) {
  const size_t textLength = std::strlen(text);
  const size_t partLength = std::strlen(part);
  for (size_t start = 0; start + partLength <= textLength; ++start) {
    size_t i = 0;
    // tolower is undefined for negative values other than EOF, so bytes above 127 go through
    // unsigned char first.
    while (i < partLength && std::tolower(static_cast<unsigned char>(text[start + i])) ==
                                 std::tolower(static_cast<unsigned char>(part[i]))) {
      ++i;
    }
    if (i == partLength) return true;
  }
  return false;
}

}  // namespace

// Takes a pointer to a const member function of the page, so one body serves getters of differing
// result types.
template <class Getter>
int32_t CVSImageData::Field(Getter getter) const {
  const CVyrStoreImage* page = m_pImage.Get();
  return page != nullptr ? static_cast<int32_t>((page->*getter)()) : 0;
}

uint8_t* CVSImageData::GetBuffer() {
  CVyrStoreImage* page = m_pImage.Get();
  if (page == nullptr) return nullptr;
  if (page->IsFileMode()) {
    // The host opens the path: a path whose file is gone is no image.
    const char* path = page->m_AssistantInformation.FileInfo.szFilePath;
    return vyr::platform::FileExists(path) ? page->GetPtr() : nullptr;
  }
  return page->GetPtr();
}

int32_t CVSImageData::GetInfoWord16() { return Field(&CVyrStoreImage::GetExtra1); }
int32_t CVSImageData::GetInfoWord20() { return Field(&CVyrStoreImage::GetExtra2); }
int32_t CVSImageData::GetWidth() { return Field(&CVyrStoreImage::GetWidth); }
int32_t CVSImageData::GetHeight() { return Field(&CVyrStoreImage::GetHeight); }
int32_t CVSImageData::GetSync() { return Field(&CVyrStoreImage::GetSync); }
int32_t CVSImageData::GetSize() { return Field(&CVyrStoreImage::GetSize); }
int32_t CVSImageData::GetBps() { return Field(&CVyrStoreImage::GetBps); }
int32_t CVSImageData::GetSpp() { return Field(&CVyrStoreImage::GetSpp); }
int32_t CVSImageData::GetRGBOrder() { return Field(&CVyrStoreImage::GetRGBOrder); }
int32_t CVSImageData::GetXResolution() { return Field(&CVyrStoreImage::GetXResolution); }
int32_t CVSImageData::GetYResolution() { return Field(&CVyrStoreImage::GetYResolution); }
int32_t CVSImageData::GetFileType() { return Field(&CVyrStoreImage::GetFileType); }
int32_t CVSImageData::GetCompType() { return Field(&CVyrStoreImage::GetCompType); }
int32_t CVSImageData::GetCompArgument() { return Field(&CVyrStoreImage::GetCompArgument); }

bool CVSImageData::IsFileKeepingHost(const char* executablePath) {
  return executablePath != nullptr && ContainsNoCase(executablePath, kKeepsFileHost);
}

int32_t CVSImageData::Release() {
  CVyrStoreImage* page = m_pImage.Get();
  if (page != nullptr && page->GetFileType() == VYR_FILETYPE_TEMPFILE) {
    char executable[kExecutablePathCapacity] = {};
    const uint32_t length = vyr::platform::GetModuleFileName(nullptr, executable, kExecutablePathCapacity);
    // A length of 0 means the call failed and 261 a path that was cut off; in both cases the file
    // stays with the page.
    if (length > 0 && length < kExecutablePathCapacity && IsFileKeepingHost(executable)) {
      // The page forgets its file, so deleting it leaves the file to the host.
      CLogFile::Printf("CVSImageData::Release, the temporary file is left to the host");
      page->m_vyrImageInfo.lFileType = VYR_FILETYPE_MEMORY;
      page->m_AssistantInformation.FileInfo.Zero();
    }
  }
  // The page goes while the object still exists; after the delete no member may be touched, so the
  // result is a constant.
  m_pImage.Clear();
  delete this;
  return 0;
}
