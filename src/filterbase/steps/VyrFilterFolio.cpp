// The folio step: the front and back scans of a folded sheet become one
// page, side by side, each half turned as the host asked; the shorter half
// is filled white below its last line.
//
// Method. Both halves are checked alike (depth, samples, resolutions,
// colour order), brought to pixel flavour 0 and copied line by line into
// a new image: byte images as two blocks of rows (plane lines for plane
// order), 1-bit images with the right half's bits shifted to the left
// half's width (VyrBits). Cost: one copy of both halves.
#include <algorithm>
#include <cstring>

#include "filterbase/VyrFilter.h"
#include "foundation/log/LogFile.h"
#include "imageops/algorithms/BinaryBits.h"
#include "settings/VyrSetting.h"

namespace {

// True when the image's record describes bytes in memory that hold all its
// lines.
bool HoldsItsLines(CVyrImageRasterAndInformation& image) {
  // Folio reads both halves straight through GetPtr, so compressed data or data outside memory
  // cannot be joined.
  if (image.GetCompType() != static_cast<uint32_t>(COMPTYPE_NONE) ||
      image.GetFileType() != static_cast<uint32_t>(VYR_FILETYPE_MEMORY)) {
    return false;
  }
  // Three planes are counted only for three samples that are not in pixel order; a line then holds
  // one sample per pixel and the height counts three times.
  const uint64_t planes = image.GetSpp() == 3 && image.GetRGBOrder() != static_cast<uint32_t>(PIXEL_ORDER) ? 3 : 1;
  // Bytes of one line without padding, rounded up. A 1-bit line of 1001 pixels needs (1001 + 7) /
  // 8 = 126 bytes; an 8-bit line of 100 pixels needs 300 in pixel order and 100 per plane.
  const uint64_t natural = (uint64_t{image.GetWidth()} * image.GetBps() * (planes == 3 ? 1 : image.GetSpp()) + 7) / 8;
  // The products are formed in 64 bits, so a large height times line length cannot wrap round and
  // pass the size test.
  return image.GetSync() >= natural &&
         uint64_t{image.GetHeight()} * image.GetSync() * planes <= image.GetSize() && image.GetPtr() != nullptr;
}

// Exchanges everything two images hold.
void Exchange(CVyrImageRasterAndInformation& a, CVyrImageRasterAndInformation& b) {
  CVyrImageRasterAndInformation third;
  // The contents of a are parked in third first, because a.Attach(b) replaces them.
  third.Attach(a);
  a.Attach(b);
  b.Attach(third);
}

}  // namespace

// Row bytes count pixels only, while bytes per line are the strides, so source padding is never
// copied and destination padding is never written. With 100 left rows and 80 right rows, rows 80
// to 99 get the left half's pixels and fill on the right.
void CVyrFilter::JoinMultivaluedLines(uint8_t* destination, const uint8_t* left, const uint8_t* right,
                                      uint32_t leftRows, uint32_t rightRows, uint32_t leftRowBytes,
                                      uint32_t rightRowBytes, uint32_t destinationBytesPerLine,
                                      uint32_t leftBytesPerLine, uint32_t rightBytesPerLine, bool white) {
  const uint8_t fill = white ? 0xFF : 0x00;
  const uint32_t rows = std::max(leftRows, rightRows);
  for (uint32_t row = 0; row < rows; ++row) {
    uint8_t* out = destination + uint64_t{row} * destinationBytesPerLine;
    if (row < leftRows) {
      std::memcpy(out, left + uint64_t{row} * leftBytesPerLine, leftRowBytes);
    } else {
      std::memset(out, fill, leftRowBytes);
    }
    if (row < rightRows) {
      std::memcpy(out + leftRowBytes, right + uint64_t{row} * rightBytesPerLine, rightRowBytes);
    } else {
      std::memset(out + leftRowBytes, fill, rightRowBytes);
    }
  }
}

// Offset and count are in bits, not bytes: Folio passes the left half's width as the offset of the
// right half.
void CVyrFilter::CopyBinaryLine(uint8_t* destination, uint32_t offset, const uint8_t* source, uint32_t count) {
  VyrBits::Copy(destination, offset, source, count);
}

void CVyrFilter::CopyBinaryLineByBit(uint8_t* destination, uint32_t offset, const uint8_t* source, uint32_t count) {
  VyrBits::CopyByBit(destination, offset, source, count);
}

void CVyrFilter::SetBinaryBits(uint8_t* line, uint32_t offset, uint32_t count) { VyrBits::Set(line, offset, count); }

void CVyrFilter::ClearBinaryBits(uint8_t* line, uint32_t offset, uint32_t count) {
  VyrBits::Clear(line, offset, count);
}

// On success the page is left in first. Second serves as working space: it may be exchanged,
// turned and converted, so the caller should not expect its old contents back. A failure can also
// come after both images have been changed.
bool CVyrFilter::Folio(CVyrImageRasterAndInformation& first, CVyrImageRasterAndInformation& second, uint32_t) {
  CLogFile::Printf("CVyrFilter::Folio start");
  const int32_t state = GetFilterState_Folio(first);
  if (state == FILTERSTATE_DONE || state == FILTERSTATE_NOTSELECTED) {
    CLogFile::Printf("CVyrFilter::Folio exit (state=%s)", GetFilterStateName(state));
    return true;
  }
  // These are references to the parameters, not to the scans: after Exchange, left still names
  // first, which then holds what second held.
  CVyrImageRasterAndInformation& left = first;
  CVyrImageRasterAndInformation& right = second;
  if (m_ImageSetting.IsFolioFrontSideInRight(FactsOf(first))) {
    CLogFile::Printf("CVyrFilter::Folio, replace FrontImage with BackImage");
    Exchange(first, second);
    // Exchange carries the side numbers along with the contents, so they are set again to match
    // the new places.
    left.SetSide(0);
    right.SetSide(1);
  }
  // The facts are read after the exchange, and both angles are derived from the left image's
  // facts.
  const VyrImageFacts leftFacts = FactsOf(left);
  const int32_t leftAngle = m_ImageSetting.GetFolioRotateAngleLeftSide(leftFacts);
  const int32_t rightAngle = m_ImageSetting.GetFolioRotateAngleRightSide(leftFacts);
  // The turns come before any width or length is read, since a quarter turn swaps the two.
  if (!RotationMain(left, leftAngle)) {
    LogError("CVyrFilter::Folio, RotationMain fot left image (angle=%d) failed)", leftAngle);
    return false;
  }
  if (!RotationMain(right, rightAngle)) {
    LogError("CVyrFilter::Folio, RotationMain fot right image (angle=%d) failed)", rightAngle);
    return false;
  }
  CLogFile::Printf("Folio background color: Left %d(%s), Right %d(%s)", 1, "not white", 1, "not white");

  if (left.GetSize() == 0 && right.GetSize() == 0) {
    LogError("CVyrFilter::Folio, FrontImage.GetSize()=NULL and BackImage.GetSize()=NULL");
    return false;
  }
  // One empty half is no failure: the other half alone becomes the page, and it has to end up in
  // first.
  if (left.GetSize() == 0) {
    left.Attach(right);
    CLogFile::Printf("CVyrFilter::Folio, return back image since front size=0");
    return true;
  }
  if (right.GetSize() == 0) {
    CLogFile::Printf("CVyrFilter::Folio, return front image since back size=0");
    return true;
  }

  const uint32_t mud = m_pSetting->GetMUD();
  // The detected information gets the raster's current record before the merge, because the turns
  // above may have changed the dimensions. The base class is named in each call to choose between
  // the raster's record and the detection's.
  left.CVyrDetectedInformation::SetImageInfo(left.CVyrImageRaster::GetImageInfo());
  right.CVyrDetectedInformation::SetImageInfo(right.CVyrImageRaster::GetImageInfo());
  left.MergeDetectedInformation(right, static_cast<int32_t>(mud));

  struct Check {
    bool same;
    const char* text;
  };
  // The joined page has one record for both halves and the copies below convert nothing, so these
  // properties must agree. The first mismatch is logged and ends the step.
  const Check checks[] = {
      {left.GetBps() == right.GetBps(), "CVyrFilter::Folio, BpsL != BpsR"},
      {left.GetSpp() == right.GetSpp(), "CVyrFilter::Folio, SppL != SppR"},
      {left.GetXResolution() == right.GetXResolution(), "CVyrFilter::Folio, XresL != XresR"},
      {left.GetYResolution() == right.GetYResolution(), "CVyrFilter::Folio, YresL != YresR"},
      {left.GetRGBOrder() == right.GetRGBOrder(), "CVyrFilter::Folio, RGBOrderL != RGBOrderR"},
  };
  for (const Check& check : checks) {
    if (!check.same) {
      LogError("%s", check.text);
      return false;
    }
  }
  const uint32_t bps = left.GetBps();
  if (bps != 8 && bps != 1) {
    LogError("CVyrFilter::Folio, BpsL != 8 && BpsL != 1");
    return false;
  }
  // Both halves are copied straight from their bytes: a record that does
  // not describe them is not joined.
  if (!HoldsItsLines(left) || !HoldsItsLines(right)) {
    LogError("CVyrFilter::Folio, a half is not an uncompressed image in memory that holds its lines");
    return false;
  }
  // With flavour 0 a set bit is white, so the two halves agree in meaning and the 0xFF fill below
  // a shorter 1-bit half comes out white.
  left.SetFlavorAndImage(0);
  right.SetFlavorAndImage(0);

  const uint32_t leftWidth = left.GetWidth();
  const uint32_t rightWidth = right.GetWidth();
  const uint32_t leftLength = left.GetHeight();
  const uint32_t rightLength = right.GetHeight();
  const uint32_t spp = left.GetSpp();
  // When colour is not in pixel order, each line carries one sample per pixel, so a joined line is
  // a third as long and there are three times as many rows.
  const bool lineOrder = spp == 3 && left.GetRGBOrder() != static_cast<uint32_t>(PIXEL_ORDER);
  const uint64_t samples = lineOrder ? 1 : spp;
  // Bits of a joined line, rounded up to whole bytes with no further padding. Two 1-bit halves of
  // 1001 and 1000 pixels give 2001 bits, hence 251 bytes; two pixel-order halves 100 pixels wide
  // at 8 bits give 600.
  const uint64_t sync = ((samples * (uint64_t{leftWidth} + rightWidth) * bps + 7) & ~uint64_t{7}) / 8;
  // Tested while the value is still 64 bits wide, before it is narrowed for the record.
  if (sync > CVyrImageRaster::kMaxImageBytes) {
    LogError("CVyrFilter::Folio, !pimg->CreateImageEx(temp)");
    return false;
  }
  VYRIMAGEINFO record = VyrEmptyImageInfo();
  record.lWidth = static_cast<int32_t>(leftWidth + rightWidth);
  // The longer half sets the height; the shorter one is made up with white.
  record.lHeight = static_cast<int32_t>(std::max(leftLength, rightLength));
  record.lSync = static_cast<int32_t>(sync);
  record.ullDataSize = uint64_t(record.lHeight) * sync;
  record.lBps = static_cast<int32_t>(bps);
  record.lSpp = static_cast<int32_t>(spp);
  record.lRGBOrder = static_cast<int32_t>(left.GetRGBOrder());
  record.lXResolution = static_cast<int32_t>(left.GetXResolution());
  record.lYResolution = static_cast<int32_t>(left.GetYResolution());
  record.lFileType = static_cast<int32_t>(left.GetFileType());
  record.lCompType = static_cast<int32_t>(left.GetCompType());
  record.lCompArgument = static_cast<int32_t>(left.GetCompArgument());
  record.lPixelFlavor = static_cast<int32_t>(left.GetPixelFlavor());
  CVyrImageRasterAndInformation joined;
  if (!joined.CreateImageEx(&record)) {
    LogError("CVyrFilter::Folio, !pimg->CreateImageEx(temp)");
    return false;
  }
  uint8_t* out = joined.GetPtr();
  if (out == nullptr) {
    LogError("CVyrFilter::Folio, GetPtr is failed!");
    return false;
  }
  const uint8_t* leftData = left.GetPtr();
  const uint8_t* rightData = right.GetPtr();
  if (bps == 8) {
    const uint32_t planes = lineOrder ? 3 : 1;
    // Each half keeps its own stride, since their line padding can differ even when the widths are
    // equal.
    JoinMultivaluedLines(out, leftData, rightData, leftLength * planes, rightLength * planes,
                         static_cast<uint32_t>(samples * leftWidth), static_cast<uint32_t>(samples * rightWidth),
                         static_cast<uint32_t>(sync), left.GetSync(), right.GetSync(), true);
  } else {
    // The fill must come before the copies, which would otherwise be wiped out. With equal lengths
    // the copies cover every pixel, so no fill is needed.
    if (leftLength != rightLength) std::memset(out, 0xFF, joined.GetSize());
    // Bit copies keep the white below a shorter half free of the other
    // half's padding bits.
    for (uint32_t y = 0; y < leftLength; ++y) {
      CopyBinaryLine(out + uint64_t{y} * sync, 0, leftData + uint64_t{y} * left.GetSync(), leftWidth);
    }
    for (uint32_t y = 0; y < rightLength; ++y) {
      // The right half can begin inside a byte: with a left width of 1001 its first bit is bit 1
      // of byte 125, next to the left half's last pixel.
      CopyBinaryLine(out + uint64_t{y} * sync, leftWidth, rightData + uint64_t{y} * right.GetSync(), rightWidth);
    }
  }

  // The merged detection results live in left and have to be carried over before left is replaced
  // by the joined image.
  joined.TakeInformation(left);
  const uint32_t xres = joined.GetXResolution();
  const uint32_t yres = joined.GetYResolution();
  // The resolutions are divisors below, so with either at zero the location is left as it was
  // taken from left.
  if (xres != 0 && yres != 0) {
    const int32_t ulx = joined.GetImageLocationULX();
    const int32_t uly = joined.GetImageLocationULY();
    // The merged location is recomputed from the joined size, in units of mud per inch. A width of
    // 5000 pixels at 300 per inch with mud 1200 gives 20000 units, added to ulx. The product is 64
    // bits wide and the division rounds down.
    const int32_t lrx = ulx + static_cast<int32_t>(int64_t{joined.GetWidth()} * mud / xres);
    const int32_t lry = uly + static_cast<int32_t>(int64_t{joined.GetHeight()} * mud / yres);
    joined.SetImageLocationLowerRight(lrx, lry);
    CLogFile::Printf("CVyrFilter::Folio new locale ulx = %d, uly = %d, lrx = %d, lry = %d", ulx, uly, lrx, lry);
  }
  left.Attach(joined);
  // Set after Attach, which replaces what left holds.
  left.SetProcessFlag(ProcessList_Folio, VYR_PROCESS_DONE);
  CLogFile::Printf("CVyrFilter::Folio end");
  return true;
}
