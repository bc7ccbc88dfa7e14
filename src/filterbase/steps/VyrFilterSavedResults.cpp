// Detection results shared between windows: a detection window's image
// saves its barcode, text-orientation, blank-page and patch-code results
// for the windows the settings name, and the images of those windows load
// them before their own steps, so a step whose result arrived this way is
// DONE and skipped.
#include "filterbase/VyrFilter.h"
#include "foundation/log/LogFile.h"
#include "settings/VyrSetting.h"

namespace {

// Carries detection results from one window's image to others through m_DetectionResultList. An
// image whose window has a detection record stores its results under each destination key, and an
// image of another window on that side fetches what was stored for it, so saving has to come
// first. A third method drops colour and resolution results that hold only for the detection image
// itself. The table below ties each kind of result to the flag that asks for it.
struct Saver {
  // A member pointer, so that one loop can call the four setters, which share this signature.
  bool (CDetectionResultList::*set)(const DetectionDestinationKey&, CVyrImageRasterAndInformation*);
  uint8_t DETECTIONBYSPECIFIEDIMAGE::*asked;
  const char* name;
};

const Saver kSavers[] = {
    {&CDetectionResultList::SetBarcodeDetectionResult, &DETECTIONBYSPECIFIEDIMAGE::bUseForBarcodeDetection, "Barcode"},
    {&CDetectionResultList::SetBlankPageDetectionResult, &DETECTIONBYSPECIFIEDIMAGE::bUseForBlankPageDetection,
     "BlankPage"},
    {&CDetectionResultList::SetPatchcodeDetectionResult, &DETECTIONBYSPECIFIEDIMAGE::bUseForPatchcodeDetection,
     "Patchcode"},
    {&CDetectionResultList::SetTextOrientationDetectionResult,
     &DETECTIONBYSPECIFIEDIMAGE::bUseForTextOrientationDetection, "TextOrientation"},
};

}  // namespace

bool CVyrFilter::SaveDetectedInformation(CVyrImageRasterAndInformation& image) {
  CLogFile::Printf("CVyrFilter::SaveDetectedInformation start");
  const ImageKeys keys = KeysOf(image);
  DetectionWindowRecord record;
  // The record is filled only for a window that is itself a detection window; other images have
  // nothing to share and leave with success.
  if (m_pSetting->GetDetectionWindowCount(keys.Side()) == 0 ||
      !m_pSetting->GetDetectionWindowInfo(keys.Side(), keys.Window(), &record)) {
    CLogFile::Printf("CVyrFilter::SaveDetectedInformation exit");
    return true;
  }
  const DETECTIONBYSPECIFIEDIMAGE& use = record.DetectionBySpecifiedImage;
  // Each destination gets every kind asked for: two destinations with barcode and patch code asked
  // make four calls.
  for (size_t n = 0; n < record.DestinationList.size(); ++n) {
    const DetectionDestinationKey& key = record.DestinationList[n];
    for (const Saver& saver : kSavers) {
      // The flags belong to the record, not to a destination, so all destinations receive the same
      // kinds.
      if (use.*saver.asked == 0) continue;
      CLogFile::Printf(
          "CVyrFilter::SaveDetectedInformation, Set%sDetectionResult(side=%s, srcWindow=%d, "
          "dstWindowNum=%d)",
          saver.name, GetSideName(keys.Side()), keys.window, static_cast<int32_t>(n));
      // The first failure ends both loops; what earlier passes stored is not taken back here.
      if (!(m_DetectionResultList.*saver.set)(key, &image)) {
        LogError("CVyrFilter::SaveDetectedInformation, Set%sDetectionResult failed", saver.name);
        return false;
      }
    }
  }
  CLogFile::Printf("CVyrFilter::SaveDetectedInformation end");
  return true;
}

bool CVyrFilter::LoadDetectedInformation(CVyrImageRasterAndInformation& image) {
  CLogFile::Printf("CVyrFilter::LoadDetectedInformation start");
  const ImageKeys keys = KeysOf(image);
  // The second test is the reverse of the one in SaveDetectedInformation: a detection window made
  // its own results and must not load any. Passing null asks only whether the record exists.
  if (m_pSetting->GetDetectionWindowCount(keys.Side()) == 0 ||
      m_pSetting->GetDetectionWindowInfo(keys.Side(), keys.Window(), nullptr)) {
    CLogFile::Printf("CVyrFilter::LoadDetectedInformation exit");
    return true;
  }
  CLogFile::Printf("CVyrFilter::LoadDetectedInformation, GetDetectionResult(side=%s, windowID=%d)",
                   GetSideName(keys.Side()), keys.window);
  m_DetectionResultList.GetDetectionResultForImage(image);
  CLogFile::Printf("CVyrFilter::LoadDetectedInformation end");
  return true;
}

void CVyrFilter::ChageSpecifiedImageResult(CVyrImageRasterAndInformation& image) {
  CLogFile::Printf("CVyrFilter::ChageSpecifiedImageResult start");
  const ImageKeys keys = KeysOf(image);
  DetectionWindowRecord record;
  if (!m_pSetting->GetDetectionWindowInfo(keys.Side(), keys.Window(), &record)) {
    CLogFile::Printf("CVyrFilter::ChageSpecifiedImageResult exit");
    return;
  }
  // A detection image read at its own depth or resolution says nothing
  // about the colour or the resolution of the host's pages.
  const DETECTIONBYSPECIFIEDIMAGE& use = record.DetectionBySpecifiedImage;
  // Zero means the detection image has no depth of its own, so its colour result holds for the
  // host's pages too and stays.
  if (use.nBpp != 0) {
    CLogFile::Printf("CVyrFilter::ChageSpecifiedImageResult, auto color result removed");
    // Result and flags go together; a flag left as done would vouch for a result that is no longer
    // there.
    image.SetColorOrGrayResult(nullptr);
    image.SetProcessFlag(ProcessList_DetectColorGray, VYR_PROCESS_NOTSELECTED);
    image.SetProcessFlag(ProcessList_DetectGrayBinary, VYR_PROCESS_NOTSELECTED);
  }
  if (use.nResolution != 0) {
    CLogFile::Printf("CVyrFilter::ChageSpecifiedImageResult, resolution result removed");
    image.SetResolutionResult(nullptr);
    image.SetProcessFlag(ProcessList_DetectResolution, VYR_PROCESS_NOTSELECTED);
  }
  CLogFile::Printf("CVyrFilter::ChageSpecifiedImageResult end");
}
