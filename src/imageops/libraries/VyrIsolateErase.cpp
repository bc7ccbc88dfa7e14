/*
 * Removes isolated dots from an image, band by band or as a whole page. Each band calls its
 * library entry twice through RunBand: once without a destination to learn the line count, then
 * with a result of that height. First, Mid and Last must run in that order on one object, because
 * m_Record goes through every call and Last takes its format from the band First saw. The image is
 * replaced only after the library has succeeded.
 */
#include "imageops/libraries/VyrIsolateErase.h"

#include "foundation/log/LogFile.h"

// Runs before the base part is destroyed, so the entry point is still callable when the handle
// goes back.
CVyrIsolateErase::~CVyrIsolateErase() {
  if (CanCall(m_lpfnReleaseEraseDotHandle)) m_lpfnReleaseEraseDotHandle(&m_Record);
}

bool CVyrIsolateErase::raw_GetProcAddress() {
  m_Record = VYRPIXERASEDOT{};
  m_lpfnEraseDotStart = Bind<PFN_EraseDot>("EraseDotStart");
  m_lpfnEraseDotCont = Bind<PFN_EraseDot>("EraseDotCont");
  m_lpfnEraseDotEnd = Bind<PFN_EraseDot>("EraseDotEnd");
  m_lpfnEraseDot = Bind<PFN_EraseDot>("EraseDot");
  m_lpfnReleaseEraseDotHandle = Bind<PFN_EraseDotHandle>("ReleaseEraseDotHandle");
  const bool bound = m_lpfnEraseDotStart != nullptr && m_lpfnEraseDotCont != nullptr && m_lpfnEraseDotEnd != nullptr &&
                     m_lpfnEraseDot != nullptr && m_lpfnReleaseEraseDotHandle != nullptr;
  if (!bound) LogError("GetProcAddress Error in CVyrIsolateErase::raw_GetProcAddress()");
  return bound;
}

// Flavour 1 with black gives 1 and with white gives 0; any other flavour swaps the two. A colour
// that is neither 16 nor 32 is logged and answered with the fallback.
uint32_t CVyrIsolateErase::IsWhiteFor(const CVyrImageRaster& image, uint32_t fallback, const char* unknown) const {
  const bool flavourOne = image.GetPixelFlavor() == 1;
  if (m_OwnColor == kBlack) return flavourOne ? 1 : 0;
  if (m_OwnColor == kWhite) return flavourOne ? 0 : 1;
  LogError("%s", unknown);
  return fallback;
}

bool CVyrIsolateErase::RunBand(PFN_EraseDot entry, CVyrImageRaster& image, const VYRIMAGEINFO& shape,
                               const char* name) {
  VYRPIXIMAGEINFO from;
  if (!CanCall(entry) || !PrepareImage(image, from, "CVyrIsolateErase")) return false;
  int32_t lines = 0;
  // The measuring pass runs with a fixed 1; the colour for this image is set just before the pass
  // that writes.
  m_Record.bIsWhite = 1;
  if (entry(nullptr, &from, &m_Record, &lines) != VYRPIX_OK) {
    LogError("%s(imgVoid, image.GetVyrImageInfo(), bIsWhite, &lDstLength) != VS_SUCCESS", name);
    return false;
  }
  CVyrImageRaster result;
  VYRPIXIMAGEINFO to;
  if (!MakeResult(shape, lines, result) || !PrepareImage(result, to, "CVyrIsolateErase")) return false;
  // A pass that gives no line still takes the band in: it gets an empty
  // destination record rather than none, which would only measure again.
  m_Record.bIsWhite = IsWhiteFor(image, 1, "Unknown IsolateEraseType, m_OwnColor is neither Black or White");
  if (entry(&to, &from, &m_Record, &lines) != VYRPIX_OK) {
    LogError("BlackIsolate error: %s(pDstImgRaster->GetVyrImageInfo(), image.GetVyrImageInfo(), bIsWhite0) != "
             "VS_SUCCESS",
             name);
    return false;
  }
  image.Attach(result);
  return true;
}

bool CVyrIsolateErase::First(CVyrImageRaster& image) {
  // Saved before RunBand, which replaces the image. The height and data pointer in this copy do
  // not matter later, since MakeResult overwrites both.
  m_FirstBand = image.m_vyrImageInfo;
  return RunBand(m_lpfnEraseDotStart, image, image.m_vyrImageInfo, "IpFuncStart");
}

bool CVyrIsolateErase::Mid(CVyrImageRaster& image) {
  return RunBand(m_lpfnEraseDotCont, image, image.m_vyrImageInfo, "IpFuncCont");
}

bool CVyrIsolateErase::Last(CVyrImageRaster& image) {
  return RunBand(m_lpfnEraseDotEnd, image, m_FirstBand, "IpFuncFinish");
}

// A whole page keeps its line count, so nothing is measured and the line argument is null. The
// result must exist before its record is prepared, as the record carries its data pointer.
bool CVyrIsolateErase::Page(CVyrImageRaster& image) {
  CVyrImageRaster result;
  VYRPIXIMAGEINFO to;
  VYRPIXIMAGEINFO from;
  if (!CanCall(m_lpfnEraseDot) ||
      !MakeResult(image.m_vyrImageInfo, static_cast<int32_t>(image.GetHeight()), result) ||
      !PrepareImage(result, to, "CVyrIsolateErase::Page") || !PrepareImage(image, from, "CVyrIsolateErase::Page")) {
    return false;
  }
  m_Record.bIsWhite = IsWhiteFor(image, 0, "Unknown IsolateEraseType");
  if (m_lpfnEraseDot(&to, &from, &m_Record, nullptr) != VYRPIX_OK) {
    LogError("BlackIsolate error: IpFunc(pDstImgRaster->GetVyrImageInfo(), image.GetVyrImageInfo(), bIsWhite0) != "
             "VS_SUCCESS");
    return false;
  }
  image.Attach(result);
  return true;
}
