// Box reduction and pixel repetition of a whole image through the
// [side][window] converter (CVyrResCon): every source line fed top to
// bottom into a new image sized for the lines the converter will give,
// which then takes the place of the source.
#include <algorithm>
#include <memory>

#include "filterbase/VyrFilter.h"
#include "foundation/log/LogFile.h"

bool CVyrFilter::NormalResolutionReduction(CVyrImageRasterAndInformation& image, uint32_t xResolution,
                                           uint32_t yResolution) {
  CLogFile::Printf("CVyrFilter::NormalResolutionReduction Start");
  if (image.GetSize() == 0) return true;
  uint32_t width = 0;
  uint32_t length = 0;
  if (!ScaledSize(image, xResolution, yResolution, "CVyrFilter::NormalResolutionReduction", width, length))
    return false;
  uint32_t side = 0;
  uint32_t window = 0;
  if (!GetWindowTableIndex(image, m_ResCon, "CVyrFilter::NormalResolutionReduction", side, window)) return false;

  // A converter prepared for the window serves as it is; otherwise (and
  // when the target is a detected resolution) one is made for the image.
  CVyrResCon* converter = m_ResCon.Get(side, window);
  const bool madeHere = converter == nullptr || image.GetProcessFlag(ProcessList_DetectResolution) == VYR_PROCESS_DONE;
  if (madeHere) {
    auto made = std::unique_ptr<CVyrResCon>(new (std::nothrow) CVyrResCon);
    if (made == nullptr || !made->SetImageFormat(image.GetBps(), image.GetSpp()) ||
        !made->SetXRatio(static_cast<int32_t>(width), static_cast<int32_t>(image.GetWidth())) ||
        !made->SetYRatio(static_cast<int32_t>(length), static_cast<int32_t>(image.GetHeight()))) {
      LogError("CVyrFilter::NormalResolutionReduction, the converter cannot be set up (%u bits, %u samples)",
               image.GetBps(), image.GetSpp());
      return false;
    }
    made->Reset();
    converter = made.get();
    m_ResCon.Reset(side, window, std::move(made));
  }
  // A converter made for this image that then fails is not left for the
  // window's next image, whose size it would not fit.
  const auto discard = [&] {
    if (madeHere) m_ResCon.Reset(side, window, nullptr);
    return false;
  };
  if (converter->GetSrcWidth() == 0 || converter->GetSrcLines() == 0) return discard();

  VYRIMAGEINFO record = ConvertedRecordOf(*converter, image, xResolution, yResolution);
  const char* sideName = GetSideName(side);
  CLogFile::Printf("CVyrFilter::NormalResolutionReduction :%ssrcImage width=%d,length=%d", sideName,
                   image.GetWidth(), image.GetHeight());
  CLogFile::Printf("CVyrFilter::NormalResolutionReduction :%sdstImage width=%d,length=%d", sideName, record.lWidth,
                   record.lHeight);
  std::unique_ptr<CVyrImageRasterAndInformation> converted(NewConvertedImage(image, record));
  if (converted == nullptr) return discard();

  converter->SetLine(converted->GetPtr());
  converter->SetLineStride(static_cast<int32_t>(converted->GetSync()));
  // A 1-bit page shrinks by picking its pixels and lines: the converter
  // does not average bits, and asking it to failed every such page.
  const int64_t produced = FeedConverter(*converter, image, "CVyrFilter::NormalResolutionReduction", true);
  if (produced < 0) return discard();
  CLogFile::Printf("CVyrFilter::NormalResolutionReduction : while loop end");
  if (produced == 0) {
    discard();
    return image.CVyrImageRaster::SetSize(0);
  }
  if (!converted->SetHeight(static_cast<int32_t>(produced))) return discard();
  TrimConvertedLocation(*converted, image.GetWidth(), image.GetHeight(), image.GetXResolution(),
                        image.GetYResolution(), static_cast<uint32_t>(record.lWidth), static_cast<uint32_t>(produced),
                        xResolution, yResolution);
  CLogFile::Printf("CVyrFilter::NormalResolutionReduction : resize end");
  converter->Reset();
  m_ResCon.Reset(side, window, nullptr);
  image.Attach(*converted);
  CLogFile::Printf("CVyrFilter::NormalResolutionReduction End");
  return true;
}

// ------------------------------------------------------------ shared with the reduced copies

VYRIMAGEINFO CVyrFilter::ConvertedRecordOf(const CVyrResCon& converter, CVyrImageRaster& image, uint32_t xResolution,
                                           uint32_t yResolution) {
  VYRIMAGEINFO record = *image.GetImageInfo();
  record.lpData = nullptr;
  record.ullDataSize = 0;
  record.lWidth = converter.GetDstWidth();
  record.lSync = static_cast<int32_t>((uint64_t{image.GetBpp()} * static_cast<uint32_t>(record.lWidth) + 7) / 8);
  const int64_t estimate = (int64_t{image.GetHeight()} + converter.GetPendingLineCount()) * converter.GetDstLines() /
                               converter.GetSrcLines() +
                           1;
  // Never fewer lines than the converter will give for this image.
  const int64_t lines = std::max(estimate, converter.CountOutputLines(static_cast<int32_t>(image.GetHeight())));
  record.lHeight = static_cast<int32_t>(std::min<int64_t>(lines, INT32_MAX));
  record.lXResolution = static_cast<int32_t>(xResolution);
  record.lYResolution = static_cast<int32_t>(yResolution);
  return record;
}

int64_t CVyrFilter::FeedConverter(CVyrResCon& converter, CVyrImageRaster& image, const char* caller, bool pickBits) {
  // The converter does not average 1-bit lines down the page; it can pick them.
  const bool reducing = converter.GetDstLines() < converter.GetSrcLines() &&
                        !(pickBits && converter.GetMode() == CVyrResCon::kModeBinary);
  const uint8_t* source = image.GetPtr();
  const size_t sourceSync = image.GetSync();
  const auto sourceWidth = static_cast<int32_t>(image.GetWidth());
  int64_t produced = 0;
  for (uint32_t y = 0; y < image.GetHeight(); ++y) {
    const uint8_t* line = source + sourceSync * y;
    const int32_t result =
        reducing ? converter.WriteReductLine(line, sourceWidth) : converter.WriteStretchLine(line, sourceWidth);
    if (result < 0) {
      LogError("%s, %s failed at line %u", caller, reducing ? "WriteReductLine" : "WriteStretchLine", y);
      return -1;
    }
    produced += result;
  }
  return produced;
}
