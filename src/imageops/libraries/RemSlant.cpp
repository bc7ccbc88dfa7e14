/*
 * Straightens a page into a second image of the same shape through function pointers that the
 * constructor binds. A pointer that was not found stays null and each method checks those it
 * calls, so a missing library shows as a refusal from IpFunc or as an unchanged m_LastMode. IpFunc
 * works out the line length and depth code, checks both buffers against them, calls the library
 * and then fetches its details into m_Info. SetMode hands over its mode in a call of its own,
 * while m_ModeValue goes along with each IpFunc call.
 */
#include "imageops/libraries/RemSlant.h"

#include "foundation/log/LogFile.h"

CRemSlant::CRemSlant() {
  if (!LoadLibrary(kLibraryName)) {
    LogError("LoadLibrary(\"%s\") failed. (%d)", kLibraryName, vyr::platform::GetLastErrorValue());
    return;
  }
  m_lpfnSkewFix = reinterpret_cast<PFN_rm_slant>(GetProcAddress("rm_slant"));
  m_lpfnGetSlant = reinterpret_cast<PFN_get_slant>(GetProcAddress("get_slant"));
  m_lpfnGetWidth = reinterpret_cast<PFN_rms_getwidth>(GetProcAddress("rms_getwidth"));
  m_lpfnGetHeight = reinterpret_cast<PFN_rms_getheight>(GetProcAddress("rms_getheight"));
  m_lpfnModeSet = reinterpret_cast<PFN_rms_modeset>(GetProcAddress("rms_modeset"));
  m_lpfnGetInfo = reinterpret_cast<PFN_rms_getinfo>(GetProcAddress("rms_getinfo"));
}

// Three 8-bit samples in line order give the special code; the same samples in another order give
// 24, and a 1-bit page gives 1.
uint32_t CRemSlant::DepthCode(const CVyrImageRaster& image) {
  if (image.GetBps() == 8 && image.GetSpp() == 3 && image.GetRGBOrder() == LINE_ORDER) {
    return kSkewfixDepthLineOrderColour;
  }
  return image.GetBps() * image.GetSpp();
}

int32_t CRemSlant::IpFunc(CVyrImageRasterAndInformation& work, CVyrImageRasterAndInformation& page) {
  if (m_lpfnSkewFix == nullptr || m_lpfnGetInfo == nullptr) {
    LogError("CRemSlant::IpFunc, !m_lpfnSkewFix || !m_lpfnGetInfo");
    return static_cast<int32_t>(kRefused);
  }
  // The library steps from line to line by the line's bytes: a plane-order
  // colour line holds three plane lines of `sync` bytes. It reads and
  // writes that times the height of each image: both must hold them, and
  // the work image must be the page's shape.
  const uint64_t lineBytes =
      uint64_t{page.GetSync()} * (DepthCode(page) == kSkewfixDepthLineOrderColour ? 3 : 1);
  const uint64_t bytes = lineBytes * page.GetHeight();
  if (page.GetPtr() == nullptr || work.GetPtr() == nullptr || page.GetSize() < bytes || work.GetSize() < bytes ||
      work.GetSync() != page.GetSync() || work.GetHeight() != page.GetHeight()) {
    LogError("CRemSlant::IpFunc, the images do not hold the page's lines");
    return static_cast<int32_t>(kRefused);
  }
  // The library takes the line length as 32 bits; a larger one would be cut by the cast below and
  // no longer match the sizes checked above.
  if (lineBytes > UINT32_MAX) {
    LogError("CRemSlant::IpFunc, the images do not hold the page's lines");
    return static_cast<int32_t>(kRefused);
  }
  const int32_t result = m_lpfnSkewFix(page.GetPtr(), work.GetPtr(), static_cast<uint32_t>(lineBytes), page.GetWidth(),
                                       page.GetHeight(), DepthCode(page), m_ModeValue);
  m_lpfnGetInfo(&m_Info);
  return result;
}

uint32_t CRemSlant::SetMode(const CVyrImageRaster& image, bool paperSize) {
  if (m_lpfnModeSet == nullptr) {
    LogError("CRemSlant::IpFunc, !m_lpfnModeSet");
    return m_LastMode;
  }
  m_LastMode = m_lpfnModeSet(kSkewfixQueryMode);
  const uint32_t mode = (image.GetBpp() == 1 ? 0u : kSkewfixMultiValued) | (paperSize ? kSkewfixPaperSize : 0u);
  m_LastMode = m_lpfnModeSet(mode);
  return m_LastMode;
}

uint32_t CRemSlant::QueryMode() {
  if (m_lpfnModeSet == nullptr) return m_LastMode;
  m_LastMode = m_lpfnModeSet(kSkewfixQueryMode);
  return m_LastMode;
}

// Resets only this object's values; the library is not called and keeps its mode.
void CRemSlant::Reset() {
  m_ModeValue = kDefaultModeValue;
  m_LastMode = 0;
}
