// CVyrFullColorDrop: one host colour dropped out of a colour page (or
// emphasised in it) while the page becomes 8-bit gray, by the library's
// full-colour drop. The wrapper is made for one page: SetInfo gives the
// library the colour, its hue range, saturation and value behind a handle
// of the record, FullColorDrop converts the page, and the handle goes with
// the wrapper (or with the next SetInfo).
#pragma once

#include <cstdint>

#include "foundation/image/VyrImageRaster.h"
#include "imageops/libraries/VyrIpBase.h"

class CVyrFullColorDrop : public CVyrIpBase {
 public:
  CVyrFullColorDrop() = default;
  ~CVyrFullColorDrop() override;

  bool raw_GetProcAddress() override;
  // `colours`: one colour, red in bits 0-7, green 8-15, blue 16-23; read
  // during the call only. False when the library refuses the target.
  bool SetInfo(const uint32_t* colours, uint32_t hueRange, bool dropOut, uint8_t saturation, uint8_t value);
  // The page becomes the 8-bit gray result; its detection results and step
  // states are the caller's to keep aside. False leaves the page as it was.
  bool FullColorDrop(CVyrImageRaster& image);
  // Frees the record's handle; nothing when it holds none.
  void ReleaseHandle();

  const VYRPIXFULLCOLORDROP& Record() const { return m_Record; }

 protected:
  VYRPIXFULLCOLORDROP m_Record;
  PFN_FullColorDropFilterImage m_lpfnFullColorDropFilterImage = nullptr;
  PFN_FullColorDropRecord m_lpfnSetFullColorDropInfo = nullptr;
  PFN_CreateFullColorDropHandle m_lpfnCreateFullColorDropHandle = nullptr;
  PFN_FullColorDropRecord m_lpfnReleaseFullColorDropHandle = nullptr;
};

// The shape of the 8-bit gray page a colour drop makes of `image`: its
// width, height and resolution, one sample, the width as bytes per line.
VYRIMAGEINFO GrayShapeOf(const CVyrImageRaster& image);
