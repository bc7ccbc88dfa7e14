// CVyrColorGapCorrect: removes the colour gap of a moving sheet (the red,
// green and blue sensor lines read one image line at slightly different
// moments) from 24-bit colour images, through the library's
// ColorGapCorrect.
//
// The library needs lines ahead of the one it finishes, so between bands it
// holds lines back: each band comes back shorter by the lines held, and the
// last band comes back taller by them. The wrapper keeps the first band's
// geometry, refuses later bands of another one, and at the last band makes
// the taller image that the held lines come out in.
//
// Bands of blank lines that the scanner class adds to a page never go
// through the library. They are held back one band and delivered in order:
// the held image's blank-space flag says a blank band is being held. A held
// band is never lost: it comes out ahead of whatever band follows it.
//
// One object per side serves every page of a batch: the range, tone curve,
// matrix, parameter block and direction stay until changed; each page's
// library handle lives from its first band to its last.
#pragma once

#include <cstdint>

#include "foundation/results/VyrImageRasterAndInformation.h"
#include "imageops/libraries/VyrIpBase.h"

class CVyrColorGapCorrect : public CVyrIpBase {
 public:
  static constexpr uint32_t kParameterBytes = sizeof(VYRPIXCOLORGAPPARAM);
  static constexpr uint32_t kGammaLength = 256;

  CVyrColorGapCorrect();
  // Releases a page's handle still open (its held lines are dropped).
  ~CVyrColorGapCorrect() override;

  bool raw_GetProcAddress() override;

  // The lines of a whole image (final flag 1) to correct; true, stored,
  // when start < end.
  virtual bool SetRange(uint32_t start, uint32_t end);
  uint32_t GetRangeStart() const { return m_nRangeStart; }
  uint32_t GetRangeEnd() const { return m_nRangeEnd; }
  // The tone curve already applied to the image (256 entries), or none.
  virtual bool SetGammaTable(const uint8_t* table, uint32_t length);
  // The colour matrix already applied (1024 = 1.0), or none.
  virtual bool SetColorMatrix(const int32_t* values, bool on);

  // Copies the caller's block, by its own size field but never more than
  // the 56 bytes the library reads; null clears it.
  void SetParameter(const void* block);
  void SetFinal(bool final) { m_Record.byFinal = final ? 1 : 0; }
  bool GetFinal() const { return m_Record.byFinal != 0; }
  void SetUpsideDown(bool upsideDown) { m_Record.dwUpsideDown = upsideDown ? 1 : 0; }

  // A band by its band status: the first (or a whole image), a middle one
  // and the last. True on success; the band is changed in place or
  // replaced. On failure the band is as it was.
  bool First(CVyrImageRasterAndInformation& band);
  bool Mid(CVyrImageRasterAndInformation& band);
  bool Last(CVyrImageRasterAndInformation& band);

  const VYRPIXCOLORGAP& GetRecord() const { return m_Record; }
  bool IsHoldingBlankBand() { return m_HeldImage.IsBlankSpace(); }

 protected:
  bool FirstBlank(CVyrImageRasterAndInformation& band);
  bool MidBlank(CVyrImageRasterAndInformation& band);
  bool LastBlank(CVyrImageRasterAndInformation& band);

 private:
  bool HasHandle() const { return m_Record.ullHandle != 0; }
  // Corrects `source` into `destination` and adopts the height the library
  // gave back into `band`.
  bool Correct(CVyrImageRasterAndInformation& band, VYRPIXIMAGEINFO& destination, VYRPIXIMAGEINFO& source,
               const char* failure);
  // The first band of a page with a blank band held: the held lines go out
  // ahead of the band's corrected ones.
  bool FirstAfterHeldBlank(CVyrImageRasterAndInformation& band);
  // Appends `tail`'s bytes below `head`'s, in whole lines of `head`.
  static bool Append(CVyrImageRaster& head, CVyrImageRaster& tail);
  // Forgets the page's handle and held lines; the settings stay.
  void EndPage();

  PFN_ColorGapCorrect m_lpfnColorGapCorrect = nullptr;
  VYRPIXCOLORGAPPARAM m_Parameter{};
  PFN_ReleaseColorGapHandle m_lpfnReleaseColorGapHandle = nullptr;
  VYRPIXCOLORGAP m_Record{};
  VYRPIXIMAGEINFO m_FirstInfo{};
  CVyrImageRasterAndInformation m_HeldImage;
  uint32_t m_nRangeStart = 0;
  uint32_t m_nRangeEnd = 0;
  uint8_t m_GammaTable[kGammaLength] = {};
};
