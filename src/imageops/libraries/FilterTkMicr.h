// CFilterTkMicr: the cheque MICR reader of vyrmagread.dll over the check
// area the size detection found, into the image's MICR result. No step
// creates it; it is kept for the scanner families that read cheques.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/results/VyrImageRasterAndInformation.h"
#include "foundation/system/VyrLibrary.h"
#include "imageops/libraries/RuntimeImageRecord.h"
#include "runtime/vyrmagread/VyrMagReadApi.h"

class CFilterTkMicr : public CVyrLibrary {
 public:
  static constexpr const char* kLibraryName = "vyrmagread.dll";

  explicit CFilterTkMicr(uint32_t mud);
  ~CFilterTkMicr() override;

  virtual bool Init();
  // The setting (at most 560 bytes of it) and the check area of the image.
  bool SetMicrInfo(CVyrImageRasterAndInformation& image, const VYRMICRSETTING* setting);
  // Reads the line; the block's result replaces the image's MICR result.
  bool Page(CVyrImageRasterAndInformation& image);

  // The image's auto-size result from MUD to pixels, within the image.
  bool GetCheckImageArea(CVyrImageRasterAndInformation& image, VYRMICRCHECKAREA& area) const;
  const VYRMICRBLOCK& GetBlock() const { return *m_pBlock; }

 protected:
  PFN_CreateMicrHandle m_lpfnCreateMicrHandle = nullptr;
  PFN_SetMicrImage m_lpfnSetMicrImage = nullptr;
  PFN_MicrDetectionPage m_lpfnMicrDetectionPage = nullptr;
  PFN_ReleaseMicrImage m_lpfnReleaseMicrImage = nullptr;
  PFN_ReleaseMicrResult m_lpfnReleaseMicrResult = nullptr;
  PFN_ReleaseMicrHandle m_lpfnReleaseMicrHandle = nullptr;
  std::unique_ptr<VYRMICRBLOCK> m_pBlock;  // 5 KiB: not on the stack
  uint32_t m_nMud = 0;
};
