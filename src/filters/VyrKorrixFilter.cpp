// The Korrix band filter: its two step lists, how a step id becomes a call,
// the band names of the ids, and the family's steps that still come.
#include "filters/VyrKorrixFilter.h"

#include <cstdio>
#include <cstring>

#include "foundation/image/VyrImageFile.h"
#include "foundation/log/LogFile.h"
#include "settings/VyrGammaTable.h"
#include "settings/VyrSensorDummyPixels.h"

namespace {

// The order here is the order an index walks the steps. The size comes from the header, so one id
// too many fails to compile, while one too few compiles and leaves a zero at the end, which would
// be taken as the step with id 0.
constexpr int kCommonIds[CVyrKorrixFilter::kCommonListLength] = {ProcessList_CutOffset, ProcessList_ImageExtend12To16,
                                                                 ProcessList_FourPointDetection, ProcessList_Shading,
                                                                 ProcessList_CorrectUnusualScanningDirection};

// Positions here are not ids: the name table is indexed by id, this list by turn, so moving an
// entry changes the run order but not its name. Folio comes last and is the one entry of the two
// lists that ChangeListToFuncPtr has no case for.
constexpr int kIndividualIds[CVyrKorrixFilter::kIndividualListLength] = {ProcessList_ColorGapCorrect,
                                                                         ProcessList_XYResolutionsMatching,
                                                                         ProcessList_RemoveShadow,
                                                                         ProcessList_DeskewAndAutoSizeCut,
                                                                         ProcessList_CutOut,
                                                                         ProcessList_DetectColorGray,
                                                                         ProcessList_DetectGrayBinary,
                                                                         ProcessList_DetectResolution,
                                                                         ProcessList_ResolutionConvert,
                                                                         ProcessList_EraseBackPage,
                                                                         ProcessList_DropOutColor,
                                                                         ProcessList_EmphasisColor,
                                                                         ProcessList_ColorToGray,
                                                                         ProcessList_GRC,
                                                                         ProcessList_SRGBConversion,
                                                                         ProcessList_Edge,
                                                                         ProcessList_GrayToBinary,
                                                                         ProcessList_IsolateNotchComplement,
                                                                         ProcessList_End,
                                                                         ProcessList_Folio};

// The band filter's names of the ids; empty where the id is a page step.
constexpr const char* kBandNames[ProcessList_Count] = {
    "CutOffset",
    "ImageExtend12To16",
    "FourPointDetection",
    "Shading",
    "CorrectUnusualScanningDirection",
    "ColorGapCorrect",
    "CutOutVertical",
    "SRGBConversion",
    "XYResolutionsMatching",
    "RemoveShadow",
    "CutOut",
    "CardCutOut",
    "DetectColorGray",
    "DetectGrayBinary",
    "DetectResolution",
    "NormalResolutionConvert",
    "EraseBackPage",
    "DropOutColor",
    "EmphasisColor",
    "ColorToGray",
    "GRC",
    "Edge",
    "GrayToBinary",
    "IsolateNotchComplement",
    "End",
    "DeskewAndAutoSizeCut",
    "AutoSizeCut",
    "Folio",
    "",
    "",
    "",
    "",
    "",
    "",
    "TextEnhancementFilter_Band",
    "",
    "",
    "",
    "",
    "AddDummyBlackBackground",
    "FlipHorizontal",
    "ImageMaskDetect",
    "ImageMaskDelete",
    "DetectHole_Band",
    "DeleteHole_Band",
    "AddonFilter",
    "FillLack",
    "Rotate180",
    "CoverOpenScan",
    "DetectContour",
    "CorrectWarp",
    "ShadingNewDT",
    "MicrDetection",
    "OcrDetection",
    "FillHoleArea",
    "",
};

}  // namespace

// The detector, the colour gap wrappers and the internal gammas all start out null and are made
// later, so code that uses them has to test for null first.
CVyrKorrixFilter::CVyrKorrixFilter(CVyrSetting* setting) : CVyrLumoFilter(setting) {}

CVyrKorrixFilter::~CVyrKorrixFilter() = default;

uint32_t CVyrKorrixFilter::GetSensorKind() { return VyrSensorTypeOfVersion(vyr::GetSensorVersion()); }

// The base takes the new counts first, because the sizing call after it is handed none and has to
// work from what the object already holds.
void CVyrKorrixFilter::SetWindowCount(uint32_t frontCount, uint32_t backCount) {
  CVyrLumoFilter::SetWindowCount(frontCount, backCount);
  SizeWindowResultVectors();
}

// ------------------------------------------------------------ step lists

int CVyrKorrixFilter::GetFilterFuncPtr(uint32_t listType, uint32_t index) {
  // Both indexes are unsigned, so a negative one wraps to a huge value and fails the bound check.
  // Index 4 of list 0 gives CorrectUnusualScanningDirection and index 5 gives -1; list 1 ends with
  // Folio at index 19.
  if (listType == kCommonList && index < kCommonListLength) return kCommonIds[index];
  if (listType == kIndividualList && index < kIndividualListLength) return kIndividualIds[index];
  return -1;
}

// An id added to a step list also needs a case here and an entry in the name table. The operation
// must have exactly the StepFunction parameters, or its address will not convert.
CVyrKorrixFilter::StepFunction CVyrKorrixFilter::ChangeListToFuncPtr(int id) const {
  switch (id) {
    case ProcessList_CutOffset:
      // Steps that this class only inherits are named the same way: a pointer to a base member
      // converts implicitly to one of the derived class.
      return &CVyrKorrixFilter::CutOffset;
    case ProcessList_ImageExtend12To16:
      // Only the 12-bit form can be reached by id; ImageExtend8To16 and ImageExtend16 share the
      // signature but have no case.
      return &CVyrKorrixFilter::ImageExtend12To16;
    case ProcessList_FourPointDetection:
      return &CVyrKorrixFilter::FourPointDetection;
    case ProcessList_Shading:
      return &CVyrKorrixFilter::Shading;
    case ProcessList_CorrectUnusualScanningDirection:
      return &CVyrKorrixFilter::CorrectUnusualScanningDirection;
    case ProcessList_ColorGapCorrect:
      return &CVyrKorrixFilter::ColorGapCorrect;
    case ProcessList_SRGBConversion:
      return &CVyrKorrixFilter::SRGBConversion;
    case ProcessList_XYResolutionsMatching:
      return &CVyrKorrixFilter::XYResolutionsMatching;
    case ProcessList_RemoveShadow:
      return &CVyrKorrixFilter::RemoveShadow;
    case ProcessList_CutOut:
      return &CVyrKorrixFilter::CutOut;
    case ProcessList_DetectColorGray:
      return &CVyrKorrixFilter::DetectColorGray;
    case ProcessList_DetectGrayBinary:
      return &CVyrKorrixFilter::DetectGrayBinary;
    case ProcessList_DetectResolution:
      return &CVyrKorrixFilter::DetectResolution;
    case ProcessList_ResolutionConvert:
      // This step's band name is NormalResolutionConvert, so its dumps do not carry the name of
      // the operation.
      return &CVyrKorrixFilter::ResolutionConvert;
    case ProcessList_EraseBackPage:
      return &CVyrKorrixFilter::EraseBackPage;
    case ProcessList_DropOutColor:
      return &CVyrKorrixFilter::DropOutColor;
    case ProcessList_EmphasisColor:
      return &CVyrKorrixFilter::EmphasisColor;
    case ProcessList_ColorToGray:
      return &CVyrKorrixFilter::ColorToGray;
    case ProcessList_GRC:
      return &CVyrKorrixFilter::GRC;
    case ProcessList_Edge:
      return &CVyrKorrixFilter::Edge;
    case ProcessList_GrayToBinary:
      return &CVyrKorrixFilter::GrayToBinary;
    case ProcessList_IsolateNotchComplement:
      return &CVyrKorrixFilter::IsolateNotchComplement;
    case ProcessList_End:
      return &CVyrKorrixFilter::End;
    case ProcessList_DeskewAndAutoSizeCut:
      return &CVyrKorrixFilter::DeskewAndAutoSizeCut;
    default:
      LogError("CVyrFilter::ChangeListToFuncPtr, unknown ProcessList");
      // Callers must test for null before the call, as RunStep does; calling through a null member
      // pointer is undefined.
      return nullptr;
  }
}

bool CVyrKorrixFilter::GetProcessListName(int id, char* name, size_t size) {
  if (name == nullptr || size == 0) return false;
  // The name table has exactly ProcessList_Count entries, so an id equal to the count is already
  // past its end.
  if (id < 0 || id >= ProcessList_Count) {
    // The buffer is terminated even on failure, because DumpStep ignores the result and prints the
    // text anyway.
    name[0] = '\0';
    return false;
  }
  // A name longer than the buffer is cut to size - 1 characters and still reported as true. True
  // also comes back for a page step, whose name is empty.
  std::snprintf(name, size, "%s", kBandNames[id]);
  return true;
}

// False means either that the id has no operation or that the step itself failed; only the error
// line of the first case tells them apart.
bool CVyrKorrixFilter::RunStep(int id, CVyrImageRasterAndInformation& image, uint32_t side) {
  const StepFunction step = ChangeListToFuncPtr(id);
  // The status is fixed to the whole image, so a step that must see first, middle or last bands
  // cannot be run through here.
  return step != nullptr && (this->*step)(image, COMPLETE_IMAGE, kScannerSource, kDriverSource, side);
}

// ------------------------------------------------------------ debug dumps

void CVyrKorrixFilter::DumpNamed(CVyrImageRasterAndInformation& image, const char* format, uint32_t number) {
  char name[kProcessNameLength + 16];
  // The format must hold exactly one unsigned conversion such as %u, since the number is the only
  // argument passed. A longer result is cut to 271 characters.
  std::snprintf(name, sizeof(name), format, number);
  CVyrImageFile::SaveToFile(image, name);  // a dump that fails changes nothing
}

void CVyrKorrixFilter::DumpLampOff(CVyrImageRasterAndInformation& image, uint32_t number) {
  // The longest name fits: 12 letters, 10 digits, 4 for the extension and the terminator make 27
  // of 32 bytes.
  char name[32];
  std::snprintf(name, sizeof(name), "LampOffImage%u.bmp", number);
  image.SaveLampOffImage(name);
}

void CVyrKorrixFilter::DumpStep(CVyrImageRasterAndInformation& image, int id, uint32_t number) {
  char step[kProcessNameLength];
  // An id outside the list leaves the text empty, so number 7 gives 7.bmp, where GRC would give
  // GRC7.bmp. Two such ids with the same number share one file name.
  GetProcessListName(id, step, sizeof(step));
  // The 16 extra bytes cover the rest: 255 characters of step name, 10 digits, 4 for the extension
  // and the terminator make 270 of 272.
  char name[kProcessNameLength + 16];
  std::snprintf(name, sizeof(name), "%s%u.bmp", step, number);
  CVyrImageFile::SaveToFile(image, name);
}
