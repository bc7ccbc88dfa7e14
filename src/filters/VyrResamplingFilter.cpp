// The page filter of a prescan: the band filter's work on the whole page,
// then the page steps (VyrResamplingFilter.h).
//
// Method. The band filter runs once over the complete page (status
// COMPLETE_IMAGE: its common and individual parts in one call) for the
// window that is delivered; before that, for each detection window of the
// side, once more on a copy of the page, with the output detached, only to
// collect that window's detection results. Cost: one band-filter pass per
// window of the side, and one copy of the page per side that has detection
// windows.
#include "filters/VyrResamplingFilter.h"

#include <memory>
#include <new>

#include "foundation/log/LogFile.h"
#include "settings/VyrSetting.h"

CVyrResamplingFilter::CVyrResamplingFilter(CVyrSetting* setting, CVyrFilter* imageFilter)
    : CVyrEditPageFilter(setting), m_ImageFilter(imageFilter) {}

CVyrResamplingFilter::~CVyrResamplingFilter() = default;

void CVyrResamplingFilter::SetWindowCount(uint32_t frontCount, uint32_t backCount) {
  CVyrEditPageFilter::SetWindowCount(frontCount, backCount);
  if (m_ImageFilter.IsValid()) m_ImageFilter->SetWindowCount(frontCount, backCount);
}

bool CVyrResamplingFilter::HasImageFilter(const char* caller) const {
  if (m_ImageFilter.IsValid()) return true;
  LogError("%s, no band filter: the page cannot be processed", caller);
  return false;
}

CVyrMsgQueue* CVyrResamplingFilter::DetachOutput() {
  CVyrMsgQueue* queue = GetOutputQueue();
  SetOutputQueue(nullptr);
  return queue;
}

// ------------------------------------------------------------ one side

bool CVyrResamplingFilter::PageFilter(CVyrImageRasterAndInformation*& image, uint32_t side) {
  CLogFile::Printf("CVyrResamplingFilter::PageFilter start");
  if (!HasImageFilter("CVyrResamplingFilter::PageFilter")) return false;
  if (image == nullptr || side >= kSideCount) {
    LogError("CVyrResamplingFilter::PageFilter, no page or a side (%u) that is neither front nor back", side);
    return false;
  }
  uint32_t windowId = 0;
  if (const uint32_t detection = m_pSetting->GetDetectionWindowCount(side); detection != 0) {
    CVyrMsgQueue* output = DetachOutput();
    if (!PageFilterForDetectionImage(*image, side)) {
      LogError("CVyrResamplingFilter::PageFilter, PageFilterForDetectionImage failed");
      return false;
    }
    SetOutputQueue(output);
    windowId = detection;
  }
  if (!m_ImageFilter->Filter(*image, COMPLETE_IMAGE, side, windowId)) {
    LogError("CVyrResamplingFilter::PageFilter m_ImageFilter->Filter(simplex) failed");
    return false;
  }
  if (!CVyrEditPageFilter::PageFilter(image, side)) {
    LogError("CVyrResamplingFilter::PageFilter failed");
    return false;
  }
  CLogFile::Printf("CVyrResamplingFilter::PageFilter end");
  return true;
}

bool CVyrResamplingFilter::PageFilterForDetectionImage(CVyrImageRasterAndInformation& image, uint32_t side) {
  CLogFile::Printf("CVyrResamplingFilter::PageFilterForDetectionImage start");
  if (!HasImageFilter("CVyrResamplingFilter::PageFilterForDetectionImage")) return false;
  if (!SetDetectionCopy(image, side, "CVyrResamplingFilter::PageFilterForDetectionImage, newImg.Copy(image) failed"))
    return false;
  if (!m_ImageFilter->EditImageFilter_CommonPart_Simplex(COMPLETE_IMAGE, side)) {
    LogError(
        "CVyrResamplingFilter::PageFilterForDetectionImage, EditImageFilter_CommonPart_Simplex(CmdBase::"
        "COMPLETE_IMAGE, %s)",
        GetSideName(side));
    return false;
  }
  if (!RunDetectionWindows(side, true, true, "CVyrResamplingFilter::PageFilterForDetectionImage", "front_image"))
    return false;
  if (!m_ImageFilter->DiscardImageFromEditImageFilter(side)) {
    LogError("CVyrResamplingFilter::PageFilterForDetectionImage, DiscardImageFromEditImageFilter(side=%s) failed",
             GetSideName(side));
    return false;
  }
  CLogFile::Printf("CVyrResamplingFilter::PageFilterForDetectionImage end");
  return true;
}

// ------------------------------------------------------------ both sides

bool CVyrResamplingFilter::PageFilter_Duplex(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back,
                                             bool duplexOutput, bool duplexFourPointDetection) {
  CLogFile::Printf("CVyrResamplingFilter::PageFilter_Duplex start");
  if (!HasImageFilter("CVyrResamplingFilter::PageFilter_Duplex")) return false;
  const uint32_t frontSide = KeysOf(front).Side();
  const uint32_t backSide = KeysOf(back).Side();
  if (frontSide >= kSideCount || backSide >= kSideCount) {
    LogError("CVyrResamplingFilter::PageFilter_Duplex, a side is neither front nor back (%u, %u)", frontSide, backSide);
    return false;
  }
  uint32_t frontWindow = 0;
  uint32_t backWindow = 0;
  if (m_pSetting->GetDetectionWindowCount(frontSide) != 0 || m_pSetting->GetDetectionWindowCount(backSide) != 0) {
    CVyrMsgQueue* output = DetachOutput();
    if (!PageFilterForDetectionImage_Duplex(front, back, duplexOutput, duplexFourPointDetection)) {
      LogError("CVyrResamplingFilter::PageFilter_Duplex, PageFilterForDetectionImage_Duplex failed");
      return false;
    }
    SetOutputQueue(output);
    frontWindow = m_pSetting->GetDetectionWindowCount(frontSide);
    backWindow = m_pSetting->GetDetectionWindowCount(backSide);
  }
  if (!m_ImageFilter->Filter_Duplex(front, back, COMPLETE_IMAGE, duplexOutput ? 1 : 0, duplexFourPointDetection,
                                    frontWindow, backWindow)) {
    LogError("CVyrResamplingFilter::PageFilter_Duplex m_ImageFilter->Filter(duplex) failed");
    return false;
  }
  // The page steps hand a page on when the output takes it; the caller's
  // images keep what stays (a preview shows it).
  const auto pageSteps = [this](CVyrImageRasterAndInformation& side, uint32_t sideIndex) {
    std::unique_ptr<CVyrImageRasterAndInformation> page(new (std::nothrow) CVyrImageRasterAndInformation());
    if (!page) return false;
    page->Attach(side);
    CVyrImageRasterAndInformation* handed = page.release();
    const bool filtered = CVyrEditPageFilter::PageFilter(handed, sideIndex);
    if (handed != nullptr) {
      side.Attach(*handed);
      delete handed;
    }
    return filtered;
  };
  if (!pageSteps(front, frontSide) || (duplexOutput && !pageSteps(back, backSide))) {
    LogError("CVyrResamplingFilter::PageFilter_Duplex failed");
    return false;
  }
  CLogFile::Printf("CVyrResamplingFilter::PageFilter_Duplex end");
  return true;
}

bool CVyrResamplingFilter::PageFilterForDetectionImage_Duplex(CVyrImageRasterAndInformation& front,
                                                              CVyrImageRasterAndInformation& back, bool duplexOutput,
                                                              bool duplexFourPointDetection) {
  static const char* const kName = "CVyrResamplingFilter::PageFilterForDetectionImage_Duplex";
  CLogFile::Printf("CVyrResamplingFilter::PageFilterForDetectionImage_Duplex start");
  if (!HasImageFilter(kName)) return false;
  const uint32_t firstSide = KeysOf(front).Side();
  const uint32_t secondSide = KeysOf(back).Side();
  if (!SetDetectionCopy(front, firstSide,
                        "CVyrResamplingFilter::PageFilterForDetectionImage_Duplex, newImg.Copy(image) failed") ||
      !SetDetectionCopy(
          back, secondSide,
          "CVyrResamplingFilter::PageFilterForDetectionImage_Duplex, newImg_sub.Copy(image_sub) failed")) {
    return false;
  }
  if (duplexFourPointDetection) {
    if (!m_ImageFilter->EditImageFilter_CommonPart_Duplex(COMPLETE_IMAGE, firstSide)) {
      LogError("%s, EditImageFilter_CommonPart_Duplex(imageStatus, %s)", kName, GetSideName(firstSide));
      return false;
    }
  } else {
    for (uint32_t side : {firstSide, secondSide}) {
      if (!m_ImageFilter->EditImageFilter_CommonPart_Simplex(COMPLETE_IMAGE, side)) {
        LogError("%s, EditImageFilter_CommonPart_Simplex(imageStatus, %s)", kName, GetSideName(side));
        return false;
      }
    }
  }
  // The back's individual part is left out when the front's has joined
  // both sides (folio) or the host asked for one side only.
  const bool hostAskedOneSide = m_pSetting->m_ScanData[CVyrSetting::DRIVER].GetSize() == 1;
  const bool backIndividual = !m_ImageSetting.IsFolioMode(KeysOf(front).FeedingType()) && !hostAskedOneSide;
  if (!RunDetectionWindows(firstSide, true, true, kName, "front_image") ||
      !RunDetectionWindows(secondSide, backIndividual, duplexOutput, kName, "back_image")) {
    return false;
  }
  if (!m_ImageFilter->DiscardImageFromEditImageFilter(firstSide)) {
    LogError("%s, DiscardImageFromEditImageFilter(firstSide=%s) failed", kName, GetSideName(firstSide));
    return false;
  }
  if (!m_ImageFilter->DiscardImageFromEditImageFilter(secondSide)) {
    LogError("%s, DiscardImageFromEditImageFilter(secondSide=%s) failed", kName, GetSideName(secondSide));
    return false;
  }
  CLogFile::Printf("CVyrResamplingFilter::PageFilterForDetectionImage_Duplex end");
  return true;
}

// ------------------------------------------------------------ the detection pass

bool CVyrResamplingFilter::SetDetectionCopy(CVyrImageRasterAndInformation& image, uint32_t side, const char* failure) {
  if (side >= kSideCount) {
    LogError("%s (side %u)", failure, side);
    return false;
  }
  CVyrImageRasterAndInformation copy;
  if (!copy.Duplicate(image)) {
    LogError("%s", failure);
    return false;
  }
  return m_ImageFilter->SetImageToEditImageFilter(copy, side);
}

// Without the individual part the detection image gets no pixels nor keys
// from the band filter; unkeyed, its results would be saved as the front's
// window 0 and replace what the front's own pass saved there.
bool CVyrResamplingFilter::KeyDetectionImage(CVyrImageRasterAndInformation& detection, uint32_t side, uint32_t window) {
  ADDITIONALIMAGEINFORMATION keys;
  keys.nSide = static_cast<int32_t>(side);
  keys.nWindowID = static_cast<int32_t>(window);
  detection.SetAdditionalImageInformation(&keys);
  return detection.GetAdditionalImageInformation() != nullptr;
}

// The pass covers the detection windows themselves, ids 0 to d - 1, and the
// page is then delivered as id d: bounding the pass by the side's window
// count instead would, when the two disagree, filter a detection window as
// the page or a host window as a detection window.
uint32_t CVyrResamplingFilter::DetectionWindowsOf(uint32_t side, const char* caller) const {
  const uint32_t detection = m_pSetting->GetDetectionWindowCount(side);
  const uint32_t windows = m_pSetting->GetWindowCount(CVyrSetting::DRIVER, side);
  if (windows != detection + 1) {
    CLogFile::Printf("%s, %s has %u windows for %u detection windows and the page (window %u)", caller,
                     GetSideName(side), windows, detection, detection);
  }
  return detection;
}

bool CVyrResamplingFilter::RunDetectionWindows(uint32_t side, bool individual, bool pageSteps, const char* caller,
                                               const char* imageName) {
  const uint32_t detectionWindows = DetectionWindowsOf(side, caller);
  // Nothing of the pass is coded or enlarged: it is never delivered.
  const bool noCompression = IsNoCompression();
  const bool noExpansion = IsNoExpansion();
  SetNoCompression(true);
  SetNoExpansion(true);
  bool passed = true;
  for (uint32_t window = 0; passed && window < detectionWindows; ++window) {
    std::unique_ptr<CVyrImageRasterAndInformation> detection(new (std::nothrow) CVyrImageRasterAndInformation());
    if (!detection) {
      LogError("%s, no detection image", caller);
      passed = false;
    } else if (!m_ImageFilter->SetWindowIDToEditImageFilter(side, window)) {
      LogError("%s, SetWindowIDToEditImageFilter(%s, %u)", caller, GetSideName(side), window);
      passed = false;
    } else if (!individual && !KeyDetectionImage(*detection, side, window)) {
      LogError("%s, no keys for the detection image of %s", caller, GetSideName(side));
      passed = false;
    } else if (individual && !m_ImageFilter->EditImageFilter_IndividualPart(*detection, COMPLETE_IMAGE, side, false)) {
      LogError("%s, EditImageFilter_IndividualPart(%s, imageStatus, %s, false)", caller, imageName, GetSideName(side));
      passed = false;
    } else if (!m_ImageFilter->SaveDetectedInformation(*detection)) {
      LogError("%s, SaveDetectedInformation(%s)", caller, GetSideName(side));
      passed = false;
    } else if (pageSteps) {
      CVyrImageRasterAndInformation* kept = detection.release();
      passed = CVyrEditPageFilter::PageFilter(kept, side);
      detection.reset(kept);  // no output is attached: the image stays here
      if (!passed) LogError("%s failed", caller);
    }
  }
  SetNoCompression(noCompression);
  SetNoExpansion(noExpansion);
  return passed;
}
