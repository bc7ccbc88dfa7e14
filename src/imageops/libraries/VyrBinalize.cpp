/*
 * Turns gray or colour images into 1-bit ones by handing a source, a prepared destination and one
 * shared record to the library. The parameters have to be set before an image is binarised. Both
 * Binalize forms size their result with ResultRecord, pass through Call and mark the result as
 * flavour 0. Colour is made gray first, except that the two-image form gives it straight to the
 * library for the threshold methods.
 */
#include "imageops/libraries/VyrBinalize.h"

#include "imageops/libraries/VyrColorToGray.h"

namespace {

// The library sets the bit of a black pixel: flavour 0, the polarity of
// the scanner's own line art, which the host gets as it is.
constexpr int32_t kBlackIsSet = 0;

}  // namespace

CVyrBinalize::~CVyrBinalize() { ReleaseHandle(); }

// One missing entry point fails the whole binding.
bool CVyrBinalize::raw_GetProcAddress() {
  m_lpfnBinalizeRectEx = Bind<PFN_BinalizeRectEx>("BinalizeRectEx");
  m_lpfnCreateBinalizeHandle = Bind<PFN_BinalizeHandle>("CreateBinalizeHandle");
  m_lpfnReleaseBinalizeHandle = Bind<PFN_BinalizeHandle>("ReleaseBinalizeHandle");
  return m_lpfnBinalizeRectEx != nullptr && m_lpfnCreateBinalizeHandle != nullptr &&
         m_lpfnReleaseBinalizeHandle != nullptr;
}

void CVyrBinalize::SetParameter(uint32_t threshold, uint32_t method) { SetParameter(threshold, threshold, method); }

void CVyrBinalize::SetParameter(uint32_t threshold1, uint32_t threshold2, uint32_t method) {
  m_bParameterSet = true;
  m_Record.dwMethod = method;
  m_Record.dwThreshold1 = threshold1;
  m_Record.dwThreshold2 = threshold2;
  m_Record.dwReserved16 = 0;
}

// Method and thresholds stay in the record; only the flag says they no longer count as set.
void CVyrBinalize::ReleaseHandle() {
  if (CanCall(m_lpfnReleaseBinalizeHandle)) m_lpfnReleaseBinalizeHandle(&m_Record);
  m_bParameterSet = false;
}

// With a doubling method, 2480 x 3508 pixels at 300 dpi become 4960 x 7016 at 600, so the physical
// size stays the same, with 4960 / 8 = 620 bytes a line. Other methods keep the size, and a width
// of 2481 rounds up to 311 bytes.
VYRIMAGEINFO CVyrBinalize::ResultRecord(CVyrImageRaster& source) const {
  const int32_t factor = Doubles(m_Record.dwMethod) ? 2 : 1;
  VYRIMAGEINFO record{};
  record.cbSize = kVyrImageInfoSize;
  record.lWidth = static_cast<int32_t>(source.GetWidth()) * factor;
  record.lHeight = static_cast<int32_t>(source.GetHeight()) * factor;
  record.lXResolution = static_cast<int32_t>(source.GetXResolution()) * factor;
  record.lYResolution = static_cast<int32_t>(source.GetYResolution()) * factor;
  record.lBps = 1;
  record.lSpp = 1;
  record.lSync = (record.lWidth + 7) / 8;
  return record;
}

bool CVyrBinalize::Call(CVyrImageRaster& destination, CVyrImageRaster& source) {
  VYRPIXIMAGEINFO to;
  VYRPIXIMAGEINFO from;
  if (!CanCall(m_lpfnBinalizeRectEx) || !PrepareImage(destination, to, "CVyrBinalize::Binalize") ||
      !PrepareImage(source, from, "CVyrBinalize::Binalize")) {
    return false;
  }
  return m_lpfnBinalizeRectEx(&to, &from, &m_Record) == VYRPIX_OK;
}

bool CVyrBinalize::Binalize(CVyrImageRasterAndInformation& image) {
  if (image.GetSize() == 0 || image.GetBpp() == 1) return true;
  if (image.GetBpp() == 24) {
    if (image.GetRGBOrder() != PIXEL_ORDER || !CVyrColorToGray::ColorToGray(image)) return false;
  }
  const VYRIMAGEINFO record = ResultRecord(image);
  CVyrImageRasterAndInformation result;
  if (!result.CreateImageEx(&record)) return false;
  // The result carries the page's information from here on; a failed call
  // hands it back, so the page keeps its results, states and side data.
  result.TakeInformation(image);
  if (!Call(result, image)) {
    image.TakeInformation(result);
    return false;
  }
  result.SetPixelFlavor(kBlackIsSet);
  // Only now does the caller's image give up its old pixels, after the library has succeeded.
  image.Attach(result);
  return true;
}

bool CVyrBinalize::Binalize(CVyrImageRasterAndInformation& source, CVyrImageRasterAndInformation& destination) {
  if (source.GetBpp() == 1) return true;
  // Other methods get colour through a temporary gray image, which the second call binarises. The
  // information is then copied from the colour source, as the gray image is only a go-between.
  if (source.GetBpp() == 24 && m_Record.dwMethod != kVyrPixBinalizeThreshold &&
      m_Record.dwMethod != kVyrPixBinalizeColorThreshold) {
    if (source.GetRGBOrder() != PIXEL_ORDER) return false;
    CVyrImageRasterAndInformation gray;
    if (!CVyrColorToGray::ColorToGray(source, gray)) return false;
    if (gray.GetSize() != 0 && !Binalize(gray, destination)) return false;
    return CVyrColorToGray::CopyInformation(destination, source);
  }
  const uint32_t method = m_Record.dwMethod;
  // The plain threshold is swapped for its colour variant for this one call. The caller's method
  // is put back below whether the call succeeds or fails, so the next image starts from the
  // setting made.
  if (source.GetBpp() == 24 && method == kVyrPixBinalizeThreshold) m_Record.dwMethod = kVyrPixBinalizeColorThreshold;
  const VYRIMAGEINFO record = ResultRecord(source);
  // A destination that already fits is reused, which spares an allocation when a caller binarises
  // images of one size in turn. One in file mode is created anew.
  const bool fits = destination.GetBpp() == 1 && destination.GetWidth() == static_cast<uint32_t>(record.lWidth) &&
                    destination.GetHeight() == static_cast<uint32_t>(record.lHeight) && !destination.IsFileMode();
  bool done = (fits || destination.CreateImageEx(&record)) && CVyrColorToGray::CopyInformation(destination, source) &&
              Call(destination, source);
  m_Record.dwMethod = method;
  if (done) done = destination.SetPixelFlavor(kBlackIsSet);
  return done;
}
