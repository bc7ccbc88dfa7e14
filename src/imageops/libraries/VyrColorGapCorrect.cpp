#include "imageops/libraries/VyrColorGapCorrect.h"

#include <algorithm>
#include <cstring>

#include "foundation/log/LogFile.h"

namespace {

bool IsPixelOrderColour(const CVyrImageRaster& band) {
  return band.GetSpp() == 3 && band.GetBps() == 8 && band.GetRGBOrder() == PIXEL_ORDER;
}

}  // namespace

CVyrColorGapCorrect::CVyrColorGapCorrect() { m_Record.cbSize = sizeof(VYRPIXCOLORGAP); }

CVyrColorGapCorrect::~CVyrColorGapCorrect() {
  if (HasHandle() && CanCall(m_lpfnReleaseColorGapHandle)) {
    m_lpfnReleaseColorGapHandle(&m_Record);
  }
}

bool CVyrColorGapCorrect::raw_GetProcAddress() {
  m_lpfnColorGapCorrect = Bind<PFN_ColorGapCorrect>("ColorGapCorrect");
  m_lpfnReleaseColorGapHandle = Bind<PFN_ReleaseColorGapHandle>("ReleaseColorGapHandle");
  return m_lpfnColorGapCorrect != nullptr && m_lpfnReleaseColorGapHandle != nullptr;
}

// ------------------------------------------------------------ settings

bool CVyrColorGapCorrect::SetRange(uint32_t start, uint32_t end) {
  if (start >= end) return false;
  m_nRangeStart = start;
  m_nRangeEnd = end;
  return true;
}

bool CVyrColorGapCorrect::SetGammaTable(const uint8_t* table, uint32_t length) {
  if (table != nullptr && length == kGammaLength) {
    std::memcpy(m_GammaTable, table, kGammaLength);
    m_Record.pGamma = m_GammaTable;
    m_Record.dwGammaLength = kGammaLength;
  } else {
    m_Record.pGamma = nullptr;
    m_Record.dwGammaLength = 0;
  }
  return true;
}

bool CVyrColorGapCorrect::SetColorMatrix(const int32_t* values, bool on) {
  if (on && values != nullptr) {
    std::memcpy(m_Record.lMatrix, values, sizeof m_Record.lMatrix);
    m_Record.byMatrixOn = 1;
  } else {
    m_Record.byMatrixOn = 0;
  }
  return true;
}

void CVyrColorGapCorrect::SetParameter(const void* block) {
  m_Parameter = VYRPIXCOLORGAPPARAM{};
  if (block == nullptr) {
    m_Record.pParameter = nullptr;
    return;
  }
  // The block states its own size; a larger statement must not carry the
  // copy past the object's 56 bytes. The copy's size field says what it
  // holds, so a short block stays recognisably short for the library.
  uint32_t stated = 0;
  std::memcpy(&stated, block, sizeof stated);
  const uint32_t bytes = std::min(stated, kParameterBytes);
  std::memcpy(&m_Parameter, block, std::max<uint32_t>(bytes, sizeof stated));
  m_Parameter.cbSize = bytes;
  m_Record.pParameter = &m_Parameter;
}

// ------------------------------------------------------------ bands

bool CVyrColorGapCorrect::Correct(CVyrImageRasterAndInformation& band, VYRPIXIMAGEINFO& destination,
                                  VYRPIXIMAGEINFO& source, const char* failure) {
  if (!CanCall(m_lpfnColorGapCorrect)) {
    LogError("%s", failure);
    return false;
  }
  const int32_t given = source.lHeight;
  const uint32_t result = m_lpfnColorGapCorrect(&destination, &source, &m_Record);
  if (result != 0) {
    LogError("%s", failure);
    return false;
  }
  if (destination.lHeight != given && !band.SetHeight(destination.lHeight)) {
    LogError("ReSize Failed.");
    return false;
  }
  return true;
}

bool CVyrColorGapCorrect::First(CVyrImageRasterAndInformation& band) {
  if (!IsPixelOrderColour(band)) {
    LogError("Error in CVyrColorGapCorrect ImageData.");
    return false;
  }
  VYRPIXIMAGEINFO whole;
  if (!PrepareImage(band, whole, "CVyrColorGapCorrect::First")) return false;
  if (m_Record.byFinal == 1 && m_nRangeStart < m_nRangeEnd) {
    if (m_nRangeStart > band.GetHeight() || m_nRangeEnd > band.GetHeight()) return false;
    whole.lpData += uint64_t{m_nRangeStart} * band.GetSync();
    whole.lHeight = static_cast<int32_t>(m_nRangeEnd - m_nRangeStart);
    whole.ullDataSize = uint64_t{band.GetSync()} * (m_nRangeEnd - m_nRangeStart);
  }
  // A first band while a page is still open starts a new page: the old
  // page's handle would otherwise be continued, or never released.
  if (HasHandle() && CanCall(m_lpfnReleaseColorGapHandle)) {
    m_lpfnReleaseColorGapHandle(&m_Record);
    EndPage();
  }
  VYRPIXIMAGEINFO corrected = whole;
  m_FirstInfo = whole;
  return Correct(band, corrected, whole, "First Function Failed.");
}

bool CVyrColorGapCorrect::Mid(CVyrImageRasterAndInformation& band) {
  VYRPIXIMAGEINFO source;
  if (!PrepareImage(band, source, "CVyrColorGapCorrect::Mid")) return false;
  if (!HasHandle()) {
    if (band.IsBlankSpace()) return MidBlank(band);
    CLogFile::Printf("This image is First image, First Process start.");
    // A middle band opens a page in bands: the final flag of a whole image
    // set earlier would close it at once.
    m_Record.byFinal = 0;
    return m_HeldImage.IsBlankSpace() ? FirstAfterHeldBlank(band) : First(band);
  }
  if (band.IsBlankSpace()) return FirstBlank(band);
  if (!IsPixelOrderColour(band) || source.lSync != m_FirstInfo.lSync || source.lWidth != m_FirstInfo.lWidth) {
    LogError("error ImageData.");
    return false;
  }
  m_Record.byFinal = 0;
  VYRPIXIMAGEINFO corrected = source;
  return Correct(band, corrected, source, "Mid Function Failed.");
}

bool CVyrColorGapCorrect::Last(CVyrImageRasterAndInformation& band) {
  if (!HasHandle()) {
    return m_HeldImage.IsBlankSpace() ? LastBlank(band) : true;
  }
  CLogFile::Printf("VyrColorGaspCorrect Last Process start.");
  VYRPIXIMAGEINFO source;
  VYRIMAGEINFO shape{};
  int32_t lines = 0;
  if (band.GetHeight() == 0) {
    // Nothing new: the call only gives back the held lines. No byte of the
    // first band's (long gone) data is read.
    source = m_FirstInfo;
    source.lHeight = 0;
    source.ullDataSize = 0;
    std::memcpy(static_cast<void*>(&shape), &m_FirstInfo, sizeof shape);
    lines = static_cast<int32_t>(m_Record.dwHeldLines);
  } else {
    if (!IsPixelOrderColour(band) || band.GetWidth() != static_cast<uint32_t>(m_FirstInfo.lWidth) ||
        band.GetSync() != static_cast<uint32_t>(m_FirstInfo.lSync)) {
      LogError("error image.");
      return false;
    }
    if (!PrepareImage(band, source, "CVyrColorGapCorrect::Last")) return false;
    shape = band.m_vyrImageInfo;
    lines = source.lHeight + static_cast<int32_t>(m_Record.dwHeldLines);
  }
  CVyrImageRasterAndInformation tall;
  VYRPIXIMAGEINFO destination;
  if (!MakeResult(shape, lines, tall) || !PrepareImage(tall, destination, "CVyrColorGapCorrect::Last")) {
    LogError("CreateImageEx Failed.");
    return false;
  }
  m_Record.byFinal = 1;
  if (!CanCall(m_lpfnColorGapCorrect) || m_lpfnColorGapCorrect(&destination, &source, &m_Record) != 0) {
    LogError("Last Function Failed.");
    return false;
  }
  if (destination.lHeight != lines && !tall.SetHeight(destination.lHeight)) {
    LogError("ReSize Failed.");
    return false;
  }
  band.CVyrImageRaster::Attach(tall);
  EndPage();
  return true;
}

void CVyrColorGapCorrect::EndPage() {
  // The final call closed the handle. The page's state goes; the settings
  // (parameter block, tone curve, matrix, direction) serve the next page.
  m_Record.ullHandle = 0;
  m_Record.dwHeldLines = 0;
  m_Record.byFinal = 0;
  m_FirstInfo = VYRPIXIMAGEINFO{};
}

// ------------------------------------------------------------ blank bands

bool CVyrColorGapCorrect::Append(CVyrImageRaster& head, CVyrImageRaster& tail) {
  if (tail.GetSize() == 0) return true;
  if (head.GetSize() == 0) {
    head.Attach(tail);
    return true;
  }
  if (head.GetSync() == 0 || tail.GetSync() != head.GetSync() || tail.GetWidth() != head.GetWidth()) return false;
  const uint32_t oldBytes = head.GetSize();
  const uint32_t tailLines = tail.GetSize() / head.GetSync();
  if (!head.SetHeight(static_cast<int32_t>(head.GetHeight() + tailLines))) return false;
  std::memcpy(head.GetPtr() + oldBytes, tail.GetPtr(), uint64_t{tailLines} * head.GetSync());
  return true;
}

bool CVyrColorGapCorrect::FirstBlank(CVyrImageRasterAndInformation& band) {
  CLogFile::Printf("VyrColorGaspCorrect FirstBlank start.");
  CVyrImageRasterAndInformation flushed;
  if (!Last(flushed)) return false;
  // Normally nothing is held here (a held band goes out with the first band
  // after it); should one be, the new blank band joins it rather than
  // replacing it.
  if (m_HeldImage.IsBlankSpace()) {
    if (!Append(m_HeldImage, band)) return false;
  } else if (!m_HeldImage.Copy(band)) {
    return false;
  }
  m_HeldImage.SetBlankSpace(true);
  band.CVyrImageRaster::Attach(flushed);
  band.SetBlankSpace(false);
  return true;
}

bool CVyrColorGapCorrect::MidBlank(CVyrImageRasterAndInformation& band) {
  CLogFile::Printf("VyrColorGaspCorrect MidBlank start.");
  const bool wasHolding = m_HeldImage.IsBlankSpace();
  CVyrImageRasterAndInformation previous;
  previous.Attach(m_HeldImage);
  m_HeldImage.Attach(band);
  band.Attach(previous);
  band.SetBlankSpace(wasHolding);
  m_HeldImage.SetBlankSpace(true);
  return true;
}

bool CVyrColorGapCorrect::LastBlank(CVyrImageRasterAndInformation& band) {
  CLogFile::Printf("VyrColorGaspCorrect LastBlank start.");
  if (band.GetSize() != 0) {
    CLogFile::Printf("VyrColorGaspCorrect LastBlank input image is not NULL.");
    if (!Append(m_HeldImage, band)) return false;
  }
  band.CVyrImageRaster::Attach(m_HeldImage);
  band.SetBlankSpace(true);
  m_HeldImage.SetBlankSpace(false);
  return true;
}

bool CVyrColorGapCorrect::FirstAfterHeldBlank(CVyrImageRasterAndInformation& band) {
  // The held lines must be able to go ahead of the band's: checked before
  // the library sees the band, so a refusal changes nothing.
  if (m_HeldImage.GetSize() != 0 &&
      (m_HeldImage.GetSync() != band.GetSync() || m_HeldImage.GetWidth() != band.GetWidth())) {
    LogError("error ImageData.");
    return false;
  }
  if (!First(band)) return false;
  if (!Append(m_HeldImage, band)) {
    LogError("ReSize Failed.");
    return false;
  }
  band.CVyrImageRaster::Attach(m_HeldImage);
  band.SetBlankSpace(false);
  m_HeldImage.SetBlankSpace(false);
  return true;
}
