// CVyrKorrixDriverProcess: the output stage of the Korrix family.
//
// The stage of CVyrDriverProcess, which besides tracks the side and window
// of the current page (from its pre-image information), adds up how much
// of the page has been scanned, keeps the scanner's slant and paper-size
// results of the page and answers the host's READ of the scanned area
// (data type 80h, qualifier 65h).
#pragma once

#include <cstdint>

#include "pipeline/VyrDriverProcess.h"

class CVyrKorrixDriverProcess : public CVyrDriverProcess {
 public:
  // The reply of the scanned-area READ: four big-endian 32-bit fields.
  static constexpr uint32_t kScannedAreaBytes = 16;

  CVyrKorrixDriverProcess(CVyrMsgQueue* input, CVyrSetting* setting, CVyrRequestSenseData* senseData,
                          CVyrFilter* filter);
  ~CVyrKorrixDriverProcess() override;

  // Where the current page lies and how long it is so far, in the host's
  // measurement unit: 0, the upper-left y and the width of the page's
  // window, the scanned length. With AutoSize off for that window, zeros
  // at once; with it on, once the page has its paper size and margins (or
  // is complete). -4999 when the batch ends first (3/3Ah/00) or an error
  // comes (its sense data), told to the host's notification too. A
  // transfer shorter than 16 bytes gets the fields that fit.
  int32_t ReadScannedArea(uint8_t* buffer, uint32_t length);

  uint32_t GetScannedLength() const { return m_dwScannedLength; }
  const DETECTSLANTRESULT* GetSlantResult(uint32_t side) const;
  const PAPERSIZERESULT* GetPaperSizeResult() const { return m_PaperSizeResult.Get(); }

  bool OnPreImageInformation(CVyrMsg* msg) override;
  bool OnImageStart(CVyrMsg* msg) override;
  bool OnImageData(CVyrMsg* msg) override;
  bool OnImageDone(CVyrMsg* msg) override;
  bool OnPointer(CVyrMsg* msg) override;
  bool OnImageInfoEnd(CVyrMsg* msg) override;
  void AbortProcess() override;

 private:
  // The page's paper size and margins are in: in the current page's
  // results, or kept from their tagged messages.
  bool HasPageGeometry() const;

  CVyrAutoPtr<DETECTSLANTRESULT> m_SlantResult[kSideCount];
  CVyrAutoPtr<PAPERSIZERESULT> m_PaperSizeResult;
  uint32_t m_dwScannedLength = 0;
};
