// CVyrBarcode: the barcodes of a finished page, through vyrcodes.dll. The
// library reads a 1-bit page with the set bit black (pixel flavour 0) in
// the orientation the sheet was scanned in; the wrapper shows it such a
// page, making working copies for binarisation, inversion and the turn
// back, and never changes the page. The library's result is held until
// ReleaseResult; CopyResult turns it into an owning BARCODERESULT first,
// since the release frees the library's texts. One object serves one page.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/results/VyrImageRasterAndInformation.h"
#include "foundation/results/VyrOwnedResults.h"
#include "foundation/system/VyrLibrary.h"
#include "runtime/vyrcodes/VyrCodesApi.h"
#include "settings/HostRecords.h"

// The library's result and its items, as the wrapper names them.
using BARCODEDETECTRESULT = VYRBARDETECTRESULT;
using BARCODEDETECTITEM = VYRBARDETECTITEM;
using BARTYPEITEM = VYRBARTYPEITEM;

class CVyrBarcode : public CVyrLibrary {
 public:
  static constexpr const char* kLibraryName = "vyrcodes.dll";
  static constexpr uint32_t kDefaultThreshold = 128;
  // The library's coordinates are 16-bit: a larger page is described up to
  // this many pixels each way, with its real bytes per line.
  static constexpr uint32_t kMaxSide = 32767;

  CVyrBarcode();
  // Releases a result still held; the base frees the library.
  ~CVyrBarcode() override;

  // Loads `name` (a path as given, a bare name through the search order;
  // null: vyrcodes.dll) and binds the entry points; true at once when
  // already bound.
  virtual bool Init(const char* name);
  // One search of the page with the caller's settings; the result stays
  // held (GetResult) until ReleaseResult. The caller's record is not
  // written: the library is handed a copy naming the prepared page.
  bool Detect(CVyrImageRasterAndInformation& page, const DETECTBARCODEINFO& info);
  // Prepares `page` (binarised, set bit black, turned back) once for every
  // following search of that page by this object, in place of once a
  // search; the page must not change meanwhile. A new binarisation
  // setting lets it go. False when the page cannot be prepared.
  bool HoldPreparedPage(CVyrImageRasterAndInformation& page);
  const BARCODEDETECTRESULT& GetResult() const { return m_Result; }
  // Hands the held result back to the library and resets it; 0.
  int32_t ReleaseResult();
  // Whether one search with orientation 3 reads both orientations: false
  // when the library has no answer to give.
  bool IsOnePassModule() const;
  int32_t SetBinarizeParameter(uint32_t threshold, uint32_t method);

  // Turns *image back by `degree` (the clockwise turn the page took: 90,
  // 180 or 270) into `destination`, made with the turned geometry, and
  // points *image at it. *image is only read.
  bool CancelRotation(CVyrImageRaster*& image, CVyrImageRaster& destination, int32_t degree);

  // The search orientations the passes take for the orientation asked:
  // both ways in one pass when the library reads them so, else upright
  // and lying apart; any other orientation alone.
  std::vector<uint32_t> PassOrientations(uint32_t orientation) const;
  // Every pass of the orientation the record asks, on the page prepared
  // once (HoldPreparedPage); after each pass its
  // codes are copied into `found` (own texts, in pixels of the image the
  // library saw, nOrientation the pass's orientation) before the release.
  // False, `found` reset, when a pass fails.
  bool DetectPasses(CVyrImageRasterAndInformation& page, const DETECTBARCODEINFO& info, BARCODERESULT& found);
  // The held result as an owning record: each item's type, rectangle and
  // an own copy of its text, nOrientation = `orientation`, units = the
  // resolutions of the image the library saw. False, `destination` reset,
  // when memory ran short.
  bool CopyResult(BARCODERESULT& destination, int32_t orientation) const;

  // A deep copy of a request into an empty or reset record (its list,
  // texts and side record duplicated; the source's pointers never kept),
  // and the reset (all freed, zero, cbSize 72). False, destination reset,
  // when memory ran short.
  static bool CopyDetectInfo(DETECTBARCODEINFO& destination, const DETECTBARCODEINFO& source);
  static void ResetDetectInfo(DETECTBARCODEINFO& record);

 protected:
  // The working image the library is shown; null on failure.
  CVyrImageRaster* PrepareImage(CVyrImageRasterAndInformation& page, CVyrImageRasterAndInformation& work,
                                CVyrImageRaster& turned);
  void ResetResult();
  bool Search(CVyrImageRasterAndInformation& page, VYRBARDETECTINFO request);

  PFN_VyrBarDetectBarcodeA m_lpfnVyrBarDetectBarcodeA = nullptr;
  PFN_VyrBarReleaseInfoA m_lpfnVyrBarReleaseInfoA = nullptr;
  PFN_VyrBarIsOnePassModule m_lpfnVyrBarIsOnePassModule = nullptr;
  BARCODEDETECTRESULT m_Result;
  uint32_t m_BinarizeThreshold = kDefaultThreshold;
  uint32_t m_BinarizeMethod = 0;
  // The page HoldPreparedPage prepared, and what it shows the library.
  const CVyrImageRasterAndInformation* m_HeldPage = nullptr;
  CVyrImageRaster* m_HeldShown = nullptr;
  CVyrImageRasterAndInformation m_HeldWork;
  CVyrImageRaster m_HeldTurned;
  // The resolutions of the image the last search was shown.
  uint32_t m_ShownXResolution = 0;
  uint32_t m_ShownYResolution = 0;
};
