/*
 * Filters 1-bit images through the library: Run makes a destination raster, lets the library fill
 * it, sets the height the library reports and puts the result in the image's place. Bands go
 * through First, Mid and Last in that order, a whole page through Page alone. All calls share
 * m_Record, which the destructor finally hands to the release entry.
 */
#include "imageops/libraries/BinFilter.h"

#include "foundation/log/LogFile.h"

CBinFilter::~CBinFilter() {
  if (CanCall(m_lpfnReleaseBinFilterHandle)) m_lpfnReleaseBinFilterHandle(&m_Record);
}

bool CBinFilter::raw_GetProcAddress() {
  // Resetting the record would lose flags set before binding, so they are carried across.
  const uint32_t flags = m_Record.dwFlags;
  m_Record = VYRPIXBINFILTER{};
  m_Record.dwFlags = flags;
  m_lpfnBinFilterStart = Bind<PFN_BinFilter>("BinFilterStart");
  m_lpfnBinFilterCont = Bind<PFN_BinFilter>("BinFilterCont");
  m_lpfnBinFilterEnd = Bind<PFN_BinFilter>("BinFilterEnd");
  m_lpfnBinFilter = Bind<PFN_BinFilter>("BinFilter");
  m_lpfnReleaseBinFilterHandle = Bind<PFN_BinFilterHandle>("ReleaseBinFilterHandle");
  return m_lpfnBinFilterStart != nullptr && m_lpfnBinFilterCont != nullptr && m_lpfnBinFilterEnd != nullptr &&
         m_lpfnBinFilter != nullptr && m_lpfnReleaseBinFilterHandle != nullptr;
}

bool CBinFilter::Run(PFN_BinFilter entry, CVyrImageRaster& image, int32_t room, const char* failure) {
  CVyrImageRaster result;
  VYRPIXIMAGEINFO to;
  VYRPIXIMAGEINFO from;
  if (!CanCall(entry) || !MakeResult(image.m_vyrImageInfo, room, result) ||
      !PrepareImage(result, to, "CBinFilter") || !PrepareImage(image, from, "CBinFilter")) {
    return false;
  }
  if (entry(&to, &from, &m_Record) != VYRPIX_OK) {
    LogError("%s", failure);
    return false;
  }
  // The library may change `to.lHeight`, so it is read only after the call; a first band of 100
  // lines comes back with 99.
  if (!result.SetHeight(to.lHeight)) return false;
  image.Attach(result);
  return true;
}

bool CBinFilter::First(CVyrImageRaster& image) {
  m_FirstBand = image.m_vyrImageInfo;
  return Run(m_lpfnBinFilterStart, image, static_cast<int32_t>(image.GetHeight()),
             "IpFuncStart(pDstImgRaster->GetVyrImageInfo(), image.GetVyrImageInfo()) != VS_SUCCESS");
}

bool CBinFilter::Mid(CVyrImageRaster& image) {
  return Run(m_lpfnBinFilterCont, image, static_cast<int32_t>(image.GetHeight()),
             "IpFuncCont(pDstImgRaster->GetVyrImageInfo(), image.GetVyrImageInfo()) != VS_SUCCESS");
}

bool CBinFilter::Last(CVyrImageRaster& image) {
  // The extra line makes room for the one held back from earlier bands: 50 lines in can give 51
  // out.
  return Run(m_lpfnBinFilterEnd, image, static_cast<int32_t>(image.GetHeight()) + 1,
             "IpFuncFinish(pDstImgRaster->GetVyrImageInfo(), image.GetVyrImageInfo()) != VS_SUCCESS");
}

bool CBinFilter::Page(CVyrImageRaster& image) {
  return Run(m_lpfnBinFilter, image, static_cast<int32_t>(image.GetHeight()),
             "IpFunc(pDstImgRaster->GetVyrImageInfo(), image.GetVyrImageInfo()) != VS_SUCCESS");
}
