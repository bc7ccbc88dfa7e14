// The reduced copy of the other side of a sheet for two-sided hole
// detection: reduced to 100 dpi, turned to this side's degree, cut to this
// side's place on the sheet (mirrored, it is the other side) and made
// 1-bit. Each stage replaces the copy; the page it came from is never
// touched. The reduction also serves the page filter's retries of text
// orientation and barcode detection.
//
// Cost: one pass over the source for the reduction (a box filter; 1-bit by
// 2, 4 or 8 through the packed-bit converter), one over the reduced copy
// for each of turn, cut and binarisation.
#include <algorithm>
#include <cstring>
#include <memory>

#include "filterbase/VyrFilter.h"
#include "foundation/log/LogFile.h"
#include "imageops/algorithms/VyrResConBin.h"
#include "settings/VyrSetting.h"

namespace {

// Turns a page image into a small 1-bit copy that lines up with another image of the same sheet.
// The stages work in place on one object, each building its result apart and attaching it or
// changing the object directly, and the first failure ends the chain. Their order matters: the cut
// converts sheet positions with the resolution the reduction has set, and binarisation comes last
// so that the reduction can average grey or colour pixels. Sheet positions are in MUD, pixel
// positions in the small image's resolution.
constexpr uint32_t kSmallResolution = 100;

// The upper bound wins if the bounds cross, so callers keep high at or above low: Clamp(-3, 0, 10)
// is 0 and Clamp(12, 0, 10) is 10.
int64_t Clamp(int64_t value, int64_t low, int64_t high) { return std::min(std::max(value, low), high); }

// Edges in pixels of the small image, measured on the sheet rather than from the image's corner;
// 64 bits leave room for the position times resolution products.
struct Rect64 {
  int64_t ulx, uly, lrx, lry;
  bool operator==(const Rect64& other) const {
    return ulx == other.ulx && uly == other.uly && lrx == other.lrx && lry == other.lry;
  }
};

// The packed-bit converter takes one factor of 2, 4 or 8 in both directions.
bool TakesPackedBits(const CVyrImageRaster& source, uint32_t xResolution, uint32_t yResolution) {
  const uint32_t x = source.GetXResolution();
  // The zero test stands before the remainder, which would otherwise divide by zero.
  if (x != source.GetYResolution() || xResolution != yResolution || xResolution == 0 || x % xResolution != 0) {
    return false;
  }
  // 400 to 100 dpi gives 4 and is taken; 300 to 100 gives 3, and an unchanged resolution gives 1,
  // so both are refused.
  const uint32_t factor = x / xResolution;
  return factor == 2 || factor == 4 || factor == 8;
}

}  // namespace

// The caller passes a copy as small, since its pixels are replaced; image is only asked for its
// degree and place. After a failure small may already be reduced or turned and should not be used
// as a finished copy.
bool CVyrFilter::CreateSmallImages(CVyrImageRasterAndInformation& small, CVyrImageRasterAndInformation& image) {
  CLogFile::Printf("CVyrFilter::CreateSmallImages start");
  if (!CreateSmallImages_Rescon(small)) {
    LogError("CVyrFilter::CreateSmallImages, CreateSmallImages_Rescon(image, 100, 100) failed");
    return false;
  }
  if (!CreateSmallImages_Rotate(small, image.GetImageLocationDegree())) {
    LogError("CVyrFilter::CreateSmallImages, CreateSmallImages_Rotate() failed");
    return false;
  }
  if (!CreateSmallImages_CutOut(small, image.GetImageLocationULX(), image.GetImageLocationULY(),
                                image.GetImageLocationLRX(), image.GetImageLocationLRY())) {
    LogError("CVyrFilter::CreateSmallImages, CreateSmallImages_CutOut() failed");
    return false;
  }
  if (!CreateSmallImages_Binarize(small)) {
    LogError("CVyrFilter::CreateSmallImages, CreateSmallImages_Binarize(image) failed");
    return false;
  }
  small.SetFlavorAndImage(1);
  CLogFile::Printf("CVyrFilter::CreateSmallImages end");
  return true;
}

bool CVyrFilter::CreateSmallImages_Rescon(CVyrImageRasterAndInformation& small) {
  CLogFile::Printf("CVyrFilter::CreateSmallImages_Rescon start");
  CVyrImageRasterAndInformation reduced;
  if (!CreateSmallImages_Rescon_core(reduced, small, kSmallResolution, kSmallResolution)) {
    LogError("CVyrFilter::CreateSmallImages_Rescon, CreateSmallImages_Rescon_core failed");
    return false;
  }
  // The core fills in only the new raster. Detection results and process flags have to be carried
  // over before Attach puts the reduced image in small's place, or the copy would lose them.
  reduced.CVyrDetectedInformation::operator=(small);
  std::copy(std::begin(small.m_nProcessFlag), std::end(small.m_nProcessFlag), reduced.m_nProcessFlag);
  if (!reduced.MoveAssistantInformation(small.m_AssistantInformation)) return false;
  small.Attach(reduced);
  CLogFile::Printf("CVyrFilter::CreateSmallImages_Rescon end");
  return true;
}

// Reduces source into destination by one of two converters and leaves the source's pixels alone.
// Both paths end by setting the target resolution, except when no line comes out: then the
// destination is emptied and the call still succeeds.
bool CVyrFilter::CreateSmallImages_Rescon_core(CVyrImageRasterAndInformation& destination,
                                               CVyrImageRasterAndInformation& source, uint32_t xResolution,
                                               uint32_t yResolution) {
  CLogFile::Printf("CVyrFilter::CreateSmallImages_Rescon_core start");
  // Both resolutions are divisors further down, in the packed-bit test's ratio and in the scaled
  // sizes.
  if (source.GetXResolution() == 0 || source.GetYResolution() == 0) {
    LogError("CVyrFilter::CreateSmallImages_Rescon_core, xres=%d, yres=%d",
             static_cast<int32_t>(source.GetXResolution()), static_cast<int32_t>(source.GetYResolution()));
    return false;
  }
  // The general path reads the lines through a memory pointer, so the pixels must be in memory.
  if (source.GetFileType() == VYR_FILETYPE_TEMPFILE) {
    LogError("CVyrFilter::CreateSmallImages_Rescon_core, the image lies in a temporary file");
    return false;
  }
  // 1-bit by 2, 4 or 8: the packed-bit converter. Any other 1-bit ratio
  // (300 to 100 dpi is 3) takes the general converter below, which repeats
  // or picks bits, rather than failing the detection.
  if (source.GetBpp() == 1 && TakesPackedBits(source, xResolution, yResolution)) {
    VYRIMAGEINFO reduced{};
    CVyrResConBin converter;
    if (!converter.Convert(reduced, *source.GetImageInfo(), static_cast<int32_t>(xResolution),
                           static_cast<int32_t>(yResolution))) {
      LogError("CVyrFilter::CreateSmallImages_Rescon_core, CVyrResConBin.Convert failed");
      return false;
    }
    // The destination gets a buffer of its own; the converter's is freed.
    VYRIMAGEINFO shape = reduced;
    shape.lpData = nullptr;
    const bool made = destination.CreateImageEx(&shape);
    if (made)
      std::memcpy(destination.GetPtr(), reduced.lpData, std::min<uint64_t>(destination.GetSize(), reduced.ullDataSize));
    // Freed before the result is tested, so that a failed CreateImageEx does not leak the
    // converter's buffer.
    CVyrResConBin::FreeImage(reduced);
    if (!made) return false;
  } else {
    CVyrResCon converter;
    // Multiplies in 64 bits before dividing and truncates: 2550 pixels from 300 to 100 dpi give
    // 850, and so do 2551.
    const auto scaled = [](uint32_t size, uint32_t to, uint32_t from) {
      return static_cast<int32_t>(std::min<uint64_t>(uint64_t{size} * to / from, INT32_MAX));
    };
    if (!converter.SetImageFormat(source.GetBps(), source.GetSpp()) ||
        !converter.SetXRatio(scaled(source.GetWidth(), xResolution, source.GetXResolution()),
                             static_cast<int32_t>(source.GetWidth())) ||
        !converter.SetYRatio(scaled(source.GetHeight(), yResolution, source.GetYResolution()),
                             static_cast<int32_t>(source.GetHeight()))) {
      return false;
    }
    converter.Reset();
    // ConvertedRecordOf divides by the source line count, so a zero must be stopped here.
    if (converter.GetSrcWidth() == 0 || converter.GetSrcLines() == 0) return false;
    // The height is an upper estimate: 3300 lines reduced to a third, with none pending, reserve
    // at least 1101. SetHeight trims it after the feed.
    VYRIMAGEINFO record = ConvertedRecordOf(converter, source, xResolution, yResolution);
    CLogFile::Printf("CVyrFilter::CreateSmallImages_Rescon_core :srcImage width=%d,length=%d", source.GetWidth(),
                     source.GetHeight());
    CLogFile::Printf("CVyrFilter::CreateSmallImages_Rescon_core :dstImage width=%d,length=%d", record.lWidth,
                     record.lHeight);
    if (!destination.CreateImageEx(&record)) return false;
    // The converter writes straight into the destination, so pointer and stride must be set before
    // the first line is fed. The stride is taken from the image as created, not from the record.
    converter.SetLine(destination.GetPtr());
    converter.SetLineStride(static_cast<int32_t>(destination.GetSync()));
    const int64_t produced = FeedConverter(converter, source, "CVyrFilter::CreateSmallImages_Rescon_core", true);
    if (produced < 0) return false;
    CLogFile::Printf("CVyrFilter::CreateSmallImages_Rescon_core : while loop end");
    if (produced == 0) return destination.CVyrImageRaster::SetSize(0);
    if (!destination.SetHeight(static_cast<int32_t>(produced))) return false;
    CLogFile::Printf("CVyrFilter::CreateSmallImages_Rescon_core : resize end");
  }
  destination.SetXResolution(static_cast<int32_t>(xResolution));
  destination.SetYResolution(static_cast<int32_t>(yResolution));
  CLogFile::Printf("CVyrFilter::CreateSmallImages_Rescon_core end");
  return true;
}

bool CVyrFilter::CreateSmallImages_Rotate(CVyrImageRasterAndInformation& small, int32_t degree) {
  const int32_t own = small.GetImageLocationDegree();
  if (own == degree) {
    CLogFile::Printf("CVyrFilter::CreateSmallImages_Rotate exit");
    return true;
  }
  // The remainder of a negative number is negative in C++, hence the second step: from 90 to 0
  // degrees is -90, which becomes 270.
  const int32_t angle = ((degree - own) % 360 + 360) % 360;
  if (!RotationMain(small, angle)) {
    LogError("CVyrFilter::CreateSmallImages_Rotate, RotationMain(angle=%d) failed)", angle);
    return false;
  }
  return true;
}

// Takes the wanted place in MUD, brings it and the small image's place to pixels, and cuts the
// difference away. Equal places need no work; a wanted place reaching outside the image is an
// error, because a cut cannot add pixels.
bool CVyrFilter::CreateSmallImages_CutOut(CVyrImageRasterAndInformation& small, int32_t ulx, int32_t uly, int32_t lrx,
                                          int32_t lry) {
  const int64_t xres = small.GetXResolution();
  const int64_t yres = small.GetYResolution();
  const int64_t mud = m_pSetting->GetMUD();
  if (xres == 0 || yres == 0 || mud == 0) {
    LogError("CVyrFilter::CreateSmallImages_CutOut, xres=%d, yres=%d, mud=%d", static_cast<int32_t>(xres),
             static_cast<int32_t>(yres), static_cast<int32_t>(mud));
    return false;
  }
  // Mirroring swaps the edges, so the new left edge comes from the old right one. With a sheet
  // 10000 wide, a place from 1000 to 4000 becomes 6000 to 9000; at 100 dpi and 1200 MUD per inch
  // that is pixels 500 to 750.
  const int64_t width = m_pSetting->GetMaxWidth(CVyrSetting::SCANNER);
  // The small image's own place, mirrored across the sheet: it is the
  // other side.
  const Rect64 img{(width - small.GetImageLocationLRX()) * xres / mud, small.GetImageLocationULY() * yres / mud,
                   (width - small.GetImageLocationULX()) * xres / mud, small.GetImageLocationLRY() * yres / mud};
  const Rect64 sub{int64_t{ulx} * xres / mud, int64_t{uly} * yres / mud, int64_t{lrx} * xres / mud,
                   int64_t{lry} * yres / mud};
  CLogFile::Printf("CVyrFilter::CreateSmallImages_CutOut, img:ULX=%d, ULY=%d, LRX=%d, LRY=%d",
                   static_cast<int32_t>(img.ulx), static_cast<int32_t>(img.uly), static_cast<int32_t>(img.lrx),
                   static_cast<int32_t>(img.lry));
  CLogFile::Printf("CVyrFilter::CreateSmallImages_CutOut, sub:ULX=%d, ULY=%d, LRX=%d, LRY=%d",
                   static_cast<int32_t>(sub.ulx), static_cast<int32_t>(sub.uly), static_cast<int32_t>(sub.lrx),
                   static_cast<int32_t>(sub.lry));
  // Compared after truncation to pixels, so places that differ by less than a pixel can count as
  // equal.
  if (img == sub) {
    CLogFile::Printf("CVyrFilter::CreateSmallImages_CutOut exit(rcImg==rcSub)");
    return true;
  }
  if (sub.ulx < img.ulx || sub.uly < img.uly || img.lrx < sub.lrx || img.lry < sub.lry) {
    LogError("CVyrFilter::CreateSmallImages_CutOut, error(enlarge case)");
    return false;
  }
  // The cut in the unturned small image, then taken to the way it lies.
  const int32_t degree = small.GetImageLocationDegree();
  // A quarter turn swaps the stored width and height; w0 and h0 are the sizes before the turn.
  const bool upright = degree == 0 || degree == 180;
  const int64_t w0 = upright ? small.GetWidth() : small.GetHeight();
  const int64_t h0 = upright ? small.GetHeight() : small.GetWidth();
  // Clamped to the real pixel size, which rounding may leave slightly off the computed place. With
  // w0 250, img from 500 and sub 520 to 700, left is 20, w is 180 and right is 50.
  const int64_t left = Clamp(sub.ulx - img.ulx, 0, w0);
  const int64_t top = Clamp(sub.uly - img.uly, 0, h0);
  const int64_t w = Clamp(sub.lrx - sub.ulx, 0, w0 - left);
  const int64_t h = Clamp(sub.lry - sub.uly, 0, h0 - top);
  const int64_t right = Clamp(w0 - w - left, 0, w0);
  const int64_t bottom = Clamp(h0 - h - top, 0, h0);
  int64_t x = 0, y = 0, cutWidth = 0, cutHeight = 0;
  // x and y are the upright margins that now lie at the left and top. For an upright 250 by 400
  // image with margins left 20, right 50, top 30 and bottom 70, a turn of 90 puts the bottom
  // margin at the left: x 70, y 20, size 300 by 180.
  switch (degree) {
    case 0:
      x = left, y = top, cutWidth = w, cutHeight = h;
      break;
    case 90:
      x = bottom, y = left, cutWidth = h, cutHeight = w;
      break;
    case 180:
      x = right, y = bottom, cutWidth = w, cutHeight = h;
      break;
    // At 270 the top margin lies at the left and the right margin on top: x 30, y 50 in the same
    // example.
    default:
      x = top, y = right, cutWidth = h, cutHeight = w;
      break;
  }
  CLogFile::Printf("CVyrFilter::CreateSmallImages_CutOut, dwXoffset=%d, dwYoffset=%d, dwWidth=%d, dwHeight=%d",
                   static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(cutWidth),
                   static_cast<int32_t>(cutHeight));
  if (x == 0 && y == 0 && cutWidth == small.GetWidth() && cutHeight == small.GetHeight()) {
    CLogFile::Printf("CVyrFilter::CreateSmallImages_CutOut exit(no cutout)");
    return true;
  }
  if (!small.CutOut(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(cutWidth),
                    static_cast<int32_t>(cutHeight))) {
    LogError("CVyrFilter::CreateSmallImages_CutOut, CutOut(dwXoffset=%d, dwYoffset=%d, dwWidth=%d, dwHeight=%d) failed",
             static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(cutWidth),
             static_cast<int32_t>(cutHeight));
    return false;
  }
  CLogFile::Printf("CVyrFilter::CreateSmallImages_CutOut end");
  return true;
}

bool CVyrFilter::CreateSmallImages_Binarize(CVyrImageRasterAndInformation& small) {
  CLogFile::Printf("CVyrFilter::CreateSmallImages_Binarize start");
  const uint8_t level = GetHoleLevel(small);
  // A copy that is already 1-bit, or empty, passes through unchanged.
  if (small.GetBpp() != 1 && small.GetSize() != 0) {
    CVyrBinalize binalize;
    CVyrImageRasterAndInformation binary;
    const bool loaded = binalize.Init();
    if (loaded) binalize.SetParameter(level, level, 0);
    // The result goes into a separate image, so small keeps its pixels unless binarisation
    // succeeds.
    if (!loaded || !binalize.Binalize(small, binary)) {
      LogError("CVyrFilter::CreateSmallImages_Binarize, binarize.Binalize(image, binImg) failed");
      return false;
    }
    small.Attach(binary);
  }
  CLogFile::Printf("CVyrFilter::CreateSmallImages_Binarize end");
  return true;
}
