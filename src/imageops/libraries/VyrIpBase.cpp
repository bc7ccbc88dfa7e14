/*
 * Loads the image-processing library for a wrapper, binds the shared error query, and builds the
 * image records that wrappers hand to the library. Init holds the ready flag down until the
 * derived raw_GetProcAddress has succeeded, and GetLibraryError reads that same flag. A wrapper
 * makes its destination with MakeResult first and then takes a record of it through PrepareImage.
 */
#include "imageops/libraries/VyrIpBase.h"

#include <cstring>

#include "foundation/base/InstanceHandle.h"
#include "foundation/image/VyrImageRaster.h"
#include "foundation/log/LogFile.h"

// Flag and error pointer are cleared before the library is freed, so an early return leaves the
// wrapper not ready.
bool CVyrIpBase::Init() {
  m_bReady = false;
  m_lpfnIpGetLastError = nullptr;
  FreeLibrary();
  if (!LoadLibrary(OwnModuleHandle(), kLibraryName)) return false;
  m_lpfnIpGetLastError = Bind<PFN_IpGetLastError>("IpGetLastError");
  if (m_lpfnIpGetLastError == nullptr) return false;
  m_bReady = raw_GetProcAddress();
  return m_bReady;
}

uint32_t CVyrIpBase::GetLibraryError() const {
  return m_bReady && m_lpfnIpGetLastError != nullptr ? m_lpfnIpGetLastError() : 0;
}

bool CVyrIpBase::PrepareImage(CVyrImageRaster& image, VYRPIXIMAGEINFO& copy, const char* caller) {
  if (image.GetFileType() == VYR_FILETYPE_TEMPFILE) {
    LogError("%s, the image lies in a temporary file", caller);
    return false;
  }
  image.RefreshImageInfo();
  static_assert(sizeof copy == sizeof image.m_vyrImageInfo);
  // A byte copy between two distinct types, which holds only through the layout asserts in the
  // header.
  std::memcpy(static_cast<void*>(&copy), &image.m_vyrImageInfo, sizeof copy);
  return true;
}

bool CVyrIpBase::MakeResult(const VYRIMAGEINFO& shape, int32_t lines, CVyrImageRaster& result) {
  if (lines < 0) return false;
  VYRIMAGEINFO record = shape;
  record.cbSize = kVyrImageInfoSize;
  record.lpData = nullptr;
  record.ullDataSize = 0;
  // An image of no line is made as one of a line, then emptied.
  record.lHeight = lines > 0 ? lines : 1;
  return result.CreateImageEx(&record) && (lines > 0 || result.SetHeight(0));
}

VYRIMAGEINFO CVyrIpBase::GrayShapeOf(const CVyrImageRaster& image) {
  VYRIMAGEINFO shape{};
  shape.cbSize = kVyrImageInfoSize;
  shape.lWidth = static_cast<int32_t>(image.GetWidth());
  shape.lHeight = static_cast<int32_t>(image.GetHeight());
  // One 8-bit sample per pixel makes a line as many bytes as pixels: 2480 wide gives 2480, with no
  // padding.
  shape.lSync = shape.lWidth;
  shape.lBps = 8;
  shape.lSpp = 1;
  shape.lRGBOrder = PIXEL_ORDER;
  shape.lXResolution = static_cast<int32_t>(image.GetXResolution());
  shape.lYResolution = static_cast<int32_t>(image.GetYResolution());
  shape.lRealImageHeight = static_cast<int32_t>(image.GetRealImageHeight());
  return shape;
}
