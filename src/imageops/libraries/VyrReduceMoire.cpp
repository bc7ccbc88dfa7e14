/*
 * Converts images from one resolution to another through the library's ReduceMoire entry, as a
 * whole page or in bands. Init describes both sizes in m_Info, and later calls pass that same
 * record with a different dwMode. Each conversion makes a destination slightly taller than the
 * ratio asks for, then cuts it to the height found in the record after the call. Bands run First,
 * Mid, Last on one object, and Last also flushes the lines the record reports as saved.
 */
#include "imageops/libraries/VyrReduceMoire.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "foundation/log/LogFile.h"

namespace {

// The margin of lines a destination gets beyond the ratio's count.
constexpr uint64_t kMarginLines = 5;

// Rounds up to whole bytes, in 64 bits so that the product cannot wrap early: 1 sample of 1 bit at
// width 10 gives (10 + 7) / 8 = 2 bytes.
uint32_t LineBytes(uint32_t samples, uint32_t bits, uint32_t width) {
  return static_cast<uint32_t>((uint64_t{samples} * bits * width + 7) / 8);
}

}  // namespace

CVyrReduceMoire::CVyrReduceMoire() = default;

CVyrReduceMoire::~CVyrReduceMoire() { ReleaseStates(); }

// The table copies the four state fields before the first release call, so a call that alters
// m_Info cannot change which states are released. Before a successful Init CanCall is false and
// nothing is called. dwMode is left at release, so each later operation sets its own mode.
void CVyrReduceMoire::ReleaseStates() {
  m_Info.dwMode = kVyrPixMoireRelease;
  const struct {
    uint64_t field;
    PFN_ReduceMoire entry;
  } states[] = {{m_Info.ullMaskFilterH, m_lpfnMaskFilterH},
                {m_Info.ullMaskFilterV, m_lpfnMaskFilterV},
                {m_Info.ullResolutionConvertH, m_lpfnResolutionConvertH},
                {m_Info.ullResolutionConvertV, m_lpfnResolutionConvertV}};
  for (const auto& state : states) {
    // Only a state the library made is handed back, each to its own entry.
    if (state.field != 0 && CanCall(state.entry)) state.entry(nullptr, nullptr, &m_Info);
  }
}

// The first four entries serve ReleaseStates; the conversions themselves go through ReduceMoire
// alone.
bool CVyrReduceMoire::raw_GetProcAddress() {
  m_lpfnMaskFilterH = Bind<PFN_ReduceMoire>("MaskFilterH");
  if (m_lpfnMaskFilterH == nullptr) return false;
  m_lpfnMaskFilterV = Bind<PFN_ReduceMoire>("MaskFilterV");
  if (m_lpfnMaskFilterV == nullptr) return false;
  m_lpfnResolutionConvertH = Bind<PFN_ReduceMoire>("ResolutionConvertH");
  if (m_lpfnResolutionConvertH == nullptr) return false;
  m_lpfnResolutionConvertV = Bind<PFN_ReduceMoire>("ResolutionConvertV");
  if (m_lpfnResolutionConvertV == nullptr) return false;
  m_lpfnReduceMoire = Bind<PFN_ReduceMoire>("ReduceMoire");
  return m_lpfnReduceMoire != nullptr;
}

bool CVyrReduceMoire::Init(uint32_t dstWidth, uint32_t dstHeight, uint32_t dstXRes, uint32_t dstYRes,
                           uint32_t srcWidth, uint32_t srcHeight, uint32_t srcXRes, uint32_t srcYRes) {
  CLogFile::Printf("CVyrReduceMoire::Init");
  CLogFile::Printf("dstWidth = %d, dstHeight = %d, dstXRes = %d, dstYRes = %d", dstWidth, dstHeight, dstXRes,
                   dstYRes);
  CLogFile::Printf("srcWidth = %d, srcHeight = %d, srcXRes = %d, srcYRes = %d", srcWidth, srcHeight, srcXRes,
                   srcYRes);
  // States of an earlier Init go back to the library that made them
  // before it is let go.
  ReleaseStates();
  if (!CVyrIpBase::Init()) return false;
  // With equal resolutions on both axes the library is not asked to set anything up and m_Info is
  // not filled in; true then means only that the library is loaded and bound.
  if (dstXRes == srcXRes && dstYRes == srcYRes) return true;
  m_Info.dwMode = kVyrPixMoireInit;
  m_Info.dwDstWidth = dstWidth;
  m_Info.dwDstHeight = dstHeight;
  m_Info.dwDstXResolution = dstXRes;
  m_Info.dwDstYResolution = dstYRes;
  m_Info.dwSrcWidth = srcWidth;
  m_Info.dwSrcHeight = srcHeight;
  m_Info.dwSrcXResolution = srcXRes;
  m_Info.dwSrcYResolution = srcYRes;
  // A new setup starts a new run of bands, so the next Mid has to be sent as a first band.
  m_bFirstBandDone = false;
  return m_lpfnReduceMoire(nullptr, nullptr, &m_Info) == VYRPIX_OK;
}

// Keeps the image's sample format and takes width and resolution from m_Info. The height follows
// the page ratio: a 128-line band going from 6600 to 3300 lines gets 128 * 3300 / 6600 + 5 = 69. A
// source height of 0 counts as 1 to avoid dividing by zero, and the result is capped because
// lHeight is signed.
VYRIMAGEINFO CVyrReduceMoire::DestinationOf(const CVyrImageRaster& image) const {
  VYRIMAGEINFO info = image.m_vyrImageInfo;
  info.lWidth = static_cast<int32_t>(m_Info.dwDstWidth);
  info.lSync = static_cast<int32_t>(LineBytes(image.GetSpp(), image.GetBps(), m_Info.dwDstWidth));
  info.lXResolution = static_cast<int32_t>(m_Info.dwDstXResolution);
  info.lYResolution = static_cast<int32_t>(m_Info.dwDstYResolution);
  info.lpData = nullptr;
  info.ullDataSize = 0;
  const uint64_t source = std::max<uint32_t>(m_Info.dwSrcHeight, 1);
  const uint64_t lines = uint64_t{image.GetHeight()} * m_Info.dwDstHeight / source + kMarginLines;
  info.lHeight = static_cast<int32_t>(std::min<uint64_t>(lines, INT32_MAX));
  return info;
}

bool CVyrReduceMoire::Page(CVyrImageRasterAndInformation& image) {
  if (!CanCall(m_lpfnReduceMoire)) return false;
  m_Info.dwMode = kVyrPixMoirePage;
  m_nSpp = image.GetSpp();
  m_nBps = image.GetBps();
  const VYRIMAGEINFO info = DestinationOf(image);
  auto converted = std::unique_ptr<CVyrImageRasterAndInformation>(new (std::nothrow) CVyrImageRasterAndInformation);
  if (converted == nullptr || !converted->CreateImageEx(&info)) return false;
  // Detection results, process flags and side data are put on the converted page before it is
  // attached to the image, so they go along with the new pixels.
  converted->CVyrDetectedInformation::operator=(image);
  std::copy(std::begin(image.m_nProcessFlag), std::end(image.m_nProcessFlag), converted->m_nProcessFlag);
  if (!converted->CopyAssistantInformation(image.m_AssistantInformation)) return false;
  VYRPIXIMAGEINFO to;
  VYRPIXIMAGEINFO from;
  if (!PrepareImage(*converted, to, "CVyrReduceMoire::Page") || !PrepareImage(image, from, "CVyrReduceMoire::Page"))
    return false;
  if (m_lpfnReduceMoire(&to, &from, &m_Info) != VYRPIX_OK) return false;
  if (!converted->SetHeight(to.lHeight)) return false;
  image.Attach(*converted);
  return true;
}

// Bands are converted only at 300 x 300 or 600 x 600; a 300 x 600 band, for example, passes
// through unchanged.
bool CVyrReduceMoire::IsBandResolution(const CVyrImageRaster& image) const {
  const uint32_t x = image.GetXResolution();
  return x == image.GetYResolution() && (x == 300 || x == 600);
}

// An empty band or one of another resolution gives true and stays as it is, so true does not prove
// that a conversion took place.
bool CVyrReduceMoire::ConvertBand(CVyrImageRasterAndInformation& image) {
  if (image.GetSize() == 0 || !IsBandResolution(image)) return true;
  if (!CanCall(m_lpfnReduceMoire)) return false;
  const VYRIMAGEINFO info = DestinationOf(image);
  CVyrImageRaster converted;
  if (!converted.CreateImageEx(&info)) return false;
  VYRPIXIMAGEINFO to;
  VYRPIXIMAGEINFO from;
  if (!PrepareImage(converted, to, "CVyrReduceMoire::ConvertBand") ||
      !PrepareImage(image, from, "CVyrReduceMoire::ConvertBand")) {
    return false;
  }
  if (m_lpfnReduceMoire(&to, &from, &m_Info) != VYRPIX_OK) return false;
  if (!converted.SetHeight(to.lHeight)) return false;
  // Only the raster part is attached, so the band's own detection and side data are not taken from
  // the converted image.
  image.CVyrImageRaster::Attach(converted);
  return true;
}

bool CVyrReduceMoire::First(CVyrImageRasterAndInformation& image) {
  m_Info.dwMode = kVyrPixMoireFirstBand;
  m_nSpp = image.GetSpp();
  m_nBps = image.GetBps();
  // Must be worked out before ConvertBand, which gives the image the destination resolution: a 300
  // band turned into 200 would fail the test afterwards.
  const bool converting = image.GetSize() != 0 && IsBandResolution(image);
  if (!ConvertBand(image)) return false;
  if (converting) m_bFirstBandDone = true;
  return true;
}

bool CVyrReduceMoire::Mid(CVyrImageRasterAndInformation& image) {
  // While no band has really been converted, as after an empty first one, this band still has to
  // open the run.
  if (!m_bFirstBandDone) return First(image);
  m_Info.dwMode = kVyrPixMoireMiddleBand;
  return ConvertBand(image);
}

bool CVyrReduceMoire::Last(CVyrImageRasterAndInformation& image) {
  m_Info.dwMode = kVyrPixMoireLastBand;
  // Read before any conversion, because the library gets m_Info to work on. With nothing saved,
  // the last band is converted like the others.
  const uint32_t saved = m_Info.dwSavedLine2;
  if (saved == 0) return ConvertBand(image);
  CLogFile::Printf("CVyrReduceMoire::Last m_Info.savedLine2");
  VYRIMAGEINFO info = image.m_vyrImageInfo;
  const bool hasData = image.GetSize() != 0;
  if (hasData) {
    // Room for the saved lines is added below the band: 100 lines with 8 saved make an input of
    // 108.
    info.lHeight = static_cast<int32_t>(image.GetHeight() + saved);
  } else {
    // Without data the format is rebuilt from the source side of m_Info and the sample layout
    // First remembered, with just the saved lines as height.
    info = VYRIMAGEINFO{};
    info.lWidth = static_cast<int32_t>(m_Info.dwSrcWidth);
    info.lXResolution = static_cast<int32_t>(m_Info.dwSrcXResolution);
    info.lYResolution = static_cast<int32_t>(m_Info.dwSrcYResolution);
    info.lSpp = static_cast<int32_t>(m_nSpp);
    info.lBps = static_cast<int32_t>(m_nBps);
    info.lSync = static_cast<int32_t>(LineBytes(m_nSpp, m_nBps, m_Info.dwSrcWidth));
    info.lHeight = static_cast<int32_t>(saved);
  }
  info.lpData = nullptr;
  info.ullDataSize = 0;
  CLogFile::Printf("SavedLine : %d", saved);
  CVyrImageRasterAndInformation flush;
  if (!flush.CreateImageEx(&info)) return false;
  // The band's real lines fill the top of the taller image; the smaller of the two sizes bounds
  // the copy.
  if (hasData) std::memcpy(flush.GetPtr(), image.GetPtr(), std::min(image.GetSize(), flush.GetSize()));
  if (!ConvertBand(flush)) return false;
  if (flush.GetSize() != 0) image.CVyrImageRaster::Attach(flush);
  return true;
}
