// CFilterDeskew: the turning library (turnkit.dll) over the same rotation
// record as CFilterIPDeskew's first 152 bytes; no step creates it. The
// corners and slant are in MUD and become pixels by the x resolution alone
// (value x resolution / MUD in 64 bits). A nonzero base point turns about
// the left-top corner (fnImgRotate3), 0 about the right-top (fnImgRotate2).
// Every failure leaves the page as it was.
#pragma once

#include <cstdint>

#include "foundation/results/VyrImageRasterAndInformation.h"
#include "foundation/system/VyrLibrary.h"
#include "runtime/turnkit/TurnkitApi.h"

class CFilterDeskew : public CVyrLibrary {
 public:
  static constexpr const char* kLibraryName = "turnkit.dll";
  static constexpr int32_t kGeneralFailure = -4996;
  static constexpr int32_t kNoDestination = -4997;
  static constexpr int32_t kNotBound = -4998;

  // Loads the library and binds its entry points in order, stopping at the
  // first missing one.
  CFilterDeskew();
  ~CFilterDeskew() override = default;

  // The page turned in its own size; 0 or a negative code.
  int32_t IpFunc(CVyrImageRasterAndInformation& page);
  // The page turned into the paper's size.
  int32_t IpFuncToPaper(CVyrImageRasterAndInformation& page);

  PFN_fnImgRotate m_lpfnImgRot2 = nullptr;
  PFN_fnImgRotate m_lpfnImgRot3 = nullptr;
  PFN_fnGetPaperSize m_lpfnGetPaperSize = nullptr;
  uint32_t m_BasePoint = 1;
  TURNKITROTATEINFO m_RotInfo;
  uint32_t m_MUD = 1200;
  uint32_t m_dwReserved = 0;

 private:
  int32_t Turn(CVyrImageRasterAndInformation& page, bool toPaper);
};
