// CFilterTextOrientationRecognition: in which of the four right angles the
// text of a page runs, through textdir.dll (OcrRecognizeDirection). The
// library reads a 1-bit page with the set bit black and lines of whole
// words; binarisation, inversion and padding go to a working copy, never
// to the page. One object serves one page.
#pragma once

#include <cstdint>

#include "foundation/results/VyrImageRasterAndInformation.h"
#include "foundation/system/VyrLibrary.h"
#include "runtime/textdir/TextDirApi.h"

class CFilterTextOrientationRecognition : public CVyrLibrary {
 public:
  static constexpr const char* kLibraryName = "textdir.dll";
  static constexpr uint32_t kDefaultThreshold = 128;
  static constexpr int32_t kBinariseFailed = 1;
  static constexpr int32_t kNotBound = -1;

  CFilterTextOrientationRecognition() = default;
  ~CFilterTextOrientationRecognition() override = default;

  // Loads and binds; clears the result on success.
  bool Init();
  int32_t SetBinarizeParameter(uint32_t threshold, uint32_t method);
  // 0 with the degrees in GetResult() (the content's clockwise turn), the
  // library's code, kBinariseFailed, or kNotBound without the library.
  int32_t IpFunc(CVyrImageRasterAndInformation& page);
  uint32_t GetResult() const { return m_Result; }
  // The record the last call handed over (its data address is gone by
  // then; the sizes tell what the library was shown).
  const TEXTDIRIMAGE& GetLastRecord() const { return m_LastRecord; }

 protected:
  PFN_OcrRecognizeDirection m_lpfnOcrRecognizeDirection = nullptr;
  uint32_t m_Result = 0;
  uint32_t m_Threshold = kDefaultThreshold;
  uint32_t m_Method = 0;
  TEXTDIRIMAGE m_LastRecord;
};
