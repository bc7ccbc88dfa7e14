// Page length: a page cut or filled at the bottom to a required number of
// lines, new lines painted with the side's background; and the step that
// adds the lines a page lacks to the end of the scanner's window.
//
// Method. The record takes the new height and the buffer is sized to it
// (a buffer that cannot be sized gives the old height back, so that no
// image claims more lines than it holds); new lines are painted line by
// line. Cost: one write of the added lines.
#include <cstring>

#include "filterbase/VyrFilter.h"
#include "filterbase/steps/VyrEnlarge.h"
#include "foundation/log/LogFile.h"
#include "settings/VyrSetting.h"

namespace {

bool IsInMemory(const CVyrImageRasterAndInformation& image) {
  return image.GetCompType() == static_cast<uint32_t>(COMPTYPE_NONE) &&
         image.GetFileType() == static_cast<uint32_t>(VYR_FILETYPE_MEMORY);
}

// The record's height becomes `length` and the buffer follows; false, the
// old height back, when the buffer cannot be sized.
bool SetLength(CVyrImageRasterAndInformation& image, uint32_t length) {
  if (!IsInMemory(image) || length > CVyrImageRaster::kMaxImageBytes) return false;
  const int32_t old = image.m_vyrImageInfo.lHeight;
  image.m_vyrImageInfo.lHeight = static_cast<int32_t>(length);
  if (image.ResizeBuffer()) return true;
  image.m_vyrImageInfo.lHeight = old;
  return false;
}

}  // namespace

bool CVyrFilter::IsNullImage(CVyrImageRasterAndInformation& image) {
  if (image.GetSize() != 0) return false;
  const VYRIMAGEINFO empty = VyrEmptyImageInfo();
  return std::memcmp(&image.m_vyrImageInfo, &empty, sizeof(empty)) == 0;
}

bool CVyrFilter::ImageBottomCutAndFillFilter(CVyrImageRasterAndInformation& image, uint32_t length) {
  if (IsNullImage(image) || length == 0) return false;
  const uint32_t height = image.GetHeight();
  if (height > length) {
    if (image.GetSize() == 0) return false;
    return SetLength(image, length);
  }
  if (height < length) return ExtendImageLength(image, length);
  return true;
}

bool CVyrFilter::ExtendImageLength(CVyrImageRasterAndInformation& image, uint32_t length) {
  if (IsNullImage(image)) return false;
  const uint32_t height = image.GetHeight();
  if (height > length) return false;
  if (height == length) return true;
  if (!SetLength(image, length)) return false;
  return ImageBottomFillFilter(image, height, length);
}

bool CVyrFilter::CutImageLength(CVyrImageRasterAndInformation& image, uint32_t length) {
  const uint32_t height = image.GetHeight();
  if (image.GetSize() == 0 || height == 0 || height < length) return false;
  if (height == length) return true;
  return SetLength(image, length);
}

bool CVyrFilter::ImageBottomFillFilter(CVyrImageRasterAndInformation& image, uint32_t first, uint32_t end) {
  const uint32_t bpp = image.GetBpp();
  if (bpp != 1 && bpp != 8 && bpp != 24) {
    LogError("CVyrFilter::ImageBottomFillFilter, unknown color mode");
    return false;
  }
  if (end <= first) return true;
  // The lines to paint must lie in the image's bytes.
  const bool planes = bpp == 24 && image.GetRGBOrder() != static_cast<uint32_t>(PIXEL_ORDER);
  const uint64_t sync = image.GetSync();
  const uint64_t lineBytes = sync * (planes ? 3 : 1);
  const uint64_t natural = (uint64_t{image.GetWidth()} * (planes ? 8 : bpp) + 7) / 8;
  if (!IsInMemory(image) || end > image.GetHeight() || sync < natural || uint64_t{end} * lineBytes > image.GetSize()) {
    LogError("CVyrFilter::ImageBottomFillFilter, lines %u to %u are not in the image", first, end);
    return false;
  }
  uint8_t* data = image.GetPtr();
  uint8_t* from = data + uint64_t{first} * lineBytes;
  const uint64_t lines = end - first;
  if (bpp == 1) {
    std::memset(from, image.GetPixelFlavor() == 1 ? 0x00 : 0xFF, lines * sync);
    return true;
  }
  // Gray and colour lines take the side's stored background colour.
  const ImageKeys keys = KeysOf(image);
  if (bpp == 8) {
    std::memset(from, static_cast<uint8_t>(GetFillValueGray(image, keys.Side(), keys.Window())), lines * sync);
    return true;
  }
  const uint32_t colour = GetFillValueColor(image, keys.Side(), keys.Window());
  const uint8_t samples[3] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                              static_cast<uint8_t>(colour >> 16)};
  for (uint64_t y = 0; y < lines; ++y) {
    uint8_t* line = from + y * lineBytes;
    if (planes) {
      for (uint32_t p = 0; p < 3; ++p) std::memset(line + p * sync, samples[p], sync);
    } else {
      for (uint64_t x = 0; x + 3 <= natural; x += 3) std::memcpy(line + x, samples, 3);
    }
  }
  return true;
}

bool CVyrFilter::FillLack(CVyrImageRasterAndInformation& image) {
  CLogFile::Printf("CVyrFilter::FillLack start");
  int32_t lines = 0;
  const int32_t state = GetFilterState_FillLack(image, lines);
  if (state == FILTERSTATE_DONE || state == FILTERSTATE_NOTSELECTED) {
    CLogFile::Printf("CVyrFilter::FillLack exit (state=%s)", GetFilterStateName(state));
    return true;
  }
  if (image.GetImageLocationDegree() != 0) {
    LogError("CVyrFilter::FillLack failed! rotated image is no supported");
    return false;
  }
  const uint32_t mud = m_pSetting->GetMUD();
  if (mud == 0) {
    LogError("CVyrFilter::FillLack mud = %d invalid!!", 0);
    return false;
  }
  const int32_t length = static_cast<int32_t>(image.GetHeight());
  const int32_t width = static_cast<int32_t>(image.GetWidth());
  CLogFile::Printf("CVyrFilter::FillLack CurrentLine = %d, AddLine = %d", length, lines);
  CVyrEnlarge enlarge;
  enlarge.m_MUD = mud;
  enlarge.m_FillValue = GetFillValue(image, GetScannerSide(image), KeysOf(image).Window());
  const int64_t newLength = int64_t{length} + lines;
  if (lines < 0 || newLength > INT32_MAX ||
      !enlarge.EnlargeEx(image, width, length, 0, 0, width, static_cast<int32_t>(newLength), 0, 0)) {
    LogError("CVyrFilter::FillLack enlarge func is failed! CurrentLine = %d, AddLine = %d", length, lines);
    return false;
  }
  image.SetProcessFlag(ProcessList_FillLack, VYR_PROCESS_DONE);
  CLogFile::Printf("CVyrFilter::FillLack end");
  return true;
}
