// The common part: what the Korrix band filter does to every band as it
// arrives, one side at a time or a front/back pair together. It walks the
// five ids of list 0 on the working image(s), with registry switches that
// dump the input and the result of every step.
//
// The walks use no guard against access violations: the sanitizer builds
// find such faults, and a structured-exception guard does not exist in
// portable C++.
#include <cstdint>

#include "filters/VyrKorrixFilter.h"
#include "foundation/log/LogFile.h"

namespace {

// Both values index m_ImageForMultiStream and are passed to the steps as their side argument.
constexpr uint32_t kFront = 0;
constexpr uint32_t kBack = 1;

}  // namespace

// Works in place on the side's image and stops at the first step that fails, so after a false
// return the image keeps what the earlier steps did to it.
bool CVyrKorrixFilter::EditImageFilter_CommonPart_Simplex(uint32_t, uint32_t side) {
  CLogFile::Printf("EditImageFilter_CommonPart_Simplex start");
  // The value is switch and file number in one: 0 dumps nothing, while 5 writes
  // CommonPartInput5.bmp and stores 6 at the end.
  const uint32_t dump = GetFilterValue("DebugCommonFilteringImage", 0);
  // Must come before the lookup below, which uses side as an array index.
  if (side >= kSideCount) {
    LogError("CVyrKorrixFilter::EditImageFilter_CommonPart_Simplex, invalid side %u", side);
    return false;
  }
  CVyrImageRasterAndInformation& image = m_ImageForMultiStream[side];
  if (image.GetSize() == 0) {
    LogError("CVyrKorrixFilter::EditImageFilter_CommonPart_Simplex, m_ImageForMultiStream[side].GetSize() == 0");
    return false;
  }
  if (dump != 0) {
    DumpNamed(image, "CommonPartInput%u.bmp", dump);
    DumpLampOff(image, dump);
  }
  // This counter moves on at once, ahead of the cancel check and the steps, so a cancelled or
  // failed run still uses up its number.
  if (const uint32_t input = GetFilterValue("DebugWriteInputImage", 0); input != 0) {
    DumpNamed(image, "DriverInputImage%u.bmp", input);
    DumpLampOff(image, input);
    WriteFilterValue("DebugWriteInputImage", input + 1);
  }
  // Cancelling counts as success: the image stays as it arrived, and the input dumps above are
  // already written.
  if (GetFilterValue("FILTER_CANCEL_ALL", 0) != 0) {
    CLogFile::Printf("CVyrKorrixFilter::EditImageFilter_CommonPart_Simplex, exit");
    return true;
  }
  for (uint32_t index = 0; index < kCommonListLength; ++index) {
    const int id = GetFilterFuncPtr(kCommonList, index);
    const StepFunction step = ChangeListToFuncPtr(id);
    if (step == nullptr) {
      LogError("CVyrKorrixFilter::EditImageFilter_CommonPart_Simplex, function pointer is null");
      return false;
    }
    if (!(this->*step)(image, COMPLETE_IMAGE, kScannerSource, kDriverSource, side)) return false;
    if (dump != 0) DumpStep(image, id, dump);
  }
  // Reached only when the whole list succeeded; after a cancel or a failure the next run dumps
  // under the same number again.
  if (dump != 0) WriteFilterValue("DebugCommonFilteringImage", dump + 1);
  CLogFile::Printf("EditImageFilter_CommonPart_Simplex end");
  return true;
}

// Walks the list once for both sides: each id is finished on front and back before the next
// begins, so the paired detection gets two images that have been through the same earlier steps.
// Either image being empty refuses the pair before any step runs.
bool CVyrKorrixFilter::EditImageFilter_CommonPart_Duplex(uint32_t, uint32_t) {
  CLogFile::Printf("EditImageFilter_CommonPart_Duplex start");
  const uint32_t dump = GetFilterValue("DebugCommonFilteringImage", 0);
  CVyrImageRasterAndInformation& front = m_ImageForMultiStream[kFront];
  CVyrImageRasterAndInformation& back = m_ImageForMultiStream[kBack];
  if (front.GetSize() == 0) {
    LogError("CVyrKorrixFilter::EditImageFilter_CommonPart_Duplex, m_ImageForMultiStream[FRONT].GetSize() == 0");
    return false;
  }
  if (back.GetSize() == 0) {
    LogError("CVyrKorrixFilter::EditImageFilter_CommonPart_Duplex, m_ImageForMultiStream[BACK].GetSize() == 0");
    return false;
  }
  // A pair takes two numbers: with 5, the front is dumped as 5 and the back as 6, and 7 is stored
  // for the next run.
  if (dump != 0) {
    DumpNamed(front, "CommonPartInput%u.bmp", dump);
    DumpNamed(back, "CommonPartInput%u.bmp", dump + 1);
  }
  if (const uint32_t input = GetFilterValue("DebugWriteInputImage", 0); input != 0) {
    DumpNamed(front, "DriverInputImage%u.bmp", input);
    DumpNamed(back, "DriverInputImage%u.bmp", input + 1);
    WriteFilterValue("DebugWriteInputImage", input + 2);
  }
  if (GetFilterValue("FILTER_CANCEL_ALL", 0) != 0) {
    CLogFile::Printf("CVyrKorrixFilter::EditImageFilter_CommonPart_Duplex, exit");
    return true;
  }
  for (uint32_t index = 0; index < kCommonListLength; ++index) {
    const int id = GetFilterFuncPtr(kCommonList, index);
    if (id == ProcessList_FourPointDetection) {
      // Both sides of a sheet are measured together.
      if (!DetectSlandAnd4PointsWidthDuplex(front, back, COMPLETE_IMAGE, kScannerSource, kDriverSource)) {
        LogError("CVyrKorrixFilter::EditImageFilter_CommonPart_Duplex, DetectSlandAnd4PointsWidthDuplex failed");
        return false;
      }
    } else {
      const StepFunction step = ChangeListToFuncPtr(id);
      if (step == nullptr) {
        LogError("CVyrKorrixFilter::EditImageFilter_CommonPart_Duplex, function pointer is null");
        return false;
      }
      // A failure on the front ends the walk before the back gets this step, leaving the two sides
      // at different stages.
      if (!(this->*step)(front, COMPLETE_IMAGE, kScannerSource, kDriverSource, kFront)) return false;
      if (!(this->*step)(back, COMPLETE_IMAGE, kScannerSource, kDriverSource, kBack)) return false;
    }
    if (dump != 0) {
      DumpStep(front, id, dump);
      DumpStep(back, id, dump + 1);
    }
  }
  if (dump != 0) WriteFilterValue("DebugCommonFilteringImage", dump + 2);
  CLogFile::Printf("EditImageFilter_CommonPart_Duplex end");
  return true;
}
