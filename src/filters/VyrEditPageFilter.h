// CVyrEditPageFilter: the page filter of the page stage.
//
// When the band stage has finished one side of a sheet for one window, the
// page stage hands the page to PageFilter. It walks a fixed list of nine
// page steps (colour saturation, blank page, barcode, MICR line, text
// orientation, patch code, text enhancement, the Embery noise filter and
// rotation), keeps the page's detection results for the sheet's other
// windows, brings a binary page to the host's pixel flavour and delivers
// it into the page stage's output queue, JPEG- or G4-compressed when the
// window asks for it (VyrEditPageFilterDelivery.cpp).
//
// The page stage attaches its output queue before every run and, for a
// page shown in the prescan dialog, turns compression and enlargement off
// and attaches no queue: such a page stays with the stage.
//
// A step is reached by its ProcessList id (VyrEditPageFilterSteps.cpp).
// The walk uses no guard against access violations: the sanitizer builds
// find such faults, and a structured-exception guard does not exist in
// portable C++.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "filterbase/VyrFilter.h"
#include "foundation/messages/VyrMsgQueue.h"
#include "imageops/codecs/CompG4.h"
#include "imageops/codecs/CompJpeg.h"

// The host's barcode code-type entry (settings/HostRecords.h).
struct DETECTBARCODEITEM;

class CVyrEditPageFilter : public CVyrFilter {
 public:
  // A page step: (image, band status, side).
  using PageStep = bool (CVyrEditPageFilter::*)(CVyrImageRasterAndInformation& image, uint32_t imageStatus,
                                                uint32_t side);
  static constexpr uint32_t kPageListLength = 9;
  // The id the list answers past its end: the end of the enumeration.
  static constexpr int kEndOfList = ProcessList_Count;
  static constexpr size_t kFuncNameLength = 256;

  // Loads the JPEG codec library; without it the filter works, and only
  // JPEG pages fail.
  explicit CVyrEditPageFilter(CVyrSetting* setting);
  ~CVyrEditPageFilter() override;

  // ---- what the page stage sets before every run ----
  // One queue for every delivery path: uncompressed pages and the
  // compressors' code. Null for a preview run; the filter does not own it.
  void SetOutputQueue(CVyrMsgQueue* queue);
  CVyrMsgQueue* GetOutputQueue() const { return m_pOutputQueue; }
  void SetNoCompression(bool off) { m_bNoCompression = off; }
  void SetNoExpansion(bool off) { m_bNoExpansion = off; }
  bool IsNoCompression() const { return m_bNoCompression; }
  bool IsNoExpansion() const { return m_bNoExpansion; }

  // ---- the walk ----
  // Runs the page list on the page and delivers it. True, with `image` set
  // to null, once the page has been handed on (pushed, or deleted after
  // its code was pushed); true with `image` kept when no queue is attached;
  // false with `image` kept after any failure. The walk takes side and
  // window from the page's own information, not from `side`.
  virtual bool PageFilter(CVyrImageRasterAndInformation*& image, uint32_t side);
  // A joined front-and-back input: nothing to do in this class.
  virtual bool PageFilter_Duplex(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back,
                                 bool duplexOutput, bool duplexFourPointDetection);

  // ---- the step table (VyrEditPageFilterSteps.cpp) ----
  // The id at `index` of the page list; kEndOfList from 9 on.
  static int GetPageFilterList(uint32_t index);
  // The step that serves an id; null, after an error line, for an id
  // without one.
  PageStep ChangeListToFuncPtr(int id) const;
  // The debug name of an id into a buffer of kFuncNameLength characters;
  // false, after an error line, for an id without one.
  static bool GetFuncNameFromList(char* name, int id);

  // ---- page steps, (image, band status, side) ----
  bool ColorSaturation(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side);
  bool BlankPageDetection(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side);
  bool DetectBarcode(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side);
  bool DetectMocr(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side);
  bool RecognizeTextOrientation(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side);
  bool RecognizePatchcode(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side);
  bool TextEnhancementFilter_Page(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side);
  bool EmberyFilter(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side);
  bool RotationFilter(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side);
  // Mapped, but in no list.
  bool IsolateNotchErase_Page(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side);
  bool DetectHole_Page(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side);
  bool DeleteHole_Page(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side);
  bool OcrDetection_Page(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side);
  bool ChangeBackgroundColorToBlack(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side);

  // "color_saturation_edge_th" of the "Filter" key: 16 when unread,
  // FFFFFFFFh (no edges) as it is, else at most 255.
  uint32_t GetColorSaturationEdgeThreshold() const;

  // ---- the blank page (VyrEditPageFilterBlankPage.cpp) ----
  // The counting half: a software count unless the scanner's counts are
  // there, the page is JPEG or the host's intensity is 0.
  bool CountEdge(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side);
  // One count of the page into its blank-page result.
  bool BlankPageDetection_for_8bit(CVyrImageRasterAndInformation& image);
  // The deciding half, once counts are there; always true.
  bool BlankPageDecision(CVyrImageRasterAndInformation& image);

  // ---- the patch code (VyrEditPageFilterPatchcode.cpp) ----
  // The band along the leading edge that is searched, in pixels; false,
  // after an error line, without a Y resolution or unit of measure.
  bool GetPatchcodeSearchArea(CVyrImageRasterAndInformation& image, int32_t& width, int32_t& height, int32_t& x,
                              int32_t& y);
  // The library's reading direction (0 to 3) for the host's orientation 1
  // to 4; any other orientation reads down from the top (0).
  static uint32_t GetPatchcodeKind(uint32_t orientation);

  // ---- the text orientation (VyrEditPageFilterTextOrientation.cpp) ----
  // A second recognition on a reduced copy of a page above 300 dpi; false
  // only when the copy cannot be made.
  bool RecognizeTextOrientation_retry(CVyrImageRasterAndInformation& image);
  // The resolution of that copy: 300 dpi and less keep theirs (no retry).
  // The barcode retry uses the same copy.
  static uint32_t GetTextOrientationRetryResolution(uint32_t resolution);
  static constexpr uint32_t kRetryResolution = 300;

  // ---- barcodes (VyrEditPageFilterBarcode.cpp) ----
  // One search of the page for the window's request; true when nothing is
  // found, false without resolutions, request or library.
  bool DetectBarcodeCore(CVyrImageRasterAndInformation& image);
  // The search on a copy at about 300 dpi of a page above it.
  bool DetectBarcode_retry(CVyrImageRasterAndInformation& image);
  // Whether a code list holds a type read in any orientation (31, 38, 40).
  static bool ContainsAllOrientationCode(const DETECTBARCODEITEM* codes, uint32_t count);
  // The list without those types.
  static void GetOneOrientationDetectableCode(const DETECTBARCODEITEM* codes, uint32_t count,
                                              std::vector<DETECTBARCODEITEM>& out);

  // ---- delivery (VyrEditPageFilterDelivery.cpp) ----
  // Compresses the page when its window asks for it and pushes the result.
  // `image` becomes null once handed on, as for PageFilter.
  bool CompressAndPush(CVyrImageRasterAndInformation*& image, uint32_t imageStatus, uint32_t side);
  // Codes the page with the window's compressor, which pushes the code;
  // the page itself is left to the caller.
  bool CompressionFilter(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side);
  // Enlarges the page when the host gets a higher resolution than it has,
  // then pushes it (when a queue is attached).
  bool UncompressionFilter(CVyrImageRasterAndInformation*& image, uint32_t imageStatus, uint32_t side);
  // Delivered resolution / image resolution, the same in x and y.
  bool GetExpansionRate(CVyrImageRasterAndInformation& image, double& rate);

  // ---- the special band operations: nothing to do on a page ----
  bool SpecialFilter(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back,
                     uint32_t imageStatus) override;
  bool SpecialFilter(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side) override;
  bool SpecialFilter_First(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side) override;
  bool FourPointDetectionFilter(CVyrImageRasterAndInformation& front, CVyrImageRasterAndInformation& back) override;
  bool FourPointDetectionFilter(CVyrImageRasterAndInformation& image, uint32_t side) override;
  bool SpecialFilter_Second(CVyrImageRasterAndInformation& image, uint32_t imageStatus, uint32_t side) override;

  // The compressors, for the page stage and the resampling filter.
  CCompJpeg& GetCompJpeg() { return m_CompJpeg; }
  CCompG4& GetCompG4() { return m_CompG4; }

 protected:
  // The window record whose compression type and argument apply to the
  // page: the resampling record when the host asks resampling, else the
  // host's.
  uint32_t GetWindowCompressionType(const CVyrImageRasterAndInformation& image) const;
  uint32_t GetWindowCompressionArgument(const CVyrImageRasterAndInformation& image) const;
  // The size the delivered page must have, in pixels. `modelBase` takes
  // the window's base size from the settings model's pixel sizes (the JPEG
  // path) rather than from the window record. False, after an error line,
  // when a resolution or the unit of measure it divides by is 0.
  bool GetRequiredSize(CVyrImageRasterAndInformation& image, bool modelBase, uint32_t& width, uint32_t& height) const;
  // The resolution the host gets in x (y): the detected one when the
  // resolution detection ran, else the window's.
  bool GetDeliveredResolution(CVyrImageRasterAndInformation& image, bool x, uint32_t& resolution) const;
  // The enlargement of a page that is pushed or G4-coded as it is: none at
  // a rate up to 1, by 2 or 4 to the required size, any other rate
  // refused; failures are logged under `caller`.
  bool ExpandByRate(CVyrImageRasterAndInformation& image, double rate, const char* caller);
  // Enlarges the page by 2 or 4 to the required size.
  bool EnlargeImage(CVyrImageRasterAndInformation& image, uint32_t factor, uint32_t width, uint32_t height);
  // Pushes the page as it is; it then belongs to the queue.
  bool PushImage(CVyrImageRasterAndInformation*& image);

  // The bin filter's flags for the Embery step: the host's level (at most
  // 0FFFh) and the majority mode for the page's pixel flavour.
  uint32_t GetEmberyFlags(const CVyrImageRasterAndInformation& image) const;
  // The host's blank-page intensity of the page's window (0: not asked).
  int32_t GetBlankPageIntensity(const CVyrImageRasterAndInformation& image) const;
  // Whether the scanner window whose speed mode governs the page's counts
  // runs in its quality mode (HighSpeed off): with the host's back scanned
  // first, the other side's window.
  bool IsHighQualityForBlankPage(const CVyrImageRasterAndInformation& image) const;

  // A debug bitmap "<name><number>.bmp" in the temporary folder.
  static void DumpImage(CVyrImageRasterAndInformation& image, const char* name, uint32_t number);

  CCompJpeg m_CompJpeg;
  CCompG4 m_CompG4;
  CVyrMsgQueue* m_pOutputQueue = nullptr;
  bool m_bNoCompression = false;
  bool m_bNoExpansion = false;

 private:
  // The nine steps with their dumps, then the results kept for the sheet;
  // false once one of them fails.
  bool RunPageSteps(CVyrImageRasterAndInformation& image, uint32_t side, uint32_t dumpNumber);
};
