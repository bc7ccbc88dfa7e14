// CCorrectWarp: straightens a page that comes out curved (a thick book, a
// curled sheet) through the library's warp entry points, in three stages:
// the side's warp gamma, built once from its sheet-free reference image;
// the page's contour, kept with the image in a shared contour holder
// (CContourHandle); and the correction with that contour, whose corrected
// sheet position replaces the image's size and corner results.
//
// One object per side lives for the whole process (ForSide). A contour
// holder releases its handle through the library entry of the object that
// detected it, for as long as that object has one bound; an object that
// loads its library again first releases its gamma.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/results/ContourHandle.h"
#include "foundation/results/VyrImageRasterAndInformation.h"
#include "imageops/libraries/VyrIpBase.h"

class CCorrectWarp : public CVyrIpBase {
 public:
  static constexpr uint32_t kSides = 2;
  static constexpr int32_t kFailure = -4996;
  static constexpr int32_t kImageFailure = -4997;

  // The object of the front (0) or the back (1); null for any other side.
  static CCorrectWarp* ForSide(uint32_t side);

  ~CCorrectWarp() override;

  // Releases a gamma still held, then loads and binds.
  bool Init() override;
  // Releases the gamma and frees the library; nothing is called until the
  // next Init (contour holders still open drop their handles).
  void Unload();
  bool raw_GetProcAddress() override;

  // 0 on success, kFailure or kImageFailure; CorrectWarp also the
  // library's own code.
  int32_t SetGammaInfo(CVyrImageRasterAndInformation& reference);
  int32_t ResetGammaInfo(CVyrImageRasterAndInformation& reference);
  int32_t ReleaseGammaInfo();
  int32_t Detect(CVyrImageRasterAndInformation& image);
  int32_t CorrectWarp(CVyrImageRasterAndInformation& image);
  // The corrected box (pixels) in the image's size, slant and auto-size
  // results, in units of `mud`.
  void changeResult(CVyrImageRasterAndInformation& image, const VYRPIXWARPCORRECT& record) const;

  void SetBackgroundColor(uint32_t colour) { m_dwBackgroundColor = colour; }
  uint64_t GetGammaHandle() const { return m_ullGamma; }

  PFN_InitializeWarpGammaInfo m_lpfnInitializeWarpGammaInfo = nullptr;
  PFN_CreateGammaForWarpCorrection m_lpfnCreateGammaForWarpCorrection = nullptr;
  PFN_ReleaseGammaForWarpCorrection m_lpfnReleaseGammaForWarpCorrection = nullptr;
  PFN_InitializeWarpContourInfo m_lpfnInitializeWarpContourInfo = nullptr;
  PFN_DetectContour m_lpfnDetectContour = nullptr;
  PFN_ReleaseWarpCorrectionHandle m_lpfnReleaseWarpCorrectionHandle = nullptr;
  PFN_CorrectWarp m_lpfnCorrectWarp = nullptr;
  uint64_t m_ullGamma = 0;
  uint32_t m_dwBackgroundColor = 0;
  uint32_t m_dwReserved = 0;
  uint32_t mud = 0;  // the unit of measure the caller writes

 private:
  explicit CCorrectWarp(uint32_t side) : m_nSide(side) {}
  // The information record the library detects on: at most the real
  // image's lines, a plane-order colour page made pixel-order in `copy`.
  int32_t DetectionImage(CVyrImageRasterAndInformation& image, CVyrImageRasterAndInformation& copy,
                         VYRPIXIMAGEINFO& record);
  CContourHandle::ReleaseFunction ReleaseEntry() const;
  void PublishRelease(PFN_ReleaseWarpCorrectionHandle release);

  uint32_t m_nSide;
};
