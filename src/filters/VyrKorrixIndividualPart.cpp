// The individual part: what the Korrix band filter does to a side once all
// its bands have passed the common part. The finished working image goes
// out to the caller's image, which then walks the twenty ids of list 1.
// A folio side is walked in step with the other side of the sheet, the
// detections of the two halves are made to agree, and the Folio step joins
// them. The results are saved for other windows at the end.
#include <algorithm>
#include <cstdint>

#include "filters/VyrKorrixFilter.h"
#include "foundation/log/LogFile.h"

namespace {

// Empties the back half once it is joined: no pixels, an empty record, no
// results.
void EmptyJoinedHalf(CVyrImageRasterAndInformation& half) {
  // Empties the half in place, so the object itself stays usable. The qualified call runs the
  // Release of the detection base by name, whatever the image class may declare under the same
  // name.
  half.SetSize(0);
  half.m_vyrImageInfo = VyrEmptyImageInfo();
  half.CVyrDetectedInformation::Release();
}

}  // namespace

// Checks the side, then picks one of two walks by the feeding type of that side's working image. A
// walk that fails returns before SaveDetectedInformation, so results of a half-processed side are
// never saved from here.
bool CVyrKorrixFilter::EditImageFilter_IndividualPart(CVyrImageRasterAndInformation& image, uint32_t, uint32_t side,
                                                      bool move) {
  CLogFile::Printf("EditImageFilter_IndividualPart start");
  // Must come first: side indexes m_ImageForMultiStream below, and FolioWalk derives the other
  // side from it.
  if (side >= kSideCount) {
    LogError("CVyrKorrixFilter::EditImageFilter_IndividualPart, invalid side %u", side);
    return false;
  }
  // With the cancel value set, the image is attached whatever move says, no step of the list runs,
  // and results are neither loaded nor saved.
  if (GetFilterValue("FILTER_CANCEL_ALL", 0) != 0) {
    image.Attach(m_ImageForMultiStream[side]);
    CLogFile::Printf("CVyrKorrixFilter::EditImageFilter_IndividualPart, exit");
    return true;
  }
  // Read before either walk, because with move set the walk attaches the working image to the
  // caller's.
  const int32_t feedingType = KeysOf(m_ImageForMultiStream[side]).feedingType;
  CLogFile::Printf("EditImageFilter_IndividualPart, FeedingType of m_ImageForMultiStream[%s]=%d", GetSideName(side),
                   feedingType);
  bool walked = false;
  if (m_ImageSetting.IsFolioMode(ToIndex(feedingType))) {
    CLogFile::Printf("EditImageFilter_IndividualPart Folio mode");
    walked = FolioWalk(image, side, move);
  } else {
    CLogFile::Printf("EditImageFilter_IndividualPart NOT Folio mode");
    walked = NormalWalk(image, side, move);
  }
  if (!walked) return false;
  if (!SaveDetectedInformation(image)) {
    LogError("CVyrKorrixFilter::EditImageFilter_IndividualPart, SaveDetectedInformation failed");
    return false;
  }
  CLogFile::Printf("EditImageFilter_IndividualPart end");
  return true;
}

// With move set, out takes the working image over by Attach and this cannot report failure.
// Otherwise the working image is duplicated, which can fail. The failure text is a format string
// that must hold exactly one %s, filled with the side's name.
bool CVyrKorrixFilter::TakeWorkingImage(CVyrImageRasterAndInformation& out, uint32_t side, bool move,
                                        const char* failure) {
  CVyrImageRasterAndInformation& working = m_ImageForMultiStream[side];
  if (move) {
    out.Attach(working);
    return true;
  }
  // Results, states, side data, then pixels: the copy stands on its own.
  if (!out.Duplicate(working)) {
    LogError(failure, GetSideName(side));
    return false;
  }
  return true;
}

// Runs the list on one side alone. The first step that returns false ends the walk, and out then
// keeps whatever the earlier steps did to it.
bool CVyrKorrixFilter::NormalWalk(CVyrImageRasterAndInformation& out, uint32_t side, bool move) {
  const uint32_t dump = GetFilterValue("DebugIndividualFilteringImage", 0);
  if (m_ImageForMultiStream[side].GetSize() == 0) {
    LogError("CVyrFilter::EditImageFilter_IndividualPart, m_ImageForMultiStream[side].GetSize() == 0");
    return false;
  }
  if (!TakeWorkingImage(out, side, move,
                        "CVyrFilter::EditImageFilter_IndividualPart, dstImage.Duplicate(m_ImageForMultiStream[%s]) is "
                        "failed")) {
    return false;
  }
  ChageSpecifiedImageResult(out);
  if (!LoadDetectedInformation(out)) {
    LogError("CVyrFilter::EditImageFilter_IndividualPart, LoadDetectedInformation(dstImage) failed");
    return false;
  }
  if (dump != 0) DumpNamed(out, "IndividualPartInput%u.bmp", dump);
  for (uint32_t index = 0; index < kIndividualListLength; ++index) {
    // The list position gives a step id, and the id gives a member function pointer, so the order
    // of the list is the order of processing.
    const int id = GetFilterFuncPtr(kIndividualList, index);
    if (id == ProcessList_Folio) continue;  // one side alone joins nothing
    const StepFunction step = ChangeListToFuncPtr(id);
    if (step == nullptr) {
      LogError("CVyrKorrixFilter::EditImageFilter_IndividualPart, case not folio, function pointer is null");
      return false;
    }
    if (!(this->*step)(out, COMPLETE_IMAGE, kScannerSource, kDriverSource, side)) return false;
    if (dump != 0) DumpStep(out, id, dump);
  }
  // Reached only when the whole list succeeded; a failed walk leaves the number as it was.
  if (dump != 0) WriteFilterValue("DebugIndividualFilteringImage", dump + 1);
  return true;
}

// Walks both halves through the same list. Until the Folio step, each id runs on out, then on
// backImage, and then the two are reconciled; afterwards only out goes on.
bool CVyrKorrixFilter::FolioWalk(CVyrImageRasterAndInformation& out, uint32_t side, bool move) {
  const uint32_t dump = GetFilterValue("DebugIndividualFilteringImage", 0);
  // Both halves are checked before either is taken, so an empty one ends the walk with both
  // working images untouched.
  if (m_ImageForMultiStream[0].GetSize() == 0) {
    LogError("CVyrFilter::EditImageFilter_IndividualPart, m_ImageForMultiStream[FRONT].GetSize() == 0");
    return false;
  }
  if (m_ImageForMultiStream[1].GetSize() == 0) {
    LogError("CVyrFilter::EditImageFilter_IndividualPart, m_ImageForMultiStream[BACK].GetSize() == 0");
    return false;
  }
  // Holds only for sides 0 and 1: 0 gives 1 and 1 gives 0, while 2 would wrap round to 4294967295.
  // Despite its name, backImage holds this other side, so for side 1 it comes from
  // m_ImageForMultiStream[0].
  const uint32_t otherSide = 1 - side;
  CVyrImageRasterAndInformation backImage;
  if (!TakeWorkingImage(out, side, move,
                        "CVyrFilter::EditImageFilter_IndividualPart, dstImage.Duplicate(m_ImageForMultiStream[%s]) is "
                        "failed") ||
      !TakeWorkingImage(backImage, otherSide, move,
                        "CVyrFilter::EditImageFilter_IndividualPart, BackImg.Duplicate(m_ImageForMultiStream[%s]) is "
                        "failed")) {
    return false;
  }
  ChageSpecifiedImageResult(out);
  ChageSpecifiedImageResult(backImage);
  if (!LoadDetectedInformation(out)) {
    LogError("CVyrFilter::EditImageFilter_IndividualPart, LoadDetectedInformation(dstImage) failed");
    return false;
  }
  if (!LoadDetectedInformation(backImage)) {
    LogError("CVyrFilter::EditImageFilter_IndividualPart, LoadDetectedInformation(BackImg) failed");
    return false;
  }
  if (dump != 0) {
    DumpNamed(out, "IndividualPartInput%u.bmp", dump);
    DumpNamed(backImage, "IndividualPartInput%u.bmp", dump + 1);
  }

  bool joined = false;
  for (uint32_t index = 0; index < kIndividualListLength; ++index) {
    const int id = GetFilterFuncPtr(kIndividualList, index);
    // Folio needs both halves at once, so it is called directly and not through a StepFunction,
    // which takes a single image.
    if (id == ProcessList_Folio) {
      if (!Folio(out, backImage, COMPLETE_IMAGE)) {
        LogError("CVyrFilter::EditImageFilter_IndividualPart, Folio(dstImage, BackImg, COMPLETE_IMAGE) is failed");
        return false;
      }
      joined = true;
      if (dump != 0) DumpStep(out, id, dump);
      // Follows the join, since Folio reads this half; from here on joined keeps the remaining
      // steps away from it.
      EmptyJoinedHalf(backImage);
      continue;
    }
    const StepFunction step = ChangeListToFuncPtr(id);
    if (step == nullptr) {
      LogError("CVyrKorrixFilter::EditImageFilter_IndividualPart, case folio, function pointer is null");
      return false;
    }
    // Each half gets its own side number, so a step that keeps state per side does not mix the
    // two.
    if (!(this->*step)(out, COMPLETE_IMAGE, kScannerSource, kDriverSource, side)) return false;
    if (dump != 0) DumpStep(out, id, dump);
    if (joined) continue;
    if (!(this->*step)(backImage, COMPLETE_IMAGE, kScannerSource, kDriverSource, otherSide)) return false;
    // Runs after both halves have finished the same step, so the next step starts from halves that
    // already agree.
    if (!ReconcileFolioHalves(id, out, backImage)) return false;
    // This dump shows backImage after reconciling, whereas the one of out above was made before
    // it.
    if (dump != 0) DumpStep(backImage, id, dump + 1);
  }
  // Two numbers are used per walk: starting at 5, out is dumped under 5 and backImage under 6, and
  // the next walk starts at 7.
  if (dump != 0) WriteFilterValue("DebugIndividualFilteringImage", dump + 2);
  return true;
}
