// Four-point and slant detection of the Korrix band filter: where the
// sheet lies in a raw band (its corners, its slant vector and the
// rectangle around it), found by the slant-and-size detector one side at
// a time or for a front/back pair together. Deskew and auto-size cut use
// the results when the scanner does not straighten or crop itself.
//
// Method. The filter hands the detector the geometry of the window set
// (resolutions, the sensor's two reference positions a centimetre either
// side of the window's centre, the paper length, the margins, the
// correction values, the thresholds and the line range), then the band,
// and stores the corners it answers. The detector reads 8-bit gray or
// pixel-order colour; the band at this point holds 12-bit levels and may
// be in plane order, so the detector is shown an 8-bit pixel-order copy.
// Cost: that copy (one pass over the band) and the detector's own pass.
//
// A detector lives for one side or sheet: it is released on every way
// out, a failure included, so the next sheet starts from a fresh set-up;
// between the pieces of one band-wise side (status first and middle) it
// is kept.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "filters/UnshadedRun.h"
#include "filters/VyrKorrixFilter.h"
#include "foundation/log/LogFile.h"
#include "imageops/libraries/VyrDetectSlantAndSize.h"
#include "settings/VyrBlockFields.h"
#include "settings/VyrSetting.h"

using settingfields::FieldOf;

namespace {

constexpr uint32_t kFront = 0;
constexpr uint32_t kBack = 1;
constexpr uint32_t S = CVyrSetting::SCANNER;
constexpr uint32_t kFirstBand = 0;
constexpr uint32_t kMiddleBand = 1;
constexpr uint32_t kLastBand = 2;
constexpr uint32_t kWholeImage = 3;
constexpr int64_t kMicrometresPerInch = 25400;

const char* SideName(uint32_t side) { return side == kBack ? "Back" : "Front"; }

bool EndsDetection(uint32_t status) { return status == kLastBand || status == kWholeImage; }

// The 8-bit pixel-order form of a band the detector cannot read as it is:
// 12-bit levels / 16, planes interleaved. False when the band does not
// hold its lines.
bool MakeDetectionCopy(CVyrImageRasterAndInformation& band, CVyrImageRasterAndInformation& copy) {
  const bool sixteen = band.GetBps() == 16;
  const bool planes = band.GetSpp() == 3 && band.GetRGBOrder() != 0;
  const uint64_t width = band.GetWidth();
  const uint64_t spp = band.GetSpp() == 3 ? 3 : 1;
  const uint64_t bytes = sixteen ? 2 : 1;
  const uint64_t sync = band.GetSync();
  const uint64_t lines = band.GetHeight();
  if (band.IsFileMode() || sync < (planes ? width : spp * width) * bytes ||
      lines * band.GetLineSize64() > band.GetSize()) {
    LogError("CVyrKorrixFilter::DetectSlandAnd4Points, the band does not hold its %llu lines",
             static_cast<unsigned long long>(lines));
    return false;
  }
  VYRIMAGEINFO record = *band.GetImageInfo();
  record.lBps = 8;
  record.lRGBOrder = 0;
  record.lSync = static_cast<int32_t>(spp * width);
  record.lpData = nullptr;
  record.ullDataSize = 0;
  if (!copy.CreateImageEx(&record, CVyrImageRaster::NewBytes::Overwritten)) return false;
  const uint8_t* in = band.GetPtr();
  uint8_t* out = copy.GetPtr();
  const uint64_t inStep = band.GetLineSize64();
  for (uint64_t y = 0; y < lines; ++y) {
    const uint8_t* line = in + y * inStep;
    uint8_t* target = out + y * spp * width;
    if (!planes) {
      unshaded::Run(target, 1, line, spp * width, sixteen);
      continue;
    }
    for (uint64_t c = 0; c < 3; ++c) unshaded::Run(target + c, 3, line + c * sync, width, sixteen);
  }
  return true;
}

}  // namespace

// The band as the detector reads it: the band itself when it is 8-bit gray
// or pixel-order colour, else its 8-bit pixel-order copy.
CVyrImageRasterAndInformation* CVyrKorrixFilter::DetectionImageOf(CVyrImageRasterAndInformation& band,
                                                                  CVyrImageRasterAndInformation& copy) {
  const bool readable = band.GetBps() == 8 && (band.GetSpp() == 1 || band.GetRGBOrder() == 0);
  if (readable || band.GetSize() == 0) return &band;
  return MakeDetectionCopy(band, copy) ? &copy : nullptr;
}

// A side is measured when a step of its own uses the corners (deskew,
// auto size, colour saturation, MICR). A folio page alone is not yet: the
// deskew step's folio cut places the left half wrongly once it has
// corners (a straight sheet's front half is cut from the far end of its
// band), so folio halves go on as the scanner delivered them until that
// cut is put right.
bool CVyrKorrixFilter::IsMeasuredForItself(const CVyrImageRasterAndInformation& image) const {
  return m_pSetting->IsFourPointDetectionNeeded(KeysOf(image).Side());
}

CVyrDetectSlantAndSize* CVyrKorrixFilter::CreateDetectSlantAndSize(bool duplex) {
  try {
    if (duplex) return new CVyrDetectSlantAndSizeWithDuplex();
    return new CVyrDetectSlantAndSize();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool CVyrKorrixFilter::MakeDetector(bool duplex) {
  m_DetectSlantAndSize.reset(CreateDetectSlantAndSize(duplex));
  if (m_DetectSlantAndSize == nullptr || !m_DetectSlantAndSize->Init()) {
    LogError("CVyrKorrixFilter::MakeDetector, the slant-and-size detector cannot be made");
    m_DetectSlantAndSize.reset();
    return false;
  }
  return true;
}

bool CVyrKorrixFilter::EnsureDetector(uint32_t feedingType) {
  if (m_DetectSlantAndSize != nullptr) return true;
  const bool duplex = feedingType != 1 &&
                      (m_pSetting->IsFourPointDetectionNeeded(kFront) || m_pSetting->IsFourPointDetectionNeeded(kBack));
  return MakeDetector(duplex);
}

CVyrDetectSlantAndSizeWithDuplex* CVyrKorrixFilter::DuplexDetector() const {
  return dynamic_cast<CVyrDetectSlantAndSizeWithDuplex*>(m_DetectSlantAndSize.get());
}

void CVyrKorrixFilter::ReleaseDetector() { m_DetectSlantAndSize.reset(); }

// ------------------------------------------------------------ correction values

void CVyrKorrixFilter::GetReviseValues(uint32_t side, const CVyrImageRasterAndInformation& image,
                                       int32_t revise[4]) const {
  static const char* const kNames[2][4] = {
      {"REVISE_FRONT_TOP", "REVISE_FRONT_LEFT", "REVISE_FRONT_RIGHT", "REVISE_FRONT_BOTTOM"},
      {"REVISE_BACK_TOP", "REVISE_BACK_LEFT", "REVISE_BACK_RIGHT", "REVISE_BACK_BOTTOM"}};
  const uint32_t row = side == kBack ? 1 : 0;
  for (uint32_t i = 0; i < 4; ++i) {
    // Micrometres, signed: a negative value moves the edge inward.
    const int64_t micrometres = static_cast<int32_t>(GetFilterValue(kNames[row][i], 0));
    const int64_t resolution = i == 0 || i == 3 ? image.GetYResolution() : image.GetXResolution();
    revise[i] = static_cast<int32_t>(micrometres * resolution / kMicrometresPerInch);
  }
}

// ------------------------------------------------------------ the two-image entry

bool CVyrKorrixFilter::SpecialFilter(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back,
                                     uint32_t imageStatus) {
  CLogFile::Printf("CVyrKorrixFilter::SpecialFilter(2) start");
  if (!CutOffset(front, imageStatus, kScannerSource, kDriverSource, kFront)) return false;
  if (!CutOffset(back, imageStatus, kScannerSource, kDriverSource, kBack)) return false;
  if (!DetectSlandAnd4PointsWidthDuplex(front, back, imageStatus, kScannerSource, kDriverSource)) return false;
  CLogFile::Printf("CVyrKorrixFilter::SpecialFilter(2) end");
  return true;
}

// ------------------------------------------------------------ one side

bool CVyrKorrixFilter::DetectSlandAnd4Points(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t mode,
                                             uint32_t, uint32_t) {
  CLogFile::Printf("CVyrKorrixFilter::DetectSlandAnd4Points called");
  const ImageKeys keys = KeysOf(image);
  const uint32_t side = keys.Side();
  CLogFile::Printf("CVyrKorrixFilter::DetectSlandAnd4Points start (side = %s)", SideName(side));
  if (image.GetSize() == 0) return true;  // a band without lines has nothing to measure
  if (!IsMeasuredForItself(image)) {
    CLogFile::Printf(
        "CVyrKorrixFilter::DetectSlandAnd4Points, only the folio join would use the corners: not measured");
    return true;
  }
  if (m_DetectSlantAndSize == nullptr) {
    if (!MakeDetector(false)) return false;
    m_DetectSlantAndSize->SetRevise(0, 0, 0, 0);
  }
  const bool ok = DetectOneSide(image, imageStatus, mode, side, keys.FeedingType());
  if (!ok || EndsDetection(imageStatus)) ReleaseDetector();
  if (ok) CLogFile::Printf("CVyrKorrixFilter::DetectSlandAnd4Points end");
  return ok;
}

bool CVyrKorrixFilter::DetectOneSide(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t mode,
                                     uint32_t side, uint32_t feedingType) {
  int32_t revise[4];
  GetReviseValues(side, image, revise);
  m_DetectSlantAndSize->SetRevise(revise[0], revise[1], revise[2], revise[3]);
  CVyrImageRasterAndInformation copy;
  CVyrImageRasterAndInformation* view = DetectionImageOf(image, copy);
  if (view == nullptr) return false;
  bool ok = false;
  switch (imageStatus) {
    case kFirstBand:
      ok = PrepareDetectSlandAnd4Points(image, mode) && m_DetectSlantAndSize->FirstPiece(*view);
      break;
    case kMiddleBand:
      ok = m_DetectSlantAndSize->MidPiece(*view);
      break;
    case kLastBand:
      ok = m_DetectSlantAndSize->LastPiece(*view);
      break;
    case kWholeImage:
      ok = PrepareDetectSlandAnd4Points(image, mode) && SetDetectionRange(image) && m_DetectSlantAndSize->Page(*view);
      break;
    default:
      LogError("CVyrKorrixFilter::DetectSlandAnd4Points, unknown image status %u", imageStatus);
      return false;
  }
  if (!ok || !EndsDetection(imageStatus)) return ok;
  return StoreDetectSlantResult(image, side, feedingType,
                                "leftTop, rightTop, leftBottom, rightBottom, slantVector, "
                                "point, size, m_Side");
}

bool CVyrKorrixFilter::StoreDetectSlantResult(CVyrImageRasterAndInformation& image, uint32_t side, uint32_t feedingType,
                                              const char* arguments) {
  DETECTSLANTRESULT slant;
  VYRPOINT point = {};
  VYRPOINT size = {};
  if (!GetDetectSlantResult(slant.UpperLeft, slant.UpperRight, slant.LowerLeft, slant.LowerRight, slant.SlantVector,
                            point, size, side, feedingType)) {
    LogError("CVyrKorrixFilter::DetectSlandAnd4Points, GetDetectSlantResult(%s) is failed.", arguments);
    return false;
  }
  image.SetDetectSlantResult(&slant);
  AUTOSIZERESULT autoSize;
  autoSize.UpperLeftX = point.x;
  autoSize.UpperLeftY = point.y;
  autoSize.Width = size.x;
  autoSize.Length = size.y;
  image.SetAutoSizeResult(&autoSize);
  return true;
}

// ------------------------------------------------------------ a front/back pair

bool CVyrKorrixFilter::DetectSlandAnd4PointsWidthDuplex(CVyrImageRasterAndInformation& front,
                                                        CVyrImageRasterAndInformation& back, uint32_t imageStatus,
                                                        uint32_t, uint32_t) {
  CLogFile::Printf("CVyrKorrixFilter::DetectSlandAnd4PointsWidthDuplex called");
  const ImageKeys frontKeys = KeysOf(front);
  if (!IsMeasuredForItself(front) && !IsMeasuredForItself(back)) {
    CLogFile::Printf(
        "Exit DetectSlandAnd4Points since DoFourPointsDetectionForThisSide_EditImageProcess for both images "
        "is false");
    return true;
  }
  // The state as the step's query answers it: a band whose entry was
  // never written counts by the settings, not as already measured.
  if (GetFilterState_FourPointDetection(front) != FILTERSTATE_NOTYET &&
      GetFilterState_FourPointDetection(back) != FILTERSTATE_NOTYET) {
    CLogFile::Printf("CVyrKorrixFilter::DetectSlandAnd4Points for both front and back image are already done");
    return true;
  }
  front.SetProcessFlag(ProcessList_FourPointDetection, VYR_PROCESS_DONE);
  back.SetProcessFlag(ProcessList_FourPointDetection, VYR_PROCESS_DONE);
  CLogFile::Printf("CVyrKorrixFilter::DetectSlandAnd4PointsWidthDuplex start");

  if (m_DetectSlantAndSize == nullptr || DuplexDetector() == nullptr) {
    bool wholeImageInstead = false;
    if (!SetUpDuplexDetector(front, back, imageStatus, wholeImageInstead)) {
      ReleaseDetector();
      return false;
    }
    if (wholeImageInstead) {
      ReleaseDetector();
      if (!EndsDetection(imageStatus)) return true;
      LogError("CVyrKorrixFilter::DetectSlandAnd4Points, invalid GammaData! ");
      const bool frontSet = SetWholeImageSlantResult(front);
      const bool backSet = SetWholeImageSlantResult(back);
      return frontSet && backSet;
    }
  }
  const bool ok = DetectPair(front, back, imageStatus, frontKeys.FeedingType());
  if (!ok || EndsDetection(imageStatus)) ReleaseDetector();
  if (ok) CLogFile::Printf("CVyrKorrixFilter::DetectSlandAnd4PointsWidthDuplex end");
  return ok;
}

void CVyrKorrixFilter::DefaultDetectThresholds(const CVyrImageRasterAndInformation& front, int32_t& shadow,
                                               int32_t& edge) const {
  const bool coarse = front.GetYResolution() <= 150;
  shadow = static_cast<int32_t>(GetFilterValue("DetectSlant_ShadowTh", coarse ? 120 : 100));
  edge = static_cast<int32_t>(GetFilterValue("DetectSlant_EdgeTh", coarse ? 20 : static_cast<uint32_t>(-1)));
}

bool CVyrKorrixFilter::IsFrontTurned(const CVyrImageRasterAndInformation& front) const {
  return m_ImageSetting.GetFeedingAngle(FactsOf(front)) == 180;
}

bool CVyrKorrixFilter::SetUpDuplexDetector(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back,
                                           uint32_t imageStatus, bool& wholeImageInstead) {
  if (!MakeDetector(true)) return false;
  CVyrDetectSlantAndSizeWithDuplex& detector = *DuplexDetector();
  int32_t revise[4];
  GetReviseValues(kFront, front, revise);
  detector.SetRevise(revise[0], revise[1], revise[2], revise[3]);
  GetReviseValues(kBack, back, revise);
  detector.SetReviseBackSide(revise[0], revise[1], revise[2], revise[3]);

  int32_t shadow = 0;
  int32_t edge = 0;
  DefaultDetectThresholds(front, shadow, edge);
  CLogFile::Printf("CVyrKorrixFilter::DetectSlandAnd4PointsWidthDuplex default edge th = %d", edge);
  CLogFile::Printf("CVyrKorrixFilter::DetectSlandAnd4PointsWidthDuplex default shadow th = %d", shadow);
  int32_t shadows[2] = {shadow, shadow};
  int32_t edges[2] = {edge, edge};
  if (!AdjustPairThresholds(front, back, shadows, edges, true)) {
    wholeImageInstead = true;
    return true;
  }
  detector.SetDetectThreshold(edges[0], edges[1]);
  detector.SetShadowThreshold(shadows[0], shadows[1]);
  if (!PrepareDetectSlandAnd4PointsCarrierSheetMode(front, back, imageStatus, kScannerSource, kDriverSource)) {
    LogError("CVyrKorrixFilter::DetectSlandAnd4PointsWidthDuplex, failed carrier sheetmode setting! ");
    return false;
  }
  return true;
}

bool CVyrKorrixFilter::AdjustPairThresholds(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back,
                                            int32_t shadows[2], int32_t edges[2], bool stopOnFailure) {
  // The front takes element 0 and the back element 1, the other way round
  // for sheets fed turned.
  const uint32_t frontElement = IsFrontTurned(front) ? 1 : 0;
  const uint32_t feedingType = KeysOf(front).FeedingType();
  struct Side {
    CVyrImageRasterAndInformation* image;
    uint32_t element;
  };
  const Side sides[2] = {{&front, frontElement}, {&back, 1 - frontElement}};
  bool all = true;
  for (const Side& s : sides) {
    if (s.image->GetProcessFlag(ProcessList_GRC) != VYR_PROCESS_DONE) continue;
    const ImageKeys keys = KeysOf(*s.image);
    const bool adjusted = AdjustDetectSlantThresholds(keys.Side(), keys.Window(), kScannerSource, feedingType,
                                                      s.image->GetBpp(), shadows[s.element], edges[s.element]);
    all &= adjusted;
    if (!adjusted && stopOnFailure) return false;
  }
  return all;
}

bool CVyrKorrixFilter::DetectPair(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back,
                                  uint32_t imageStatus, uint32_t feedingType) {
  CVyrDetectSlantAndSizeWithDuplex* detector = DuplexDetector();
  if (detector == nullptr) return false;
  CVyrImageRasterAndInformation frontCopy;
  CVyrImageRasterAndInformation backCopy;
  CVyrImageRasterAndInformation* frontView = DetectionImageOf(front, frontCopy);
  CVyrImageRasterAndInformation* backView = DetectionImageOf(back, backCopy);
  if (frontView == nullptr || backView == nullptr) return false;
  const auto prepare = [&]() {
    front.MergePaperSizeResult(back);
    if (!PrepareDetectSlandAnd4PointsDuplex(front)) return false;
    const bool backTurned = m_ImageSetting.GetFeedingAngle(FactsOf(back)) == 180 &&
                            back.GetProcessFlag(ProcessList_CorrectUnusualScanningDirection) != VYR_PROCESS_DONE;
    detector->SetUpsideDownBackSide(backTurned ? 1 : 0);
    return true;
  };
  bool ok = false;
  switch (imageStatus) {
    case kFirstBand:
      ok = prepare() && detector->FirstPiece(*frontView, *backView);
      break;
    case kMiddleBand:
      ok = detector->MidPiece(*frontView, *backView);
      break;
    case kLastBand:
      ok = detector->LastPiece(*frontView, *backView);
      break;
    case kWholeImage:
      ok = prepare() && SetDetectionRange(front) && detector->Page(*frontView, *backView);
      break;
    default:
      LogError("CVyrKorrixFilter::DetectSlandAnd4PointsWidthDuplex, unknown image status %u", imageStatus);
      return false;
  }
  if (!ok || !EndsDetection(imageStatus)) return ok;
  return StoreDetectSlantResult(front, kFront, feedingType,
                                "detectSlantResultFront.UpperLeft, detectSlantResultFront.UpperRight, "
                                "detectSlantResultFront.LowerLeft, detectSlantResultFront.LowerRight, "
                                "detectSlantResultFront.SlantVector, pointFront, sizeFront, FRONT") &&
         StoreDetectSlantResult(back, kBack, feedingType,
                                "detectSlantResultBack.UpperLeft, detectSlantResultBack.UpperRight, "
                                "detectSlantResultBack.LowerLeft, detectSlantResultBack.LowerRight, "
                                "detectSlantResultBack.SlantVector, pointBack, sizeBack, BACK");
}

// ------------------------------------------------------------ set-up of the detector

bool CVyrKorrixFilter::PrepareDetectSlandAnd4PointsDuplex(CVyrImageRasterAndInformation& image) {
  CVyrDetectSlantAndSizeWithDuplex* detector = DuplexDetector();
  if (detector == nullptr) return false;
  const int32_t offset =
      image.GetProcessFlag(ProcessList_CutOffset) == VYR_PROCESS_DONE ? 0 : m_pSetting->GetTopOffsetInLines();
  detector->SetCutOffset(static_cast<uint32_t>(std::max(offset, 0)));
  const uint32_t side = m_pSetting->GetScannerSideOfHostSide(KeysOf(image).Side());
  const uint32_t flags = detector->GetOptionFlags();
  detector->SetOptionFlags(m_pSetting->GetYResolution(S, side, 0) < 151 ? (flags | 3) : (flags | 1));
  return PrepareDetectSlandAnd4Points(image, kScannerSource);
}

bool CVyrKorrixFilter::PrepareDetectSlandAnd4Points(CVyrImageRasterAndInformation& image, uint32_t source) {
  if (m_DetectSlantAndSize == nullptr) return false;
  const ImageKeys keys = KeysOf(image);
  const uint32_t side = keys.Side();
  const uint32_t window = source == kScannerSource ? 0 : keys.Window();
  const CVyrCdbData* windowData = m_pSetting->WindowDataAt(S, side, window);
  const CVyrCdbData* frontWindow = m_pSetting->WindowDataAt(S, kFront, 0);
  if (windowData == nullptr || frontWindow == nullptr) {
    LogError("CVyrKorrixFilter::PrepareDetectSlandAnd4Points, no window %u on the %s side", window, SideName(side));
    return false;
  }
  const int64_t rx = FieldOf(windowData, CVyrWindowData::XResolution);
  const int64_t ry = FieldOf(windowData, CVyrWindowData::YResolution);
  const int64_t mud = m_pSetting->GetMUD();
  if (mud == 0 || rx == 0 || ry == 0) {
    LogError("CVyrKorrixFilter::PrepareDetectSlandAnd4Points, a resolution (%lld, %lld) or the MUD (%lld) is 0",
             static_cast<long long>(rx), static_cast<long long>(ry), static_cast<long long>(mud));
    return false;
  }
  // Paper length in lines; without the scanner's paper size the whole
  // image is the paper.
  const PAPERSIZERESULT* paper = image.GetPaperSizeResult();
  const int64_t paperLines = paper != nullptr ? int64_t{paper->Length} * ry / mud : image.GetHeight();
  SetPaperLengthForDetection({0, static_cast<int32_t>(paperLines)}, keys.FeedingType());
  const MARGINRESULT* margin = image.GetMarginResult();
  uint32_t margins[4] = {0, 0, 0, 0};
  if (margin != nullptr) {
    // The detector's margins are counts of pixels: a margin the scanner
    // reports outside the paper counts as none.
    const auto pixels = [](int64_t value) { return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, UINT32_MAX)); };
    margins[0] = pixels(int64_t{margin->LeftMargin} * rx / mud);
    margins[1] = pixels(int64_t{margin->RightMargin} * rx / mud);
    margins[2] = pixels(int64_t{margin->TopMargin} * ry / mud);
    margins[3] = pixels(int64_t{margin->BottomMargin} * ry / mud);
  }
  SetMarginsForDetection(margins, keys.FeedingType());

  // The whole image as the detector sees it: 8-bit, pixel order.
  CVyrImageRasterAndInformation info;
  info.m_vyrImageInfo = VyrEmptyImageInfo();
  const uint32_t windowWidth = m_pSetting->GetWidthInPixels(source, side, window);
  const int32_t width = static_cast<int32_t>(std::max(windowWidth, image.GetWidth()));
  info.m_vyrImageInfo.lWidth = width;
  info.m_vyrImageInfo.lHeight = static_cast<int32_t>(
      std::min<int64_t>(int64_t{FieldOf(windowData, CVyrWindowData::Length)} * ry / mud, INT32_MAX));
  info.m_vyrImageInfo.lXResolution = static_cast<int32_t>(image.GetXResolution());
  info.m_vyrImageInfo.lYResolution = static_cast<int32_t>(image.GetYResolution());
  info.m_vyrImageInfo.lBps = 8;
  info.m_vyrImageInfo.lSpp = static_cast<int32_t>(image.GetSpp());
  info.m_vyrImageInfo.lRGBOrder = 0;

  VYRPOINT left = {-1, -1};
  VYRPOINT right = {-1, -1};
  if (keys.FeedingType() != 2) {
    const int64_t frontRx = FieldOf(frontWindow, CVyrWindowData::XResolution);
    const int64_t frontRy = FieldOf(frontWindow, CVyrWindowData::YResolution);
    // The window's corner is a signed 4-byte field: the product opens the
    // scanner's window above and beside the host's, so it may lie before
    // the sheet's edge (a negative offset, not 4 G units less).
    const int64_t ulx = static_cast<int32_t>(FieldOf(frontWindow, CVyrWindowData::UpperLeftX));
    const int64_t uly = static_cast<int32_t>(FieldOf(frontWindow, CVyrWindowData::UpperLeftY));
    int64_t y = uly * frontRy / mud;
    if (margin != nullptr) y = std::max<int64_t>(y, -(frontRy * margin->TopMargin / mud));
    const int64_t centimetre = int64_t{image.GetXResolution()} * 100 / 254;
    const int64_t shift = ulx * frontRx / mud;
    left = {static_cast<int32_t>(width / 2 - centimetre + shift), static_cast<int32_t>(y)};
    right = {static_cast<int32_t>(width / 2 + centimetre + shift), static_cast<int32_t>(y)};
  }
  CLogFile::Printf(
      "CVyrKorrixFilter::PrepareDetectSlandAnd4Points, left_sensorPos.x=%d, left_sensorPos.y=%d, "
      "right_sensorPos.x=%d, right_sensorPos.y=%d",
      left.x, left.y, right.x, right.y);

  uint32_t frontSide = m_pSetting->GetScannerSideOfHostSide(side);
  m_DetectSlantAndSize->SetSensorOption(0);
  m_DetectSlantAndSize->SetUpsideDown(0);
  // The feeding angle counts only in a record long enough to hold it.
  const SCANFILTERSETTINGS* fields = m_pSetting->GetDriverFilterFieldsV1(side, 0);
  if (fields != nullptr && fields->nFeedingAngle == 180) {
    if (image.GetProcessFlag(ProcessList_CorrectUnusualScanningDirection) == VYR_PROCESS_DONE) {
      frontSide = frontSide == kFront ? kBack : kFront;
    } else {
      m_DetectSlantAndSize->SetUpsideDown(1);
    }
  }
  if (!m_DetectSlantAndSize->SetImageInfo(info, left, right, frontSide != kBack)) {
    LogError("CVyrKorrixFilter::PrepareDetectSlandAnd4Points, SetImageInfo failed");
    return false;
  }
  return true;
}

bool CVyrKorrixFilter::SetPaperLengthForDetection(VYRPOINT paperSize, uint32_t feedingType) {
  if (!EnsureDetector(feedingType)) return false;
  m_DetectSlantAndSize->SetPaperSize(static_cast<uint32_t>(std::max(paperSize.x, 0)),
                                     static_cast<uint32_t>(std::max(paperSize.y, 0)));
  return true;
}

bool CVyrKorrixFilter::SetMarginsForDetection(const uint32_t* margins, uint32_t feedingType) {
  if (!EnsureDetector(feedingType)) return false;
  if (margins != nullptr) m_DetectSlantAndSize->SetMargins(margins);
  return true;
}

bool CVyrKorrixFilter::SetDetectionRange(CVyrImageRasterAndInformation& image) {
  if (m_DetectSlantAndSize == nullptr) return false;
  if (image.GetProcessFlag(ProcessList_CorrectUnusualScanningDirection) == VYR_PROCESS_DONE) return true;
  uint64_t lines = image.GetHeight();
  const MARGINRESULT* margin = image.GetMarginResult();
  const PAPERSIZERESULT* paper = image.GetPaperSizeResult();
  const int64_t mud = m_pSetting->GetMUD();
  if (margin != nullptr && paper != nullptr && mud > 0) {
    const int64_t length = int64_t{margin->TopMargin} + margin->BottomMargin + paper->Length;
    const int64_t paperLines = length * image.GetYResolution() / mud;
    // A paper size of no length is no measurement (a scanner that was not
    // asked, or did not see the sheet's end): it bounds nothing, else the
    // range would be empty and the detection fail.
    if (paperLines > 0) lines = std::min<uint64_t>(lines, static_cast<uint64_t>(paperLines));
  }
  return m_DetectSlantAndSize->SetRange(0, static_cast<uint32_t>(lines));
}

bool CVyrKorrixFilter::GetDetectSlantResult(VYRPOINT& upperLeft, VYRPOINT& upperRight, VYRPOINT& lowerLeft,
                                            VYRPOINT& lowerRight, VYRPOINT& slantVector, VYRPOINT& point,
                                            VYRPOINT& size, uint32_t side, uint32_t feedingType) {
  if (!EnsureDetector(feedingType)) return false;
  const uint32_t mud = m_pSetting->GetMUD();
  if (side == kBack) {
    return m_DetectSlantAndSize->GetFourPointAndSlantBackSideResult(upperLeft, upperRight, lowerLeft, lowerRight,
                                                                    slantVector, point, size, mud);
  }
  return m_DetectSlantAndSize->GetFourPointResult(upperLeft, upperRight, lowerLeft, lowerRight, slantVector, point,
                                                  size, mud);
}

bool CVyrKorrixFilter::SetWholeImageSlantResult(CVyrImageRasterAndInformation& image) {
  const int64_t mud = m_pSetting->GetMUD();
  const int64_t rx = image.GetXResolution();
  const int64_t ry = image.GetYResolution();
  if (mud < 1 || rx < 1 || ry < 1) return false;
  const int32_t width = static_cast<int32_t>(int64_t{image.GetWidth()} * mud / rx);
  const int32_t length = static_cast<int32_t>(int64_t{image.GetHeight()} * mud / ry);
  DETECTSLANTRESULT slant;
  slant.UpperLeft = {0, 0};
  slant.UpperRight = {width, 0};
  slant.LowerLeft = {0, length};
  slant.LowerRight = {width, length};
  slant.SlantVector = {static_cast<int32_t>(mud / rx), 0};
  image.SetDetectSlantResult(&slant);
  AUTOSIZERESULT autoSize;
  autoSize.Width = width;
  autoSize.Length = length;
  image.SetAutoSizeResult(&autoSize);
  return true;
}
