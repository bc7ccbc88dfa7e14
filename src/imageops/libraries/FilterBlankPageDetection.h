// CFilterBlankPageDetection: blankness by the share of black pixels,
// through the image-processing library's IsBlankPageEx2. A page is blank
// when its black pixels per hundredth of its X resolution stay under the
// threshold of the intensity level. No step makes one today; it is kept
// for the pages that decide by ink rather than by change points.
#pragma once

#include <cstdint>

#include "foundation/results/VyrImageRasterAndInformation.h"
#include "foundation/system/VyrLibrary.h"
#include "runtime/vyrpix/VyrPixApi.h"

class CFilterBlankPageDetection : public CVyrLibrary {
 public:
  static constexpr const char* kLibraryName = "vyrpix.dll";
  static constexpr int32_t kEmptyImage = -4996;

  // Loads the library and binds IsBlankPageEx2 (errors logged).
  CFilterBlankPageDetection();
  ~CFilterBlankPageDetection() override = default;

  void SetLevel(double level) { m_Level = level; }
  // The threshold of an intensity level: 25 a level below 50, then a
  // straight rise to 37623 at 100.
  static int32_t LevelThreshold(double level);
  // 0 (the result in IsBlank()), kEmptyImage for an image without data,
  // or the library's code when it is missing or refuses the page (the
  // page then counts as not blank).
  int32_t IpFunc(CVyrImageRasterAndInformation& image);
  bool IsBlank() const { return m_bBlank; }
  const VYRPIXBLANKPAGE& GetRecord() const { return m_Record; }

 protected:
  PFN_IsBlankPageEx2 m_lpfnIsBlankPageEx2 = nullptr;
  VYRPIXBLANKPAGE m_Record;
  double m_Level = 0;
  bool m_bBlank = false;
};
