// CVyrFullColorDrop2: the scanner's own custom-colour filter done in
// software. The colours to drop (or emphasise) are cells of a 9 x 9 x 9
// colour lattice (CCustomColorCreater makes the list); the library's
// CustomColorProcess turns a colour page into 8-bit gray with those cells
// taking their strongest (drop-out) or weakest (emphasis) channel. Made
// for one page.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/image/VyrImageRaster.h"
#include "imageops/libraries/VyrIpBase.h"

class CVyrFullColorDrop2 : public CVyrIpBase {
 public:
  CVyrFullColorDrop2() = default;
  ~CVyrFullColorDrop2() override;

  bool raw_GetProcAddress() override;
  // The lattice's mode and sizes (9, 9, 9); the spare buffer goes.
  void PrepareColorLattice();
  // Bit 0 of the mode word: true emphasis, false drop-out.
  void SetEmphasis(bool emphasis);
  // `entries`: `count` cells as the creator writes them, high byte first;
  // kept as native values. False for no entry or a failed allocation.
  bool SetColorLattice(const void* entries, uint32_t count);
  // The page becomes the 8-bit gray result; its detection results and step
  // states are the caller's to keep aside. False leaves the page as it was.
  bool FullColorDrop(CVyrImageRaster& image);

  const VYRPIXCUSTOMCOLOR& Record() const { return m_Record; }

 protected:
  std::unique_ptr<uint8_t[]> m_pSpare;
  std::unique_ptr<uint16_t[]> m_pLattice;
  VYRPIXCUSTOMCOLOR m_Record;
  PFN_CustomColorProcess m_lpfnFunc = nullptr;
  PFN_CustomColorHandle m_lpfnCreate = nullptr;
  PFN_CustomColorHandle m_lpfnRelease = nullptr;
};
