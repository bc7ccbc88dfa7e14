// The normal chain: the base's fixed order of steps for one side's band or
// page (and for the two halves of a folio pair), with its debug dumps; the
// per-window resampling set-up; and the raw-image dump that gathers a
// side's bands into one image.
//
// No filter of the product walks this chain (the scanner family walks its
// own step lists); it is the order a filter that does not list its own
// steps gets.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "filterbase/VyrFilter.h"
#include "foundation/image/VyrImageFile.h"
#include "foundation/log/LogFile.h"
#include "settings/VyrBlockFields.h"
#include "settings/VyrSetting.h"

using settingfields::FieldOf;

namespace {

// Any side other than 0 is named Back, so a wrong side still gets a printable name.
const char* SideName(uint32_t side) { return side == 0 ? "Front" : "Back"; }
const char* TrueFalse(bool value) { return value ? "TRUE" : "FALSE"; }

// The image mode both halves of a folio page take: the first of these that
// either half has, else simple binary.
int32_t JointImageMode(int32_t left, int32_t right) {
  // The list order is the priority, whichever half has the mode: left gray and right color give
  // color for both, because color is tried first.
  for (int32_t mode : {kImageModeColor, kImageModeGray, kImageModeAbc, kImageModeKov1, kImageModeKov2, kImageModeFtf,
                       kImageModeErrorDiffusion}) {
    if (left == mode || right == mode) return mode;
  }
  return kImageModeSimpleBinary;
}

// The pattern must hold exactly one integer conversion. "EndImage%03d.bmp" with number 7 gives
// EndImage007.bmp, and a name beyond 63 characters is cut by snprintf.
void Dump(CVyrImageRasterAndInformation& image, const char* pattern, uint32_t number) {
  char name[64];
  std::snprintf(name, sizeof name, pattern, static_cast<int32_t>(number));
  // A dump that cannot be written does not stop the chain.
  CVyrImageFile::SaveToFile(image, name);
}

}  // namespace

// The steps of the chain in order, with their labels and dump names.
const CVyrFilter::ChainStep CVyrFilter::kNormalChain[kNormalChainLength] = {
    {&CVyrFilter::DetectColorGrayBinary, "DetectColorGrayBinary", "DetectColorGrayBinary%03d.bmp",
     ProcessList_DetectColorGray},
    {&CVyrFilter::DetectResolution, "DetectResolution", "DetectResolution%03d.bmp", ProcessList_DetectResolution},
    {&CVyrFilter::ResolutionConvert, "ResolutionConvert", "ResolutionConvertImage%03d.bmp",
     ProcessList_ResolutionConvert},
    {&CVyrFilter::EraseBackPage, "EraseBackPage", "EraseBackPageImage%03d.bmp", ProcessList_EraseBackPage},
    {&CVyrFilter::DropOutColor, "DropOutColor", "DropOutColorImage%03d.bmp", ProcessList_DropOutColor},
    {&CVyrFilter::EmphasisColor, "EmphasisColor", "EmphasisColorImage%03d.bmp", ProcessList_EmphasisColor},
    {&CVyrFilter::ColorToGray, "ColorToGray", "ColorToGrayImage%03d.bmp", ProcessList_ColorToGray},
    {nullptr, "DetectSize", "DetectSizeImage%03d.bmp", -1},
    {&CVyrFilter::GRC, "GRC", "GRCImage%03d.bmp", ProcessList_GRC},
    {&CVyrFilter::SRGBConversion, "SRGBConversion", "SRGBConversionImage%03d.bmp", ProcessList_SRGBConversion},
    {&CVyrFilter::Edge, "Edge", "EdgeImage%03d.bmp", ProcessList_Edge},
    {&CVyrFilter::GrayToBinary, "GrayToBinary", "GrayToBinaryImage%03d.bmp", ProcessList_GrayToBinary},
    {&CVyrFilter::IsolateNotchComplement, "IsolateErase", "IsolateErase%03d.bmp", ProcessList_IsolateNotchComplement},
    {&CVyrFilter::End, "End", "EndImage%03d.bmp", ProcessList_End},
};

// Runs one row of kNormalChain on one image. The two sources are fixed here, so a step sees the
// same pair whether it runs for one side or for a folio half.
bool CVyrFilter::RunChainStep(const ChainStep& step, CVyrImageRasterAndInformation& image, uint32_t imageStatus,
                              uint32_t side) {
  // Both detections look at the whole page, whatever band this is.
  const bool detection = step.id == ProcessList_DetectColorGray || step.id == ProcessList_DetectResolution;
  const uint32_t status = detection ? COMPLETE_IMAGE : imageStatus;
  // The row without a function pointer is size detection, which takes neither sources nor a side
  // and so is called directly.
  if (step.run == nullptr) return DetectSize(image, status);
  return (this->*step.run)(image, status, kScannerSource, kDriverSource, side);
}

bool CVyrFilter::NormalFilter(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side) {
  return raw_NormalFilter(image, imageStatus, kScannerSource, kDriverSource, side);
}

// The two unnamed source parameters are ignored, since RunChainStep supplies its own constants.
// Passing other sources here changes nothing.
bool CVyrFilter::raw_NormalFilter(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t, uint32_t,
                                  uint32_t side) {
  CLogFile::Printf("CVyrFilter::raw_NormalFilter start");
  // Zero turns these dumps off. A positive value is both the switch and the file number: with 5,
  // the start and end images are both numbered 005 and 6 is stored for the next run.
  const uint32_t light = GetFilterValue("DebugFilteringImageLight", 0);
  if (light > 0) Dump(image, "NormalFilterStartImage%03d.bmp", light);
  // Unlike the light number, this one is not advanced here, so repeated runs with the same setting
  // use the same file names.
  const uint32_t dump = GetFilterValue("DebugNormalFilteringImage", 0);
  const bool wholeOrFirst = imageStatus == FIRST_BAND || imageStatus == COMPLETE_IMAGE;
  for (const ChainStep& step : kNormalChain) {
    // Color detection is skipped for later bands, while resolution detection still runs on each of
    // them.
    if (step.id == ProcessList_DetectColorGray && !wholeOrFirst) continue;
    // A failing step ends the chain at once: later steps do not run, the end image is not dumped
    // and the light number stays as it was. The image keeps whatever the earlier steps did to it.
    if (!RunChainStep(step, image, imageStatus, side)) return false;
    CLogFile::Printf("raw_NormalFilter[%s]%sImage width=%d,length=%d", step.label, SideName(side),
                     static_cast<int32_t>(image.GetWidth()), static_cast<int32_t>(image.GetHeight()));
    if (dump > 0) Dump(image, step.dumpName, dump);
  }
  if (light > 0) {
    Dump(image, "NormalFilterEndImage%03d.bmp", light);
    WriteFilterValue("DebugFilteringImageLight", light + 1);
  }
  CLogFile::Printf("CVyrFilter::raw_NormalFilter end");
  return true;
}

// Makes both halves of a folio pair agree after a detection step, so that the later steps treat
// them alike. Ids other than the detections tested here pass through with true and change nothing.
bool CVyrFilter::ReconcileFolioHalves(int id, CVyrImageRasterAndInformation& left,
                                      CVyrImageRasterAndInformation& right) {
  if (id == ProcessList_DetectColorGray || id == ProcessList_DetectGrayBinary) {
    const bool leftNull = left.IsNullColorOrGrayResult();
    const bool rightNull = right.IsNullColorOrGrayResult();
    // A result on only one half is an error, because there is nothing to reconcile it with. No
    // result on either half is accepted and leaves both untouched.
    if (leftNull != rightNull) {
      LogError(
          "CVyrFilter::NormalFilter_Folio, imageLeft.IsNullColorOrGrayResult()=%s, "
          "imageRight.IsNullColorOrGrayResult()=%s",
          TrueFalse(leftNull), TrueFalse(rightNull));
      return false;
    }
    if (!leftNull) {
      const int32_t mode = JointImageMode(left.GetColorOrGrayImageMode(), right.GetColorOrGrayImageMode());
      left.SetColorOrGrayImageMode(mode);
      right.SetColorOrGrayImageMode(mode);
    }
  } else if (id == ProcessList_DetectResolution) {
    const bool leftNull = left.IsNullResolutionResult();
    const bool rightNull = right.IsNullResolutionResult();
    if (leftNull != rightNull) {
      LogError(
          "CVyrFilter::NormalFilter_Folio, imageLeft.IsNullResolutionResult()=%s, "
          "imageRight.IsNullResolutionResult()=%s",
          TrueFalse(leftNull), TrueFalse(rightNull));
      return false;
    }
    if (!leftNull) {
      // The higher resolution wins, so halves detected at 200 and 300 dpi both become 300.
      const int32_t dpi = std::max(left.GetResolutionResultDPI(), right.GetResolutionResultDPI());
      left.SetResolutionResultDPI(dpi);
      right.SetResolutionResultDPI(dpi);
    }
  }
  return true;
}

// Walks the chain in lockstep: each step runs on the left half and then on the right before the
// next step starts. Running one half through the whole chain first would let its later steps work
// with a mode or resolution not yet agreed with the other half.
bool CVyrFilter::NormalFilter_Folio(CVyrImageRasterAndInformation& left, CVyrImageRasterAndInformation& right,
                                    uint32_t imageStatus) {
  CLogFile::Printf("CVyrFilter::NormalFilter_Folio start");
  const uint32_t light = GetFilterValue("DebugFilteringImageLight", 0);
  if (light > 0) {
    Dump(left, "NormalFilterStartImage%03d.bmp", light);
    // The pair uses two consecutive numbers, which is why the counter advances by two at the end:
    // with 5, left gets 005, right gets 006 and 7 is stored.
    Dump(right, "NormalFilterStartImage%03d.bmp", light + 1);
  }
  const uint32_t dump = GetFilterValue("DebugNormalFilteringImage", 0);
  const bool wholeOrFirst = imageStatus == FIRST_BAND || imageStatus == COMPLETE_IMAGE;
  CVyrImageRasterAndInformation* const halves[2] = {&left, &right};
  for (const ChainStep& step : kNormalChain) {
    if (step.id == ProcessList_DetectColorGray && !wholeOrFirst) continue;
    for (uint32_t half = 0; half < 2; ++half) {
      CVyrImageRasterAndInformation& image = *halves[half];
      // The side comes from the image's own keys, not from its place in the pair, so the left half
      // need not be the front.
      const uint32_t side = KeysOf(image).Side();
      if (!RunChainStep(step, image, imageStatus, side)) return false;
      CLogFile::Printf("NormalFilter_Folio[%s]%sImage width=%d,length=%d", step.label, SideName(side),
                       static_cast<int32_t>(image.GetWidth()), static_cast<int32_t>(image.GetHeight()));
      // Adding the half's index keeps the right half from overwriting the left: with dump at 1,
      // the files are numbered 001 and 002.
      if (dump > 0) Dump(image, step.dumpName, dump + half);
    }
    // This must stay after the inner loop, when both halves have their result, and before the next
    // step, which may depend on it.
    if (!ReconcileFolioHalves(step.id, left, right)) return false;
  }
  if (light > 0) {
    Dump(left, "NormalFilterEndImage%03d.bmp", light);
    Dump(right, "NormalFilterEndImage%03d.bmp", light + 1);
    WriteFilterValue("DebugFilteringImageLight", light + 2);
  }
  CLogFile::Printf("CVyrFilter::raw_NormalFilter end");
  return true;
}

// Appends one band to the side's collected image and writes the whole when the last band arrives.
// Nothing is reported to the caller, so a failure here cannot stop the filtering.
void CVyrFilter::CollectRawImage(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side) {
  uint32_t number = 0;
  // A missing or zero RawImage value turns collecting off. The side test protects the index into
  // m_RawImage below.
  if (!ReadFilterValue("RawImage", number) || number == 0 || side >= kSideCount) return;
  CVyrImageRasterAndInformation& collected = m_RawImage[side];
  // Clears what an earlier page may have left behind if its last band never came.
  if (imageStatus == FIRST_BAND) collected.SetSize(0);
  // The band is copied first because its assistant information is moved into the collection
  // further down; the move then empties the copy and not the caller's image.
  CVyrImageRasterAndInformation copy;
  copy.CVyrDetectedInformation::operator=(image);
  std::copy(std::begin(image.m_nProcessFlag), std::end(image.m_nProcessFlag), copy.m_nProcessFlag);
  // If either copy fails, this band is left out and the bands collected so far stay as they are.
  if (!copy.CopyAssistantInformation(image.m_AssistantInformation) || !static_cast<CVyrImageRaster&>(copy).Copy(image)) return;
  // Detected information and process flags are overwritten with every band, so the collection
  // carries those of the latest one, while the raster content is added to.
  collected.CopyDetectedInformation(copy);
  std::copy(std::begin(copy.m_nProcessFlag), std::end(copy.m_nProcessFlag), collected.m_nProcessFlag);
  collected.MoveAssistantInformation(copy.m_AssistantInformation);
  collected.CVyrImageRaster::PutContent(static_cast<CVyrImageRaster&>(copy));
  if (imageStatus != LAST_BAND) return;
  char name[64];
  std::snprintf(name, sizeof name, "rawImage%s[%02d].bmp", SideName(side), static_cast<int32_t>(number));
  CVyrImageFile::SaveToFile(collected, name);
  collected.SetSize(0);
  // Both sides share this counter: if the front is written as rawImageFront[03].bmp, a back
  // finishing afterwards becomes rawImageBack[04].bmp. It advances even when the save fails.
  WriteFilterValue("RawImage", number + 1);
}

// ------------------------------------------------------------ the resampling set-up of a window

bool CVyrFilter::PrepareResamplingWindow(CVyrImageRasterAndInformation& image, bool lengthFlag) {
  // Sets up the window's processing in two stages: a cut-out measured in driver-resolution pixels,
  // then a conversion of that cut to the resampling resolution. Sizes and offsets before the
  // converter therefore use driverX and driverY.
  constexpr uint32_t R = CVyrSetting::RESAMPLING;
  const ImageKeys keys = KeysOf(image);
  const uint32_t side = keys.Side();
  const uint32_t window = keys.Window();
  // The setting is used without a null test, so it must be in place before this method is called.
  CVyrSetting& setting = *m_pSetting;
  const uint32_t mud = setting.GetMUD();
  const uint32_t driverX = setting.GetXResolution(kDriverSource, side, window);
  const uint32_t driverY = setting.GetYResolution(kDriverSource, side, window);
  const uint32_t resamplingX = setting.GetXResolution(R, side, window);
  const uint32_t resamplingY = setting.GetYResolution(R, side, window);

  uint32_t width = setting.GetWidthInPixelsAt(kDriverSource, side, window, driverX);
  uint32_t length = setting.GetLengthInPixels(kDriverSource, side, window);
  // Auto size is asked of the scanner's window 0, whichever window the image belongs to. The real
  // image width then replaces the set one, but the height does so only with lengthFlag; otherwise
  // the length stays the setting's.
  if (setting.IsAutoSize(kScannerSource, side, 0)) {
    width = image.GetWidth();
    if (lengthFlag) length = image.GetHeight();
  }
  const auto offset = [&](uint32_t field, uint32_t resolution) {
    // The fields are read as signed and subtracted in 64 bits, so a resampling window starting
    // before the driver's gives a negative difference, which becomes 0. With mud 1200, a
    // difference of 600 at resolution 300 gives 150 pixels. A zero mud gives 0 and avoids the
    // division.
    const int64_t difference = static_cast<int64_t>(static_cast<int32_t>(FieldOf(setting.WindowDataAt(R, side, window), field))) -
                               static_cast<int32_t>(FieldOf(setting.WindowDataAt(kDriverSource, side, window), field));
    return mud == 0 ? 0 : static_cast<int32_t>(std::max<int64_t>(0, difference * resolution / mud));
  };
  const int32_t offsetX = offset(CVyrWindowData::UpperLeftX, driverX);
  const int32_t offsetY = offset(CVyrWindowData::UpperLeftY, driverY);
  uint32_t newWidth = setting.GetWidthInPixelsAt(R, side, window, driverX);
  uint32_t newLength = setting.GetResamplingLengthInPixelsAt(side, window, driverY);
  const bool resamplingAutoSize = setting.IsAutoSize(R, side, window);
  // With an auto-sized resampling window the cut keeps the full input width, and the full length
  // too when lengthFlag is set.
  if (resamplingAutoSize) {
    newWidth = width;
    if (lengthFlag) newLength = length;
  }
  CVyrCutOut* cut = m_CutOut.GetOrCreate(side, window, [] { return std::make_unique<CVyrCutOut>(); });
  if (cut == nullptr) return false;
  cut->SetParameter(static_cast<int32_t>(width), static_cast<int32_t>(length), offsetX, offsetY,
                    static_cast<int32_t>(newWidth), static_cast<int32_t>(newLength), mud);

  auto converter = std::make_unique<CVyrResCon>();
  if (!converter->SetImageFormat(image.GetBps(), image.GetSpp())) {
    // The new converter is stored even though its format was refused, so the window does not go on
    // with one set up for an earlier image.
    m_ResCon.Reset(side, window, std::move(converter));
    return false;
  }
  // For an auto-sized length the line count is scaled from the actual cut: 3300 lines at driverY
  // 300 and resamplingY 200 give 2200. The product is taken in 64 bits so it cannot overflow, and
  // a zero driverY falls back to the setting's length.
  const uint32_t destinationLines = resamplingAutoSize && lengthFlag && driverY != 0
                                        ? static_cast<uint32_t>(uint64_t{newLength} * resamplingY / driverY)
                                        : setting.GetResamplingLengthInPixelsAt(side, window, resamplingY);
  // Each ratio is destination over source in whole pixels, such as 1700 to 2550 for a change from
  // 300 to 200 dpi. If the X ratio is refused, the Y ratio is not set.
  const bool ratios =
      converter->SetXRatio(static_cast<int32_t>(setting.GetWidthInPixelsAt(R, side, window, resamplingX)),
                           static_cast<int32_t>(newWidth)) &&
      converter->SetYRatio(static_cast<int32_t>(destinationLines), static_cast<int32_t>(newLength));
  converter->Reset();
  // The plain pointer is taken before the move, after which converter is null. A refused ratio is
  // reported only once the converter has been stored.
  CVyrResCon* kept = converter.get();
  m_ResCon.Reset(side, window, std::move(converter));
  if (!ratios || kept == nullptr) return false;

  // The earlier moire reducer is dropped before the mode is tested, so a window that no longer
  // uses one cannot keep a reducer with old sizes.
  m_ReduceMoire.Reset(side, window, nullptr);
  if (setting.GetFixedReadResolutionMode(R, side, window) == 0) return false;
  auto moire = std::make_unique<CVyrReduceMoire>();
  CVyrReduceMoire* made = moire.get();
  m_ReduceMoire.Reset(side, window, std::move(moire));
  // The reducer gets the same destination lines and cut size as the converter, so the two must be
  // changed together. It stays stored even if Init fails, and that result is the method's own.
  return made->Init(setting.GetWidthInPixels(R, side, window), destinationLines, resamplingX, resamplingY, newWidth,
                    newLength, driverX, driverY);
}
