// COcrDetection: reads the characters of one area of a page with the text
// reader (vyrtextread.dll) into an OCRRESULT of up to two candidates. The
// reader is shared with other processes: every use runs under the
// machine-wide lock (CVyrLockUser), taken before the handle is created
// and left after it is closed.
#pragma once

#include <cstdint>

#include "foundation/results/VyrImageRasterAndInformation.h"
#include "foundation/results/VyrOwnedResults.h"
#include "foundation/system/RegistryKey.h"
#include "foundation/system/VyrLibrary.h"
#include "foundation/system/VyrLockUser.h"
#include "runtime/vyrtextread/VyrTextReadApi.h"

// What to read: the character classes, the reader's mode word, the area in
// pixels and where it is measured from.
struct OCR_DETECTION_PARAM {
  uint64_t cbSize = 40;
  uint32_t dwOcrCharFilter = 0;
  uint32_t dwMode = 0;
  VYRRECT rectOcr = {0, 0, 0, 0};
  uint8_t bRemoveSpace = 0;
  uint8_t bOriginRight = 0;
  uint8_t bOriginBottom = 0;
  uint8_t byPadding[5] = {};
};
static_assert(sizeof(OCR_DETECTION_PARAM) == 40 && offsetof(OCR_DETECTION_PARAM, dwOcrCharFilter) == 8 &&
              offsetof(OCR_DETECTION_PARAM, rectOcr) == 16 && offsetof(OCR_DETECTION_PARAM, bRemoveSpace) == 32 &&
              offsetof(OCR_DETECTION_PARAM, bOriginBottom) == 34);

class COcrDetection : public CVyrLibrary {
 public:
  static constexpr const char* kLibraryName = "vyrtextread.dll";

  COcrDetection();
  ~COcrDetection() override;

  virtual bool Init();
  // Copies at most its own 40 bytes of the caller's record (cbSize stays 40).
  void SetDetectionParam(const OCR_DETECTION_PARAM& param);
  const OCR_DETECTION_PARAM& GetDetectionParam() const { return m_Param; }
  // False only when a page of more than one bit per pixel cannot be made
  // 1-bit; a reading that fails leaves an empty result and answers true.
  bool Detect(CVyrImageRasterAndInformation& image, OCRRESULT& result);

  // The area read on a page of `width` x `height` pixels.
  VYRRECT GetDetectArea(uint32_t width, uint32_t height, uint32_t xResolution, uint32_t yResolution) const;

 protected:
  void detection(CVyrImageRaster& image, OCRRESULT& result);
  VYROCRHANDLE createOcrHandle(CVyrImageRaster& image, const VYRRECT& area);
  uint16_t getNumOfCandidate(VYROCRHANDLE handle);
  int32_t getFirstOcrResult(VYROCRHANDLE handle, OCRRESULT& result);
  int32_t getNextOcrResult(VYROCRHANDLE handle, int32_t index, OCRRESULT& result);
  void lock();
  void unlock();
  void DumpImageWhenAsked(CVyrImageRaster& image);

  CVyrLockUser m_lockUser;
  OCR_DETECTION_PARAM m_Param;
  PFN_VyrCreateOCRHandle m_lpfnCreateOCRHandle = nullptr;
  PFN_VyrCreateOCRHandleEx m_lpfnCreateOCRHandleEx = nullptr;
  PFN_VyrCloseOCRHandle m_lpfnCloseOCRHandle = nullptr;
  PFN_VyrGetLastOcrError m_lpfnGetLastOcrError = nullptr;
  PFN_VyrGetOcrInfo m_lpfnGetOcrInfo = nullptr;
  PFN_VyrGetOcrResult m_lpfnGetOcrResult = nullptr;
  CRegistryKey m_hFilterKey;
};
