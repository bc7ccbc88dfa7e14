// Extension to 16 bits: 12-bit sensor lines are unpacked and put into scan
// order (the sensor's segments side by side, dummy pixels dropped, the
// line turned to run with the scan), and 8-bit samples are widened as
// they are. Both build a 16-bit raster and let it replace the image's
// pixels; the image keeps its results, step states and side data.
//
// Cost: one unpack per line into a work buffer allocated once per image,
// then plain indexed copies; O(samples).
#include <vector>

#include "filters/SensorLineRoutines.h"
#include "filters/VyrKorrixFilter.h"
#include "foundation/log/LogFile.h"
#include "settings/VyrSensorDummyPixels.h"

namespace {

bool IsPixelOrderColor(const CVyrImageRaster& image) {
  return image.GetSpp() == 3 && image.GetRGBOrder() == static_cast<uint32_t>(PIXEL_ORDER);
}

// The 16-bit record of an image: two bytes per sample.
VYRIMAGEINFO ExtendedRecord(CVyrImageRasterAndInformation& image) {
  VYRIMAGEINFO record = *image.GetImageInfo();
  record.lBps = 16;
  const int64_t width = record.lWidth;
  const int64_t height = record.lHeight;
  if (IsPixelOrderColor(image)) {
    record.lSync = static_cast<int32_t>(6 * width);
    record.ullDataSize = static_cast<uint64_t>(height * 6 * width);
  } else {
    record.lSync = static_cast<int32_t>(2 * width);
    record.ullDataSize = static_cast<uint64_t>(int64_t{record.lSpp} * height * 2 * width);
  }
  return record;
}

// The pixels of `extended` replace those of `image`.
void ReplacePixels(CVyrImageRasterAndInformation& image, CVyrImageRaster& extended) {
  const bool blank = image.IsBlankSpace();
  static_cast<CVyrImageRaster&>(image).Attach(extended);
  image.SetBlankSpace(blank);
}

}  // namespace

bool CVyrKorrixFilter::ImageExtend12To16(CVyrImageRasterAndInformation& image, uint32_t, uint32_t, uint32_t, uint32_t) {
  CLogFile::Printf("CVyrKorrixFilter::ImageExtend12To16 Start");
  const int32_t state = GetFilterState_ImageExtend12To16(image);
  if (state != FILTERSTATE_NOTYET) {
    CLogFile::Printf("CVyrKorrixFilter::ImageExtend12To16 exit (state=%s)", GetFilterStateName(state));
    return true;
  }
  if (image.GetSize() == 0) return true;
  if (image.GetBps() == 12 && !CreateExtended12To16Image(image)) return false;
  image.SetProcessFlag(ProcessList_ImageExtend12To16, VYR_PROCESS_DONE);
  CLogFile::Printf("CVyrKorrixFilter::ImageExtend12To16 end");
  return true;
}

bool CVyrKorrixFilter::ImageExtend8To16(CVyrImageRasterAndInformation& image, uint32_t, uint32_t, uint32_t, uint32_t) {
  CLogFile::Printf("CVyrKorrixFilter::ImageExtend8To16 Start");
  if (image.GetBps() != 8) return true;
  return CreateExtended8To16Image(image);
}

bool CVyrKorrixFilter::ImageExtend16(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t scannerSource,
                                     uint32_t driverSource, uint32_t side) {
  CLogFile::Printf("CVyrKorrixFilter::ImageExtend16 Start");
  if (image.GetSize() == 0) return true;
  if (image.GetBps() == 12) {
    ImageExtend12To16(image, imageStatus, scannerSource, driverSource, side);
  } else if (image.GetBps() == 8) {
    ImageExtend8To16(image, imageStatus, scannerSource, driverSource, side);
  }
  return true;
}

bool CVyrKorrixFilter::CreateExtended12To16Image(CVyrImageRasterAndInformation& image) {
  if (image.IsFileMode()) {
    LogError("CVyrKorrixFilter::CreateExtended12To16Image, an image in file mode cannot be extended");
    return false;
  }
  const VYRIMAGEINFO record = ExtendedRecord(image);
  CVyrImageRaster extended;
  if (!extended.CreateImageEx(&record)) {
    LogError("CreateImage failed");
    return false;
  }
  if (!ArrangeSensorLines(extended, image)) return false;
  ReplacePixels(image, extended);
  return true;
}

bool CVyrKorrixFilter::CreateExtended8To16Image(CVyrImageRasterAndInformation& image) {
  if (image.IsFileMode()) {
    LogError("CVyrKorrixFilter::CreateExtended8To16Image, an image in file mode cannot be extended");
    return false;
  }
  const VYRIMAGEINFO record = ExtendedRecord(image);
  CVyrImageRaster extended;
  if (!extended.CreateImageEx(&record)) {
    LogError("CreateImage failed");
    return false;
  }
  const bool planes = image.GetSpp() == 3 && !IsPixelOrderColor(image);
  const uint64_t lines = uint64_t{image.GetHeight()} * (planes ? 3 : 1);
  const uint64_t samples = uint64_t{image.GetWidth()} * (planes ? 1 : image.GetSpp());
  const uint64_t sourceSync = image.GetSync();
  if (sourceSync < samples || image.GetPtr() == nullptr || lines * sourceSync > image.GetSize()) {
    LogError("CVyrKorrixFilter::CreateExtended8To16Image, the data do not hold %llu lines of %llu bytes",
             static_cast<unsigned long long>(lines), static_cast<unsigned long long>(samples));
    return false;
  }
  const uint8_t* source = image.GetPtr();
  uint16_t* destination = reinterpret_cast<uint16_t*>(extended.GetPtr());
  const uint64_t destinationSamples = extended.GetSync() / 2;
  for (uint64_t line = 0; line < lines; ++line) {
    const uint8_t* from = source + line * sourceSync;
    uint16_t* to = destination + line * destinationSamples;
    for (uint64_t i = 0; i < samples; ++i) to[i] = from[i];
  }
  ReplacePixels(image, extended);
  return true;
}

bool CVyrKorrixFilter::ArrangeSensorLines(CVyrImageRaster& destination, CVyrImageRasterAndInformation& source) {
  const uint32_t kind = GetSensorKind();
  const uint32_t xres = source.GetXResolution();
  const VYRDUMMYPIXELS dummy = VyrLookupDummyPixels(kind, xres);
  const bool pixelColor = IsPixelOrderColor(source);
  const uint64_t lines = uint64_t{source.GetHeight()} * (pixelColor ? 1 : source.GetSpp());
  const uint64_t samples = uint64_t{source.GetWidth()} * (pixelColor ? 3 : 1);
  const uint64_t sourceSync = source.GetSync();
  const uint64_t destinationSamples = destination.GetSync() / 2;
  // The packed data must hold every line the record names, and each line
  // its samples; a short band is refused, never read past its end.
  if (samples > UINT32_MAX || sourceSync < sensorline::PackedBytes(samples) || source.GetPtr() == nullptr ||
      lines * sourceSync > source.GetSize() || destinationSamples < samples ||
      lines * destinationSamples * 2 > destination.GetSize()) {
    LogError("CVyrKorrixFilter::ArrangeSensorLines, the 12-bit data do not hold %llu lines of %llu samples",
             static_cast<unsigned long long>(lines), static_cast<unsigned long long>(samples));
    return false;
  }
  const uint32_t n = static_cast<uint32_t>(samples);
  std::vector<uint16_t> work(n);
  const uint8_t* from = source.GetPtr();
  uint16_t* to = reinterpret_cast<uint16_t*>(destination.GetPtr());
  const int64_t arranged = int64_t{n} - dummy.Total();
  bool fellBack = false;
  for (uint64_t line = 0; line < lines; ++line) {
    const uint8_t* packed = from + line * sourceSync;
    uint16_t* out = to + line * destinationSamples;
    if (dummy.Total() == 0) {
      sensorline::Unpack12BitLineReversed(out, packed, work.data(), n);
      continue;
    }
    if (kind == 0) {
      sensorline::ArrangeSensorLineKind0(out, n, packed, work.data(), n, dummy.left, dummy.middle, dummy.right);
    } else if (!sensorline::ArrangeSensorLineByResolution(out, n, packed, work.data(), n, kind, xres)) {
      // The fixed segment positions do not fit this line.
      sensorline::Unpack12BitLineReversed(out, packed, work.data(), n);
      fellBack = true;
      continue;
    }
    // A pixel-ordered colour line is left as the segments put it.
    if (!pixelColor && arranged > 0) sensorline::ReverseSamples(out, static_cast<uint32_t>(arranged));
  }
  if (fellBack) {
    LogError(
        "CVyrKorrixFilter::ArrangeSensorLines, %u samples per line do not fit the sensor layout of kind %u at "
        "%u dpi",
        n, kind, xres);
  }
  return true;
}
