// Sheets fed turned or backwards: the host may declare that its sheets go
// in upside down (turned by 180 degrees) or backwards and turned, so the
// scanner delivers the page upside down or with its lines last first, and
// its findings (paper size, margins, corners) refer to the page as it was
// fed. The step turns the page back into reading position and moves the
// findings with it. The other six feeding directions are refused.
//
// Method. Upside down: the page's lines (the paper's length, limited to
// the image) are turned by 180 degrees into a new image of the lines the
// host asked for, the rest filled with the side's background; the
// findings turn with them. Backwards: the page's lines are copied in
// reverse order, each line's pixels kept as they are, so the findings are
// mirrored along the feed only (a half turn would move them across the
// sensor, away from the paper). Cost: one pass over the page's bytes.
#include <algorithm>
#include <cstring>

#include "filters/VyrKorrixFilter.h"
#include "foundation/log/LogFile.h"
#include "imageops/algorithms/Rotation.h"
#include "settings/VyrSetting.h"

namespace {

constexpr uint32_t kRotate180 = 2;
constexpr uint32_t kBackward180 = 6;

// MUD units as lines at `resolution`, 64-bit, never below 0.
uint64_t ToLines(int64_t mud, int64_t resolution, int64_t units) {
  if (mud <= 0 || units <= 0) return 0;
  return static_cast<uint64_t>(units * resolution / mud);
}

// The scanner's longest page, or no limit when the scanner did not say.
int64_t LimitedLength(int64_t length, int64_t maxLength) {
  return maxLength > 0 ? std::min(length, maxLength) : length;
}

// The paper's extent along the feed, MUD: the margins the scanner
// reported (none: 0) and the paper's length, limited to the longest page.
struct PaperExtent {
  int64_t top = 0;
  int64_t bottom = 0;
  int64_t length = 0;
};

PaperExtent PaperExtentOf(const CVyrImageRasterAndInformation& image, const PAPERSIZERESULT& paper, int64_t maxLength) {
  PaperExtent extent;
  if (const MARGINRESULT* margin = image.GetMarginResult()) {
    extent.top = margin->TopMargin;
    extent.bottom = margin->BottomMargin;
  }
  extent.length = LimitedLength(paper.Length, maxLength);
  return extent;
}

// The page's length along the feed as the scanner measured it, MUD: the
// paper's length and both margins (none: 0).
int64_t PageLengthOf(const CVyrImageRasterAndInformation& image, const PAPERSIZERESULT& paper) {
  const MARGINRESULT* margin = image.GetMarginResult();
  return int64_t{paper.Length} + (margin != nullptr ? int64_t{margin->TopMargin} + margin->BottomMargin : 0);
}

int32_t MirroredAlongFeed(int64_t length, int32_t y) { return static_cast<int32_t>(length - y); }

// The findings of a page whose lines run the other way, within a page of
// `length` MUD: a position y comes to length - y, x stays; the upper and
// lower corners change places and the paper's top edge leans the other
// way; the top and bottom margins change places. (The band holds no
// barcode results yet: they are read from the finished page.)
void MirrorFindingsAlongFeed(CVyrImageRasterAndInformation& image, int64_t length) {
  if (AUTOSIZERESULT* size = image.GetAutoSizeResult()) {
    size->UpperLeftY = MirroredAlongFeed(length - size->Length, size->UpperLeftY);
  }
  if (DETECTSLANTRESULT* slant = image.GetDetectSlantResult()) {
    const DETECTSLANTRESULT old = *slant;
    slant->UpperLeft = {old.LowerLeft.x, MirroredAlongFeed(length, old.LowerLeft.y)};
    slant->UpperRight = {old.LowerRight.x, MirroredAlongFeed(length, old.LowerRight.y)};
    slant->LowerLeft = {old.UpperLeft.x, MirroredAlongFeed(length, old.UpperLeft.y)};
    slant->LowerRight = {old.UpperRight.x, MirroredAlongFeed(length, old.UpperRight.y)};
    slant->SlantVector.y = -old.SlantVector.y;
  }
  if (MARGINRESULT* margin = image.GetMarginResult()) std::swap(margin->TopMargin, margin->BottomMargin);
}

// An image of the page's format with `lines` lines.
bool MakeImageOfLines(CVyrImageRasterAndInformation& out, CVyrImageRasterAndInformation& page, uint64_t lines) {
  if (lines == 0 || lines > CVyrImageRaster::kMaxImageBytes) return false;
  VYRIMAGEINFO record = *page.GetImageInfo();
  record.lHeight = static_cast<int32_t>(lines);
  record.lpData = nullptr;
  record.ullDataSize = 0;
  return out.CreateImageEx(&record);
}

// The 180-degree turn of the first `pageLines` lines of an 8-bit
// plane-order page: destination line y is source line pageLines - 1 - y
// with every plane reversed, for the destination's first `lines` lines.
void TurnPlaneLines(CVyrImageRaster& destination, CVyrImageRaster& source, uint64_t pageLines, uint64_t lines) {
  const uint64_t width = source.GetWidth();
  const uint64_t sync = source.GetSync();
  const uint64_t outSync = destination.GetSync();
  for (uint64_t y = 0; y < lines; ++y) {
    const uint8_t* in = source.GetPtr() + (pageLines - 1 - y) * source.GetLineSize64();
    uint8_t* out = destination.GetPtr() + y * destination.GetLineSize64();
    for (uint64_t p = 0; p < 3; ++p) {
      for (uint64_t x = 0; x < width; ++x) out[p * outSync + x] = in[p * sync + width - 1 - x];
    }
  }
}

}  // namespace

bool CVyrKorrixFilter::CorrectUnusualScanningDirection(CVyrImageRasterAndInformation& image, uint32_t imageStatus,
                                                       uint32_t mode, uint32_t source, uint32_t side) {
  CLogFile::Printf("CVyrKorrixFilter::CorrectUnusualScanningDirection Start");
  if (image.GetSize() == 0) return false;
  int32_t angle = 0;
  bool backward = false;
  uint32_t direction = 0;
  const int32_t state = GetFilterState_CorrectUnusualScanningDirection(image, angle, backward, direction);
  if (state != FILTERSTATE_NOTYET) {
    CLogFile::Printf("CVyrKorrixFilter::CorrectUnusualScanningDirection exit (state=%s)", GetFilterStateName(state));
    return true;
  }
  if (image.GetPaperSizeResult() == nullptr) return false;
  CorrectDetectSlantResultForUnusualScanningDirection(image, angle, backward);
  if (direction == kRotate180) {
    if (!CorrectUnusualScanningDirection_ROTATE180(image, imageStatus, mode, source, side, direction)) {
      LogError(
          "CVyrKorrixFilter::CorrectUnusualScanningDirection, CorrectUnusualScanningDirection_ROTATE180 is failed");
      return false;
    }
  } else if (direction == kBackward180) {
    if (!CorrectUnusualScanningDirection_BACKWARD180(image, source)) {
      LogError(
          "CVyrKorrixFilter::CorrectUnusualScanningDirection, CorrectUnusualScanningDirection_BACKWARD180 is failed");
      return false;
    }
  } else {
    LogError("CVyrKorrixFilter::CorrectUnusualScanningDirection, correction function for the direction have not made");
    return false;
  }
  image.SetProcessFlag(ProcessList_CorrectUnusualScanningDirection, VYR_PROCESS_DONE);
  CLogFile::Printf("CVyrKorrixFilter::CorrectUnusualScanningDirection End");
  return true;
}

void CVyrKorrixFilter::CorrectDetectSlantResultForUnusualScanningDirection(CVyrImageRasterAndInformation& image,
                                                                           int32_t angle, bool backward) {
  const MARGINRESULT* margin = image.GetMarginResult();
  if (margin == nullptr) {
    CLogFile::Printf(
        "CVyrKorrixFilter::CorrectDetectSlantResultForUnusualScanningDirection exit, since MARGINRESULT is NULL");
    return;
  }
  const PAPERSIZERESULT* paper = image.GetPaperSizeResult();
  if (paper == nullptr) {
    CLogFile::Printf(
        "CVyrKorrixFilter::CorrectDetectSlantResultForUnusualScanningDirection exit, since PAPERSIZERESULT is NULL");
    return;
  }
  const int64_t mud = m_pSetting->GetMUD();
  const int64_t xResolution = image.GetXResolution();
  const int64_t yResolution = image.GetYResolution();
  if (mud == 0 || xResolution == 0 || yResolution == 0) {
    LogError("CVyrKorrixFilter::CorrectDetectSlantResultForUnusualScanningDirection, a resolution or the MUD is 0");
    return;
  }
  int64_t length = PageLengthOf(image, *paper);
  const int64_t width = int64_t{image.GetWidth()} * mud / xResolution;
  // A page fed backwards only has its lines reversed (half turned and
  // read from its end): its findings are mirrored along the feed, and the
  // correction places them on the lines it keeps.
  if (backward && angle == 180) {
    MirrorFindingsAlongFeed(image, length);
  } else {
    image.ChangeDetectedResults_Rotation(angle, static_cast<int32_t>(length), static_cast<int32_t>(width));
  }
  // Lines run with the Y resolution: the length in whole lines.
  length = (length * yResolution / mud) * mud / yResolution;
  const int64_t locationWidth = int64_t{image.GetImageLocationLRX()} - image.GetImageLocationULX();
  const int64_t locationHeight = int64_t{image.GetImageLocationLRY()} - image.GetImageLocationULY();
  image.ChangeImageLocation_CutOut(0, 0, static_cast<int32_t>(locationWidth - width),
                                   static_cast<int32_t>(locationHeight - length));
}

bool CVyrKorrixFilter::CorrectUnusualScanningDirection_ROTATE180(CVyrImageRasterAndInformation& image, uint32_t,
                                                                 uint32_t, uint32_t source, uint32_t,
                                                                 uint32_t direction) {
  CLogFile::Printf("CVyrKorrixFilter::CorrectUnusualScanningDirection_ROTATE180 start");
  if (direction != kRotate180) {
    LogError("CVyrKorrixFilter::CorrectUnusualScanningDirection_ROTATE180, direction != ROTATE180");
    return false;
  }
  const uint32_t side = KeysOf(image).Side();
  const int64_t mud = m_pSetting->GetMUD();
  const int64_t yResolution = image.GetYResolution();
  if (mud == 0) {
    LogError("CVyrKorrixFilter::CorrectUnusualScanningDirection_ROTATE180, m_setting.GetMUD() == 0");
    return false;
  }
  if (yResolution == 0) {
    LogError("CVyrKorrixFilter::CorrectUnusualScanningDirection_ROTATE180, image.GetYResolution() == 0");
    return false;
  }
  if (m_pSetting->GetYResolution_MaxInAllWindow(source, side) == 0) {
    LogError(
        "CVyrKorrixFilter::CorrectUnusualScanningDirection_ROTATE180, m_setting.GetYResolution_MaxInAllWindow(%d, "
        "%s) == 0",
        static_cast<int32_t>(source), side == 1 ? "Back" : "Front");
    return false;
  }
  const PAPERSIZERESULT* size = image.GetPaperSizeResult();
  if (size == nullptr) {
    LogError("CVyrKorrixFilter::CorrectUnusualScanningDirection_ROTATE180, NULL paper size result");
    return false;
  }
  const PaperExtent paper = PaperExtentOf(image, *size, m_pSetting->GetMaxLength());
  const uint64_t height = image.GetHeight();
  const uint64_t pageLines =
      std::min<uint64_t>(ToLines(mud, yResolution, paper.top + paper.bottom + paper.length), height);
  const bool wholePage =
      m_ImageSetting.IsFourPointDetectionNeededForImage(FactsOf(image)) || m_pSetting->IsAutoSizeInAnyWindow();
  const uint64_t outLines =
      wholePage ? pageLines
                : ToLines(mud, yResolution,
                          int64_t{m_pSetting->GetBottom_MaxInAllWindow(source, side)} + paper.top + paper.bottom);
  CVyrImageRasterAndInformation turned;
  if (!MakeImageOfLines(turned, image, outLines)) {
    LogError("CVyrKorrixFilter::CorrectUnusualScanningDirection_ROTATE180, !temp.CreateImageEx(tempImgInfo)");
    return false;
  }
  if (!TurnPageLines(turned, image, pageLines)) {
    LogError("CVyrKorrixFilter::CorrectUnusualScanningDirection_ROTATE180, !crot.RotateImage( &temp, &image, 180 )");
    return false;
  }
  // From here the turned page carries the band's findings, so that its
  // added lines find the side's background.
  turned.TakeInformation(image);
  if (outLines > pageLines &&
      !ImageBottomFillFilter(turned, static_cast<uint32_t>(pageLines), static_cast<uint32_t>(outLines))) {
    LogError("CVyrKorrixFilter::CorrectUnusualScanningDirection_ROTATE180, !ImageBottomFillFilterEx(temp, %d, %d)",
             static_cast<int32_t>(pageLines), static_cast<int32_t>(outLines));
    image.TakeInformation(turned);
    return false;
  }
  ReplaceWith(image, turned);
  CLogFile::Printf("CVyrKorrixFilter::CorrectUnusualScanningDirection_ROTATE180 end");
  return true;
}

bool CVyrKorrixFilter::TurnPageLines(CVyrImageRasterAndInformation& turned, CVyrImageRasterAndInformation& image,
                                     uint64_t pageLines) {
  // Only what the new image holds is turned: it keeps the page's top lines.
  const bool planes = image.GetSpp() == 3 && image.GetRGBOrder() != 0;
  if (!planes) {
    CRotation rotation;
    return rotation.RotateImage(turned, image, 180, static_cast<int32_t>(pageLines));
  }
  const uint64_t lines = std::min<uint64_t>(pageLines, turned.GetHeight());
  const bool holds = image.GetBps() == 8 && turned.GetBps() == 8 && !image.IsFileMode() &&
                     image.GetSync() >= image.GetWidth() && turned.GetSync() >= image.GetWidth() &&
                     pageLines * image.GetLineSize64() <= image.GetSize() &&
                     lines * turned.GetLineSize64() <= turned.GetSize();
  if (!holds) return false;
  TurnPlaneLines(turned, image, pageLines, lines);
  return true;
}

void CVyrKorrixFilter::ReplaceWith(CVyrImageRasterAndInformation& image, CVyrImageRasterAndInformation& corrected) {
  const bool blank = image.IsBlankSpace();
  image.Attach(corrected);
  image.SetBlankSpace(blank);
}

bool CVyrKorrixFilter::CorrectUnusualScanningDirection_BACKWARD180(CVyrImageRasterAndInformation& image,
                                                                   uint32_t source) {
  const ImageKeys keys = KeysOf(image);
  const uint32_t side = keys.Side();
  const PAPERSIZERESULT* size = image.GetPaperSizeResult();
  const int64_t mud = m_pSetting->GetMUD();
  const int64_t yResolution = image.GetYResolution();
  if (size == nullptr || mud == 0 || yResolution == 0) {
    LogError("CVyrKorrixFilter::CorrectUnusualScanningDirection_BACKWARD180, no paper size, MUD or Y resolution");
    return false;
  }
  const PaperExtent paper = PaperExtentOf(image, *size, m_pSetting->GetMaxLength());
  const uint64_t height = image.GetHeight();
  uint64_t keep = 0;  // K: the lines the page ends with
  uint64_t end = 0;   // E: the line after the page's last
  if (m_pSetting->IsFourPointDetectionNeededInWindow(side, keys.Window())) {
    keep = end = std::min<uint64_t>(ToLines(mud, yResolution, paper.top + paper.bottom + paper.length), height);
  } else {
    const int64_t largest = m_pSetting->GetYResolution_MaxInAllWindow(source, side);
    if (largest == 0) {
      LogError("CVyrKorrixFilter::CorrectUnusualScanningDirection_BACKWARD180, the %s side has no window",
               side == 1 ? "back" : "front");
      return false;
    }
    const int64_t bottomPixel = m_pSetting->GetBottomPixel_MaxInAllWindow(source, side);
    keep = bottomPixel > 0 ? static_cast<uint64_t>(bottomPixel * yResolution / largest) : 0;
    end = std::min<uint64_t>(ToLines(mud, yResolution, paper.length + paper.bottom), height);
  }
  CVyrImageRasterAndInformation reversed;
  if (!MakeImageOfLines(reversed, image, end)) return false;
  const uint64_t lineBytes = image.GetLineSize64();
  if (image.IsFileMode() || end * lineBytes > image.GetSize() || end * reversed.GetLineSize64() > reversed.GetSize()) {
    LogError("CVyrKorrixFilter::CorrectUnusualScanningDirection_BACKWARD180, the page does not hold its %llu lines",
             static_cast<unsigned long long>(end));
    return false;
  }
  const uint64_t count = std::min(keep, end);
  const uint64_t first = keep < end ? end - keep : 0;
  for (uint64_t i = 0; i < count; ++i) {
    std::memcpy(reversed.GetPtr() + (count - 1 - i) * lineBytes, image.GetPtr() + (first + i) * lineBytes, lineBytes);
  }
  // The findings were mirrored within the measured page (its length and
  // margins); the new image's line j is the page's line E - 1 - j, so
  // they belong E lines from the mirror's origin: they move up by the
  // difference. (Taking off the lines cut below the page instead moved a
  // page's corners above its paper, and the deskew cut out backing.)
  const int64_t mirroredIn = PageLengthOf(image, *size);
  const int64_t keptLength = static_cast<int64_t>(end) * mud / yResolution;
  if (mirroredIn != keptLength) {
    image.ChangeDetectedResults_Offset(0, static_cast<int32_t>(keptLength - mirroredIn));
  }
  reversed.TakeInformation(image);
  if (keep != 0 && !ImageBottomCutAndFillFilter(reversed, static_cast<uint32_t>(keep))) {
    image.TakeInformation(reversed);
    return false;
  }
  ReplaceWith(image, reversed);
  return true;
}
