// Cubic enlargement of a whole 8-bit gray or colour image through a
// CBicubic made for it (the x2, x4 and x1.5 kernels where the widths fit
// them), drained into a new image in one call.
#include <memory>

#include "filterbase/VyrFilter.h"
#include "foundation/log/LogFile.h"
#include "imageops/algorithms/Bicubic.h"

// Enlarges an image by bicubic interpolation and puts the result in its place. ScaledSize gives
// the target size, the enlarger takes its ratios and source record before Initialize, and
// WriteBuffer then yields all lines in one call. Attach comes last, so a failure returns false
// before the source pixels are replaced; an empty image counts as done.
bool CVyrFilter::NormalResolutionExpansion(CVyrImageRasterAndInformation& image, uint32_t xResolution,
                                           uint32_t yResolution) {
  CLogFile::Printf("CVyrFilter::NormalResolutionExpansion Start");
  if (image.GetSize() == 0) return true;
  uint32_t width = 0;
  uint32_t length = 0;
  if (!ScaledSize(image, xResolution, yResolution, "CVyrFilter::NormalResolutionExpansion", width, length))
    return false;
  // The copied record still points at the image's own pixels, so the image must keep its buffer
  // until WriteBuffer has run.
  const VYRIMAGEINFO source = *image.GetImageInfo();
  CBicubic enlarger;
  enlarger.SetXRatio(width, image.GetWidth());
  enlarger.SetYRatio(static_cast<int32_t>(length), static_cast<int32_t>(image.GetHeight()));
  enlarger.SetSourceInfo(&source);
  if (const int32_t code = enlarger.Initialize(); code != 0) {
    LogError("CVyrFilter::NormalResolutionExpansion is failed, bicubic cannot initialize!! rtn = 0x%08x",
             static_cast<uint32_t>(code));
    return false;
  }
  VYRIMAGEINFO record = source;
  record.lpData = nullptr;
  record.ullDataSize = 0;
  record.lWidth = static_cast<int32_t>(width);
  // Bits are rounded up to whole bytes, in 64 bits so that the product cannot wrap: 24 bits by 101
  // pixels is 2424 bits, or 303 bytes.
  record.lSync = static_cast<int32_t>((uint64_t{image.GetBpp()} * width + 7) / 8);
  // One line of room beyond the target; SetHeight below cuts the height to the lines really
  // produced.
  record.lHeight = static_cast<int32_t>(length + 1);
  record.lXResolution = static_cast<int32_t>(xResolution);
  record.lYResolution = static_cast<int32_t>(yResolution);
  const char* sideName = GetSideName(static_cast<uint32_t>(KeysOf(image).side));
  CLogFile::Printf("CVyrFilter::NormalResolutionExpansion :%ssrcImage width=%d,length=%d", sideName,
                   source.lWidth, source.lHeight);
  CLogFile::Printf("CVyrFilter::NormalResolutionExpansion :%sdstImage width=%d,length=%d", sideName, record.lWidth,
                   record.lHeight);
  std::unique_ptr<CVyrImageRasterAndInformation> converted(NewConvertedImage(image, record));
  if (converted == nullptr) return false;
  const int32_t produced = enlarger.WriteBuffer(converted->GetImageInfo());
  if (produced <= 0 || !converted->SetHeight(produced)) {
    LogError("CVyrFilter::NormalResolutionExpansion is failed, bicubic gave %d lines", produced);
    return false;
  }
  // Must run before Attach, while the image's getters still give the source's size and resolution.
  TrimConvertedLocation(*converted, image.GetWidth(), image.GetHeight(), image.GetXResolution(),
                        image.GetYResolution(), width, static_cast<uint32_t>(produced), xResolution, yResolution);
  CLogFile::Printf("CVyrFilter::NormalResolutionExpansion : resize end");
  image.Attach(*converted);
  CLogFile::Printf("CVyrFilter::NormalResolutionExpansion End");
  return true;
}
