// IVSImageData: the page object that GetImageData gives the host, and
// CVSImageData, the one class that implements it.
//
// The interface is a binary contract: the host calls its operations by
// their position in the table of virtual operations, so their order and
// the widths of their results never change. It has no data and no virtual
// destructor (a virtual destructor would take table positions); the host
// ends the object with Release. The public header declares it, for C++
// hosts as a class and for C hosts as a struct whose first member points to
// the 16 operations, `this` first.
//
// The object owns its page. A page in file mode (its image kept in a
// temporary file, assistant-record file type 1) answers every getter from
// the file's description, and GetBuffer gives the file's path.
#pragma once

#include <cstdint>

#include "foundation/messages/VyrAutoPtr.h"
#include "pipeline/VyrStoreImage.h"
#include "scanner/VyrPublicApi.h"

// The library's name of the public interface. It adds nothing to the
// public declaration, so the positions of its 16 operations (0 GetBuffer,
// 1 GetInfoWord16 (the 32-bit word at offset 16 of the record), 2
// GetInfoWord20 (offset 20), 3 GetWidth ... 15 Release) are the header's
// by construction; the C table of the header is checked against an object
// by the tests.
class IVSImageData : public vyrapi::IVSImageData {
 protected:
  // Only Release ends an object; nobody deletes one through the interface.
  ~IVSImageData() = default;
};

class CVSImageData final : public IVSImageData {
 public:
  // The executable names whose host keeps the temporary file of a
  // file-mode page after Release (compared without regard to case).
  static constexpr const char* kKeepsFileHost = "VyrVSExe.exe";

  CVSImageData() = default;
  CVSImageData(const CVSImageData&) = delete;
  CVSImageData& operator=(const CVSImageData&) = delete;

  // Takes the page; a page held before is deleted.
  void SetImage(CVyrStoreImage* page) { m_pImage.reset(page); }
  CVyrStoreImage* GetImage() const { return m_pImage.Get(); }

  // The first pixel byte; in file mode the file's zero-terminated path, or
  // null when that file is gone. A page whose buffer is a temporary file is
  // brought into memory first (null when it cannot be).
  uint8_t* GetBuffer() override;
  int32_t GetInfoWord16() override;
  int32_t GetInfoWord20() override;
  int32_t GetWidth() override;
  int32_t GetHeight() override;
  int32_t GetSync() override;
  int32_t GetSize() override;
  int32_t GetBps() override;
  int32_t GetSpp() override;
  int32_t GetRGBOrder() override;
  int32_t GetXResolution() override;
  int32_t GetYResolution() override;
  int32_t GetFileType() override;
  int32_t GetCompType() override;
  int32_t GetCompArgument() override;
  // Deletes the page and the object. In a host whose executable name holds
  // kKeepsFileHost, a file-mode page leaves its temporary file to the host.
  int32_t Release() override;

  // Whether the executable path names the host that keeps the files.
  static bool IsFileKeepingHost(const char* executablePath);

 private:
  ~CVSImageData() = default;
  // Answers the getter of the page, 0 without one.
  template <class Getter>
  int32_t Field(Getter getter) const;

  CVyrAutoPtr<CVyrStoreImage> m_pImage;
};
