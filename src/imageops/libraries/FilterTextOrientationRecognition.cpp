// Text orientation: a page of more than one bit is binarised into a
// working copy; a 1-bit page whose set bit is white (flavour 1) is shown
// as an inverted copy; a page whose lines are not whole words is shown
// as a padded copy. The library sees at most 10200 pixels each way of
// the page's real lines. Cost: the library's profiles, plus at most one
// copy of the page.
#include "imageops/libraries/FilterTextOrientationRecognition.h"

#include <algorithm>

#include "foundation/log/LogFile.h"
#include "imageops/libraries/VyrBinalize.h"
#include "platform/Platform.h"

namespace {

constexpr uint32_t kSetBitBlack = 0;

}  // namespace

bool CFilterTextOrientationRecognition::Init() {
  FreeLibrary();
  m_lpfnOcrRecognizeDirection = nullptr;
  if (!LoadLibrary(kLibraryName)) {
    LogError("LoadLibrary(\"%s\") failed. (%d)", kLibraryName, vyr::platform::GetLastErrorValue());
    LogError("Error LoadLibrary(\"textdir.dll\")");
    return false;
  }
  m_lpfnOcrRecognizeDirection = reinterpret_cast<PFN_OcrRecognizeDirection>(GetProcAddress("OcrRecognizeDirection"));
  if (m_lpfnOcrRecognizeDirection == nullptr) {
    LogError("Error GetProcAddress(\"OcrRecognizeDirection\")");
    return false;
  }
  m_Result = 0;
  return true;
}

int32_t CFilterTextOrientationRecognition::SetBinarizeParameter(uint32_t threshold, uint32_t method) {
  m_Threshold = threshold;
  m_Method = method;
  return 0;
}

int32_t CFilterTextOrientationRecognition::IpFunc(CVyrImageRasterAndInformation& page) {
  if (m_lpfnOcrRecognizeDirection == nullptr) {
    LogError("CFilterTextOrientationRecognition::IpFunc, OcrRecognizeDirection is not bound");
    return kNotBound;
  }
  CVyrImageRasterAndInformation work;
  CVyrImageRasterAndInformation* shown = &page;
  if (page.GetBpp() > 1) {
    CVyrBinalize binalize;
    if (!binalize.Init()) return kBinariseFailed;
    binalize.SetParameter(m_Threshold, m_Threshold, m_Method);
    if (page.GetSize() != 0 && !binalize.Binalize(page, work)) return kBinariseFailed;
    shown = &work;
  }
  const bool setBitWhite = shown->GetBpp() == 1 && shown->GetPixelFlavor() != kSetBitBlack;
  const bool unpadded = shown->GetSync() % 4 != 0;
  if (shown == &page && (setBitWhite || unpadded)) {
    if (!work.Copy(page)) return kBinariseFailed;
    shown = &work;
  }
  if (setBitWhite && shown->GetCompType() == COMPTYPE_NONE) shown->SetFlavorAndImage(kSetBitBlack);
  if (!shown->SetPack4()) return kBinariseFailed;
  // The library reads sync x height bytes.
  if (shown->GetPtr() == nullptr || shown->GetSize() < uint64_t{shown->GetSync()} * shown->GetHeight()) {
    LogError("CFilterTextOrientationRecognition::IpFunc, the page does not hold its lines");
    return kBinariseFailed;
  }
  TEXTDIRIMAGE record;
  record.lpData = shown->GetPtr();
  record.dwSync = shown->GetSync();
  record.lWidth = static_cast<int32_t>(std::min<uint32_t>(shown->GetWidth(), kTextDirMaxSide));
  record.lHeight = static_cast<int32_t>(std::min<uint32_t>(shown->GetHeight(), kTextDirMaxSide));
  record.lXResolution = static_cast<int32_t>(shown->GetXResolution());
  m_Result = 0;
  const auto answer = static_cast<int32_t>(m_lpfnOcrRecognizeDirection(&record, &m_Result));
  m_LastRecord = record;
  m_LastRecord.lpData = nullptr;
  return answer;
}
